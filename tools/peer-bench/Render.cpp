#include "Render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace peerbench
{
namespace
{
// Some plug-ins finish setting up on their first blocks; those are not what is compared.
constexpr int leadInBlocks = 16;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
} // namespace

float Ramp::at(double seconds) const
{
    const double u = std::fmod(seconds + offset, 2.0);
    const double x = u < 1.0 ? u : 2.0 - u;
    return static_cast<float>(low + (high - low) * x);
}

RenderResult render(lv2host::World& world, const LilvPlugin* plugin, const lv2host::State* preset, const Score& score,
                    const RenderSettings& settings, const std::vector<Ramp>& ramps)
{
    lv2host::Instance instance(world, plugin, settings.sampleRate, settings.blockFrames);
    if (preset != nullptr)
        instance.restore(*preset);
    for (int i = 0; i < leadInBlocks; ++i)
        instance.run(settings.blockFrames);

    // Reading the thread CPU clock costs more than a microsecond on some machines, as much as
    // a fast plug-in's whole block, so it is read around the loop, not around each run(). The
    // loop adds only the queuing of the few notes and the ramps' values and a copy of each block
    // into memory that is already touched.
    const auto frames = static_cast<std::size_t>(settings.frames);
    const int channels = instance.outputs();
    std::vector<std::vector<float>> audio(static_cast<std::size_t>(channels), std::vector<float>(frames, 0.0f));
    RenderResult result;
    const int workBefore = instance.workScheduled();
    auto next = score.begin();

    const double before = threadCpuSeconds();
    for (std::int64_t start = 0; start < settings.frames; start += settings.blockFrames)
    {
        const int n = static_cast<int>(std::min<std::int64_t>(settings.blockFrames, settings.frames - start));
        for (const Ramp& ramp : ramps)
            instance.set(ramp.parameter, ramp.at(static_cast<double>(start) / settings.sampleRate));
        for (; next != score.end() && next->frame < start + n; ++next)
            instance.midi(static_cast<int>(next->frame - start), next->status, next->data1, next->data2);
        instance.run(n);
        for (int c = 0; c < channels; ++c)
            std::memcpy(audio[static_cast<std::size_t>(c)].data() + start, instance.output(c), sizeof(float) * static_cast<std::size_t>(n));
    }
    result.runCpuSeconds = threadCpuSeconds() - before;
    result.workScheduled = instance.workScheduled() - workBefore;

    double sumSquares = 0.0;
    for (const auto& channel : audio)
        for (const float x : channel)
        {
            result.finite = result.finite && std::isfinite(x);
            result.peak = std::max(result.peak, std::fabs(x));
            sumSquares += static_cast<double>(x) * x;
        }
    const double samples = static_cast<double>(frames) * std::max(1, channels);
    result.rms = samples > 0 ? std::sqrt(sumSquares / samples) : 0.0;
    return result;
}
} // namespace peerbench
