// The voice block by block: event timing, tempo, parameter smoothing, the echo memory, resets
// and the scope.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "VoiceRig.h"
#include "engine/Index.h"
#include "support/Signals.h"

using rig::noteOff;
using rig::noteOn;
namespace ix = tq::ix;

namespace
{
using signals::energy;
using signals::same;

// Renders the same 64 samples twice: once with the note inside a block, once with the block cut at
// sample 10 so that the note opens the second part. Identical output means the position within a
// block makes no difference.
TEST(Block, AnEventAtSampleIIsAppliedBeforeSampleI)
{
    rig::VoiceRig whole;
    whole.event(10, noteOn(60, 100));
    whole.run(64);

    rig::VoiceRig split;
    split.run(10);
    split.play(noteOn(60, 100), 54);

    EXPECT_TRUE(same(whole.left, split.left));
    EXPECT_TRUE(same(whole.right, split.right));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(whole.left[static_cast<std::size_t>(i)], 0.0f) << "silence before the note";
    EXPECT_NE(whole.left[10], 0.0f) << "the note sounds from its own sample";
}

TEST(Block, EventsAtOneSampleAreHandledInBufferOrder)
{
    rig::VoiceRig b;
    b.event(5, noteOn(60, 100));
    b.event(5, noteOn(64, 100));
    // Queued last although it is the earliest in time.
    b.event(3, noteOn(40, 100));
    // Samples 0 to 5 make the shortest block that still reaches the events at 5.
    b.run(6);
    EXPECT_EQ(b.engine().note, 64.0);
    EXPECT_EQ(b.held(), (std::vector<int> { 40, 60, 64 }));
}

TEST(Block, EventsBeyondTheBlockAreDropped)
{
    rig::VoiceRig b;
    // Offsets in a block of 64 run from 0 to 63, so 64 is the first one outside.
    b.event(64, noteOn(60, 100));
    b.event(1000, noteOn(61, 100));
    b.run(64);
    EXPECT_TRUE(b.held().empty());
    // A second block shows that the events were dropped and not carried over.
    b.run(64);
    EXPECT_FALSE(b.engine().gate);
    EXPECT_EQ(energy(b.left), 0.0);
}

TEST(Block, AnEmptyBlockRendersNothingAndDropsItsEvents)
{
    rig::VoiceRig b;
    b.run(100);
    // The counter advances with rendered samples, so an unchanged value proves that nothing was
    // rendered.
    const auto position = b.scope.pos.load();
    b.play(noteOn(60, 100), 0);
    EXPECT_EQ(b.scope.pos.load(), position);
    EXPECT_TRUE(b.held().empty());
}

struct TempoCase
{
    double reported;
    double used;
};

class Tempo : public testing::TestWithParam<TempoCase>
{
};

TEST_P(Tempo, IsLimitedToTenToFiveHundred)
{
    rig::VoiceRig b;
    b.bpm = GetParam().reported;
    b.run(16);
    EXPECT_EQ(b.engine().tempo, GetParam().used);
}

// Covers both sides of each limit and the limits themselves. Infinity is limited like any large
// value, while NaN, which has no order, ends at 120, also the tempo before one is reported.
INSTANTIATE_TEST_SUITE_P(Values, Tempo,
                         testing::Values(TempoCase { 5.0, 10.0 }, TempoCase { 900.0, 500.0 }, TempoCase { 10.0, 10.0 },
                                         TempoCase { 500.0, 500.0 }, TempoCase { 133.5, 133.5 },
                                         TempoCase { std::numeric_limits<double>::infinity(), 500.0 },
                                         TempoCase { std::numeric_limits<double>::quiet_NaN(), 120.0 }));

TEST(Block, WithoutTempoInformationTheTempoStays)
{
    rig::VoiceRig b;
    b.run(16);
    EXPECT_EQ(b.engine().tempo, 120.0) << "no tempo reported yet";

    b.bpm = 90.0;
    b.run(16);
    // An empty value stands for a block in which the host reports no tempo; the 90 from before
    // must hold until prepare brings back 120.
    b.bpm = {};
    b.run(16);
    EXPECT_EQ(b.engine().tempo, 90.0) << "a block without tempo";
    b.prepare(48000.0);
    EXPECT_EQ(b.engine().tempo, 120.0);
}

TEST(Block, ParametersGlideWithEightMillisecondsWhateverTheBlockSize)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // The number of samples in one time constant: 384 at 48000, and 352.8 rounded to 353 at
        // 44100.
        const int n = static_cast<int>(std::lround(0.008 * rate));
        std::vector<float> reached;
        for (const int blockSize : { 1, 7, 64, 1024 })
        {
            rig::VoiceRig b(rate);
            b.set(ix::cutoff, 0.0f);
            // Prepare jumps to the parameter values, so the glide measured below starts at exactly
            // 0.
            b.prepare(rate);
            b.set(ix::cutoff, 1.0f);
            // The last block is shortened so that exactly n samples are run. For n = 384, blocks
            // of 7 give 54 full ones and one of 6, and 1024 gives a single block of 384.
            for (int done = 0; done < n; done += blockSize)
                b.run(std::min(blockSize, n - done));
            reached.push_back(b.engine().value[ix::cutoff]);
        }
        // After one time constant an exponential glide from 0 to 1 has covered 1 - 1/e, about
        // 0.632.
        EXPECT_NEAR(reached[0], 1.0 - 1.0 / std::exp(1.0), 0.002) << rate;
        // Exact equality on purpose: smoothing that depended on block boundaries would differ at
        // least in the last bits.
        for (const float x : reached)
            EXPECT_EQ(x, reached[0]) << rate;
    }
}

TEST(Block, PrepareTakesUpParametersWithoutGlide)
{
    rig::VoiceRig b;
    b.set(ix::level, 0.9f);
    b.prepare(48000.0);
    // The running value and its target must both be there at once, otherwise a glide would follow.
    EXPECT_EQ(b.engine().value[ix::level], 0.9f);
    EXPECT_EQ(b.voice.targets()[ix::level], 0.9f);
}

TEST(Block, AParameterSetToNanIsSkipped)
{
    rig::VoiceRig b;
    b.set(ix::cutoff, std::numeric_limits<float>::quiet_NaN());
    b.set(ix::drive, std::numeric_limits<float>::infinity());
    b.play(noteOn(60, 100), 4800);
    EXPECT_TRUE(std::isfinite(b.engine().value[ix::cutoff]));
    EXPECT_TRUE(std::isfinite(b.engine().value[ix::drive]));
    // Prepare takes up values without the glide, so it is a second way for a non-finite parameter
    // to get in and needs its own check.
    b.prepare(48000.0);
    EXPECT_TRUE(std::isfinite(b.engine().value[ix::cutoff]));
    b.play(noteOn(60, 100), 4800);
    for (const float x : b.left)
        ASSERT_TRUE(std::isfinite(x));
    // Guards against passing with a silent output, which would be finite too.
    EXPECT_GT(energy(b.left), 0.0);
}

struct EchoSizeCase
{
    double rate;
    std::size_t frames;
};

class EchoSize : public testing::TestWithParam<EchoSizeCase>
{
};

TEST_P(EchoSize, IsTwoSecondsOfFrames)
{
    rig::VoiceRig b(GetParam().rate);
    EXPECT_EQ(b.voice.echoFrames(), GetParam().frames);
    EXPECT_EQ(b.voice.echoPosition(), 0);
}

// Twice the rate, cut down to a whole number: 22050.5 gives 44101, and 0.3 gives 0.6 and so 0
// frames. Zero, negative and NaN rates give no memory either.
INSTANTIATE_TEST_SUITE_P(Rates, EchoSize,
                         testing::Values(EchoSizeCase { 48000.0, 96000 }, EchoSizeCase { 44100.0, 88200 },
                                         EchoSizeCase { 96000.0, 192000 }, EchoSizeCase { 22050.5, 44101 },
                                         EchoSizeCase { 0.3, 0 }, EchoSizeCase { 0.0, 0 }, EchoSizeCase { -48000.0, 0 },
                                         EchoSizeCase { std::numeric_limits<double>::quiet_NaN(), 0 }));

TEST(Block, WithoutEchoMemoryTheOutputIsSilence)
{
    tq::Scope scope;
    tq::Voice unprepared(&scope);
    EXPECT_FALSE(unprepared.playable());
    // Filled with 0.5 so that silence has to be written; a process call that returned early
    // without touching the buffers would fail.
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    const auto on = noteOn(60, 100);
    const tq::MidiEvent event { 0, 3, { on[0], on[1], on[2] } };
    unprepared.process(tq::defaults, {}, &event, 1, left.data(), right.data(), 64);
    EXPECT_EQ(energy(left) + energy(right), 0.0);
    EXPECT_EQ(unprepared.keys().begin(), unprepared.keys().end()) << "its events are dropped";

    // Twice 0.4 is 0.8, which leaves 0 frames: this voice is prepared but still has no echo
    // memory.
    rig::VoiceRig tiny(0.4);
    tiny.play(noteOn(60, 100), 64);
    EXPECT_EQ(energy(tiny.left) + energy(tiny.right), 0.0);
}

namespace
{
// A phrase that touches everything that has state: notes, legato, bend, the wheel, a parameter
// change, a tempo change and the echo tail.
void phrase(rig::VoiceRig& b)
{
    // The blocks add up to 16796 samples, and the events sit at uneven offsets inside them.
    b.bpm = 133.0;
    b.set(ix::noise, 0.4f);
    b.event(17, noteOn(48, 110));
    b.run(700);
    b.event(3, noteOn(55, 60));
    b.event(200, rig::wheel(12000));
    b.run(4096);
    b.set(ix::cutoff, 0.8f);
    b.event(0, rig::controller(1, 90));
    b.event(100, noteOff(55));
    b.run(3000);
    b.bpm = 71.0;
    b.event(1, noteOff(48));
    b.run(9000);
    // Leaves the rig without a reported tempo, as it was before the phrase, so that a repeat
    // starts alike.
    b.bpm = {};
}
} // namespace

TEST(Block, RendersAreBitIdenticalAfterEveryPrepare)
{
    rig::VoiceRig b;
    phrase(b);
    // Copies, because the rig's buffers are cleared and filled again below.
    const auto left = b.left, right = b.right;
    ASSERT_GT(energy(left), 1.0);

    for (const double between : { 48000.0, 96000.0, 44100.0 })
    {
        // Another prepare and 333 samples disturb the state, so the next prepare has real
        // leftovers to remove.
        b.prepare(between);
        b.run(333);
        // The phrase changes both parameters. They must be back at the values a new rig starts
        // with before the prepare, which takes them up without a glide; set afterwards, they would
        // glide and alter the first samples.
        b.set(ix::noise, 0.03f);
        b.set(ix::cutoff, 0.39f);
        b.prepare(48000.0);
        // The rig appends each run to its buffers, so earlier output has to go before the
        // comparison.
        b.left.clear();
        b.right.clear();
        phrase(b);
        EXPECT_TRUE(same(b.left, left)) << between;
        EXPECT_TRUE(same(b.right, right)) << between;
    }
}

TEST(Block, TheScopeHoldsEveryFourthLeftSample)
{
    rig::VoiceRig b;
    b.play(noteOn(57, 100), 3000);
    const std::uint32_t count = b.scope.pos.load();
    EXPECT_EQ(count, 3000u);
    for (std::uint32_t c = 0; c < count; c += 4)
        if (count - c <= 1024)
        {
            ASSERT_EQ(b.scope.ring[(c / 4) % 256].load(), b.left[c]) << c;
        }
}

TEST(Block, TheScopeCounterWrapsConsistently)
{
    rig::VoiceRig b;
    // Starts 16 samples before the 32-bit counter overflows, so a run of 48 ends at 32.
    b.scope.pos = 0xfffffff0u;
    b.play(noteOn(57, 100), 48);
    EXPECT_EQ(b.scope.pos.load(), 32u);
    for (std::uint32_t i = 0; i < 48; i += 4)
    {
        // Unsigned addition wraps just as the counter does. The slots run 252 to 255 and go on at
        // 0, without a jump, because 256 * 4 divides the counter's range evenly.
        const std::uint32_t c = 0xfffffff0u + i;
        ASSERT_EQ(b.scope.ring[(c / 4) % 256].load(), b.left[i]) << i;
    }
}

TEST(Block, PrepareKeepsTheScopeAndForgetsHeldNotes)
{
    rig::VoiceRig b;
    b.play(noteOn(57, 100), 400);
    // Slot 50 holds sample 200, well within the 400 just played.
    const float slot = b.scope.ring[50].load();
    b.prepare(44100.0);
    EXPECT_EQ(b.scope.pos.load(), 400u);
    EXPECT_EQ(b.scope.ring[50].load(), slot);
    EXPECT_TRUE(b.held().empty());
    EXPECT_FALSE(b.engine().gate);
    b.run(100);
    // The first 400 samples were rendered before the prepare; only what follows must be silent.
    EXPECT_EQ(energy({ b.left.begin() + 400, b.left.end() }), 0.0) << "silent after the reset";
}

} // namespace
