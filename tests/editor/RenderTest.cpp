/*
 * Paints the panel into images and compares pixels at design coordinates with expected colours.
 * Each Render test gets its own Reactor and a Panel on it, changes parameters, scope data,
 * language or hoverIndex, and then calls render, which refreshes the panel before painting so that
 * the change shows in that same image. The last test goes through a whole Window instead, writes
 * the pictures to disk and reads them back.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Plugin.h"
#include "Render.h"
#include "editor/Window.h"

namespace
{
const juce::Colour accent { 0xffefba68 }, accentSoft { 0xffd9c79d }, ink { 0xff201f1b }, rim { 0xff75674d };

// Takes the value in the parameter's own range and converts it, because setValueNotifyingHost
// expects 0 to 1.
void set(Reactor& reactor, int index, float real)
{
    auto* p = reactor.params[static_cast<size_t>(index)];
    p->setValueNotifyingHost(p->convertTo0to1(real));
}

// Fine features are checked at twice the design size, where their strokes cover whole pixels.
constexpr float fine = 2.0f;

class Render : public testing::Test
{
protected:
    // Declared before the panel, which holds on to it: members are built in this order and
    // destroyed in reverse.
    Reactor reactor;
    Panel panel { reactor };
};
} // namespace

TEST_F(Render, BackgroundIsInkAndRailsAreCopper)
{
    const auto image = render(panel, 1.0f);
    for (const auto p : { juce::Point<float>(305, 300), juce::Point<float>(755, 300), juce::Point<float>(305, 60) })
        EXPECT_EQ(at(image, 1.0f, p.x, p.y), ink) << p.toString();
    for (const float x : { 5.0f, 1056.0f })
        EXPECT_LE(distance(at(image, 1.0f, x, 345.0f), juce::Colour(0xff714731)), 24) << x;
}

TEST_F(Render, SelectedLanguageHalfIsLit)
{
    for (const bool english : { false, true })
    {
        SCOPED_TRACE(english);
        reactor.english = english;
        const auto image = render(panel, 1.0f);
        // One probe in each half of the switch, Swedish at x = 237 and English at x = 297.
        const auto sv = at(image, 1.0f, 237, 27), en = at(image, 1.0f, 297, 27);
        const auto lit = english ? en : sv, unlit = english ? sv : en;
        // Only relative nearness is checked: the lit half must be closer to the accent than to the
        // rim, and the unlit half the other way round.
        EXPECT_LT(distance(lit, accent), distance(lit, rim));
        EXPECT_LT(distance(unlit, rim), distance(unlit, accent));
    }
}

TEST_F(Render, SectionTitlesAlternateBetweenTheTwoAccents)
{
    for (const bool english : { false, true })
    {
        reactor.english = english;
        const auto image = render(panel, fine);
        for (int k = 0; k < 8; ++k)
        {
            // Even sections are in the left column, odd ones in the right, with rows 143 units
            // apart. Section 5 gives x = 760 and y = 74 + 143 * 2 = 360.
            const float x = k % 2 == 0 ? 12.0f : 760.0f, y = 74.0f + 143.0f * static_cast<float>(k / 2);
            // The brightest pixel of the title's box is a fully covered glyph pixel.
            juce::Colour brightest;
            int best = -1;
            // Half a unit at twice the design size is one image pixel, so the loops visit each
            // pixel of the box once.
            for (float py = y + 5; py < y + 28; py += 0.5f)
                for (float px = x + 15; px < x + 166; px += 0.5f)
                {
                    const auto c = at(image, fine, px, py);
                    if (c.getRed() + c.getGreen() + c.getBlue() > best)
                    {
                        best = c.getRed() + c.getGreen() + c.getBlue();
                        brightest = c;
                    }
                }
            EXPECT_LE(distance(brightest, k % 2 == 0 ? accent : accentSoft), 6) << "section " << k;
        }
    }
}

TEST_F(Render, KnobPointerFollowsTheValue)
{
    struct Case
    {
        float value, angle;
    };
    // Angles are in radians from straight up, positive to the right, so the middle value points
    // upwards and the two ends mirror each other.
    const Case cases[] { { 0.0f, -2.45f }, { 0.5f, 0.0f }, { 1.0f, 2.45f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        set(reactor, 0, c.value);
        const auto image = render(panel, fine);
        // Each image is probed at all three angles, so a pointer that is drawn twice or stays
        // behind fails as well as a missing one.
        for (const auto& other : cases)
            for (const float d : { 8.0f, 12.0f })
            {
                // Image y grows downwards, hence the minus before the cosine. At angle 0 and d =
                // 12 the probe is (52, 146), straight above the centre (52, 158).
                const auto p = brightestNear(image, fine, 52.0f + d * std::sin(other.angle), 158.0f - d * std::cos(other.angle), 1);
                if (other.angle == c.angle)
                    EXPECT_LE(distance(p, juce::Colour(0xfff6e8c6)), 12) << "pointer missing at angle " << other.angle;
                else
                    EXPECT_LT(p.getRed(), 120) << "pointer seen at angle " << other.angle;
            }
    }
}

TEST_F(Render, MatrixDiscsShowSignAndEmptySockets)
{
    const int cell = 40;  // LFO B > TON, centre (414, 206)
    const float cx = 414.0f, cy = 206.0f;
    set(reactor, cell, 1.0f);
    // The probe lies 6 units right and 6 down, about 8.5 from the centre: inside a disc of full
    // depth, but outside the small one tested at the end.
    auto positive = at(render(panel, fine), fine, cx + 6.0f, cy + 6.0f);
    EXPECT_GT(positive.getRed(), positive.getBlue() + 50);
    EXPECT_GT(positive.getRed(), 100);

    set(reactor, cell, -1.0f);
    auto negative = at(render(panel, fine), fine, cx + 6.0f, cy + 6.0f);
    // Negative depth is told apart by hue: green at least equals red, and blue is not far below
    // it, whereas positive depth has red well above blue.
    EXPECT_GE(negative.getGreen(), negative.getRed());
    EXPECT_GT(negative.getBlue() + 30, negative.getRed());
    EXPECT_GT(negative.getGreen(), 80);

    set(reactor, cell, 0.0f);
    EXPECT_LE(distance(at(render(panel, fine), fine, cx + 6.0f, cy + 6.0f), juce::Colour(0xff15130f)), 2);

    // A tiny depth still shows a disc of just over 5 units.
    set(reactor, cell, -0.01f);
    const auto image = render(panel, fine);
    // 3 units each way is about 4.2 from the centre, inside the small disc, while the next probe
    // at 8.5 must already show the empty socket.
    EXPECT_GT(at(image, fine, cx + 3.0f, cy + 3.0f).getGreen(), 60);
    EXPECT_LE(distance(at(image, fine, cx + 6.0f, cy + 6.0f), juce::Colour(0xff15130f)), 2);
}

TEST_F(Render, PadDotSitsWhereXAndYPutIt)
{
    // Dot centres for the values below, in the same order. The second coordinate falls from 644 to
    // 507 as the value rises, because image y grows downwards.
    const juce::Point<float> centres[] { { 386, 644 }, { 552, 576 }, { 718, 507 } };
    const float values[] { 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(values[i]);
        set(reactor, 30, values[i]);
        set(reactor, 31, values[i]);
        const auto image = render(panel, 1.0f);
        // Probing all three centres in each image shows that the dot has also left the other
        // places.
        for (int j = 0; j < 3; ++j)
        {
            const auto c = at(image, 1.0f, centres[j].x - 1.0f, centres[j].y);
            if (i == j)
                EXPECT_EQ(c, accent);
            else
                EXPECT_GT(distance(c, accent), 60);
        }
    }
}

TEST_F(Render, ScopeTraceFollowsTheRing)
{
    // A ring filled with one value gives a flat trace, so its height can be checked at any x.
    const auto fill = [this](float v) {
        for (auto& slot : reactor.scope.ring)
            slot.store(v);
    };
    struct Case
    {
        float sample, y;
    };
    // Zero lies at y = 669 and full scale is 19 units away, so a sample v is expected at 669 - 19
    // * v.
    for (const auto& c : { Case { 0.0f, 669.0f }, Case { 1.0f, 650.0f }, Case { -1.0f, 688.0f } })
    {
        SCOPED_TRACE(c.sample);
        fill(c.sample);
        const auto image = render(panel, fine);
        for (const float x : { 29.0f, 150.0f, 282.0f })
        {
            EXPECT_LE(distance(at(image, fine, x, c.y), accent), 40) << x;
            for (const float y : { 650.0f, 669.0f, 688.0f })
                if (y != c.y)
                {
                    EXPECT_GT(distance(at(image, fine, x, y), accent), 100) << x << ", " << y;
                }
        }
    }

    // The slot the next store goes to is the oldest: counter 0 starts at slot 0, 5 at slot 2.
    fill(0.0f);
    // A single spike in a flat ring marks where slot 100 is drawn.
    reactor.scope.ring[100].store(1.0f);
    // The trace starts at x = 28 with one unit per slot. With counter 0 the spike is 100 slots
    // from the oldest, at 128; with counter 5 the oldest is slot 2, so it is 98 slots along, at
    // 126.
    for (const auto& [counter, x] : { std::pair<std::uint32_t, float> { 0u, 128.0f }, { 5u, 126.0f } })
    {
        SCOPED_TRACE(counter);
        reactor.scope.pos = counter;
        const auto image = render(panel, fine);
        EXPECT_LE(distance(at(image, fine, x, 652.0f), accent), 40);
        // The second probe is the x that belongs to the other counter, 126 or 128, which must stay
        // dark.
        EXPECT_GT(distance(at(image, fine, x + (counter == 0 ? -2.0f : 2.0f), 652.0f), accent), 100);
    }
}

TEST_F(Render, HoverLightsTheKnobScaleAndTheSocket)
{
    // Both probes are applied to each image: the scale tick belongs to knob 0, the socket face to
    // matrix cell 40. Hovering one must leave the other unlit.
    const auto tick = [](const juce::Image& image) { return brightestNear(image, fine, 52.0f, 133.0f, 1); };
    const auto face = [](const juce::Image& image) { return at(image, fine, 414.0f - 13.0f, 206.0f); };

    const auto idle = render(panel, fine);
    EXPECT_LE(distance(tick(idle), accentSoft), 6);
    EXPECT_EQ(face(idle), juce::Colour(0xffb49a6c));

    panel.hoverIndex = 0;
    const auto knob = render(panel, fine);
    EXPECT_LE(distance(tick(knob), accent), 6);
    // The hint line (316, 478, 428, 27) keeps the fixed text while a knob is hovered.
    const juce::Rectangle<int> hint { 632, 956, 856, 54 };
    // The rectangle is in image pixels, the design rectangle doubled: 316 * 2 = 632.
    EXPECT_TRUE(sameIn(knob, idle, hint));

    panel.hoverIndex = 40;
    const auto cell = render(panel, fine);
    EXPECT_EQ(face(cell), juce::Colour(0xfff8eed2));
    EXPECT_LE(distance(tick(cell), accentSoft), 6);
    EXPECT_FALSE(sameIn(cell, idle, hint));  // it names the cell now

    // With -1 nothing is hovered, and the whole image must match the idle one again, not just the
    // probes.
    panel.hoverIndex = -1;
    EXPECT_TRUE(sameIn(render(panel, fine), idle, idle.getBounds()));
}

TEST_F(Render, FramesDoNotAccumulateState)
{
    panel.hoverIndex = 60;
    reactor.english = true;
    const auto first = render(panel, 1.0f);
    // The frames in between are painted at a quarter of the size to save time; only the frames
    // that are compared need full size.
    for (int frame = 2; frame < 10; ++frame)
        render(panel, 0.25f);
    const auto tenth = render(panel, 1.0f);
    for (int frame = 11; frame < 1000; ++frame)
        render(panel, 0.25f);
    const auto thousandth = render(panel, 1.0f);

    EXPECT_TRUE(sameIn(first, tenth, first.getBounds()));
    EXPECT_TRUE(sameIn(first, thousandth, first.getBounds()));
}

// Rendered windows for a person to look at, in the build tree.
TEST(Snapshots, WindowsInBothLanguagesAtThreeWidths)
{
    const juce::File dir(OVRA_SNAPSHOT_DIR);
    ASSERT_TRUE(dir.createDirectory());
    for (const bool english : { false, true })
        for (const int width : { 795, 1060, 2120 })
        {
            Reactor reactor;
            reactor.english = english;
            // Must be set before the window is built, since it takes its opening size from the
            // stored width.
            reactor.editorWidth = width;
            Window window(reactor);
            const auto shot = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);

            const auto file = dir.getChildFile(juce::String("panel-") + (english ? "en" : "sv") + "-"
                                               + juce::String(width) + ".png");
            // FileOutputStream appends to an existing file, so a picture from an earlier run has
            // to go first.
            file.deleteFile();
            {
                // The inner scope closes the stream, so the data is on disk before the file is
                // loaded again.
                juce::FileOutputStream out(file);
                ASSERT_TRUE(out.openedOk());
                ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, out));
            }
            const auto back = juce::ImageFileFormat::loadFrom(file);
            ASSERT_TRUE(back.isValid()) << file.getFullPathName();
            EXPECT_EQ(back.getWidth(), width);
            EXPECT_EQ(back.getHeight(), window.getHeight());
            // Samples the middle column at design height 300, scaled to the picture: at 518 pixels
            // high, row 225. PNG is lossless, so exact equality is fair.
            EXPECT_EQ(back.getPixelAt(width / 2, back.getHeight() * 300 / 690), shot.getPixelAt(width / 2, shot.getHeight() * 300 / 690));
        }
}
