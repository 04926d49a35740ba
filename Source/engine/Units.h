#pragma once

#include <cmath>

#include "engine/Maths.h"

// The maps from a parameter's real value to the unit it means, where the voice and the panel's
// value text read the same quantity: both call these, so what the panel shows is what plays.
namespace tq
{
// Filter cutoff in octaves above 32 Hz, and in Hz, for the control c (0 to 1) at the gliding pitch: 32 Hz to about
// 20.2 kHz at note 48, following the keyboard by a fifth of an octave per octave.
template <bool exact = true>
inline double cutoffOctaves(double c, double glideNote)
{
    return 9.3 * c + quotient<exact>(glideNote - 48.0, 60.0);
}

inline double cutoffHz(double c, double glideNote)
{
    return 32.0 * std::exp2(cutoffOctaves(c, glideNote));
}

// The control that gives the cutoff hz at note 48, as the panel shows it: cutoffHz's inverse.
inline double cutoffControl(double hz)
{
    return std::log2(hz / 32.0) / 9.3;
}

// LFO A's rate in Hz for its control v (0 to 1): 0.025 Hz to 25.6 Hz, the power of two in
// single precision.
inline double lfoAHz(float v)
{
    return 0.025 * static_cast<double>(std::exp2f(10.0f * v));
}

// The control that gives LFO A the rate hz: lfoAHz's inverse.
inline double lfoAControl(double hz)
{
    return std::log2(hz / 0.025) / 10.0;
}
} // namespace tq
