#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render
{
// One channel message (at most three bytes) at a time in seconds from the start of the music.
struct Event
{
    double seconds = 0.0;
    std::uint8_t bytes[3] {};
    std::uint8_t size = 0;
};

struct TempoChange
{
    double seconds = 0.0;
    double beatsPerMinute = 120.0;
};

// What to play: time-ordered events and the host tempo over time.
struct Score
{
    std::vector<Event> events;
    std::vector<TempoChange> tempo;  // the first entry is at 0 s
    double end() const { return events.empty() ? 0.0 : events.back().seconds; }
};

// A Standard MIDI File, format 0 or 1; throws Failure naming what is wrong with it.
Score readMidiFile(const std::string& path);

// A note list "NOTE:START:LENGTH[:VELOCITY],..." in seconds, played at a fixed tempo.
Score parseNotes(const std::string& list, double beatsPerMinute);
} // namespace render
