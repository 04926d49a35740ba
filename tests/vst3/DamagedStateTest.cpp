// Damaged state streams handed to IComponent::setState, as a broken project file or a careless
// host would hand them: each in a child process, which must survive it with the instance's state
// unchanged (the same getState bytes) and still playing. The streams are made from a chunk of
// another sound than the instance's, so that anything of it taken in shows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "Bundles.h"
#include "Raw.h"
#include "Survival.h"
#include "Vst3Host.h"
#include "presets/Sound.h"
#include "support/MidiBytes.h"
#include "support/StateString.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
using vst3host::Stream;

const std::string trailerName = "JUCEPrivateData";

// The wrapper's trailer after the 400 bytes: an int64 0, its private data, the private data's
// size as an int64, then its name. Where that size field sits in a chunk.
std::size_t sizeField(const Bytes& chunk) { return chunk.size() - trailerName.size() - 8; }

Bytes withSize(Bytes chunk, std::uint64_t size)
{
    std::memcpy(chunk.data() + sizeField(chunk), &size, 8);
    return chunk;
}

Bytes truncated(const Bytes& chunk, std::size_t n) { return Bytes(chunk.begin(), chunk.begin() + static_cast<long>(std::min(n, chunk.size()))); }

Bytes garbage(std::size_t n, bool endsInTrailerName)
{
    Bytes bytes(n);
    std::uint32_t x = 0x2545f491u;
    for (auto& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    if (endsInTrailerName)
        std::memcpy(bytes.data() + n - trailerName.size(), trailerName.data(), trailerName.size());
    return bytes;
}

struct Damage
{
    const char* name;
    std::function<Stream(const Bytes& chunk)> stream;
};

std::string nameOf(const testing::TestParamInfo<Damage>& i) { return i.param.name; }
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> table {
        { "Empty", [](const Bytes&) { return Stream(Bytes {}); } },
        { "TruncatedToOneByte", [](const Bytes& c) { return Stream(truncated(c, 1)); } },
        { "TruncatedInTheHeader", [](const Bytes& c) { return Stream(truncated(c, 6)); } },
        { "TruncatedInTheValues", [](const Bytes& c) { return Stream(truncated(c, 200)); } },
        { "TruncatedOneShortOfTheState", [](const Bytes& c) { return Stream(truncated(c, 399)); } },
        { "TruncatedInTheTrailersZeros", [](const Bytes& c) { return Stream(truncated(c, 404)); } },
        { "TruncatedInThePrivateData", [](const Bytes& c) { return Stream(truncated(c, 420)); } },
        { "TruncatedInTheSizeField", [](const Bytes& c) { return Stream(truncated(c, sizeField(c) + 3)); } },
        { "TruncatedInTheTrailersName", [](const Bytes& c) { return Stream(truncated(c, c.size() - 1)); } },
        { "SizeFieldClaimsMoreThanTheStream", [](const Bytes& c) { return Stream(withSize(c, c.size() + 100)); } },
        { "SizeFieldClaimsTheWholeStream", [](const Bytes& c) { return Stream(withSize(c, c.size() - trailerName.size() - 8)); } },
        { "SizeFieldHuge", [](const Bytes& c) { return Stream(withSize(c, 0x7fffffffffffffffull)); } },
        { "SizeFieldAllOnes", [](const Bytes& c) { return Stream(withSize(c, ~0ull)); } },
        { "Garbage", [](const Bytes& c) { return Stream(garbage(c.size(), false)); } },
        { "GarbageEndingInTheTrailersName", [](const Bytes& c) { return Stream(garbage(c.size(), true)); } },
        { "ReadFails", [](const Bytes& c) { return Stream(c, Stream::Fault::readFails); } },
        { "SeekFails", [](const Bytes& c) { return Stream(c, Stream::Fault::seekFails); } },
        { "FarTooLarge", [](const Bytes& c) { return Stream::ofSize(c, std::int64_t { 200 } << 20); } },
    };
    return table;
}

class DamagedVst3State : public testing::TestWithParam<Damage>
{
protected:
    void SetUp() override
    {
        instance = vst3host::load(bundles::vst3(), 48000.0, 512);
        component = vst3host::component(*instance);
        tq::Snapshot values = tq::sound(3);
        values[12] = 0.625f;
        ASSERT_EQ(vst3host::setState(component, bundles::state(3, values, true, 1200)), Steinberg::kResultOk);
        before = vst3host::state(component);
        ASSERT_GT(before.size(), bundles::stateBytes);
        // The instance's own chunk, trailer and all, with another sound in its 400 bytes.
        other = before;
        const Bytes sound = bundles::state(12, tq::sound(12), false, 900);
        std::copy(sound.begin(), sound.end(), other.begin());
    }

    // What the child checks after the damaged stream: the same state, and a note that plays.
    bool unchangedAndPlaying() const
    {
        const Bytes after = vst3host::state(component);
        if (after != before)
        {
            std::cerr << "the state changed: " << after.size() << " bytes, " << before.size() << " before" << std::endl;
            return false;
        }
        const auto out = vst3host::render(*instance, { { 0, rig::noteOn(57, 100) } }, vst3host::blocks({}, 512 * 20, 512));
        float loudest = 0.0f;
        for (const auto& channel : out.channels)
            for (float x : channel)
            {
                if (!std::isfinite(x))
                {
                    std::cerr << "a sample is not finite" << std::endl;
                    return false;
                }
                loudest = std::max(loudest, std::abs(x));
            }
        if (loudest < 1e-4f)
            std::cerr << "the instance no longer plays" << std::endl;
        return loudest >= 1e-4f;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    Steinberg::Vst::IComponent* component = nullptr;
    Bytes before, other;
};

// The table's streams are damaged copies of `other`, which itself restores: a stream that is
// taken in shows as a changed state.
TEST_F(DamagedVst3State, TheIntactStreamOfAnotherSoundRestores)
{
    Stream intact(other);
    EXPECT_EQ(component->setState(&intact), Steinberg::kResultOk);
    const Bytes after = vst3host::state(component);
    ASSERT_EQ(after.size(), other.size());
    EXPECT_EQ(statestring::readInt(after, 4), 12);
    for (std::size_t i = 0; i < 96; ++i)
        EXPECT_NEAR(statestring::readFloat(after, 8 + 4 * i), statestring::readFloat(other, 8 + 4 * i), 1e-6) << "parameter " << i;
    EXPECT_EQ(statestring::readInt(after, 392), 0);
    EXPECT_EQ(statestring::readInt(after, 396), 900);
    EXPECT_NE(after, before);
}

TEST_P(DamagedVst3State, HostSurvivesAndTheInstanceIsUnchanged)
{
    OVRA_EXPECT_SURVIVES([&] {
        Stream damaged = GetParam().stream(other);
        component->setState(&damaged);
        return unchangedAndPlaying();
    }());
}

INSTANTIATE_TEST_SUITE_P(Streams, DamagedVst3State, testing::ValuesIn(damages()),
                         nameOf);
} // namespace
