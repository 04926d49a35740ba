// libFuzzer target: arbitrary bytes as a saved state. The processor must absorb anything, keep
// every parameter inside its range and ignore a blob whose size or version it does not accept.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Plugin.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reactor reactor;
    juce::MemoryBlock before;
    reactor.getStateInformation(before);

    reactor.setStateInformation(data, static_cast<int>(size));

    std::int32_t version = 0;
    if (size >= 4)
        std::memcpy(&version, data, 4);  // little-endian machines only, like the blob itself
    const bool acceptable = (size == 392 && version == 1) || (size == 400 && version == 2);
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
    return 0;
}
