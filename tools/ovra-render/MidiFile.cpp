/*
 * Reads a Standard MIDI File into a Score: channel messages timed in seconds, plus the tempo
 * changes. The file is loaded whole, and readTrack goes through each track chunk with a Reader,
 * adding to one event list and one tempo map that all tracks share. readMidiFile then filters by
 * channel and track, merges the tracks by tick and converts ticks to seconds. Conversion has to
 * wait until every track is read, because a tempo event in one track changes the timing of all.
 * Malformed data ends in a Failure that names the place.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Failure.h"
#include "Score.h"

namespace render
{
namespace
{
// A reader over one chunk of the file that names the problem when the data runs out.
class Reader
{
public:
    // Keeps a reference to the file's bytes, which must outlive the reader. begin must not exceed
    // stop, and stop must not exceed the file's size: the later checks compare against stop alone.
    Reader(const std::vector<std::uint8_t>& file, std::size_t begin, std::size_t stop, const std::string& chunk)
        : data(file), pos(begin), end(stop), where(chunk)
    {
    }

    bool done() const { return pos >= end; }
    std::size_t offset() const { return pos; }

    std::uint8_t byte()
    {
        // Checked against the end of the chunk, not of the file, so a damaged track can't run on
        // into the next one.
        if (pos >= end)
            fail("ends in the middle of an event");
        return data[pos++];
    }

    std::uint8_t dataByte()
    {
        const std::uint8_t b = byte();
        if (b & 0x80)
            fail("data byte above 127");
        return b;
    }

    // Seven bits per byte, highest first, with the top bit set on all but the last: 0x81 0x48
    // gives 1 * 128 + 72 = 200. Four bytes hold at most 28 bits, so the value can't overflow.
    std::uint32_t variableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80))
                return value;
        }
        fail("variable-length number longer than four bytes");
        return 0;
    }

    void skip(std::uint32_t count)
    {
        // Compares with what is left, as pos + count could wrap where std::size_t has 32 bits.
        if (count > end - pos)
            fail("ends in the middle of an event");
        pos += count;
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw Failure(where + ": " + what + " (byte " + std::to_string(pos) + ")");
    }

    const std::vector<std::uint8_t>& data;

private:
    std::size_t pos;
    std::size_t end;
    std::string where;
};

// General MIDI's percussion channel, counted from 1.
constexpr int drumChannel = 10;

// False for an empty list, so callers for whom empty means "no restriction" test that first.
bool contains(const std::vector<int>& list, int x) { return std::find(list.begin(), list.end(), x) != list.end(); }

// "1", "1 and 2", "1, 2 and 10".
std::string listed(const std::set<int>& numbers)
{
    std::string text;
    std::size_t i = 0;
    for (const int n : numbers)
    {
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(n);
        ++i;
    }
    return text;
}

// Does no bounds check; the caller must have made sure that the bytes exist. 07 A1 20 gives
// 500000.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& d, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | d[at + static_cast<std::size_t>(i)];
    return value;
}

struct TickEvent
{
    // Counted from the start of the track, not from the event before.
    std::uint64_t tick;
    // Counted from 0, while the user's choices and the messages count from 1.
    int track;
    std::size_t order;
    Event event;
};

void readTrack(Reader& r, int track, std::vector<TickEvent>& events, std::map<std::uint64_t, std::uint32_t>& tempo)
{
    // Each event stores the distance from the one before, so the position is a running sum. It has
    // 64 bits because many 28-bit steps can exceed 32.
    std::uint64_t tick = 0;
    std::uint8_t status = 0;  // running status
    while (!r.done())
    {
        tick += r.variableLength();
        std::uint8_t first = r.byte();
        if (first == 0xff)
        {
            const std::uint8_t type = r.byte();
            const std::uint32_t length = r.variableLength();
            // Remembers where the payload starts, then skips it. The skip proves that the payload
            // lies inside the chunk before bigEndian reads it, and it passes over meta events of
            // other types.
            const std::size_t at = r.offset();
            r.skip(length);
            if (type == 0x51)
            {
                if (length != 3)
                    r.fail("tempo event of " + std::to_string(length) + " bytes");
                const std::uint32_t microsPerQuarter = bigEndian(r.data, at, 3);
                // Zero would later be a divisor when the tempo is turned into beats per minute.
                if (microsPerQuarter == 0)
                    r.fail("tempo of zero microseconds per beat");
                // For two tempo events on the same tick, the one read last wins, even across
                // tracks.
                tempo[tick] = microsPerQuarter;
            }
            // End of track: anything after it in the chunk is ignored. The caller moves on by the
            // chunk's length, so stopping early does no harm.
            if (type == 0x2f)
                return;
            continue;
        }
        if (first == 0xf0 || first == 0xf7)
        {
            r.skip(r.variableLength());  // system exclusive: nothing the instrument reads
            continue;
        }
        if (first >= 0xf0)
            r.fail("unexpected status byte " + std::to_string(first));

        Event e;
        std::uint8_t data1;
        // A message may leave out its status byte if it repeats the last one. After 90 3C 64, the
        // bytes 3E 64 are another note-on: 3E has its top bit clear, so it is already the first
        // data byte.
        if (first & 0x80)
        {
            status = first;
            data1 = r.dataByte();
        }
        else
        {
            if (status == 0)
                r.fail("data byte without a status byte");
            data1 = first;
        }
        const int kind = status & 0xf0;
        e.bytes[0] = status;
        e.bytes[1] = data1;
        e.size = 2;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        // Reading the wrong number would shift everything after it.
        if (kind != 0xc0 && kind != 0xd0)
        {
            e.bytes[2] = r.dataByte();
            e.size = 3;
        }
        events.push_back({ tick, track, events.size(), e });
    }
}
} // namespace

Score readMidiFile(const std::string& path, const Selection& choose)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("cannot read " + path + ": " + std::strerror(errno));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string where = "malformed MIDI file " + path;

    // 14 bytes are the 8 of a chunk's head and the 6 header bytes read below; this check also
    // keeps the size - 8 that follows from wrapping.
    if (d.size() < 14 || std::memcmp(d.data(), "MThd", 4) != 0)
        throw Failure(where + ": no MThd header");
    const std::uint32_t headerLength = bigEndian(d, 4, 4);
    if (headerLength < 6 || headerLength > d.size() - 8)
        throw Failure(where + ": header of " + std::to_string(headerLength) + " bytes");
    const std::uint32_t format = bigEndian(d, 8, 2);
    const std::uint32_t tracks = bigEndian(d, 10, 2);
    const std::uint32_t division = bigEndian(d, 12, 2);
    if (format > 1)
        throw Failure(path + ": MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)");
    if (tracks == 0)
        throw Failure(where + ": no tracks");
    // The top bit selects the kind of division and is masked out, so a value with nothing else set
    // is refused too.
    if ((division & 0x7fff) == 0)
        throw Failure(where + ": zero ticks per beat");

    std::vector<TickEvent> events;
    std::map<std::uint64_t, std::uint32_t> tempo;
    std::size_t pos = 8 + headerLength;
    std::uint32_t found = 0;
    while (found < tracks)
    {
        // pos never passes the end, because each chunk's length is checked before it is added, so
        // the subtraction can't wrap. Only MTrk chunks count towards the number the header
        // promised, and data after the last of them is not read.
        if (d.size() - pos < 8)
            throw Failure(where + ": " + std::to_string(found) + " of " + std::to_string(tracks) + " tracks present");
        const std::uint32_t length = bigEndian(d, pos + 4, 4);
        if (length > d.size() - pos - 8)
            throw Failure(where + ": chunk at byte " + std::to_string(pos) + " runs past the end of the file");
        if (std::memcmp(&d[pos], "MTrk", 4) == 0)
        {
            Reader r(d, pos + 8, pos + 8 + length, where + ", track " + std::to_string(found + 1));
            readTrack(r, static_cast<int>(found), events, tempo);
            ++found;
        }
        pos += 8 + length;  // chunks of other types are skipped, as the format asks
    }

    for (const int t : choose.tracks)
        if (t > static_cast<int>(tracks))
            throw Failure("--track " + std::to_string(t) + ": " + path + " has " + std::to_string(tracks)
                          + (tracks == 1 ? " track" : " tracks"));
    // Tempo applies to the whole file, whatever plays; the channel messages are chosen.
    const bool chosen = !choose.channels.empty() || !choose.tracks.empty();
    // Filled from all notes, chosen or not, so that the message below can say where the file does
    // have notes.
    std::set<int> noteChannels, noteTracks;
    int notesKept = 0, drumNotes = 0;
    std::vector<TickEvent> kept;
    for (const TickEvent& e : events)
    {
        const int channel = (e.event.bytes[0] & 0x0f) + 1;
        // A note-on with velocity 0 is a note-off by the MIDI convention and is not counted.
        const bool note = (e.event.bytes[0] & 0xf0) == 0x90 && e.event.bytes[2] > 0;
        // An empty list lets everything through and two filled lists must both match: channel 3
        // with track 2 keeps just what is on channel 3 in track 2.
        const bool plays = chosen ? (choose.channels.empty() || contains(choose.channels, channel))
                                        && (choose.tracks.empty() || contains(choose.tracks, e.track + 1))
                                  : channel != drumChannel;
        if (note)
        {
            noteChannels.insert(channel);
            noteTracks.insert(e.track + 1);
            notesKept += plays ? 1 : 0;
            drumNotes += plays ? 0 : 1;
        }
        if (plays)
            kept.push_back(e);
    }
    // A file without a single note passes; the failure is for notes that exist but were all left
    // out.
    if (notesKept == 0 && !noteChannels.empty())
        throw Failure(path + (chosen ? ": the chosen channels and tracks hold no notes" : ": its only notes are on channel 10, the General MIDI drums")
                      + "; it has notes on channel" + (noteChannels.size() == 1 ? " " : "s ") + listed(noteChannels) + " in track"
                      + (noteTracks.size() == 1 ? " " : "s ") + listed(noteTracks) + " (choose with --channel and --track)");
    events.swap(kept);

    // The stable sort keeps events of the same tick and track in file order, so a note-off
    // followed by a note-on for the same key doesn't swap.
    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });

    // Ticks to seconds, through the tempo map when the division is in beats.
    Score score;
    const bool smpte = (division & 0x8000) != 0;
    // Adds up the stretches between tempo changes before the tick, then the rest at the tempo in
    // force. With 480 ticks per beat, 500000 microseconds up to tick 960 and 1000000 after it,
    // tick 1440 falls at 1.0 + 1.0 = 2.0 s.
    const auto secondsAt = [&](std::uint64_t tick) {
        if (smpte)
        {
            // The high byte is the negative frame rate in two's complement: 0xE7 is 231, and 256 -
            // 231 = 25. With 40 ticks per frame, tick 1000 is then at 1 s. 29 stands for the 29.97
            // of drop-frame timecode.
            const int fps = 256 - static_cast<int>(division >> 8);
            const double frames = fps == 29 ? 29.97 : fps;
            return static_cast<double>(tick) / (frames * static_cast<double>(division & 0xff));
        }
        double seconds = 0.0;
        std::uint64_t last = 0;
        // 120 BPM, the standard's tempo until the file sets one.
        std::uint32_t micros = 500000;
        for (const auto& [at, value] : tempo)
        {
            if (at >= tick)
                break;
            seconds += static_cast<double>(at - last) * micros / 1e6 / division;
            last = at;
            micros = value;
        }
        return seconds + static_cast<double>(tick - last) * micros / 1e6 / division;
    };
    // Has to come before the first call of secondsAt, which divides by this byte.
    if (smpte && (division & 0xff) == 0)
        throw Failure(where + ": zero ticks per frame");

    // The map always starts at 0 s. A tempo event on tick 0 replaces this entry, and later ones
    // are appended in time order. With timecode division the events don't affect timing and 120
    // stays.
    score.tempo.push_back({ 0.0, 120.0 });
    if (!smpte)
        for (const auto& [at, micros] : tempo)
        {
            const TempoChange change { secondsAt(at), 60e6 / micros };
            if (change.seconds == 0.0)
                score.tempo.front() = change;
            else
                score.tempo.push_back(change);
        }
    // With an explicit choice, drumNotes counts every note left out, whatever its channel, so it
    // is not reported as drums.
    score.skippedDrumNotes = chosen ? 0 : drumNotes;
    for (const TickEvent& e : events)
    {
        Event out = e.event;
        out.seconds = secondsAt(e.tick);
        score.events.push_back(out);
    }
    return score;
}
} // namespace render
