#pragma once

#include <cmath>

#include "engine/Maths.h"

namespace tq
{
// x / d for the band-limited steps of an oscillator with increment d: as written, or as a product
// with 1 / d, taken once for both steps of a tick, where a last-bit difference is allowed.
struct PerStep
{
    double d;
    double operator()(double x) const { return x / d; }
};

struct PerStepReciprocal
{
    double reciprocal;
    double operator()(double x) const { return x * reciprocal; }
};

// Polynomial band-limited step residual at phase t for a phase increment d per sample, with
// perStep(x) = x / d. Both sides are computed and one is chosen, so that vector units run it
// without branches.
template <class Step>
inline double blep(double t, double d, Step perStep)
{
    const double rising = perStep(t) - 1.0;
    const double falling = perStep(t - 1.0) + 1.0;
    const double late = t > 1.0 - d ? falling * falling : 0.0;
    return t < d ? -(rising * rising) : late;
}

// The oscillator waveform at phase (0 <= phase < 1) with increment d, given sine = sin(2 pi
// phase), which only shapes below 0.5 use: shape 0 is a sine, 0.5 a band-limited sawtooth and 1
// a DC-free pulse of width pulseWidth.
template <class Step>
inline double waveWithSine(double phase, double d, double shape, double pulseWidth, double sine, Step perStep)
{
    const double edge = blep(phase, d, perStep);
    const double saw = 2.0 * phase - 1.0 - edge;
    const double toSaw = (1.0 - 2.0 * shape) * sine + 2.0 * shape * saw;
    const double pulse = (phase < pulseWidth ? 1.0 : -1.0) + edge - blep(fracOf(phase - pulseWidth), d, perStep);
    const double toPulse = (2.0 * shape - 1.0) * (pulse - (2.0 * pulseWidth - 1.0)) + (2.0 - 2.0 * shape) * saw;
    return shape < 0.5 ? toSaw : toPulse;
}

inline double waveWithSine(double phase, double d, double shape, double pulseWidth, double sine)
{
    return waveWithSine(phase, d, shape, pulseWidth, sine, PerStep { d });
}

inline double wave(double phase, double d, double shape, double pulseWidth)
{
    return waveWithSine(phase, d, shape, pulseWidth, shape < 0.5 ? std::sin(twoPi * phase) : 0.0);
}
} // namespace tq
