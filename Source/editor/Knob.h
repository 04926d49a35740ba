#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tele
{
// A turned-metal knob centred at (cx, cy), in two parts drawn one after the other: the face
// (tick scale in scaleColour, shadow, skirt, body, knurled ring and cap) and the pointer for
// value (0 to 1) over 280.75 degrees with the gap at the bottom.
void knobFace(juce::Graphics& g, float cx, float cy, juce::Colour scaleColour);
void knobPointer(juce::Graphics& g, float cx, float cy, float value);
} // namespace tele
