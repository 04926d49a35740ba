#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// A small Standard MIDI File writer for tests that need a real file: tracks of timed messages,
// delta-timed and sorted as the format asks, each ended by its end-of-track event.
namespace midi
{
using Bytes = std::vector<std::uint8_t>;

class Track
{
public:
    // A tempo change at tick, in beats per minute.
    Track& tempo(std::uint32_t tick, double beatsPerMinute)
    {
        const auto micros = static_cast<std::uint32_t>(60e6 / beatsPerMinute + 0.5);
        return add(tick, { 0xff, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
                           static_cast<std::uint8_t>(micros) });
    }

    // A note from tick for `length` ticks on channel 1 to 16.
    Track& note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity = 100)
    {
        const auto status = static_cast<std::uint8_t>(channel - 1);
        add(tick, { static_cast<std::uint8_t>(0x90 | status), static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity) });
        return add(tick + length, { static_cast<std::uint8_t>(0x80 | status), static_cast<std::uint8_t>(key), 0 });
    }

    Track& add(std::uint32_t tick, Bytes message)
    {
        events.push_back({ tick, std::move(message) });
        return *this;
    }

    // The chunk's body: events in time order (at equal ticks, in the order added).
    Bytes body() const
    {
        auto sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
        Bytes out;
        std::uint32_t last = 0;
        for (const Timed& e : sorted)
        {
            variableLength(out, e.tick - last);
            last = e.tick;
            out.insert(out.end(), e.message.begin(), e.message.end());
        }
        out.insert(out.end(), { 0x00, 0xff, 0x2f, 0x00 });
        return out;
    }

private:
    struct Timed
    {
        std::uint32_t tick;
        Bytes message;
    };

    static void variableLength(Bytes& out, std::uint32_t value)
    {
        Bytes reversed { static_cast<std::uint8_t>(value & 0x7f) };
        while (value >>= 7)
            reversed.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7f)));
        out.insert(out.end(), reversed.rbegin(), reversed.rend());
    }

    std::vector<Timed> events;
};

inline void bigEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The whole file: format 0 (one track) or 1, `division` ticks per beat.
inline Bytes file(int format, int division, const std::vector<Track>& tracks)
{
    Bytes out { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
    bigEndian(out, static_cast<std::uint32_t>(format), 2);
    bigEndian(out, static_cast<std::uint32_t>(tracks.size()), 2);
    bigEndian(out, static_cast<std::uint32_t>(division), 2);
    for (const Track& t : tracks)
    {
        const Bytes body = t.body();
        out.insert(out.end(), { 'M', 'T', 'r', 'k' });
        bigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}
} // namespace midi
