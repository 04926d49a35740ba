#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/Echo.h"
#include "engine/Scope.h"

// The output stage for a block of host samples: placement, ping-pong echo and saturation of
// Echo.h, sample by sample as written, or with all reads first and the four saturations of every
// sample in one vector pass where the echo's shortest delay is longer than the block (no read of
// the block then sees a frame the block writes).
namespace tq
{
// The echo memory and the scope, which the stage advances.
struct OutputTaps
{
    Frame* echo;
    int frames;
    int& echoPos;
    Scope* scope;  // may be null
    std::uint32_t& scopeCount;
};

// The stage's controls of host sample j: the same for a steady block.
struct SteadyOutput
{
    echo::Controls c;
    const echo::Controls& operator()(int) const { return c; }
};

struct VaryingOutput
{
    const echo::Controls* c;
    const echo::Controls& operator()(int j) const { return c[j]; }
};

// x: the decimated voice, pan: its pan, per host sample. `arg` holds 4 * samples doubles.
template <class Maths, class At>
[[gnu::always_inline]] inline void outputBlock(const double* x, const double* pan, float* left, float* right, int samples,
                                               const At& at, double shortestDelay, OutputTaps& o, double* arg)
{
    const int frames = o.frames;
    Frame* const echo = o.echo;
    const auto publish = [&o, left, right](int j, float outL, float outR) {
        left[j] = outL;
        if (right != nullptr)
            right[j] = outR;
        if (o.scope != nullptr && o.scopeCount % 4 == 0)
            o.scope->ring[(o.scopeCount / 4) % Scope::slots].store(outL, std::memory_order_relaxed);
        ++o.scopeCount;
    };

    if (!(shortestDelay >= samples + 1.0))
    {
        for (int j = 0; j < samples; ++j)
        {
            const echo::Controls& c = at(j);
            const float eL = echo::readLeft(echo, echo::tap(frames, o.echoPos, c.leftDelay));
            const float eR = echo::readRight(echo, echo::tap(frames, o.echoPos, c.rightDelay));
            const double aL = echo::placeLeft(x[j], c.width, pan[j]);
            const double aR = echo::placeRight(x[j], c.width, pan[j]);
            echo[o.echoPos].left = static_cast<float>(Maths::tanh(echo::feedLeft(c, aL, eR)));
            echo[o.echoPos].right = static_cast<float>(Maths::tanh(echo::feedRight(c, aR, eL)));
            o.echoPos = o.echoPos + 1 >= frames ? 0 : o.echoPos + 1;
            publish(j, static_cast<float>(0.92 * Maths::tanh(echo::driveLeft(c, aL, eL))),
                    static_cast<float>(0.92 * Maths::tanh(echo::driveRight(c, aR, eR))));
        }
        return;
    }

    // The reads, then four arguments per sample side by side (feed left and right, drive left
    // and right) for one pass of saturations, then the writes.
    float eL[64], eR[64];
    for (int j = 0; j < samples; ++j)
    {
        const int position = o.echoPos + j >= frames ? o.echoPos + j - frames : o.echoPos + j;
        eL[j] = echo::readLeft(echo, echo::tap(frames, position, at(j).leftDelay));
        eR[j] = echo::readRight(echo, echo::tap(frames, position, at(j).rightDelay));
    }
    for (int j = 0; j < samples; ++j)
    {
        const echo::Controls& c = at(j);
        const double aL = echo::placeLeft(x[j], c.width, pan[j]);
        const double aR = echo::placeRight(x[j], c.width, pan[j]);
        arg[j] = echo::feedLeft(c, aL, eR[j]);
        arg[samples + j] = echo::feedRight(c, aR, eL[j]);
        arg[2 * samples + j] = echo::driveLeft(c, aL, eL[j]);
        arg[3 * samples + j] = echo::driveRight(c, aR, eR[j]);
    }
    Maths::tanh(arg, arg, 4 * samples);
    for (int j = 0; j < samples; ++j)
    {
        echo[o.echoPos].left = static_cast<float>(arg[j]);
        echo[o.echoPos].right = static_cast<float>(arg[samples + j]);
        o.echoPos = o.echoPos + 1 >= frames ? 0 : o.echoPos + 1;
        publish(j, static_cast<float>(0.92 * arg[2 * samples + j]), static_cast<float>(0.92 * arg[3 * samples + j]));
    }
}
} // namespace tq
