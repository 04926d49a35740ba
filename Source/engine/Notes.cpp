#include "engine/Notes.h"

namespace tq
{
namespace
{
// The length a message has by its first byte: 3 for notes, aftertouch, controllers and the
// pitch wheel, 2 for program change and channel pressure, and so on.
int expectedLength(std::uint8_t first)
{
    static constexpr std::array<std::uint8_t, 16> system { 1, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    const int kind = (first & 0x70) >> 4;  // the status nibble, with or without its top bit
    if (kind == 7)
        return system[first & 0x0f];
    return kind == 4 || kind == 5 ? 2 : 3;
}
} // namespace

void NoteStack::handle(const std::uint8_t* bytes, int size, Engine& engine)
{
    // A message cut short by the host carries fewer data bytes than its status promises.
    if (size < 1 || size > 3 || size < expectedLength(bytes[0]))
        return;

    const int status = bytes[0] & 0xf0;
    if (status == 0x80 || status == 0x90)
    {
        const int n = bytes[1];
        if (n > 127)
            return;  // a malformed data byte: there is no such key
        const bool wasTop = heldCount > 0 && held[static_cast<std::size_t>(heldCount - 1)] == n;
        int kept = 0;
        for (int j = 0; j < heldCount; ++j)
            if (held[static_cast<std::size_t>(j)] != n)
                held[static_cast<std::size_t>(kept++)] = held[static_cast<std::size_t>(j)];
        heldCount = kept;

        if (status == 0x90 && bytes[2] != 0)
        {
            held[static_cast<std::size_t>(heldCount++)] = n;
            noteVelocity[static_cast<std::size_t>(n)] = static_cast<float>(bytes[2]) * (1.0f / 127.0f);
            start(n, engine);
        }
        else if (wasTop)
        {
            if (heldCount > 0)
                start(held[static_cast<std::size_t>(heldCount - 1)], engine);
            else
                engine.gate = false;
        }
    }
    else if (status == 0xb0 && (bytes[1] == 123 || bytes[1] == 120))
    {
        // All notes off, all sound off: nothing is cut, the voice dies away through its release.
        heldCount = 0;
        engine.gate = false;
    }
    else if (status == 0xe0)
        engine.bend = ((bytes[1] | (bytes[2] << 7)) - 8192) / 4096.0;
    else if (status == 0xb0 && bytes[1] == 1)
        engine.modWheel = bytes[2] / 127.0;
}

void NoteStack::start(int note, Engine& engine) const
{
    // A note out of silence starts at its own pitch; one over a sounding voice glides to it.
    if (engine.env < 0.0001)
        engine.glideNote = note;
    engine.gate = true;
    engine.attackPhase = true;
    engine.modEnv = 1.0;
    engine.velocity = noteVelocity[static_cast<std::size_t>(note)];
    engine.note = note;
}
} // namespace tq
