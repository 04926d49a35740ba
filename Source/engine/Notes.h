#pragma once

#include <array>
#include <cstdint>

#include "engine/Engine.h"

namespace tq
{
// One MIDI message of a block as the voice takes it: at most three bytes at a host sample.
struct MidiEvent
{
    int position = 0;  // host sample within the block
    int size = 0;      // bytes used, 1 to 3
    std::array<std::uint8_t, 3> bytes {};
};

// The keys held down and what the MIDI messages do to the voice: monophonic with last-note
// priority. The newest key sounds; releasing it returns to the most recent key still held,
// with that key's own velocity; releasing any other key changes nothing audible. Every
// channel is heard.
class NoteStack
{
public:
    // Applies one message of `size` bytes to the engine: notes, all notes off, all sound off,
    // the pitch wheel and the modulation wheel. Anything else, longer than three bytes, or
    // shorter than its status byte promises, is ignored.
    void handle(const std::uint8_t* bytes, int size, Engine& engine);

    // Forgets the held keys; their velocities stay.
    void clear() { heldCount = 0; }

    // The held keys, oldest first.
    const int* begin() const { return held.data(); }
    const int* end() const { return held.data() + heldCount; }
    float velocityOf(int note) const { return noteVelocity[static_cast<std::size_t>(note)]; }

private:
    void start(int note, Engine& engine) const;

    std::array<int, 128> held {};  // MIDI note numbers, each at most once
    int heldCount = 0;
    std::array<float, 128> noteVelocity {};  // of each key's last note-on, 0 to 1
};
} // namespace tq
