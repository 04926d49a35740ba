#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/Engine.h"
#include "engine/Index.h"
#include "engine/Maths.h"
#include "engine/Units.h"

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

// Which values differ between two snapshots, bit for bit (a zero that changes its sign has
// changed), or, for a record computed afresh, all of them.
struct Changes
{
    const Snapshot* before;  // null: everything changed
    const Snapshot* after;
    bool operator()(int i) const
    {
        const auto k = static_cast<std::size_t>(i);
        return before == nullptr || std::memcmp(&(*before)[k], &(*after)[k], sizeof(float)) != 0;
    }
    bool matrix() const
    {
        return before == nullptr
            || std::memcmp(before->data() + ix::matrix, after->data() + ix::matrix, sizeof(float) * (ix::count - ix::matrix)) != 0;
    }
};

// The parts of c that read a value that changed, recomputed from value; the rest stays as it
// was, computed from the same bits before. A value that glides leaves the others' meaning.
inline void updateControls(SampleControls& c, const Engine& e, const Snapshot& value, const Changes& changed)
{
    const auto v = [&value](int i) { return static_cast<double>(value[static_cast<std::size_t>(i)]); };
    const auto any = [&changed](std::initializer_list<int> indices) {
        for (const int i : indices)
            if (changed(i))
                return true;
        return false;
    };
    const double fsE = 2.0 * e.sampleRate;
    if (any({ ix::glide }))
    {
        c.glideDivisor = smoothingDivisor(0.32 * (v(ix::glide) * v(ix::glide)) + 0.00003, fsE);
        c.glideRate = 1.0 / c.glideDivisor;
    }
    if (any({ ix::attack }))
    {
        c.attackDivisor = smoothingDivisor(static_cast<double>(value[ix::attack] * value[ix::attack]) + 0.0007, fsE);
        c.attackRate = 1.0 / c.attackDivisor;
    }
    if (any({ ix::decay }))
    {
        c.decayDivisor = smoothingDivisor(1.6 * (v(ix::decay) * v(ix::decay)) + 0.006, fsE);
        c.decayRate = 1.0 / c.decayDivisor;
    }
    if (any({ ix::sustain }))
        c.sustain = v(ix::sustain);
    if (any({ ix::release }))
    {
        c.releaseDivisor = smoothingDivisor(2.6 * (v(ix::release) * v(ix::release)) + 0.006, fsE);
        c.releaseRate = 1.0 / c.releaseDivisor;
    }
    if (any({ ix::envTime }))
    {
        c.envDecayDivisor = smoothingDivisor(1.8 * (v(ix::envTime) * v(ix::envTime)) + 0.005, fsE);
        c.envDecayRate = 1.0 / c.envDecayDivisor;
    }
    if (any({ ix::lfoA }))
        c.lfoAStep = lfoAHz(value[ix::lfoA]) / fsE;
    if (any({ ix::lfoB }))
    {
        const double cyclesPerBeat = static_cast<double>(std::exp2f(std::roundf(8.0f * value[ix::lfoB]) - 4.0f));
        c.lfoBStep = cyclesPerBeat * (e.tempo / 60.0) / fsE;
    }
    if (any({ ix::padX }))
        c.padX = static_cast<double>(2.0f * value[ix::padX] - 1.0f);
    if (any({ ix::padY }))
        c.padY = static_cast<double>(2.0f * value[ix::padY] - 1.0f);
    if (any({ ix::drift }))
        c.drift = 0.23 * v(ix::drift);
    if (any({ ix::interval, ix::fine }))
    {
        const double semitones = static_cast<double>(std::roundf(48.0f * value[ix::interval]) - 24.0f);
        c.ratioB = std::exp2((semitones + 0.8 * (v(ix::fine) - 0.5)) / 12.0);
    }
    if (any({ ix::pulse }))
        c.pulseWidth = 0.23 + 0.54 * v(ix::pulse);
    if (any({ ix::shapeA }))
        c.shapeA = v(ix::shapeA);
    if (any({ ix::shapeB }))
        c.shapeB = v(ix::shapeB);
    if (any({ ix::fm }))
        c.fm = v(ix::fm);
    if (any({ ix::balance }))
        c.balance = v(ix::balance);
    if (any({ ix::ring }))
    {
        c.ringDry = static_cast<double>(1.0f - value[ix::ring]);
        c.ring = 1.6 * v(ix::ring);
    }
    if (any({ ix::sub }))
        c.sub = v(ix::sub);
    if (any({ ix::noise }))
        c.noise = v(ix::noise);
    if (any({ ix::fold }))
        c.fold = v(ix::fold);
    if (any({ ix::drive }))
        c.drive = static_cast<double>(1.0f + 4.0f * value[ix::drive]);
    if (any({ ix::feedback }))
        c.feedback = v(ix::feedback);
    if (any({ ix::cutoff }))
        c.cutoff = v(ix::cutoff);
    if (any({ ix::resonance }))
        c.resonance = v(ix::resonance);
    if (any({ ix::lowBand }))
        c.lowBand = v(ix::lowBand);
    if (changed.matrix())
    {
        c.routes = 0;
        for (int cell = 0; cell < ix::sources * ix::targets; ++cell)
            if (value[static_cast<std::size_t>(ix::matrix + cell)] != 0.0f)
                c.routes |= std::uint64_t { 1 } << cell;
    }
}

inline SampleControls sampleControls(const Engine& e, const Snapshot& value)
{
    SampleControls c {};
    updateControls(c, e, value, Changes { nullptr, &value });
    return c;
}
} // namespace tq
