/*
 * Turns a preset number into a full set of parameter values, and separately into a display name.
 * Hand-set and generated presets alike start from the defaults and overwrite some entries, so
 * changing a default also shifts each preset that leaves that entry alone. Values are rebuilt on
 * each call, while the names are built once and kept.
 */
#include "presets/Sound.h"

#include <array>
#include <string>
#include <utility>

#include "Parameters.h"
#include "presets/Tables.h"

namespace
{
using Change = std::pair<int, float>;

// Presets 1 to 7 as changes to the base sound.
const std::array<std::array<Change, 10>, 7> handSet { {
    { { { 0, 0.5f }, { 4, 0.08f }, { 13, 0.88f }, { 15, 0.44f }, { 18, 0.23f }, { 20, 0.21f }, { 52, 0.19f }, { 60, 0.95f },
        { -1, 0.0f }, { -1, 0.0f } } },
    { { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.75f }, { 8, 0.48f }, { 9, 0.45f }, { 12, 0.62f }, { 18, 0.08f }, { 27, 0.37f },
        { 34, 0.16f }, { 58, 0.56f } } },
    { { { 6, 0.49f }, { 13, 0.72f }, { 14, 0.83f }, { 17, 0.34f }, { 18, 0.0f }, { 19, 0.23f }, { 20, 0.13f }, { 29, 0.95f },
        { 52, 0.36f }, { 56, 0.91f } } },
    { { { 2, 0.64583f }, { 9, 0.62f }, { 10, 0.68f }, { 12, 0.53f }, { 15, 0.71f }, { 23, 0.79f }, { 29, 0.53f }, { 46, 0.45f },
        { 50, 0.32f }, { -1, 0.0f } } },
    { { { 0, 0.08f }, { 2, 0.25f }, { 4, 0.28f }, { 5, 0.65f }, { 12, 0.29f }, { 13, 0.27f }, { 18, 0.84f }, { 27, 0.06f },
        { 29, 0.43f }, { 60, 0.28f } } },
    { { { 0, 0.91f }, { 1, 0.83f }, { 2, 0.75f }, { 11, 0.45f }, { 13, 0.66f }, { 18, 0.62f }, { 44, 0.41f }, { 49, 0.44f },
        { -1, 0.0f }, { -1, 0.0f } } },
    { { { 12, 0.43f }, { 16, 0.49f }, { 18, 0.85f }, { 19, 0.83f }, { 24, 0.63f }, { 26, 0.76f }, { 27, 0.5f }, { 36, 0.33f },
        { 42, 0.35f }, { 60, -0.23f } } },
} };

// Presets 8 to 15: one colour index c spreads three coordinates over the sound.
void colour(tq::Snapshot& v, int c)
{
    static constexpr std::array<int, 8> interval { 0, 7, -12, 12, 19, 24, -5, 2 };
    // As 7 and 16 share no factor, each c gets its own F: 0 to 7 give 0, 7, 14, 5, 12, 3, 10 and 1
    // fifteenths, so neighbouring colours lie far apart.
    const float fF = static_cast<float>((7 * c) % 16) / 15.0f;
    // With c at most 7, c / 4 is 0 or 1, so G is either 0 or 1/3.
    const float fG = static_cast<float>(c / 4) / 3.0f;
    const float fI = static_cast<float>(c % 4) / 3.0f;
    const double F = fF, G = fG, I = fI;
    auto set = [&v](int index, double x) { v[static_cast<size_t>(index)] = static_cast<float>(x); };

    set(0, 0.015 + 0.21 * I);
    set(1, 0.9 - 0.83 * F);
    // Maps -24 to 24 onto 0 to 1: for c = 2, -12 gives 12 / 48 = 0.25.
    v[2] = static_cast<float>(interval[static_cast<size_t>(c)] + 24) / 48.0f;
    set(3, 0.48 + 0.24 * G);
    set(4, 0.05 + 0.14 * G);
    set(5, 0.47 + 0.4 * F);
    set(12, 0.22 + 0.12 * G);
    set(13, 0.23 + 0.46 * I);
    set(17, 0.18 + 0.43 * G);
    set(18, 0.84);
    set(20, 0.14 + 0.43 * F);
    set(22, 0.15 + 0.42 * I);
    // Eighths from 0.25 to 0.875, wrapping at c = 6, which gets 0.25 again.
    v[23] = static_cast<float>(c % 6 + 2) * 0.125f;
    set(25, 0.12 + 0.55 * G);
    set(27, 0.0);
    v[29] = 0.41f * 0.84f;
    set(33, 0.08 + 0.26 * G);
    set(47, 0.08 + 0.35 * F);
    set(60, 0.13 + 0.24 * F);
}
} // namespace

namespace tq
{
Snapshot sound(int n)
{
    Snapshot v = defaults;
    if (n >= 1 && n <= 7)
        for (const auto& [index, x] : handSet[static_cast<size_t>(n - 1)])
            if (index >= 0)
                v[static_cast<size_t>(index)] = x;
    // A number outside 0 to 15 matches neither range and keeps the defaults.
    if (n >= 8 && n <= 15)
        colour(v, n - 8);
    return v;
}
} // namespace tq

std::string_view presetName(int n)
{
    // Static, so the returned views stay valid after the call.
    static const std::array<std::string, 16> names = [] {
        std::array<std::string, 16> all;
        for (std::size_t i = 0; i < all.size(); ++i)
        {
            // Handling these first keeps the unsigned i - 8 below from wrapping round.
            if (i <= 7)
            {
                all[i] = tq::presets[i];
                continue;
            }
            // Numbers count from 1: index 8 becomes "9", then "009".
            std::string number = std::to_string(i + 1);
            number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
            all[i] = number + "   " + tq::family[(i - 8) / 16] + " / " + tq::colourName[(i - 8) % 16];
        }
        return all;
    }();
    return names[static_cast<std::size_t>(n < 0 ? 0 : (n > 15 ? 15 : n))];  // names exist for 0 to 15 only
}
