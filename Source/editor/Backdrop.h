#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/Scene.h"

// The panel's backdrop pass kept as pixels: one opaque image at the resolution of the device
// the panel is painted on, drawn with the exact transform of the context that first needs it
// (a float transform moved by whole pixels rounds differently) and reaching from that
// context's origin to the panel's far corner. Contexts whose transform differs from it by
// whole pixels, as a host's repaints of parts of the window do, get its rows copied. It is
// drawn again for another size or scale and on the language switch; for another control under
// the mouse only the areas of the knobs or sockets that light up or go dark are drawn again.
class Backdrop
{
public:
    // Puts the backdrop of scene into g, the pixels the backdrop pass would leave there. Returns
    // false and draws nothing where it cannot match them: not the framework's software
    // renderer, a rotated or mirrored transform, a clip of another shape than rectangles or
    // reaching past the panel, or a panel that starts left of or above the context's origin
    // with no layer to reuse.
    bool paint(juce::Graphics& g, const Scene& scene);

    // Memory the image takes, in bytes; 0 before the first paint. It goes with the backdrop.
    size_t bytes() const;

private:
    void drawAll(const Scene& scene, juce::Image::PixelFormat format);
    void drawAgain(juce::Rectangle<int> area, const Scene& scene);

    juce::Image layer;
    juce::AffineTransform transform;  // design units to the layer's pixels
    bool english = false;
    int hover = -1;
};
