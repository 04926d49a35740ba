#pragma once

#include <juce_core/juce_core.h>

#include "presets/Sound.h"

// Caption of parameter index 0 to 95 in the panel's language: a control name, or for a matrix
// cell "SOURCE > TARGET".
juce::String label(int index, bool english);

// Name of matrix column t, 0 to 7, as the column labels show it.
juce::String targetLabel(int t, bool english);

// Display name of preset n, 0 to 15, as the preset strip and the menu show it.
juce::String presetTitle(int n);
