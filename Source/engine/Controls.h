#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/Engine.h"
#include "engine/Formulas.h"
#include "engine/Index.h"
#include "engine/Maths.h"
#include "engine/Units.h"
#include "engine/ValueMask.h"

// What a host sample's smoothed parameter values mean to the voice's ticks, computed once per
// change of the values rather than once per tick.
namespace tq
{
// What the ticks of one host sample derive from its smoothed parameter values alone.
struct SampleControls
{
    double glideDivisor, attackDivisor, decayDivisor, sustain, releaseDivisor, envDecayDivisor;
    double glideRate, attackRate, decayRate, releaseRate, envDecayRate;  // the divisors' reciprocals
    double lfoAStep, lfoBStep;
    double padX, padY;  // the sources X and Y
    double drift;       // semitones of pitch per unit of drift
    double ratioB, pulseWidth, shapeA, shapeB, fm, balance, ringDry, ring, sub, noise, fold, drive;
    double feedback, cutoff, resonance, lowBand;
    std::uint64_t routes;  // bit s * 8 + t: the matrix cell of source s and target t is not 0
};

// The record's doubles by place: field f is slot fieldSlot(&SampleControls::f), and a set of
// fields is a mask with bit 1 << slot for each.
constexpr int controlSlots = static_cast<int>(offsetof(SampleControls, routes) / sizeof(double));
static_assert(sizeof(SampleControls) == (controlSlots + 1) * sizeof(double) && controlSlots < 64);

inline int fieldSlot(double SampleControls::*field)
{
    // Folds to a constant wherever field is one.
    static constexpr SampleControls layout {};
    const auto offset = reinterpret_cast<const char*>(&(layout.*field)) - reinterpret_cast<const char*>(&layout);
    return static_cast<int>(offset / static_cast<std::ptrdiff_t>(sizeof(double)));
}

inline std::uint64_t fieldBit(double SampleControls::*field)
{
    return std::uint64_t { 1 } << fieldSlot(field);
}

// Which values changed: each bit for bit (a zero that changes its sign has changed), or, for a
// record computed afresh, all of them.
struct Changes
{
    ValueMask values;

    static Changes all() { return { ValueMask::all() }; }
    static Changes between(const Snapshot& before, const Snapshot& after)
    {
        Changes c;
        for (int i = 0; i < ix::count; ++i)
            if (std::memcmp(&before[static_cast<std::size_t>(i)], &after[static_cast<std::size_t>(i)], sizeof(float)) != 0)
                c.values.set(i);
        return c;
    }
    bool operator()(int i) const { return values.has(i); }
};

// The field that is value i itself, as a double, or null where a value means more than that.
// A block whose such values move writes their fields per tick straight from their steps.
inline double SampleControls::*directField(int i)
{
    using C = SampleControls;
    switch (i)
    {
    case ix::sustain: return &C::sustain;
    case ix::shapeA: return &C::shapeA;
    case ix::shapeB: return &C::shapeB;
    case ix::fm: return &C::fm;
    case ix::balance: return &C::balance;
    case ix::sub: return &C::sub;
    case ix::noise: return &C::noise;
    case ix::fold: return &C::fold;
    case ix::feedback: return &C::feedback;
    case ix::cutoff: return &C::cutoff;
    case ix::resonance: return &C::resonance;
    case ix::lowBand: return &C::lowBand;
    default: return nullptr;
    }
}

// The parts of c that read value i, recomputed from value; the rest stays as it was. Returns
// the fields it recomputed (fieldBit).
inline std::uint64_t updateControl(SampleControls& c, const Engine& e, const Snapshot& value, int i)
{
    using C = SampleControls;
    const auto v = [&value](int index) { return static_cast<double>(value[static_cast<std::size_t>(index)]); };
    std::uint64_t recomputed = 0;
    const auto set = [&c, &recomputed](double C::*field, double x) {
        c.*field = x;
        recomputed |= fieldBit(field);
    };
    // A divisor and its reciprocal.
    const auto setRate = [&set](double C::*divisor, double C::*rate, double d) {
        set(divisor, d);
        set(rate, 1.0 / d);
    };
    if (const auto field = directField(i))
    {
        set(field, v(i));
        return recomputed;
    }
    const double fsE = 2.0 * e.sampleRate;
    switch (i)
    {
    case ix::glide:
        setRate(&C::glideDivisor, &C::glideRate, formula::glideDivisor(value[ix::glide], fsE));
        break;
    case ix::attack:
        setRate(&C::attackDivisor, &C::attackRate, formula::attackDivisor(value[ix::attack], fsE));
        break;
    case ix::decay:
        setRate(&C::decayDivisor, &C::decayRate, formula::decayDivisor(value[ix::decay], fsE));
        break;
    case ix::release:
        setRate(&C::releaseDivisor, &C::releaseRate, formula::releaseDivisor(value[ix::release], fsE));
        break;
    case ix::envTime:
        setRate(&C::envDecayDivisor, &C::envDecayRate, formula::envDecayDivisor(value[ix::envTime], fsE));
        break;
    case ix::lfoA: set(&C::lfoAStep, lfoAHz(value[ix::lfoA]) / fsE); break;
    case ix::lfoB: set(&C::lfoBStep, formula::lfoBStep(value[ix::lfoB], e.tempo, fsE)); break;
    case ix::padX: set(&C::padX, formula::padAxis(value[ix::padX])); break;
    case ix::padY: set(&C::padY, formula::padAxis(value[ix::padY])); break;
    case ix::drift: set(&C::drift, formula::driftDepth(value[ix::drift])); break;
    case ix::interval:
    case ix::fine: set(&C::ratioB, formula::ratioB(value[ix::interval], value[ix::fine])); break;
    case ix::pulse: set(&C::pulseWidth, formula::pulseWidth(value[ix::pulse])); break;
    case ix::ring:
        set(&C::ringDry, formula::ringDry(value[ix::ring]));
        set(&C::ring, formula::ringDepth(value[ix::ring]));
        break;
    case ix::drive: set(&C::drive, formula::drive(value[ix::drive])); break;
    default:
        if (i >= ix::matrix && i < ix::count)
        {
            // The routes: which matrix cells are connected.
            const std::uint64_t bit = std::uint64_t { 1 } << (i - ix::matrix);
            c.routes = value[static_cast<std::size_t>(i)] != 0.0f ? c.routes | bit : c.routes & ~bit;
        }
        break;  // the echo's and the output's values mean nothing to the ticks
    }
    return recomputed;
}

// The parts of c that read a value that changed, recomputed from value; the rest stays as it
// was, computed from the same bits before. A value that glides leaves the others' meaning.
// Returns the fields it recomputed (fieldBit), which the ticks of a block read per sample.
inline std::uint64_t updateControls(SampleControls& c, const Engine& e, const Snapshot& value, const Changes& changed)
{
    std::uint64_t recomputed = 0;
    changed.values.each([&](int i) { recomputed |= updateControl(c, e, value, i); });
    return recomputed;
}

inline SampleControls sampleControls(const Engine& e, const Snapshot& value)
{
    SampleControls c {};
    updateControls(c, e, value, Changes::all());
    return c;
}
} // namespace tq
