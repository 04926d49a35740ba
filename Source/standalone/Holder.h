#pragma once

// JUCE's standalone plug-in holder: the processor, the audio device manager (JACK or ALSA),
// the MIDI inputs and the player that joins them. Its header is meant for the framework's own
// standalone application; the pieces of it we use need the plug-in client's definitions first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
