/*
 * Plays synthesized mouse input into a Panel and compares what it does to the parameters with what
 * a listener on the processor records. The typical path is: set puts a parameter at a known value
 * and clears the log, Mouse calls the panel's handlers, and get, dragIndex, hoverIndex and the log
 * show the result. The order of log entries matters as much as the values, because a host expects
 * a begin before the writes of an edit and an end after them. Points are in the panel's design
 * space, so the cases depend on its layout.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "Recorder.h"
#include "editor/Panel.h"
#include "presets/Sound.h"
#include "support/TemporaryHome.h"

namespace
{
class Interaction : public testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, though the members below are
    // already built by then.
    void SetUp() override { ASSERT_TRUE(home.exists()); }
    // Open menus are global to the process, so one left over would be counted by openMenus in the
    // next test.
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }

    // Takes the value in the parameter's own range and normalises it, since the host-facing setter
    // expects 0 to 1. The log is cleared last, so this write does not show up among the entries a
    // test checks.
    void set(int index, float real)
    {
        auto* p = reactor.params[static_cast<size_t>(index)];
        p->setValueNotifyingHost(p->convertTo0to1(real));
        recorder.log.clear();
    }

    float get(int index) const { return reactor.params[static_cast<size_t>(index)]->get(); }

    // What applyPreset leaves in parameter j for preset n: the value after the host's
    // normalised round trip.
    float presetValue(int n, int j) const
    {
        auto* p = reactor.params[static_cast<size_t>(j)];
        return p->convertFrom0to1(p->convertTo0to1(tq::sound(n)[static_cast<size_t>(j)]));
    }

    // Exact comparison of floats works here because presetValue sends the expected number through
    // the same conversions as the applied one.
    bool holdsPreset(int n) const
    {
        for (int j = 0; j < 96; ++j)
            if (get(j) != presetValue(n, j))
                return false;
        return true;
    }

    // 96 complete gestures in index order, each with one value in it.
    bool wroteEveryParameterOnce() const
    {
        // A gesture takes three entries, so parameter j owns entries 3j to 3j + 2; parameter 40
        // has 120, 121 and 122. The value is not compared, but the space after the index is, so
        // that "set 4 " cannot match "set 40 ".
        if (recorder.log.size() != 3 * 96)
            return false;
        for (size_t j = 0; j < 96; ++j)
            if (recorder.log[3 * j] != "begin " + std::to_string(j) || recorder.log[3 * j + 1].rfind("set " + std::to_string(j) + " ", 0) != 0
                || recorder.log[3 * j + 2] != "end " + std::to_string(j))
                return false;
        return true;
    }

    // The order of these members matters: the later ones are built from the earlier, and
    // destruction runs in reverse, so the panel goes while the reactor and the recorder still
    // exist.
    TemporaryHome home;
    Reactor reactor;
    Recorder recorder { reactor };
    Panel panel { reactor };
    Mouse mouse { panel };
};

// The switch in the test names four of these; nothing, menu, swedish and english share its default
// branch, where neither the preset nor a parameter may change.
enum class Action { nothing, previous, next, reset, menu, mutate, swedish, english };

struct Press
{
    int x, y;
    Action action;
};

// Both sides of every boundary of the top bar and the language switch.
const Press topBar[] {
    { 310, 30, Action::previous }, { 354, 30, Action::previous }, { 355, 30, Action::menu },
    { 704, 30, Action::menu },     { 705, 30, Action::next },     { 749, 30, Action::next },
    { 750, 30, Action::nothing },  { 309, 30, Action::nothing },  { 354, 15, Action::previous },
    { 354, 54, Action::previous }, { 354, 14, Action::nothing },  { 354, 55, Action::nothing },
    { 500, 15, Action::menu },     { 500, 54, Action::menu },     { 500, 55, Action::nothing },
    { 769, 30, Action::nothing },  { 770, 15, Action::mutate },   { 900, 54, Action::mutate },
    { 901, 30, Action::nothing },  { 912, 30, Action::nothing },  { 913, 15, Action::reset },
    { 1045, 54, Action::reset },   { 1046, 30, Action::nothing }, { 1045, 55, Action::nothing },
    { 230, 20, Action::nothing },  { 231, 12, Action::swedish },  { 266, 20, Action::swedish },
    { 267, 20, Action::english },  { 302, 41, Action::english },  { 303, 20, Action::nothing },
    { 267, 11, Action::nothing },  { 267, 42, Action::nothing },
};
} // namespace

TEST_F(Interaction, TopBarAreasAndTheirBoundaries)
{
    for (const auto& c : topBar)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        reactor.currentPreset = 4;
        panel.applyPreset(4);
        set(12, 0.9f);  // away from the preset, so RESET and MUTATE have something to show
        // Rows that expect Swedish start in English, otherwise a click that did nothing would
        // pass.
        const bool startEnglish = c.action == Action::swedish;
        reactor.english = startEnglish;
        juce::PopupMenu::dismissAllActiveMenus();

        mouse.click({ c.x, c.y });

        // Counted before the dismissal below, which would bring the number to zero whatever the
        // click did.
        EXPECT_EQ(openMenus(), c.action == Action::menu ? 1 : 0);
        juce::PopupMenu::dismissAllActiveMenus();
        // True is expected for the English rows alone: the Swedish rows start true and must be
        // switched off, and the others start false and must stay so.
        EXPECT_EQ(reactor.english.load(), c.action == Action::english || (startEnglish && c.action != Action::swedish));
        EXPECT_EQ(panel.dragIndex, -1);
        EXPECT_TRUE(balanced(recorder.gestures()));
        switch (c.action)
        {
            case Action::previous:
                EXPECT_EQ(reactor.currentPreset.load(), 3);
                EXPECT_TRUE(holdsPreset(3));
                EXPECT_TRUE(wroteEveryParameterOnce());
                break;
            case Action::next:
                EXPECT_EQ(reactor.currentPreset.load(), 5);
                EXPECT_TRUE(holdsPreset(5));
                EXPECT_TRUE(wroteEveryParameterOnce());
                break;
            case Action::reset:
                EXPECT_EQ(reactor.currentPreset.load(), 4);
                EXPECT_TRUE(holdsPreset(4));
                EXPECT_TRUE(wroteEveryParameterOnce());  // all 96, changed or not
                break;
            case Action::mutate:
                EXPECT_EQ(reactor.currentPreset.load(), 4);
                // The values written are left open; what counts is that something was written and
                // that the preset number stayed.
                EXPECT_FALSE(recorder.log.empty());
                break;
            default:
                EXPECT_EQ(reactor.currentPreset.load(), 4);
                EXPECT_TRUE(recorder.log.empty());
                EXPECT_FLOAT_EQ(get(12), 0.9f);
        }
    }
}

TEST_F(Interaction, PresetArrowsWrap)
{
    struct Case
    {
        int from;
        juce::Point<int> at;
        int to;
    };
    // Both ends of the range 0 to 15, and the step from 7 to 8, where the preset menu goes from
    // its first group to its second.
    for (const auto& c : { Case { 0, { 330, 30 }, 15 }, Case { 15, { 730, 30 }, 0 }, Case { 7, { 730, 30 }, 8 } })
    {
        // Sets the number without applying the preset, so the values holdsPreset finds have to
        // come from the click.
        reactor.currentPreset = c.from;
        mouse.click(c.at);
        EXPECT_EQ(reactor.currentPreset.load(), c.to);
        EXPECT_TRUE(holdsPreset(c.to));
    }
}

TEST_F(Interaction, ClickingACellConnectsOrDisconnectsIt)
{
    const juce::Point<int> cell { 414, 206 };  // parameter 40
    struct Case
    {
        float start;
        int clicks;
        float end;
    };
    // An unconnected cell gets depth 0.5, and a connected one of either sign goes to 0. The old
    // depth is not kept: after -0.3 is cleared, another click would start from 0.
    for (const auto& c : { Case { 0.0f, 1, 0.5f }, Case { -0.3f, 1, 0.0f }, Case { 0.4f, 1, 0.0f }, Case { 0.0f, 2, 0.0f } })
    {
        SCOPED_TRACE(testing::Message() << c.start << " x" << c.clicks);
        set(40, c.start);
        for (int i = 0; i < c.clicks; ++i)
            mouse.click(cell);
        EXPECT_FLOAT_EQ(get(40), c.end);
        // One begin and one end per click, so two clicks leave four entries.
        EXPECT_EQ(recorder.gestures().size(), static_cast<size_t>(2 * c.clicks));
        EXPECT_TRUE(balanced(recorder.gestures()));
    }
    set(40, 0.0f);
    mouse.click(cell);
    // The cell runs from -1 to 1, so 0.5 becomes (0.5 + 1) / 2 = 0.75.
    EXPECT_FLOAT_EQ(static_cast<juce::AudioProcessorParameter*>(reactor.params[40])->getValue(), 0.75f);  // depth 0.5 as the host sees it
}

TEST_F(Interaction, DraggingMovesFromThePressPoint)
{
    struct Case
    {
        int index;
        juce::Point<int> at;
        float start;
        int up;  // pixels
        bool fine;
        float expected;
    };
    // A whole unit takes 135 pixels, or 900 with Shift, for knobs and cells alike: 27 up adds 27 /
    // 135 = 0.2, and 90 up with Shift adds 90 / 900 = 0.1. The long drags test clamping: 0.2 - 400
    // / 135 is about -2.76 and stops at -1 on a cell, while a knob stops at 0.
    const Case cases[] {
        { 40, { 414, 206 }, 0.2f, 27, false, 0.4f },  { 40, { 414, 206 }, 0.2f, 200, false, 1.0f },
        { 40, { 414, 206 }, 0.2f, 90, true, 0.3f },   { 40, { 414, 206 }, 0.2f, -400, false, -1.0f },
        { 0, { 52, 158 }, 0.2f, 27, false, 0.4f },    { 0, { 52, 158 }, 0.5f, -200, false, 0.0f },
        { 0, { 52, 158 }, 0.5f, 90, true, 0.6f },     { 31, { 1007, 587 }, 0.0f, 135, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << " up " << c.up << (c.fine ? " fine" : ""));
        set(c.index, c.start);
        mouse.press(c.at);
        EXPECT_FLOAT_EQ(get(c.index), c.start);  // a left press alone changes nothing
        // The halfway step shows that the distance is measured from the press and not summed up.
        // Summing would turn 27 up into 13 + 27 = 40 pixels and end near 0.5 instead of 0.4.
        mouse.drag(c.at - juce::Point<int>(0, c.up / 2), c.fine ? Mouse::shift : Mouse::left);
        mouse.drag(c.at - juce::Point<int>(0, c.up), c.fine ? Mouse::shift : Mouse::left);
        mouse.release(c.at - juce::Point<int>(0, c.up), true);
        EXPECT_NEAR(get(c.index), c.expected, 1e-5f);
        const auto g = recorder.gestures();
        // However many drag steps there are, the host sees a single gesture, opened at the press
        // and closed at the release.
        EXPECT_EQ(g, (std::vector<std::string> { "begin " + std::to_string(c.index), "end " + std::to_string(c.index) }));
    }
}

TEST_F(Interaction, ShiftRescalesTheWholeDistanceAndAReturnRestoresTheStart)
{
    set(0, 0.2f);
    mouse.press({ 52, 158 });
    mouse.drag({ 52, 68 });  // 90 up: 0.2 + 90 / 135
    // About 0.87; pressing Shift without moving then brings it down to 0.3, as the whole distance
    // is rescaled.
    EXPECT_NEAR(get(0), 0.2f + 90.0f / 135.0f, 1e-5f);
    mouse.drag({ 52, 68 }, Mouse::shift);  // same place, Shift now: 0.2 + 90 / 900
    EXPECT_NEAR(get(0), 0.3f, 1e-5f);
    mouse.release({ 52, 68 }, true);

    set(40, 0.2f);
    mouse.press({ 414, 206 });
    // 30 up takes the cell to about 0.42 before it returns. The release is flagged as dragged
    // although it lands on the press point; taken as a click, it would have set the connected cell
    // to 0.
    mouse.drag({ 414, 176 });
    mouse.drag({ 414, 206 });
    mouse.release({ 414, 206 }, true);
    EXPECT_NEAR(get(40), 0.2f, 1e-6f);  // back where it started, and no toggle at the release
    EXPECT_TRUE(balanced(recorder.gestures()));

    // Until the framework reports a drag, a knob's value stays; press and release alone send
    // an empty gesture.
    recorder.log.clear();
    set(5, 0.3f);
    mouse.press({ 869, 158 });
    mouse.jiggle({ 869, 156 });
    EXPECT_FLOAT_EQ(get(5), 0.3f);
    mouse.release({ 869, 156 }, false);
    EXPECT_FLOAT_EQ(get(5), 0.3f);
    EXPECT_EQ(recorder.log, (std::vector<std::string> { "begin 5", "end 5" }));
}

TEST_F(Interaction, RightClickInvertsACellAndResetsAKnobAtOnce)
{
    struct Case
    {
        int index;
        juce::Point<int> at;
        float start, expected;
    };
    // Only the number is set. A knob's right-click takes its value from the current preset, so the
    // last two rows expect the numbers of preset 2.
    reactor.currentPreset = 2;
    const Case cases[] {
        { 40, { 414, 206 }, 0.4f, -0.4f },
        { 40, { 414, 206 }, -1.0f, 1.0f },
        { 40, { 414, 206 }, 0.0f, 0.0f },
        { 12, { 800, 301 }, 0.95f, tq::sound(2)[12] },
        { 0, { 52, 158 }, 0.01f, tq::sound(2)[0] },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << " at " << c.start);
        set(c.index, c.start);
        mouse.press(c.at, Mouse::right);
        // Checked before the release, since a right press does its whole edit at once.
        EXPECT_NEAR(get(c.index), c.expected, 1e-6f);
        const auto i = std::to_string(c.index);
        // Begin, one write and end, even for the cell at 0, whose inverted value is still 0. The
        // assertion stops the test before the indexing below could run past a shorter log.
        ASSERT_EQ(recorder.log.size(), 3u);
        EXPECT_EQ(recorder.log[0], "begin " + i);
        EXPECT_EQ(recorder.log[2], "end " + i);
        EXPECT_EQ(panel.dragIndex, -1);
        EXPECT_EQ(panel.hoverIndex, c.index);

        mouse.drag(c.at - juce::Point<int>(0, 50), Mouse::right);
        mouse.release(c.at - juce::Point<int>(0, 50), true, Mouse::right);
        EXPECT_EQ(recorder.log.size(), 3u);  // the drag and release that follow do nothing
        EXPECT_NEAR(get(c.index), c.expected, 1e-6f);
    }
}

TEST_F(Interaction, PadMapsAndClampsBothAxesTogether)
{
    mouse.press({ 552, 575 });
    // X is (x - 386) / 332, here 166 / 332. Y grows upwards as (644 - y) / 137, here 69 / 137.
    EXPECT_NEAR(get(30), 0.5f, 1e-6f);
    EXPECT_NEAR(get(31), 69.0f / 137.0f, 1e-6f);
    // One past the last parameter index, 95: the pad moves two parameters at once, so neither
    // index alone could stand for it.
    EXPECT_EQ(panel.dragIndex, 96);
    // Both axes are out of range here: 300 lies left of 386 and 700 below 644, so both stop at 0.
    // The next drag overshoots the other way, with 414 / 332 and 244 / 137, and both stop at 1.
    mouse.drag({ 300, 700 });
    EXPECT_FLOAT_EQ(get(30), 0.0f);
    EXPECT_FLOAT_EQ(get(31), 0.0f);
    mouse.drag({ 800, 400 });
    EXPECT_FLOAT_EQ(get(30), 1.0f);
    EXPECT_FLOAT_EQ(get(31), 1.0f);
    mouse.release({ 800, 400 }, true);
    // Both gestures open before the first write, which puts that write at entries 2 and 3 of the
    // log.
    EXPECT_EQ(recorder.gestures(), (std::vector<std::string> { "begin 30", "begin 31", "end 30", "end 31" }));
    // Each write names X before Y.
    EXPECT_EQ(recorder.log[2].rfind("set 30 ", 0), 0u);
    EXPECT_EQ(recorder.log[3].rfind("set 31 ", 0), 0u);

    // The pad's corners: (386, 643) is the lower-left inside, (717, 507) the upper-right.
    recorder.log.clear();
    // At the edges one pixel decides: 643 gives Y = 1 / 137 and not 0, and 717 gives X = 331 /
    // 332, just short of 1, while 507 reaches 137 / 137.
    mouse.click({ 386, 643 });
    EXPECT_NEAR(get(30), 0.0f, 1e-6f);
    EXPECT_NEAR(get(31), 1.0f / 137.0f, 1e-6f);
    mouse.click({ 717, 507 });
    EXPECT_NEAR(get(30), 331.0f / 332.0f, 1e-6f);
    EXPECT_NEAR(get(31), 1.0f, 1e-6f);
    EXPECT_TRUE(balanced(recorder.gestures()));
}

TEST_F(Interaction, HoverFollowsControlsOnly)
{
    struct Case
    {
        juce::Point<int> at;
        int hover;
    };
    // The pairs one pixel apart mark the edges of knob 0, where x = 18 is inside and 17 outside, y
    // = 207 inside and 208 outside. Cells 32 and 95 are the opposite corners of the matrix. The
    // pad gives -1 although it can be dragged.
    const Case moves[] {
        { { 52, 158 }, 0 },    { { 18, 113 }, 0 },    { { 17, 113 }, -1 },  { { 86, 207 }, 0 },   { { 86, 208 }, -1 },
        { { 305, 300 }, -1 },  { { 1007, 587 }, 31 }, { { 393, 143 }, 32 }, { { 728, 478 }, 95 }, { { 729, 300 }, -1 },
        { { 600, 30 }, -1 },   { { 250, 20 }, -1 },   { { 552, 575 }, -1 }, { { 414, 206 }, 40 },
    };
    for (const auto& m : moves)
    {
        mouse.move(m.at);
        EXPECT_EQ(panel.hoverIndex, m.hover) << m.at.toString();
    }
    mouse.leave();
    EXPECT_EQ(panel.hoverIndex, -1);

    // A press on a control sets it, one on the top bar leaves it, one on nothing clears it.
    mouse.click({ 414, 206 });
    EXPECT_EQ(panel.hoverIndex, 40);
    set(40, 0.0f);
    // The previous-preset arrow: it rewrites the parameters but leaves the hover on cell 40.
    mouse.click({ 330, 30 });
    EXPECT_EQ(panel.hoverIndex, 40);
    mouse.click({ 305, 300 });
    EXPECT_EQ(panel.hoverIndex, -1);
    EXPECT_TRUE(recorder.log.size() > 0 && balanced(recorder.gestures()));
}

TEST_F(Interaction, APressOutsideEveryAreaEndsAnOpenGestureAndChangesNothing)
{
    set(3, 0.5f);
    mouse.press({ 190, 158 + 143 * 0 });  // knob 2
    mouse.drag({ 190, 130 });
    // Read after the drag, so the check below shows that the later presses neither undo the edit
    // nor add to it.
    const float moved = get(2);
    // The release is lost; the next press, on nothing, closes the gesture.
    for (const auto at : { juce::Point<int>(305, 300), juce::Point<int>(150, 80), juce::Point<int>(100, 670),
                           juce::Point<int>(850, 670) })
    {
        mouse.press(at);
        mouse.release(at, false);
    }
    // The first of the four presses closes the gesture; the other three find none open and must
    // add no entry.
    EXPECT_EQ(recorder.gestures(), (std::vector<std::string> { "begin 2", "end 2" }));
    EXPECT_FLOAT_EQ(get(2), moved);
    EXPECT_FLOAT_EQ(get(3), 0.5f);

    // A lost release followed by a press on another control ends the first gesture first.
    recorder.log.clear();
    mouse.press({ 52, 158 });
    mouse.press({ 414, 206 });
    mouse.release({ 414, 206 }, false);
    // The end of 0 has to come before the begin of 40, so that the two gestures never overlap.
    EXPECT_EQ(recorder.gestures(), (std::vector<std::string> { "begin 0", "end 0", "begin 40", "end 40" }));
}

TEST_F(Interaction, DestroyingThePanelMidDragEndsTheGesture)
{
    struct Case
    {
        juce::Point<int> at;
        std::vector<std::string> expected;
    };
    for (const auto& c : { Case { { 552, 575 }, { "begin 30", "begin 31", "end 30", "end 31" } },
                           Case { { 52, 158 }, { "begin 0", "end 0" } }, Case { { 414, 206 }, { "begin 40", "end 40" } } })
    {
        // The fixture's own panel lives until the test ends, so a separate one is built here that
        // can be destroyed early. The recorder stays outside the inner scope to catch the end
        // entries sent during destruction.
        Reactor r;
        Recorder log(r);
        {
            auto p = std::make_unique<Panel>(r);
            Mouse m(*p);
            m.press(c.at);
            m.drag(c.at - juce::Point<int>(0, 20));
        }
        EXPECT_EQ(log.gestures(), c.expected);
    }
}
