// libFuzzer target: arbitrary bytes as a saved state, twice. As the blob: the processor must
// absorb anything, keep every parameter inside its range and ignore a blob whose size or version
// it does not accept. As the StateString property a host hands back: the boundary lets a text
// reach the client's decoder only when it is the client's own encoding of some block, and that
// block then goes the blob's way; the client's encoding of the bytes must always get through,
// and the plug-in's own encoder must write the same text.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Plugin.h"
#include "formats/lv2/StateText.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

namespace
{
void restoreBlob(const void* data, std::size_t size)
{
    Reactor reactor;
    juce::MemoryBlock before;
    reactor.getStateInformation(before);

    reactor.setStateInformation(data, static_cast<int>(size));

    std::int32_t version = 0;
    if (size >= 4)
        std::memcpy(&version, data, 4);  // little-endian machines only, like the blob itself
    const bool acceptable = (size == 392 && (version == 1 || version == 3)) || (size == 400 && version == 2);
    juce::MemoryBlock after;
    reactor.getStateInformation(after);
    fuzzCheck(acceptable || after == before, "a rejected blob changed the state");
    fuzzCheck(after.getSize() == 400, "a saved blob is 400 bytes");

    for (int i = 0; i < 96; ++i)
    {
        const float x = reactor.params[static_cast<std::size_t>(i)]->get();
        fuzzCheck(std::isfinite(x) && x >= (i < 32 ? 0.0f : -1.0f) && x <= 1.0f, "parameter out of range");
    }
    const int preset = reactor.currentPreset.load();
    const int width = reactor.editorWidth.load();
    fuzzCheck(preset >= 0 && preset <= 15, "preset out of range");
    fuzzCheck(width >= 795 && width <= 2120, "width out of range");

    // Whatever was accepted must survive its own round trip.
    Reactor copy;
    copy.setStateInformation(after.getData(), static_cast<int>(after.getSize()));
    juce::MemoryBlock again;
    copy.getStateInformation(again);
    fuzzCheck(std::memcmp(again.getData(), after.getData(), 8) == 0
                  && std::memcmp(static_cast<const char*>(again.getData()) + 392,
                                 static_cast<const char*>(after.getData()) + 392, 8) == 0,
              "preset, language or width lost in a round trip");
}

void restoreText(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!guard::readableStateText(bytes, size))
        return;  // the boundary refuses it before anything is decoded

    // What the client's restore does with the property next.
    const juce::String text(bytes, size);
    juce::MemoryBlock block;
    block.fromBase64Encoding(text);
    fuzzCheck(block.getSize() <= size, "a readable text decoded to more bytes than it has");
    fuzzCheck(block.toBase64Encoding() == text, "a readable text is not the client's encoding of its block");
    restoreBlob(block.getData(), block.getSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    restoreBlob(data, size);
    restoreText(data, size);

    const juce::String encoded = juce::MemoryBlock(data, size).toBase64Encoding();
    fuzzCheck(guard::readableStateText(encoded.toRawUTF8(), encoded.getNumBytesAsUTF8() + 1),
              "the client's own encoding was refused");
    fuzzCheck(guard::stateText(data, size) == encoded.toStdString(), "our encoding differs from the client's");
    return 0;
}
