#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tele
{
// A brushed-metal plate: diagonal gradient around base, dark outline, bevel highlight on top.
void metal(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour base, float radius);

// A slotted screw head centred at (cx, cy); angle in radians from the x axis, clockwise on screen.
void screw(juce::Graphics& g, float cx, float cy, float angle);
} // namespace tele
