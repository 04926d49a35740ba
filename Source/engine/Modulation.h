#pragma once

#include <array>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Formulas.h"
#include "engine/Index.h"
#include "engine/Random.h"
#include "engine/Maths.h"
#include "engine/Units.h"

namespace tq
{
// One sum per matrix column: depth times source value, added over the eight sources in order.
using Sums = std::array<double, ix::targets>;

// The eight source values after this tick's updates, in matrix-row order.
using Sources = std::array<double, ix::sources>;

// The modulation stage of one tick: decays the ENV source, advances both LFOs, draws a new
// sample-and-hold value when LFO B starts a cycle, smooths the drift, forms the eight column
// sums and smooths pan toward the clamped PAN sum.
inline Sums modulate(Engine& e)
{
    const double fsE = 2.0 * e.sampleRate;

    e.modEnv = e.modEnv - e.modEnv / formula::envDecayDivisor(e.value[ix::envTime], fsE);

    Memo& memo = e.memo;
    if (e.value[ix::lfoA] != memo.lfoAValue || e.sampleRate != memo.lfoARate)
    {
        const double rateHz = lfoAHz(e.value[ix::lfoA]);
        memo.lfoAValue = e.value[ix::lfoA];
        memo.lfoARate = e.sampleRate;
        memo.lfoAStep = rateHz / fsE;
    }
    e.phaseLfoA = frac(e.phaseLfoA + memo.lfoAStep);

    if (e.value[ix::lfoB] != memo.lfoBValue || e.tempo != memo.lfoBTempo || e.sampleRate != memo.lfoBRate)
    {
        memo.lfoBValue = e.value[ix::lfoB];
        memo.lfoBTempo = e.tempo;
        memo.lfoBRate = e.sampleRate;
        memo.lfoBStep = formula::lfoBStep(e.value[ix::lfoB], e.tempo, fsE);
    }
    e.phaseLfoB = e.phaseLfoB + memo.lfoBStep;
    if (e.phaseLfoB >= 1.0)
    {
        e.phaseLfoB -= 1.0;
        e.sampleHold = draw(e.rng);
    }

    e.drift = smoothed(e.drift, e.sampleHold, formula::driftDivisor(fsE));

    // A row whose eight depths are all zero adds exactly nothing to any sum (see below), so
    // its source need not be computed; only LFO A's costs a call.
    bool lfoAUsed = false;
    for (int t = 0; t < ix::targets; ++t)
        lfoAUsed = lfoAUsed || e.value[static_cast<std::size_t>(ix::cell(ix::src::lfoA, t))] != 0.0f;

    const Sources source {
        lfoAUsed ? std::sin(twoPi * e.phaseLfoA) : 0.0,
        formula::triangle(e.phaseLfoB),
        e.sampleHold,
        e.modEnv,
        e.velocity,
        e.modWheel,
        formula::padAxis(e.value[ix::padX]),
        formula::padAxis(e.value[ix::padY]),
    };

    // Row by row, so that the eight columns are summed side by side (vectorised), each in
    // source order. A source at zero adds a signed zero to every sum, which leaves it as it
    // was (a running sum is never -0), so its row is skipped: the pad at its centre, the
    // wheel at rest, a run-down ENV.
    Sums sum {};
    for (std::size_t s = 0; s < source.size(); ++s)
    {
        const double x = source[s];
        if (x == 0.0)
            continue;
        const float* depth = e.value.data() + ix::matrix + ix::targets * s;
        for (std::size_t t = 0; t < sum.size(); ++t)
            sum[t] += static_cast<double>(depth[t]) * x;
    }

    e.pan = smoothed(e.pan, clamp(sum[ix::dst::pan], -1.0, 1.0), formula::panDivisor(fsE));
    return sum;
}
} // namespace tq
