// The 96 parameters as a VST3 host sees them through the framework's hosting: names, ranges,
// defaults and value texts, against the parameter table, and the parameters the format's wrapper
// adds after them.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Bundles.h"
#include "Parameters.h"
#include "Vst3Host.h"
#include "support/ExpectedParameters.h"

namespace
{
class Vst3Parameters : public testing::Test
{
protected:
    static void SetUpTestSuite() { instance = vst3host::load(bundles::vst3(), 48000.0, 512).release(); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    static juce::AudioProcessorParameter& parameter(int index) { return *instance->getParameters()[index]; }

    static juce::AudioPluginInstance* instance;
};

juce::AudioPluginInstance* Vst3Parameters::instance = nullptr;

const char* unitOf(tq::Unit unit)
{
    switch (unit)
    {
    case tq::Unit::percent: return "%";
    case tq::Unit::semitones: return " st";
    case tq::Unit::cents: return " ct";
    case tq::Unit::cutoffHz:
    case tq::Unit::lfoAHz: return " Hz";
    case tq::Unit::beatMultiple: return "x";
    case tq::Unit::echoMs: return " ms";
    }
    return "?";
}

TEST_F(Vst3Parameters, TheNinetySixComeFirstWithTheNamesRangesAndDefaultsOfTheLv2)
{
    ASSERT_GE(instance->getParameters().size(), 96);
    const auto& table = tq::parameters();
    for (int i = 0; i < 96; ++i)
    {
        SCOPED_TRACE(i);
        auto& p = parameter(i);
        EXPECT_EQ(p.getName(1024).toStdString(), expected::name(i));
        EXPECT_EQ(p.getName(1024).toStdString(), table[static_cast<std::size_t>(i)].name);
        EXPECT_FALSE(p.isBoolean());
        EXPECT_TRUE(p.isAutomatable());
        // A VST3 host holds normalised values: the real default is low + n (high - low).
        const float low = expected::minimum(i), high = 1.0f;
        EXPECT_EQ(table[static_cast<std::size_t>(i)].low, low);
        EXPECT_EQ(table[static_cast<std::size_t>(i)].high, high);
        EXPECT_NEAR(low + p.getDefaultValue() * (high - low), expected::defaultValue(i), 1e-6);
        EXPECT_NEAR(low + p.getValue() * (high - low), expected::defaultValue(i), 1e-6) << "a new instance holds the defaults";
    }
}

// The text a host shows for a normalised value is the panel's, unit and all, for the real value
// that the parameter's range maps it to: the ends, the middle and the default of each range.
TEST_F(Vst3Parameters, ValueTextsAreThePanelsWithTheirUnits)
{
    const auto& table = tq::parameters();
    for (int i = 0; i < 96; ++i)
    {
        SCOPED_TRACE(i);
        const auto& row = table[static_cast<std::size_t>(i)];
        auto& p = parameter(i);
        for (float n : { 0.0f, 0.125f, 0.5f, 0.75f, 1.0f, p.getDefaultValue() })
        {
            const float real = row.low + n * (row.high - row.low);
            const std::string text = p.getText(n, 1024).toStdString();
            EXPECT_EQ(text, tq::valueText(i, real)) << "at " << n;
            const std::string unit = unitOf(row.unit);
            EXPECT_TRUE(text.size() > unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0)
                << '"' << text << "\" has no unit " << unit;
        }
    }
    // Spot values that a user reads on the panel.
    EXPECT_EQ(parameter(12).getText(parameter(12).getDefaultValue(), 1024).toStdString(), tq::valueText(12, 0.39f));
    EXPECT_EQ(parameter(60).getText(0.44f, 1024).toStdString(), "-12%");
}

// The wrapper adds a bypass switch and, for every MIDI channel, the controllers a VST3 host
// hands an instrument as parameters; all of them come after the 96, so that the instrument's
// indices stay what hosts and sessions know.
TEST_F(Vst3Parameters, TheWrappersOwnParametersComeAfterTheNinetySix)
{
    const auto& all = instance->getParameters();
    std::map<std::string, int> kinds;
    int bypass = -1;
    for (int i = 96; i < all.size(); ++i)
    {
        const std::string name = all[i]->getName(1024).toStdString();
        if (name == "Bypass")
        {
            EXPECT_EQ(bypass, -1) << "one bypass";
            bypass = i;
            EXPECT_EQ(all[i], instance->getBypassParameter()) << "flagged as the bypass";
            ++kinds["Bypass"];
        }
        else
        {
            EXPECT_EQ(name.rfind("MIDI CC ", 0), 0u) << "parameter " << i << " is \"" << name << '"';
            ++kinds["MIDI CC"];
        }
    }
    for (int i = 0; i < 96; ++i)
        EXPECT_NE(all[i]->getName(1024), "Bypass");
    EXPECT_EQ(bypass, 96) << "the bypass comes right after the 96";
    EXPECT_EQ(kinds["MIDI CC"], 16 * 130) << "16 channels of 128 controllers, aftertouch and pitch bend";
    RecordProperty("parameters", static_cast<int>(all.size()));
    RecordProperty("midiControllerParameters", kinds["MIDI CC"]);
    std::cout << all.size() << " parameters: the 96, Bypass at " << bypass << ", " << kinds["MIDI CC"]
              << " MIDI CC" << std::endl;
}
} // namespace
