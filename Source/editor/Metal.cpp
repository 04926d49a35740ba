/*
 * Paints a plate and a screw head as layered fills and strokes; each function leaves its last
 * colour set in the context, so callers must set their own before drawing on.
 */
#include "editor/Metal.h"

#include <algorithm>
#include <cmath>

namespace tele
{
void metal(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour base, float radius)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    juce::ColourGradient sheen(base.brighter(0.11f), x, y, base.darker(0.24f), x + w, y + h, false);
    sheen.addColour(0.46, base);
    g.setGradientFill(sheen);
    g.fillRoundedRectangle(r, radius);

    g.setColour(juce::Colours::black.withAlpha(0.82f));
    // The half-unit inset keeps the one-unit stroke inside r; max stops a rectangle under one unit
    // wide from getting a negative size.
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, std::max(0.0f, w - 1.0f), std::max(0.0f, h - 1.0f), radius, 1.0f);

    g.setColour(juce::Colour(0x66ede0bb));
    g.drawHorizontalLine(static_cast<int>(y + 1.0f), x + radius, x + w - radius);
}

void screw(juce::Graphics& g, float cx, float cy, float angle)
{
    g.setColour(juce::Colour(0x90000000));
    // One unit lower than the head, so only a crescent of shadow stays visible.
    g.fillEllipse(cx - 4.0f, cy - 3.0f, 8.0f, 8.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfffce7b4), cx - 2.0f, cy - 3.0f,
                                           juce::Colour(0xff55412b), cx + 2.0f, cy + 3.0f, false));
    g.fillEllipse(cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);

    const float dx = 3.0f * std::cos(angle), dy = 3.0f * std::sin(angle);
    g.setColour(juce::Colour(0xff362719));
    g.drawLine(cx - dx, cy - dy, cx + dx, cy + dy, 1.2f);
}
} // namespace tele
