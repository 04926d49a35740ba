/*
 * Turns a fixed table of notes, timed in seconds, into frame-stamped MIDI events: phrase() repeats
 * the table and sorts the result, while heldNote() returns a lone note-on.
 */
#include "Score.h"

#include <algorithm>
#include <cmath>

namespace peerbench
{
namespace
{
constexpr std::uint8_t noteOn = 0x90;
constexpr std::uint8_t noteOff = 0x80;

struct Note
{
    double startSeconds;
    double lengthSeconds;
    std::uint8_t key;
    std::uint8_t velocity;
};

// One bar of 4/4 at 120 beats per minute is 2 s; the last note rings into the next bar.
constexpr double barSeconds = 2.0;
constexpr Note bar[] {
    { 0.00, 0.40, 48, 100 },
    { 0.25, 0.30, 55, 70 },
    { 0.50, 0.60, 60, 120 },
    { 1.00, 0.25, 58, 50 },
    { 1.25, 0.50, 63, 90 },
    { 1.50, 0.60, 51, 110 },
};

// Rounds, so a product just below a whole frame does not land one early.
std::int64_t toFrames(double seconds, double sampleRate)
{
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}
} // namespace

Score heldNote(double)
{
    return { Event { 0, noteOn, 48, 100 } };
}

Score phrase(double sampleRate, std::int64_t frames)
{
    Score score;
    for (double barStart = 0.0; toFrames(barStart, sampleRate) < frames; barStart += barSeconds)
        for (const Note& n : bar)
        {
            const std::int64_t on = toFrames(barStart + n.startSeconds, sampleRate);
            const std::int64_t off = toFrames(barStart + n.startSeconds + n.lengthSeconds, sampleRate);
            if (on < frames)
                score.push_back({ on, noteOn, n.key, n.velocity });
            // A note ending at or after `frames` gets no note-off and stays held.
            if (off < frames)
                score.push_back({ off, noteOff, n.key, 0 });
        }
    // Overlaps leave events out of order: the off at 0.40 s is pushed before the on at 0.25 s. At
    // 48 kHz, key 58's off and key 63's on share frame 60000; the off goes first.
    std::stable_sort(score.begin(), score.end(), [](const Event& a, const Event& b) {
        if (a.frame != b.frame)
            return a.frame < b.frame;
        return (a.status & 0xf0) == noteOff && (b.status & 0xf0) == noteOn;
    });
    return score;
}
} // namespace peerbench
