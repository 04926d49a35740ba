// ovra-render: plays a MIDI file or a note list through the OVRA LV2 plug-in, loaded by a real
// LV2 host, and writes the stereo result to a WAV file.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sndfile.h>
#include <string>
#include <unistd.h>

#include "Encoding.h"
#include "Failure.h"
#include "Interrupt.h"
#include "Names.h"
#include "Parameters.h"
#include "Render.h"
#include "Score.h"
#include "presets/Sound.h"

namespace
{
// The ranges given here are repeated as arguments to number and whole in run; change both
// together.
const char* const usage =
    "usage: ovra-render [options] OUTPUT.wav|.flac|.ogg|.mp3\n"
    "\n"
    "Plays a MIDI file or a note list through OVRA, loaded by a real LV2 host, and writes a\n"
    "stereo sound file in the format its extension names. OUTPUT appears only when the render\n"
    "is complete; an interrupted render (Ctrl-C) leaves nothing behind.\n"
    "\n"
    "What to play (one of):\n"
    "  -m, --midi FILE        a Standard MIDI File, format 0 or 1, with its own tempo map\n"
    "  -n, --notes LIST       NOTE:START:LENGTH[:VELOCITY],...  MIDI note numbers, times in\n"
    "                         seconds at 120 BPM, velocity 1 to 127 (100 if left out)\n"
    "Parts of a MIDI file (without them, all but channel 10, the General MIDI drums):\n"
    "  -c, --channel N        play channel N, 1 to 16; may be repeated\n"
    "      --track N          play track N, 1 for the file's first; may be repeated\n"
    "                         (given both, what is on a chosen channel in a chosen track)\n"
    "Sound:\n"
    "  -p, --preset P         preset number 1 to 16 as the preset menu shows it, or its name in\n"
    "                         any case, with or without accents (\"Nattpass\", \"djupstrom\",\n"
    "                         \"Arvik / Rost\"), or a part of it only one preset has; default 1\n"
    "  -s, --set NAME=VALUE   set a parameter after the preset; NAME is its id (r12), its\n"
    "                         host name (FILTER, \"LFO B > PAN\") or its English name (CUTOFF);\n"
    "                         VALUE as the panel shows it (395Hz, 12%, -7st, 420ms, 0.250x) or\n"
    "                         in its range (0 to 1, matrix cells -1 to 1); may be repeated\n"
    "Rendering:\n"
    "  -t, --tempo BPM        playing tempo, 10 to 500: a note list's times are at 120 BPM and\n"
    "                         scale with it (at 60 everything takes twice as long); a MIDI\n"
    "                         file's tempo map is scaled so that its first tempo becomes BPM.\n"
    "                         LFO B and the sample-and-hold follow it.\n"
    "  -r, --rate HZ          sample rate, 8000 to 384000 (default 48000)\n"
    "  -b, --block N          block size, 1 to 8192 samples (default 256)\n"
    "      --tail SECONDS     time after the last event, 0 to 600; by default until the sound\n"
    "                         has stayed below -90 dBFS for 0.5 s, at most 60 s\n"
    "      --bits N           WAV: 16 or 24-bit integer or 32-bit float (the default);\n"
    "                         FLAC: 16 or 24 (the default); Ogg Vorbis and MP3 have none\n"
    "      --bundle DIR       the OVRA.lv2 folder to load (default: search LV2_PATH as hosts do)\n"
    "  -q, --quiet            no progress bar and no summary\n"
    "Information:\n"
    "      --list             list the parameters in index order: id, range, default, names,\n"
    "                         and the range as the panel shows it\n"
    "      --list-presets     list the presets\n"
    "      --version          the version of ovra-render and of the libsndfile it writes with\n"
    "  -h, --help             this text\n";

using render::Failure;
using render::UsageError;

// Text that is not a number is a UsageError (exit status 2), while a number out of range is a
// plain Failure (exit status 1).
double number(const std::string& option, const std::string& text, double low, double high)
{
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use, so "12x" leaves end at the x. Empty text
    // leaves end at the terminator and needs its own test. "nan", "inf" and an overflowing "1e999"
    // all parse, and isfinite turns them away.
    if (text.empty() || *end != '\0' || !std::isfinite(x))
        throw UsageError(option + " needs a number, not '" + text + "'");
    // The limits are printed as integers, so callers should pass whole ones, or the message would
    // show a truncated limit.
    if (x < low || x > high)
        throw Failure(option + " " + text + " is outside " + std::to_string(static_cast<long long>(low)) + " to "
                      + std::to_string(static_cast<long long>(high)));
    return x;
}

// Reads through number first, so the range check has already passed when the value is cast to int;
// the limits must therefore fit an int. "1e3" is accepted as 1000 and "2.5" is refused.
int whole(const std::string& option, const std::string& text, double low, double high)
{
    const double x = number(option, text, low, high);
    if (x != std::floor(x))
        throw UsageError(option + " needs a whole number, not '" + text + "'");
    return static_cast<int>(x);
}

// %g drops trailing zeros, so a limit reads "1" or "0.5", where std::to_string would give
// "1.000000" and "0.500000".
std::string formatNumber(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// NAME=VALUE: the parameter by any of its names, the value as the panel shows it or real.
std::pair<int, float> assignment(const std::string& text)
{
    // Splits at the last equals sign, so any earlier one stays in the name. Position 0 would mean
    // an empty name. An empty value passes here and is left to valueFromText.
    const auto equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--set needs NAME=VALUE, not '" + text + "'");
    const std::string name = text.substr(0, equals), value = text.substr(equals + 1);
    const int index = render::parameterNamed(name);
    const tq::Parameter& p = tq::parameters()[static_cast<std::size_t>(index)];
    // The same two limits in both notations, as the panel shows them and as raw numbers, for the
    // two error messages below.
    const std::string shown = tq::valueText(index, p.low) + " to " + tq::valueText(index, p.high);
    const std::string range = formatNumber(static_cast<double>(p.low)) + " to " + formatNumber(static_cast<double>(p.high));
    const std::optional<double> x = tq::valueFromText(index, value);
    if (!x)
        throw UsageError("--set " + name + " needs a number from " + range + " or a value as the panel shows it, "
                         + shown + " (such as " + tq::valueText(index, p.fallback) + "), not '" + value + "'");
    // Written as a negated "inside" test so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!(*x >= static_cast<double>(p.low) && *x <= static_cast<double>(p.high)))
    {
        // The message leads with the notation the user typed. A value ending in a digit or a
        // point, such as "1.5", counts as a raw number; one ending in a unit, such as "500%", gets
        // the panel's range first. Trailing blanks are ignored in deciding.
        const auto last = value.find_last_not_of(" \t");
        const bool plain = last != std::string::npos && (std::isdigit(static_cast<unsigned char>(value[last])) || value[last] == '.');
        throw Failure("--set " + name + "=" + value + " is outside " + (plain ? range + " (" + shown + " as the panel shows it)"
                                                                               : shown + " (" + range + ")"));
    }
    return { index, static_cast<float>(*x) };
}

// A bar on the terminal only; redrawn when the shown percentage changes.
struct Progress
{
    bool shown;
    // No percentage equals -1, so the first call draws the bar even at 0%.
    int last = -1;

    void operator()(long long done, long long total)
    {
        // A total of zero or less would break the division below, so nothing is drawn for it.
        if (!shown || total <= 0)
            return;
        // Multiplies before dividing, since done / total in integers would stay 0 until the end: 1
        // of 3 gives 33.
        const int percent = static_cast<int>(100 * done / total);
        if (percent == last)
            return;
        last = percent;
        // The bar is 40 cells wide. At 50%, filled is 20: the precision prints the first 20 of the
        // 40 marks and the empty string is padded to the other 20. The carriage return puts each
        // drawing over the one before.
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", 40 - filled, "", percent);
        // Ends the bar's line so that later output starts on a fresh one. A repeated call at 100%
        // returns above and adds no second newline.
        if (done >= total)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }
};

// Works in a fixed order: parse all arguments, answer the listing options, check that the options
// fit together, settle the encoding, read the score, then render. Mistakes in the command line or
// the MIDI file thus surface before the render starts. Problems are thrown for main to report, and
// the return value is the exit status.
int run(int argc, char** argv)
{
    render::Settings settings;
    render::Selection selection;
    std::string midiFile, notes, output;
    std::optional<double> tempo;
    std::optional<int> bits;
    bool quiet = false, list = false, listPresets = false;

    // Arguments are handled left to right: a repeated --preset or --rate replaces the earlier one,
    // while --set, --channel and --track add up. A bad argument ahead of --help is reported before
    // the help is reached.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Advances the loop's own i, so the value is not read again as an option. It is taken even
        // if it starts with a dash: "--tempo -5" reaches number as "-5" and is refused for its
        // range.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help")
        {
            std::fputs(usage, stdout);
            return 0;
        }
        else if (arg == "--version")
        {
            std::printf("ovra-render %s (%s)\n", OVRA_VERSION, sf_version_string());
            return 0;
        }
        else if (arg == "-m" || arg == "--midi")
            midiFile = value();
        else if (arg == "-n" || arg == "--notes")
            notes = value();
        else if (arg == "-c" || arg == "--channel")
            selection.channels.push_back(whole(arg, value(), 1, 16));
        else if (arg == "--track")
            selection.tracks.push_back(whole(arg, value(), 1, 65535));
        else if (arg == "-p" || arg == "--preset")
            settings.preset = render::presetNamed(value());
        else if (arg == "-s" || arg == "--set")
            settings.overrides.push_back(assignment(value()));
        else if (arg == "-r" || arg == "--rate")
            settings.sampleRate = whole(arg, value(), 8000, 384000);
        else if (arg == "-b" || arg == "--block")
            settings.blockSize = whole(arg, value(), 1, 8192);
        else if (arg == "-t" || arg == "--tempo")
            tempo = number(arg, value(), 10, 500);
        else if (arg == "--tail")
            settings.tailSeconds = number(arg, value(), 0, 600);
        else if (arg == "--bits")
            bits = whole(arg, value(), 1, 64);
        else if (arg == "--bundle")
            settings.bundle = value();
        else if (arg == "-q" || arg == "--quiet")
            quiet = true;
        else if (arg == "--list")
            list = true;
        else if (arg == "--list-presets")
            listPresets = true;
        else if (!arg.empty() && arg[0] == '-')
            throw UsageError("unknown option " + arg);
        else if (output.empty())
            output = arg;
        else
            throw UsageError("more than one output file: " + output + " and " + arg);
    }

    // The listings come before the checks for an output and an input, so they work without either.
    if (listPresets)
    {
        for (int i = 0; i < 16; ++i)
            std::printf("%2d  %s\n", i + 1, std::string(presetName(i)).c_str());
        return 0;
    }
    if (list)
    {
        for (int i = 0; i < static_cast<int>(tq::parameters().size()); ++i)
        {
            const tq::Parameter& p = tq::parameters()[static_cast<std::size_t>(i)];
            // The English name is printed after the host name only where the two differ.
            std::printf("%-4s %5g to %g  default %-8g %s%s%s  (%s to %s)\n", p.id.c_str(), static_cast<double>(p.low),
                        static_cast<double>(p.high), static_cast<double>(p.fallback), p.name.c_str(),
                        p.english == p.name ? "" : "  /  ", p.english == p.name ? "" : p.english.c_str(),
                        tq::valueText(i, p.low).c_str(), tq::valueText(i, p.high).c_str());
        }
        return 0;
    }
    if (output.empty())
        throw UsageError("no output file given");
    // True when both are given or neither is; an empty value counts as not given.
    if (midiFile.empty() == notes.empty())
        throw UsageError("give either --midi FILE or --notes LIST");
    if (!notes.empty() && (!selection.channels.empty() || !selection.tracks.empty()))
        throw UsageError("--channel and --track choose parts of a MIDI file, not of a note list");
    // With an error_code, is_directory returns false for a path that can't be examined and does
    // not throw; an output that doesn't exist yet is the usual case. Testing this before
    // encodingFor keeps a folder named "out" from being reported as a file without an extension.
    std::error_code error;
    if (std::filesystem::is_directory(output, error))
        throw Failure("the output " + output + " is a directory; name a file, such as "
                      + (std::filesystem::path(output) / "out.wav").string());
    // Waits until all arguments are read, because --rate and --bits may follow the output name.
    settings.encoding = render::encodingFor(output, bits, settings.sampleRate);

    // Both sources give the same Score, so the tempo scaling and the render below need not know
    // which it was.
    render::Score score = midiFile.empty() ? render::parseNotes(notes) : render::readMidiFile(midiFile, selection);
    if (tempo)
        score = render::atTempo(std::move(score), *tempo);
    // Goes to stderr even with --quiet, since notes missing from the result are neither progress
    // nor summary.
    if (score.skippedDrumNotes > 0)
        std::fprintf(stderr, "ovra-render: left out %d note%s on channel 10, the General MIDI drums (--channel 10 plays them)\n",
                     score.skippedDrumNotes, score.skippedDrumNotes == 1 ? "" : "s");

    // Drawn on stderr, so the bar depends on that stream being a terminal, even if stdout is
    // redirected.
    Progress progress { !quiet && isatty(STDERR_FILENO) };
    // Passed by reference so that the percentage last drawn is kept in this one object, not in a
    // copy.
    const long long frames = render::renderToFile(score, settings, output, std::ref(progress));
    // Frames count stereo pairs, so 96000 at 48000 Hz is 2.00 s. Presets are numbered from 0
    // inside and from 1 for the user.
    if (!quiet)
        std::printf("wrote %s: %.2f s at %d Hz, %s, preset %d %s\n", output.c_str(),
                    static_cast<double>(frames) / settings.sampleRate, settings.sampleRate,
                    settings.encoding.description.c_str(), settings.preset + 1, render::bareName(settings.preset).c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Rendering shows no window, but the plug-in's framework connects to an X server when it
    // starts (to :0 when DISPLAY is unset), and an X server that goes away mid-render would end
    // the process. A display name that cannot be parsed keeps it from connecting at all.
    setenv("DISPLAY", ":none", 1);
    // Installed before run starts, so the handlers are in place by the time an output file can be
    // staged.
    render::removeStagedFileOnSignals();
    try
    {
        // UsageError is also a std::exception, so its handler has to come first or usage mistakes
        // would end with status 1 and no hint. The second handler also reports what the standard
        // library throws, such as a failed allocation.
        return run(argc, argv);
    }
    catch (const UsageError& e)
    {
        std::fprintf(stderr, "ovra-render: %s (see --help)\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "ovra-render: %s\n", e.what());
        return 1;
    }
}
