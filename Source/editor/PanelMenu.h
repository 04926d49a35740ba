#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Panel;

// The preset menu: two ticked-as-needed sub-menus of eight presets each, item ID = index + 1,
// every menu given look. Built afresh at each opening.
juce::PopupMenu presetMenu(int currentPreset, bool english, juce::LookAndFeel* look);

// What the menu's result r does: nothing once the panel is gone or for a dismissal (0) or an
// unknown ID, otherwise preset r - 1.
void menuChosen(juce::Component::SafePointer<Panel> panel, int r);
