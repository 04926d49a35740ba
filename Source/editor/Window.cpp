#include "editor/Window.h"

#include <algorithm>

#include "Instrument.h"
#include "editor/Layout.h"
#include "editor/Palette.h"

void Shape::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                        const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                        bool isStretchingBottom, bool isStretchingRight)
{
    if (dragging)
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, isStretchingTop, isStretchingLeft,
                                                      isStretchingBottom, isStretchingRight);
}

Window::Window(Instrument& owner)
    : juce::AudioProcessorEditor(owner.audioProcessor), panel(owner), instrument(owner)
{
    addAndMakeVisible(panel);
    const int w = instrument.editorWidth.load();
    setSize(w, juce::roundToInt(w * 690.0 / 1060.0));  // ties to even: 795 gives 518
    // The limits and the aspect ratio are those of the corner drag; hosts read them too.
    shape.setSizeLimits(795, 518, 2120, 1380);
    shape.setFixedAspectRatio(layout::aspect);
    setConstrainer(&shape);
    setResizable(true, true);
}
// The panel member goes first, ending any gesture a drag left open while the processor and
// the window are still whole.
Window::~Window() = default;

void Window::paint(juce::Graphics& g)
{
    g.fillAll(palette::ink);
}

void Window::resized()
{
    // Ahead of the framework's wrapper, which passes a new size of the editor's own on to the
    // host: an LV2 host reads the limits then.
    if (companion != nullptr)
        companion->editorResized();
    const int w = getWidth(), h = getHeight();
    const float s = std::min(static_cast<float>(h) / layout::height, static_cast<float>(w) / layout::width);
    if (s <= 0.0f)
        return;
    panel.setTransform(juce::AffineTransform::scale(s).translated((static_cast<float>(w) - layout::width * s) / 2.0f,
                                                                  (static_cast<float>(h) - layout::height * s) / 2.0f));
    instrument.editorWidth.store(std::clamp(w, 795, 2120));
}
