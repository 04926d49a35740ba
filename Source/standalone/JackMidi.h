#pragma once

#include <atomic>

#include <juce_audio_devices/juce_audio_devices.h>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

// A JACK MIDI input port ("OVRA-midi:in") beside the audio that the framework's JACK device
// runs, which has audio ports only. Its events go into the collector that the on-screen
// keyboard and the ALSA inputs play into, timed within the JACK cycle they arrived in. It is
// opened while the audio runs on JACK, as a client of its own.
class JackMidi
{
public:
    explicit JackMidi(juce::MidiMessageCollector& collector);
    ~JackMidi();

    // Opens the client and its port on the running JACK server, if it is not open already;
    // false when there is no server to open it on.
    bool open();
    void close();
    // False also after the server went away under the client.
    bool isOpen() const;

private:
    static int process(unsigned int frames, void* self);
    static void serverGone(void* self);

    juce::MidiMessageCollector& target;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double sampleRate = 48000.0;
    std::atomic<bool> gone { false };  // written by JACK's thread when the server stops

    JUCE_DECLARE_NON_COPYABLE(JackMidi)
};
