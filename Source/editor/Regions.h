#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/Scene.h"

// Where on the panel a change of its scene shows, in design units. Each area holds every pixel
// its part draws, antialiasing included, so repainting the areas that changed between two
// scenes gives the pixels of painting the whole second one.

// The stroked scope trace: a trace of any samples, however far out of its plate. Non-finite
// samples give the whole panel.
juce::Rectangle<int> traceArea(const std::array<float, tq::Scope::slots>& trace);

// The knob or matrix socket that lights up under the mouse at control index (-1: none).
juce::Rectangle<int> hoverArea(int index);

// Everything that differs between the frames of two scenes. The scope's trace is always
// among it.
juce::RectangleList<int> changes(const Scene& before, const Scene& after);
