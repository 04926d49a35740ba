#include "editor/Window.h"

#include "Plugin.h"

Window::Window(Reactor& processor)
    : juce::AudioProcessorEditor(processor), reactor(processor)
{
    const int w = reactor.editorWidth.load();
    setSize(w, juce::roundToInt(w * 690.0 / 1060.0));
    setResizable(true, true);
    setResizeLimits(795, 518, 2120, 1380);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio(1.536231884057971);
}

Window::~Window() = default;

void Window::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff201f1b));
}

void Window::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        reactor.editorWidth.store(juce::jlimit(795, 2120, getWidth()));
}
