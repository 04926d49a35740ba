// ovra-peer-bench: renders the same held note and the same phrase with OVRA and with the other
// synthesizers' LV2 plug-ins found on this machine, through one lilv host, alternating the
// plug-ins run by run, and prints each one's real-time factor and OVRA's ratio to each.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Lv2Host.h"
#include "Idle.h"
#include "Peers.h"
#include "Render.h"
#include "Score.h"

namespace
{
using namespace peerbench;

// The defaults hold for whatever the command line leaves out; an empty plugins list is filled by
// parse() with the whole peers table.
struct Options
{
    std::string bundle = OVRA_BUNDLE_DIR;
    double sampleRate = 48000.0;
    int blockFrames = 256;
    double seconds = 10.0;
    int runs = 9;
    std::vector<const Peer*> plugins;
    std::vector<int> presets { 1, 5, 8, 10, 13 };  // OVRA's, as the bundle's host presets (0 to 15)
    int idle = 0;  // instances per plug-in in the idle case; 0: the renders instead
};

// The render must reach the speakers: anything quieter than this on every channel means the
// notes did not reach the plug-in, and its speed would mean nothing.
constexpr float audiblePeak = 1e-3f;

// Leaves with status 2, as main() does for a missing bundle, so a caller can tell a bad invocation
// from status 1, which means that something could not be measured.
[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "ovra-peer-bench: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Accepts a number only if it takes up the whole text: end == text catches text with no number in
// it, and a character left at end catches input such as "48k". The finite test is needed for
// "nan", which strtod accepts and which would pass both range comparisons, since each is false for
// it. Both limits are allowed values.
double number(const std::string& option, const char* text, double low, double high)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value < low || value > high)
        usageError(option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high)
                   + ", not '" + text + "'");
    return value;
}

// Goes through number() first, so the value is already within two int limits when it is cast.
// "1e2" is accepted as 100, while "2.5" is refused.
int whole(const std::string& option, const char* text, int low, int high)
{
    const double value = number(option, text, low, high);
    if (value != std::floor(value))
        usageError(option + " needs a whole number, not '" + std::string(text) + "'");
    return static_cast<int>(value);
}

// Keeps the order given and drops repeats: "calf,ovra,calf" gives calf, then ovra. The pointers
// lead into the constant peers table, so they stay valid for the whole run.
std::vector<const Peer*> pluginList(const std::string& text)
{
    std::vector<const Peer*> chosen;
    size_t from = 0;
    // The comparison includes the end of the text, so a piece after a last comma is looked up too:
    // "ovra," ends in an empty key, which matches no peer and stops the program.
    while (from <= text.size())
    {
        // find() gives npos when no comma is left; clipped to the text's length, it makes the last
        // piece end there, and from then becomes length + 1, which ends the loop.
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string key = text.substr(from, comma - from);
        const auto found = std::find_if(std::begin(peers), std::end(peers),
                                        [&](const Peer& p) { return key == p.key; });
        if (found == std::end(peers))
            usageError("unknown plug-in '" + key + "' in --plugins (ovra, calf, synthv1, amsynth, zyn)");
        if (std::find(chosen.begin(), chosen.end(), &*found) == chosen.end())
            chosen.push_back(&*found);
        from = comma + 1;
    }
    return chosen;
}

// Every option but the help takes the argument after it as its value, so the loop moves on by two.
// A repeated option replaces the earlier value.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::printf("usage: ovra-peer-bench [--bundle OVRA.lv2] [--rate HZ] [--block FRAMES] [--seconds S]\n"
                        "                       [--runs N] [--plugins ovra,calf,synthv1,amsynth,zyn]\n"
                        "                       [--presets 1,5,8,10,13]   OVRA's presets, 0 to 15, each restored\n"
                        "                                                 as a host restores the bundle's presets\n"
                        "                       [--idle N]   instead: N instances of each in one process, run in\n"
                        "                                    real time for --seconds without notes; the process's\n"
                        "                                    CPU share\n");
            std::exit(0);
        }
        // Checked before the option's name is known, which is why the message covers both cases.
        if (i + 1 >= argc)
            usageError("unknown option or missing value: " + arg);
        const char* value = argv[++i];
        if (arg == "--bundle")
            o.bundle = value;
        else if (arg == "--rate")
            o.sampleRate = number(arg, value, 8000, 384000);
        else if (arg == "--block")
            o.blockFrames = whole(arg, value, 1, 8192);
        else if (arg == "--seconds")
            o.seconds = number(arg, value, 0.1, 3600);
        else if (arg == "--runs")
            o.runs = whole(arg, value, 1, 1000);
        else if (arg == "--idle")
            o.idle = whole(arg, value, 1, 256);
        else if (arg == "--plugins")
            o.plugins = pluginList(value);
        else if (arg == "--presets")
        {
            // The defaults must go first, or the given presets would be added to them.
            o.presets.clear();
            // Each piece up to a comma goes through whole(), so an empty one, as in "1,,5", is
            // refused. A comma at the very end leaves nothing to read and just ends the loop.
            // Repeated numbers are kept and give a contender each.
            for (const char* at = value; *at != '\0';)
            {
                const char* comma = std::strchr(at, ',');
                const std::string one(at, comma != nullptr ? comma : at + std::strlen(at));
                o.presets.push_back(whole(arg, one.c_str(), 0, 15));
                at = comma != nullptr ? comma + 1 : at + std::strlen(at);
            }
        }
        else
            usageError("unknown option " + arg);
    }
    // The peers are static, so pointers to them can be kept in the options that are returned.
    if (o.plugins.empty())
        for (const Peer& p : peers)
            o.plugins.push_back(&p);
    return o;
}

// Takes a copy because sorting would change the caller's order of runs. There must be at least one
// value, as both branches read an element. {3, 1, 2} gives 2, and {4, 1, 2, 3} gives the mean of
// the middle two, 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::string cpuModel()
{
    std::ifstream info("/proc/cpuinfo");
    // rfind() with position 0 can match only at the start of the line, so this is a prefix test.
    // The text begins two characters after the colon, past the space; min() keeps that start
    // within the line when nothing follows the colon, where substr() would otherwise throw. The
    // first processor listed stands for all of them.
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(std::min(line.size(), line.find(':') + 2));
    return "unknown CPU";
}

// One row of the printed tables: a peer with its default sound, or OVRA with one preset, so OVRA
// can fill several rows. A null plugin comes only with a failure text. Once failure is set the row
// is no longer run, and the tables print the reason in place of its figures.
struct Contender
{
    Contender(const Peer* who, const LilvPlugin* found, std::string why = {})
        : peer(who), plugin(found), name(who->name), failure(std::move(why)) {}

    const Peer* peer;
    const LilvPlugin* plugin;
    std::string name;                       // as printed
    std::shared_ptr<lv2host::State> preset;  // restored before each render; none: the default sound
    std::string failure;  // set once it cannot be measured
    // Indexed like scenarioNames. The third list stays empty for rows other than OVRA's, so it
    // must be tested before a median is taken of it; the first two hold one value per run in a row
    // without a failure.
    std::vector<double> factors[3] {};  // real-time factor of each run, per scenario
    // Summed over the runs and divided by the number of factors only when printed.
    double rmsSum[3] {};
    int workScheduled = 0;  // done in the timed run() calls, so counted in the plug-in's time
};

// The third is OVRA's alone: the held note with four of its parameters automated.
const char* const scenarioNames[3] { "held note", "phrase", "held note under automation" };

// What the automated case moves, as a host plays back four lanes: the cutoff, the resonance,
// LFO A's depth on the cutoff and the sub oscillator's level, each across its whole range
// every second, a quarter of a second apart.
std::vector<Ramp> automationRamps(lv2host::World& world, const LilvPlugin* plugin)
{
    const std::string ids[] { "r12", "r13", "r36", "r5" };
    std::vector<Ramp> ramps;
    const auto parameters = world.parameters(plugin);
    for (std::size_t i = 0; i < std::size(ids); ++i)
    {
        // Parameters are matched by their full URI, the plug-in's own followed by a colon and the
        // id, and not by their position in the list.
        const std::string uri = std::string(ovraUri) + ":" + ids[i];
        const auto found = std::find_if(parameters.begin(), parameters.end(),
                                        [&](const lv2host::Parameter& p) { return p.uri == uri; });
        // A missing parameter stops the case here, rather than letting it run with fewer lanes
        // than the printed text describes.
        if (found == parameters.end())
            throw std::runtime_error("the bundle has no parameter " + uri + " to automate");
        // The offsets are 0, 0.25, 0.5 and 0.75 s. As a ramp crosses its range in one second, the
        // four start at 0, 25, 50 and 75 percent of their ranges, so they do not turn round at the
        // same moment.
        ramps.push_back(Ramp { world.map(uri.c_str()), found->minimum, found->maximum, 0.25 * static_cast<double>(i) });
    }
    return ramps;
}

// The floor avoids the logarithm of zero: complete silence prints as -240.0 instead of minus
// infinity. An rms of 0.1 prints as -20.0.
std::string dbfs(double rms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(std::max(rms, 1e-12)));
    return text;
}
// The idle case: per plug-in, the medians over the runs, alternating the plug-ins run by run.
int idleCase(lv2host::World& world, std::vector<Contender>& contenders, const RenderSettings& settings, const Options& options)
{
    std::printf("%d runs of %.3g s in real time per plug-in, %d instances in this process, no notes, %.0f Hz,\n"
                "%d-sample blocks, on %u cores (%s)\n",
                options.runs, static_cast<double>(settings.frames) / settings.sampleRate, options.idle, settings.sampleRate,
                settings.blockFrames, std::thread::hardware_concurrency(), cpuModel().c_str());
    // Flushed so that the heading is visible during the real-time runs, even when the output goes
    // to a pipe or a file.
    std::fflush(stdout);
    // Runs parallel to contenders: both are indexed by the same rotated position, so results stay
    // with their row whatever the order of running.
    std::vector<std::vector<IdleResult>> results(contenders.size());
    for (int run = 0; run < options.runs; ++run)
        for (size_t k = 0; k < contenders.size(); ++k)
        {
            // With three contenders, run 0 goes 0, 1, 2 and run 1 goes 1, 2, 0. Each is still
            // visited once per run.
            const size_t at = (k + static_cast<size_t>(run)) % contenders.size();
            Contender& c = contenders[at];
            // A contender that failed in an earlier run is not tried again; results it had
            // gathered are left out of the table.
            if (!c.failure.empty())
                continue;
            try
            {
                results[at].push_back(idle(world, c.plugin, c.preset.get(), options.idle, settings));
            }
            catch (const std::exception& e)
            {
                // Kept with the contender, so that one plug-in's failure does not end the
                // measurement of the others.
                c.failure = e.what();
            }
        }
    std::printf("\nCPU share of one core (medians; the slowest and fastest run of the process in brackets):\n"
                "the whole process, the thread that runs the instances, and the process's context switches.\n\n");
    std::printf("%-16s %-22s %-14s %s\n", "plug-in", "process", "run() thread", "switches/s");
    int failures = 0;
    for (size_t i = 0; i < contenders.size(); ++i)
    {
        const Contender& c = contenders[i];
        if (!c.failure.empty())
        {
            std::printf("%-16s not measured: %s\n", c.name.c_str(), c.failure.c_str());
            ++failures;
            continue;
        }
        // Each figure gets its own list because the medians are taken separately; the three
        // printed in a row may come from different runs.
        std::vector<double> process, thread, switches;
        for (const IdleResult& r : results[i])
        {
            process.push_back(r.processShare);
            thread.push_back(r.renderShare);
            switches.push_back(r.switchesPerSecond);
        }
        // There is something to point at here: runs is at least 1, and a row without a failure has
        // added a result in every run.
        const auto [low, high] = std::minmax_element(process.begin(), process.end());
        char cell[64];
        // Formatted into one string first, so that the column width applies to the median and its
        // brackets together.
        std::snprintf(cell, sizeof cell, "%.4f (%.4f-%.4f)", median(process), *low, *high);
        std::printf("%-16s %-22s %-14.4f %.0f\n", c.name.c_str(), cell, median(thread), median(switches));
    }
    return failures > 0 ? 1 : 0;
}
} // namespace

// Parses the options, points lilv at this build, turns the chosen peers into contenders, then
// hands over to the idle case or times the renders and prints the tables. Returns 0 when every
// contender was measured, 1 when one was not, and 2 when there is no bundle to work with.
int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);

    std::error_code error;
    // Gives an absolute path with links resolved, which the search path needs: its parent
    // directory goes into LV2_PATH. A path that does not exist sets error instead of throwing.
    const auto bundle = std::filesystem::canonical(options.bundle, error);
    if (error || !std::filesystem::is_regular_file(bundle / "manifest.ttl", error))
    {
        std::fprintf(stderr, "ovra-peer-bench: no LV2 bundle at %s (build the OVRA_LV2 target first)\n",
                     options.bundle.c_str());
        return 2;
    }
    // This build's bundle first, then the system's plug-ins; an OVRA installed in ~/.lv2 stays
    // out of the way.
    const std::string path = bundle.parent_path().string() + ":/usr/lib/lv2:/usr/local/lib/lv2";
    // Replaces a value the user may have set. It has to happen before the world is built and
    // searched, because lilv takes its search directories from this variable.
    setenv("LV2_PATH", path.c_str(), 1);
    // synthv1 builds a Qt application object even without its editor.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    lv2host::World world;
    std::vector<Contender> contenders;
    std::vector<std::string> absent;  // peers known not to exist as LV2 plug-ins here
    for (const Peer* p : options.plugins)
    {
        const LilvPlugin* plugin = world.find(p->uri);
        // Two outcomes: a peer known to have no LV2 plug-in only leaves a note, while another
        // missing peer becomes a contender that has already failed, and so counts towards exit
        // status 1.
        if (plugin == nullptr)
        {
            if (p->absence != nullptr)
                absent.push_back(std::string(p->name) + ": not measured: " + p->absence + ".");
            else
                contenders.emplace_back(p, nullptr, std::string("not found (install the Debian package ") + p->package + ")");
            continue;
        }
        // The std::string makes this compare the characters; two plain char pointers would be
        // compared by address.
        if (p->uri != std::string(ovraUri))
        {
            contenders.emplace_back(p, plugin);
            continue;
        }
        for (const int n : options.presets)
        {
            Contender c(p, plugin);
            // Presets are numbered from 0 on the command line and from 1 in the bundle's URIs:
            // preset 13 is looked up as ":preset14".
            const std::string presetUri = std::string(ovraUri) + ":preset" + std::to_string(n + 1);
            LilvNode* node = lilv_new_uri(world.lilv(), presetUri.c_str());
            // Must come before the state is built, since lilv_state_new_from_world() reads only
            // what the world has already loaded.
            lilv_world_load_resource(world.lilv(), node);  // the preset's own Turtle, as hosts load it
            LilvState* state = lilv_state_new_from_world(world.lilv(), world.mapFeature(), node);
            lilv_node_free(node);
            // The row is kept even without its state, so that a missing preset is reported and
            // counted instead of being rendered with the default sound.
            if (state == nullptr)
                c.failure = "has no preset " + presetUri + " in its bundle";
            else
                c.preset = std::make_shared<lv2host::State>(state);
            char label[64];
            std::snprintf(label, sizeof label, "OVRA %d", n);
            c.name = label;
            contenders.push_back(std::move(c));
        }
    }

    RenderSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockFrames = options.blockFrames;
    // Rounded to whole frames: 0.12345 s at 48000 Hz is 5925.6, so 5926 frames are rendered.
    settings.frames = static_cast<std::int64_t>(std::llround(options.seconds * options.sampleRate));
    // Worked out again from the rounded count, so that the factors rest on the audio really
    // rendered and not on the seconds asked for.
    const double audioSeconds = static_cast<double>(settings.frames) / settings.sampleRate;
    if (options.idle > 0)
        return idleCase(world, contenders, settings, options);

    // Indexed like scenarioNames. The third score is the same as the first, so a difference in
    // speed between the two comes from the moving parameters and not from the notes.
    const Score scores[3] { heldNote(settings.sampleRate), phrase(settings.sampleRate, settings.frames),
                            heldNote(settings.sampleRate) };
    // One set serves every OVRA preset, as the ranges belong to the plug-in and not to the preset.
    // It stays empty when OVRA is not among the contenders, and the third scenario then renders
    // nothing.
    std::vector<Ramp> ramps;
    for (const Contender& c : contenders)
        if (c.plugin != nullptr && c.peer->uri == std::string(ovraUri))
        {
            ramps = automationRamps(world, c.plugin);
            break;
        }

    std::printf("%d runs of %.3g s of audio per plug-in and score, %.0f Hz, %d-sample blocks, on %u cores (%s)\n",
                options.runs, audioSeconds, settings.sampleRate, settings.blockFrames,
                std::thread::hardware_concurrency(), cpuModel().c_str());
    for (const std::string& line : absent)
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    // The runs form the outer loop, so a slow change in the machine's speed, from heat for
    // instance, spreads over the contenders instead of falling on one of them.
    for (int run = 0; run < options.runs; ++run)
        for (int s = 0; s < 3; ++s)
            // Each round starts with the next plug-in, so none is always first or last.
            for (size_t k = 0; k < contenders.size(); ++k)
            {
                Contender& c = contenders[(k + static_cast<size_t>(run)) % contenders.size()];
                const bool isOvra = c.peer->uri == std::string(ovraUri);
                // A failure in one scenario also takes the contender out of the later ones, so a
                // row without a failure has full lists for its scenarios.
                if (!c.failure.empty() || (s == 2 && !isOvra))
                    continue;
                try
                {
                    const RenderResult r = render(world, c.plugin, c.preset.get(), scores[s], settings,
                                                  s == 2 ? ramps : std::vector<Ramp> {});
                    char text[160];
                    // Tested before the peak because a NaN leaves the peak unchanged: std::max()
                    // keeps its first argument when the comparison is false.
                    if (!r.finite)
                        c.failure = std::string("produced non-finite samples playing the ") + scenarioNames[s];
                    else if (r.peak < audiblePeak)
                    {
                        std::snprintf(text, sizeof text, "was silent playing the %s (peak %.2g): the notes did not reach it",
                                      scenarioNames[s], r.peak);
                        c.failure = text;
                    }
                    else if (r.runCpuSeconds <= 0.0)
                        c.failure = "spent no measurable CPU time in run()";
                    else
                    {
                        // 10 s of audio for 0.05 s of CPU time gives a factor of 200. The branch
                        // above has ruled out a division by zero.
                        c.factors[s].push_back(audioSeconds / r.runCpuSeconds);
                        c.rmsSum[s] += r.rms;
                        c.workScheduled += r.workScheduled;
                    }
                }
                catch (const std::exception& e)
                {
                    c.failure = e.what();
                }
            }

    // OVRA's ratios are those of its slowest preset in the held note.
    const Contender* ovra = nullptr;
    // Slowest means the lowest median factor; on a tie the earlier preset stays. The failure test
    // stands before the medians so that they are not asked for on an empty list. The pointer stays
    // good because contenders no longer grows.
    for (const Contender& c : contenders)
        if (c.peer->uri == std::string(ovraUri) && c.failure.empty()
            && (ovra == nullptr || median(c.factors[0]) < median(ovra->factors[0])))
            ovra = &c;

    std::printf("\nReal-time factor: audio seconds rendered per CPU second of the render loop (the run() calls,\n"
                "with nothing else but queuing the notes and copying each block), the median of the runs, with\n"
                "the slowest and fastest run in brackets; higher is faster. \"OVRA N\" is OVRA playing its preset\n"
                "N (0 to 15), restored as a host restores the bundle's presets. \"OVRA x\" is the median of\n"
                "OVRA's slowest preset in the held note divided by the plug-in's: above 1, OVRA needs less CPU.\n\n");
    std::printf("%-16s %-28s %s\n", "", scenarioNames[0], scenarioNames[1]);
    std::printf("%-16s %-20s%8s %-20s%8s   %s\n", "plug-in", "real-time factor", "OVRA x", "real-time factor",
                "OVRA x", "level (dBFS rms)");
    int failures = 0;
    for (const Contender& c : contenders)
    {
        if (!c.failure.empty())
        {
            std::printf("%-16s not measured: %s\n", c.name.c_str(), c.failure.c_str());
            ++failures;
            continue;
        }
        std::printf("%-16s", c.name.c_str());
        // Only the first two scenarios, which every contender plays; the automated one has its own
        // table below.
        for (int s = 0; s < 2; ++s)
        {
            const auto [low, high] = std::minmax_element(c.factors[s].begin(), c.factors[s].end());
            const double m = median(c.factors[s]);
            char cell[48];
            std::snprintf(cell, sizeof cell, "%.0f (%.0f-%.0f)", m, *low, *high);
            std::printf(" %-20s", cell);
            // If OVRA's reference manages 300 and this plug-in 150, the ratio is 2.00. The
            // reference preset is picked by the held note and used in both columns, so its own row
            // shows 1.00 twice. Without a measured OVRA row there is nothing to compare with, and
            // a dash is printed.
            if (ovra != nullptr)
                std::printf("%8.2f", median(ovra->factors[s]) / m);
            else
                std::printf("%8s", "-");
        }
        // The mean over the runs of each run's rms, taken before the conversion to decibels.
        const auto meanRms = [&c](int s) { return c.rmsSum[s] / static_cast<double>(c.factors[s].size()); };
        std::printf("   %s / %s\n", dbfs(meanRms(0)).c_str(), dbfs(meanRms(1)).c_str());
    }
    // Under automation each preset against its own settled held note, and the slowest preset
    // under automation against the same preset settled.
    const Contender* slowestMoving = nullptr;
    // The same search as for the reference above, but by the third list; the emptiness test passes
    // over the other plug-ins, which never play this case. It may pick another preset than the
    // held note did.
    for (const Contender& c : contenders)
        if (c.failure.empty() && !c.factors[2].empty()
            && (slowestMoving == nullptr || median(c.factors[2]) < median(slowestMoving->factors[2])))
            slowestMoving = &c;
    if (slowestMoving != nullptr)
    {
        std::printf("\nUnder automation: the held note with FILTER, RES, LFO A > FILT and SUB each ramping across\n"
                    "its range every second, a new value before every block; \"of settled\" is the preset's\n"
                    "factor here divided by its own held note's.\n\n");
        std::printf("%-16s %-20s%11s\n", "plug-in", "real-time factor", "of settled");
        for (const Contender& c : contenders)
        {
            if (!c.failure.empty() || c.factors[2].empty())
                continue;
            const auto [low, high] = std::minmax_element(c.factors[2].begin(), c.factors[2].end());
            char cell[48];
            std::snprintf(cell, sizeof cell, "%.0f (%.0f-%.0f)", median(c.factors[2]), *low, *high);
            // A preset with a factor of 150 on the held note and 120 here shows 0.80.
            std::printf("%-16s %-20s%11.2f\n", c.name.c_str(), cell, median(c.factors[2]) / median(c.factors[0]));
        }
        std::printf("Slowest under automation: %s, at %.2f of its settled speed.\n", slowestMoving->name.c_str(),
                    median(slowestMoving->factors[2]) / median(slowestMoving->factors[0]));
    }
    // The count is a total over all the timed renders of the row, scenarios and runs together.
    for (const Contender& c : contenders)
        if (c.workScheduled > 0)
            std::printf("(%s asked for the host's worker %d times; that work ran inside the timed calls.)\n",
                        c.name.c_str(), c.workScheduled);
    // Counts rows, so two OVRA presets that fail count as two.
    if (failures > 0)
    {
        std::fprintf(stderr, "ovra-peer-bench: %d plug-in(s) could not be measured (see above)\n", failures);
        return 1;
    }
    return 0;
}
