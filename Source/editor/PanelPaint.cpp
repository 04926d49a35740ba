/*
 * Draws the panel from a scene, in one pass or as a backdrop and an overlay. One sequence of steps
 * serves all the passes: two flags pick the steps to make, and a clip test leaves out parts that
 * need no redraw. Static plates, labels and knob faces carry the fixed flag; value texts,
 * pointers, matrix plugs, the pad's dot and the scope trace carry the live one. A new step must
 * take the flag that matches what it reads, or a cached backdrop would show stale content.
 */
#include <cmath>

#include "Parameters.h"
#include "editor/Font.h"
#include "editor/Knob.h"
#include "editor/Labels.h"
#include "editor/Layout.h"
#include "editor/Metal.h"
#include "editor/Paint.h"
#include "editor/Palette.h"
#include "editor/Panel.h"
#include "editor/Regions.h"
#include "editor/Texts.h"

using namespace palette;

namespace tele
{
// The drawing order is fixed; later shapes cover earlier ones. Every step belongs to the
// backdrop (`fixed`) or to the overlay (`live`), and the whole frame makes them all.
void paintPanel(juce::Graphics& g, const Scene& scene, Pass pass)
{
    // The whole pass sets both flags, and each partial pass sets exactly one, so together the two
    // partial passes make each step once.
    const bool fixed = pass != Pass::overlay;
    const bool live = pass != Pass::backdrop;
    // Outside the whole frame, a part is skipped when the clip misses the area it draws in.
    const auto shows = [&](juce::Rectangle<int> area) { return pass == Pass::whole || g.clipRegionIntersects(area); };
    const bool english = scene.english;
    const auto& v = scene.values;

    // The rim is stroked along the edge of r itself, so it reaches half a unit outside r and
    // partly covers the dark outline that metal draws just inside.
    const auto plate = [&](juce::Rectangle<int> r, juce::Colour c) {
        tele::metal(g, r.toFloat(), c, 5.0f);
        g.setColour(rim);
        g.drawRoundedRectangle(r.toFloat(), 6.0f, 1.0f);
    };
    const auto textInBox = [&](const juce::String& text, juce::Rectangle<int> box, juce::Colour c, float height) {
        g.setColour(c);
        g.setFont(tele::bold(height));
        g.drawText(text, box, juce::Justification::centred, true);
    };

    if (fixed)
    {
        // Covers the entire clip, so it must come first: anything drawn earlier in this pass would
        // be lost.
        g.fillAll(ink);

        // Copper side rails with three grooves each.
        for (const auto& rail : { layout::leftRail, layout::rightRail })
        {
            tele::metal(g, rail, railMetal, 3.0f);
            g.setColour(railGroove);
            for (const int dx : { 2, 4, 7 })
                g.drawVerticalLine(static_cast<int>(rail.getX()) + dx, 2.0f, 688.0f);
        }

        // Logo: three ellipses turned about its centre. The turn is passed per stroke, so
        // nothing of it stays in the context.
        {
            juce::Path orbit;
            orbit.addEllipse(layout::logoOrbit);
            g.setColour(accent);
            // Angles in radians: a third and two thirds of a full turn, 120 and 240 degrees.
            for (const float turn : { 0.0f, 2.0943952f, 4.1887903f })
                g.strokePath(orbit, juce::PathStrokeType(1.8f),
                             juce::AffineTransform::rotation(turn, layout::logoCentre.x, layout::logoCentre.y));
            g.fillEllipse(layout::logoDot);
        }

        // Name plate.
        tele::metal(g, layout::namePlate, palette::namePlate, 4.0f);
        g.setColour(nameText);
        g.setFont(tele::bold(28.44f, 0.84f));
        // Fitted to a single line: a title too wide for the box is squeezed rather than wrapped.
        g.drawFittedText(tq::title, layout::titleBox, juce::Justification::centred, 1);
        tele::screw(g, 72.0f, 23.0f, -0.6f);
        tele::screw(g, 218.0f, 23.0f, 0.7f);

        // Language switch: the selected half gets a face of its own.
        plate(layout::languageArea, rim);
        // Drawn over the plate of the whole switch; the text on the accent face is then ink, and
        // on the other half bright, to stay readable.
        plate(english ? layout::enBox : layout::svBox, accent);
        textInBox("SV", layout::svBox, english ? textBright : ink, 13.0f);
        textInBox("EN", layout::enBox, english ? ink : textBright, 13.0f);

        textInBox(tq::familyLine, layout::familyBox, textSoft, 9.5f);

        // Preset strip.
        plate(layout::presetStrip, presetFace);
        textInBox("<", layout::previousBox, accent, 22.0f);
    }
    // A live step between fixed ones: with separate passes the name lands after the triangle and
    // buttons instead of before them, so the result stays the same only while it does not overlap
    // them.
    if (live && shows(layout::nameBox))
        textInBox(presetTitle(scene.preset), layout::nameBox, textBright, 17.0f);
    if (fixed)
    {
        {
            juce::Path triangle;
            triangle.addTriangle(layout::menuTriangle[0], layout::menuTriangle[1], layout::menuTriangle[2]);
            g.setColour(accent);
            g.fillPath(triangle);
        }
        textInBox(">", layout::nextBox, accent, 22.0f);

        plate(layout::mutateArea, rim);
        textInBox(tq::pick(tq::mutateText, english), layout::mutateArea, textSoft, 15.0f);
        plate(layout::resetArea, rim);
        textInBox(tq::pick(tq::resetText, english), layout::resetArea, textBright, 14.0f);

        for (int k = 0; k < 8; ++k)
        {
            if (!shows(layout::sectionPlate(k)))
                continue;
            const auto section = layout::sectionPlate(k).toFloat();
            const float fx = section.getX(), fy = section.getY();
            tele::metal(g, section, steel, 5.0f);
            tele::screw(g, fx + 9.0f, fy + 9.0f, 0.8f);
            tele::screw(g, fx + 279.0f, fy + 9.0f, -0.6f);
            textInBox(tq::pick(tq::sectionTitles[static_cast<size_t>(k)], english), layout::sectionTitle(k),
                      k % 2 == 0 ? accent : accentSoft, 14.0f);
            g.setColour(rim);
            g.drawHorizontalLine(layout::sectionY(k) + 29, fx + 12.0f, fx + 276.0f);
        }

        // Matrix frame and labels.
        plate(layout::matrixPlate, steel);
        textInBox(tq::pick(tq::matrixTitle, english), layout::matrixTitle, textBright, 15.0f);
        textInBox(tq::pick(tq::positiveLegend, english), layout::positiveLegend, accent, 12.0f);
        textInBox(tq::pick(tq::negativeLegend, english), layout::negativeLegend, accentSoft, 12.0f);
        // One index serves both axes: i names column i along the targets and row i along the
        // sources.
        for (int i = 0; i < 8; ++i)
        {
            textInBox(targetLabel(i, english), layout::columnLabel(i), textSoft, 12.0f);
            textInBox(juce::String::fromUTF8(tq::sources[static_cast<size_t>(i)]), layout::rowLabel(i), textSoft, 13.0f);
        }
    }

    for (int i = 0; i < tq::ix::controls; ++i)
    {
        if (!shows(layout::knobArea(i)))
            continue;
        const float value = v[static_cast<size_t>(i)];
        const auto centre = layout::knobCentre(i);
        if (fixed)
            textInBox(label(i, english), layout::knobLabel(i), textBright, 12.0f);
        if (live)
            textInBox(Panel::value(i, value), layout::knobValue(i), textSoft, 12.0f);
        // The face must precede the pointer, which lies on top of it. Hover colours the face here,
        // in a fixed step, so moving the mouse to another knob makes a stored backdrop out of
        // date.
        if (fixed)
            tele::knobFace(g, centre.x, centre.y, scene.hover == i ? accent : accentSoft);
        if (live)
            tele::knobPointer(g, centre.x, centre.y, value);
    }

    for (int p = tq::ix::matrix; p < tq::ix::count; ++p)
    {
        const auto cell = layout::cellArea(p);
        if (!shows(cell))
            continue;
        const auto fx = static_cast<float>(cell.getX()), fy = static_cast<float>(cell.getY());
        const float depth = v[static_cast<size_t>(p)];
        if (fixed)
        {
            // Plate, socket, hole and ring share the centre (fx + 21, fy + 21): 1 + 40 / 2, 7 + 28
            // / 2, 9 + 24 / 2 and 11 + 20 / 2 all give 21. Change an offset and its size together.
            tele::metal(g, { fx + 1.0f, fy + 1.0f, 40.0f, 40.0f }, cellPlate, 2.0f);
            g.setColour(scene.hover == p ? textBright : socket);
            g.fillEllipse(fx + 7.0f, fy + 7.0f, 28.0f, 28.0f);
            g.setColour(socketHole);
            g.fillEllipse(fx + 9.0f, fy + 9.0f, 24.0f, 24.0f);
            g.setColour(rim);
            g.drawEllipse(fx + 11.0f, fy + 11.0f, 20.0f, 20.0f, 1.2f);
        }
        // A depth of exactly zero means no connection: nothing is drawn and the empty socket from
        // the fixed steps shows.
        if (live && depth != 0.0f)
        {
            // The sign affects only colour and symbol, not size: a depth of -0.5 gives radius 8,
            // and 1 gives 11, still inside the hole's radius of 12.
            const float radius = 5.0f + 6.0f * std::abs(depth);
            const float cx = fx + 21.0f, cy = fy + 21.0f;
            const juce::Colour c = depth > 0.0f ? accent : negativeDepth;
            g.setGradientFill(juce::ColourGradient(c.brighter(0.6f), cx, cy, c.darker(0.48f), cx + radius, cy, true));
            g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
            textInBox(depth > 0.0f ? "+" : "-", cell, ink, 14.0f);
        }
    }

    // X/Y pad: grid, crosshair and dot from the pad's two parameters.
    const auto& pad = layout::padArea;
    if (fixed)
    {
        plate(pad, ink);
        g.setColour(rim);
        // Multiplying before dividing keeps rounding from adding up: a width of 100 would put
        // lines at 12, 25 and 37, not 12, 24 and 36.
        for (int k = 1; k <= 7; ++k)
            g.drawVerticalLine(pad.getX() + (pad.getWidth() * k) / 8, static_cast<float>(pad.getY() + 2),
                               static_cast<float>(pad.getBottom() - 2));
        for (const int y : layout::padGridRows)
            g.drawHorizontalLine(y, static_cast<float>(pad.getX() + 2), static_cast<float>(pad.getRight() - 2));
    }
    // Tested against padReach, not the pad, because at value 0 or 1 the dot is centred on an edge
    // and sticks out six units.
    if (live && shows(layout::padReach))
    {
        const int px = juce::roundToInt(static_cast<float>(pad.getWidth()) * v[tq::ix::padX]);
        // Measured up from the bottom edge, the same direction in which writePad reads the
        // pointer, so the dot sits under the mouse while dragging.
        const int py = juce::roundToInt(static_cast<float>(pad.getHeight()) * v[tq::ix::padY]);
        g.setColour(accentSoft.withAlpha(0.55f));
        g.drawVerticalLine(pad.getX() + px, static_cast<float>(pad.getY()), static_cast<float>(pad.getBottom()));
        g.drawHorizontalLine(pad.getBottom() - py, static_cast<float>(pad.getX()), static_cast<float>(pad.getRight()));
        g.setColour(accent);
        g.fillEllipse(static_cast<float>(pad.getX() - 6 + px), static_cast<float>(pad.getBottom() - 6 - py), 12.0f, 12.0f);
    }
    if (fixed)
        textInBox(tq::padCaption, layout::padCaption, accentSoft, 15.0f);

    if (live && shows(layout::hintBox))
    {
        const int h = scene.hover;
        // Only a matrix cell shows its name and depth here; with a knob or nothing under the mouse
        // (-1) the general hint appears.
        const juce::String hint = h >= tq::ix::matrix && h < tq::ix::count
            ? label(h, english) + "   " + Panel::value(h, v[static_cast<size_t>(h)])
            : tq::pick(tq::matrixHint, english);
        textInBox(hint, layout::hintBox, textBright, 13.0f);
    }

    // Scope: oldest sample at the left, newest at the right, unclamped.
    if (fixed)
        plate(layout::scopePlate, ink);
    // The area is worked out from the trace itself, since unclamped samples can carry the line
    // beyond the plate.
    if (live && shows(traceArea(scene.trace)))
    {
        juce::Path trace;
        for (size_t j = 0; j < scene.trace.size(); ++j)
        {
            // Each sample takes one unit of width, and the subtraction makes positive samples
            // rise, as y grows downwards.
            const juce::Point<float> p { layout::scopeLeft + static_cast<float>(j),
                                         layout::scopeMiddle - layout::scopeScale * scene.trace[j] };
            // The first point must open the sub-path; a lineTo on an empty path would start from
            // the origin and draw a stray line from the panel's corner.
            if (j == 0)
                trace.startNewSubPath(p);
            else
                trace.lineTo(p);
        }
        g.setColour(accent);
        g.strokePath(trace, juce::PathStrokeType(layout::traceWidth));
    }

    if (fixed)
        textInBox(tq::versionText, layout::versionBox, textSoft, 13.0f);
}
} // namespace tele
