#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Index.h"
#include "engine/Scope.h"

// The processor as its editor sees it: the parameters, the editor-state members and the scope,
// and nothing of the voice that makes the sound. Every member is safe to use from any thread:
// the parameters are the framework's atomic floats, the rest atomics.
class Instrument
{
public:
    explicit Instrument(juce::AudioProcessor& owner) : audioProcessor(owner) {}
    virtual ~Instrument() = default;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // Stores n (0 to 15) as the current preset, then writes preset n into every parameter,
    // each in a change gesture of its own, so the host hears of each as an edit.
    void applyPreset(int n);

    // Tells the host that the instance's state changed in a way no parameter shows.
    void reportStateChange();

    juce::AudioProcessor& audioProcessor;  // the framework's processor the parameters belong to

    std::array<juce::AudioParameterFloat*, tq::ix::count> params {};  // fixed after construction

    // Written by the editor and by the state restore; read by both and by the state save.
    std::atomic<int> currentPreset { 0 };
    std::atomic<int> editorWidth { 1060 };
    std::atomic<bool> english { false };

    // Written by the audio thread, read by the editor's scope.
    tq::Scope scope;
};
