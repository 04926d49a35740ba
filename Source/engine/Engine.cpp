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

    const double f0 = (220.0 / sampleRate)
                    * std::exp2((glideNote - 69.0 + bend + 12.0 * sum[ix::dst::pitch] + formula::driftDepth(value[ix::drift]) * drift) / 12.0);

    if (value[ix::interval] != memo.intervalValue || value[ix::fine] != memo.fineValue)
    {
        memo.intervalValue = value[ix::interval];
        memo.fineValue = value[ix::fine];
        memo.ratioB = formula::ratioB(value[ix::interval], value[ix::fine]);
    }
    const double dB = clamp(f0 * memo.ratioB, 0.000001, 0.21);
    const double pulseWidth = formula::pulseWidth(value[ix::pulse]);
    const double outB = wave(phaseB, dB, v(ix::shapeB), pulseWidth);

    // Oscillator B modulates A's increment linearly; A never modulates B.
    const double index = 3.0 * clamp(v(ix::fm) + sum[ix::dst::fm], 0.0, 1.0);
    const double dA = clamp(f0 * (1.0 + index * outB), 0.000001, 0.21);
    const double shapeA = clamp(v(ix::shapeA) + sum[ix::dst::shape], 0.0, 1.0);
    const double outA = wave(phaseA, dA, shapeA, pulseWidth);

    phaseA = frac(phaseA + dA);
    phaseB = frac(phaseB + dB);
    phaseSub = frac(phaseSub + 0.5 * f0);

    const double sub = std::sin(twoPi * phaseSub);
    const double noise = draw(rng);

    double m = (outA + (outB - outA) * v(ix::balance)) * formula::ringDry(value[ix::ring])
             + formula::ringDepth(value[ix::ring]) * outA * outB + v(ix::sub) * sub + v(ix::noise) * noise;

    const double fold = clamp(v(ix::fold) + sum[ix::dst::fold], 0.0, 1.0);
    // At fold 0 the folded term is a zero signed like fold, so m + fold gives the same bits.
    m = fold != 0.0 ? m + (std::sin((1.0 + 7.0 * fold) * m) - m) * fold : m + fold;

    m = m * formula::drive(value[ix::drive]);

    const double feedback = clamp(v(ix::feedback) + sum[ix::dst::feedback], 0.0, 1.0);
    const double x = std::tanh(m + 1.55 * feedback * lastOut);

    const double control = clamp(v(ix::cutoff) + 0.59 * sum[ix::dst::cutoff], 0.0, 1.0);
    if (control != memo.cutoffControl || glideNote != memo.cutoffNote || sampleRate != memo.cutoffRate)
    {
        memo.cutoffControl = control;
        memo.cutoffNote = glideNote;
        memo.cutoffRate = sampleRate;
        memo.g = filterCoefficient(cutoffHz(control, glideNote), sampleRate);
    }
    const double g = memo.g;
    const double q = clamp(v(ix::resonance) + sum[ix::dst::resonance], 0.0, 1.0);
    const double k = 2.0 - 1.94 * q;
    const double gain = 0.35 * k + 0.65;
    const double band = (svf1 + g * (x - svf2)) / (1.0 + g * (g + k));
    const double low = svf2 + g * band;
    svf1 = 2.0 * band - svf1;
    svf2 = 2.0 * low - svf2;
    const double y = std::tanh(gain * (low + (band - low) * v(ix::lowBand)));

    dcLow = smoothed(dcLow, y, smoothingDivisor(0.012, fsE));
    lastOut = y;
    return (y - dcLow) * env * (0.36 + 0.64 * velocity);
}
} // namespace tq
