/*
 * Compares two scenes and collects the rectangles whose pixels can differ between them. Equality
 * tests on language, preset, values and hover decide which layout boxes go in, and a language
 * change ends the work early with the whole panel. The trace is added from both scenes without a
 * test, because the old stroke has to be erased as well as the new one drawn.
 */
#include "editor/Regions.h"

#include <cmath>

#include "editor/Layout.h"

juce::Rectangle<int> traceArea(const std::array<float, tq::Scope::slots>& trace)
{
    float low = trace[0], high = trace[0];
    for (const float sample : trace)
    {
        // A NaN would slip through std::min and std::max, since comparisons with it are false, and
        // an infinity has no integer rectangle.
        if (!std::isfinite(sample))
            return { 0, 0, layout::width, layout::height };
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
    const float last = layout::scopeLeft + static_cast<float>(trace.size() - 1);
    // Y grows downwards, so the highest sample gives the top edge.
    return juce::Rectangle<float>::leftTopRightBottom(layout::scopeLeft, layout::scopeMiddle - layout::scopeScale * high,
                                                      last, layout::scopeMiddle - layout::scopeScale * low)
        .expanded(layout::traceReach)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> hoverArea(int index)
{
    if (index >= 0 && index < tq::ix::controls)
        return layout::knobArea(index);
    if (index >= tq::ix::matrix && index < tq::ix::count)
        return layout::cellArea(index);
    return {};
}

juce::RectangleList<int> changes(const Scene& before, const Scene& after)
{
    juce::RectangleList<int> areas;
    if (before.english != after.english)
    {
        areas.add({ 0, 0, layout::width, layout::height });
        return areas;
    }
    if (before.preset != after.preset)
        areas.add(layout::nameBox);
    // The hint line names the matrix cell under the mouse and shows its value.
    const auto namesInHint = [&](int index) { return index >= tq::ix::matrix && (index == before.hover || index == after.hover); };
    for (int i = 0; i < tq::ix::count; ++i)
    {
        const auto j = static_cast<size_t>(i);
        if (before.values[j] == after.values[j])
            continue;
        areas.add(i < tq::ix::controls ? layout::knobArea(i) : layout::cellArea(i));
        // The pad values show twice, at their knobs and on the pad.
        if (i == tq::ix::padX || i == tq::ix::padY)
            areas.add(layout::padReach);
        if (namesInHint(i))
            areas.add(layout::hintBox);
    }
    if (before.hover != after.hover)
    {
        // An index of -1 gives an empty rectangle, which adds nothing to the list.
        areas.add(hoverArea(before.hover));
        areas.add(hoverArea(after.hover));
        areas.add(layout::hintBox);
    }
    areas.add(traceArea(before.trace));
    areas.add(traceArea(after.trace));
    return areas;
}
