#pragma once

#include <cmath>

#include "engine/Maths.h"

namespace tq
{
// Polynomial band-limited step residual at phase t for a phase increment d per sample. Both
// sides are computed and one is chosen, so that vector units run it without branches.
inline double blep(double t, double d)
{
    const double rising = t / d - 1.0;
    const double falling = (t - 1.0) / d + 1.0;
    const double late = t > 1.0 - d ? falling * falling : 0.0;
    return t < d ? -(rising * rising) : late;
}

// The oscillator waveform at phase (0 <= phase < 1) with increment d, given sine = sin(2 pi
// phase), which only shapes below 0.5 use: shape 0 is a sine, 0.5 a band-limited sawtooth and 1
// a DC-free pulse of width pulseWidth.
inline double waveWithSine(double phase, double d, double shape, double pulseWidth, double sine)
{
    const double edge = blep(phase, d);
    const double saw = 2.0 * phase - 1.0 - edge;
    const double toSaw = (1.0 - 2.0 * shape) * sine + 2.0 * shape * saw;
    const double pulse = (phase < pulseWidth ? 1.0 : -1.0) + edge - blep(fracOf(phase - pulseWidth), d);
    const double toPulse = (2.0 * shape - 1.0) * (pulse - (2.0 * pulseWidth - 1.0)) + (2.0 - 2.0 * shape) * saw;
    return shape < 0.5 ? toSaw : toPulse;
}

inline double wave(double phase, double d, double shape, double pulseWidth)
{
    return waveWithSine(phase, d, shape, pulseWidth, shape < 0.5 ? std::sin(twoPi * phase) : 0.0);
}
} // namespace tq
