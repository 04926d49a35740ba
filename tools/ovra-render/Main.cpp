// ovra-render: plays a MIDI file or a note list through the OVRA LV2 plug-in, loaded by a real
// LV2 host, and writes the stereo result to a WAV file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Failure.h"
#include "Parameters.h"
#include "Render.h"
#include "Score.h"
#include "presets/Sound.h"

namespace
{
// The ranges quoted here are plain text. The limits that hold are the arguments run() passes to
// whole() and number(), so a change to one needs the same change in the other.
const char* const usage =
    "usage: ovra-render [options] OUTPUT.wav\n"
    "\n"
    "Plays a MIDI file or a note list through OVRA, loaded by a real LV2 host, and writes a\n"
    "stereo WAV file. OUTPUT.wav appears only when the render is complete.\n"
    "\n"
    "What to play (one of):\n"
    "  -m, --midi FILE        a Standard MIDI File, format 0 or 1, with its own tempo\n"
    "  -n, --notes LIST       NOTE:START:LENGTH[:VELOCITY],...  MIDI note numbers, times in\n"
    "                         seconds, velocity 1 to 127 (100 if left out)\n"
    "Sound:\n"
    "  -p, --preset P         preset number 1 to 16 as the preset menu shows it, or its name\n"
    "                         (\"Nattpass\", \"Arvik / Rost\"); default 1, the default sound\n"
    "  -s, --set NAME=VALUE   set a parameter after the preset; NAME is its id (r12), its\n"
    "                         host name (FILTER, \"LFO B > PAN\") or its English name (CUTOFF);\n"
    "                         VALUE in its range (0 to 1, matrix cells -1 to 1); may be repeated\n"
    "Rendering:\n"
    "  -r, --rate HZ          sample rate, 8000 to 384000 (default 48000)\n"
    "  -b, --block N          block size, 1 to 8192 samples (default 256)\n"
    "  -t, --tempo BPM        host tempo for a note list, 10 to 500 (default 120)\n"
    "      --tail SECONDS     time after the last event, 0 to 600; by default until the sound\n"
    "                         has stayed below -90 dBFS for 0.5 s, at most 60 s\n"
    "      --bits 16|24|32    16- or 24-bit integer or 32-bit float samples (default 32)\n"
    "      --bundle DIR       the OVRA.lv2 folder to load (default: search LV2_PATH as hosts do)\n"
    "  -q, --quiet            no progress bar and no summary\n"
    "Information:\n"
    "      --list             list the parameters in index order: id, range, default, names\n"
    "      --list-presets     list the presets\n"
    "  -h, --help             this text\n";

using render::Failure;
using render::UsageError;

// Parses the whole of `text` or throws. Text that is not a finite number is a UsageError (exit
// status 2), while a number outside low to high, both ends included, is a plain Failure (exit
// status 1).
double number(const std::string& option, const std::string& text, double low, double high)
{
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    // strtod leaves `end` at the first character it could not use, so "12x" stops at the x and is
    // refused. Empty text needs its own test because `end` would already sit on the terminator,
    // and 1e999 comes back infinite.
    if (text.empty() || *end != '\0' || !std::isfinite(x))
        throw UsageError(option + " needs a number, not '" + text + "'");
    if (x < low || x > high)
        throw Failure(option + " " + text + " is outside " + std::to_string(static_cast<long long>(low)) + " to "
                      + std::to_string(static_cast<long long>(high)));
    return x;
}

// Accepts the spellings number() does, so "1e3" gives 1000, while "2.5" is refused. The bounds
// must fit an int, because they are what keeps the cast in range.
int whole(const std::string& option, const std::string& text, double low, double high)
{
    const double x = number(option, text, low, high);
    if (x != std::floor(x))
        throw UsageError(option + " needs a whole number, not '" + text + "'");
    return static_cast<int>(x);
}

// Returns a zero-based index, so "16" gives 15. Text that strtol reads to its end is taken as a
// menu number and is not tried as a name.
int presetIndex(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0')
    {
        // A number too big for a long arrives here clamped to the largest or smallest long, so it
        // is refused as well.
        if (n < 1 || n > 16)
            throw Failure("--preset " + text + " is outside 1 to 16");
        return static_cast<int>(n) - 1;
    }
    // The full name as the menu shows it, or the name without its leading number.
    const std::string wanted = render::folded(render::trimmed(text));
    for (int i = 0; i < 16; ++i)
    {
        const std::string name(presetName(i));
        // Cuts leading digits and spaces, so "07 Name" would leave "Name". If a name held nothing
        // else, the search would give npos, and min() turns that into an empty result where substr
        // would throw.
        const std::string bare = name.substr(std::min(name.find_first_not_of("0123456789 "), name.size()));
        if (render::folded(name) == wanted || render::folded(bare) == wanted)
            return i;
    }
    throw Failure("no preset named '" + text + "' (see --list-presets)");
}

// A bar on the terminal only; redrawn when the shown percentage changes.
struct Progress
{
    bool shown;
    // No percentage equals -1, so the first call draws the bar even at 0%.
    int last = -1;

    void operator()(long long done, long long total)
    {
        if (!shown || total <= 0)
            return;
        // Rounds down, so 999 of 1000 shows 99% and 100% appears only when done reaches total. The
        // newline below relies on this: the call that completes the bar must not return early as a
        // repeat.
        const int percent = static_cast<int>(100 * done / total);
        if (percent == last)
            return;
        last = percent;
        const int filled = percent * 40 / 100;
        // At 37% `filled` is 14: the precision prints 14 of the 40 hashes, and an empty string
        // padded to width 26 fills the rest. The carriage return makes each bar overwrite the one
        // before.
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################", 40 - filled, "", percent);
        if (done >= total)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }
};

// Reads all options first, then answers the listing requests, then checks that the remaining
// options fit together, and only then reads the score and renders. Problems are thrown for main()
// to report.
int run(int argc, char** argv)
{
    render::Settings settings;
    std::string midiFile, notes, output;
    double tempo = 120.0;
    bool tempoGiven = false, quiet = false, list = false, listPresets = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Advances the loop's own index, so the next argument is consumed whatever it looks like:
        // in "--tail -1" the -1 reaches number() and is not mistaken for an option.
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
        else if (arg == "-m" || arg == "--midi")
            midiFile = value();
        else if (arg == "-n" || arg == "--notes")
            notes = value();
        else if (arg == "-p" || arg == "--preset")
            settings.preset = presetIndex(value());
        else if (arg == "-s" || arg == "--set")
        {
            const std::string assignment = value();
            // Splits at the last equals sign, so a name may contain one but a value may not. An
            // equals sign in first place would leave an empty name.
            const auto equals = assignment.rfind('=');
            if (equals == std::string::npos || equals == 0)
                throw UsageError("--set needs NAME=VALUE, not '" + assignment + "'");
            const std::string name = assignment.substr(0, equals);
            // The wide bounds only let the number through. The parameter's own range is known once
            // the plug-in is loaded, so renderToWav() checks it there.
            settings.overrides.emplace_back(name, number("--set " + name, assignment.substr(equals + 1), -1e300, 1e300));
        }
        else if (arg == "-r" || arg == "--rate")
            settings.sampleRate = whole(arg, value(), 8000, 384000);
        else if (arg == "-b" || arg == "--block")
            settings.blockSize = whole(arg, value(), 1, 8192);
        else if (arg == "-t" || arg == "--tempo")
        {
            tempo = number(arg, value(), 10, 500);
            tempoGiven = true;
        }
        else if (arg == "--tail")
            settings.tailSeconds = number(arg, value(), 0, 600);
        else if (arg == "--bits")
        {
            // The range test and the list below fail differently: 8 is a Failure from number(), 20
            // is a UsageError.
            settings.bits = whole(arg, value(), 16, 32);
            if (settings.bits != 16 && settings.bits != 24 && settings.bits != 32)
                throw UsageError("--bits must be 16, 24 or 32");
        }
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

    // The listings come before the checks for output and score, so they work with no other
    // argument. If both are asked for, only the presets are printed.
    if (listPresets)
    {
        for (int i = 0; i < 16; ++i)
            std::printf("%2d  %s\n", i + 1, std::string(presetName(i)).c_str());
        return 0;
    }
    if (list)
    {
        for (const tq::Parameter& p : tq::parameters())
            std::printf("%-4s %5g to %g  default %-8g %s%s%s\n", p.id.c_str(), static_cast<double>(p.low),
                        static_cast<double>(p.high), static_cast<double>(p.fallback), p.name.c_str(),
                        p.english == p.name ? "" : "  /  ", p.english == p.name ? "" : p.english.c_str());
        return 0;
    }
    if (output.empty())
        throw UsageError("no output file given");
    // The two sides are equal when both sources are missing and also when both are given, so this
    // one test covers both mistakes.
    if (midiFile.empty() == notes.empty())
        throw UsageError("give either --midi FILE or --notes LIST");
    // A separate flag is needed because an explicit "--tempo 120" leaves the same value as the
    // default.
    if (tempoGiven && !midiFile.empty())
        throw UsageError("--tempo is for note lists; a MIDI file brings its own tempo");

    // The score is parsed in full before renderToWav() opens the output, so a malformed score
    // fails without touching that file.
    const render::Score score = midiFile.empty() ? render::parseNotes(notes, tempo) : render::readMidiFile(midiFile);
    Progress progress { !quiet && isatty(STDERR_FILENO) };
    // The returned count leaves out the lead-in, so it is the length of the WAV file: 96000 frames
    // at 48000 Hz are reported as 2.00 s.
    const long long frames = render::renderToWav(score, settings, output, std::ref(progress));
    if (!quiet)
        std::printf("wrote %s: %.2f s at %d Hz, %s\n", output.c_str(), static_cast<double>(frames) / settings.sampleRate,
                    settings.sampleRate, settings.bits == 32 ? "32-bit float" : settings.bits == 24 ? "24-bit" : "16-bit");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Rendering shows no window, but the plug-in's framework connects to an X server when it
    // starts (to :0 when DISPLAY is unset), and an X server that goes away mid-render would end
    // the process. A display name that cannot be parsed keeps it from connecting at all.
    setenv("DISPLAY", ":none", 1);
    // The UsageError handler must stay first. It derives from std::exception through Failure, so
    // the general handler would otherwise catch it and return 1 in place of 2.
    try
    {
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
