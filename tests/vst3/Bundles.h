#pragma once

// Where the tests find the two bundles, and the state block both formats hold.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Index.h"

namespace bundles
{
// The install script may point these at installed bundles; CTest uses the build tree's.
inline std::string vst3()
{
    const char* dir = std::getenv("OVRA_VST3_BUNDLE");
    return dir != nullptr ? dir : OVRA_VST3_BUNDLE_DIR;
}

inline std::string lv2()
{
    const char* dir = std::getenv("OVRA_BUNDLE");
    return dir != nullptr ? dir : OVRA_BUNDLE_DIR;
}

inline const std::string lv2Uri = OVRA_LV2_URI;
inline const std::string stateKey = lv2Uri + ":StateString";

// The instrument's own 400 bytes, little-endian: version 2, the preset, the 96 values in real
// units, the language (1 English) and the editor width.
constexpr std::size_t stateBytes = 400;

inline void putInt(std::vector<std::uint8_t>& block, std::size_t at, std::int32_t v)
{
    for (int k = 0; k < 4; ++k)
        block.at(at + static_cast<std::size_t>(k)) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}

inline std::vector<std::uint8_t> state(int preset, const tq::Snapshot& values, bool english, int width)
{
    std::vector<std::uint8_t> block(stateBytes, 0);
    putInt(block, 0, 2);
    putInt(block, 4, preset);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        putInt(block, 8 + 4 * i, bits);
    }
    putInt(block, 392, english ? 1 : 0);
    putInt(block, 396, width);
    return block;
}
} // namespace bundles
