#pragma once

// The JUCE LV2 client stores the processor's state blob as one string property, in the
// framework's own base64 variant: the byte count, a '.', then 6-bit groups taken least
// significant bit first from the alphabet below. Decoding it here lets host-level tests read
// the blob without the framework; the texts they hand the plug-in come from its own encoder.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/lv2/StateText.h"

namespace statestring
{
inline std::vector<std::uint8_t> decode(const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    const auto size = std::stoul(text.substr(0, dot));
    std::vector<std::uint8_t> bytes(size, 0);
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size() && text[i] != '\0'; ++i)
    {
        const auto value = alphabet.find(text[i]);
        if (value == std::string::npos)
            continue;
        for (int k = 0; k < 6; ++k, ++bit)
            if (bit / 8 < bytes.size() && (value >> k) & 1u)
                bytes[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return bytes;
}

// The client's text of a block, as the plug-in's own encoder writes it (its agreement with the
// framework's decoder has a test of its own).
inline std::string encode(const std::vector<std::uint8_t>& bytes) { return guard::stateText(bytes.data(), bytes.size()); }

inline std::int32_t readInt(const std::vector<std::uint8_t>& blob, size_t offset)
{
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | blob.at(offset + static_cast<size_t>(k));
    return static_cast<std::int32_t>(v);
}

inline float readFloat(const std::vector<std::uint8_t>& blob, size_t offset)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(readInt(blob, offset));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace statestring
