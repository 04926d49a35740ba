#pragma once

#include <array>

namespace tq
{
// The engine's last 15 outputs, newest first.
using History = std::array<double, 15>;

// Takes the two engine samples of one host sample (first, then second) into the history and
// returns the 15-tap half-band low-pass at the newest even sample. The taps at even distance
// from the centre are zero, the rest sum to exactly 1; the delay is 7 engine samples.
inline double decimate(History& h, double first, double second)
{
    for (int j = 14; j >= 2; --j)
        h[static_cast<std::size_t>(j)] = h[static_cast<std::size_t>(j - 2)];
    h[1] = first;
    h[0] = second;
    return 0.5 * h[7] + 0.3077 * (h[6] + h[8]) - 0.0761 * (h[4] + h[10]) + 0.0204 * (h[2] + h[12])
         - 0.002 * (h[0] + h[14]);
}
} // namespace tq
