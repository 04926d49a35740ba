// Block processing: event timing, tempo, parameter smoothing, the echo memory, resets and the scope.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "BlockRig.h"
#include "engine/Index.h"

using rig::noteOff;
using rig::noteOn;
namespace ix = tq::ix;

namespace
{
// Bitwise equality, so 0.0 and -0.0 differ. The sizes are compared first, which keeps memcmp from
// reading past the shorter vector.
bool same(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Sum of squares in double. Even the smallest float squared does not underflow there, so a sum of
// exactly 0.0 means that every sample is zero, and a NaN anywhere makes the sum NaN.
double energy(const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float s : x)
        sum += static_cast<double>(s) * s;
    return sum;
}

TEST(Block, AnEventAtSampleIIsAppliedBeforeSampleI)
{
    rig::Block whole;
    whole.event(10, noteOn(60, 100));
    whole.run(64);

    rig::Block split;
    split.run(10);
    // Offset 0 of the second block is sample 10 of the whole, and 10 + 54 = 64 samples, so both
    // renders have the same length.
    split.play(noteOn(60, 100), 54);

    EXPECT_TRUE(same(whole.left, split.left));
    EXPECT_TRUE(same(whole.right, split.right));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(whole.left[static_cast<std::size_t>(i)], 0.0f) << "silence before the note";
    EXPECT_NE(whole.left[10], 0.0f) << "the note sounds from its own sample";
}

TEST(Block, EventsAtOneSampleAreHandledInBufferOrder)
{
    rig::Block b;
    b.event(5, noteOn(60, 100));
    b.event(5, noteOn(64, 100));
    // Added last but due first: the MIDI buffer sorts by position and keeps the order of insertion
    // only among equal positions.
    b.event(3, noteOn(40, 100));
    // Six samples are the shortest block that still contains position 5.
    b.run(6);
    EXPECT_EQ(b.reactor.engine.note, 64.0);
    EXPECT_EQ(b.held(), (std::vector<int> { 40, 60, 64 }));
}

TEST(Block, EventsBeyondTheBlockAreDropped)
{
    rig::Block b;
    // Valid positions of a 64-sample block are 0 to 63, so this is the first one outside.
    b.event(64, noteOn(60, 100));
    b.event(1000, noteOn(61, 100));
    b.run(64);
    EXPECT_EQ(b.reactor.heldCount, 0);
    EXPECT_TRUE(b.midi.isEmpty());
    // A second block shows that the late events were discarded and not carried over.
    b.run(64);
    EXPECT_FALSE(b.reactor.engine.gate);
    EXPECT_EQ(energy(b.left), 0.0);
}

TEST(Block, AnEmptyBlockRendersNothingAndDropsItsEvents)
{
    rig::Block b;
    // Moves the scope counter off zero, so that a reset to zero could not pass for an unchanged
    // counter.
    b.run(100);
    const auto position = b.reactor.scopePos.load();
    b.play(noteOn(60, 100), 0);
    EXPECT_EQ(b.reactor.scopePos.load(), position);
    EXPECT_EQ(b.reactor.heldCount, 0);
    EXPECT_TRUE(b.midi.isEmpty());
}

struct TempoCase
{
    double reported;
    // what the engine holds after one block
    double used;
};

class Tempo : public testing::TestWithParam<TempoCase>
{
};

TEST_P(Tempo, IsLimitedToTenToFiveHundred)
{
    rig::Block b;
    rig::TempoHead head;
    head.bpm = GetParam().reported;
    b.reactor.setPlayHead(&head);
    b.run(16);
    EXPECT_EQ(b.reactor.engine.tempo, GetParam().used);
    b.reactor.setPlayHead(nullptr);
}

// Infinity is limited like any large tempo, but NaN cannot be ordered against the limits; the
// engine is expected to stand at 120, its tempo after a prepare.
INSTANTIATE_TEST_SUITE_P(Values, Tempo,
                         testing::Values(TempoCase { 5.0, 10.0 }, TempoCase { 900.0, 500.0 }, TempoCase { 10.0, 10.0 },
                                         TempoCase { 500.0, 500.0 }, TempoCase { 133.5, 133.5 },
                                         TempoCase { std::numeric_limits<double>::infinity(), 500.0 },
                                         TempoCase { std::numeric_limits<double>::quiet_NaN(), 120.0 }));

TEST(Block, WithoutTempoInformationTheTempoStays)
{
    rig::Block b;
    b.run(16);
    EXPECT_EQ(b.reactor.engine.tempo, 120.0) << "no play head";

    rig::TempoHead head;
    head.bpm = 90.0;
    b.reactor.setPlayHead(&head);
    b.run(16);
    // The head stays attached and now reports a position without a tempo, so the 90 from the block
    // before has to remain.
    head.bpm = {};
    b.run(16);
    EXPECT_EQ(b.reactor.engine.tempo, 90.0) << "a position without tempo";
    b.reactor.setPlayHead(nullptr);
    b.run(16);
    EXPECT_EQ(b.reactor.engine.tempo, 90.0);
    // Only preparing goes back to 120; removing the play head did not.
    b.reactor.prepareToPlay(48000.0, 1024);
    EXPECT_EQ(b.reactor.engine.tempo, 120.0);
}

TEST(Block, ParametersGlideWithEightMillisecondsWhateverTheBlockSize)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // One time constant in samples: 0.008 * 48000 = 384, and 352.8 rounds to 353 at 44100.
        const int n = static_cast<int>(std::lround(0.008 * rate));
        std::vector<float> reached;
        for (const int blockSize : { 1, 7, 64, 1024 })
        {
            rig::Block b(rate);
            b.set(ix::cutoff, 0.0f);
            // Preparing takes up the 0 at once, so the glide starts there and not at the default;
            // the 1 set afterwards is its target.
            b.reactor.prepareToPlay(rate, 1024);
            b.set(ix::cutoff, 1.0f);
            // The last block is cut so that exactly n samples run: at 48000 with blocks of 7 that
            // is 54 full blocks and one of 6.
            for (int done = 0; done < n; done += blockSize)
                b.run(std::min(blockSize, n - done));
            reached.push_back(b.reactor.engine.value[ix::cutoff]);
        }
        // An exponential glide from 0 to 1 has covered 1 - 1/e, about 0.632, after one time
        // constant.
        EXPECT_NEAR(reached[0], 1.0 - 1.0 / std::exp(1.0), 0.002) << rate;
        // Exact equality across block sizes rules out a step per block; the glide has to advance
        // sample by sample.
        for (const float x : reached)
            EXPECT_EQ(x, reached[0]) << rate;
    }
}

TEST(Block, PrepareTakesUpParametersWithoutGlide)
{
    rig::Block b;
    b.set(ix::level, 0.9f);
    b.reactor.prepareToPlay(48000.0, 1024);
    EXPECT_EQ(b.reactor.engine.value[ix::level], 0.9f);
    // With value and target equal there is nothing left to glide.
    EXPECT_EQ(b.reactor.engine.target[ix::level], 0.9f);
}

TEST(Block, AParameterSetToNanIsSkipped)
{
    rig::Block b;
    b.reactor.params[ix::cutoff]->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(std::isnan(b.reactor.params[ix::cutoff]->get())) << "the framework passes NaN through";
    b.play(noteOn(60, 100), 4800);
    // A glide that builds on its own previous value would never recover from a single NaN.
    EXPECT_TRUE(std::isfinite(b.reactor.engine.value[ix::cutoff]));
    // Preparing copies parameters without a glide, so it needs to skip the NaN on its own account.
    b.reactor.prepareToPlay(48000.0, 1024);
    EXPECT_TRUE(std::isfinite(b.reactor.engine.value[ix::cutoff]));
    b.play(noteOn(60, 100), 4800);
    for (const float x : b.left)
        ASSERT_TRUE(std::isfinite(x));
    // Finite samples alone would also be satisfied by silence.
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
    rig::Block b(GetParam().rate);
    EXPECT_EQ(b.reactor.echo.size(), GetParam().frames);
    EXPECT_EQ(b.reactor.echoPos, 0);
}

// The size is twice the rate, truncated: 22050.5 gives 44101, while 0.3 gives 0.6 and so 0.
// Negative and NaN rates must give 0 before any conversion to an unsigned size, because converting
// them is undefined.
INSTANTIATE_TEST_SUITE_P(Rates, EchoSize,
                         testing::Values(EchoSizeCase { 48000.0, 96000 }, EchoSizeCase { 44100.0, 88200 },
                                         EchoSizeCase { 96000.0, 192000 }, EchoSizeCase { 22050.5, 44101 },
                                         EchoSizeCase { 0.3, 0 }, EchoSizeCase { 0.0, 0 }, EchoSizeCase { -48000.0, 0 },
                                         EchoSizeCase { std::numeric_limits<double>::quiet_NaN(), 0 }));

TEST(Block, WithoutEchoMemoryTheOutputIsSilence)
{
    Reactor unprepared;
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(0, 3, 0.5f);
    juce::MidiBuffer midi;
    const auto on = noteOn(60, 100);
    midi.addEvent(on.data(), 3, 0);
    unprepared.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0f);
    EXPECT_TRUE(midi.isEmpty());

    // Prepared this time, but 2 * 0.4 = 0.8 truncates to no frames, so the echo memory is empty
    // here too.
    rig::Block tiny(0.4);
    tiny.play(noteOn(60, 100), 64);
    EXPECT_EQ(energy(tiny.left) + energy(tiny.right), 0.0);
}

namespace
{
// A phrase that touches everything that has state: notes, legato, bend, the wheel, a parameter
// change, a tempo change and the echo tail.
void phrase(rig::Block& b, rig::TempoHead& head)
{
    // The caller owns the head; it is attached only for the length of the phrase. Noise and cutoff
    // stay changed afterwards, so a caller that repeats the phrase has to put them back.
    head.bpm = 133.0;
    b.reactor.setPlayHead(&head);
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
    head.bpm = 71.0;
    b.event(1, noteOff(48));
    b.run(9000);
    b.reactor.setPlayHead(nullptr);
}
} // namespace

TEST(Block, RendersAreBitIdenticalAfterEveryPrepare)
{
    rig::TempoHead head;
    rig::Block b;
    phrase(b, head);
    const auto left = b.left, right = b.right;
    // Two silent renders would be equal too, so the reference has to contain sound.
    ASSERT_GT(energy(left), 1.0);

    // The rates in between keep, enlarge and shrink the echo memory before the return to 48000.
    for (const double between : { 48000.0, 96000.0, 44100.0 })
    {
        b.reactor.prepareToPlay(between, 512);
        b.run(333);
        // Put back before preparing, which takes them up without a glide. Set after it, they would
        // glide into the phrase and change its first samples.
        b.set(ix::noise, 0.03f);
        b.set(ix::cutoff, 0.39f);
        b.reactor.prepareToPlay(48000.0, 1024);
        b.left.clear();
        b.right.clear();
        phrase(b, head);
        EXPECT_TRUE(same(b.left, left)) << between;
        EXPECT_TRUE(same(b.right, right)) << between;
    }
}

TEST(Block, TheScopeHoldsEveryFourthLeftSample)
{
    rig::Block b;
    b.play(noteOn(57, 100), 3000);
    const std::uint32_t count = b.reactor.scopePos.load();
    EXPECT_EQ(count, 3000u);
    for (std::uint32_t c = 0; c < count; c += 4)
        if (count - c <= 1024)
            ASSERT_EQ(b.reactor.scope[(c / 4) % 256].load(), b.left[c]) << c;
}

TEST(Block, TheScopeCounterWrapsConsistently)
{
    rig::Block b;
    // Sixteen samples before the 32-bit wrap, so 48 samples end at 32.
    b.reactor.scopePos = 0xfffffff0u;
    b.play(noteOn(57, 100), 48);
    EXPECT_EQ(b.reactor.scopePos.load(), 32u);
    for (std::uint32_t i = 0; i < 48; i += 4)
    {
        // Wraps just as the counter does: i = 12 falls in slot 255 and i = 16 gives c = 0, slot 0.
        // The slots stay consecutive because 2^32 is a multiple of 1024.
        const std::uint32_t c = 0xfffffff0u + i;
        ASSERT_EQ(b.reactor.scope[(c / 4) % 256].load(), b.left[i]) << i;
    }
}

TEST(Block, PrepareKeepsTheScopeAndForgetsHeldNotes)
{
    rig::Block b;
    b.play(noteOn(57, 100), 400);
    // Slot 50 was written by sample 200 of the 400 just played.
    const float slot = b.reactor.scope[50].load();
    b.reactor.prepareToPlay(44100.0, 256);
    EXPECT_EQ(b.reactor.scopePos.load(), 400u);
    EXPECT_EQ(b.reactor.scope[50].load(), slot);
    EXPECT_EQ(b.reactor.heldCount, 0);
    EXPECT_FALSE(b.reactor.engine.gate);
    b.run(100);
    // The first 400 samples belong to the note before the reset; only what follows has to be
    // silent, echo included.
    EXPECT_EQ(energy({ b.left.begin() + 400, b.left.end() }), 0.0) << "silent after the reset";
}

TEST(Block, ExtraChannelsAreCleared)
{
    Reactor r;
    r.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(3, 64);
    // Stale content in every channel, so zeros afterwards must have been written by the processor.
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.7f, 64);
    juce::MidiBuffer midi;
    r.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(2, 0, 64), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(0, 0, 64), 0.0f);
}
} // namespace
