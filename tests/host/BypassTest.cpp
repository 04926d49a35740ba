// A host's bypass (lv2:enabled 0, what a DAW's bypass button sets) while keys are played: the
// framework's bypassed block outputs silence and drops the block's MIDI, and OVRA still hears
// the keys, so that what is held when the bypass ends is what the player holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Loudest.h"
#include "Lv2Host.h"

namespace
{
const std::string uri = OVRA_LV2_URI;

struct Message
{
    std::uint8_t status, data1, data2;
};

struct DuringBypass
{
    const char* what;
    std::vector<Message> messages;  // in the bypassed blocks, one a block
    bool soundsAfter;               // a key is held when the bypass ends
};

class Bypass : public testing::TestWithParam<DuringBypass>
{
};

TEST_P(Bypass, KeysPlayedWhileBypassedAreHeardWhenTheBypassEnds)
{
    const auto& c = GetParam();
    lv2host::World world({ OVRA_BUNDLE_DIR });
    lv2host::Instance instance(world, world.require(uri), 48000.0, 256);
    float& enabled = instance.control("enabled");
    ASSERT_EQ(enabled, 1.0f);

    instance.midi(0, 0x90, 57, 100);
    ASSERT_GT(loudestOfBlocks(instance, 40), 0.05f);

    enabled = 0.0f;
    for (const auto& m : c.messages)
    {
        instance.midi(17, m.status, m.data1, m.data2);
        EXPECT_EQ(loudestOfBlocks(instance, 1), 0.0f) << "the framework's bypass outputs silence";
    }
    EXPECT_EQ(loudestOfBlocks(instance, 20), 0.0f);
    enabled = 1.0f;

    // Three seconds for a released note to die away through its release and the echo.
    loudestOfBlocks(instance, 3 * 48000 / 256);
    const float after = loudestOfBlocks(instance, 48000 / 256);
    if (c.soundsAfter)
        EXPECT_GT(after, 0.05f);
    else
        EXPECT_LT(after, 0.001f) << "a key released during the bypass sounds on";
}

const DuringBypass cases[] {
    { "NoteOff", { { 0x80, 57, 0 } }, false },
    { "NoteOnOfVelocityZero", { { 0x90, 57, 0 } }, false },
    { "NoteOffOnAnotherChannel", { { 0x8f, 57, 64 } }, false },
    { "AllNotesOff", { { 0xb0, 123, 0 } }, false },
    { "AllSoundOff", { { 0xb3, 120, 0 } }, false },
    { "AnotherKeyPressedAndBothReleased", { { 0x90, 64, 90 }, { 0x80, 57, 0 }, { 0x80, 64, 0 } }, false },
    { "AnotherKeyPressedAndTheFirstReleased", { { 0x90, 64, 90 }, { 0x80, 57, 0 } }, true },
    { "NothingPlayed", {}, true },
};

INSTANTIATE_TEST_SUITE_P(HostBypass, Bypass, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<DuringBypass>& p) { return std::string(p.param.what); });
} // namespace
