#include "editor/Panel.h"

#include "Instrument.h"
#include "editor/Layout.h"
#include "editor/Paint.h"
#include "editor/Regions.h"
#include "presets/Mutate.h"
#include "settings/Language.h"

Panel::Panel(Instrument& p)
    : processor(p),
      mutateSeed(static_cast<std::uint32_t>(juce::Random::getSystemRandom().nextInt()) | 1u),
      scene(readScene(p, hoverIndex))
{
    setSize(layout::width, layout::height);
    startTimerHz(30);
}

Panel::~Panel()
{
    endGesture();
    // Closed in the middle of a drag, the window never sees its button released, and the
    // framework's record of the buttons (shared by every editor in the host's process) would
    // stay pressed: the next editor would then take its first press for more of this drag.
    if (isMouseButtonDown())
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
}

// No parameter listener exists: every tick reads the processor afresh.
void Panel::timerCallback()
{
    refresh();
}

juce::RectangleList<int> Panel::refresh()
{
    const Scene next = readScene(processor, hoverIndex);
    const auto areas = changes(scene, next);
    scene = next;
    for (const auto& area : areas)
        repaint(area);
    return areas;
}

void Panel::paint(juce::Graphics& g)
{
    if (backdrop.paint(g, scene))
        tele::paintPanel(g, scene, tele::Pass::overlay);
    else
        tele::paintPanel(g, scene, tele::Pass::whole);
}

void Panel::endGesture()
{
    if (dragIndex >= 0)
        reportEdit();
    if (dragIndex == padIndex)
    {
        processor.params[tq::ix::padX]->endChangeGesture();
        processor.params[tq::ix::padY]->endChangeGesture();
    }
    else if (dragIndex >= 0 && dragIndex < tq::ix::count)
    {
        processor.params[static_cast<size_t>(dragIndex)]->endChangeGesture();
    }
    dragIndex = -1;
}


void Panel::write(int index, float v)
{
    auto* parameter = processor.params[static_cast<size_t>(index)];
    parameter->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, parameter->convertTo0to1(v)));
}

void Panel::applyPreset(int n)
{
    processor.applyPreset(n);
    reportEdit();
}

void Panel::mutate()
{
    tq::Snapshot now {};
    for (size_t j = 0; j < now.size(); ++j)
        now[j] = processor.params[j]->get();
    const tq::Snapshot next = tq::mutate(now, mutateSeed);
    for (size_t j = 0; j < next.size(); ++j)
    {
        auto* parameter = processor.params[j];
        // The host's value runs from 0 to 1, where a step of a few ulp can vanish: only a change
        // that survives it is a change, and gets a gesture.
        const float normalised = parameter->convertTo0to1(next[j]);
        if (next[j] == now[j] || parameter->convertFrom0to1(normalised) == now[j])
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(normalised);
        parameter->endChangeGesture();
    }
    reportEdit();
}

void Panel::chooseLanguage(bool english)
{
    processor.english.exchange(english);
    rememberLanguage(english);
    // The language is saved with the instance, not in any parameter.
    reportEdit();
    refresh();
}

// The framework's LV2 client turns this notice into state:StateChanged. Parameter edits need it
// too: a host that keeps its own copy of the values may ignore the plug-in's patch:Set, and
// Ardour does, so that without it an edit on the panel leaves the session marked unmodified
// and closing it does not offer to save the edit.
void Panel::reportEdit()
{
    processor.reportStateChange();
}
