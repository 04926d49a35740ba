#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "EngineFixture.h"
#include "engine/Modulation.h"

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

TEST(Modulation, EnvToPitchStartsAnOctaveUpAndGlidesBack)
{
    tq::Engine e = quiet();
    set(e, ix::cell(ix::src::env, ix::dst::pitch), 1.0f);
    e.note = e.glideNote = 60.0;
    e.modEnv = 1.0;
    const double start = e.phaseA;
    e.tick();
    const double base = fixture::increment(fixture::noteHz(60.0), 48000.0);
    EXPECT_NEAR((e.phaseA - start) / base, std::pow(2.0, e.modEnv), 1e-12);
    for (int i = 0; i < 200000; ++i)
        e.tick();
    const double before = e.phaseA;
    e.tick();
    EXPECT_NEAR(tq::frac(e.phaseA - before) / base, 1.0, 1e-6);
}

struct LfoACase
{
    float value;
    double hz;
};

class LfoA : public testing::TestWithParam<LfoACase>
{
};

TEST_P(LfoA, RunsAtItsRate)
{
    tq::Engine e = quiet();
    set(e, ix::lfoA, GetParam().value);
    tq::modulate(e);
    EXPECT_NEAR(e.phaseLfoA * 96000.0, GetParam().hz, 1e-6 * GetParam().hz);
}

INSTANTIATE_TEST_SUITE_P(Rates, LfoA,
                         testing::Values(LfoACase { 0.0f, 0.025 }, LfoACase { 1.0f, 25.6 }, LfoACase { 0.5f, 0.8 },
                                         LfoACase { 0.36f, 0.025 * std::pow(2.0, 3.6) }));

struct LfoBCase
{
    float value;
    double tempo;
    double cyclesPerBeat;
};

class LfoB : public testing::TestWithParam<LfoBCase>
{
};

TEST_P(LfoB, LocksToTheTempoInPowersOfTwo)
{
    const auto c = GetParam();
    tq::Engine e = quiet();
    set(e, ix::lfoB, c.value);
    e.tempo = c.tempo;
    tq::modulate(e);
    EXPECT_DOUBLE_EQ(e.phaseLfoB, c.cyclesPerBeat * c.tempo / 60.0 / 96000.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, LfoB,
                         testing::Values(LfoBCase { 0.5f, 120.0, 1.0 },       // 2 Hz
                                         LfoBCase { 1.0f, 120.0, 16.0 },      // 32 Hz
                                         LfoBCase { 0.0f, 120.0, 1.0 / 16 },  // 0.125 Hz
                                         LfoBCase { 0.0625f, 120.0, 1.0 / 8 },   // 0.5 rounds away from zero
                                         LfoBCase { 0.1875f, 120.0, 1.0 / 4 },   // 1.5 as well
                                         LfoBCase { 0.06f, 120.0, 1.0 / 16 },
                                         LfoBCase { 0.5f, 10.0, 1.0 },
                                         LfoBCase { 1.0f, 500.0, 16.0 }));

TEST(Modulation, LfoBIsATriangleFromMinusOneAtPhaseZero)
{
    tq::Engine e = quiet();
    set(e, ix::cell(ix::src::lfoB, ix::dst::fm), 1.0f);
    tq::modulate(e);  // takes up the rate
    for (const double phase : { 0.0, 0.25, 0.5, 0.75 })
    {
        e.phaseLfoB = phase - e.memo.lfoBStep;
        const double expected = 1.0 - 4.0 * std::abs(phase - 0.5);
        EXPECT_NEAR(tq::modulate(e)[ix::dst::fm], expected, 1e-9) << phase;
    }
}

TEST(SampleHold, ChangesExactlyWhenLfoBWrapsWithTheSeededValues)
{
    tq::Engine e = quiet();
    set(e, ix::lfoB, 0.5f);  // 2 Hz at 120 BPM
    std::uint32_t expected = 1234567u;
    int changes = 0;
    for (int n = 0; n < static_cast<int>(1.25 * 96000); ++n)
    {
        const double phaseBefore = e.phaseLfoB;
        const double held = e.sampleHold;
        e.tick();
        if (e.phaseLfoB < phaseBefore)
        {
            ++changes;
            // The sample-and-hold draws first, the noise of the same tick after it.
            const std::uint32_t drawn = next(expected);
            expected = next(drawn);
            ASSERT_EQ(e.sampleHold, asValue(drawn)) << n;
            ASSERT_GE(e.sampleHold, -1.0);
            ASSERT_LT(e.sampleHold, 1.0);
        }
        else
        {
            expected = next(expected);  // the noise draw of every tick
            ASSERT_EQ(e.sampleHold, held) << n;
        }
        ASSERT_EQ(e.rng, expected);
    }
    EXPECT_EQ(changes, 2) << "twice a second";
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
