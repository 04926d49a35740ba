#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/Scene.h"

// The panel's backdrop pass kept as pixels: one image at the resolution of the device the
// panel is painted on, drawn again only when that device transform (up to whole pixels), the
// language or the control under the mouse changes. For the control under the mouse only the
// areas of the knobs or sockets that light up or go dark are drawn again.
class Backdrop
{
public:
    // Puts the backdrop of scene into g, the pixels the backdrop pass would draw there. Returns
    // false and draws nothing when g is not the framework's software renderer at an upright
    // scale, the only kind of context whose transform it can match.
    bool paint(juce::Graphics& g, const Scene& scene);

    // Memory the image takes, in bytes; 0 before the first paint and after release.
    size_t bytes() const;
    void release();

private:
    void drawAll(const Scene& scene, juce::Image::PixelFormat format);
    void drawAgain(juce::Rectangle<int> area, const Scene& scene);

    juce::Image layer;
    juce::AffineTransform transform;  // design units to the layer's pixels
    bool english = false;
    int hover = -1;
};
