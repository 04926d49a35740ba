#pragma once

// One timed render of a score by one plug-in, through the project's lilv host.

#include <cstdint>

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

// A fresh instance, given the saved state `preset` first if there is one, plays the score;
// instantiation, the restore and a short untimed lead-in are not counted.
RenderResult render(lv2host::World& world, const LilvPlugin* plugin, const lv2host::State* preset, const Score& score,
                    const RenderSettings& settings);
} // namespace peerbench
