/*
 * Builds the preset menu, shows it without blocking and applies the choice. The preset and
 * language are read once at opening; the result arrives later in a callback, which reaches the
 * panel through a pointer that turns null if the panel is deleted meanwhile. Item IDs carry the
 * preset across that gap, one above its index, because a result of 0 means dismissal.
 */
#include "editor/PanelMenu.h"

#include <memory>

#include "Instrument.h"
#include "editor/Labels.h"
#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/Panel.h"
#include "presets/Tables.h"

juce::PopupMenu presetMenu(int currentPreset, bool english, juce::LookAndFeel* look)
{
    juce::PopupMenu main;
    main.setLookAndFeel(look);
    for (int group = 0; group < 2; ++group)
    {
        juce::PopupMenu sub;
        sub.setLookAndFeel(look);
        const int first = 8 * group;
        for (int index = first; index < first + 8; ++index)
            sub.addItem(index + 1, presetTitle(index), true, index == currentPreset);
        const auto g = static_cast<size_t>(group);
        // The group's own entry is ticked too: preset 11 lies in 8 to 15, so the second one is.
        main.addSubMenu(juce::String::fromUTF8(english ? tq::categoryEn[g] : tq::category[g]), sub, true, juce::Image(),
                        currentPreset >= first && currentPreset < first + 8, 0);
    }
    return main;
}

void menuChosen(juce::Component::SafePointer<Panel> panel, int r)
{
    if (panel == nullptr)
        return;
    // ID 16 gives preset 15; a dismissal gives -1, which the range check drops.
    const int n = r - 1;
    if (n < 0 || n > 15)
        return;
    panel->applyPreset(n);
}

void Panel::menu()
{
    // Shared with the callback, so it outlives the menu windows that draw with it.
    auto look = std::make_shared<juce::LookAndFeel_V4>();
    look->setColour(juce::PopupMenu::backgroundColourId, palette::steel);
    look->setColour(juce::PopupMenu::textColourId, palette::textBright);
    look->setColour(juce::PopupMenu::highlightedBackgroundColourId, palette::accent);
    look->setColour(juce::PopupMenu::highlightedTextColourId, palette::ink);

    const int current = processor.currentPreset.load();
    auto menu = presetMenu(current, processor.english.load(), look.get());

    // The conversion includes the panel's scaling, so the menu is at least as wide as the name
    // area appears on screen.
    const auto screen = localAreaToGlobal(layout::nameArea);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withTargetScreenArea(screen)
                             .withMinimumWidth(screen.getWidth())
                             .withStandardItemHeight(25)
                             .withDeletionCheck(*this);
    menu.showMenuAsync(options, [panel = juce::Component::SafePointer<Panel>(this), look](int r) { menuChosen(panel, r); });
}
