#pragma once

#include "formats/MidiSource.h"
#include "formats/vst3/Sdk.h"

namespace vst3
{
// A block's notes as the host's event list holds them, read in place and turned into the MIDI
// messages the framework's wrapper would make of them, byte for byte; without the wrapper's
// buffer, which inserts each by a search from its start and grows on the audio thread. Events
// the voice ignores (pressure, system exclusive, note expression) are passed over, and so is
// an event at or past the block's end; one before the block's start plays at its start. A
// list out of time order plays each event no earlier than the one before it.
class HostEvents final : public MidiSource
{
public:
    // From now on next reads this list, for a block of `frames` samples.
    void use(Vst::IEventList* list, int32 frames);
    bool next(tq::MidiEvent& event) override;

private:
    Vst::IEventList* list = nullptr;
    int32 count = 0, index = 0, frames = 0;
};
} // namespace vst3
