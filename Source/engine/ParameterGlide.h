#pragma once

#include <cstring>

#include "engine/Index.h"

namespace tq
{
// The per-host-sample step of the parameter smoother: an 8 ms time constant at rateHz.
inline float glideStep(double rateHz)
{
    // Below 125 Hz a step would overshoot its target, and the values would run away; there
    // the smoother simply arrives. Every rate a host uses is far above that.
    const float k = static_cast<float>(1.0 / (0.008 * rateHz));
    return k < 1.0f ? k : 1.0f;
}

// One smoothing step of every value toward its target, in single precision. Returns whether
// the step left every value exactly as it was: then, as long as the targets stay the same,
// further steps would change nothing either.
inline bool glideValues(Snapshot& value, const Snapshot& target, float k)
{
    Snapshot next;
    for (std::size_t i = 0; i < next.size(); ++i)
        next[i] = value[i] + (target[i] - value[i]) * k;
    const bool still = std::memcmp(next.data(), value.data(), sizeof next) == 0;
    value = next;
    return still;
}
} // namespace tq
