#pragma once

// What instances cost while nothing plays: several of one plug-in in one host process, run in
// real time without notes, as a session with idle tracks runs them.

#include "Lv2Host.h"
#include "Render.h"

namespace peerbench
{
struct IdleResult
{
    double processShare = 0.0;       // of one core: every thread of the process, the plug-ins' own included
    double renderShare = 0.0;        // of one core: the thread that calls run()
    double switchesPerSecond = 0.0;  // the process's context switches, voluntary or not
};

// `count` fresh instances, each given `preset` first if there is one, run block after block
// at the pace of settings.sampleRate for settings.frames frames; setting up is not counted.
IdleResult idle(lv2host::World& world, const LilvPlugin* plugin, const lv2host::State* preset, int count,
                const RenderSettings& settings);
} // namespace peerbench
