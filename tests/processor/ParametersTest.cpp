// The parameter table against what the instrument promises, the processor's parameters built
// from it, its fixed answers to the host and its bus layouts.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Parameters.h"
#include "Plugin.h"
#include "support/ExpectedParameters.h"

namespace
{
TEST(Parameters, TheTableHoldsThePromisedNamesRangesAndDefaults)
{
    const auto& table = tq::parameters();
    // The loop takes its length from the table, so the row count itself is pinned by the "r96"
    // lookup below and by the 96 indices used in the other tests.
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        const tq::Parameter& p = table[static_cast<size_t>(i)];
        EXPECT_EQ(p.id, "r" + std::to_string(i));
        EXPECT_EQ(p.name, expected::name(i));
        EXPECT_EQ(p.english, expected::englishName(i));
        EXPECT_EQ(p.low, expected::minimum(i));
        EXPECT_EQ(p.high, 1.0f);
        // Float equality without tolerance: a default computed by a different route, and off by
        // one bit, fails here.
        EXPECT_EQ(p.fallback, expected::defaultValue(i)) << "exactly the float nearest the decimal";
        // The defaults are also kept as a plain array beside the table, and the two must stay in
        // step.
        EXPECT_EQ(tq::defaults[static_cast<size_t>(i)], p.fallback);
        // Id, name and English name share one lookup. If two rows had the same text in any of
        // these columns, the lookup could give one index for both, and one of the rows would fail.
        EXPECT_EQ(tq::parameterIndex(p.id), i);
        EXPECT_EQ(tq::parameterIndex(p.name), i);
        EXPECT_EQ(tq::parameterIndex(p.english), i);
    }
    // Valid ids run from r0 to r95, so r96 is the first one past the end. An unknown text gives
    // -1, which callers must check before indexing.
    EXPECT_EQ(tq::parameterIndex("r96"), -1);
    EXPECT_EQ(tq::parameterIndex("filter"), -1) << "the table matches exactly; tools fold case themselves";
    for (int i = 0; i < tq::ix::controls; ++i)
        EXPECT_STREQ(tq::names[static_cast<size_t>(i)], expected::controlNames[static_cast<size_t>(i)]);
    // One counter walks both lists, which relies on the matrix having as many sources as targets.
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
    ASSERT_EQ(list.size(), static_cast<int>(table.size()));
    for (int i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        // The cast gives null for a parameter of another type, and the assertion after it stops
        // the test before the pointer is used.
        auto* p = dynamic_cast<juce::AudioParameterFloat*>(list[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, reactor.params[static_cast<size_t>(i)]) << "params is in host order";
        EXPECT_EQ(p->getParameterIndex(), i);
        const tq::Parameter& row = table[static_cast<size_t>(i)];
        EXPECT_EQ(p->getParameterID(), juce::String(row.id));
        // JUCE's Audio Unit wrapper uses the version hint when it orders parameters, so a changed
        // hint can move them in such hosts.
        EXPECT_EQ(p->getVersionHint(), 1);
        // 1000 is a length limit, large enough that no name is cut. The names are UTF-8 with
        // characters outside ASCII, as in NIVÅ, so they need fromUTF8.
        EXPECT_EQ(p->getName(1000), juce::String::fromUTF8(row.name.c_str()));
        EXPECT_EQ(p->range.start, row.low);
        EXPECT_EQ(p->range.end, row.high);
        // No step and no skew make the mapping linear: the normalised value is (value - low) /
        // (high - low). The depth tests further down depend on this.
        EXPECT_EQ(p->range.interval, 0.0f);
        EXPECT_EQ(p->range.skew, 1.0f);
        EXPECT_FALSE(p->range.symmetricSkew);
        EXPECT_EQ(p->get(), row.fallback);
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_FALSE(p->isMetaParameter());
        // The label stays empty because the value text already carries its unit; a host that
        // appends the label would otherwise show the unit twice.
        EXPECT_EQ(p->getLabel(), "");
    }
}

// What a host shows of a value and takes back when its user types one: the panel's text, unit
// and all, at both ends and between them; a text that is no value of the parameter leaves the
// value where it is.
TEST(Parameters, HostsShowAndReadThePanelsValueText)
{
    Reactor reactor;
    const auto& table = tq::parameters();
    for (int i = 0; i < static_cast<int>(table.size()); ++i)
    {
        SCOPED_TRACE("parameter " + std::to_string(i));
        // AudioParameterFloat overrides getText, getValueForText and getValue as private members,
        // so the calls have to go through a base class pointer.
        juce::AudioProcessorParameter* p = reactor.params[static_cast<size_t>(i)];  // as a host has it
        for (float normalised : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
        {
            // getText takes the normalised value but valueText takes the real one. For a matrix
            // cell, which runs from -1 to 1, 0.25 becomes -0.5.
            const float real = reactor.params[static_cast<size_t>(i)]->convertFrom0to1(normalised);
            const juce::String shown = p->getText(normalised, 1024);
            EXPECT_EQ(shown, juce::String::fromUTF8(tq::valueText(i, real).c_str()));
            // Texts are compared, not values: the text is rounded, so the value read back may
            // differ slightly from the one shown.
            EXPECT_EQ(p->getText(p->getValueForText(shown), 1024), shown) << shown;
        }
        // The value is first moved to 0.3, away from both ends, so that a refused text answered
        // with 0 or 1 is told apart from one that keeps the present value.
        p->setValueNotifyingHost(0.3f);
        const float before = p->getValue();
        EXPECT_FLOAT_EQ(p->getValueForText("loud"), before);
        EXPECT_FLOAT_EQ(p->getValueForText(""), before);
    }
    // Typed values beyond a range end at it.
    juce::AudioProcessorParameter* cutoff = reactor.params[static_cast<size_t>(tq::parameterIndex("FILTER"))];
    // The limit is applied by the processor's parameter. valueFromText does not clamp: it reads
    // "150%" as 1.5.
    EXPECT_EQ(cutoff->getValueForText("90000 Hz"), 1.0f);
    EXPECT_EQ(cutoff->getValueForText("1 Hz"), 0.0f);
}

TEST(Parameters, MatrixNamesJoinSourceAndTarget)
{
    Reactor reactor;
    // A cell's index is 32 + 8 * source + target. So 52 is 32 + 8 * 2 + 4, the third source into
    // the fifth target, and 95 is the last source into the last target.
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
        juce::AudioProcessorParameter* p = reactor.params[static_cast<size_t>(i)];
        // Unconnected means a depth of exactly zero. On the linear range from -1 to 1 that is (0 +
        // 1) / 2 = 0.5, which floats hold exactly.
        if (reactor.params[static_cast<size_t>(i)]->get() != 0.0f)
            connected.push_back(i);
        else
            EXPECT_EQ(p->getValue(), 0.5f) << i;
    }
    // By the index rule, 47 is the second source into PAN: 32 + 8 * 1 + 7. A changed default depth
    // that connects or disconnects a cell must be reflected here.
    EXPECT_EQ(connected, (std::vector<int> { 33, 47, 60, 67, 74, 84, 94 }));
    juce::AudioProcessorParameter* cell = reactor.params[33];
    // The host sees the default normalised: a depth of 0.22 is (0.22 + 1) / 2 = 0.61.
    EXPECT_EQ(cell->getDefaultValue(), reactor.params[33]->convertTo0to1(0.22f));
}

TEST(Parameters, FixedAnswersToTheHost)
{
    // The processor is not prepared first, so these answers must hold straight after construction.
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
    // This one is an assertion because getBus gives null for a bus that does not exist, and the
    // next lines use the result.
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
    // One processor serves all cases, since isBusesLayoutSupported is a const query and applies no
    // layout.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.addArray(c.outputs.data(), static_cast<int>(c.outputs.size()));
        layout.inputBuses.addArray(c.inputs.data(), static_cast<int>(c.inputs.size()));
        // The failure message looks at the first output only when there is one; the last case has
        // none.
        EXPECT_EQ(reactor.isBusesLayoutSupported(layout), c.accepted)
            << (c.outputs.empty() ? "no output" : c.outputs[0].getDescription());
    }
}

TEST(Parameters, ScopeAndEditorStateStartCleared)
{
    // Neither prepareToPlay nor an editor has run, so the constructor alone must leave this state.
    Reactor reactor;
    for (const auto& slot : reactor.scope.ring)
        EXPECT_EQ(slot.load(), 0.0f);
    EXPECT_EQ(reactor.scope.pos.load(), 0u);
    EXPECT_EQ(reactor.currentPreset.load(), 0);
    EXPECT_EQ(reactor.editorWidth.load(), 1060);
    EXPECT_FALSE(reactor.english.load());
}
// Every text the panel shows reads back as a value that the panel shows the same way, so a
// value copied from the panel into a tool or host gives what the panel showed.
TEST(Parameters, EveryValueTextReadsBackAsItself)
{
    for (int i = 0; i < tq::ix::count; ++i)
    {
        const tq::Parameter& p = tq::parameters()[static_cast<size_t>(i)];
        // 1001 evenly spaced values, both ends included, so many of them fall between the steps
        // the text can show.
        for (int step = 0; step <= 1000; ++step)
        {
            const float v = p.low + (p.high - p.low) * static_cast<float>(step) / 1000.0f;
            const std::string text = tq::valueText(i, v);
            const std::optional<double> back = tq::valueFromText(i, text);
            ASSERT_TRUE(back.has_value()) << p.id << " '" << text << "'";
            // The slack of 1e-9 allows for rounding in double arithmetic at the ends of the range.
            ASSERT_GE(*back, static_cast<double>(p.low) - 1e-9) << p.id << " '" << text << "'";
            ASSERT_LE(*back, static_cast<double>(p.high) + 1e-9) << p.id << " '" << text << "'";
            // The value may move to the one its text stands for, but must then stay there: "395
            // Hz" reads as about 0.389861, which shows as "395 Hz" again.
            ASSERT_EQ(tq::valueText(i, static_cast<float>(*back)), text) << p.id << " from " << v;
        }
    }
}

struct TextCase
{
    int index;
    const char* text;
    // On the parameter's own scale, not normalised: "-100%" for cell 40 is -1, where a host would
    // see 0.
    double value;
};

// The forms people type: the panel's text with or without its blank, in any case, plain real
// values, and values between the panel's steps.
const TextCase textCases[] {
    { 12, "395 Hz", 0.389861 },  { 12, "395Hz", 0.389861 },  { 12, " 395 hz ", 0.389861 }, { 12, "0.395kHz", 0.389861 },
    { 12, "32 Hz", 0.0 },       { 12, "0.6", 0.6 },        { 12, "+0.6", 0.6 },         { 22, "0.80 Hz", 0.5 },
    { 22, "25.6Hz", 1.0 },      { 2, "-24 st", 0.0 },      { 2, "12st", 0.75 },         { 2, "+12 ST", 0.75 },
    { 3, "5 ct", 0.5625 },      { 3, "-40ct", 0.0 },       { 23, "1.000x", 0.5 },       { 23, "4x", 0.75 },
    { 23, "0.0625X", 0.0 },     { 25, "490 ms", 0.5 },     { 25, "35ms", 0.0 },         { 25, "945 MS", 1.0 },
    { 5, "12%", 0.12 },         { 5, "12 %", 0.12 },       { 5, "12.5%", 0.125 },       { 40, "-100%", -1.0 },
    { 23, "0.062x", 0.0 },      { 23, "0.3x", 0.25 },      // LFO B's multiples go to the nearest power of two
    { 40, "-0.5", -0.5 },       { 16, "1e-1", 0.1 },       { 29, "150%", 1.5 },  // out of range is the caller's to refuse
};

TEST(Parameters, ValueTextsInThePanelsUnitsAndPlainValuesRead)
{
    for (const auto& c : textCases)
    {
        // Two entries traced: 490 ms lies halfway between 35 ms at 0 and 945 ms at 1, so it reads
        // 0.5. For "0.3x" the nearest power of two is 1/4, two of the eight doublings above 1/16,
        // so it reads 2 / 8 = 0.25.
        const std::optional<double> v = tq::valueFromText(c.index, c.text);
        ASSERT_TRUE(v.has_value()) << c.index << " '" << c.text << "'";
        // The expected values are written to six decimals, so the tolerance has to cover their
        // rounding.
        EXPECT_NEAR(*v, c.value, 5e-6) << c.index << " '" << c.text << "'";
    }
    // The result is dereferenced unchecked because the loop has already asserted that this same
    // text reads.
    EXPECT_EQ(tq::valueText(12, static_cast<float>(*tq::valueFromText(12, "395Hz"))), "395 Hz");
}

TEST(Parameters, TextThatIsNoValueOfTheParameterIsRefused)
{
    // Several of these would pass a plain strtod: "nan", "inf" and "0x10", which it takes as
    // hexadecimal 16. "1e400" overflows a double. Zero or negative hertz and a multiple of zero
    // have no logarithm to place them on a scale of ratios. The indices 96 and -1 must be refused
    // before any row is read.
    const std::pair<int, const char*> cases[] {
        { 16, "120ms" },   // ATTACK shows percent, not a time
        { 12, "39%" },     // FILTER shows hertz
        { 5, "12 Hz" },    { 12, "395 Hzz" }, { 12, "Hz" },    { 12, "0 Hz" },  { 12, "-5 Hz" },
        { 23, "0x" },      { 23, "0x10" },    { 5, "" },       { 5, "  " },     { 5, "loud" },
        { 5, "nan" },      { 5, "inf" },      { 5, "1e400" },  { 5, "0,5" },    { 5, "12%%" },
        { 5, "%" },        { 5, "--1" },      { 96, "0.5" },   { -1, "0.5" },
    };
    for (const auto& [index, text] : cases)
        EXPECT_FALSE(tq::valueFromText(index, text).has_value()) << index << " '" << text << "'";
}
} // namespace
