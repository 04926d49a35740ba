#pragma once

#include <cmath>

namespace tq
{
// Filter cutoff in Hz for the control c (0 to 1) at the gliding pitch: 32 Hz to about
// 20.2 kHz at note 48, following the keyboard by a fifth of an octave per octave.
inline double cutoffHz(double c, double glideNote)
{
    return 32.0 * std::exp2(9.3 * c + (glideNote - 48.0) / 60.0);
}

// The state-variable filter's prewarped coefficient tan(pi * fc / engine rate), held at its
// value for fc = 0.43 * the host rate above that so the filter stays stable near Nyquist.
inline double filterCoefficient(double cutoff, double sampleRate)
{
    constexpr double pi = 3.14159265358979323846;
    const double rho = cutoff / sampleRate;
    return rho > 0.43 ? 0.8011510705587511 : std::tan(rho * pi / 2.0);
}
} // namespace tq
