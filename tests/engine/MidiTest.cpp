// The note stack, velocity memory, controllers and pitch wheel as block processing applies them.

#include <gtest/gtest.h>

#include <string>

#include "VoiceRig.h"

using rig::Bytes;
using rig::controller;
using rig::noteOff;
using rig::noteOn;
using rig::wheel;

namespace
{
struct StackCase
{
    std::string name;
    std::vector<Bytes> events;
    // Expected after the last event, handled at the start of a one-sample block.
    double note;
    int velocity;  // of the note sounding, 0 to 127
    bool gate;
    bool restarted;  // attack and ENV restarted by the last event
    std::vector<int> held;
};

class Stack : public testing::TestWithParam<StackCase>
{
};

TEST_P(Stack, LastNotePriority)
{
    const StackCase& c = GetParam();
    rig::VoiceRig b;
    // Every event but the last is followed by 0.3 s: the envelope is then past its attack and
    // the ENV source has run down, so a restart by the last event shows.
    for (std::size_t i = 0; i + 1 < c.events.size(); ++i)
        b.play(c.events[i], 14400);
    b.play(c.events.back(), 1);

    const tq::Engine& e = b.engine();
    EXPECT_EQ(e.note, c.note);
    EXPECT_FLOAT_EQ(static_cast<float>(e.velocity), c.velocity / 127.0f);
    EXPECT_EQ(e.gate, c.gate);
    EXPECT_EQ(e.attackPhase, c.restarted);
    EXPECT_EQ(e.modEnv > 0.99, c.restarted) << e.modEnv;
    EXPECT_EQ(b.held(), c.held);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stack,
    testing::Values(
        StackCase { "releaseTopReturnsToHeldWithItsVelocity", { noteOn(60, 100), noteOn(64, 50), noteOff(64) }, 60, 100, true, true, { 60 } },
        StackCase { "releaseOtherChangesNothing", { noteOn(60, 100), noteOn(64, 50), noteOff(60) }, 64, 50, true, false, { 64 } },
        StackCase { "releaseLastClosesGateOnly", { noteOn(60, 100), noteOn(64, 50), noteOff(60), noteOff(64) }, 64, 50, false, false, {} },
        StackCase { "heldNoteMovesToTopOnce", { noteOn(60, 100), noteOn(64, 50), noteOn(60, 90) }, 60, 90, true, true, { 64, 60 } },
        StackCase { "repeatedPressRestarts", { noteOn(60, 100), noteOn(60, 70) }, 60, 70, true, true, { 60 } },
        StackCase { "velocityZeroIsNoteOff", { noteOn(60, 100), noteOn(64, 50), noteOn(64, 0) }, 60, 100, true, true, { 60 } },
        StackCase { "allNotesOffEmptiesStack", { noteOn(60, 100), noteOn(64, 50), controller(123, 0) }, 64, 50, false, false, {} },
        StackCase { "allSoundOffEmptiesStack", { noteOn(60, 100), controller(120, 0) }, 60, 100, false, false, {} },
        StackCase { "offAfterAllNotesOffChangesNothing", { noteOn(60, 100), noteOn(64, 50), controller(123, 0), noteOff(60) }, 64, 50, false, false, {} },
        StackCase { "sustainPedalIgnored", { noteOn(60, 100), controller(64, 127), noteOff(60) }, 60, 100, false, false, {} },
        StackCase { "everyChannelHeard", { noteOn(60, 100, 9), noteOn(62, 80, 3), noteOff(62, 15) }, 60, 100, true, true, { 60 } },
        StackCase { "offForUnheldNoteIgnored", { noteOn(60, 100), noteOff(70) }, 60, 100, true, false, { 60 } },
        StackCase { "malformedNoteNumberIgnored", { noteOn(60, 100), Bytes { 0x90, 200, 100 } }, 60, 100, true, false, { 60 } },
        StackCase { "malformedNoteOffIgnored", { noteOn(60, 100), Bytes { 0x80, 255, 0 } }, 60, 100, true, false, { 60 } },
        StackCase { "truncatedNoteOnIgnored", { noteOn(60, 100), Bytes { 0x90, 64 } }, 60, 100, true, false, { 60 } },
        StackCase { "aftertouchAndProgramIgnored", { noteOn(60, 100), Bytes { 0xd0, 100 }, Bytes { 0xc0, 5 } }, 60, 100, true, false, { 60 } }),
    [](const auto& test) { return test.param.name; });

TEST(Midi, VelocityMemoryOutlivesTheStackAndAReset)
{
    rig::VoiceRig b;
    b.play(noteOn(60, 127), 100);
    b.play(noteOff(60), 100);
    b.prepare(48000.0);
    EXPECT_TRUE(b.held().empty()) << "held notes are forgotten";
    EXPECT_EQ(b.voice.keys().velocityOf(60), 1.0f);
}

TEST(Midi, LongEventsAreSkipped)
{
    rig::VoiceRig b;
    const Bytes sysex { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x90, 0x3c, 0x64, 0xf7 };
    b.play(sysex, 10);
    EXPECT_TRUE(b.held().empty());
    EXPECT_FALSE(b.engine().gate);
}

TEST(Midi, ANoteOutOfSilenceStartsAtItsPitchAndOneOverASoundingVoiceGlides)
{
    rig::VoiceRig b;
    b.play(noteOn(60, 100), 1);
    EXPECT_EQ(b.engine().glideNote, 60.0);

    b.play(noteOn(72, 100), 1);
    EXPECT_GT(b.engine().glideNote, 60.0);
    EXPECT_LT(b.engine().glideNote, 61.0);

    // Both keys released, the voice still in its release tail: the next note glides too.
    b.play(noteOff(72), 1);
    b.play(noteOff(60), 4800);
    b.run(4800);
    ASSERT_FALSE(b.engine().gate);
    ASSERT_GE(b.engine().env, 0.0001);
    const double before = b.engine().glideNote;
    b.play(noteOn(48, 100), 1);
    EXPECT_NE(b.engine().glideNote, 48.0);
    EXPECT_LT(std::abs(b.engine().glideNote - before), 0.1);

    // Long silent: the envelope is below 0.0001 and the note starts at its own pitch.
    b.play(noteOff(48), 48000);
    for (int i = 0; i < 10; ++i)
        b.run(48000);
    ASSERT_LT(b.engine().env, 0.0001);
    b.play(noteOn(50, 100), 1);
    EXPECT_EQ(b.engine().glideNote, 50.0);
}

struct WheelCase
{
    int value;
    double semitones;
};

class PitchWheel : public testing::TestWithParam<WheelCase>
{
};

TEST_P(PitchWheel, BendsMinusTwoToAlmostPlusTwo)
{
    rig::VoiceRig b;
    b.play(wheel(GetParam().value), 1);
    EXPECT_EQ(b.engine().bend, GetParam().semitones);
}

INSTANTIATE_TEST_SUITE_P(Values, PitchWheel,
                         testing::Values(WheelCase { 0, -2.0 }, WheelCase { 8192, 0.0 }, WheelCase { 16383, 1.999755859375 },
                                         WheelCase { 4096, -1.0 }));

TEST(Midi, ModulationWheelIsControllerOneOver127)
{
    rig::VoiceRig b;
    for (const int value : { 0, 64, 127 })
    {
        b.play(controller(1, value), 1);
        EXPECT_EQ(b.engine().modWheel, value / 127.0);
    }
    b.play(controller(33, 0), 1);  // its fine part is not read
    EXPECT_EQ(b.engine().modWheel, 1.0);
}
} // namespace
