#pragma once

#include <memory>

#include <juce_audio_utils/juce_audio_utils.h>

// What the standalone window shows: the plug-in's own editor and, under it, an on-screen
// keyboard, so that OVRA can be played without a MIDI keyboard. The stage keeps the editor's
// size (the panel's corner resizer changes it) with the keyboard as wide as the panel.
class Stage : public juce::Component, private juce::ComponentListener
{
public:
    Stage(juce::AudioProcessor& processor, juce::MidiKeyboardState& keys);
    ~Stage() override;

    void resized() override;

    // Keyboard height under an editor this wide, in pixels: it scales with the panel.
    static int keysHeight(int editorWidth);

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    juce::MidiKeyboardComponent keyboard;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
