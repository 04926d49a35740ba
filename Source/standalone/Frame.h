#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace juce
{
class StandalonePluginHolder;
}

// The standalone application's window: a title bar with an Options menu (audio and MIDI
// devices, saving and loading a sound to a file) over the stage. The on-screen keyboard plays
// into the same MIDI collector as the MIDI inputs. Closing the window keeps the sound for the
// next start and quits.
class Frame : public juce::DocumentWindow
{
public:
    explicit Frame(juce::StandalonePluginHolder& holder);
    ~Frame() override;

    void closeButtonPressed() override;
    void resized() override;

private:
    void showOptions();

    juce::StandalonePluginHolder& holder;
    juce::MidiKeyboardState keys;
    juce::TextButton options { "Options" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Frame)
};
