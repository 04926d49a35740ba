#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Instrument.h"
#include "editor/Companion.h"
#include "engine/Voice.h"
#include "formats/MidiSource.h"

// The instrument as the host sees it: 96 float parameters, one stereo output, MIDI in. It
// adapts the framework to the voice, which makes the sound: the audio thread owns the voice;
// every other thread sees only the parameters (the framework's atomic floats) and the
// atomics declared below.
class Reactor : public juce::AudioProcessor, public Instrument
{
public:
    Reactor();
    ~Reactor() override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The framework's bypassed block, which outputs silence and drops the MIDI; the keys still
    // reach the voice, so that a note released during the bypass does not sound on after it.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;

    void getStateInformation(juce::MemoryBlock& block) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // Whether setStateInformation takes these bytes; any others it ignores.
    static bool readsState(const void* data, int sizeInBytes);

    // The format that loaded the plug-in gives each editor the companion this makes; set once,
    // before the host opens an editor.
    static void giveEditorsCompanion(CompanionMaker maker);

    // Audio thread: where the next blocks' MIDI comes from besides the framework's buffer, for a
    // format that reads its host's events itself; null for none.
    void readMidiFrom(MidiSource* source) { hostMidi = source; }
    // The processor createPluginFilter made last, once: the format that had the framework make
    // it takes it, to hand it a MidiSource, and makes sure no other is made meanwhile.
    static Reactor* takeLastMade();

private:
    // The current real value of every parameter, one atomic read each.
    tq::Snapshot readParameters() const;

    tq::Voice voice { &scope };  // audio thread
    MidiSource* hostMidi = nullptr;  // audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Reactor)
};
