#pragma once

#include <cstddef>
#include <optional>

#include <juce_core/juce_core.h>

namespace vst3
{
// The framework's VST3 wrapper saves the processor's state blob followed by a trailer of its
// own: eight zero bytes, its private data (a value tree holding the bypass), the private
// data's size in eight bytes and the text "JUCEPrivateData". On restore it trusts that size,
// and reads its value tree, as they come: a size beyond the stream reads outside it, and a
// damaged tree can ask for any amount of memory.
//
// The chunk as a host hands it back, checked: the same bytes when they are a blob the
// processor reads, alone or followed by a trailer holding private data exactly as the
// wrapper writes it; nothing otherwise, and then nothing of the instance may change.
std::optional<juce::MemoryBlock> checkedChunk(const void* data, std::size_t size);

// No state of ours is longer; a stream that goes on past this is not one.
constexpr std::size_t longestChunk = 64 * 1024;
} // namespace vst3
