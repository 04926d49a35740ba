/*
 * Turns a block's VST3 events into three-byte MIDI messages, one per call. use sets the list and
 * rewinds to its start, and next then walks forward until an event converts or the list ends.
 * Nothing is copied from the list beforehand, so it must stay valid while next is being called.
 */
#include "formats/vst3/Events.h"

#include <algorithm>
#include <cmath>

namespace vst3
{
namespace
{
// The wrapper's conversions of the event list's fields.
std::uint8_t statusFor(std::uint8_t kind, int16 channel)
{
    // Channel 3 with kind 0x90 gives 0x93. Clamping keeps an odd channel out of the upper four
    // bits: 20 gives 0x9f.
    return static_cast<std::uint8_t>(kind | std::clamp<int>(channel, 0, 15));
}

std::uint8_t dataByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

std::uint8_t velocityByte(float velocity)
{
    // Scales 0 to 1 onto 0 to 127, so 0.25 becomes 31.75 and then 32.
    return static_cast<std::uint8_t>(juce::roundToInt(std::clamp(velocity * 127.0f, 0.0f, 127.0f)));
}
} // namespace

void HostEvents::use(Vst::IEventList* events, int32 length)
{
    list = events;
    index = 0;
    frames = length;
    count = list != nullptr ? list->getEventCount() : 0;
}

bool HostEvents::next(tq::MidiEvent& event)
{
    while (index < count)
    {
        Vst::Event e {};
        // The index moves on before any test, so an event that is skipped is never fetched again.
        if (list->getEvent(index++, e) != kResultOk || e.sampleOffset >= frames)
            continue;
        event.position = std::max(0, static_cast<int>(e.sampleOffset));
        event.size = 3;
        auto& bytes = event.bytes;
        switch (e.type)
        {
            case Vst::Event::kNoteOnEvent:
                bytes = { statusFor(0x90, e.noteOn.channel), dataByte(e.noteOn.pitch), velocityByte(e.noteOn.velocity) };
                return true;
            case Vst::Event::kNoteOffEvent:
                bytes = { statusFor(0x80, e.noteOff.channel), dataByte(e.noteOff.pitch), velocityByte(e.noteOff.velocity) };
                return true;
            case Vst::Event::kLegacyMIDICCOutEvent:
            {
                const auto& cc = e.midiCCOut;
                const auto channel = static_cast<int16>(cc.channel);
                if (cc.controlNumber <= 127)
                {
                    bytes = { statusFor(0xb0, channel), dataByte(cc.controlNumber), dataByte(cc.value) };
                    return true;
                }
                if (cc.controlNumber == Vst::kPitchBend)
                {
                    // Pitch bend goes out low seven bits first: the centre, 8192, is the bytes 0
                    // and 64.
                    bytes = { statusFor(0xe0, channel), static_cast<std::uint8_t>(cc.value & 0x7f),
                              static_cast<std::uint8_t>(cc.value2 & 0x7f) };
                    return true;
                }
                continue;  // pressure, program change, quarter frame: the voice ignores them
            }
            default:
                continue;
        }
    }
    return false;
}
} // namespace vst3
