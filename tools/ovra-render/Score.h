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
    int skippedDrumNotes = 0;        // notes on channel 10 left out because nothing was chosen
    double end() const { return events.empty() ? 0.0 : events.back().seconds; }
};

// The parts of a MIDI file that play. An event plays when its channel (1 to 16) is among the
// channels and its track (1 for the file's first) among the tracks; an empty list takes all.
// When neither is given, channel 10 is left out: General MIDI keeps its drums there, and a
// drum kit through a melodic voice is a jumble.
struct Selection
{
    std::vector<int> channels;
    std::vector<int> tracks;
};

// A Standard MIDI File, format 0 or 1, with what `choose` selects of it. Throws Failure naming
// what is wrong with the file, a track it does not have, or, listing where the file has notes,
// a selection without any.
Score readMidiFile(const std::string& path, const Selection& choose);

// The reference tempo of a note list: its times are seconds at this tempo.
constexpr double noteListTempo = 120.0;

// A note list "NOTE:START:LENGTH[:VELOCITY],...", times in seconds at noteListTempo.
Score parseNotes(const std::string& list);

// The score played at another tempo: every tempo scaled so that the first becomes
// beatsPerMinute, and every time with it (at half the tempo, everything takes twice as long).
Score atTempo(Score score, double beatsPerMinute);
} // namespace render
