#include "Plugin.h"

#include <cmath>

// The host sees one unnamed program; the panel's presets travel inside the state instead.
int Reactor::getNumPrograms() { return 1; }
int Reactor::getCurrentProgram() { return 0; }
void Reactor::setCurrentProgram(int) {}
const juce::String Reactor::getProgramName(int) { return {}; }
void Reactor::changeProgramName(int, const juce::String&) {}

// Layout, little-endian: int version 2, int preset, 96 floats in real units,
// int language (1 English), int editor width. 400 bytes. Version 1 is the first 392.
void Reactor::getStateInformation(juce::MemoryBlock& block)
{
    juce::MemoryOutputStream out(block, false);
    out.writeInt(2);
    out.writeInt(currentPreset.load());
    std::array<float, 96> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = params[i]->get();
    for (float x : values)
        out.writeFloat(x);
    out.writeInt(english.load() ? 1 : 0);
    out.writeInt(editorWidth.load());
}

void Reactor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || (sizeInBytes != 392 && sizeInBytes != 400))
        return;
    juce::MemoryInputStream in(data, static_cast<size_t>(sizeInBytes), false);
    const int version = in.readInt();
    if (!((sizeInBytes == 392 && version == 1) || (sizeInBytes == 400 && version == 2)))
        return;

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
