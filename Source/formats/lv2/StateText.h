#pragma once

#include <cstddef>
#include <string>

namespace guard
{
// The framework's LV2 client keeps the state blob in one string property: the byte count in
// decimal, a '.', then ceil(8 n / 6) characters of its base64 variant (6 bits each, least
// significant first, from the alphabet ".A-Za-z0-9+"). Its decoder trusts the count: it
// allocates that many bytes before it reads a character, so a damaged count throws out of the
// plug-in's C interface, and it skips or zeroes characters it does not know.
//
// True when the property's `size` bytes, read up to the first NUL as the client reads them,
// are exactly the text the client writes for a block of at most INT_MAX bytes. Only then is
// the text handed to the client's decoder, which then rebuilds that block and allocates no
// more than the text is long.
bool readableStateText(const char* bytes, std::size_t size);

// The text the client writes for a block of `size` bytes, which readableStateText accepts and
// the client's decoder turns back into the block: the bundle's presets carry their states in it.
std::string stateText(const void* bytes, std::size_t size);
} // namespace guard
