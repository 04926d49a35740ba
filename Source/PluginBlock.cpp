#include "Plugin.h"

#include <algorithm>
#include <optional>

namespace
{
// A block's messages: the framework's buffer's and a format's own source's, merged in position
// order (the buffer's first at equal positions).
class BlockMidi
{
public:
    BlockMidi(const juce::MidiBuffer& buffer, MidiSource* source)
        : at(buffer.cbegin()), end(buffer.cend()), from(source)
    {
        pull();
    }

    bool next(tq::MidiEvent& event)
    {
        if (at != end && (!waiting || (*at).samplePosition <= sourced.position))
        {
            const auto meta = *at;
            ++at;
            // A longer message is one the voice ignores; its size says so.
            event.position = meta.samplePosition;
            event.size = meta.numBytes;
            std::copy_n(meta.data, std::min(meta.numBytes, 3), event.bytes.begin());
            return true;
        }
        if (!waiting)
            return false;
        event = sourced;
        pull();
        return true;
    }

private:
    void pull() { waiting = from != nullptr && from->next(sourced); }

    juce::MidiBufferIterator at, end;
    MidiSource* from;
    tq::MidiEvent sourced;
    bool waiting = false;
};
} // namespace

tq::Snapshot Reactor::readParameters() const
{
    tq::Snapshot values;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = params[i]->get();
    return values;
}

void Reactor::prepareToPlay(double sampleRate, int)
{
    voice.prepare(sampleRate, readParameters());
}

// The framework's side of a block: the parameters, the play head's tempo and the MIDI buffer
// go to the voice, and its samples into the buffer.
void Reactor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    std::optional<double> bpm;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto reported = position->getBpm())
                bpm = *reported;
    voice.begin(readParameters(), bpm);

    const int length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (!voice.playable() || channels == 0)
    {
        buffer.clear();
        midi.clear();
        return;
    }
    for (int channel = 2; channel < channels; ++channel)
        buffer.clear(channel, 0, length);
    float* left = buffer.getWritePointer(0);
    float* right = channels > 1 ? buffer.getWritePointer(1) : nullptr;

    // The buffer is in position order; an event is applied before the sample at its position,
    // and events at or beyond the block's end are dropped.
    int done = 0;
    BlockMidi events(midi, hostMidi);
    for (tq::MidiEvent event; events.next(event);)
    {
        if (event.position >= length)
            break;
        const int at = juce::jmax(done, event.position);
        voice.render(left + done, right != nullptr ? right + done : nullptr, at - done);
        done = at;
        voice.handle(event.bytes.data(), event.size);
    }
    voice.render(left + done, right != nullptr ? right + done : nullptr, length - done);
    voice.end();
    midi.clear();
}

// Every format's bypass comes here (LV2's lv2:enabled, VST3's bypass parameter when the
// processor has none of its own). The voice renders nothing meanwhile, but it hears the keys and
// all-notes-off in their order, so the note stack is the host's when the bypass ends.
void Reactor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (voice.playable())
    {
        BlockMidi events(midi, hostMidi);
        for (tq::MidiEvent event; events.next(event) && event.position < buffer.getNumSamples();)
            voice.handle(event.bytes.data(), event.size);
    }
    juce::AudioProcessor::processBlockBypassed(buffer, midi);
}
