#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry of the 1060 x 690 design space. Every rectangle the panel draws or hit-tests is
// derived here, so drawing and mouse handling can never disagree.
namespace layout
{
constexpr int width = 1060;   // designUnits
constexpr int height = 690;   // designUnits
constexpr double aspect = 1.536231884057971;  // width / height

// Section k, 0 to 7: even k on the left, odd k on the right, two per row.
constexpr int sectionX(int k) { return k % 2 == 0 ? 12 : 760; }
constexpr int sectionY(int k) { return 74 + 143 * (k / 2); }

// Knob of parameter i, 0 to 31: left edge of its 69-unit column and its row 0 to 3.
constexpr int knobX(int i) { return (i % 8 < 4 ? 18 : 766) + 69 * (i % 4); }
constexpr int knobRow(int i) { return i / 8; }
inline juce::Rectangle<int> knobArea(int i) { return { knobX(i), 113 + 143 * knobRow(i), 69, 95 }; }

// Matrix cell of parameter p, 32 to 95: rows are sources, columns are targets.
constexpr int cellX(int p) { return 393 + 42 * (p % 8); }
constexpr int cellY(int p) { return 143 + 42 * ((p - 32) / 8); }
inline juce::Rectangle<int> cellArea(int p) { return { cellX(p), cellY(p), 42, 42 }; }

// Top bar, y 15 to 54 inclusive.
inline const juce::Rectangle<int> previousArea { 310, 15, 45, 40 };  // x 310 to 354
inline const juce::Rectangle<int> nameArea { 355, 15, 350, 40 };     // x 355 to 704
inline const juce::Rectangle<int> nextArea { 705, 15, 45, 40 };      // x 705 to 749
inline const juce::Rectangle<int> mutateArea { 770, 15, 131, 40 };   // x 770 to 900
inline const juce::Rectangle<int> resetArea { 913, 15, 133, 40 };    // x 913 to 1045
} // namespace layout

namespace layout
{
// The knob or matrix cell under point p (design units): its parameter index, or -1. The areas
// are disjoint, so the first match is the only one.
inline int controlAt(juce::Point<int> p)
{
    for (int j = 0; j < 32; ++j)
        if (knobArea(j).contains(p))
            return j;
    for (int j = 32; j < 96; ++j)
        if (cellArea(j).contains(p))
            return j;
    return -1;
}
} // namespace layout
