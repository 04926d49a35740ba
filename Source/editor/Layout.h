#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry of the 1060 x 690 design space, in design units, origin top left, y downwards.
// Every rectangle the panel draws or hit-tests is here, so drawing and mouse handling can never
// disagree. Where a painted box and the area that takes its clicks differ, both are given.
namespace layout
{
constexpr int width = 1060;
constexpr int height = 690;
constexpr double aspect = 1.536231884057971;  // width / height

// Background and header.
inline const juce::Rectangle<float> leftRail { 0.0f, 0.0f, 9.0f, 690.0f };
inline const juce::Rectangle<float> rightRail { 1051.0f, 0.0f, 9.0f, 690.0f };
inline const juce::Rectangle<float> logoOrbit { 16.0f, 26.0f, 48.0f, 18.0f };  // turned about its centre
inline const juce::Point<float> logoCentre { 40.0f, 35.0f };
inline const juce::Rectangle<float> logoDot { 37.0f, 32.0f, 6.0f, 6.0f };
inline const juce::Rectangle<float> namePlate { 64.0f, 5.0f, 162.0f, 36.0f };
inline const juce::Rectangle<int> titleBox { 78, 6, 134, 34 };
inline const juce::Rectangle<int> familyBox { 64, 41, 240, 17 };

// The SV / EN switch: a press left of its middle (x < 267) selects Swedish, from it English.
inline const juce::Rectangle<int> languageArea { 231, 12, 72, 30 };
inline const juce::Rectangle<int> svBox { 233, 14, 34, 26 };
inline const juce::Rectangle<int> enBox { 267, 14, 34, 26 };
constexpr int englishFrom = 231 + 72 / 2;

// Preset strip, y 15 to 54. The arrows' painted boxes reach a few units into the name's box;
// the areas that take the clicks split the strip without overlap instead.
inline const juce::Rectangle<int> presetStrip { 310, 15, 440, 40 };
inline const juce::Rectangle<int> previousBox { 310, 15, 48, 40 };  // painted "<"
inline const juce::Rectangle<int> nameBox { 357, 15, 309, 40 };     // painted preset name
inline const juce::Rectangle<int> nextBox { 702, 15, 48, 40 };      // painted ">"
inline const juce::Rectangle<int> previousArea { 310, 15, 45, 40 }; // x 310 to 354
inline const juce::Rectangle<int> nameArea { 355, 15, 350, 40 };    // x 355 to 704: opens the menu
inline const juce::Rectangle<int> nextArea { 705, 15, 45, 40 };     // x 705 to 749
inline const juce::Point<float> menuTriangle[3] { { 673.0f, 32.0f }, { 685.0f, 32.0f }, { 679.0f, 39.0f } };
inline const juce::Rectangle<int> mutateArea { 770, 15, 131, 40 };  // painted and hit alike
inline const juce::Rectangle<int> resetArea { 913, 15, 133, 40 };   // painted and hit alike

// Section k, 0 to 7: even k on the left, odd k on the right, two per row.
constexpr int sectionX(int k) { return k % 2 == 0 ? 12 : 760; }
constexpr int sectionY(int k) { return 74 + 143 * (k / 2); }
inline juce::Rectangle<int> sectionPlate(int k) { return { sectionX(k), sectionY(k), 288, 136 }; }
inline juce::Rectangle<int> sectionTitle(int k) { return { sectionX(k) + 15, sectionY(k) + 5, 151, 23 }; }

// Knob of parameter i, 0 to 31: a 69-unit column and a row 0 to 3.
constexpr int knobX(int i) { return (i % 8 < 4 ? 18 : 766) + 69 * (i % 4); }
constexpr int knobRow(int i) { return i / 8; }
inline juce::Rectangle<int> knobLabel(int i) { return { knobX(i), 113 + 143 * knobRow(i), 69, 18 }; }
inline juce::Rectangle<int> knobValue(int i) { return { knobX(i), 186 + 143 * knobRow(i), 69, 18 }; }
inline juce::Point<float> knobCentre(int i)
{
    return { static_cast<float>(knobX(i) + 34), static_cast<float>(158 + 143 * knobRow(i)) };
}
// From the top of the caption to just under the value text.
inline juce::Rectangle<int> knobArea(int i) { return { knobX(i), 113 + 143 * knobRow(i), 69, 95 }; }

// Matrix: rows are sources, columns are targets; cell of parameter p, 32 to 95.
inline const juce::Rectangle<int> matrixPlate { 310, 74, 440, 599 };
inline const juce::Rectangle<int> matrixTitle { 320, 80, 171, 24 };
inline const juce::Rectangle<int> positiveLegend { 532, 80, 96, 24 };
inline const juce::Rectangle<int> negativeLegend { 628, 80, 106, 24 };
inline juce::Rectangle<int> columnLabel(int t) { return { 393 + 42 * t, 111, 42, 30 }; }
inline juce::Rectangle<int> rowLabel(int s) { return { 319, 143 + 42 * s, 70, 42 }; }
constexpr int cellX(int p) { return 393 + 42 * (p % 8); }
constexpr int cellY(int p) { return 143 + 42 * ((p - 32) / 8); }
inline juce::Rectangle<int> cellArea(int p) { return { cellX(p), cellY(p), 42, 42 }; }
inline const juce::Rectangle<int> hintBox { 316, 478, 428, 27 };

// X/Y pad: X grows to the right, Y upwards from the bottom edge.
inline const juce::Rectangle<int> padArea { 386, 507, 332, 137 };
inline constexpr int padGridRows[3] { 541, 575, 609 };  // the columns are eighths of the width
inline const juce::Rectangle<int> padCaption { 318, 558, 64, 28 };
// Everything the crosshair and the dot can cover: the dot's 6-unit radius reaches past the
// pad's edges, and a unit more holds its antialiased rim.
inline const juce::Rectangle<int> padReach { 379, 500, 346, 151 };

// Scope: the trace runs from x 28 to 283 about the line y 669, 19 units for full scale.
inline const juce::Rectangle<int> scopePlate { 12, 649, 288, 40 };
constexpr float scopeLeft = 28.0f;
constexpr float scopeMiddle = 669.0f;
constexpr float scopeScale = 19.0f;
constexpr float traceWidth = 1.4f;
// How far the stroked trace can reach past its points: a mitred joint stops at three widths
// past the stroke's edge, and a unit more holds the antialiased rim.
constexpr float traceReach = 0.5f * traceWidth + 3.0f * traceWidth + 1.0f;

inline const juce::Rectangle<int> versionBox { 760, 650, 288, 36 };

// The knob or matrix cell under point p: its parameter index, or -1. The areas are disjoint, so
// the first match is the only one.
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
