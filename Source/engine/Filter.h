#pragma once

#include <cmath>

#include "engine/Units.h"

namespace tq
{
// The state-variable filter's prewarped coefficient tan(pi * fc / engine rate), held at its
// value for fc = 0.43 * the host rate above that so the filter stays stable near Nyquist.
inline double filterCoefficient(double cutoff, double sampleRate)
{
    constexpr double pi = 3.14159265358979323846;
    const double rho = cutoff / sampleRate;
    return rho > 0.43 ? 0.8011510705587511 : std::tan(rho * pi / 2.0);
}
} // namespace tq
