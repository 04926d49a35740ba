#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Echo.h"
#include "engine/Engine.h"

// The instrument as the host sees it: 96 float parameters, one stereo output, MIDI in.
// The audio thread owns engine, echo, echoPos, history, held, heldCount and noteVelocity;
// every other thread sees only the parameters (the framework's atomic floats) and the
// atomics declared below.
class Reactor : public juce::AudioProcessor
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

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;

    void getStateInformation(juce::MemoryBlock& block) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    tq::Engine engine;                  // audio thread
    std::vector<tq::Frame> echo;        // audio thread; sized in prepareToPlay
    int echoPos = 0;                    // audio thread
    std::array<double, 15> history {};  // audio thread; decimator input, newest first
    std::array<juce::AudioParameterFloat*, 96> params {};  // fixed after construction
    std::array<int, 128> held {};       // audio thread; held keys, oldest first
    int heldCount = 0;                  // audio thread
    std::array<float, 128> noteVelocity {};  // audio thread

    // Written by the editor and by setStateInformation; read by both and by getStateInformation.
    std::atomic<int> currentPreset { 0 };
    std::atomic<int> editorWidth { 1060 };
    std::atomic<bool> english { false };

    // Written by the audio thread (slots relaxed, counter published at the end of each block);
    // read by the editor's scope.
    std::array<std::atomic<float>, 256> scope;
    std::atomic<std::uint32_t> scopePos { 0 };

private:
    void readParameters(std::array<float, 96>& snapshot) const;
    void handleMidi(const juce::MidiMessage& message);
    void startNote(int note);

    bool valuesSettled = false;  // audio thread; engine.value no longer moves toward engine.target

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Reactor)
};
