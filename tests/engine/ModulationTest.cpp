#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Tone.h"
#include "engine/Modulation.h"
#include "support/Measure.h"

using fixture::quiet;
using fixture::set;
namespace ix = tq::ix;

namespace
{
// An independent xorshift (13, 17, 5) for the expected random values.
std::uint32_t next(std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

double asValue(std::uint32_t x) { return x / 2147483648.0 - 1.0; }

using measure::cents;

// A held key of the plain sound with one matrix route to PITCH, from a voice just prepared at
// rate with the given tempo: the track of its pitch, period by period.
std::vector<measure::Period> vibrato(int source, float depth, int index, float value, int key, double rate,
                                     double tempo, double seconds)
{
    tq::Snapshot v = tone::plain();
    v[static_cast<std::size_t>(ix::cell(source, ix::dst::pitch))] = depth;
    v[static_cast<std::size_t>(index)] = value;
    rig::VoiceRig r(rate);
    r.targets = v;
    r.prepare(rate);
    r.bpm = tempo;
    r.play(rig::noteOn(key, 100), static_cast<int>(seconds * rate));
    return measure::track(measure::part(r.left, 0), rate);
}

// The times at which a pitch track passes hz, up or down, each placed between two periods by
// linear interpolation in cents. A pass counts once the track has gone `margin` cents beyond
// hz on the other side, so that the measuring noise near hz adds no passes.
std::vector<double> passes(const std::vector<measure::Period>& track, double hz, double margin)
{
    std::vector<double> times;
    int side = 0;  // beyond the margin: -1 below, 1 above, 0 not yet
    double last = 0.0;  // the latest sign change
    for (std::size_t i = 1; i < track.size(); ++i)
    {
        const double a = cents(track[i - 1].hz, hz), b = cents(track[i].hz, hz);
        if ((a < 0.0) != (b < 0.0))
            last = track[i - 1].time + (track[i].time - track[i - 1].time) * a / (a - b);
        const int now = b > margin ? 1 : (b < -margin ? -1 : 0);
        if (now != 0 && now != side)
        {
            if (side != 0)
                times.push_back(last);
            side = now;
        }
    }
    return times;
}

// The rate of a modulation that passes its centre twice a cycle, half a cycle apart.
double rateOf(const std::vector<double>& passes)
{
    return static_cast<double>(passes.size() - 1) / (2.0 * (passes.back() - passes.front()));
}
} // namespace

TEST(Random, IsTheXorshiftSeededAtEveryReset)
{
    std::uint32_t state = tq::Engine {}.rng;
    EXPECT_EQ(state, 1234567u);
    std::uint32_t expected = 1234567u;
    double low = 1.0, high = -1.0;
    for (int i = 0; i < 100000; ++i)
    {
        expected = next(expected);
        const double x = tq::draw(state);
        ASSERT_EQ(state, expected);
        ASSERT_EQ(x, asValue(expected));
        ASSERT_NE(state, 0u);
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_GE(low, -1.0);
    EXPECT_LT(high, 1.0);
    EXPECT_LT(low, -0.999);
    EXPECT_GT(high, 0.999);
}

TEST(Modulation, ZeroDepthsGiveExactlyZeroSums)
{
    tq::Engine e = quiet();
    for (int i = 0; i < 32; ++i)
        set(e, i, 0.9f);
    e.modEnv = 1.0;
    e.velocity = 1.0;
    e.modWheel = 1.0;
    e.pan = 0.5;
    for (int n = 0; n < 50000; ++n)
    {
        const tq::Sums s = tq::modulate(e);
        for (const double x : s)
            ASSERT_EQ(x, 0.0);
    }
    EXPECT_NEAR(e.pan, 0.0, 1e-9) << "pan decays to 0";
    EXPECT_NE(e.drift, 0.0) << "drift still follows the sample-and-hold";
}

TEST(Modulation, EnvSourceReadsOneDecayStepAfterANoteStart)
{
    for (const float envTime : { 0.0f, 0.31f, 1.0f })
    {
        tq::Engine e = quiet();
        set(e, ix::envTime, envTime);
        set(e, ix::cell(ix::src::env, ix::dst::fold), 1.0f);
        e.modEnv = 1.0;
        const double tau = 1.8 * (static_cast<double>(envTime) * static_cast<double>(envTime)) + 0.005;
        const tq::Sums s = tq::modulate(e);
        EXPECT_EQ(s[ix::dst::fold], 1.0 - 1.0 / (tau * 96000.0 + 1.0));
        EXPECT_EQ(e.modEnv, s[ix::dst::fold]);
    }
}

class EnvToPitch : public testing::TestWithParam<float>
{
};

TEST_P(EnvToPitch, StartsAnOctaveUpAndGlidesBackWithTheEnvTime)
{
    // ENV starts at 1 with the note and decays with the time constant 1.8 t^2 + 5 ms for
    // ENV TIME t; at depth 1 it lifts the pitch by 12 semitones times itself. Measured from
    // 30 ms on, past the onset's transient.
    const float envTime = GetParam();
    const double tau = 1.8 * static_cast<double>(envTime) * static_cast<double>(envTime) + 0.005;
    const auto track = vibrato(ix::src::env, 1.0f, ix::envTime, envTime, 57, 48000.0, 120.0, 2.0);
    int measured = 0;
    for (const measure::Period& p : track)
        if (p.time >= 0.03)
        {
            ++measured;
            ASSERT_NEAR(cents(p.hz, fixture::noteHz(57.0)), 1200.0 * std::exp(-p.time / tau), 1.0) << p.time << " s";
        }
    EXPECT_GT(measured, 400);
}

INSTANTIATE_TEST_SUITE_P(Times, EnvToPitch, testing::Values(0.0f, 0.6f, 1.0f),
                         [](const auto& test) { return "Percent" + std::to_string(std::lround(100.0f * test.param)); });

struct LfoACase
{
    const char* name;
    float value;
    double hz;
    double rate;  // the slow ones at a low rate, to keep their long renders cheap
    int key;
};

class LfoA : public testing::TestWithParam<LfoACase>
{
};

TEST_P(LfoA, RunsAtItsRate)
{
    const auto c = GetParam();
    const auto track = vibrato(ix::src::lfoA, 0.25f, ix::lfoA, c.value, c.key, c.rate, 120.0, 1.2 / c.hz);
    const auto t = passes(track, fixture::noteHz(c.key), 30.0);
    ASSERT_GE(t.size(), 2u);
    EXPECT_NEAR(rateOf(t), c.hz, 1e-3 * c.hz);
}

INSTANTIATE_TEST_SUITE_P(Rates, LfoA,
                         testing::Values(LfoACase { "Slowest", 0.0f, 0.025, 8000.0, 45 },
                                         LfoACase { "Default", 0.36f, 0.025 * std::pow(2.0, 3.6), 44100.0, 69 },
                                         LfoACase { "Middle", 0.5f, 0.8, 48000.0, 69 },
                                         LfoACase { "Fastest", 1.0f, 25.6, 96000.0, 93 }),
                         [](const auto& test) { return std::string(test.param.name); });

struct LfoBCase
{
    const char* name;
    float value;
    double tempo;
    double cyclesPerBeat;
    double rate;
    int key;
};

class LfoB : public testing::TestWithParam<LfoBCase>
{
};

TEST_P(LfoB, LocksToTheTempoInPowersOfTwo)
{
    const auto c = GetParam();
    const double hz = c.cyclesPerBeat * c.tempo / 60.0;
    const auto track = vibrato(ix::src::lfoB, 0.25f, ix::lfoB, c.value, c.key, c.rate, c.tempo, 1.3 / hz + 0.1);
    const auto t = passes(track, fixture::noteHz(c.key), 30.0);
    ASSERT_GE(t.size(), 3u);
    EXPECT_NEAR(rateOf(t), hz, 1e-3 * hz);
}

INSTANTIATE_TEST_SUITE_P(Rates, LfoB,
                         testing::Values(LfoBCase { "OnePerBeat", 0.5f, 120.0, 1.0, 48000.0, 69 },  // 2 Hz
                                         LfoBCase { "Sixteen", 1.0f, 120.0, 16.0, 48000.0, 93 },    // 32 Hz
                                         LfoBCase { "Sixteenth", 0.0f, 120.0, 1.0 / 16, 8000.0, 45 },  // 0.125 Hz
                                         LfoBCase { "HalfRoundsUp", 0.0625f, 120.0, 1.0 / 8, 8000.0, 45 },
                                         LfoBCase { "OneAndAHalfRoundsUp", 0.1875f, 120.0, 1.0 / 4, 8000.0, 45 },
                                         LfoBCase { "RoundsDown", 0.06f, 120.0, 1.0 / 16, 8000.0, 45 },
                                         LfoBCase { "SlowestTempo", 0.5f, 10.0, 1.0, 8000.0, 45 },
                                         LfoBCase { "FastestTempo", 1.0f, 500.0, 16.0, 96000.0, 105 }),  // 133 Hz
                         [](const auto& test) { return std::string(test.param.name); });

class LfoBShape : public testing::TestWithParam<LfoBCase>
{
};

TEST_P(LfoBShape, IsATriangleFromMinusOneAtTheReset)
{
    // LFO B at depth 0.25 moves the pitch by 3 semitones times 1 - 4 |phase - 1/2|, its phase
    // counted from the voice's reset.
    const auto c = GetParam();
    const double hz = c.cyclesPerBeat * c.tempo / 60.0;
    const auto track = vibrato(ix::src::lfoB, 0.25f, ix::lfoB, c.value, c.key, c.rate, c.tempo, 1.1 / hz);
    for (const measure::Period& p : track)
        if (p.time >= 0.03)
        {
            const double phase = p.time * hz - std::floor(p.time * hz);
            ASSERT_NEAR(cents(p.hz, fixture::noteHz(c.key)), 300.0 * (1.0 - 4.0 * std::abs(phase - 0.5)), 1.0)
                << p.time << " s";
        }
}

INSTANTIATE_TEST_SUITE_P(Rates, LfoBShape,
                         testing::Values(LfoBCase { "HalfHertz", 0.1875f, 120.0, 0.25, 48000.0, 81 },
                                         LfoBCase { "QuarterHertz", 0.1875f, 60.0, 0.25, 44100.0, 81 },
                                         LfoBCase { "OneHertz", 0.5f, 60.0, 1.0, 96000.0, 81 }),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SampleHold, ChangesExactlyWhenLfoBWrapsWithTheSeededValues)
{
    // LFO B at 2 Hz wraps every 48000 ticks at 96 kHz; where accumulated increments round,
    // a wrap may fall one tick later.
    tq::Engine e = quiet();
    set(e, ix::lfoB, 0.5f);  // 2 Hz at 120 BPM
    std::uint32_t expected = 1234567u;
    std::vector<int> changes;
    for (int n = 1; n <= static_cast<int>(1.25 * 96000); ++n)
    {
        const double held = e.sampleHold;
        e.tick();
        if (e.sampleHold != held)
        {
            changes.push_back(n);
            // The sample-and-hold draws first, the noise of the same tick after it.
            const std::uint32_t drawn = next(expected);
            expected = next(drawn);
            ASSERT_EQ(e.sampleHold, asValue(drawn)) << n;
            ASSERT_GE(e.sampleHold, -1.0);
            ASSERT_LT(e.sampleHold, 1.0);
        }
        else
            expected = next(expected);  // the noise draw of every tick
        ASSERT_EQ(e.rng, expected) << n;
    }
    ASSERT_EQ(changes.size(), 2u) << "twice a second";
    for (std::size_t k = 0; k < changes.size(); ++k)
    {
        const int wrap = 48000 * static_cast<int>(k + 1);
        EXPECT_GE(changes[k], wrap);
        EXPECT_LE(changes[k], wrap + 1);
    }
}

TEST(SampleHold, FirstValueAfterAResetIsAlwaysTheSame)
{
    const auto first = [](bool withNoise) {
        tq::Engine e = quiet();
        set(e, ix::lfoB, 1.0f);
        while (e.sampleHold == 0.0)
            withNoise ? static_cast<void>(e.tick()) : static_cast<void>(tq::modulate(e));
        return e.sampleHold;
    };
    const double a = first(true);
    EXPECT_EQ(a, first(true));
    EXPECT_EQ(first(false), asValue(next(1234567u))) << "without noise draws it is the generator's first value";
}

struct PanCase
{
    float x, y;  // depths of X > PAN and Y > PAN, with both pad values at 1
    double goal;
};

class Pan : public testing::TestWithParam<PanCase>
{
};

TEST_P(Pan, FollowsTheClampedSumWithThreeMillisecondLag)
{
    const auto c = GetParam();
    tq::Engine e = quiet();
    set(e, ix::padX, 1.0f);
    set(e, ix::padY, 1.0f);
    set(e, ix::cell(ix::src::x, ix::dst::pan), c.x);
    set(e, ix::cell(ix::src::y, ix::dst::pan), c.y);
    tq::modulate(e);
    const double divisor = 0.003 * 96000.0 + 1.0;
    EXPECT_DOUBLE_EQ(e.pan, c.goal / divisor);
    for (int n = 1; n < static_cast<int>(0.003 * 96000.0); ++n)
        tq::modulate(e);
    EXPECT_NEAR(e.pan, c.goal * (1.0 - 1.0 / std::exp(1.0)), 0.003);
    for (int n = 0; n < 10000; ++n)
        tq::modulate(e);
    EXPECT_NEAR(e.pan, c.goal, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Sums, Pan,
                         testing::Values(PanCase { 1.0f, 1.0f, 1.0 },     // 2 acts as 1
                                         PanCase { -1.0f, -1.0f, -1.0 },
                                         PanCase { -0.4f, 0.0f, static_cast<double>(-0.4f) },
                                         PanCase { 0.3f, 0.2f, static_cast<double>(0.3f) + static_cast<double>(0.2f) }));

TEST(Modulation, PadAtItsCentreAddsNothing)
{
    tq::Engine e = quiet();
    set(e, ix::padX, 0.5f);
    set(e, ix::padY, 0.5f);
    for (int t = 0; t < 8; ++t)
    {
        set(e, ix::cell(ix::src::x, t), 1.0f);
        set(e, ix::cell(ix::src::y, t), -0.7f);
    }
    for (const double s : tq::modulate(e))
        EXPECT_EQ(s, 0.0);
}

TEST(Modulation, SumsAddDepthTimesSourceInSourceOrder)
{
    tq::Engine e = quiet();
    e.velocity = 0.5;
    e.modWheel = 0.25;
    set(e, ix::padX, 1.0f);
    set(e, ix::cell(ix::src::velocity, ix::dst::resonance), 0.5f);
    set(e, ix::cell(ix::src::wheel, ix::dst::resonance), -1.0f);
    set(e, ix::cell(ix::src::x, ix::dst::resonance), 0.125f);
    EXPECT_EQ(tq::modulate(e)[ix::dst::resonance], 0.25 - 0.25 + 0.125);
}
