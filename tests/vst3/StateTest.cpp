// The state moves between the formats both ways: the VST3 chunk is the instrument's 400 bytes
// followed by the wrapper's trailer, its first 400 bytes restore in the LV2 as its state text,
// and the LV2's state restores in the VST3 through IComponent::setState and through the host's
// own save and reopen. Values, preset, language and width all arrive.

#include <gtest/gtest.h>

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
#include "support/StateString.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

const std::string trailerName = "JUCEPrivateData";

class StateBetweenFormats : public testing::Test
{
protected:
    static void SetUpTestSuite() { world = new lv2host::World({ bundles::lv2() }); }
    static void TearDownTestSuite()
    {
        delete world;
        world = nullptr;
    }

    std::unique_ptr<lv2host::Instance> lv2() const
    {
        return std::make_unique<lv2host::Instance>(*world, world->require(bundles::lv2Uri), 48000.0, 256);
    }

    static Bytes lv2State(lv2host::Instance& instance)
    {
        const auto properties = instance.storeProperties();
        const auto found = properties.find(bundles::stateKey);
        if (found == properties.end())
            return {};
        EXPECT_EQ(found->second.type, LV2_ATOM__String);
        return statestring::decode(found->second.bytes);
    }

    static int restoreLv2(lv2host::Instance& instance, const Bytes& bytes)
    {
        return instance.restoreProperties({ { bundles::stateKey, { LV2_ATOM__String, statestring::encode(bytes) } } });
    }

    // A sound that is no preset's: preset 9's with edits, in English at 920 wide.
    static Bytes crafted()
    {
        tq::Snapshot values = tq::sound(9);
        values[3] = 0.75f;
        values[70] = -0.5f;
        values[95] = 0.3125f;
        return bundles::state(9, values, true, 920);
    }

    static void expectHolds(const Bytes& bytes, int preset, int english, int width, const std::vector<std::pair<int, float>>& values)
    {
        ASSERT_GE(bytes.size(), bundles::stateBytes);
        EXPECT_EQ(statestring::readInt(bytes, 0), 2);
        EXPECT_EQ(statestring::readInt(bytes, 4), preset);
        for (const auto& [index, value] : values)
            EXPECT_EQ(statestring::readFloat(bytes, 8 + 4 * static_cast<std::size_t>(index)), value) << "parameter " << index;
        EXPECT_EQ(statestring::readInt(bytes, 392), english);
        EXPECT_EQ(statestring::readInt(bytes, 396), width);
    }

    static lv2host::World* world;
};

lv2host::World* StateBetweenFormats::world = nullptr;

TEST_F(StateBetweenFormats, TheChunkIsTheFourHundredBytesAndTheWrappersTrailer)
{
    auto instance = vst3host::load(bundles::vst3(), 48000.0, 256);
    const Bytes chunk = vst3host::state(vst3host::component(*instance));
    ASSERT_GT(chunk.size(), bundles::stateBytes + 8 + 8 + trailerName.size());
    expectHolds(chunk, 0, 0, 1060, { { 0, tq::sound(0)[0] }, { 60, tq::sound(0)[60] } });
    EXPECT_EQ(std::string(chunk.end() - static_cast<long>(trailerName.size()), chunk.end()), trailerName);
    std::cout << "chunk: " << chunk.size() << " bytes, trailer " << chunk.size() - bundles::stateBytes << std::endl;

    // The new instance's 400 bytes are the LV2's.
    auto other = lv2();
    const Bytes lv2Bytes = lv2State(*other);
    EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + bundles::stateBytes), lv2Bytes);
}

// Edited in the VST3 through its host's parameters and through a state, saved as a chunk: the
// first 400 bytes restore in the LV2 to the same 400 bytes.
TEST_F(StateBetweenFormats, VstChunkRestoresInTheLv2)
{
    auto instance = vst3host::load(bundles::vst3(), 48000.0, 256);
    auto* component = vst3host::component(*instance);
    ASSERT_EQ(vst3host::setState(component, crafted()), Steinberg::kResultOk);
    instance->getParameters()[12]->setValue(0.625f);  // FILTER 0.625
    instance->getParameters()[60]->setValue(0.375f);  // ENV > FILT -0.25
    vst3host::render(*instance, {}, { { 0, 256 } });   // the host hands edits over with a block

    const Bytes chunk = vst3host::state(component);
    expectHolds(chunk, 9, 1, 920, { { 3, 0.75f }, { 70, -0.5f }, { 95, 0.3125f }, { 12, 0.625f }, { 60, -0.25f } });
    const Bytes first(chunk.begin(), chunk.begin() + std::min(chunk.size(), bundles::stateBytes));

    auto target = lv2();
    ASSERT_EQ(restoreLv2(*target, first), LV2_STATE_SUCCESS);
    target->run(256);
    EXPECT_EQ(lv2State(*target), first);
}

// Edited in the LV2, its state text decoded and handed to the VST3: through IComponent::setState
// the instrument holds the same 400 bytes; through the host's own save and reopen of an
// instance, the host's parameters show the values too.
TEST_F(StateBetweenFormats, Lv2StateRestoresInTheVst)
{
    auto source = lv2();
    ASSERT_EQ(restoreLv2(*source, crafted()), LV2_STATE_SUCCESS);
    source->set(bundles::lv2Uri + ":r12", 0.625f);
    source->set(bundles::lv2Uri + ":r60", -0.25f);
    source->run(256);
    const Bytes bytes = lv2State(*source);
    expectHolds(bytes, 9, 1, 920, { { 3, 0.75f }, { 70, -0.5f }, { 95, 0.3125f }, { 12, 0.625f }, { 60, -0.25f } });

    auto instance = vst3host::load(bundles::vst3(), 48000.0, 256);
    auto* component = vst3host::component(*instance);
    ASSERT_EQ(vst3host::setState(component, bytes), Steinberg::kResultOk);
    const Bytes chunk = vst3host::state(component);
    ASSERT_GE(chunk.size(), bundles::stateBytes);
    EXPECT_EQ(Bytes(chunk.begin(), chunk.begin() + bundles::stateBytes), bytes);

    // A host saves the instance with its project and reopens it in a new one.
    juce::MemoryBlock project;
    instance->getStateInformation(project);
    auto reopened = vst3host::load(bundles::vst3(), 44100.0, 128);
    reopened->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    const Bytes again = vst3host::state(vst3host::component(*reopened));
    ASSERT_GE(again.size(), bundles::stateBytes);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + bundles::stateBytes), bytes);
    const auto& parameters = reopened->getParameters();
    for (int i = 0; i < 96; ++i)
    {
        const float low = i < 32 ? 0.0f : -1.0f;
        EXPECT_NEAR(low + parameters[i]->getValue() * (1.0f - low), statestring::readFloat(bytes, 8 + 4 * static_cast<std::size_t>(i)), 1e-6)
            << "the host's parameter " << i;
    }
}
} // namespace
