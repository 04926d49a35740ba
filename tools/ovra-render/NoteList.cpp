/*
 * Parses a typed note list into a Score of note-on and note-off messages at a fixed tempo. Each
 * entry is split at its colons, checked in full and turned into two events, and the first bad one
 * throws. The events are sorted at the end, since entries may overlap or come in any order.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Failure.h"
#include "Score.h"

namespace render
{
namespace
{
bool number(const std::string& text, double& out)
{
    // strtod would leave end at the terminator here, and empty text would pass as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // Refuses trailing characters, "inf", "nan" and values too large for a double.
    return *end == '\0' && std::isfinite(out);
}

Event message(double seconds, std::uint8_t status, int note, int velocity)
{
    Event e;
    e.seconds = seconds;
    e.bytes[0] = status;
    e.bytes[1] = static_cast<std::uint8_t>(note);
    e.bytes[2] = static_cast<std::uint8_t>(velocity);
    e.size = 3;
    return e;
}
} // namespace

Score parseNotes(const std::string& list)
{
    Score score;
    // atTempo reads the first tempo, so the list must not be empty.
    score.tempo.push_back({ 0.0, noteListTempo });
    std::istringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ','))
    {
        std::vector<std::string> fields;
        std::istringstream parts(entry);
        std::string field;
        while (std::getline(parts, field, ':'))
            fields.push_back(field);
        double note = 0, start = 0, length = 0, velocity = 100;
        // The field count is tested first, so fields[3] is read only when it exists.
        const bool ok = (fields.size() == 3 || fields.size() == 4) && number(fields[0], note) && number(fields[1], start)
                     && number(fields[2], length) && (fields.size() == 3 || number(fields[3], velocity));
        if (!ok)
            throw Failure("bad note '" + entry + "': expected NOTE:START:LENGTH[:VELOCITY], times in seconds");
        if (note != std::floor(note) || note < 0 || note > 127)
            throw Failure("bad note '" + entry + "': the note number must be a whole number from 0 to 127");
        if (velocity != std::floor(velocity) || velocity < 1 || velocity > 127)
            throw Failure("bad note '" + entry + "': the velocity must be a whole number from 1 to 127");
        if (start < 0 || length <= 0)
            throw Failure("bad note '" + entry + "': the start must be 0 or later and the length above 0");
        score.events.push_back(message(start, 0x90, static_cast<int>(note), static_cast<int>(velocity)));
        // 60:1:0.5 is struck at 1 s and released at 1.5 s.
        score.events.push_back(message(start + length, 0x80, static_cast<int>(note), 64));
    }
    if (score.events.empty())
        throw Failure("the note list is empty");
    // Offs before ons at the same time, so that a repeated note is released, then struck again.
    std::stable_sort(score.events.begin(), score.events.end(), [](const Event& a, const Event& b) {
        if (a.seconds != b.seconds)
            return a.seconds < b.seconds;
        // Other ties compare equal and keep their list order. Score::end() relies on the latest
        // event being last.
        return (a.bytes[0] & 0xf0) == 0x80 && (b.bytes[0] & 0xf0) == 0x90;
    });
    return score;
}
} // namespace render
