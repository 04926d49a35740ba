#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tele
{
// One turned-metal knob centred at (cx, cy): tick scale in scaleColour, skirt, body, knurled
// ring, cap and a pointer for value (0 to 1) over 280.75 degrees with the gap at the bottom.
void knob(juce::Graphics& g, float cx, float cy, float value, juce::Colour scaleColour);
} // namespace tele
