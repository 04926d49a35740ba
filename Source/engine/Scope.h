#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tq
{
// A short trace of the output for the editor: every fourth left sample of the host rate goes
// into slot (n / 4) mod 256, where n counts the samples rendered. The audio thread writes the
// slots without ordering and publishes n with one sequentially consistent store at the end of
// each block; the editor reads n once and takes ((n + 3) / 4) mod 256 as the oldest slot.
struct Scope
{
    static constexpr std::uint32_t slots = 256;

    std::array<std::atomic<float>, slots> ring;
    std::atomic<std::uint32_t> pos { 0 };  // wraps at 2^32, a multiple of 4 * slots

    Scope()
    {
        for (auto& slot : ring)
            slot.store(0.0f);
    }
};
} // namespace tq
