// The parameter table against what the instrument promises, the processor's parameters built
// from it, its fixed answers to the host and its bus layouts.

#include <gtest/gtest.h>

#include "Parameters.h"
#include "Plugin.h"
#include "support/ExpectedParameters.h"

namespace
{
// Row i has to be found by its id, its name and its English name alike, and each lookup must give
// back i. Two rows sharing one of these strings therefore fail, because a lookup can return only
// one of them.
TEST(Parameters, TheTableHoldsThePromisedNamesRangesAndDefaults)
{
    const auto& table = tq::parameters();
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        const tq::Parameter& p = table[static_cast<size_t>(i)];
        EXPECT_EQ(p.id, "r" + std::to_string(i));
        EXPECT_EQ(p.name, expected::name(i));
        EXPECT_EQ(p.english, expected::englishName(i));
        EXPECT_EQ(p.low, expected::minimum(i));
        EXPECT_EQ(p.high, 1.0f);
        EXPECT_EQ(p.fallback, expected::defaultValue(i)) << "exactly the float nearest the decimal";
        // The defaults are reachable through this array as well as through the rows, so a change
        // made in one place alone shows up here.
        EXPECT_EQ(tq::defaults[static_cast<size_t>(i)], p.fallback);
        EXPECT_EQ(tq::parameterIndex(p.id), i);
        EXPECT_EQ(tq::parameterIndex(p.name), i);
        EXPECT_EQ(tq::parameterIndex(p.english), i);
    }
    // Ids run from r0 to r95, so r96 is the first that must not be found; -1 is the answer for no
    // match.
    EXPECT_EQ(tq::parameterIndex("r96"), -1);
    EXPECT_EQ(tq::parameterIndex("filter"), -1) << "the table matches exactly; tools fold case themselves";
    // These are C strings, so they are compared by their characters; EXPECT_EQ would compare
    // addresses.
    for (int i = 0; i < tq::ix::controls; ++i)
        EXPECT_STREQ(tq::names[static_cast<size_t>(i)], expected::controlNames[static_cast<size_t>(i)]);
    // One index serves both lists because the matrix is square: 8 sources by 8 targets fill the 64
    // rows from 32 to 95.
    for (int t = 0; t < tq::ix::targets; ++t)
    {
        EXPECT_STREQ(tq::targets[static_cast<size_t>(t)], expected::targetNames[static_cast<size_t>(t)]);
        EXPECT_STREQ(tq::sources[static_cast<size_t>(t)], expected::sourceNames[static_cast<size_t>(t)]);
    }
}

TEST(Parameters, TheHostParametersAreTheTable)
{
    Reactor reactor;
    const auto& list = reactor.getParameters();
    const auto& table = tq::parameters();
    // Fatal, because the loop below runs to the host list's length and uses the same index on the
    // table.
    ASSERT_EQ(list.size(), static_cast<int>(table.size()));
    for (int i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        // The cast gives null for another parameter class, and the assertion after it ends the
        // test before p is used.
        auto* p = dynamic_cast<juce::AudioParameterFloat*>(list[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, reactor.params[static_cast<size_t>(i)]) << "params is in host order";
        EXPECT_EQ(p->getParameterIndex(), i);
        const tq::Parameter& row = table[static_cast<size_t>(i)];
        EXPECT_EQ(p->getParameterID(), juce::String(row.id));
        EXPECT_EQ(p->getVersionHint(), 1);
        // The table's names are UTF-8, with letters such as the Å in NIVÅ, and need the explicit
        // conversion. 1000 is only a length limit, high enough that nothing is cut off.
        EXPECT_EQ(p->getName(1000), juce::String::fromUTF8(row.name.c_str()));
        EXPECT_EQ(p->range.start, row.low);
        EXPECT_EQ(p->range.end, row.high);
        // No interval and a skew of 1 make the range a straight line without steps, so normalising
        // is (value - start) / (end - start).
        EXPECT_EQ(p->range.interval, 0.0f);
        EXPECT_EQ(p->range.skew, 1.0f);
        EXPECT_FALSE(p->range.symmetricSkew);
        EXPECT_EQ(p->get(), row.fallback);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        EXPECT_EQ(p->getLabel(), "");
    }
}

// A matrix cell's index is 32 + 8 * source + target, both counted from 0. Index 52 is 32 + 8 * 2 +
// 4, so source 2 and target 4, and 95 is source 7 with target 7.
TEST(Parameters, MatrixNamesJoinSourceAndTarget)
{
    Reactor reactor;
    const std::pair<int, const char*> cases[] {
        { 32, "LFO A > TON" }, { 39, "LFO A > PAN" }, { 40, "LFO B > TON" },
        { 52, "S & H > FILT" }, { 95, "Y > PAN" }, { 0, "FORM A" }, { 29, "NIVÅ" },
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ(reactor.params[static_cast<size_t>(index)]->getName(100), juce::String::fromUTF8(name)) << index;
}

TEST(Parameters, NewInstanceHasSevenConnectedCellsAndDepthZeroIsNormalisedHalf)
{
    Reactor reactor;
    std::vector<int> connected;
    for (int i = 32; i < 96; ++i)
    {
        // Goes through the base class because AudioParameterFloat overrides getValue and
        // getDefaultValue as private.
        juce::AudioProcessorParameter* p = reactor.params[static_cast<size_t>(i)];
        if (reactor.params[static_cast<size_t>(i)]->get() != 0.0f)
            connected.push_back(i);
        else
            EXPECT_EQ(p->getValue(), 0.5f) << i;
    }
    // One cell for each source but number 2: 33 is source 0 to target 1, 47 is source 1 to target
    // 7, and 94 is source 7 to target 6.
    EXPECT_EQ(connected, (std::vector<int> { 33, 47, 60, 67, 74, 84, 94 }));
    juce::AudioProcessorParameter* cell = reactor.params[33];
    // On the range -1 to 1 a depth of 0.22 is (0.22 + 1) / 2 = 0.61 normalised.
    EXPECT_EQ(cell->getDefaultValue(), reactor.params[33]->convertTo0to1(0.22f));
}

TEST(Parameters, FixedAnswersToTheHost)
{
    Reactor reactor;
    EXPECT_EQ(reactor.getName(), "OVRA");
    EXPECT_TRUE(reactor.acceptsMidi());
    EXPECT_FALSE(reactor.producesMidi());
    EXPECT_FALSE(reactor.isMidiEffect());
    EXPECT_EQ(reactor.getTailLengthSeconds(), 140.0);
    EXPECT_TRUE(reactor.hasEditor());
    EXPECT_FALSE(reactor.supportsDoublePrecisionProcessing());
    EXPECT_EQ(reactor.getTotalNumInputChannels(), 0);
    EXPECT_EQ(reactor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(reactor.getBusCount(true), 0);
    // Fatal, because the lines below dereference bus 0, which is null when there is no output bus.
    ASSERT_EQ(reactor.getBusCount(false), 1);
    EXPECT_EQ(reactor.getBus(false, 0)->getName(), "Stereo");
    EXPECT_TRUE(reactor.getBus(false, 0)->isEnabledByDefault());
}

TEST(Parameters, OnlyAStereoMainOutputIsAccepted)
{
    Reactor reactor;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        std::vector<Set> outputs;
        std::vector<Set> inputs;
        bool accepted;
    };
    const Case cases[] {
        { { Set::stereo() }, {}, true },
        { { Set::stereo() }, { Set::mono() }, true },  // inputs are not looked at
        { { Set::mono() }, {}, false },
        { { Set::create5point1() }, {}, false },
        { { Set::disabled() }, {}, false },
        { {}, {}, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.addArray(c.outputs.data(), static_cast<int>(c.outputs.size()));
        layout.inputBuses.addArray(c.inputs.data(), static_cast<int>(c.inputs.size()));
        // The empty case has no outputs[0] to describe, hence the check before the index.
        EXPECT_EQ(reactor.isBusesLayoutSupported(layout), c.accepted)
            << (c.outputs.empty() ? "no output" : c.outputs[0].getDescription());
    }
}

// The preset, width and language must match what a new instance's first saved state carries: 0,
// 1060 and not English.
TEST(Parameters, ScopeAndEditorStateStartCleared)
{
    Reactor reactor;
    for (const auto& slot : reactor.scope.ring)
        EXPECT_EQ(slot.load(), 0.0f);
    EXPECT_EQ(reactor.scope.pos.load(), 0u);
    EXPECT_EQ(reactor.currentPreset.load(), 0);
    EXPECT_EQ(reactor.editorWidth.load(), 1060);
    EXPECT_FALSE(reactor.english.load());
}
} // namespace
