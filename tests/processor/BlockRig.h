#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Plugin.h"
#include "support/MidiBytes.h"

namespace rig
{
// A play head that reports only a tempo, or a position without one.
struct TempoHead : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }
};

// One processor, prepared, with a stereo buffer and a MIDI buffer to fill before each block.
struct Block
{
    Reactor reactor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> left, right;  // everything rendered so far

    explicit Block(double rate = 48000.0, int maxBlock = 1024) : buffer(2, maxBlock)
    {
        midi.ensureSize(4096);
        left.reserve(1 << 20);
        right.reserve(1 << 20);
        reactor.prepareToPlay(rate, maxBlock);
    }

    void set(int index, float value)
    {
        auto* p = reactor.params[static_cast<std::size_t>(index)];
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    void event(int position, const Bytes& bytes) { midi.addEvent(bytes.data(), static_cast<int>(bytes.size()), position); }

    // Renders `length` samples with the events queued so far, all of them at their positions.
    void run(int length)
    {
        buffer.setSize(2, length, false, false, true);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.123f, length);  // stale host data
        reactor.processBlock(buffer, midi);
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + length);
        right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + length);
    }

    // One event at the start of a block of `length` samples.
    void play(const Bytes& bytes, int length)
    {
        event(0, bytes);
        run(length);
    }
};
} // namespace rig
