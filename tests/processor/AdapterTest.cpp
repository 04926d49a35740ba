// The processor as a thin adapter: through the framework's buffers, parameters and play head it
// plays exactly what the voice plays when driven directly with the same score.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>

#include "BlockRig.h"
#include "Parameters.h"
#include "engine/Index.h"
#include "engine/VoiceRig.h"
#include "support/Signals.h"
#include "presets/Sound.h"

using rig::noteOff;
using rig::noteOn;
namespace ix = tq::ix;

namespace
{
using signals::same;

// One block of a score: parameter changes and the tempo the host reports before it, then its
// events.
struct Step
{
    // samples; 0 is allowed and makes an empty block
    int length;
    std::vector<std::pair<int, float>> changes;
    std::optional<double> bpm;  // reported by the play head; none: a position without tempo
    // sample position within the block, then the raw message; a position equal to length is
    // already outside
    std::vector<std::pair<int, rig::Bytes>> events;
};

// Each step aims at an edge case: tempos of 5 and 900, a NaN tempo, a position without tempo, an
// event one past the last sample and a note in an empty block. At blockSize 1 the divided
// positions all collapse to 0, so both opening notes fall on one sample.
std::vector<Step> score(int blockSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The payload contains 90 3c 64, the bytes of a note-on for note 60, so reading the message
    // byte by byte for notes would start one by mistake.
    const rig::Bytes sysex { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x90, 0x3c, 0x64, 0xf7 };
    std::vector<Step> steps {
        { blockSize, { { ix::noise, 0.4f } }, 133.0, { { 0, noteOn(48, 110) }, { blockSize / 2, noteOn(55, 60) } } },
        { blockSize, {}, 5.0, { { 0, sysex }, { blockSize - 1, rig::wheel(12000) }, { blockSize, noteOn(70, 1) } } },
        { blockSize, { { ix::cutoff, 0.8f }, { ix::cell(ix::src::lfoB, ix::dst::cutoff), -0.7f } }, 900.0,
          { { 0, rig::controller(1, 90) }, { 0, noteOff(55) } } },
        { blockSize, {}, nan, {} },
        { blockSize, {}, {}, { { blockSize / 3, noteOff(48) } } },
        { 0, {}, 71.0, { { 0, noteOn(60, 100) } } },
        { blockSize, {}, 71.0, {} },
    };
    // Long enough for the echo to come back.
    for (int done = 0; done < 60000; done += blockSize)
        steps.push_back({ blockSize, {}, 71.0, {} });
    // The tail is made of whole blocks and may overshoot: at 1024 it takes 59 of them, 60416
    // samples.
    return steps;
}

TEST(Adapter, PlaysWhatTheVoicePlaysForTheSameScore)
{
    // 1024 is the maximum the processor is prepared for; 1 and 7 put block borders at uneven
    // places.
    for (const int blockSize : { 1, 7, 64, 1024 })
    {
        rig::Block host(48000.0, 1024);
        rig::TempoHead head;
        host.reactor.setPlayHead(&head);
        rig::VoiceRig direct(48000.0);

        for (const Step& step : score(blockSize))
        {
            for (const auto& [index, value] : step.changes)
            {
                host.set(index, value);
                // The voice gets what the parameter holds after its trip through 0..1, not the raw
                // value, so rounding in that conversion cannot show up as a difference in sound.
                direct.set(index, host.reactor.params[static_cast<std::size_t>(index)]->get());
            }
            // An empty optional still yields a position, only one without a tempo, which is a
            // different case from having no play head.
            head.bpm = step.bpm ? juce::Optional<double>(*step.bpm) : juce::Optional<double>();
            direct.bpm = step.bpm;
            for (const auto& [position, bytes] : step.events)
            {
                host.event(position, bytes);
                direct.event(position, bytes);
            }
            host.run(step.length);
            direct.run(step.length);
            // This holds for the empty block and for the event beyond the end as well; anything
            // left over would be played again in the next step.
            ASSERT_TRUE(host.midi.isEmpty()) << "a block consumes its MIDI";
        }
        // The head is declared after the host and so is destroyed first; detaching it keeps the
        // processor from holding a dangling pointer.
        host.reactor.setPlayHead(nullptr);
        EXPECT_TRUE(same(host.left, direct.left)) << blockSize;
        EXPECT_TRUE(same(host.right, direct.right)) << blockSize;
        EXPECT_EQ(host.reactor.scope.pos.load(), direct.scope.pos.load());
        EXPECT_EQ(host.reactor.scope.ring[77].load(), direct.scope.ring[77].load());
    }
}

TEST(Adapter, AParameterTheHostSetsToNanIsSkipped)
{
    rig::Block host;
    host.reactor.params[ix::cutoff]->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    // If the framework filtered the NaN, the comparison below would pass without testing anything.
    ASSERT_TRUE(std::isnan(host.reactor.params[ix::cutoff]->get())) << "the framework passes NaN through";
    host.play(noteOn(60, 100), 4800);
    // Preparing again covers the second way a parameter reaches the voice. The rig keeps
    // appending, so left holds 4800 samples from before this call and 4800 from after it.
    host.reactor.prepareToPlay(48000.0, 1024);
    host.play(noteOn(60, 100), 4800);

    // The cutoff is never touched on this side, so equality means that the NaN had no effect at
    // all.
    rig::VoiceRig direct;
    direct.play(noteOn(60, 100), 4800);
    direct.prepare(48000.0);
    direct.play(noteOn(60, 100), 4800);
    EXPECT_TRUE(same(host.left, direct.left)) << "the cutoff keeps its default";
}

TEST(Adapter, WithoutEchoMemoryTheBlockIsSilentAndItsMidiDropped)
{
    Reactor unprepared;
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    // A stale sample that would survive if the processor returned early without clearing the
    // buffer.
    buffer.setSample(0, 3, 0.5f);
    juce::MidiBuffer midi;
    const auto on = noteOn(60, 100);
    midi.addEvent(on.data(), 3, 0);
    unprepared.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0f);
    EXPECT_TRUE(midi.isEmpty());
}

TEST(Adapter, ExtraChannelsAreClearedAndOneChannelGetsTheLeft)
{
    Reactor r;
    r.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> three(3, 64);
    // Non-zero content everywhere, so that silence can only come from the processor writing it.
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill(three.getWritePointer(c), 0.7f, 64);
    juce::MidiBuffer midi;
    r.processBlock(three, midi);
    EXPECT_EQ(three.getMagnitude(2, 0, 64), 0.0f);
    EXPECT_EQ(three.getMagnitude(0, 0, 64), 0.0f) << "silence without a note";

    rig::Block stereo;
    stereo.play(noteOn(60, 100), 512);
    // The maximum block differs from the stereo rig's 1024, so the output may not depend on it.
    Reactor mono;
    mono.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> one(1, 512);
    const auto on = noteOn(60, 100);
    midi.addEvent(on.data(), 3, 0);
    mono.processBlock(one, midi);
    // The single channel has to be the left one bit for bit, not a mix of both sides.
    EXPECT_EQ(std::memcmp(one.getReadPointer(0), stereo.left.data(), 512 * sizeof(float)), 0);
}

TEST(Adapter, PresetsGoThroughTheParametersEachInAGesture)
{
    // Counts gestures over all parameters together; the totals are compared with the number of
    // parameters.
    struct Counter : juce::AudioProcessorListener
    {
        int begun = 0, ended = 0, changed = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changed; }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ended; }
    } counter;
    Reactor r;
    r.addListener(&counter);
    r.applyPreset(11);
    r.removeListener(&counter);
    EXPECT_EQ(r.currentPreset.load(), 11);
    EXPECT_EQ(counter.begun, ix::count);
    EXPECT_EQ(counter.ended, ix::count);
    const tq::Snapshot sound = tq::sound(11);
    for (std::size_t i = 0; i < sound.size(); ++i)
    {
        auto* p = r.params[i];
        // The preset value takes the same way through 0..1 and back as it does when set through
        // the host interface, so both sides round alike and can be compared exactly.
        EXPECT_EQ(p->get(), p->convertFrom0to1(p->convertTo0to1(sound[i]))) << i;
    }
}
} // namespace
