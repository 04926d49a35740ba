// The same score through both formats: the VST3 in the framework's hosting and the LV2 through
// lilv, from the same state and parameter edits, in the same blocks, must come out bit for bit
// the same.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include "Bundles.h"
#include "Lv2Host.h"
#include "Raw.h"
#include "Vst3Host.h"
#include "presets/Sound.h"
#include "support/MidiBytes.h"
#include "support/StateString.h"

namespace
{
struct Edit
{
    int index;
    float real;  // binary fractions, which both formats' normalisations carry exactly
};

struct Case
{
    const char* name;
    int preset;
    int blockSize;
    std::vector<Edit> edits;  // sent before the first block
};

// Two notes, glided into and bent, the mod wheel up and back, released: every controller inside
// a block, so that each splits one.
std::vector<vst3host::Event> score()
{
    return {
        { 100, rig::noteOn(57, 100) },
        { 3001, rig::wheel(12000) },
        { 5003, rig::controller(1, 90) },
        { 9000, rig::noteOn(64, 70) },
        { 9000, rig::noteOff(57) },
        { 14007, rig::wheel(8192) },
        { 15555, rig::controller(1, 0) },
        { 20000, rig::noteOff(64) },
        { 22050, rig::noteOn(45, 127) },
        { 26011, rig::wheel(0) },
        { 30000, rig::noteOff(45) },
    };
}
// The last event is at 30000, so 6000 frames of the final note's release are compared as well.
constexpr int frames = 36000;

// GoogleTest puts this into the test's name, so a case's name must be unique and hold no spaces or
// punctuation.
std::string nameOf(const testing::TestParamInfo<Case>& info) { return info.param.name; }
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SameRenderInBothFormats : public testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite() { world = new lv2host::World({ bundles::lv2() }); }
    static void TearDownTestSuite()
    {
        delete world;
        world = nullptr;
    }

    // Both formats start from these same bytes; the LV2 side only wraps them as text.
    static std::vector<std::uint8_t> startState(const Case& c)
    {
        return bundles::state(c.preset, tq::sound(c.preset), false, 1060);
    }

    vst3host::Render vst3(const Case& c, const std::vector<vst3host::Block>& blocks) const
    {
        auto instance = vst3host::load(bundles::vst3(), 48000.0, c.blockSize);
        // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
        // function that returns a render.
        EXPECT_EQ(vst3host::setState(vst3host::component(*instance), startState(c)), Steinberg::kResultOk);
        const auto& parameters = instance->getParameters();
        // Edits follow the state, which would otherwise overwrite them.
        for (const Edit& e : c.edits)
        {
            // Indices below 32 range from 0 to 1, the others from -1 to 1, and setValue takes the
            // normalised value: 0.625 for index 12 stays 0.625, while -0.25 for index 60 becomes
            // 0.75 / 2 = 0.375.
            const float low = e.index < 32 ? 0.0f : -1.0f;
            parameters[e.index]->setValue((e.real - low) / (1.0f - low));
        }
        return vst3host::render(*instance, score(), blocks);
    }

    vst3host::Render lv2(const Case& c, const std::vector<vst3host::Block>& blocks) const
    {
        lv2host::Instance instance(*world, world->require(bundles::lv2Uri), 48000.0, c.blockSize);
        EXPECT_EQ(instance.restoreProperties({ { bundles::stateKey, { LV2_ATOM__String, statestring::encode(startState(c)) } } }),
                  LV2_STATE_SUCCESS);
        // LV2 controls take the real value, so nothing is normalised here.
        for (const Edit& e : c.edits)
            instance.set(bundles::lv2Uri + ":r" + std::to_string(e.index), e.real);
        const auto events = score();
        vst3host::Render out;
        // Carries on from block to block, so that each event is sent once; this needs the score
        // sorted by frame. In a block of 512 frames from 2560, the event at 3001 goes in at offset
        // 441, while one at 3072 would wait for the next block.
        std::size_t next = 0;
        for (const auto& b : blocks)
        {
            for (; next < events.size() && events[next].frame < b.start + b.frames; ++next)
                instance.midi(events[next].frame - b.start, events[next].bytes.data(),
                              static_cast<std::uint32_t>(events[next].bytes.size()));
            instance.run(b.frames);
            for (int ch = 0; ch < 2; ++ch)
                out.channels[static_cast<std::size_t>(ch)].insert(out.channels[static_cast<std::size_t>(ch)].end(),
                                                                   instance.output(ch), instance.output(ch) + b.frames);
        }
        return out;
    }

    static lv2host::World* world;
};

lv2host::World* SameRenderInBothFormats::world = nullptr;

TEST_P(SameRenderInBothFormats, BitForBit)
{
    const Case& c = GetParam();
    // Both renders get this one list, so block borders cannot be a cause of difference.
    const auto blocks = vst3host::blocks(score(), frames, c.blockSize);
    const auto a = vst3(c, blocks);
    const auto b = lv2(c, blocks);
    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE(ch);
        const auto& x = a.channels[static_cast<std::size_t>(ch)];
        const auto& y = b.channels[static_cast<std::size_t>(ch)];
        // The loop below indexes both channels by the same frame, so a wrong length has to end the
        // test here.
        ASSERT_EQ(x.size(), static_cast<std::size_t>(frames));
        ASSERT_EQ(y.size(), static_cast<std::size_t>(frames));
        // The size stands for "no difference found", and the message below checks for it before it
        // indexes.
        std::size_t differing = 0, first = x.size();
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            energy += static_cast<double>(x[i]) * x[i];
            // Compares bits, since == would take 0.0 and -0.0 for equal and a NaN for different
            // from itself.
            if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0)
            {
                first = std::min(first, i);
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << "first at frame " << first << ": VST3 " << (first < x.size() ? x[first] : 0.0f)
                                 << ", LV2 " << (first < y.size() ? y[first] : 0.0f);
    }
    // Two silent renders would also match bit for bit, so the VST3 output, summed over both
    // channels, must carry some energy.
    EXPECT_GT(energy, 1.0) << "the score is heard";
}

// The edits touch both kinds of range, below index 32 and above. Blocks of 333 and 4096 do not
// divide the 36000 frames evenly.
INSTANTIATE_TEST_SUITE_P(
    Scores, SameRenderInBothFormats,
    testing::Values(Case { "DefaultSoundBlocksOf512", 0, 512, {} },
                    Case { "DefaultSoundBlocksOf64", 0, 64, {} },
                    Case { "Preset5BlocksOf1000", 5, 1000, {} },
                    Case { "Preset11BlocksOf333WithEdits", 11, 333, { { 12, 0.625f }, { 60, -0.25f }, { 0, 0.875f } } },
                    Case { "Preset15BlocksOf4096WithEdits", 15, 4096, { { 12, 0.375f }, { 52, -0.5f }, { 29, 0.75f } } }),
    nameOf);
} // namespace
