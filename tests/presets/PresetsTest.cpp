// The computed preset bank and its names.

#include <gtest/gtest.h>

#include <cstring>

#include "Plugin.h"
#include "presets/Sound.h"
#include "presets/Tables.h"
#include "Parameters.h"

namespace
{
// Both comparisons are exact: the table's fallback, sound(0) and a freshly built processor have to
// hold the same float for each parameter, so a range conversion may not round a default to a
// neighbouring value.
TEST(Presets, PresetZeroIsTheParameterDefaults)
{
    const auto zero = tq::sound(0);
    Reactor reactor;
    for (int i = 0; i < 96; ++i)
    {
        EXPECT_EQ(zero[static_cast<size_t>(i)], tq::parameters()[static_cast<size_t>(i)].fallback) << i;
        EXPECT_EQ(zero[static_cast<size_t>(i)], reactor.params[static_cast<size_t>(i)]->get()) << i;
    }
}

// Each preset changes exactly the listed values of the base sound and nothing else.
struct Expected
{
    int preset;
    std::vector<std::pair<int, float>> changes;
};

// Listed indices must hold exactly their values and the others must equal sound(0), so an
// unintended change fails just as a missing one does. Indices have to lie in 0..95, because they
// go unchecked into the 96 flags.
void expectChanges(const Expected& e)
{
    const auto base = tq::sound(0);
    const auto v = tq::sound(e.preset);
    std::vector<bool> listed(96, false);
    for (const auto& [index, value] : e.changes)
    {
        listed[static_cast<size_t>(index)] = true;
        EXPECT_EQ(v[static_cast<size_t>(index)], value) << "preset " << e.preset << " parameter " << index;
    }
    for (size_t i = 0; i < 96; ++i)
    {
        if (!listed[i])
        {
            EXPECT_EQ(v[i], base[i]) << "preset " << e.preset << " parameter " << i << " must keep the base";
        }
    }
}

TEST(Presets, HandSetPresetsChangeTheirListedValues)
{
    // Index 2 is an interval, read further down as 48 * v - 24: 0.75 gives 12, 0.25 gives -12 and
    // 0.64583 gives 6.99984, which rounds to 7. The comparison is exact, so the five-digit literal
    // is wanted here and not 31 / 48.
    const Expected cases[] {
        { 1, { { 0, 0.5f }, { 4, 0.08f }, { 13, 0.88f }, { 15, 0.44f }, { 18, 0.23f }, { 20, 0.21f }, { 52, 0.19f }, { 60, 0.95f } } },
        { 2, { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.75f }, { 8, 0.48f }, { 9, 0.45f }, { 12, 0.62f }, { 18, 0.08f }, { 27, 0.37f },
               { 34, 0.16f }, { 58, 0.56f } } },
        { 3, { { 6, 0.49f }, { 13, 0.72f }, { 14, 0.83f }, { 17, 0.34f }, { 18, 0.0f }, { 19, 0.23f }, { 20, 0.13f }, { 29, 0.95f },
               { 52, 0.36f }, { 56, 0.91f } } },
        { 4, { { 2, 0.64583f }, { 9, 0.62f }, { 10, 0.68f }, { 12, 0.53f }, { 15, 0.71f }, { 23, 0.79f }, { 29, 0.53f },
               { 46, 0.45f }, { 50, 0.32f } } },
        { 5, { { 0, 0.08f }, { 2, 0.25f }, { 4, 0.28f }, { 5, 0.65f }, { 12, 0.29f }, { 13, 0.27f }, { 18, 0.84f }, { 27, 0.06f },
               { 29, 0.43f }, { 60, 0.28f } } },
        { 6, { { 0, 0.91f }, { 1, 0.83f }, { 2, 0.75f }, { 11, 0.45f }, { 13, 0.66f }, { 18, 0.62f }, { 44, 0.41f }, { 49, 0.44f } } },
        { 7, { { 12, 0.43f }, { 16, 0.49f }, { 18, 0.85f }, { 19, 0.83f }, { 24, 0.63f }, { 26, 0.76f }, { 27, 0.5f }, { 36, 0.33f },
               { 42, 0.35f }, { 60, -0.23f } } },
    };
    for (const auto& e : cases)
        expectChanges(e);
}

TEST(Presets, PresetEightIsTheFirstColour)
{
    expectChanges({ 8, { { 0, 0.015f }, { 1, 0.9f }, { 2, 0.5f }, { 3, 0.48f }, { 4, 0.05f }, { 5, 0.47f }, { 12, 0.22f },
                         { 13, 0.23f }, { 17, 0.18f }, { 18, 0.84f }, { 20, 0.14f }, { 22, 0.15f }, { 23, 0.25f },
                         { 25, 0.12f }, { 27, 0.0f }, { 29, 0.3444f }, { 33, 0.08f }, { 47, 0.08f }, { 60, 0.13f } } });
    // The listed 0.3444f is compared exactly too, so the literal and the rounded product have to
    // be the same float.
    EXPECT_EQ(tq::sound(8)[29], 0.41f * 0.84f) << "the single-precision product";
}

TEST(Presets, ColourCoordinatesOfPresetsTwelveToFourteen)
{
    const auto p13 = tq::sound(13);
    EXPECT_EQ(p13[2], 1.0f) << "+24 semitones";
    EXPECT_EQ(p13[23], 0.875f);
    // EXPECT_FLOAT_EQ accepts up to four units in the last place, which leaves room for decimals
    // that are themselves rounded.
    EXPECT_FLOAT_EQ(p13[13], 0.38333333f);
    EXPECT_FLOAT_EQ(p13[3], 0.56f);
    EXPECT_FLOAT_EQ(p13[60], 0.178f);
    // F = 3/15 for c = 5, evaluated in double from the single-precision coordinate.
    const double F = static_cast<double>(3.0f / 15.0f);
    // That is 0.13 + 0.24 * 0.2 = 0.178. The order of rounding matters: divide in float, widen,
    // finish in double, narrow once. Another order may end on a neighbouring float.
    EXPECT_EQ(p13[60], static_cast<float>(0.13 + 0.24 * F));
    EXPECT_EQ(tq::sound(12)[23], 0.75f);
    EXPECT_EQ(tq::sound(14)[23], 0.25f);
}

TEST(Presets, GeneratedIntervalsRoundBackToTheirSemitones)
{
    const int semitones[] { 0, 7, -12, 12, 19, 24, -5, 2 };
    for (int c = 0; c < 8; ++c)
    {
        const float v = tq::sound(8 + c)[2];
        // An interval is stored as (semitones + 24) / 48, so 7 becomes 31 / 48. Multiplying back
        // can land just below 31, where truncation would give 6; hence the rounding before 24 is
        // taken off.
        EXPECT_EQ(static_cast<int>(std::lround(48.0f * v)) - 24, semitones[c]) << c;
    }
}

TEST(Presets, EveryPresetStaysInsideTheParameterRanges)
{
    for (int n = 0; n < 16; ++n)
    {
        const auto v = tq::sound(n);
        for (int i = 0; i < 96; ++i)
        {
            // The lower limit comes from the table because a value may be negative, as index 60 is
            // with -0.23 in preset 7. A NaN would fail both comparisons.
            EXPECT_GE(v[static_cast<size_t>(i)], tq::parameters()[static_cast<size_t>(i)].low) << n << " " << i;
            EXPECT_LE(v[static_cast<size_t>(i)], 1.0f) << n << " " << i;
        }
    }
}

TEST(Presets, SoundIsDeterministic)
{
    for (int n = 0; n < 16; ++n)
    {
        const auto a = tq::sound(n);
        const auto b = tq::sound(n);
        // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * a.size()), 0) << n;
    }
}

TEST(Presets, NamesOfAllSixteen)
{
    // Entry n carries the number n + 1, with two digits up to 08 and three from 009 on; the spaces
    // belong to the name.
    const char* names[] {
        "01   Nattpass", "02   Syrabad", "03   Magnetfält", "04   Torrdocka", "05   Ljusbåge", "06   Djupström",
        "07   Kallstart", "08   Efterglöd", "009   Arvik / Gryning", "010   Arvik / Rost", "011   Arvik / Skymning",
        "012   Arvik / Eld", "013   Arvik / Is", "014   Arvik / Glas", "015   Arvik / Djup", "016   Arvik / Gnista",
    };
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(presetName(n), names[n]) << n << ": UTF-8 bytes as given";
}

TEST(Presets, CategoryTitles)
{
    EXPECT_STREQ(tq::category[0], "Original");
    EXPECT_STREQ(tq::category[1], "Subbas");
    EXPECT_STREQ(tq::categoryEn[0], "Original");
    EXPECT_STREQ(tq::categoryEn[1], "Sub bass");
}
} // namespace
