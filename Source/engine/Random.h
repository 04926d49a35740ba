#pragma once

#include <cstdint>

namespace tq
{
// One step of the 32-bit xorshift (13, 17, 5) that the sample-and-hold and the noise share;
// returns the new state as a value in [-1, 1). A non-zero state never becomes zero.
inline double draw(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) * (1.0 / 2147483648.0) - 1.0;
}
} // namespace tq
