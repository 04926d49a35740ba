#pragma once

#include <cmath>

#include "engine/Maths.h"

// What a parameter's smoothed value means to a tick, one formula each, written once for the
// formulas evaluated a tick at a time and for the controls the blocks compute once per change.
// fsE is the engine rate (twice the host rate).
namespace tq::formula
{
// The smoothing divisors of the glide and of the envelopes' segments.
inline double glideDivisor(float glide, double fsE)
{
    const auto v = static_cast<double>(glide);
    return smoothingDivisor(0.32 * (v * v) + 0.00003, fsE);
}

// The attack's square is taken in single precision.
inline double attackDivisor(float attack, double fsE)
{
    return smoothingDivisor(static_cast<double>(attack * attack) + 0.0007, fsE);
}

inline double decayDivisor(float decay, double fsE)
{
    const auto v = static_cast<double>(decay);
    return smoothingDivisor(1.6 * (v * v) + 0.006, fsE);
}

inline double releaseDivisor(float release, double fsE)
{
    const auto v = static_cast<double>(release);
    return smoothingDivisor(2.6 * (v * v) + 0.006, fsE);
}

// The ENV modulation source's decay.
inline double envDecayDivisor(float envTime, double fsE)
{
    const auto v = static_cast<double>(envTime);
    return smoothingDivisor(1.8 * (v * v) + 0.005, fsE);
}

// LFO B's phase step per tick: 1/16 to 16 cycles per beat in powers of two.
inline double lfoBStep(float lfoB, double tempo, double fsE)
{
    const double cyclesPerBeat = static_cast<double>(std::exp2f(std::roundf(8.0f * lfoB) - 4.0f));
    return cyclesPerBeat * (tempo / 60.0) / fsE;
}

// The pad's X or Y as a modulation source, -1 to 1.
inline double padAxis(float v)
{
    return static_cast<double>(2.0f * v - 1.0f);
}

// Semitones of pitch per unit of drift.
inline double driftDepth(float drift)
{
    return 0.23 * static_cast<double>(drift);
}

// Oscillator B's frequency ratio to A: whole semitones from -24 to 24, fine tuning of +-0.4.
inline double ratioB(float interval, float fine)
{
    const double semitones = static_cast<double>(std::roundf(48.0f * interval) - 24.0f);
    return std::exp2((semitones + 0.8 * (static_cast<double>(fine) - 0.5)) / 12.0);
}

inline double pulseWidth(float pulse)
{
    return 0.23 + 0.54 * static_cast<double>(pulse);
}

// The ring modulator's share of the mix: what stays of the dry mix, and the product's depth.
inline double ringDry(float ring)
{
    return static_cast<double>(1.0f - ring);
}

inline double ringDepth(float ring)
{
    return 1.6 * static_cast<double>(ring);
}

inline double drive(float drive)
{
    return static_cast<double>(1.0f + 4.0f * drive);
}

// What a tick computes from those and its signals.

// The pitch in octaves from A 440 Hz, before the power of two.
template <bool exact = true>
inline double pitchOctaves(double glideNote, double bend, double pitchSum, double driftDepth, double drift)
{
    return quotient<exact>(glideNote - 69.0 + bend + 12.0 * pitchSum + driftDepth * drift, 12.0);
}

// An oscillator's phase step, kept between a millionth and 0.21 of a cycle.
inline double increment(double cycles)
{
    return clamp(cycles, 0.000001, 0.21);
}

// Oscillator B's depth of frequency modulation on A, from FM and its column's sum.
inline double fmIndex(double fm, double sum)
{
    return 3.0 * clamp(fm + sum, 0.0, 1.0);
}

// The mixer: oscillators A and B balanced, the ring modulator, the sub and the noise.
inline double mix(double outA, double outB, double balance, double ringDry, double ringDepth, double sub, double subOut,
                  double noise, double noiseOut)
{
    return (outA + (outB - outA) * balance) * ringDry + ringDepth * outA * outB + sub * subOut + noise * noiseOut;
}

// The folder: the argument of its sine, and the mix folded by `fold` with that sine. At fold 0
// the folded term is a zero signed like the fold, so m + fold gives the same bits, and the
// sine is not read.
inline double foldArgument(double fold, double m)
{
    return (1.0 + 7.0 * fold) * m;
}

inline double folded(double m, double fold, double sine)
{
    return fold != 0.0 ? m + (sine - m) * fold : m + fold;
}

// The feedback's gain on the previous output, from FEEDBACK and its column's sum.
inline double feedbackGain(double feedback, double sum)
{
    return 1.55 * clamp(feedback + sum, 0.0, 1.0);
}

// The cutoff control with its column's sum, 0 to 1.
inline double cutoffControl(double cutoff, double sum)
{
    return clamp(cutoff + 0.59 * sum, 0.0, 1.0);
}

// The filter's damping for the resonance q (0 to 1), and the output gain that follows it.
inline double damping(double q)
{
    return 2.0 - 1.94 * q;
}

inline double filterGain(double damping)
{
    return 0.35 * damping + 0.65;
}

// What a note's velocity does to its level.
inline double loudness(double velocity)
{
    return 0.36 + 0.64 * velocity;
}

// The smoothing divisors of the drift toward its sample-and-hold value, of the DC blocker's
// low-pass and of the pan, which have fixed time constants.
inline double driftDivisor(double fsE)
{
    return smoothingDivisor(0.22, fsE);
}

inline double dcDivisor(double fsE)
{
    return smoothingDivisor(0.012, fsE);
}

inline double panDivisor(double fsE)
{
    return smoothingDivisor(0.003, fsE);
}

// LFO B's triangle, -1 to 1, from its phase.
inline double triangle(double phase)
{
    return 1.0 - 4.0 * std::abs(phase - 0.5);
}

// One step of the state-variable filter (trapezoidal integrators svf1 and svf2, coefficient g,
// damping k) for the input x: its band-pass and low-pass outputs.
struct FilterOutputs
{
    double band, low;
};

inline FilterOutputs filterStep(double& svf1, double& svf2, double g, double k, double x)
{
    const double band = (svf1 + g * (x - svf2)) / (1.0 + g * (g + k));
    const double low = svf2 + g * band;
    svf1 = 2.0 * band - svf1;
    svf2 = 2.0 * low - svf2;
    return { band, low };
}

// The output saturation's argument: low-pass to band-pass by lowBand, times the gain.
inline double filterMix(double gain, FilterOutputs f, double lowBand)
{
    return gain * (f.low + (f.band - f.low) * lowBand);
}
} // namespace tq::formula
