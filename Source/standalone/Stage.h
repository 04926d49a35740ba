#pragma once

#include <memory>

#include <juce_audio_utils/juce_audio_utils.h>

// What the standalone window shows: the plug-in's own editor and, under it, an on-screen
// keyboard, so that OVRA can be played without a MIDI keyboard. Whatever size the stage gets
// (from the window manager, the window's border or the panel's corner resizer), the panel
// takes the largest width at which it and its keyboard fit, centred, with the keyboard as wide
// as the panel under it and ink around them. A notice, when there is one, takes the keyboard's
// place.
class Stage : public juce::Component, private juce::ComponentListener
{
public:
    Stage(juce::AudioProcessor& processor, juce::MidiKeyboardState& keys);
    ~Stage() override;

    void resized() override;

    // A line across the keyboard's place, over it, or none when empty: what keeps the
    // instrument from sounding and what to do about it.
    void showNotice(const juce::String& text);

    // Keyboard height under an editor this wide, in pixels: it scales with the panel.
    static int keysHeight(int editorWidth);
    // The panel's height at this width, as the editor opens at it.
    static int panelHeight(int editorWidth);

    struct Arrangement
    {
        juce::Rectangle<int> editor, keys;
    };
    static Arrangement arrange(int width, int height);

private:
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    juce::MidiKeyboardComponent keyboard;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Label notice;
    bool arranging = false;  // the editor's bounds are being set by resized(), not by its corner
};
