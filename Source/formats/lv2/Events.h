#pragma once

#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include "formats/MidiSource.h"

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
// when none of that can go wrong; the client is given readable events only.

// Writes into `out` (8-byte aligned, `capacity` bytes) the sequence as the client is to read it:
// its readable patch:Set and time:Position objects, the only events it acts on besides MIDI,
// which goes to the processor through HostMidi instead. Objects that no longer fit are left out;
// none does when `capacity` is at least the host's own buffer. Allocates nothing.
void copyClientEvents(const LV2_Atom_Sequence& sequence, const EventTypes& types, LV2_Atom_Sequence* out,
                      std::uint32_t capacity);

// The MIDI messages of a host's atom input, read in place as the processor asks for them, in
// the host's order: every one inside the block, whatever the number. Left out are messages
// at or past the block's end (late, as the processor treats them; also a time of 2^31 frames
// or more, which the client would have cast to a frame inside the block), and those the voice
// has no use for that the framework would have kept at their full length: system exclusive and
// 0xFF. A message is cut to three bytes, as the framework cuts one by its status byte. A time
// before the block is its first sample.
class HostMidi final : public MidiSource
{
public:
    explicit HostMidi(const EventTypes& types) : t(types) {}

    // The block to read; null for a block without MIDI.
    void begin(const LV2_Atom_Sequence* sequence, std::uint32_t frames);
    bool next(tq::MidiEvent& event) override;

private:
    const EventTypes& t;
    const std::uint8_t* body = nullptr;  // of the sequence
    std::uint64_t size = 0, at = 0;      // the sequence's body size, and the next event in it
    std::int64_t length = 0;             // frames
};

// The host's notify output: what the client wrote to its own sequence (`written`), and what
// waited from earlier blocks, go to the host's buffer as whole events that fit in the room its
// header offers (counted from the header, as the client counts it); the rest waits in
// `waiting`, up to its `waitingCapacity` bytes, and what does not fit there either is dropped.
// The host's buffer holds a well-formed sequence at every size: no room for a sequence body
// gives a sequence of size 0. Allocates nothing.
void deliverNotifications(const LV2_Atom_Sequence& written, LV2_Atom_Sequence* waiting,
                          std::uint32_t waitingCapacity, LV2_Atom_Sequence* host, std::uint32_t sequenceType);
} // namespace guard
