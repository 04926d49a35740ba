#pragma once

#include <cmath>

namespace tq
{
constexpr double twoPi = 6.283185307179586476925286766559;

// x - floor(x), with the floor call skipped where its result is known; identical for every x.
inline double frac(double x)
{
    if (x >= 0.0 && x < 1.0)
        return x;
    if (x >= 1.0 && x < 2.0)
        return x - 1.0;
    if (x >= -1.0 && x < 0.0)
        return x + 1.0;
    return x - std::floor(x);
}

// The same, without branches, for loops that vector units run.
inline double fracOf(double x)
{
    return x - std::floor(x);
}

// low below low, high above high, x otherwise (NaN stays NaN); written as the two selections
// that vector units make in one instruction each.
inline double clamp(double x, double low, double high)
{
    const double raised = x < low ? low : x;
    return high < raised ? high : raised;
}

// The divisor of a one-pole smoothing step with time constant tauSeconds at rateHz.
inline double smoothingDivisor(double tauSeconds, double rateHz)
{
    return tauSeconds * rateHz + 1.0;
}

// x / d as written (the exact voice's), or as x times 1 / d, which folds to a constant where d is
// one and may differ in the last bit (the fast voice's).
template <bool exact = true>
inline double quotient(double x, double d)
{
    if constexpr (exact)
        return x / d;
    else
        return x * (1.0 / d);
}

// One smoothing step of x toward goal: x + (goal - x) / divisor.
inline double smoothed(double x, double goal, double divisor)
{
    return x + (goal - x) / divisor;
}
} // namespace tq
