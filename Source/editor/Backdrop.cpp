#include "editor/Backdrop.h"

#include <cmath>
#include <cstring>

#include "editor/Layout.h"
#include "editor/Paint.h"
#include "editor/Regions.h"

namespace
{
using RendererState = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<RendererState>::RectangleListRegion;

// The software renderer tells neither its transform, nor its target, nor its clip; its state,
// which a class derived from it can reach, holds all three. The framework's own headers declare
// them, and a context of any other kind gets the whole frame.
struct StateOf : juce::LowLevelGraphicsSoftwareRenderer
{
    static RendererState& of(juce::LowLevelGraphicsSoftwareRenderer& context)
    {
        return *(context.*(&StateOf::stack));
    }
};

bool upright(const juce::AffineTransform& t)
{
    return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && t.mat11 > 0.0f;
}

// Whether a and b draw the panel at the same scale and at positions whole pixels apart: a
// context whose origin lies elsewhere adds the difference in single precision, which may round
// it by a fraction of a pixel's thousandth.
bool wholePixelsApart(const juce::AffineTransform& a, const juce::AffineTransform& b)
{
    const auto whole = [](float d) { return std::abs(d - std::round(d)) < 1.0e-3f; };
    return a.mat00 == b.mat00 && a.mat11 == b.mat11 && whole(a.mat02 - b.mat02) && whole(a.mat12 - b.mat12);
}

// The pixels of the panel's bounds under t: the clip a framework paint gives the panel.
juce::Rectangle<int> panelPixels(const juce::AffineTransform& t)
{
    return juce::Rectangle<int>(0, 0, layout::width, layout::height).transformedBy(t);
}

// Copies the layer's rows into the target, shifted by whole pixels, where the clip's
// rectangles and the panel meet; the layer is opaque, so its pixels replace the target's.
void copy(juce::Image::BitmapData& to, const RectangleClip& clip, const juce::Image& layer, juce::Rectangle<int> panel,
          juce::Point<int> shift)
{
    const auto placed = (panel + shift).getIntersection({ to.width, to.height });
    const juce::Image::BitmapData from(layer, juce::Image::BitmapData::readOnly);
    for (const auto& rectangle : clip.clip)
    {
        const auto r = rectangle.getIntersection(placed);
        const auto bytes = static_cast<size_t>(r.getWidth() * from.pixelStride);
        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::memcpy(to.getPixelPointer(r.getX(), y), from.getPixelPointer(r.getX() - shift.x, y - shift.y), bytes);
    }
}
} // namespace

bool Backdrop::paint(juce::Graphics& g, const Scene& scene)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr)
        return false;
    auto& state = StateOf::of(*software);
    if (state.clip == nullptr)
        return true;  // nothing shows
    // A clip of another shape than rectangles (a path's, an image's) blends the frame's steps
    // one by one at its soft edges: only the whole frame gives those pixels. So does a target
    // whose pixels are laid out otherwise than the layer's.
    const auto device = state.transform.getTransform();
    const auto format = state.image.getFormat();
    const auto* rectangles = dynamic_cast<const RectangleClip*>(state.clip.get());
    juce::Image::BitmapData target(state.image, juce::Image::BitmapData::readWrite);
    const int stride = format == juce::Image::ARGB ? 4 : format == juce::Image::RGB ? 3 : 0;
    if (rectangles == nullptr || !upright(device) || target.pixelStride != stride)
        return false;
    // The layer holds the panel as a paint clipped to it draws it, as the framework's are;
    // outside the panel the whole frame would fill its clip with ink.
    if (!panelPixels(device).contains(rectangles->getClipBounds()))
        return false;

    // A layer for another size or scale is drawn again with this context's transform, to the
    // bit: its origin must be the layer's, so the panel may not start left of it or above it.
    if (layer.isNull() || !wholePixelsApart(device, transform))
    {
        if (device.mat02 < 0.0f || device.mat12 < 0.0f)
            return false;
        transform = device;
        drawAll(scene, format);
    }
    else if (english != scene.english || layer.getFormat() != format)
    {
        drawAll(scene, format);
    }
    else if (hover != scene.hover)
    {
        const int before = hover;
        hover = scene.hover;
        drawAgain(hoverArea(before), scene);
        drawAgain(hoverArea(hover), scene);
    }
    const juce::Point<int> shift { juce::roundToInt(device.mat02 - transform.mat02),
                                   juce::roundToInt(device.mat12 - transform.mat12) };
    copy(target, *rectangles, layer, panelPixels(transform), shift);
    return true;
}

// The layer's pixel (0, 0) is the origin of the transform it is drawn with, and the clip is the
// panel's, as in a framework paint of the panel; its pixels are drawn in the target's format, so
// that they are the ones the backdrop pass would leave in the target itself.
void Backdrop::drawAll(const Scene& scene, juce::Image::PixelFormat format)
{
    const auto panel = panelPixels(transform);
    if (layer.isNull() || layer.getWidth() != panel.getRight() || layer.getHeight() != panel.getBottom()
        || layer.getFormat() != format)
        layer = juce::Image(format, panel.getRight(), panel.getBottom(), false, juce::SoftwareImageType());
    english = scene.english;
    hover = scene.hover;
    juce::Graphics g(layer);
    g.reduceClipRegion(panel);
    g.addTransform(transform);
    tele::paintPanel(g, scene, tele::Pass::backdrop);
}

// The renderer ends a path that reaches past the right edge of its clip inside the clip's last
// column, not at its edge, so that column would differ from a whole drawing: one column more is
// drawn and then put back as it was.
void Backdrop::drawAgain(juce::Rectangle<int> area, const Scene& scene)
{
    if (area.isEmpty())
        return;
    const auto panel = panelPixels(transform);
    const auto part = area.transformedBy(transform).getIntersection(panel);
    const auto spare = juce::Rectangle<int>(part.getRight(), part.getY(), 1, part.getHeight()).getIntersection(panel);
    const auto kept = spare.isEmpty() ? juce::Image() : layer.getClippedImage(spare).createCopy();
    juce::Graphics g(layer);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(part.withWidth(part.getWidth() + 1).getIntersection(panel));
        g.addTransform(transform);
        tele::paintPanel(g, scene, tele::Pass::backdrop);
    }
    if (kept.isValid())
        g.drawImageAt(kept, spare.getX(), spare.getY());
}

size_t Backdrop::bytes() const
{
    if (layer.isNull())
        return 0;
    const juce::Image::BitmapData pixels(layer, juce::Image::BitmapData::readOnly);
    return static_cast<size_t>(pixels.lineStride) * static_cast<size_t>(layer.getHeight());
}
