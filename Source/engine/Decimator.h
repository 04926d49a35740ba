#pragma once

#include <array>

namespace tq
{
// The engine's last 15 outputs, newest first.
using History = std::array<double, 15>;

// The 15-tap half-band low-pass at the newest engine sample, h(i) being the output i samples
// back. The taps at even distance from the centre are zero, the rest sum to exactly 1; the
// delay is 7 engine samples.
template <class Back>
inline double halfBand(Back h)
{
    return 0.5 * h(7) + 0.3077 * (h(6) + h(8)) - 0.0761 * (h(4) + h(10)) + 0.0204 * (h(2) + h(12)) - 0.002 * (h(0) + h(14));
}

// Takes the two engine samples of one host sample (first, then second) into the history and
// returns the low-pass at the second: the decimator is evaluated only where the host takes a
// sample.
inline double decimate(History& h, double first, double second)
{
    for (int j = 14; j >= 2; --j)
        h[static_cast<std::size_t>(j)] = h[static_cast<std::size_t>(j - 2)];
    h[1] = first;
    h[0] = second;
    return halfBand([&h](int i) { return h[static_cast<std::size_t>(i)]; });
}

// The same for `samples` host samples at once, from their 2 * samples engine samples in time
// order (at most 2 * maxSamples), into out.
template <int maxSamples>
inline void decimate(History& h, const double* ticks, int samples, double* out)
{
    // The engine samples in time order, the 13 before the block first.
    constexpr int before = 13;
    double timeline[before + 2 * maxSamples];
    for (int i = 0; i < before; ++i)
        timeline[before - 1 - i] = h[static_cast<std::size_t>(i)];
    for (int t = 0; t < 2 * samples; ++t)
        timeline[before + t] = ticks[t];
    for (int j = 0; j < samples; ++j)
    {
        const double* newest = timeline + before + 2 * j + 1;
        out[j] = halfBand([newest](int i) { return newest[-i]; });
    }
    for (int i = 0; i < 15; ++i)
        h[static_cast<std::size_t>(i)] = timeline[before + 2 * samples - 1 - i];
}
} // namespace tq
