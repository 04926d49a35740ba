/*
 * Runs the output stage on its own, one sample at a time, and checks its echo, mix, panning, level
 * and final saturation. A stage owns the engine settings, the echo memory and the write position,
 * and all three carry over from one call to the next, so most tests build a new stage and feed it
 * an impulse followed by silence. The sample index at which something comes out is then the delay
 * itself. Expected values are either computed with the same tanh formula and compared exactly, or
 * measured as ratios on inputs so small that tanh is practically a straight line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "engine/Echo.h"

using fixture::set;
namespace ix = tq::ix;

namespace
{
// The output stage alone, with its two seconds of memory.
struct Stage
{
    tq::Engine engine;
    std::vector<tq::Frame> echo;
    int pos = 0;

    // Five floats in a row are easy to swap in a call: time, feedback, mix, width, level.
    Stage(double rate, float time, float feedback, float mix, float width, float level)
    {
        engine.sampleRate = rate;
        set(engine, ix::echoTime, time);
        set(engine, ix::echoFeedback, feedback);
        set(engine, ix::echoMix, mix);
        set(engine, ix::width, width);
        set(engine, ix::level, level);
        // At 48 kHz this gives 96000 frames, well beyond the longest delay tested, 53978.4
        // samples. The tests count on the memory starting out silent.
        echo.resize(static_cast<std::size_t>(2.0 * rate));
    }

    // The position must move on inside the call, as nothing here advances it. Samples therefore
    // have to be run in order, and an impulse lands in frame 0 only on a new stage.
    tq::Stereo run(double x) { return tq::outputStage(engine, x, echo.data(), static_cast<int>(echo.size()), pos); }

    // An impulse at sample 0, then silence: the outputs of `length` samples.
    std::vector<tq::Stereo> impulse(double x, int length)
    {
        std::vector<tq::Stereo> out;
        for (int n = 0; n < length; ++n)
            out.push_back(run(n == 0 ? x : 0.0));
        return out;
    }
};

// The output of an echo value e alone, at mix 1 and level g.
float wet(float e, float level)
{
    // There is no dry term, so this holds only for samples whose input is 0. The result is rounded
    // to float last, which allows exact comparison.
    return static_cast<float>(0.92 * std::tanh(1.45 * static_cast<double>(level) * static_cast<double>(1.0f * e)));
}
} // namespace

TEST(Echo, ArrivesAfterExactly1680SamplesAt48Kilohertz)
{
    Stage s(48000.0, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f);
    const auto out = s.impulse(0.25, 1700);
    const float stored = static_cast<float>(std::tanh(0.25));
    EXPECT_EQ(s.echo[0].left, stored);
    EXPECT_EQ(s.echo[0].right, stored);
    // Sample 0 is left out because the dry impulse is heard there. A second repeat could not come
    // before sample 3360, past the end of this run.
    for (int n = 1; n < 1700; ++n)
    {
        const float expected = n == 1680 ? wet(stored, 0.5f) : 0.0f;
        ASSERT_EQ(out[static_cast<std::size_t>(n)].left, expected) << n;
        ASSERT_EQ(out[static_cast<std::size_t>(n)].right, expected) << n;
    }
}

TEST(Echo, LongestDelaysFitTheMemoryAndInterpolateBetweenFrames)
{
    // D = 45360 samples; dL = 36741.6 and dR = 53978.4.
    Stage s(48000.0, 1.0f, 0.0f, 1.0f, 1.0f, 0.2f);
    s.engine.pan = 0.0;
    const auto out = s.impulse(0.01, 54000);
    const double stored = std::tanh(0.01);
    // Undoes the output saturation and the level, giving back the echo value as it was read from
    // memory.
    const auto echoOf = [](float heard) { return std::atanh(static_cast<double>(heard) / 0.92) / (1.45 * static_cast<double>(0.2f)); };
    // Sample 36741 reads 0.6 of a frame before the impulse, so the impulse weighs 0.4; sample
    // 36742 reads 0.4 after it, so it weighs 0.6. The right side, with its fraction of .4, has the
    // weights the other way round.
    EXPECT_NEAR(echoOf(out[36741].left), 0.4 * stored, 1e-7);
    EXPECT_NEAR(echoOf(out[36742].left), 0.6 * stored, 1e-7);
    EXPECT_NEAR(echoOf(out[53978].right), 0.6 * stored, 1e-7);
    EXPECT_NEAR(echoOf(out[53979].right), 0.4 * stored, 1e-7);
    EXPECT_EQ(out[36740].left, 0.0f);
    EXPECT_EQ(out[36743].left, 0.0f);
    EXPECT_EQ(out[53977].right, 0.0f);
    EXPECT_EQ(out[36742].right, 0.0f);
}

namespace
{
// Sum of the absolute output of one side in a window around sample `at`.
double around(const std::vector<tq::Stereo>& out, double at, bool left)
{
    // Interpolation spreads a repeat over neighbouring samples, one more with each pass, but its
    // weights add up to 1, so the sum keeps the repeat's strength. The six samples hold up to the
    // third repeat: for 4720.8 the window is 4718 to 4723 and the repeat covers 4719 to 4722.
    double sum = 0.0;
    for (int n = static_cast<int>(at) - 2; n <= static_cast<int>(at) + 3; ++n)
        sum += std::abs(left ? out[static_cast<std::size_t>(n)].left : out[static_cast<std::size_t>(n)].right);
    return sum;
}
} // namespace

TEST(Echo, RepeatsCrossFromSideToSide)
{
    const float feedback = 0.8f;
    Stage s(48000.0, 0.0f, feedback, 1.0f, 1.0f, 0.1f);
    s.engine.pan = -1.0;  // hard left: aL = x * sqrt(2), aR = 0
    // Full width moves the two times 19 % apart: 1360.8 samples on the left and 1999.2 on the
    // right.
    const double dL = 1680.0 * (1.0 - 0.19), dR = 1680.0 * (1.0 + 0.19);
    const auto out = s.impulse(0.001, 8000);

    const double first = around(out, dL, true);
    const double second = around(out, dL + dR, false);
    const double third = around(out, 2 * dL + dR, true);
    EXPECT_GT(first, 0.0);
    EXPECT_EQ(around(out, dL, false), 0.0) << "nothing on the right before the first crossing";
    EXPECT_EQ(around(out, dL + dR, true), 0.0);
    // A crossing scales the repeat by 0.94 * 0.8 = 0.752. The impulse of 0.001 keeps tanh from
    // bending that ratio.
    EXPECT_NEAR(second / first, 0.94 * feedback, 0.01);
    EXPECT_NEAR(third / second, 0.94 * feedback, 0.01);
}

TEST(Echo, WithoutFeedbackEachSideIsHeardOnceMore)
{
    Stage s(48000.0, 0.0f, 0.0f, 1.0f, 1.0f, 0.1f);
    s.engine.pan = 0.5;
    const double dL = 1680.0 * 0.81, dR = 1680.0 * 1.19;
    const auto out = s.impulse(0.001, 6000);
    EXPECT_GT(around(out, dL, true), 0.0);
    EXPECT_GT(around(out, dR, false), 0.0);
    // These are the times at which a second pass would arrive, whether it stayed on its side or
    // crossed over.
    EXPECT_EQ(around(out, 2 * dL, true), 0.0);
    EXPECT_EQ(around(out, dL + dR, false), 0.0);
    EXPECT_EQ(around(out, 2 * dR, false), 0.0);
}

TEST(Echo, MixZeroHidesTheEchoThatStillFillsTheMemory)
{
    Stage s(48000.0, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f);
    const auto out = s.impulse(0.3, 3000);
    const float dry = static_cast<float>(0.92 * std::tanh(1.45 * static_cast<double>(0.5f) * 0.3));
    EXPECT_EQ(out[0].left, dry);
    EXPECT_EQ(out[0].right, dry);
    for (int n = 1; n < 3000; ++n)
        ASSERT_EQ(out[static_cast<std::size_t>(n)].left, 0.0f) << n;
    EXPECT_NE(s.echo[1680].left, 0.0f) << "the repeat was written back";

    // Raising the mix later reveals the repeats of what was played before.
    set(s.engine, ix::echoMix, 1.0f);
    bool heard = false;
    // The impulse comes round every 1680 samples, and 3000 have been run, so the repeat at 3360
    // falls within these 2000.
    for (int n = 0; n < 2000; ++n)
        heard = heard || s.run(0.0).left != 0.0f;
    EXPECT_TRUE(heard);
}

TEST(Echo, MixOneHalvesTheDry)
{
    Stage s(48000.0, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f);
    const tq::Stereo out = s.run(0.3);
    // The memory is still empty at the first sample, so the output is the dry part alone.
    EXPECT_EQ(out.left, static_cast<float>(0.92 * std::tanh(1.45 * static_cast<double>(0.5f) * (0.5 * 0.3))));
}

TEST(Echo, ZeroWidthIgnoresPanAndKeepsBothTimesEqual)
{
    Stage s(48000.0, 0.3f, 0.4f, 0.5f, 0.0f, 0.7f);
    for (int n = 0; n < 4000; ++n)
    {
        s.engine.pan = std::sin(n * 0.01);
        const tq::Stereo out = s.run(0.5 * std::sin(n * 0.05));
        ASSERT_EQ(out.left, out.right) << n;
    }
}

TEST(Echo, PlacementKeepsThePowerConstant)
{
    for (const double pan : { -1.0, -0.5, 0.0, 0.3, 1.0 })
    {
        Stage s(48000.0, 0.0f, 0.0f, 0.0f, 1.0f, 0.01f);
        s.engine.pan = pan;
        const tq::Stereo out = s.run(0.01);
        // The slope of the output stage at 0 times the input. Dividing by it leaves the two pan
        // gains, whose squares add up to 2: 1 and 1 in the centre, sqrt(2) and 0 at hard left.
        const double scale = 0.92 * 1.45 * static_cast<double>(0.01f) * 0.01;
        const double power = (out.left * out.left + out.right * out.right) / (scale * scale);
        EXPECT_NEAR(power, 2.0, 1e-4) << pan;
        EXPECT_EQ(out.left <= out.right, pan >= 0.0) << "positive pan moves the sound right";
    }
}

TEST(Echo, LevelZeroIsExactSilenceWhileTheEchoCirculates)
{
    Stage s(44100.0, 0.1f, 0.9f, 1.0f, 0.5f, 0.0f);
    for (int n = 0; n < 20000; ++n)
    {
        s.engine.pan = 0.4;
        const tq::Stereo out = s.run(n < 1000 ? 0.8 * std::sin(n * 0.1) : 0.0);
        ASSERT_EQ(out.left, 0.0f);
        ASSERT_EQ(out.right, 0.0f);
    }
    // The output says nothing about the echo at level 0, so the memory itself is summed to show
    // that it was still being written.
    double stored = 0.0;
    for (const tq::Frame& f : s.echo)
        stored += std::abs(f.left) + std::abs(f.right);
    EXPECT_GT(stored, 1.0);
}

TEST(Echo, OutputApproachesButNeverExceedsTheBound)
{
    Stage s(96000.0, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    float peak = 0.0f;
    for (int n = 0; n < 30000; ++n)
    {
        // Pan alternates every 2 samples and the input repeats every 3, so both sides get both the
        // huge positive and the negative values.
        s.engine.pan = n % 2 ? 1.0 : -1.0;
        const double x = n % 3 == 0 ? 1e6 : -1e3;
        const tq::Stereo out = s.run(x);
        ASSERT_LE(std::abs(out.left), 0.92f);
        ASSERT_LE(std::abs(out.right), 0.92f);
        peak = std::max({ peak, std::abs(out.left), std::abs(out.right) });
    }
    // Shows that the bound is really approached; silence would pass the two checks above as well.
    EXPECT_GT(peak, 0.919f);
}
