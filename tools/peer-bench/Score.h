#pragma once

// What every plug-in in the comparison is asked to play: MIDI events at sample frames.

#include <cstdint>
#include <vector>

namespace peerbench
{
struct Event
{
    std::int64_t frame = 0;  // from the start of the render
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Events in non-decreasing frame order; at one frame, note-offs come before note-ons.
using Score = std::vector<Event>;

// One note, struck at the first frame and held past the end.
Score heldNote(double sampleRate);

// A one-bar phrase at 120 beats per minute, repeated until `frames`: notes that overlap their
// neighbours (legato on a monophonic synthesizer, two voices on a polyphonic one) with
// velocities from soft to hard.
Score phrase(double sampleRate, std::int64_t frames);
} // namespace peerbench
