/*
 * Builds short channel messages as byte vectors, status byte first. Data bytes are narrowed
 * without a range check, so callers keep them within 0 to 127.
 */
#pragma once

#include <cstdint>
#include <vector>

// Raw MIDI messages as hosts deliver them.
namespace rig
{
using Bytes = std::vector<std::uint8_t>;

inline Bytes noteOn(int note, int velocity, int channel = 0)
{
    return { static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity) };
}
inline Bytes noteOff(int note, int channel = 0)
{
    return { static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(note), 64 };
}
inline Bytes controller(int number, int value)
{
    return { 0xb0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value) };
}
// Low seven bits go first: 8192, the centre, becomes 0x00, 0x40.
inline Bytes wheel(int value)
{
    return { 0xe0, static_cast<std::uint8_t>(value & 0x7f), static_cast<std::uint8_t>(value >> 7) };
}
} // namespace rig
