#include "standalone/JackMidi.h"

#include <jack/jack.h>
#include <jack/midiport.h>

JackMidi::JackMidi(juce::MidiMessageCollector& collector) : target(collector) {}

JackMidi::~JackMidi()
{
    close();
}

bool JackMidi::open()
{
    if (isOpen())
        return true;
    close();
    jack_status_t status {};
    client = jack_client_open(JucePlugin_Name "-midi", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    gone = false;
    sampleRate = jack_get_sample_rate(client);
    port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput | JackPortIsTerminal, 0);
    jack_set_process_callback(client, process, this);
    jack_on_shutdown(client, serverGone, this);
    if (port == nullptr || jack_activate(client) != 0)
    {
        close();
        return false;
    }
    return true;
}

void JackMidi::close()
{
    if (client == nullptr)
        return;
    // A client whose server has gone is only freed: there is nobody to deactivate it with.
    if (!gone)
        jack_deactivate(client);
    jack_client_close(client);
    client = nullptr;
    port = nullptr;
}

bool JackMidi::isOpen() const
{
    return client != nullptr && !gone;
}

// On JACK's process thread. The collector places each message by its time stamp in the next
// block the audio device asks for, as it does for the ALSA inputs; a message's time within
// this cycle is kept as an offset from now.
int JackMidi::process(unsigned int frames, void* self)
{
    auto& midi = *static_cast<JackMidi*>(self);
    void* buffer = jack_port_get_buffer(midi.port, frames);
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        // System exclusive messages are ignored: the instrument reads none, and copying one
        // would allocate on this thread.
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3 || event.buffer[0] == 0xf0)
            continue;
        midi.target.addMessageToQueue(
            juce::MidiMessage(event.buffer, static_cast<int>(event.size), now + event.time / midi.sampleRate));
    }
    return 0;
}

void JackMidi::serverGone(void* self)
{
    static_cast<JackMidi*>(self)->gone = true;
}
