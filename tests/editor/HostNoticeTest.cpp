#include <functional>

#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "editor/Panel.h"
#include "support/TemporaryHome.h"

namespace
{
// Counts the processor's notices of a change of state, which the LV2 client sends to the host
// as state:StateChanged.
struct Notices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
    int count = 0;
};

struct Edit
{
    const char* what;
    std::function<void(Mouse&)> start;   // the press and any drag: the gesture is still open
    std::function<void(Mouse&)> finish;  // what closes it
    bool changes;
};
} // namespace

// Each edit on the panel is reported once it is complete, not while a drag is still going on,
// and a press that changes nothing is not reported.
TEST(HostNotice, EveryPanelEditTellsTheHostOnceItEnds)
{
    const juce::Point<int> knob { 52, 158 }, cell { 414, 206 }, pad { 552, 575 };
    const Edit edits[] {
        { "knob drag", [&](Mouse& m) { m.press(knob); m.drag(knob - juce::Point<int>(0, 20)); },
          [&](Mouse& m) { m.release(knob - juce::Point<int>(0, 20), true); }, true },
        { "socket click", [&](Mouse& m) { m.press(cell); }, [&](Mouse& m) { m.release(cell, false); }, true },
        { "socket drag", [&](Mouse& m) { m.press(cell); m.drag(cell - juce::Point<int>(0, 30)); },
          [&](Mouse& m) { m.release(cell - juce::Point<int>(0, 30), true); }, true },
        { "pad drag", [&](Mouse& m) { m.press(pad); m.drag(pad + juce::Point<int>(40, -20)); },
          [&](Mouse& m) { m.release(pad + juce::Point<int>(40, -20), true); }, true },
        { "knob right-click", [](Mouse&) {}, [&](Mouse& m) { m.click(knob, Mouse::right); }, true },
        { "next preset", [](Mouse&) {}, [](Mouse& m) { m.click({ 730, 30 }); }, true },
        { "MUTATE", [](Mouse&) {}, [](Mouse& m) { m.click({ 835, 30 }); }, true },
        { "RESET", [](Mouse&) {}, [](Mouse& m) { m.click({ 980, 30 }); }, true },
        { "press beside the controls", [](Mouse&) {}, [](Mouse& m) { m.click({ 309, 30 }); }, false },
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.what);
        const TemporaryHome home;
        ASSERT_TRUE(home.exists());
        Reactor reactor;
        Notices notices;
        reactor.addListener(&notices);
        {
            Panel panel(reactor);
            Mouse mouse(panel);
            edit.start(mouse);
            EXPECT_EQ(notices.count, 0);
            edit.finish(mouse);
            EXPECT_EQ(notices.count, edit.changes ? 1 : 0);
        }
        EXPECT_EQ(notices.count, edit.changes ? 1 : 0);  // closing the panel adds none
        reactor.removeListener(&notices);
    }
}

// Closed in the middle of a drag, the panel ends the gesture and reports the edit it made.
TEST(HostNotice, APanelClosedMidDragReportsItsEdit)
{
    const TemporaryHome home;
    ASSERT_TRUE(home.exists());
    Reactor reactor;
    Notices notices;
    reactor.addListener(&notices);
    {
        Panel panel(reactor);
        Mouse mouse(panel);
        mouse.press({ 52, 158 });
        mouse.drag({ 52, 130 });
        EXPECT_EQ(notices.count, 0);
    }
    EXPECT_EQ(notices.count, 1);
    reactor.removeListener(&notices);
}
