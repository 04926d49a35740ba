#include "formats/lv2/StateText.h"

#include <cstdint>
#include <cstring>

namespace guard
{
namespace
{
const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// The value of a character in the client's alphabet, or -1.
int sextet(char c)
{
    if (c == '.')
        return 0;
    if (c >= 'A' && c <= 'Z')
        return 1 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + (c - 'a');
    if (c >= '0' && c <= '9')
        return 53 + (c - '0');
    if (c == '+')
        return 63;
    return -1;
}
} // namespace

bool readableStateText(const char* bytes, std::size_t size)
{
    if (bytes == nullptr)
        return false;
    const void* nul = std::memchr(bytes, '\0', size);
    const std::size_t length = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size;

    // The count, as the client writes it: decimal digits without sign, space or leading zero,
    // no larger than the int its decoder reads it into.
    std::size_t at = 0;
    std::uint64_t count = 0;
    while (at < length && bytes[at] >= '0' && bytes[at] <= '9')
    {
        count = count * 10 + static_cast<std::uint64_t>(bytes[at] - '0');
        if (count > 2147483647u)
            return false;
        ++at;
    }
    if (at == 0 || (at > 1 && bytes[0] == '0') || at >= length || bytes[at] != '.')
        return false;
    ++at;

    // Exactly as many characters as the count needs, all in the alphabet, and the bits of the
    // last one that lie beyond the count left at zero, as the client leaves them.
    const std::uint64_t bits = count * 8;
    const std::uint64_t characters = (bits + 5) / 6;
    if (length - at != characters)
        return false;
    for (std::size_t i = at; i < length; ++i)
        if (sextet(bytes[i]) < 0)
            return false;
    const std::uint64_t spare = characters * 6 - bits;
    return characters == 0 || (sextet(bytes[length - 1]) >> (6 - spare)) == 0;
}

std::string stateText(const void* bytes, std::size_t size)
{
    const auto* block = static_cast<const std::uint8_t*>(bytes);
    std::string text = std::to_string(size) + ".";
    const std::size_t bits = size * 8;
    for (std::size_t at = 0; at < bits; at += 6)
    {
        unsigned value = 0;
        for (std::size_t k = 0; k < 6 && at + k < bits; ++k)
            value |= ((block[(at + k) / 8] >> ((at + k) % 8)) & 1u) << k;
        text += alphabet[value];
    }
    return text;
}
} // namespace guard
