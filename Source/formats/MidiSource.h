#pragma once

#include "engine/Notes.h"

// MIDI that a format reads from its host itself and hands the processor beside the framework's
// MIDI buffer: the framework's buffer inserts each message by a search from its start and grows
// on the audio thread past the room it reserved, so a block of many events would cost time
// quadratic in them and allocate. A source is read once, in position order, straight from the
// host's memory: no copy, no bound.
class MidiSource
{
public:
    // The block's next message (at most three bytes, at a sample inside the block), in position
    // order; false after the last.
    virtual bool next(tq::MidiEvent& event) = 0;

protected:
    ~MidiSource() = default;
};
