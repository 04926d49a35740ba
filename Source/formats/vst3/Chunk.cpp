/*
 * Decides whether bytes a host hands back may be restored. checkedChunk splits off the trailer if
 * the bytes end in one, compares its private data with the forms privateData builds, and lets
 * Reactor judge what comes before it. The result is a copy of the whole input, or nullopt at the
 * first test that fails.
 */
#include "formats/vst3/Chunk.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <juce_data_structures/juce_data_structures.h>

#include "Plugin.h"

namespace vst3
{
namespace
{
constexpr char privateDataName[] = "JUCEPrivateData";
constexpr std::size_t nameBytes = sizeof(privateDataName) - 1;

// The private data the wrapper writes, bypassed or not.
juce::MemoryBlock privateData(bool bypassed)
{
    juce::ValueTree tree(privateDataName);
    tree.setProperty("Bypass", juce::var(bypassed), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}
} // namespace

std::optional<juce::MemoryBlock> checkedChunk(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > longestChunk)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t blob = size;
    if (size >= nameBytes + 8 && std::memcmp(bytes + size - nameBytes, privateDataName, nameBytes) == 0)
    {
        std::uint64_t privateBytes = 0;
        // The size sits at no particular alignment, so it is copied out rather than read through a
        // cast pointer, and it is taken as little-endian on every machine.
        std::memcpy(&privateBytes, bytes + size - nameBytes - 8, 8);
        privateBytes = juce::ByteOrder::swapIfBigEndian(privateBytes);
        const std::size_t around = 8 + 8 + nameBytes;  // the zeros, the size and the name
        if (privateBytes > size - around)
            return std::nullopt;
        blob = size - around - static_cast<std::size_t>(privateBytes);
        // Both forms are built once, on first need. Comparing bytes means the host's tree is never
        // parsed here.
        static const std::array<juce::MemoryBlock, 2> written { privateData(false), privateData(true) };
        const char* zeros = bytes + blob;
        const char* tree = zeros + 8;
        const bool known = std::any_of(written.begin(), written.end(), [&](const juce::MemoryBlock& form) {
            return form.getSize() == privateBytes && std::memcmp(form.getData(), tree, form.getSize()) == 0;
        });
        if (!known || std::any_of(zeros, tree, [](char c) { return c != 0; }))
            return std::nullopt;
    }
    if (!Reactor::readsState(bytes, static_cast<int>(blob)))
        return std::nullopt;
    return juce::MemoryBlock(data, size);
}
} // namespace vst3
