#include "presets/Mutate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// How far one step may move each control, in real units (0 to 1). Zero leaves it alone:
// the interval would retune the sound, level and the pad belong to the player. Controls that
// can run away (resonance, feedback, drive, noise, echo feedback) get short reaches.
constexpr std::array<float, tq::ix::controls> reach {
    0.12f, 0.12f, 0.0f,  0.03f, 0.10f, 0.10f, 0.05f, 0.06f,  // generator, mixer
    0.08f, 0.08f, 0.08f, 0.07f, 0.08f, 0.06f, 0.10f, 0.05f,  // modulator, core
    0.05f, 0.08f, 0.08f, 0.08f, 0.08f, 0.10f, 0.06f, 0.125f, // amplifier, motion
    0.04f, 0.06f, 0.05f, 0.06f, 0.08f, 0.0f,  0.0f,  0.0f,   // echo, output
};

constexpr float depthReach = 0.12f;   // existing routes, away from pitch
constexpr float pitchReach = 0.03f;   // routes into pitch detune quickly
constexpr float weakest = 0.02f;      // a route never fades out entirely
constexpr int mostRoutes = 12;        // no new route once the sound has this many

std::uint32_t next(std::uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

float uniform(std::uint32_t& s)  // [0, 1)
{
    return static_cast<float>(next(s) >> 8) * (1.0f / 16777216.0f);
}

float nudge(std::uint32_t& s)  // (-1, 1), triangular: small steps are the common ones
{
    return uniform(s) + uniform(s) - 1.0f;
}

// Folds a step that overshoots back into [low, high], so values do not pile up at the ends.
float reflect(float v, float low, float high)
{
    if (v < low)
        v = low + (low - v);
    if (v > high)
        v = high - (v - high);
    return std::clamp(v, low, high);
}
} // namespace

namespace tq
{
Snapshot mutate(const Snapshot& sound, std::uint32_t& seed)
{
    if (seed == 0)
        seed = 1;
    Snapshot out = sound;

    for (size_t i = 0; i < reach.size(); ++i)
        if (reach[i] > 0.0f)
            out[i] = reflect(sound[i] + reach[i] * nudge(seed), 0.0f, 1.0f);

    int routes = 0;
    for (int p = ix::matrix; p < ix::count; ++p)
    {
        const float depth = sound[static_cast<size_t>(p)];
        if (depth == 0.0f)
            continue;
        ++routes;
        const float r = ix::targetOf(p) == ix::dst::pitch ? pitchReach : depthReach;
        const float size = reflect(std::abs(depth) + r * nudge(seed), weakest, 1.0f);
        out[static_cast<size_t>(p)] = depth > 0.0f ? size : -size;
    }

    // Half the time, one new gentle route from a performance or motion source (not the pad)
    // into anything but pitch.
    if (routes < mostRoutes && uniform(seed) < 0.5f)
    {
        const auto source = static_cast<size_t>(next(seed) % 6u);
        const auto target = static_cast<size_t>(1u + next(seed) % 7u);
        const auto p = static_cast<size_t>(ix::cell(static_cast<int>(source), static_cast<int>(target)));
        if (out[p] == 0.0f)
        {
            const float size = 0.15f + 0.2f * uniform(seed);
            out[p] = uniform(seed) < 0.5f ? size : -size;
        }
    }
    return out;
}
} // namespace tq
