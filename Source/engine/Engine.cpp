/*
 * Computes one voice sample per call, at twice the host rate. The envelope and glide move first,
 * then the modulation sums are taken, and the signal runs from oscillator B into A, through mix,
 * fold, drive and a saturated feedback loop into the filter. State left in the engine by one tick
 * is the input of the next, so ticks must run in order and exactly once each.
 */
#include "engine/Engine.h"

#include <cmath>

#include "engine/Filter.h"
#include "engine/Formulas.h"
#include "engine/Index.h"
#include "engine/Modulation.h"
#include "engine/Random.h"
#include "engine/Maths.h"
#include "engine/Wave.h"

namespace tq
{
double Engine::tick()
{
    const auto v = [this](int i) { return static_cast<double>(value[static_cast<std::size_t>(i)]); };
    const double fsE = 2.0 * sampleRate;

    glideNote = smoothed(glideNote, note, formula::glideDivisor(value[ix::glide], fsE));

    // The gate is tested first, so a key let go in mid-attack releases at once even though
    // attackPhase is still set.
    if (!gate)
        env = smoothed(env, 0.0, formula::releaseDivisor(value[ix::release], fsE));
    else if (attackPhase)
        env = smoothed(env, 1.01, formula::attackDivisor(value[ix::attack], fsE));
    else
        env = smoothed(env, v(ix::sustain), formula::decayDivisor(value[ix::decay], fsE));
    // The attack aims above 1 so that it crosses 1 in finite time and hands over to the decay.
    if (env >= 1.0)
        attackPhase = false;

    const Sums sum = modulate(*this);

    // Cycles per tick: 220 / sampleRate equals 440 / fsE, so at 48000 Hz and zero octaves f0 is
    // about 0.00458.
    const double f0 = (220.0 / sampleRate)
                    * std::exp2(formula::pitchOctaves(glideNote, bend, sum[ix::dst::pitch], formula::driftDepth(value[ix::drift]), drift));

    // The memo starts as NaN, which differs from everything, so the first tick always computes the
    // ratio.
    if (value[ix::interval] != memo.intervalValue || value[ix::fine] != memo.fineValue)
    {
        memo.intervalValue = value[ix::interval];
        memo.fineValue = value[ix::fine];
        memo.ratioB = formula::ratioB(value[ix::interval], value[ix::fine]);
    }
    const double dB = formula::increment(f0 * memo.ratioB);
    const double pulseWidth = formula::pulseWidth(value[ix::pulse]);
    const double outB = wave(phaseB, dB, v(ix::shapeB), pulseWidth);

    // Oscillator B modulates A's increment linearly; A never modulates B.
    const double index = formula::fmIndex(v(ix::fm), sum[ix::dst::fm]);
    const double dA = formula::increment(f0 * (1.0 + index * outB));
    const double shapeA = clamp(v(ix::shapeA) + sum[ix::dst::shape], 0.0, 1.0);
    const double outA = wave(phaseA, dA, shapeA, pulseWidth);

    // Advanced only after both waves have read their phases; the sub's sine below reads its phase
    // already advanced.
    phaseA = frac(phaseA + dA);
    phaseB = frac(phaseB + dB);
    phaseSub = frac(phaseSub + 0.5 * f0);

    const double sub = std::sin(twoPi * phaseSub);
    // Drawn even at zero noise level, so that control does not alter the random sequence.
    const double noise = draw(rng);

    double m = formula::mix(outA, outB, v(ix::balance), formula::ringDry(value[ix::ring]), formula::ringDepth(value[ix::ring]),
                            v(ix::sub), sub, v(ix::noise), noise);

    const double fold = clamp(v(ix::fold) + sum[ix::dst::fold], 0.0, 1.0);
    m = formula::folded(m, fold, fold != 0.0 ? std::sin(formula::foldArgument(fold, m)) : 0.0);

    m = m * formula::drive(value[ix::drive]);

    const double x = std::tanh(m + formula::feedbackGain(v(ix::feedback), sum[ix::dst::feedback]) * lastOut);

    const double control = formula::cutoffControl(v(ix::cutoff), sum[ix::dst::cutoff]);
    // Resonance is no part of the key, as it enters through k and not g.
    if (control != memo.cutoffControl || glideNote != memo.cutoffNote || sampleRate != memo.cutoffRate)
    {
        memo.cutoffControl = control;
        memo.cutoffNote = glideNote;
        memo.cutoffRate = sampleRate;
        memo.g = filterCoefficient(cutoffHz(control, glideNote), sampleRate);
    }
    const double g = memo.g;
    const double q = clamp(v(ix::resonance) + sum[ix::dst::resonance], 0.0, 1.0);
    const double k = formula::damping(q);
    const double gain = formula::filterGain(k);
    const double y = std::tanh(formula::filterMix(gain, formula::filterStep(svf1, svf2, g, k, x), v(ix::lowBand)));

    dcLow = smoothed(dcLow, y, formula::dcDivisor(fsE));
    // The feedback takes y before DC removal and envelope, so the loop keeps its level while the
    // note fades.
    lastOut = y;
    return (y - dcLow) * env * formula::loudness(velocity);
}
} // namespace tq
