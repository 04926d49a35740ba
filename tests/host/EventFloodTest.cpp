// Blocks that bring more events than a host usually sends, through lilv: a note-off at the end
// of a block full of other MIDI must be heard, however large the host's buffer, whether it said
// how large, and whether one event of the block is unreadable; and an event is played at its
// own time or, at or past the block's end, not at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include "Loudest.h"
#include "Lv2Host.h"

namespace
{
const std::string uri = OVRA_LV2_URI;
constexpr int block = 256;

// A MIDI event as raw bytes after its atom header, as a host's buffer holds it.
std::vector<std::uint8_t> midiAtom(lv2host::World& world, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> atom(sizeof(LV2_Atom) + bytes.size());
    const LV2_Atom header { static_cast<std::uint32_t>(bytes.size()), world.map(LV2_MIDI__MidiEvent) };
    std::memcpy(atom.data(), &header, sizeof header);
    if (!bytes.empty())
        std::memcpy(atom.data() + sizeof header, bytes.data(), bytes.size());
    return atom;
}

enum class Filler
{
    controllers,  // three-byte messages the voice ignores (channel volume)
    sysex,        // system exclusive of 60 KiB each
};

struct Flood
{
    const char* name;
    lv2host::AtomBuffers buffers;
    bool unreadableFirst;  // an empty MIDI event at the block's start
    Filler filler;
    bool allAtTheLastFrame;
};

class EventFlood : public testing::TestWithParam<Flood>
{
};

// The held note is released by the block's last event, after as many others as the host's
// buffer holds; three seconds later it has died away. Without the release it sounds on, so the
// others did not silence it.
TEST_P(EventFlood, TheNoteOffAtTheEndOfAFullBlockIsHeard)
{
    const auto& c = GetParam();
    lv2host::World world({ OVRA_BUNDLE_DIR });
    for (const bool released : { true, false })
    {
        SCOPED_TRACE(released ? "released" : "held");
        lv2host::Instance instance(world, world.require(uri), 48000.0, block, 0, c.buffers);
        instance.midi(0, 0x90, 57, 100);
        ASSERT_GT(loudestOfBlocks(instance, 20), 0.05f);

        const auto empty = midiAtom(world, {});
        if (c.unreadableFirst)
        {
            ASSERT_TRUE(instance.atom(0, empty.data(), static_cast<std::uint32_t>(empty.size())));
        }
        std::vector<std::uint8_t> sysex(60 * 1024, 0x11);
        sysex.front() = 0xf0;
        sysex.back() = 0xf7;
        const auto bulk = midiAtom(world, sysex);
        // As many as fit with the release after them: an event is its time, its atom header
        // and its body padded to 8 bytes.
        const std::uint32_t one = c.filler == Filler::sysex ? 8 + 8 + ((static_cast<std::uint32_t>(sysex.size()) + 7) & ~7u) : 24;
        const int events = static_cast<int>((c.buffers.inputBytes - 16 - (c.unreadableFirst ? 16 : 0) - 24) / one);
        for (int e = 0; e < events; ++e)
        {
            const int at = c.allAtTheLastFrame ? block - 1 : static_cast<int>(static_cast<std::int64_t>(e) * block / events);
            const bool queued = c.filler == Filler::sysex
                                    ? instance.atom(at, bulk.data(), static_cast<std::uint32_t>(bulk.size()))
                                    : instance.midi(at, 0xb0, 7, static_cast<std::uint8_t>(e % 128));
            ASSERT_TRUE(queued) << e << " of " << events;
        }
        if (released)
        {
            ASSERT_TRUE(instance.midi(block - 1, 0x80, 57, 0)) << "no room left for the release";
        }
        instance.run(block);
        loudestOfBlocks(instance, 3 * 48000 / 256);
        const float after = loudestOfBlocks(instance, 48000 / 256);
        if (released)
            EXPECT_LT(after, 0.001f) << "the release after " << events << " events was lost";
        else
            EXPECT_GT(after, 0.05f);
    }
}

const Flood floods[] {
    { "ControllersIn64KiBAnnounced", { 1u << 16, 1u << 16, true }, false, Filler::controllers, false },
    { "UnreadableThenControllersIn64KiBAnnounced", { 1u << 16, 1u << 16, true }, true, Filler::controllers, false },
    { "UnreadableThenControllersIn1MiBUnannounced", { 1u << 20, 1u << 16, false }, true, Filler::controllers, false },
    { "UnreadableThenControllersIn4MiBAnnounced", { 1u << 22, 1u << 16, true }, true, Filler::controllers, false },
    { "UnreadableThenControllersAtTheLastFrameIn1MiB", { 1u << 20, 1u << 16, true }, true, Filler::controllers, true },
    { "SysexIn1MiBAnnounced", { 1u << 20, 1u << 16, true }, false, Filler::sysex, false },
    { "UnreadableThenSysexIn4MiBUnannounced", { 1u << 22, 1u << 16, false }, true, Filler::sysex, false },
};

INSTANTIATE_TEST_SUITE_P(Floods, EventFlood, testing::ValuesIn(floods),
                         [](const testing::TestParamInfo<Flood>& p) { return std::string(p.param.name); });

// A note-on at each time a sequence can hold, in a block of 256 frames: inside the block it
// sounds, at or past its end it is dropped (the client cast a time of 2^31 and more to int).
TEST(EventTimes, ANoteAtOrPastTheBlocksEndIsDroppedWhateverItsTime)
{
    struct Time
    {
        std::int64_t frames;
        bool sounds;
    };
    const Time times[] {
        { 0, true },
        { block - 1, true },
        { block, false },
        { block + 5, false },
        { (std::int64_t { 1 } << 31), false },
        { (std::int64_t { 1 } << 31) + 5, false },
        { (std::int64_t { 1 } << 32) + 5, false },
        { INT64_MAX, false },
    };
    lv2host::World world({ OVRA_BUNDLE_DIR });
    const auto noteOn = midiAtom(world, { 0x90, 57, 100 });
    for (const auto& t : times)
    {
        SCOPED_TRACE(t.frames);
        lv2host::Instance instance(world, world.require(uri), 48000.0, block);
        ASSERT_TRUE(instance.atomAt(t.frames, noteOn.data(), static_cast<std::uint32_t>(noteOn.size())));
        instance.run(block);
        float first = 0.0f;
        for (int i = 0; i < block; ++i)
            first = std::max(first, std::abs(instance.output(0)[i]));
        const float later = loudestOfBlocks(instance, 20);
        if (t.sounds)
            EXPECT_GT(later, 0.05f);
        else
            EXPECT_EQ(std::max(first, later), 0.0f) << "a late note was played";
    }
}
} // namespace
