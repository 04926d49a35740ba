#include "Plugin.h"

#include <cmath>

namespace
{
// Version 1 holds the version, the preset and the parameters; version 2 adds the language and
// the editor width. Version 3 is laid out as version 1 and is a sound alone: the bundle's host
// presets carry it, so that choosing one in a host's menu leaves the instance's language and
// width as they are, and its preset may be any of the sixteen.
constexpr int version1Bytes = 4 + 4 + 4 * tq::ix::count;  // 392, also version 3
constexpr int version2Bytes = version1Bytes + 4 + 4;      // 400
} // namespace

// The host sees one unnamed program; the panel's presets travel inside the state instead.
int Reactor::getNumPrograms() { return 1; }
int Reactor::getCurrentProgram() { return 0; }
void Reactor::setCurrentProgram(int) {}
const juce::String Reactor::getProgramName(int) { return {}; }
void Reactor::changeProgramName(int, const juce::String&) {}

// Layout, little-endian: int version 2, int preset, the 96 parameters as floats in real units,
// int language (1 English), int editor width. 400 bytes. Version 1 is the first 392.
void Reactor::getStateInformation(juce::MemoryBlock& block)
{
    juce::MemoryOutputStream out(block, false);
    out.writeInt(2);
    out.writeInt(currentPreset.load());
    for (float x : readParameters())
        out.writeFloat(x);
    out.writeInt(english.load() ? 1 : 0);
    out.writeInt(editorWidth.load());
}

bool Reactor::readsState(const void* data, int sizeInBytes)
{
    if (data == nullptr || (sizeInBytes != version1Bytes && sizeInBytes != version2Bytes))
        return false;
    const int version = static_cast<int>(juce::ByteOrder::littleEndianInt(data));
    return (sizeInBytes == version1Bytes && (version == 1 || version == 3))
           || (sizeInBytes == version2Bytes && version == 2);
}

void Reactor::setStateInformation(const void* data, int sizeInBytes)
{
    if (!readsState(data, sizeInBytes))
        return;
    juce::MemoryInputStream in(data, static_cast<size_t>(sizeInBytes), false);
    const int version = in.readInt();

    const int preset = in.readInt();
    currentPreset.exchange(juce::jmax(0, juce::jmin(version == 1 ? 7 : 15, preset)));

    for (auto* parameter : params)
    {
        const float x = in.readFloat();
        if (std::isfinite(x))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(x));
    }

    if (version == 2)
    {
        english.exchange(in.readInt() != 0);
        editorWidth.exchange(juce::jlimit(795, 2120, in.readInt()));
    }
}
