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
    bool present = false;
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

bool within(double value, double range)
{
    return std::fabs(value) < range;  // false for NaN
}

std::uint64_t padded(std::uint64_t size)
{
    return (size + 7) & ~std::uint64_t { 7 };
}

bool readableObject(const LV2_Atom_Object& object, const EventTypes& t)
{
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
    const auto* body = static_cast<const std::uint8_t*>(static_cast<const void*>(&object.body));
    for (std::uint64_t at = sizeof(LV2_Atom_Object_Body); at < object.atom.size;)
    {
        const std::uint64_t room = object.atom.size - at;
        if (room < sizeof(LV2_Atom_Property_Body))
            return false;
        const auto& p = *static_cast<const LV2_Atom_Property_Body*>(static_cast<const void*>(body + at));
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
        at += sizeof(LV2_Atom_Property_Body) + padded(p.value.size);
    }

    if (object.body.otype == t.patchSet && object.atom.type == t.object)
    {
        // The client reads a URID's body without looking at its size.
        for (const LV2_Atom* id : { subject, property })
            if (id != nullptr && id->type == t.urid && id->size < sizeof(LV2_URID))
                return false;
        const Number n = number(value, t);
        return !n.present || (std::isfinite(n.value) && std::fabs(n.value) <= std::numeric_limits<float>::max());
    }
    if (object.body.otype == t.position)
    {
        // beatsPerBar goes through float to int; the others straight to their integer type.
        const Number perBar = number(beatsPerBar, t), unit = number(beatUnit, t), b = number(bar, t),
                     f = number(frame, t);
        return (!perBar.present || within(perBar.value, intRange))
               && (!unit.floating || within(unit.value, intRange))
               && (!b.floating || within(b.value, int64Range))
               && (!f.floating || within(f.value, int64Range));
    }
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
    for (std::uint64_t at = sizeof(LV2_Atom_Sequence_Body); at < size;)
    {
        if (size - at < sizeof(LV2_Atom_Event))
            return false;
        const auto& event = *static_cast<const LV2_Atom_Event*>(static_cast<const void*>(body + at));
        if (event.body.size > size - at - sizeof(LV2_Atom_Event))
            return false;
        use(event, readable(event, t));
        at += sizeof(LV2_Atom_Event) + padded(event.body.size);
    }
    return true;
}
} // namespace

bool readableEvents(const LV2_Atom_Sequence& sequence, const EventTypes& types)
{
    bool all = true;
    return walk(sequence, types, [&](const LV2_Atom_Event&, bool ok) { all = all && ok; }) && all;
}

void copyReadableEvents(const LV2_Atom_Sequence& sequence, const EventTypes& types, LV2_Atom_Sequence* out,
                        std::uint32_t capacity)
{
    out->atom.type = sequence.atom.type;
    out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    out->body = sequence.body;
    auto* bytes = static_cast<std::uint8_t*>(static_cast<void*>(&out->body));
    const std::uint64_t room = capacity - sizeof(LV2_Atom);
    walk(sequence, types, [&](const LV2_Atom_Event& event, bool ok) {
        const std::uint64_t need = sizeof(LV2_Atom_Event) + padded(event.body.size);
        if (!ok || out->atom.size + need > room)
            return;
        std::memcpy(bytes + out->atom.size, &event, sizeof(LV2_Atom_Event) + event.body.size);
        out->atom.size += static_cast<std::uint32_t>(need);
    });
}
} // namespace guard
