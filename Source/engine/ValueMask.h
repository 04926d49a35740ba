#pragma once

#include <cstdint>

#include "engine/Index.h"

namespace tq
{
// A set of parameter indices (0 to ix::count - 1): those that moved, or that move.
struct ValueMask
{
    std::uint64_t low = 0;   // indices 0 to 63
    std::uint64_t high = 0;  // indices 64 to 95

    static ValueMask all()
    {
        return { ~std::uint64_t { 0 }, (std::uint64_t { 1 } << (ix::count - 64)) - 1 };
    }

    bool has(int i) const { return ((i < 64 ? low >> i : high >> (i - 64)) & 1) != 0; }
    void set(int i) { (i < 64 ? low : high) |= std::uint64_t { 1 } << (i & 63); }
    void clear(int i) { (i < 64 ? low : high) &= ~(std::uint64_t { 1 } << (i & 63)); }
    bool any() const { return (low | high) != 0; }
    ValueMask operator&(const ValueMask& other) const { return { low & other.low, high & other.high }; }
    ValueMask except(const ValueMask& other) const { return { low & ~other.low, high & ~other.high }; }
    ValueMask& operator|=(const ValueMask& other)
    {
        low |= other.low;
        high |= other.high;
        return *this;
    }

    // Calls f(i) for every index in the set, in increasing order.
    template <class F>
    void each(F f) const
    {
        for (std::uint64_t bits = low; bits != 0; bits &= bits - 1)
            f(__builtin_ctzll(bits));
        for (std::uint64_t bits = high; bits != 0; bits &= bits - 1)
            f(64 + __builtin_ctzll(bits));
    }
};
} // namespace tq
