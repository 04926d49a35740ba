#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Controls.h"
#include "engine/Engine.h"
#include "engine/Filter.h"
#include "engine/Formulas.h"
#include "engine/Index.h"
#include "engine/Maths.h"
#include "engine/Random.h"
#include "engine/Units.h"
#include "engine/ValueMask.h"
#include "engine/Wave.h"

// The voice's ticks evaluated a block at a time: the same formulas as Engine::tick(), value for
// value, but stage by stage over arrays, so that everything outside the feedback loop runs as
// vector code and the maths library is called on runs of values. With ExactMaths the result is
// bit for bit that of tick(); with FastMaths every sample stays within 1e-7 of it.
namespace tq
{
constexpr int blockSamples = 32;              // host samples evaluated together
constexpr int blockTicks = 2 * blockSamples;  // engine ticks in a block

// Working arrays for one block, one entry per tick.
struct TickScratch
{
    using Row = double[blockTicks];
    alignas(32) Row glide, env, modEnv, lfoA, lfoB, sampleHold, drift, noise;
    alignas(32) std::uint32_t noiseState[blockTicks];  // the generator's state behind each noise value
    alignas(32) Row sum[ix::targets];
    alignas(32) Row f0, dB, phaseB, sineB, outB, dA, phaseA, sineA, shapeA, phaseSub, subOut, mix, fold, folded, foldSine;
    alignas(32) Row feedback, g, damping, gain, out;
    alignas(32) Row toBand, reciprocal, fromState, fromBand, fromInput;  // the fast feedback loop's
    alignas(32) Row held;  // 1 where the coefficient is held at its limit
    alignas(32) double pan[blockSamples];  // after the second tick of each host sample

    // The controls per tick for the loops of a block whose values move, one row per slot of
    // SampleControls (fieldSlot). They outlive the block: a row whose bit is set in uniform
    // holds its first entry all through, and is written again only when that value changes.
    alignas(32) Row control[controlSlots];
    std::uint64_t uniform = 0;
};

// What moved within a block after its first host sample: the values, and the fields of the
// controls that were recomputed. Nothing in a steady block.
struct Motion
{
    ValueMask values;
    std::uint64_t fields = 0;
};

// A control of the tick t in a block: the same for every tick of a steady block, so that loops
// over ticks read it once (from a copy, which no store to the block's arrays can change).
struct SteadyControls
{
    SampleControls c;
    double operator()(double SampleControls::*field, int) const { return c.*field; }
};

// The rows of TickScratch::control: the loops read them as they read any array of the block.
struct RowControls
{
    const TickScratch::Row* rows;
    double operator()(double SampleControls::*field, int t) const { return rows[fieldSlot(field)][t]; }
};

// The rows of a block whose values move, written by the voice as it recomputes the controls
// of each host sample: a field that moves gets its value tick by tick, from the first sample
// on; the others stay or become uniform.
struct ControlRows
{
    TickScratch& s;
    const SampleControls& first;  // the block's first host sample
    std::uint64_t moving = 0;     // fields written tick by tick

    // Host sample j (from 1) has the controls c, of which `fields` were recomputed for it.
    void sample(int j, const SampleControls& c, std::uint64_t fields)
    {
        const auto* from = reinterpret_cast<const double*>(&first);
        const auto* now = reinterpret_cast<const double*>(&c);
        for (std::uint64_t bits = fields & ~moving; bits != 0; bits &= bits - 1)
        {
            const int slot = __builtin_ctzll(bits);
            std::fill(s.control[slot], s.control[slot] + 2 * j, from[slot]);
            s.uniform &= ~(std::uint64_t { 1 } << slot);
        }
        moving |= fields;
        for (std::uint64_t bits = moving; bits != 0; bits &= bits - 1)
        {
            const int slot = __builtin_ctzll(bits);
            s.control[slot][2 * j] = s.control[slot][2 * j + 1] = now[slot];
        }
    }

    // After the block's last sample: every other row holds the first sample's value.
    void finish() const
    {
        const auto* from = reinterpret_cast<const double*>(&first);
        for (int slot = 0; slot < controlSlots; ++slot)
        {
            const std::uint64_t bit = std::uint64_t { 1 } << slot;
            if ((moving & bit) == 0
                && ((s.uniform & bit) == 0 || std::memcmp(&s.control[slot][0], &from[slot], sizeof(double)) != 0))
            {
                std::fill(s.control[slot], s.control[slot] + blockTicks, from[slot]);
                s.uniform |= bit;
            }
        }
    }
};

// Everything from the pitch to the filter's coefficients, as vector loops over the block of n
// ticks. The controls come through `at`, so a steady block reads each once.
template <class Maths, class At>
[[gnu::always_inline]] inline void renderSignal(Engine& e, int n, const At at, TickScratch& s)
{
    using C = SampleControls;
    const double bend = e.bend, sampleRate = e.sampleRate;

    // An oscillator's band-limited steps divide by its increment as written, or (fast) share one
    // reciprocal of it per tick.
    const auto wave = [](double phase, double d, double shape, double pulseWidth, double sine) {
        if constexpr (Maths::exact)
            return waveWithSine(phase, d, shape, pulseWidth, sine);
        else
            return waveWithSine(phase, d, shape, pulseWidth, sine, PerStepReciprocal { 1.0 / d });
    };

    // Pitch and oscillator B.
    for (int t = 0; t < n; ++t)
        s.f0[t] = formula::pitchOctaves<Maths::exact>(s.glide[t], bend, s.sum[ix::dst::pitch][t], at(&C::drift, t), s.drift[t]);
    Maths::exp2(s.f0, s.f0, n);
    const double perCycle = 220.0 / sampleRate;
    for (int t = 0; t < n; ++t)
    {
        s.f0[t] = perCycle * s.f0[t];
        s.dB[t] = formula::increment(s.f0[t] * at(&C::ratioB, t));
    }
    double phase = e.phaseB;
    for (int t = 0; t < n; ++t)
    {
        s.phaseB[t] = phase;
        phase = frac(phase + s.dB[t]);
    }
    e.phaseB = phase;
    // The sine part is read only below the sawtooth.
    double sinesB = 0.0;
    for (int t = 0; t < n; ++t)
    {
        s.sineB[t] = twoPi * s.phaseB[t];
        sinesB += at(&C::shapeB, t) < 0.5 ? 1.0 : 0.0;
    }
    if (sinesB > 0.0)
        Maths::sin(s.sineB, s.sineB, n);
    for (int t = 0; t < n; ++t)
        s.outB[t] = wave(s.phaseB[t], s.dB[t], at(&C::shapeB, t), at(&C::pulseWidth, t), s.sineB[t]);

    // Oscillator A, its increment modulated by oscillator B, and the sub an octave below.
    double sinesA = 0.0;
    for (int t = 0; t < n; ++t)
    {
        const double index = formula::fmIndex(at(&C::fm, t), s.sum[ix::dst::fm][t]);
        s.dA[t] = formula::increment(s.f0[t] * (1.0 + index * s.outB[t]));
        s.shapeA[t] = clamp(at(&C::shapeA, t) + s.sum[ix::dst::shape][t], 0.0, 1.0);
        sinesA += s.shapeA[t] < 0.5 ? 1.0 : 0.0;
    }
    double phaseA = e.phaseA, phaseSub = e.phaseSub;
    for (int t = 0; t < n; ++t)
    {
        s.phaseA[t] = phaseA;
        phaseA = frac(phaseA + s.dA[t]);
        phaseSub = frac(phaseSub + 0.5 * s.f0[t]);
        s.phaseSub[t] = phaseSub;
    }
    e.phaseA = phaseA;
    e.phaseSub = phaseSub;
    for (int t = 0; t < n; ++t)
    {
        s.sineA[t] = twoPi * s.phaseA[t];
        s.phaseSub[t] = twoPi * s.phaseSub[t];
    }
    if (sinesA > 0.0)
        Maths::sin(s.sineA, s.sineA, n);
    Maths::sin(s.phaseSub, s.subOut, n);

    // The mixer, then the folder: its sine only where it folds.
    double folding = 0.0;
    for (int t = 0; t < n; ++t)
    {
        const double outA = wave(s.phaseA[t], s.dA[t], s.shapeA[t], at(&C::pulseWidth, t), s.sineA[t]);
        const double outB = s.outB[t];
        s.mix[t] = formula::mix(outA, outB, at(&C::balance, t), at(&C::ringDry, t), at(&C::ring, t), at(&C::sub, t), s.subOut[t],
                                at(&C::noise, t), s.noise[t]);
        s.fold[t] = clamp(at(&C::fold, t) + s.sum[ix::dst::fold][t], 0.0, 1.0);
        s.foldSine[t] = formula::foldArgument(s.fold[t], s.mix[t]);
        folding += s.fold[t] != 0.0 ? 1.0 : 0.0;
    }
    if (folding > 0.0)
        Maths::sin(s.foldSine, s.foldSine, n);

    // Drive, the feedback amount, the cutoff in octaves and the resonance.
    for (int t = 0; t < n; ++t)
    {
        s.folded[t] = formula::folded(s.mix[t], s.fold[t], s.foldSine[t]) * at(&C::drive, t);
        s.feedback[t] = formula::feedbackGain(at(&C::feedback, t), s.sum[ix::dst::feedback][t]);
        s.g[t] = cutoffOctaves<Maths::exact>(formula::cutoffControl(at(&C::cutoff, t), s.sum[ix::dst::cutoff][t]), s.glide[t]);
        const double q = clamp(at(&C::resonance, t) + s.sum[ix::dst::resonance][t], 0.0, 1.0);
        s.damping[t] = formula::damping(q);
        s.gain[t] = formula::filterGain(s.damping[t]);
    }

    // The filter coefficient: the prewarp tan(pi fc / engine rate), held above fc = 0.43 times
    // the host rate (filterCoefficient, for a block).
    Maths::exp2(s.g, s.g, n);
    constexpr double pi = 3.14159265358979323846;
    double held = 0.0;
    for (int t = 0; t < n; ++t)
    {
        const double rho = quotient<Maths::exact>(32.0 * s.g[t], sampleRate);
        s.held[t] = rho > 0.43 ? 1.0 : 0.0;
        held += s.held[t];
        s.g[t] = rho > 0.43 ? 0.0 : rho * pi / 2.0;  // a held value's tan is never read
    }
    if (held < n)
        Maths::tan(s.g, s.g, n);
    for (int t = 0; t < n; ++t)
        s.g[t] = s.held[t] != 0.0 ? 0.8011510705587511 : s.g[t];

    // The fast loop's coefficients: the filter's affine maps folded together (see below), and
    // what forms the saturations' arguments scaled by the fast tanh's steps, a power of two.
    if constexpr (!Maths::exact)
        for (int t = 0; t < n; ++t)
        {
            constexpr double steps = Maths::tanhSteps;
            const double g = s.g[t], lb = at(&C::lowBand, t), gain = s.gain[t];
            s.reciprocal[t] = 1.0 / (1.0 + g * (g + s.damping[t]));
            s.toBand[t] = g * s.reciprocal[t];
            const double fromBand = gain * (g * (1.0 - lb) + lb);
            s.fromState[t] = steps * (gain * (1.0 - lb));
            s.fromBand[t] = steps * fromBand;
            s.fromInput[t] = steps * (fromBand * s.toBand[t]);
            s.feedback[t] = steps * s.feedback[t];
            s.folded[t] = steps * s.folded[t];
        }
    else
        for (int t = 0; t < n; ++t)
            s.fromBand[t] = at(&C::lowBand, t);  // the exact loop's low-pass to band-pass mix
}

// What the ticks of a block read beyond the engine's state.
struct BlockValues
{
    const SampleControls& first;         // the controls of the block's first host sample
    const Snapshot& value;               // the values of its last one
    const float (*trajectory)[blockSamples];  // per host sample, each value that moved in the block
    std::uint64_t routes;                // the matrix cells connected at any sample of the block
    bool steady;                         // no value moves after the first sample
    const Motion& moved;                 // otherwise, what does; its controls are in the scratch's rows
};

template <class Maths, class At>
[[gnu::always_inline]] inline void renderTicksWith(Engine& e, const BlockValues& b, const At at, int samples, TickScratch& s);

// The ticks of `samples` host samples (at most blockSamples) into s.out; advances the engine's
// state as that many pairs of tick() calls would. A steady block reads its controls once; one
// whose values move reads per tick only what moved.
template <class Maths>
[[gnu::always_inline]] inline void renderTicks(Engine& e, const BlockValues& b, int samples, TickScratch& s)
{
    if (b.steady)
        renderTicksWith<Maths>(e, b, SteadyControls { b.first }, samples, s);
    else
        renderTicksWith<Maths>(e, b, RowControls { s.control }, samples, s);
}

template <class Maths, class At>
[[gnu::always_inline]] inline void renderTicksWith(Engine& e, const BlockValues& b, const At at, int samples, TickScratch& s)
{
    using C = SampleControls;
    const bool steady = b.steady;
    const int n = 2 * samples;
    const double fsE = 2.0 * e.sampleRate;

    // One smoothing step toward goal: exactly as written, or (fast) with the divisor's
    // reciprocal, a product in place of a division on each recurrence.
    const auto toward = [](double x, double goal, double divisor, double rate) {
        if constexpr (Maths::exact)
            return smoothed(x, goal, divisor);
        else
            return x + (goal - x) * rate;
    };

    // Glide, envelopes, the LFOs, sample-and-hold, drift and noise: one recurrence each, in one
    // loop so they overlap; the random draws keep their order (sample-and-hold, then noise).
    {
        const double driftDivisor = formula::driftDivisor(fsE), driftRate = 1.0 / driftDivisor;
        const double note = e.note;
        const bool gate = e.gate;
        double glideNote = e.glideNote, env = e.env, modEnv = e.modEnv, lfoA = e.phaseLfoA, lfoB = e.phaseLfoB;
        double sampleHold = e.sampleHold, drift = e.drift;
        bool attack = e.attackPhase;
        std::uint32_t rng = e.rng;
        for (int t = 0; t < n; ++t)
        {
            glideNote = toward(glideNote, note, at(&C::glideDivisor, t), at(&C::glideRate, t));
            if (!gate)
                env = toward(env, 0.0, at(&C::releaseDivisor, t), at(&C::releaseRate, t));
            else if (attack)
                env = toward(env, 1.01, at(&C::attackDivisor, t), at(&C::attackRate, t));
            else
                env = toward(env, at(&C::sustain, t), at(&C::decayDivisor, t), at(&C::decayRate, t));
            if (env >= 1.0)
                attack = false;
            if constexpr (Maths::exact)
                modEnv = modEnv - modEnv / at(&C::envDecayDivisor, t);
            else
                modEnv = modEnv - modEnv * at(&C::envDecayRate, t);
            lfoA = frac(lfoA + at(&C::lfoAStep, t));
            lfoB = lfoB + at(&C::lfoBStep, t);
            if (lfoB >= 1.0)
            {
                lfoB -= 1.0;
                sampleHold = draw(rng);
            }
            drift = toward(drift, sampleHold, driftDivisor, driftRate);
            s.glide[t] = glideNote;
            s.env[t] = env;
            s.modEnv[t] = modEnv;
            s.lfoA[t] = lfoA;
            s.lfoB[t] = lfoB;
            s.sampleHold[t] = sampleHold;
            s.drift[t] = drift;
            s.noiseState[t] = step(rng);
        }
        // What the sources are, from the phases and states above, as vector code.
        for (int t = 0; t < n; ++t)
        {
            s.lfoA[t] = twoPi * s.lfoA[t];
            s.lfoB[t] = formula::triangle(s.lfoB[t]);
            s.noise[t] = unit(s.noiseState[t]);
        }
        e.glideNote = glideNote;
        e.env = env;
        e.modEnv = modEnv;
        e.phaseLfoA = lfoA;
        e.phaseLfoB = lfoB;
        e.sampleHold = sampleHold;
        e.drift = drift;
        e.attackPhase = attack;
        e.rng = rng;
    }

    // The matrix: one sum per target, adding depth times source in source order. A depth of 0
    // adds a signed zero, which leaves a sum as it was (a running sum is never -0), so only the
    // cells that are connected somewhere in the block are visited.
    {
        const std::uint64_t routes = b.routes;
        if ((routes & 0xff) != 0)  // the LFO A row
            Maths::sin(s.lfoA, s.lfoA, n);

        for (auto& row : s.sum)
            std::fill(row, row + n, 0.0);
        // The connected cells in index order, which is source order within each target.
        for (std::uint64_t bits = routes; bits != 0; bits &= bits - 1)
        {
            const int index = ix::matrix + __builtin_ctzll(bits);
            const int src = ix::sourceOf(index), target = ix::targetOf(index);
            const auto cell = static_cast<std::size_t>(index);
            double* sum = s.sum[target];
            const double* source = src == ix::src::lfoA         ? s.lfoA
                                 : src == ix::src::lfoB         ? s.lfoB
                                 : src == ix::src::sampleHold   ? s.sampleHold
                                 : src == ix::src::env          ? s.modEnv
                                                                : nullptr;
            // A cell whose depth and source hold still is read once, whatever else moves.
            const bool padMoves = (src == ix::src::x && (b.moved.fields & fieldBit(&C::padX)) != 0)
                               || (src == ix::src::y && (b.moved.fields & fieldBit(&C::padY)) != 0);
            const bool depthMoves = !steady && b.moved.values.has(static_cast<int>(cell));
            if (steady || (!depthMoves && !padMoves))
            {
                const double depth = static_cast<double>(b.value[cell]);
                if (source != nullptr)
                {
                    for (int t = 0; t < n; ++t)
                        sum[t] += depth * source[t];
                    continue;
                }
                // Velocity, the wheel and the pad hold still within a block: one product,
                // and nothing to add when it is a zero.
                const double x = src == ix::src::velocity ? e.velocity
                               : src == ix::src::wheel    ? e.modWheel
                               : src == ix::src::x        ? b.first.padX
                                                          : b.first.padY;
                const double product = depth * x;
                if (product != 0.0)
                    for (int t = 0; t < n; ++t)
                        sum[t] += product;
                continue;
            }
            for (int t = 0; t < n; ++t)
            {
                const double depth = static_cast<double>(depthMoves ? b.trajectory[cell][t >> 1] : b.value[cell]);
                const double x = source != nullptr          ? source[t]
                               : src == ix::src::velocity   ? e.velocity
                               : src == ix::src::wheel      ? e.modWheel
                               : src == ix::src::x          ? at(&C::padX, t)
                                                            : at(&C::padY, t);
                sum[t] += depth * x;
            }
        }
    }

    renderSignal<Maths>(e, n, at, s);

    // The feedback loop: saturation, the state-variable filter and its output saturation, one
    // tick after the other; pan and the DC removal ride along.
    const double dcDivisor = formula::dcDivisor(fsE);
    const double panDivisor = formula::panDivisor(fsE);
    const double loudness = formula::loudness(e.velocity);  // a note's velocity is the same all block
    if constexpr (Maths::exact)
    {
        for (int t = 0; t < n; ++t)
        {
            const double x = Maths::tanh(s.folded[t] + s.feedback[t] * e.lastOut);
            const formula::FilterOutputs f = formula::filterStep(e.svf1, e.svf2, s.g[t], s.damping[t], x);
            const double y = Maths::tanh(formula::filterMix(s.gain[t], f, s.fromBand[t]));
            e.dcLow = smoothed(e.dcLow, y, dcDivisor);
            e.lastOut = y;
            s.out[t] = (y - e.dcLow) * s.env[t] * loudness;
            e.pan = smoothed(e.pan, clamp(s.sum[ix::dst::pan][t], -1.0, 1.0), panDivisor);
            s.pan[t >> 1] = e.pan;
        }
    }
    else
    {
        // The same loop with the filter's affine maps folded together, so that only the two
        // saturations and one multiply-add before each lie between one output and the next:
        // band = P + Q x, and the output saturation's argument is C + E x, where P and C follow
        // from the integrators and Q and E from the coefficients. The divisions become products
        // with reciprocals taken outside the loop. Both arguments come in units of the fast
        // tanh's steps, so each multiply-add leads straight to the table.
        const double dcStep = 1.0 / dcDivisor, panStep = 1.0 / panDivisor;
        double svf1 = e.svf1, svf2 = e.svf2, y = e.lastOut, dc = e.dcLow, pan = e.pan;
        for (int t = 0; t < n; ++t)
        {
            const double g = s.g[t];
            const double p = (svf1 - g * svf2) * s.reciprocal[t];
            const double c = s.fromState[t] * svf2 + s.fromBand[t] * p;
            const double x = Maths::tanhInSteps(s.feedback[t], y, s.folded[t]);
            const double band = p + s.toBand[t] * x;
            const double low = svf2 + g * band;
            svf1 = 2.0 * band - svf1;
            svf2 = 2.0 * low - svf2;
            y = Maths::tanhInSteps(s.fromInput[t], x, c);
            dc = dc + (y - dc) * dcStep;
            s.out[t] = (y - dc) * s.env[t] * loudness;
            pan = pan + (clamp(s.sum[ix::dst::pan][t], -1.0, 1.0) - pan) * panStep;
            s.pan[t >> 1] = pan;
        }
        e.svf1 = svf1;
        e.svf2 = svf2;
        e.lastOut = y;
        e.dcLow = dc;
        e.pan = pan;
    }
}
} // namespace tq
