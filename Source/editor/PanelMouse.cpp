#include "Instrument.h"
#include "editor/Layout.h"
#include "editor/Panel.h"
#include "presets/Sound.h"

namespace ix = tq::ix;

// Every change goes through write() inside a gesture; a press always ends the gesture a lost
// release left open, so the host sees exactly one end for every begin. Nothing here repaints
// except the language switch: the 30 Hz timer shows the rest.

void Panel::mouseDown(const juce::MouseEvent& e)
{
    endGesture();
    const auto p = e.getPosition();

    if (layout::languageArea.contains(p))
    {
        chooseLanguage(p.x >= layout::englishFrom);
        return;
    }
    if (layout::nameArea.contains(p))
    {
        menu();
        return;
    }
    const int current = processor.currentPreset.load();
    if (layout::previousArea.contains(p))
    {
        applyPreset((current + 15) % 16);
        return;
    }
    if (layout::nextArea.contains(p))
    {
        applyPreset((current + 1) % 16);
        return;
    }
    if (layout::resetArea.contains(p))
    {
        applyPreset(current);
        return;
    }
    if (layout::mutateArea.contains(p))
    {
        mutate();
        return;
    }
    if (layout::padArea.contains(p))
    {
        dragIndex = padIndex;
        processor.params[ix::padX]->beginChangeGesture();
        processor.params[ix::padY]->beginChangeGesture();
        writePad(p);  // the pad follows the pointer from the first instant
        return;
    }

    const int j = layout::controlAt(p);
    dragIndex = j;
    hoverIndex = j;
    if (j < 0)
        return;

    auto* parameter = processor.params[static_cast<size_t>(j)];
    parameter->beginChangeGesture();
    dragStartValue = parameter->get();
    if (e.mods.isRightButtonDown())
    {
        // A knob returns to the preset's value, a cell inverts; the gesture closes at once so
        // the drag and release that follow do nothing.
        write(j, j < ix::controls ? tq::sound(processor.currentPreset.load())[static_cast<size_t>(j)] : -dragStartValue);
        endGesture();
    }
}

void Panel::mouseDrag(const juce::MouseEvent& e)
{
    if (dragIndex == padIndex)
    {
        writePad(e.getPosition());
        return;
    }
    if (dragIndex < 0 || ! e.mouseWasDraggedSinceMouseDown())
        return;
    // From the press point every time, so pressing or releasing Shift rescales the whole way.
    const float pixelsPerUnit = e.mods.isShiftDown() ? 900.0f : 135.0f;
    write(dragIndex, dragStartValue - static_cast<float>(e.getDistanceFromDragStartY()) / pixelsPerUnit);
}

void Panel::mouseUp(const juce::MouseEvent& e)
{
    if (dragIndex >= ix::matrix && dragIndex < ix::count && ! e.mouseWasDraggedSinceMouseDown())
        write(dragIndex, dragStartValue == 0.0f ? 0.5f : 0.0f);  // a click connects or disconnects
    endGesture();
}

void Panel::mouseMove(const juce::MouseEvent& e)
{
    hoverIndex = layout::controlAt(e.getPosition());
}

void Panel::mouseExit(const juce::MouseEvent&)
{
    hoverIndex = -1;
}

// X grows to the right, Y upwards from the pad's bottom edge at y 644; outside the pad the
// values hold at its edges.
void Panel::writePad(juce::Point<int> p)
{
    const auto& pad = layout::padArea;
    write(ix::padX, static_cast<float>(p.x - pad.getX()) / static_cast<float>(pad.getWidth()));
    write(ix::padY, static_cast<float>(pad.getBottom() - p.y) / static_cast<float>(pad.getHeight()));
}
