#include "Plugin.h"

void Reactor::prepareToPlay(double, int) {}

void Reactor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}
