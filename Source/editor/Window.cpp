#include "editor/Window.h"

#include <algorithm>

#include "Plugin.h"
#include "editor/Layout.h"
#include "editor/Palette.h"

Window::Window(Reactor& owner)
    : juce::AudioProcessorEditor(owner), panel(owner), reactor(owner)
{
    addAndMakeVisible(panel);
    const int w = reactor.editorWidth.load();
    setSize(w, juce::roundToInt(w * 690.0 / 1060.0));  // ties to even: 795 gives 518
    setResizable(true, true);
    setResizeLimits(795, 518, 2120, 1380);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio(layout::aspect);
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
    const int w = getWidth(), h = getHeight();
    const float s = std::min(static_cast<float>(h) / layout::height, static_cast<float>(w) / layout::width);
    if (s <= 0.0f)
        return;
    panel.setTransform(juce::AffineTransform::scale(s).translated((static_cast<float>(w) - layout::width * s) / 2.0f,
                                                                  (static_cast<float>(h) - layout::height * s) / 2.0f));
    reactor.editorWidth.store(std::clamp(w, 795, 2120));
}
