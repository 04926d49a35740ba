/*
 * Keeps the panel's wording as compile-time constants, with the Swedish and English forms side by
 * side; pick() chooses one at run time and converts it to a juce::String.
 */
#pragma once

#include <array>

#include <juce_core/juce_core.h>

// The panel's own bilingual texts, UTF-8.
namespace tq
{
struct Bilingual
{
    // The initialisers below are positional, so swapping these two fields would exchange the
    // languages without a compile error.
    const char* sv;
    const char* en;
};

// Decodes explicitly as UTF-8, because letters such as Ä and Ö take two bytes each.
inline juce::String pick(const Bilingual& text, bool english)
{
    return juce::String::fromUTF8(english ? text.en : text.sv);
}

// Each title is two digits, four blanks and the word.
inline constexpr std::array<Bilingual, 8> sectionTitles { {
    { "01    GENERATOR", "01    GENERATOR" },
    { "02    BLANDARE", "02    MIXER" },
    { "03    MODULATOR", "03    MODULATOR" },
    { "04    KÄRNA", "04    CORE" },
    { "05    FÖRSTÄRKARE", "05    AMPLIFIER" },
    { "06    RÖRELSE", "06    MOTION" },
    { "07    EKO", "07    ECHO" },
    { "08    UTGÅNG", "08    OUTPUT" },
} };

inline constexpr Bilingual mutateText { "MUTERA", "MUTATE" };
inline constexpr Bilingual resetText { "ÅTERSTÄLL", "RESET" };
inline constexpr Bilingual matrixTitle { "KOPPLING   /   8 x 8", "MATRIX   /   8 x 8" };
inline constexpr Bilingual positiveLegend { " +   POSITIV", " +   POSITIVE" };
inline constexpr Bilingual negativeLegend { " -   NEGATIV", " -   NEGATIVE" };
inline constexpr Bilingual matrixHint { "Klicka för kontakt   /   Dra för djup   /   Högerklick vänder",
                                        "Click to connect   /   Drag for depth   /   Right-click to invert" };

// These read the same in both languages and are plain ASCII, so they need neither a pair nor
// pick().
inline constexpr const char* title = "OVRA";
inline constexpr const char* familyLine = "TORVALA  /  ZEMBRAK AUDIO";
inline constexpr const char* padCaption = "X / Y";
inline constexpr const char* versionText = "MONO    /    2x DSP    /    TQ  1.0";
} // namespace tq
