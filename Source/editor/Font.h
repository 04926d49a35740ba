#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tele
{
// The panel's one typeface: the default sans-serif in bold, heightDesignUnits tall, optionally
// squeezed horizontally. Every text of the panel goes through here, so a change of framework
// font API touches this one function.
juce::Font bold(float heightDesignUnits, float horizontalScale = 1.0f);
} // namespace tele
