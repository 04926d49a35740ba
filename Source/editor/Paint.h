#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/Scene.h"

namespace tele
{
// Which of the panel's drawing steps one call makes. The steps keep the one fixed order of the
// whole frame in every pass, so a backdrop followed by an overlay is the whole frame wherever
// no step of the overlay lies under a later step of the backdrop. Outside the whole frame, a
// knob, a cell, a section or a changing part whose area the clip misses is skipped.
enum class Pass
{
    whole,     // every step: the frame as the panel shows it
    backdrop,  // the steps that depend only on the size, the language and the control under the mouse
    overlay,   // the steps that read the values, the preset or the scope
};

// Draws the panel of scene in the 1060 x 690 design space; g's transform scales it.
void paintPanel(juce::Graphics& g, const Scene& scene, Pass pass);
} // namespace tele
