#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Panel.h"

// The next frame as a host gets it: a tick reads the processor, then the real panel paints
// itself with the software renderer, as hosts on Linux do, at scale times the design size.
inline juce::Image render(Panel& panel, float scale)
{
    panel.refresh();
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1060.0f * scale), juce::roundToInt(690.0f * scale), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    panel.paint(g);
    return image;
}

// Largest per-channel difference, ignoring alpha.
inline int distance(juce::Colour a, juce::Colour b)
{
    return std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()) });
}

// Brightest pixel (sum of channels) of the image in the square of radius pixels around the
// design point (x, y); fine strokes cover a whole pixel only somewhere near their centre line.
inline juce::Colour brightestNear(const juce::Image& image, float scale, float x, float y, int radius)
{
    const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
    juce::Colour best;
    int bestSum = -1;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            const auto c = image.getPixelAt(px + dx, py + dy);
            const int sum = c.getRed() + c.getGreen() + c.getBlue();
            if (sum > bestSum)
            {
                bestSum = sum;
                best = c;
            }
        }
    return best;
}

// The pixel that covers the design point (x, y).
inline juce::Colour at(const juce::Image& image, float scale, float x, float y)
{
    return image.getPixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

// Whether two images have the same pixels inside area (image pixels).
inline bool sameIn(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
