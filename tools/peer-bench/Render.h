#pragma once

// One timed render of a score by one plug-in, through the project's lilv host.

#include <cstdint>
#include <vector>

#include "Lv2Host.h"
#include "Score.h"

namespace peerbench
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockFrames = 256;
    std::int64_t frames = 0;
};

struct RenderResult
{
    double runCpuSeconds = 0.0;  // this thread's CPU time in the render loop around run()
    float peak = 0.0f;           // over every output channel
    double rms = 0.0;
    bool finite = true;
    int workScheduled = 0;  // pieces of work the plug-in asked the host's worker for while timed
};

// A parameter moved as a host plays back an automation lane: a new value before every block,
// on a triangle that crosses the range from low to high in one second and comes back in the
// next, starting `offset` seconds into it.
struct Ramp
{
    LV2_URID parameter = 0;
    float low = 0.0f;
    float high = 1.0f;
    double offset = 0.0;

    float at(double seconds) const;
};

// A fresh instance, given the saved state `preset` first if there is one, plays the score
// with the ramps moving; instantiation, the restore and a short untimed lead-in are not
// counted.
RenderResult render(lv2host::World& world, const LilvPlugin* plugin, const lv2host::State* preset, const Score& score,
                    const RenderSettings& settings, const std::vector<Ramp>& ramps = {});
} // namespace peerbench
