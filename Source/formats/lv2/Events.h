#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

namespace guard
{
// The URIDs of what the framework's LV2 client reads from its atom input, mapped once per
// instance with the host's map.
struct EventTypes
{
    explicit EventTypes(const LV2_URID_Map& map);

    LV2_URID sequence, object, blank, urid, boolean, int32, int64, float32, float64, midiEvent;
    LV2_URID patchSet, patchSubject, patchProperty, patchValue;
    LV2_URID position, beatsPerBar, beatUnit, bar, frame;
};

// The client walks every event of its atom input and trusts what it finds: the sizes in
// event, object and property headers, a patch:Set value that is a number but not a finite
// float (it becomes the parameter's value), and time:Position fields that it converts to
// integers without a range check (beatsPerBar, beatUnit, bar, frame). An event is readable
// when none of that can go wrong.
bool readableEvents(const LV2_Atom_Sequence& sequence, const EventTypes& types);

// Writes the sequence with only its readable events into `out` (8-byte aligned, `capacity`
// bytes); events that no longer fit are left out as well. Allocates nothing.
void copyReadableEvents(const LV2_Atom_Sequence& sequence, const EventTypes& types, LV2_Atom_Sequence* out,
                        std::uint32_t capacity);
} // namespace guard
