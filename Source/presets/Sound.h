#pragma once

#include <array>

#include <juce_core/juce_core.h>

namespace tq
{
// 96 real parameter values in index order: a complete sound.
using Snapshot = std::array<float, 96>;

// Preset n, 0 to 15, computed afresh on every call. Preset 0 is the parameter defaults.
Snapshot sound(int n);
} // namespace tq

// Display name of preset n, 0 to 15.
juce::String presetName(int n);
