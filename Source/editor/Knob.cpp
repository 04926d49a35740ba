/*
 * Paints a knob from back to front, each layer covering part of the one before, so the order of
 * the calls matters. Face and pointer share the skirt radius, the polar helper and the same sweep
 * of 4.9 radians, so a change of the sweep must be made in both.
 */
#include "editor/Knob.h"

#include <cmath>

namespace tele
{
namespace
{
constexpr float skirt = 21.33f;  // designUnits

// Angles are radians, 0 straight up, positive clockwise on screen.
juce::Point<float> polar(float cx, float cy, float angle, float distance)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 gives the point straight
    // above the centre.
    return { cx + distance * std::sin(angle), cy - distance * std::cos(angle) };
}

void disc(juce::Graphics& g, float cx, float cy, float radius, juce::Colour light, juce::Colour dark)
{
    // Lit from the upper left: the gradient runs from (-0.47, -0.72) to (+0.5, +0.72) radii.
    g.setGradientFill(juce::ColourGradient(light, cx - 0.47f * radius, cy - 0.72f * radius,
                                           dark, cx + 0.5f * radius, cy + 0.72f * radius, false));
    g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}
} // namespace

void knobFace(juce::Graphics& g, float cx, float cy, juce::Colour scaleColour)
{
    g.setColour(scaleColour);
    for (int j = 0; j <= 20; ++j)
    {
        // Tick 0 lies at -2.45, tick 10 straight up and tick 20 at 2.45; every fifth is longer and
        // thicker.
        const float angle = static_cast<float>(j) * 4.9f / 20.0f - 2.45f;
        const bool major = j % 5 == 0;
        g.drawLine(juce::Line<float>(polar(cx, cy, angle, 22.68f), polar(cx, cy, angle, major ? 27.0f : 24.57f)),
                   major ? 1.55f : 0.85f);
    }

    // The half-transparent shadow sits 1 unit right and 3 down, and the skirt drawn next leaves
    // only its edge showing.
    g.setColour(juce::Colour(0x80000000));
    g.fillEllipse(cx - skirt + 1.0f, cy - skirt + 3.0f, 2.0f * skirt, 2.0f * skirt);

    disc(g, cx, cy, skirt, juce::Colour(0xffc7af84), juce::Colour(0xff16130f));
    disc(g, cx, cy, 0.93f * skirt, juce::Colour(0xff615b51), juce::Colour(0xff100f0e));

    juce::Path ring;
    for (int k = 0; k < 80; ++k)
    {
        const float phi = static_cast<float>(k) * juce::MathConstants<float>::twoPi / 80.0f;
        // The cosine makes ten lobes of eight points each, with radii from 0.775 to 0.865 of the
        // skirt.
        const auto p = polar(cx, cy, phi, (0.82f + 0.045f * std::cos(10.0f * phi)) * skirt);
        if (k == 0)
            ring.startNewSubPath(p);
        else
            ring.lineTo(p);
    }
    ring.closeSubPath();
    g.setColour(juce::Colour(0xff201d18));
    g.fillPath(ring);
    g.setColour(juce::Colour(0xff796d5d));
    g.strokePath(ring, juce::PathStrokeType(0.9f));

    disc(g, cx, cy, 0.69f * skirt, juce::Colour(0xff554f46), juce::Colour(0xff161411));
}

void knobPointer(juce::Graphics& g, float cx, float cy, float value)
{
    // The same sweep as the ticks: 0.75 gives 1.225, the angle of tick 15. The value is not
    // clamped here.
    const float pointer = 4.9f * value - 2.45f;
    g.setColour(juce::Colour(0xfff6e8c6));
    g.drawLine(juce::Line<float>(polar(cx, cy, pointer, 0.23f * skirt), polar(cx, cy, pointer, 0.95f * skirt)),
               0.11f * skirt);
}
} // namespace tele
