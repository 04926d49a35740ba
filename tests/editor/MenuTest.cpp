/*
 * Tests the preset menu in two halves: its contents, read without showing it, and the handling of
 * its result, given straight to menuChosen. The two meet in the item ids, which are the preset
 * index plus one. The last test opens the real menu with a click and closes the panel under it.
 */
#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "Recorder.h"
#include "editor/Panel.h"
#include "editor/Labels.h"
#include "editor/PanelMenu.h"
#include "presets/Sound.h"

namespace
{
struct Entry
{
    juce::String text;
    int id;
    bool ticked;
};

struct Group
{
    juce::String title;
    bool ticked;
    int id;
    std::vector<Entry> items;
};

// Copies texts, ids and ticks out of the menu, so the result stays valid after the menu is gone.
// An item without a submenu gives a group with no entries.
std::vector<Group> groups(const juce::PopupMenu& menu)
{
    std::vector<Group> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        Group g { item.text, item.isTicked, item.itemID, {} };
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                g.items.push_back({ sub.getItem().text, sub.getItem().itemID, sub.getItem().isTicked });
        out.push_back(g);
    }
    return out;
}
} // namespace

TEST(Menu, TicksTheCurrentPresetAndItsGroup)
{
    struct Case
    {
        int current;
        bool english;
        const char* second;
    };
    // Presets 3 and 0 belong to the first group, 8 and 15 to the second; 0, 8 and 15 lie at the
    // edges of their groups.
    for (const auto& c : { Case { 3, false, "Subbas" }, Case { 8, true, "Sub bass" }, Case { 15, false, "Subbas" },
                           Case { 0, true, "Sub bass" } })
    {
        SCOPED_TRACE(c.current);
        const auto g = groups(presetMenu(c.current, c.english, nullptr));
        ASSERT_EQ(g.size(), 2u);
        EXPECT_EQ(g[0].title, "Original");
        EXPECT_EQ(g[1].title, c.second);
        for (size_t k = 0; k < 2; ++k)
        {
            // The group headers carry no id of their own, so they cannot be mistaken for a preset.
            EXPECT_EQ(g[k].id, 0);
            // Integer division picks the group: 3 / 8 is 0, while 8 / 8 and 15 / 8 are 1.
            EXPECT_EQ(g[k].ticked, static_cast<int>(k) == c.current / 8);
            ASSERT_EQ(g[k].items.size(), 8u);
            for (size_t i = 0; i < 8; ++i)
            {
                const int index = 8 * static_cast<int>(k) + static_cast<int>(i);
                // Ids start at 1 because a popup menu returns 0 when it is dismissed without a
                // choice.
                EXPECT_EQ(g[k].items[i].id, index + 1);
                EXPECT_EQ(g[k].items[i].text, presetTitle(index));
                EXPECT_EQ(g[k].items[i].ticked, index == c.current);
            }
        }
    }
    EXPECT_EQ(presetTitle(0), juce::String::fromUTF8("01   Nattpass"));
}

TEST(Menu, ResultAppliesThePresetOrNothing)
{
    struct Case
    {
        int result;
        int preset;  // -1: nothing happens
    };
    // Result 12 means preset 11. The valid results run from 1 to 16, so 0, 17 and -1 must be
    // ignored.
    for (const auto& c : { Case { 12, 11 }, Case { 1, 0 }, Case { 16, 15 }, Case { 4, 3 }, Case { 0, -1 },
                           Case { 17, -1 }, Case { -1, -1 } })
    {
        SCOPED_TRACE(c.result);
        Reactor reactor;
        reactor.currentPreset = 3;
        Panel panel(reactor);
        Recorder recorder(reactor);
        menuChosen(&panel, c.result);
        if (c.preset < 0)
        {
            EXPECT_EQ(reactor.currentPreset.load(), 3);
            EXPECT_TRUE(recorder.log.empty());
            continue;
        }
        EXPECT_EQ(reactor.currentPreset.load(), c.preset);
        // 288 entries: a begin, a write and an end for each parameter.
        EXPECT_EQ(recorder.log.size(), 3u * 96u);  // choosing the current preset applies it again
        for (int j = 0; j < 96; ++j)
        {
            auto* p = reactor.params[static_cast<size_t>(j)];
            EXPECT_EQ(p->get(), p->convertFrom0to1(p->convertTo0to1(tq::sound(c.preset)[static_cast<size_t>(j)])));
        }
    }
}

TEST(Menu, ALateResultAfterThePanelIsGoneChangesNothing)
{
    Reactor reactor;
    Recorder recorder(reactor);
    // A SafePointer turns null when its component is deleted, which is how the late result learns
    // that the panel is gone.
    juce::Component::SafePointer<Panel> gone;
    {
        Panel panel(reactor);
        gone = &panel;
    }
    // On a living panel this would select preset 11; here the preset must stay at 0.
    menuChosen(gone, 12);
    EXPECT_EQ(reactor.currentPreset.load(), 0);
    EXPECT_TRUE(recorder.log.empty());
    deliverPendingMessages();
}

// Needs a display: the tests of this binary run under their own Xvfb.
TEST(Menu, OpensFromThePresetName)
{
    Reactor reactor;
    // Held by pointer so that the panel can be destroyed in mid-test; the mouse refers to it and
    // must not be used after that.
    auto panel = std::make_unique<Panel>(reactor);
    Mouse mouse(*panel);
    // The count covers the whole process, so a menu left by an earlier test would spoil the checks
    // below.
    ASSERT_EQ(openMenus(), 0);
    mouse.click({ 500, 30 });
    EXPECT_EQ(openMenus(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ(openMenus(), 0);

    // Closing the editor with the menu open: the menu goes too, and changes nothing.
    Recorder recorder(reactor);
    mouse.click({ 500, 30 });
    EXPECT_EQ(openMenus(), 1);
    // The panel goes first and the menus are dismissed after it, so a result arriving from the
    // dismissal finds no panel to act on.
    panel.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ(openMenus(), 0);
    EXPECT_EQ(reactor.currentPreset.load(), 0);
    EXPECT_TRUE(recorder.log.empty());
    // Lets the dismissed menu windows be deleted here instead of during a later test.
    deliverPendingMessages();
}
