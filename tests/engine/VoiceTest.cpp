/*
 * Ticks an engine sample by sample and checks its state and output against values worked out by
 * hand: the envelope's attack, decay and release steps, the glide, silence, boundedness and
 * repeatability. The expected numbers assume 96000 ticks per second from the engine quiet()
 * returns. A test starts a note by setting gate and attackPhase together and releases it by
 * clearing gate alone. Engines are copied by value to follow two courses from one state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "EngineFixture.h"

using fixture::quiet;
using fixture::set;
namespace ix = tq::ix;

namespace
{
// Ticks until attackPhase clears; returns the tick count, or -1 if it never does.
int ticksToPeak(tq::Engine& e, int limit)
{
    // The flag is read after the tick, so the count includes the tick that cleared it and e is
    // left in exactly that state.
    for (int n = 1; n <= limit; ++n)
    {
        e.tick();
        if (!e.attackPhase)
            return n;
    }
    return -1;
}

// A note just started but not yet ticked, so the first tick is the first attack step.
tq::Engine held(float attack, float decay, float sustain, float release)
{
    tq::Engine e = quiet();
    set(e, ix::attack, attack);
    set(e, ix::decay, decay);
    set(e, ix::sustain, sustain);
    set(e, ix::release, release);
    e.gate = e.attackPhase = true;
    return e;
}
} // namespace

TEST(Envelope, AttackCrossesOneAfterAboutFourPointSixTimeConstantsThenDecays)
{
    for (const float attack : { 0.0f, 0.1f, 0.3f })
    {
        tq::Engine e = held(attack, 0.2f, 0.5f, 0.2f);
        // The comparison below is exact, so the rounding must match: the square is taken in float
        // and only then widened. An attack of 0.1 gives tau 0.0107 and a divisor of about 1028.
        const double tau = static_cast<double>(attack * attack) + 0.0007;
        const double divisor = tau * 96000.0 + 1.0;

        tq::Engine first = e;
        first.tick();
        // Each attack step closes 1/divisor of the distance to 1.01, not to 1; aiming above 1 is
        // what lets the level cross it in finite time.
        EXPECT_EQ(first.env, 1.01 / divisor) << "first attack step from 0";

        tq::Engine before = e;
        const int n = ticksToPeak(e, 1000000);
        ASSERT_GT(n, 0);
        // The copy stops at n - 1 ticks, one short of e, so the two engines show both sides of the
        // crossing.
        for (int i = 1; i < n; ++i)
            before.tick();
        EXPECT_LT(before.env, 1.0) << "attackPhase clears on the first tick at or above 1";
        EXPECT_TRUE(before.attackPhase);
        EXPECT_GE(e.env, 1.0);
        // From 0 toward 1.01, the gap at level 1 is 0.01 of 1.01, a factor of 101, hence ln(101),
        // about 4.6 time constants. At attack 0 that is 67.2 ticks times 4.6, about 310.
        EXPECT_NEAR(n, std::log(101.0) * tau * 96000.0, 0.01 * n + 2.0);

        const double peak = e.env;
        e.tick();
        EXPECT_LT(e.env, peak) << "the decay takes over";
        for (int i = 0; i < 200000; ++i)
            e.tick();
        EXPECT_NEAR(e.env, 0.5, 1e-6) << "settles at the sustain level";
        EXPECT_FALSE(e.attackPhase);
    }
}

// The attack ends slightly above 1, so even at full sustain the level still has to fall back to 1.
TEST(Envelope, FullSustainSettlesAtOne)
{
    tq::Engine e = held(0.0f, 0.1f, 1.0f, 0.1f);
    for (int i = 0; i < 200000; ++i)
        e.tick();
    EXPECT_NEAR(e.env, 1.0, 1e-12);
}

TEST(Envelope, ReleaseDuringTheAttackFallsFromTheCurrentLevel)
{
    tq::Engine e = held(0.5f, 0.2f, 0.5f, 0.3f);
    for (int i = 0; i < 2000; ++i)
        e.tick();
    // 2000 ticks are about 0.02 s against a time constant of 0.25 s, so the level is only near
    // 0.08 when the gate closes.
    ASSERT_TRUE(e.attackPhase);
    const double level = e.env;
    e.gate = false;
    e.tick();
    // Here the factors are widened before squaring, unlike the attack's square, and the exact
    // comparison depends on it. The time constant is about 0.24 s.
    const double divisor = (2.6 * (static_cast<double>(0.3f) * static_cast<double>(0.3f)) + 0.006) * 96000.0 + 1.0;
    EXPECT_EQ(e.env, level + (0.0 - level) / divisor);
    for (int i = 0; i < 200000; ++i)  // about 8.6 time constants
        e.tick();
    EXPECT_LT(e.env, 0.001 * level);
    EXPECT_GT(e.env, 0.0) << "the release never reaches exactly 0";
}

TEST(Envelope, ANoteStartAtFullLevelLeavesTheAttackAfterOneTick)
{
    tq::Engine e = held(0.0f, 0.2f, 1.0f, 0.2f);
    for (int i = 0; i < 200000; ++i)
        e.tick();
    // Between 1 and the attack's target of 1.01: one step moves it up but keeps it at or above 1,
    // which ends the attack at once.
    e.env = 1.005;
    e.attackPhase = true;
    e.tick();
    EXPECT_FALSE(e.attackPhase);
}

TEST(Voice, IsExactlySilentWithoutANoteThoughEverythingRuns)
{
    const auto busy = [] {
        tq::Engine e = quiet();
        for (int i = 0; i < 32; ++i)
            set(e, i, 0.7f);
        for (int i = 32; i < 96; ++i)
            set(e, i, 0.3f);
        return e;
    };
    tq::Engine e = busy();
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(e.tick(), 0.0) << i;

    // The oscillators, the modulation and the filter ran on in the silence: a key held now
    // does not sound as the same key held from the start.
    tq::Engine fresh = busy();
    // Both engines get the same note on the same tick, so they differ only in the 20000 ticks e
    // has already run.
    e.gate = e.attackPhase = fresh.gate = fresh.attackPhase = true;
    int differing = 0;
    for (int i = 0; i < 100; ++i)
        differing += e.tick() != fresh.tick();
    EXPECT_EQ(differing, 100);
}

TEST(Voice, GlideFollowsTheNoteWithItsTimeConstant)
{
    tq::Engine e = quiet();
    set(e, ix::glide, 0.5f);
    e.note = 60.0;
    const double tau = 0.32 * 0.25 + 0.00003;
    const int n = static_cast<int>(std::lround(tau * 96000.0));
    for (int i = 0; i < n; ++i)
        e.tick();
    // After one time constant 1/e of the distance remains: from 48 to 60, 12 / e is about 4.4, so
    // the glide stands near 55.6.
    EXPECT_NEAR(e.glideNote, 60.0 - 12.0 / std::exp(1.0), 0.01);
}

TEST(Voice, StaysBoundedWithEverythingAtItsLimits)
{
    for (const float x : { 0.0f, 1.0f })
    {
        tq::Engine e = quiet(44100.0);
        for (int i = 0; i < 32; ++i)
            set(e, i, x);
        // Entries from 32 up are signed, so their lower limit is -1 where the first 32 have 0.
        for (int i = 32; i < 96; ++i)
            set(e, i, x == 0.0f ? -1.0f : 1.0f);
        e.gate = e.attackPhase = true;
        e.velocity = 1.0;
        e.modWheel = 1.0;
        e.modEnv = 1.0;
        for (int i = 0; i < 100000; ++i)
        {
            const double y = e.tick();
            ASSERT_TRUE(std::isfinite(y));
            // The factor 1.01 is the level the attack aims at, which the envelope can approach but
            // not pass.
            ASSERT_LE(std::abs(y), 2.1 * 1.01);  // tanh output minus DC, times the envelope and velocity
        }
    }
}

TEST(Voice, RepeatsBitForBitFromTheSameStart)
{
    const auto render = [] {
        tq::Engine e = quiet();
        for (int i = 0; i < 32; ++i)
            set(e, i, 0.37f + 0.015f * static_cast<float>(i % 7));
        set(e, ix::noise, 0.6f);
        set(e, ix::cell(ix::src::sampleHold, ix::dst::cutoff), 0.8f);
        set(e, ix::lfoB, 1.0f);
        std::vector<double> out;
        for (int i = 0; i < 40000; ++i)
        {
            if (i == 100)
            {
                e.gate = e.attackPhase = true;
                e.note = 55.0;
                e.modEnv = 1.0;
                e.velocity = 0.8;
            }
            if (i == 30000)
                e.gate = false;
            out.push_back(e.tick());
        }
        return out;
    };
    const auto a = render();
    const auto b = render();
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes is stricter than comparing values, as 0.0 and -0.0 would count as different.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double)));
    double energy = 0.0;
    for (const double y : a)
        energy += y * y;
    // Two silent renders would also match, so the output must carry some energy.
    EXPECT_GT(energy, 1.0);
}
