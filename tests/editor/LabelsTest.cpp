/*
 * Checks the editor's texts: captions in both languages, and values as shown with their units. The
 * value table is run twice through expectAllValues, first in the locale the process has and then
 * under one with a decimal comma, where the text must come out the same. That second test changes
 * the locale of the whole process and puts it back at its end.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "Plugin.h"
#include "editor/Labels.h"
#include "editor/Panel.h"
#include "editor/Window.h"

namespace
{
struct LabelCase
{
    int index;
    bool english;
    const char* text;
};

const LabelCase labelCases[] {
    { 0, false, "FORM A" },  { 0, true, "SHAPE A" },       { 18, false, "HÅLL" },          { 19, false, "SLÄPP" },
    { 29, false, "NIVÅ" },   { 18, true, "SUSTAIN" },      { 25, true, "TIME" },           { 26, true, "ECHO FB" },
    { 20, true, "ENV TIME" }, { 31, true, "Y" },           { 60, false, "ENV > FILT" },    { 60, true, "ENV > CUT" },
    { 48, true, "S & H > PITCH" }, { 32, false, "LFO A > TON" }, { 32, true, "LFO A > PITCH" },
    { 95, false, "Y > PAN" }, { 95, true, "Y > PAN" },     { 38, true, "LFO A > FB" },     { 38, false, "LFO A > RET" },
};

// The value v is in the parameter's own range, so matrix cells such as 40 go from -1 to 1.
// Percentages show the rounding: 0.125 is 12.5 and gives 12%, 0.375 is 37.5 and gives 38%.
struct ValueCase
{
    int index;
    float v;
    const char* text;
};

// The edges where single-precision products and halves-to-even decide the last digit.
const ValueCase valueCases[] {
    { 2, 0.0f, "-24 st" },   { 2, 0.5f, "0 st" },       { 2, 0.75f, "12 st" },     { 2, 1.0f, "24 st" },
    { 3, 0.0f, "-40 ct" },   { 3, 0.5f, "0 ct" },       { 3, 0.56f, "5 ct" },      { 3, 1.0f, "40 ct" },
    { 12, 0.0f, "32 Hz" },   { 12, 0.5f, "803 Hz" },    { 12, 1.0f, "20171 Hz" },
    { 22, 0.0f, "0.03 Hz" }, { 22, 0.5f, "0.80 Hz" },   { 22, 1.0f, "25.60 Hz" },
    { 23, 0.0f, "0.062x" },  { 23, 0.5f, "1.000x" },    { 23, 1.0f, "16.000x" },
    { 23, 0.4375f, "1.000x" }, { 23, 0.0625f, "0.062x" }, { 23, 0.75f, "4.000x" },
    { 25, 0.0f, "35 ms" },   { 25, 1.0f, "945 ms" },    { 25, 0.5f, "490 ms" },
    { 5, 0.125f, "12%" },    { 5, 0.375f, "38%" },      { 0, 0.0f, "0%" },         { 29, 1.0f, "100%" },
    { 40, -1.0f, "-100%" },  { 40, -0.125f, "-12%" },   { 40, 0.0f, "0%" },        { 60, 0.63f, "63%" },
    { 95, 1.0f, "100%" },    { 31, 0.5f, "50%" },
};

void expectAllValues()
{
    for (const auto& c : valueCases)
        EXPECT_EQ(Panel::value(c.index, c.v), juce::String::fromUTF8(c.text)) << "index " << c.index << " v " << c.v;
}

// A locale whose decimal point is a comma. The machine may have none compiled; then one is
// compiled from the system's locale sources into the build tree.
std::string commaLocale()
{
    // A successful setlocale also switches to that locale, so the returned name is already the
    // active C locale.
    for (const char* name : { "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE.utf8", "de_DE.utf8" })
        if (std::setlocale(LC_ALL, name) != nullptr)
            return name;

    // Compile before the first lookup: the C library remembers a locale it failed to find.
    const std::string dir = OVRA_LOCALE_DIR;
    // The compiled locale stays in the build tree, so later runs find the folder and skip this
    // step.
    if (!juce::File(dir + "/sv_SE.UTF-8").isDirectory())
    {
        const std::string command = "mkdir -p '" + dir + "' && localedef -c -i sv_SE -f UTF-8 '" + dir
                                  + "/sv_SE.UTF-8' >/dev/null 2>&1";
        // The exit status is not needed: if the compilation fails, the lookup below fails too and
        // the caller gets an empty name.
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
    // Has to precede the lookup, since this variable tells the C library where to find compiled
    // locales.
    setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_ALL, "sv_SE.UTF-8") != nullptr)
        return "sv_SE.UTF-8";
    return {};
}
} // namespace

TEST(Labels, CaptionsInBothLanguages)
{
    for (const auto& c : labelCases)
        EXPECT_EQ(label(c.index, c.english), juce::String::fromUTF8(c.text)) << "index " << c.index;
}

TEST(Labels, SwedishCaptionsAreTheHostParameterNames)
{
    Reactor reactor;
    // The limit of 100 characters leaves room for the full name, so a shortened one is not
    // compared.
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(label(i, false), reactor.params[static_cast<size_t>(i)]->getName(100)) << "index " << i;
}

TEST(Labels, ValueTextRoundsAtTheEdges)
{
    expectAllValues();
}

TEST(Labels, ValueTextIgnoresADecimalCommaLocale)
{
    // Copied into a string because later setlocale calls may overwrite the buffer this one
    // returns.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const std::string name = commaLocale();
    ASSERT_FALSE(name.empty()) << "no decimal-comma locale could be set up";
    std::locale::global(std::locale(name));

    char printed[16];
    std::snprintf(printed, sizeof printed, "%.2f", 0.5);
    // Without this check the test could pass under a locale that prints a point and so prove
    // nothing.
    ASSERT_STREQ(printed, "0,50") << "the locale under test does not use a decimal comma";

    expectAllValues();

    // Opening and painting the editor leaves the process locale alone.
    {
        Reactor reactor;
        Window window(reactor);
        // A software image lets the panel paint off screen.
        juce::Image image(juce::Image::ARGB, 1060, 690, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        window.panel.paint(g);
    }
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), name);

    // Setting the global C++ locale also resets the C locale, so the saved C locale has to be
    // restored after it.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, before.c_str());
}
