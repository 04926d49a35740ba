#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/JackMidi.h"

namespace juce
{
class StandalonePluginHolder;
}
class Stage;

// The standalone application's window: a title bar with an Options menu (audio and MIDI
// devices, saving and loading a sound to a file) over the stage. The on-screen keyboard plays
// into the same MIDI collector as the MIDI inputs, and so does a JACK MIDI port while the
// audio runs on JACK. It opens at the panel's last width, or smaller where the screen's work
// area is smaller, and says in the keyboard's place when no audio device is open. Closing the
// window keeps the sound for the next start and quits.
class Frame : public juce::DocumentWindow, private juce::ChangeListener, private juce::Timer
{
public:
    explicit Frame(juce::StandalonePluginHolder& holder);
    ~Frame() override;

    void closeButtonPressed() override;
    void resized() override;

private:
    void showOptions();
    // The largest window of the panel's shape, no larger than it is, that the work area of
    // its screen holds, centred there.
    void fitWorkArea();
    // The device or the panel's language changed: the notice, the JACK MIDI port and JACK's
    // message handler follow.
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void followDevice();

    juce::StandalonePluginHolder& holder;
    juce::MidiKeyboardState keys;
    juce::TextButton options { "Options" };
    Stage* stage = nullptr;  // the content component, owned by the window
    JackMidi jackMidi;
    juce::String notice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Frame)
};
