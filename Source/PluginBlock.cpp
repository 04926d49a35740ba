#include "Plugin.h"

#include <optional>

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
    for (const auto meta : midi)
    {
        if (meta.samplePosition >= length)
            break;
        const int at = juce::jmax(done, meta.samplePosition);
        voice.render(left + done, right != nullptr ? right + done : nullptr, at - done);
        done = at;
        if (meta.numBytes <= 3)
            voice.handle(meta.data, meta.numBytes);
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
        for (const auto meta : midi)
            if (meta.numBytes <= 3)
                voice.handle(meta.data, meta.numBytes);
    juce::AudioProcessor::processBlockBypassed(buffer, midi);
}
