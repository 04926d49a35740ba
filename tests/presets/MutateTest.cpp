// MUTATE's pure step, without the parameters' own clamping to hide a value out of range.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Index.h"
#include "presets/Mutate.h"
#include "presets/Sound.h"

namespace
{
constexpr int untouched[] { 2, 29, 30, 31 };  // interval, level, X, Y

// Counts the non-zero entries from the matrix start on; each comparison adds 0 or 1.
int routes(const tq::Snapshot& s)
{
    int n = 0;
    for (size_t p = tq::ix::matrix; p < s.size(); ++p)
        n += s[p] != 0.0f;
    return n;
}
} // namespace

TEST(Mutate, StepsStayInRangeSmallAndKeepTuningLevelAndPad)
{
    for (int preset = 0; preset < 16; ++preset)
    {
        SCOPED_TRACE(preset);
        std::uint32_t seed = 0x9e3779b9u + static_cast<std::uint32_t>(preset);
        tq::Snapshot sound = tq::sound(preset);
        const tq::Snapshot start = sound;
        // Each press starts from the last result, so drift over 300 steps would show.
        for (int press = 0; press < 300; ++press)
        {
            const tq::Snapshot next = tq::mutate(sound, seed);
            int moved = 0;
            for (size_t i = 0; i < 96; ++i)
            {
                // The first 32 values run from 0 to 1, the routes after them from -1 to 1.
                const float low = i < 32 ? 0.0f : -1.0f;
                ASSERT_TRUE(std::isfinite(next[i]) && next[i] >= low && next[i] <= 1.0f) << "parameter " << i;
                if (i < 32)
                {
                    ASSERT_LE(std::abs(next[i] - sound[i]), 0.125f) << "parameter " << i;
                }
                else if (sound[i] != 0.0f)
                {
                    // The product is positive only if both share a sign: -0.2 to -0.1 gives 0.02,
                    // while -0.2 to 0 gives 0 and fails.
                    ASSERT_TRUE(next[i] * sound[i] > 0.0f) << "route " << i << " changed sign or vanished";
                }
                moved += next[i] != sound[i];
            }
            ASSERT_GE(moved, 10);  // a step is audible
            ASSERT_LE(routes(next) - routes(sound), 1);
            // A sound that starts with 9 routes may grow to 12; one that starts with 15 may not
            // pass 15.
            ASSERT_LE(routes(next), std::max(routes(start), 12));
            for (const int i : untouched)
                ASSERT_EQ(next[static_cast<size_t>(i)], start[static_cast<size_t>(i)]);
            sound = next;
        }
    }
}

TEST(Mutate, TheSameSoundAndSeedGiveTheSameStep)
{
    std::uint32_t a = 77, b = 77;
    EXPECT_EQ(tq::mutate(tq::sound(5), a), tq::mutate(tq::sound(5), b));
    // The seeds must also agree after the step, so that further steps from them match.
    EXPECT_EQ(a, b);
    EXPECT_NE(tq::mutate(tq::sound(5), a), tq::mutate(tq::sound(5), b = 78));
}

