#pragma once

#include <cstdint>

namespace tq
{
// One step of the 32-bit xorshift (13, 17, 5) that the sample-and-hold and the noise share. A
// non-zero state never becomes zero.
inline std::uint32_t step(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// A state as a value in [-1, 1).
inline double unit(std::uint32_t state)
{
    return static_cast<double>(state) * (1.0 / 2147483648.0) - 1.0;
}

// One step, as a value in [-1, 1).
inline double draw(std::uint32_t& state)
{
    return unit(step(state));
}
} // namespace tq
