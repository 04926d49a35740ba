/*
 * Checks the events in an LV2 host's atom sequence, copies the objects the client acts on into a
 * separate sequence, hands the MIDI out one message at a time, and passes the client's
 * notifications back to the host. The reading loops share one scheme: an offset counted from the
 * sequence's body, tested against the bytes left before a header or body is touched, then advanced
 * by the event's padded size. The offsets are 64-bit, so a 32-bit size taken from the data cannot
 * wrap them. Types are told apart by comparing the URIDs held in EventTypes.
 */
#include "formats/lv2/Events.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

namespace guard
{
// The map is called only here; later type tests compare integers and need no call into the host.
EventTypes::EventTypes(const LV2_URID_Map& map)
{
    const auto id = [&](const char* uri) { return map.map(map.handle, uri); };
    sequence = id(LV2_ATOM__Sequence);
    object = id(LV2_ATOM__Object);
    blank = id(LV2_ATOM__Blank);
    urid = id(LV2_ATOM__URID);
    boolean = id(LV2_ATOM__Bool);
    int32 = id(LV2_ATOM__Int);
    int64 = id(LV2_ATOM__Long);
    float32 = id(LV2_ATOM__Float);
    float64 = id(LV2_ATOM__Double);
    midiEvent = id(LV2_MIDI__MidiEvent);
    patchSet = id(LV2_PATCH__Set);
    patchSubject = id(LV2_PATCH__subject);
    patchProperty = id(LV2_PATCH__property);
    patchValue = id(LV2_PATCH__value);
    position = id(LV2_TIME__Position);
    beatsPerBar = id(LV2_TIME__beatsPerBar);
    beatUnit = id(LV2_TIME__beatUnit);
    bar = id(LV2_TIME__bar);
    frame = id(LV2_TIME__frame);
}

namespace
{
// A number as the client parses one: a Bool or Int of 4 bytes, a Long of 8, a Float of 4 or a
// Double of 8. Anything else it ignores.
struct Number
{
    // Stays false for a missing atom, another type, or a known type with the wrong size, so
    // callers treat those alike.
    bool present = false;
    // Tells a Float or Double, whose conversion to an integer can be undefined, from a value that
    // was an integer to begin with.
    bool floating = false;
    double value = 0.0;
};

Number number(const LV2_Atom* atom, const EventTypes& t)
{
    Number n;
    if (atom == nullptr)
        return n;
    const void* body = atom + 1;
    if ((atom->type == t.boolean || atom->type == t.int32) && atom->size == 4)
        n = { true, false, static_cast<double>(*static_cast<const std::int32_t*>(body)) };
    else if (atom->type == t.int64 && atom->size == 8)
        n = { true, false, static_cast<double>(*static_cast<const std::int64_t*>(body)) };
    else if (atom->type == t.float32 && atom->size == 4)
        n = { true, true, static_cast<double>(*static_cast<const float*>(body)) };
    else if (atom->type == t.float64 && atom->size == 8)
        n = { true, true, *static_cast<const double*>(body) };
    return n;
}

// Below these magnitudes the client's conversions to int and int64_t are defined.
constexpr double intRange = 1073741824.0;          // 2^30, also after rounding to float
constexpr double int64Range = 4611686018427387904.0;  // 2^62

// Both ends are excluded: with a range of 2^30, neither 2^30 nor -2^30 passes.
bool within(double value, double range)
{
    return std::fabs(value) < range;  // false for NaN
}

// Rounds up to the 8-byte boundary on which the next event or property starts: 0 stays 0, 3 and 8
// both give 8, 9 gives 16. In 64 bits a size close to 2^32 does not wrap round to a small step.
std::uint64_t padded(std::uint64_t size)
{
    return (size + 7) & ~std::uint64_t { 7 };
}

bool readableObject(const LV2_Atom_Object& object, const EventTypes& t)
{
    // The body's otype is read further down, so the atom must be large enough to hold it.
    if (object.atom.size < sizeof(LV2_Atom_Object_Body))
        return false;

    // Every property header and value inside the object; of repeated keys the client takes the
    // first, as lv2_atom_object_query does.
    const LV2_Atom* subject = nullptr;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* beatUnit = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* frame = nullptr;
    const auto first = [](const LV2_Atom*& slot, const LV2_Atom& atom) {
        if (slot == nullptr)
            slot = &atom;
    };
    // An atom's size leaves out its own 8-byte header, so offsets are counted from the body to be
    // comparable with it.
    const auto* body = static_cast<const std::uint8_t*>(static_cast<const void*>(&object.body));
    for (std::uint64_t at = sizeof(LV2_Atom_Object_Body); at < object.atom.size;)
    {
        const std::uint64_t room = object.atom.size - at;
        if (room < sizeof(LV2_Atom_Property_Body))
            return false;
        const auto& p = *static_cast<const LV2_Atom_Property_Body*>(static_cast<const void*>(body + at));
        // The test above keeps this subtraction from wrapping. Comparing against the room left,
        // instead of adding the size to an offset, holds for every 32-bit size.
        if (p.value.size > room - sizeof(LV2_Atom_Property_Body))
            return false;
        if (p.key == t.patchSubject)
            first(subject, p.value);
        else if (p.key == t.patchProperty)
            first(property, p.value);
        else if (p.key == t.patchValue)
            first(value, p.value);
        else if (p.key == t.beatsPerBar)
            first(beatsPerBar, p.value);
        else if (p.key == t.beatUnit)
            first(beatUnit, p.value);
        else if (p.key == t.bar)
            first(bar, p.value);
        else if (p.key == t.frame)
            first(frame, p.value);
        // May step past the end when the last value comes without its padding; the loop then
        // simply stops, and the object still counts as complete.
        at += sizeof(LV2_Atom_Property_Body) + padded(p.value.size);
    }

    if (object.body.otype == t.patchSet && object.atom.type == t.object)
    {
        // The client reads a URID's body without looking at its size.
        for (const LV2_Atom* id : { subject, property })
            if (id != nullptr && id->type == t.urid && id->size < sizeof(LV2_URID))
                return false;
        const Number n = number(value, t);
        // A value that is not a number passes, since the client ignores it. A Double of 1e39 is
        // finite but beyond the largest float, so it is refused, as are infinities and NaN.
        return !n.present || (std::isfinite(n.value) && std::fabs(n.value) <= std::numeric_limits<float>::max());
    }
    if (object.body.otype == t.position)
    {
        // beatsPerBar goes through float to int; the others straight to their integer type.
        const Number perBar = number(beatsPerBar, t), unit = number(beatUnit, t), b = number(bar, t),
                     f = number(frame, t);
        // Tested for integers too, because of the step through float: an Int of 2147483647 becomes
        // 2147483648 there, one more than an int holds. The other three fields are tested only
        // when they arrive as floating point.
        return (!perBar.present || within(perBar.value, intRange))
               && (!unit.floating || within(unit.value, intRange))
               && (!b.floating || within(b.value, int64Range))
               && (!f.floating || within(f.value, int64Range));
    }
    // Other objects need only sound headers here; forTheClient drops them afterwards.
    return true;
}

bool readable(const LV2_Atom_Event& event, const EventTypes& t)
{
    if (event.body.type == t.object || event.body.type == t.blank)
        return readableObject(*static_cast<const LV2_Atom_Object*>(static_cast<const void*>(&event.body)), t);
    // The client's MIDI buffer reads the status byte of an empty message.
    if (event.body.type == t.midiEvent)
        return event.body.size > 0;
    return true;
}

// Calls use(event, readable) for each event whose header and body lie inside the sequence, in
// order; returns false when the sequence ends in an event that does not.
template <typename Use>
bool walk(const LV2_Atom_Sequence& sequence, const EventTypes& t, Use&& use)
{
    const auto* body = static_cast<const std::uint8_t*>(static_cast<const void*>(&sequence.body));
    const std::uint64_t size = sequence.atom.size;
    // A sequence of size 0 or 8 holds no events: the loop does not run and the result is true.
    for (std::uint64_t at = sizeof(LV2_Atom_Sequence_Body); at < size;)
    {
        if (size - at < sizeof(LV2_Atom_Event))
            return false;
        const auto& event = *static_cast<const LV2_Atom_Event*>(static_cast<const void*>(body + at));
        if (event.body.size > size - at - sizeof(LV2_Atom_Event))
            return false;
        use(event, readable(event, t));
        // A 3-byte MIDI message at offset 8 takes 16 bytes of header and 8 of padded body, so the
        // next event is at 32.
        at += sizeof(LV2_Atom_Event) + padded(event.body.size);
    }
    return true;
}
} // namespace

namespace
{
// Reads otype without looking at the atom's size, so it may be asked only about an event already
// found readable.
bool forTheClient(const LV2_Atom_Event& event, const EventTypes& t)
{
    if (event.body.type != t.object && event.body.type != t.blank)
        return false;
    const auto otype = static_cast<const LV2_Atom_Object*>(static_cast<const void*>(&event.body))->body.otype;
    return otype == t.patchSet || otype == t.position;
}

// Appends a whole event to a sequence whose body has `room` bytes.
bool append(LV2_Atom_Sequence& out, std::uint64_t room, const LV2_Atom_Event& event)
{
    // The room is charged with the padding, which keeps the next event aligned, but only the
    // event's real bytes are copied, so the source is not read past its end.
    const std::uint64_t need = sizeof(LV2_Atom_Event) + padded(event.body.size);
    if (out.atom.size + need > room)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(static_cast<void*>(&out.body));
    std::memcpy(bytes + out.atom.size, &event, sizeof(LV2_Atom_Event) + event.body.size);
    out.atom.size += static_cast<std::uint32_t>(need);
    return true;
}

void startSequence(LV2_Atom_Sequence& out, std::uint32_t type)
{
    out.atom.type = type;
    // The size of an empty sequence: the unit and pad fields count as part of the body.
    out.atom.size = sizeof(LV2_Atom_Sequence_Body);
    out.body.unit = 0;
    out.body.pad = 0;
}
} // namespace

void copyClientEvents(const LV2_Atom_Sequence& sequence, const EventTypes& types, LV2_Atom_Sequence* out,
                      std::uint32_t capacity)
{
    startSequence(*out, sequence.atom.type);
    // Has to follow startSequence, which clears the unit; the host's own time unit is kept this
    // way.
    out->body = sequence.body;
    walk(sequence, types, [&](const LV2_Atom_Event& event, bool ok) {
        // The test of ok comes first, as forTheClient relies on it. Each object is tried
        // separately, so a smaller one can still go in after one that was too large.
        if (ok && forTheClient(event, types))
            append(*out, capacity - sizeof(LV2_Atom), event);
    });
}

void HostMidi::begin(const LV2_Atom_Sequence* sequence, std::uint32_t frames)
{
    // Only a pointer is kept, so the sequence must stay in place and unchanged until the last call
    // of next for this block.
    body = sequence != nullptr ? static_cast<const std::uint8_t*>(static_cast<const void*>(&sequence->body)) : nullptr;
    size = sequence != nullptr ? sequence->atom.size : 0;
    at = sizeof(LV2_Atom_Sequence_Body);
    length = frames;
}

bool HostMidi::next(tq::MidiEvent& out)
{
    while (body != nullptr && at < size)
    {
        if (size - at < sizeof(LV2_Atom_Event))
            break;
        const auto& event = *static_cast<const LV2_Atom_Event*>(static_cast<const void*>(body + at));
        if (event.body.size > size - at - sizeof(LV2_Atom_Event))
            break;  // cut short: the sequence ends here
        // Moves on before the filters below, so that a skipped event is not met again by the next
        // turn of the loop.
        at += sizeof(LV2_Atom_Event) + padded(event.body.size);
        // In a block of 512 frames, 511 is accepted and 512 is not. The size test also guards the
        // read of the first byte below.
        if (event.body.type != t.midiEvent || event.body.size == 0 || event.time.frames >= length)
            continue;
        const auto* bytes = static_cast<const std::uint8_t*>(static_cast<const void*>(&event + 1));
        // A first byte below 0x80 is data without a status byte, and 0xf0 and 0xf7 begin and end
        // system exclusive.
        if (bytes[0] < 0x80 || bytes[0] == 0xf0 || bytes[0] == 0xf7 || bytes[0] == 0xff)
            continue;
        out.position = event.time.frames > 0 ? static_cast<int>(event.time.frames) : 0;
        // A shorter message leaves the remaining bytes of out as they were; out.size tells how
        // many count.
        out.size = static_cast<int>(event.body.size < 3 ? event.body.size : 3);
        std::memcpy(out.bytes.data(), bytes, static_cast<std::size_t>(out.size));
        return true;
    }
    // Further calls return false until begin supplies another block.
    body = nullptr;
    return false;
}

void deliverNotifications(const LV2_Atom_Sequence& written, LV2_Atom_Sequence* waiting,
                          std::uint32_t waitingCapacity, LV2_Atom_Sequence* host, std::uint32_t sequenceType)
{
    // The client counts the room from the header, not from the body as LV2's atom extension
    // does: a host that offers its buffer's whole size there is not overrun.
    const std::uint32_t offered = host->atom.size;
    // The host's size field is the room on entry and the sequence's size on return, so it is read
    // before being overwritten. An offer of 64 gives 56 bytes of body, 48 of them for events; an
    // offer of 16 gives an empty sequence.
    const std::uint64_t room = offered >= sizeof(LV2_Atom_Sequence) ? offered - sizeof(LV2_Atom) : 0;
    host->atom.type = sequenceType;
    host->atom.size = 0;
    if (room > 0)
        startSequence(*host, sequenceType);

    const std::uint64_t waitingRoom = waitingCapacity - sizeof(LV2_Atom);
    LV2_Atom_Sequence* left = waiting;  // rewritten in place, behind the reading
    const auto send = [&](const LV2_Atom_Event& event, std::uint64_t& kept) {
        if (room > 0 && append(*host, room, event))
            return;
        // Events that wait are reported at the start of a later block.
        const std::uint64_t need = sizeof(LV2_Atom_Event) + padded(event.body.size);
        if (kept + need > waitingRoom)
            return;
        auto* bytes = static_cast<std::uint8_t*>(static_cast<void*>(&left->body));
        // Source and target can overlap when a waiting event moves forward within its own buffer.
        // The write offset never passes the event being read, because it grows only by events
        // already passed.
        std::memmove(bytes + kept, &event, sizeof(LV2_Atom_Event) + event.body.size);
        static_cast<LV2_Atom_Event*>(static_cast<void*>(bytes + kept))->time.frames = 0;
        kept += need;
    };
    std::uint64_t kept = sizeof(LV2_Atom_Sequence_Body);
    const auto each = [](const LV2_Atom_Sequence& sequence, auto&& use) {
        const auto* body = static_cast<const std::uint8_t*>(static_cast<const void*>(&sequence.body));
        for (std::uint64_t at = sizeof(LV2_Atom_Sequence_Body); at < sequence.atom.size;)
        {
            if (sequence.atom.size - at < sizeof(LV2_Atom_Event))
                return;
            const auto& event = *static_cast<const LV2_Atom_Event*>(static_cast<const void*>(body + at));
            if (event.body.size > sequence.atom.size - at - sizeof(LV2_Atom_Event))
                return;
            // Taken before use runs, which may overwrite this event's header: a 40-byte event
            // moved from offset 32 to 8 covers bytes 8 to 47.
            at += sizeof(LV2_Atom_Event) + padded(event.body.size);
            use(event);
        }
    };
    // The waiting events first, moved towards the front of their own buffer as they go.
    each(*waiting, [&](const LV2_Atom_Event& event) { send(event, kept); });
    if (written.atom.type == sequenceType)
        each(written, [&](const LV2_Atom_Event& event) { send(event, kept); });
    // Comes after both passes, since the first takes the end of the old waiting events from this
    // size field.
    startSequence(*waiting, sequenceType);
    waiting->atom.size = static_cast<std::uint32_t>(kept);
}
} // namespace guard
