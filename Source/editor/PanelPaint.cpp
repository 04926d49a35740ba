#include <array>
#include <cmath>

#include "Plugin.h"
#include "editor/Font.h"
#include "editor/Knob.h"
#include "editor/Labels.h"
#include "editor/Layout.h"
#include "editor/Metal.h"
#include "editor/Panel.h"
#include "editor/Texts.h"
#include "presets/Sound.h"
#include "presets/Tables.h"

// One whole frame, every frame: nothing is cached, and everything shown is read from the
// processor here. The drawing order is fixed; later shapes cover earlier ones.
void Panel::paint(juce::Graphics& g)
{
    const bool english = processor.english.load();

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

    g.fillAll(ink);

    // Copper side rails with three grooves each.
    for (const int x0 : { 0, 1051 })
    {
        tele::metal(g, { static_cast<float>(x0), 0.0f, 9.0f, 690.0f }, juce::Colour(0xff714731), 3.0f);
        g.setColour(juce::Colour(0x40ffca89));
        for (const int dx : { 2, 4, 7 })
            g.drawVerticalLine(x0 + dx, 2.0f, 688.0f);
    }

    // Logo: three ellipses turned about (40, 35). The turn is passed per stroke, so nothing
    // of it stays in the context.
    {
        juce::Path orbit;
        orbit.addEllipse(16.0f, 26.0f, 48.0f, 18.0f);
        g.setColour(accent);
        for (const float turn : { 0.0f, 2.0943952f, 4.1887903f })
            g.strokePath(orbit, juce::PathStrokeType(1.8f), juce::AffineTransform::rotation(turn, 40.0f, 35.0f));
        g.fillEllipse(37.0f, 32.0f, 6.0f, 6.0f);
    }

    // Name plate.
    tele::metal(g, { 64.0f, 5.0f, 162.0f, 36.0f }, juce::Colour(0xffcca96d), 4.0f);
    g.setColour(juce::Colour(0xff28251e));
    g.setFont(tele::bold(28.44f, 0.84f));
    g.drawFittedText(tq::title, { 78, 6, 134, 34 }, juce::Justification::centred, 1);
    tele::screw(g, 72.0f, 23.0f, -0.6f);
    tele::screw(g, 218.0f, 23.0f, 0.7f);

    // Language switch: the selected half gets a face of its own.
    const juce::Rectangle<int> svBox { 233, 14, 34, 26 }, enBox { 267, 14, 34, 26 };
    plate(languageArea, rim);
    plate(english ? enBox : svBox, accent);
    textInBox("SV", svBox, english ? textBright : ink, 13.0f);
    textInBox("EN", enBox, english ? ink : textBright, 13.0f);

    textInBox(tq::familyLine, { 64, 41, 240, 17 }, textSoft, 9.5f);

    // Preset strip.
    plate({ 310, 15, 440, 40 }, juce::Colour(0xff171713));
    textInBox("<", { 310, 15, 48, 40 }, accent, 22.0f);
    textInBox(presetName(processor.currentPreset.load()), { 357, 15, 309, 40 }, textBright, 17.0f);
    {
        juce::Path triangle;
        triangle.addTriangle(673.0f, 32.0f, 685.0f, 32.0f, 679.0f, 39.0f);
        g.setColour(accent);
        g.fillPath(triangle);
    }
    textInBox(">", { 702, 15, 48, 40 }, accent, 22.0f);

    plate(layout::mutateArea, rim);
    textInBox(tq::pick(tq::mutateText, english), layout::mutateArea, textSoft, 15.0f);
    plate(layout::resetArea, rim);
    textInBox(tq::pick(tq::resetText, english), layout::resetArea, textBright, 14.0f);

    for (int k = 0; k < 8; ++k)
    {
        const int x = layout::sectionX(k), y = layout::sectionY(k);
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        tele::metal(g, { fx, fy, 288.0f, 136.0f }, juce::Colour(0xff45463e), 5.0f);
        tele::screw(g, fx + 9.0f, fy + 9.0f, 0.8f);
        tele::screw(g, fx + 279.0f, fy + 9.0f, -0.6f);
        textInBox(tq::pick(tq::sectionTitles[static_cast<size_t>(k)], english), { x + 15, y + 5, 151, 23 },
                  k % 2 == 0 ? accent : accentSoft, 14.0f);
        g.setColour(rim);
        g.drawHorizontalLine(y + 29, fx + 12.0f, fx + 276.0f);
    }

    // Matrix frame and labels.
    plate({ 310, 74, 440, 599 }, juce::Colour(0xff45463e));
    textInBox(tq::pick(tq::matrixTitle, english), { 320, 80, 171, 24 }, textBright, 15.0f);
    textInBox(tq::pick(tq::positiveLegend, english), { 532, 80, 96, 24 }, accent, 12.0f);
    textInBox(tq::pick(tq::negativeLegend, english), { 628, 80, 106, 24 }, accentSoft, 12.0f);
    for (int i = 0; i < 8; ++i)
    {
        textInBox(targetLabel(i, english), { 393 + 42 * i, 111, 42, 30 }, textSoft, 12.0f);
        textInBox(juce::String::fromUTF8(tq::sources[static_cast<size_t>(i)]), { 319, 143 + 42 * i, 70, 42 },
                  textSoft, 13.0f);
    }

    // One read per parameter, so a knob, its cell and the hint line agree within the frame.
    tq::Snapshot v {};
    for (size_t j = 0; j < v.size(); ++j)
        v[j] = processor.params[j]->get();

    for (int i = 0; i < 32; ++i)
    {
        const int x = layout::knobX(i), r = layout::knobRow(i);
        const float value = v[static_cast<size_t>(i)];
        textInBox(label(i, english), { x, 113 + 143 * r, 69, 18 }, textBright, 12.0f);
        textInBox(Panel::value(i, value), { x, 186 + 143 * r, 69, 18 }, textSoft, 12.0f);
        tele::knob(g, static_cast<float>(x + 34), static_cast<float>(158 + 143 * r), value,
                   hoverIndex == i ? accent : accentSoft);
    }

    for (int p = 32; p < 96; ++p)
    {
        const int X = layout::cellX(p), Y = layout::cellY(p);
        const auto fx = static_cast<float>(X), fy = static_cast<float>(Y);
        const float depth = v[static_cast<size_t>(p)];
        tele::metal(g, { fx + 1.0f, fy + 1.0f, 40.0f, 40.0f }, juce::Colour(0xff302f29), 2.0f);
        g.setColour(hoverIndex == p ? textBright : juce::Colour(0xffb49a6c));
        g.fillEllipse(fx + 7.0f, fy + 7.0f, 28.0f, 28.0f);
        g.setColour(juce::Colour(0xff15130f));
        g.fillEllipse(fx + 9.0f, fy + 9.0f, 24.0f, 24.0f);
        g.setColour(rim);
        g.drawEllipse(fx + 11.0f, fy + 11.0f, 20.0f, 20.0f, 1.2f);
        if (depth != 0.0f)
        {
            const float radius = 5.0f + 6.0f * std::abs(depth);
            const float cx = fx + 21.0f, cy = fy + 21.0f;
            const juce::Colour c = depth > 0.0f ? accent : juce::Colour(0xffbcc9ae);
            g.setGradientFill(juce::ColourGradient(c.brighter(0.6f), cx, cy, c.darker(0.48f), cx + radius, cy, true));
            g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
            textInBox(depth > 0.0f ? "+" : "-", { X, Y, 42, 42 }, ink, 14.0f);
        }
    }

    // X/Y pad: grid, crosshair and dot from parameters 30 and 31.
    plate(padArea, ink);
    g.setColour(rim);
    for (int k = 1; k <= 7; ++k)
        g.drawVerticalLine(386 + (332 * k) / 8, 509.0f, 642.0f);
    for (const int y : { 541, 575, 609 })
        g.drawHorizontalLine(y, 388.0f, 716.0f);
    {
        const int px = juce::roundToInt(332.0f * v[30]), py = juce::roundToInt(137.0f * v[31]);
        g.setColour(accentSoft.withAlpha(0.55f));
        g.drawVerticalLine(386 + px, 507.0f, 644.0f);
        g.drawHorizontalLine(644 - py, 386.0f, 718.0f);
        g.setColour(accent);
        g.fillEllipse(static_cast<float>(380 + px), static_cast<float>(638 - py), 12.0f, 12.0f);
    }
    textInBox(tq::padCaption, { 318, 558, 64, 28 }, accentSoft, 15.0f);

    const juce::String hint = hoverIndex > 31 && hoverIndex < 96
        ? label(hoverIndex, english) + "   " + Panel::value(hoverIndex, v[static_cast<size_t>(hoverIndex)])
        : tq::pick(tq::matrixHint, english);
    textInBox(hint, { 316, 478, 428, 27 }, textBright, 13.0f);

    // Scope: oldest sample at x 28, newest at 283; the ring is read once per slot, unclamped.
    plate({ 12, 649, 288, 40 }, ink);
    {
        const std::uint32_t n = processor.scopePos.load();
        const std::uint32_t oldest = (n + 3u) / 4u;
        juce::Path trace;
        for (std::uint32_t j = 0; j < 256u; ++j)
        {
            const float sample = processor.scope[(oldest + j) % 256u].load(std::memory_order_relaxed);
            const juce::Point<float> p { static_cast<float>(28u + j), 669.0f - 19.0f * sample };
            if (j == 0)
                trace.startNewSubPath(p);
            else
                trace.lineTo(p);
        }
        g.setColour(accent);
        g.strokePath(trace, juce::PathStrokeType(1.4f));
    }

    textInBox(tq::versionText, { 760, 650, 288, 36 }, textSoft, 13.0f);
}
