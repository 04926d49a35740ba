#include "Render.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "Failure.h"
#include "Lv2Host.h"
#include "Parameters.h"
#include "SoundFile.h"
#include "presets/Sound.h"

namespace render
{
namespace
{
const char* const uri = OVRA_LV2_URI;

// The parameters settle from their defaults for this long before the music starts: a host's
// parameter messages reach the instrument through its 8 ms smoothing.
constexpr double leadInSeconds = 0.1;

std::unique_ptr<lv2host::World> openWorld(const std::string& bundle)
{
    if (!bundle.empty())
    {
        if (!std::filesystem::is_regular_file(std::filesystem::path(bundle) / "manifest.ttl"))
            throw Failure("no LV2 bundle at " + bundle + " (it has no manifest.ttl)");
        return std::make_unique<lv2host::World>(std::vector<std::string> { bundle });
    }
    return std::make_unique<lv2host::World>();
}

const LilvPlugin* findPlugin(const lv2host::World& world, const std::string& bundle)
{
    const LilvPlugin* plugin = world.find(uri);
    if (plugin == nullptr)
        throw Failure(bundle.empty() ? std::string("OVRA is not installed where LV2 hosts look (LV2_PATH); "
                                                   "run ./install.sh or pass --bundle")
                                     : "the bundle " + bundle + " does not hold OVRA");
    return plugin;
}

std::string idOf(const lv2host::Parameter& p)
{
    const auto colon = p.uri.rfind(':');
    return colon == std::string::npos ? p.uri : p.uri.substr(colon + 1);
}

// The plug-in's parameter for the table's index, found by its id.
const lv2host::Parameter& byIndex(const std::vector<lv2host::Parameter>& parameters, int index)
{
    const std::string& id = tq::parameters()[static_cast<std::size_t>(index)].id;
    for (const auto& q : parameters)
        if (idOf(q) == id)
            return q;
    throw Failure("the plug-in has no parameter " + id);
}

std::string formatNumber(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}
} // namespace

long long renderToFile(const Score& score, const Settings& settings, const std::string& path,
                 const std::function<void(long long, long long)>& progress)
{
    const auto world = openWorld(settings.bundle);
    const LilvPlugin* plugin = findPlugin(*world, settings.bundle);
    const std::vector<lv2host::Parameter> parameters = world->parameters(plugin);
    if (parameters.size() != tq::parameters().size())
        throw Failure("the plug-in lists " + std::to_string(parameters.size()) + " parameters, not "
                      + std::to_string(tq::parameters().size()));

    // The preset's values, then the overrides, all found before anything is rendered.
    const tq::Snapshot preset = tq::sound(settings.preset);
    std::vector<std::pair<const lv2host::Parameter*, float>> values;
    for (std::size_t i = 0; i < preset.size(); ++i)
        values.emplace_back(&byIndex(parameters, static_cast<int>(i)), preset[i]);
    for (const auto& [index, value] : settings.overrides)
    {
        const lv2host::Parameter& p = byIndex(parameters, index);
        if (!(value >= p.minimum && value <= p.maximum))
            throw Failure("the plug-in's " + p.label + " (" + idOf(p) + ") takes " + formatNumber(p.minimum) + " to "
                          + formatNumber(p.maximum) + ", not " + formatNumber(value));
        values.emplace_back(&p, value);
    }

    const double rate = settings.sampleRate;
    const long long leadIn = std::llround(leadInSeconds * rate);
    const auto frameOf = [&](double seconds) { return leadIn + std::llround(seconds * rate); };
    const long long lastEvent = frameOf(score.end());
    // A fixed tail ends the file exactly; the quiet rule ends it at the first frame at which
    // the sound has stayed quiet long enough since the last event, at the latest at the cap.
    const long long end = leadIn
                        + static_cast<long long>(std::ceil((score.end() + settings.tailSeconds.value_or(longestTail)) * rate));
    const long long quietFramesNeeded = std::llround(quietSeconds * rate);
    const float quietLevel = static_cast<float>(std::pow(10.0, quietDecibels / 20.0));
    const long long shortest = settings.tailSeconds ? end : std::min(end, lastEvent + quietFramesNeeded);

    SoundFile out(path, settings.sampleRate, settings.encoding, static_cast<std::uint64_t>(shortest - leadIn));
    lv2host::Instance instance(*world, plugin, rate, settings.blockSize);
    if (instance.outputs() != 2)
        throw Failure("the plug-in has " + std::to_string(instance.outputs()) + " audio outputs, not 2");

    // One timeline of host tempo and MIDI in frame order, tempo first at equal frames. The
    // tempo the music starts with is there from the first block of the lead-in.
    struct Item
    {
        long long frame;
        const TempoChange* tempo;
        const Event* event;
    };
    std::vector<Item> timeline;
    for (const TempoChange& t : score.tempo)
        timeline.push_back({ t.seconds <= 0.0 ? 0 : frameOf(t.seconds), &t, nullptr });
    for (const Event& e : score.events)
        timeline.push_back({ frameOf(e.seconds), nullptr, &e });
    std::stable_sort(timeline.begin(), timeline.end(), [](const Item& a, const Item& b) { return a.frame < b.frame; });

    std::size_t next = 0;
    long long quietRun = 0;
    long long stop = end;
    for (long long start = 0; start < stop;)
    {
        // The plug-in takes a block's tempo for the whole block, so a block ends where the tempo
        // changes: the next block starts with the new tempo, whatever the block size.
        long long blockEnd = std::min(start + settings.blockSize, stop);
        for (std::size_t i = next; i < timeline.size() && timeline[i].frame < blockEnd; ++i)
            if (timeline[i].tempo != nullptr && timeline[i].frame > start)
            {
                blockEnd = timeline[i].frame;
                break;
            }
        const int n = static_cast<int>(blockEnd - start);

        bool queued = true;
        if (start == 0)
            for (const auto& [p, value] : values)
                queued = queued && instance.set(*p, value, 0);
        for (; next < timeline.size() && timeline[next].frame < blockEnd; ++next)
        {
            const Item& item = timeline[next];
            const int at = static_cast<int>(item.frame - start);
            queued = queued && (item.tempo != nullptr ? instance.tempo(item.tempo->beatsPerMinute, at)
                                                      : instance.midi(at, item.event->bytes, item.event->size));
        }
        if (!queued)
            throw Failure("too many events in one block of " + std::to_string(settings.blockSize)
                          + " samples; use a smaller --block");
        instance.run(n);

        const float* left = instance.output(0);
        const float* right = instance.output(1);
        int keep = n;
        if (!settings.tailSeconds)
            for (int i = 0; i < n; ++i)
            {
                const bool quiet = std::abs(left[i]) < quietLevel && std::abs(right[i]) < quietLevel;
                quietRun = start + i >= lastEvent && quiet ? quietRun + 1 : 0;
                if (quietRun == quietFramesNeeded)
                {
                    keep = i + 1;
                    stop = start + keep;
                    break;
                }
            }
        const long long skip = std::max<long long>(0, leadIn - start);
        if (skip < keep)
            out.write(left + skip, right + skip, static_cast<int>(keep - skip));
        start += keep;
        const long long done = std::max<long long>(0, start - leadIn);
        progress(done, start >= stop ? done : std::max(shortest - leadIn, done + 1));
    }
    out.commit();
    return stop - leadIn;
}
} // namespace render
