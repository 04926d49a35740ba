#pragma once

#include <cmath>

#include "engine/Maths.h"

namespace tq
{
// Polynomial band-limited step residual at phase t for a phase increment d per sample.
inline double blep(double t, double d)
{
    if (t < d)
    {
        const double u = t / d - 1.0;
        return -(u * u);
    }
    if (t > 1.0 - d)
    {
        const double u = (t - 1.0) / d + 1.0;
        return u * u;
    }
    return 0.0;
}

// The oscillator waveform at phase (0 <= phase < 1) with increment d: shape 0 is a sine,
// 0.5 a band-limited sawtooth and 1 a DC-free pulse of width pulseWidth.
inline double wave(double phase, double d, double shape, double pulseWidth)
{
    const double edge = blep(phase, d);
    const double saw = 2.0 * phase - 1.0 - edge;
    if (shape < 0.5)
        return (1.0 - 2.0 * shape) * std::sin(twoPi * phase) + 2.0 * shape * saw;
    const double pulse = (phase < pulseWidth ? 1.0 : -1.0) + edge - blep(frac(phase - pulseWidth), d);
    return (2.0 * shape - 1.0) * (pulse - (2.0 * pulseWidth - 1.0)) + (2.0 - 2.0 * shape) * saw;
}
} // namespace tq
