// The frames a host gets from the panel, from its cached backdrop and from repainting only what
// changed, against the whole frame drawn step by step from a fresh read of the processor: not
// one pixel may differ, in any state, at the smallest, the design and the largest width, in
// both languages.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "editor/Layout.h"
#include "editor/Paint.h"
#include "editor/Window.h"
#include "support/TemporaryHome.h"

namespace
{
// Paints a frame of the window into g as the framework paints the window and its one
// transformed child: the window's ink, then the panel under its transform, clipped to it.
template <typename PaintPanel>
void paintWindow(juce::Graphics& g, Window& window, PaintPanel paintPanel)
{
    window.paint(g);
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(window.panel.getTransform());
    if (g.reduceClipRegion(window.panel.getLocalBounds()))
        paintPanel(g);
}

// The reference frame: every drawing step, from the processor as it is now.
juce::Image whole(Window& window)
{
    juce::Image image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    paintWindow(g, window, [&](juce::Graphics& pg) {
        tele::paintPanel(pg, readScene(window.panel.processor, window.panel.hoverIndex), tele::Pass::whole);
    });
    return image;
}

// The window's pixels as a host keeps them: painted whole when the window opens or changes
// size, and after that, at each tick, only in the areas the panel asks to have repainted.
class Screen
{
public:
    explicit Screen(Window& w) : window(w) { reopen(); }

    // A size change repaints everything, as the framework does.
    void reopen()
    {
        pixels = juce::Image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
        window.panel.refresh();
        repaintAll();
    }

    void repaintAll() { repaint(pixels.getBounds()); }

    void tick()
    {
        juce::RectangleList<int> areas;
        for (const auto& area : window.panel.refresh())
            areas.add(area.transformedBy(window.panel.getTransform()));
        repaint(areas);
    }

    const juce::Image& image() const { return pixels; }

private:
    void repaint(const juce::RectangleList<int>& areas)
    {
        juce::Graphics g(pixels);
        if (g.reduceClipRegion(areas))
            paintWindow(g, window, [&](juce::Graphics& pg) { window.panel.paint(pg); });
    }

    Window& window;
    juce::Image pixels;
};

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return count;
}

struct Look
{
    int width;
    bool english;
};

class Frames : public testing::TestWithParam<Look>
{
protected:
    Frames()
    {
        reactor.editorWidth = GetParam().width;
        reactor.english = GetParam().english;
        window = std::make_unique<Window>(reactor);
        screen = std::make_unique<Screen>(*window);
        mouse = std::make_unique<Mouse>(window->panel);
    }

    void set(int index, float real)
    {
        auto* p = reactor.params[static_cast<size_t>(index)];
        p->setValueNotifyingHost(p->convertTo0to1(real));
    }

    void fillScope(float amplitude, float phase)
    {
        for (size_t i = 0; i < reactor.scope.ring.size(); ++i)
            reactor.scope.ring[i].store(amplitude * std::sin(0.13f * static_cast<float>(i) + phase));
        reactor.scope.pos.store(reactor.scope.pos.load() + 4u * 61u);  // not a whole turn of the ring
    }

    // The next tick's frame on the screen has the reference's pixels.
    void expectTruthAfterTick(const char* what)
    {
        screen->tick();
        EXPECT_EQ(differingPixels(screen->image(), whole(*window)), 0) << what;
    }

    static juce::Point<int> centreOf(int index)
    {
        return (index < 32 ? layout::knobArea(index) : layout::cellArea(index)).getCentre();
    }

    const TemporaryHome home;  // the language switch writes the settings file
    Reactor reactor;
    std::unique_ptr<Window> window;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Mouse> mouse;
};

TEST_P(Frames, DefaultsAndEveryPreset)
{
    EXPECT_EQ(differingPixels(screen->image(), whole(*window)), 0) << "the first frame";
    for (int n = 0; n < 16; ++n)
    {
        SCOPED_TRACE(n);
        reactor.applyPreset(n);
        expectTruthAfterTick("preset");
    }
}

// Each knob's tick scale lies under its shadow and each socket's face under its hole: the lit
// ones come from a backdrop drawn again in their areas, and the dark ones return the same way.
TEST_P(Frames, HoverOnKnobsAndCells)
{
    set(60, 0.63f);  // a connected cell: its hint shows the depth
    set(95, -1.0f);
    for (const int index : { 0, 3, 7, 24, 31, 32, 39, 60, 88, 95, 60 })
    {
        SCOPED_TRACE(index);
        mouse->move(centreOf(index));
        expectTruthAfterTick("hover");
    }
    // Straight from a knob to a cell, to the pad (no control), and out of the panel.
    mouse->move(centreOf(12));
    expectTruthAfterTick("knob");
    mouse->move(centreOf(44));
    expectTruthAfterTick("cell after knob");
    mouse->move({ 552, 575 });
    expectTruthAfterTick("pad");
    mouse->move(centreOf(44));
    mouse->leave();
    expectTruthAfterTick("left the panel");
}

TEST_P(Frames, ValuesFromTheHost)
{
    struct Change
    {
        int index;
        float value;
    };
    const Change batches[][6] {
        { { 0, 0.0f }, { 1, 1.0f }, { 12, 0.5f }, { 33, 1.0f }, { 40, -1.0f }, { 70, -0.01f } },
        { { 0, 0.37f }, { 19, 0.99f }, { 30, 0.0f }, { 31, 0.0f }, { 33, 0.0f }, { 94, 0.25f } },
        { { 5, 0.123f }, { 28, 0.0f }, { 30, 1.0f }, { 31, 1.0f }, { 40, 0.3f }, { 70, 0.0f } },
    };
    for (const auto& batch : batches)
    {
        for (const auto& change : batch)
            set(change.index, change.value);
        expectTruthAfterTick("host values");
    }
    // The hint line shows the value of the hovered cell as the host moves it.
    mouse->move(centreOf(94));
    expectTruthAfterTick("hover on a cell");
    set(94, -0.8f);
    expectTruthAfterTick("the hovered cell's value");
}

// The dot reaches 6 units past the pad's edges: over the matrix plate, under the hint line.
TEST_P(Frames, PadAtItsCorners)
{
    for (const auto& corner : { juce::Point<float>(0, 0), juce::Point<float>(0, 1), juce::Point<float>(1, 1),
                                juce::Point<float>(1, 0), juce::Point<float>(0.5f, 0.5f) })
    {
        SCOPED_TRACE(corner.toString());
        set(tq::ix::padX, corner.x);
        set(tq::ix::padY, corner.y);
        expectTruthAfterTick("pad");
    }
}

TEST_P(Frames, AfterDrags)
{
    mouse->press(centreOf(12));
    for (int dy = 5; dy <= 40; dy += 5)
    {
        mouse->drag(centreOf(12).translated(0, -dy));
        expectTruthAfterTick("knob drag");
    }
    mouse->release(centreOf(12).translated(0, -40), true);
    expectTruthAfterTick("knob released");

    mouse->move(centreOf(50));
    mouse->press(centreOf(50));
    mouse->drag(centreOf(50).translated(0, -30));
    mouse->release(centreOf(50).translated(0, -30), true);
    expectTruthAfterTick("cell drag");

    for (const auto& at : { juce::Point<int>(400, 520), juce::Point<int>(386, 644), juce::Point<int>(717, 507) })
    {
        mouse->press(at);
        mouse->drag(at.translated(1, 1));
        mouse->release(at.translated(1, 1), true);
        expectTruthAfterTick("pad drag");
    }
}

TEST_P(Frames, LanguageSwitchAndPresetSteps)
{
    // The switch repaints the whole panel at once, in the language it has just shown.
    for (const bool english : { true, false })
    {
        mouse->click({ english ? 290 : 240, 27 });
        screen->repaintAll();
        EXPECT_EQ(differingPixels(screen->image(), whole(*window)), 0) << "at once";
        expectTruthAfterTick(english ? "English at the next tick" : "Swedish at the next tick");
    }
    reactor.english = !GetParam().english;  // the host restores a state in the other language
    expectTruthAfterTick("language from the host");

    mouse->click({ 720, 30 });  // next preset
    expectTruthAfterTick("next preset");
    mouse->click({ 330, 30 });  // previous preset
    mouse->click({ 330, 30 });
    expectTruthAfterTick("previous preset twice");
}

// Sizes a host can force as well as the ones the window picks, some with the panel at a
// fraction of a pixel from the window's edge; every frame after the resize is the truth too.
TEST_P(Frames, AfterResizes)
{
    for (const auto& size : { juce::Point<int>(1203, 700), juce::Point<int>(2120, 1380), juce::Point<int>(795, 518),
                              juce::Point<int>(1500, 977), juce::Point<int>(GetParam().width, 0) })
    {
        const int h = size.y > 0 ? size.y : juce::roundToInt(size.x * 690.0 / 1060.0);
        SCOPED_TRACE(juce::String(size.x) + " x " + juce::String(h));
        window->setSize(size.x, h);
        screen->reopen();
        EXPECT_EQ(differingPixels(screen->image(), whole(*window)), 0) << "first frame";
        set(7, 0.77f + 0.01f * static_cast<float>(size.x % 7));
        mouse->move(centreOf(62));
        expectTruthAfterTick("a change after the resize");
    }
}

// A scope that moves at every tick, among other changes, checked at frames 1, 10 and 1000:
// between them the screen only ever gets the areas the ticks repaint. Now and then the trace
// goes far outside its plate (the ring is drawn unclamped) and comes back.
TEST_P(Frames, MovingScopeOverAThousandFrames)
{
    EXPECT_EQ(differingPixels(screen->image(), whole(*window)), 0) << "frame 1";
    for (int frame = 2; frame <= 1000; ++frame)
    {
        const bool wild = frame % 97 == 0 || frame == 999;
        fillScope(wild ? 30.0f : 0.9f, 0.21f * static_cast<float>(frame));
        if (frame % 13 == 0)
            set(frame % 32, static_cast<float>(frame % 100) / 100.0f);
        if (frame % 29 == 0)
            mouse->move(centreOf(32 + frame % 64));
        if (frame % 31 == 0)
            set(32 + frame % 64, frame % 2 == 0 ? 0.4f : -0.9f);
        if (frame == 10 || frame == 1000)
            expectTruthAfterTick(frame == 10 ? "frame 10" : "frame 1000");
        else
            screen->tick();
    }
}

TEST_P(Frames, ScopeFarOutsideItsPlate)
{
    for (const float amplitude : { 30.0f, -30.0f, 0.0f, 12.0f, 0.5f })
    {
        SCOPED_TRACE(amplitude);
        fillScope(amplitude, amplitude);
        expectTruthAfterTick("scope");
    }
}

INSTANTIATE_TEST_SUITE_P(WidthsAndLanguages, Frames,
                         testing::Values(Look { 795, false }, Look { 795, true }, Look { 1060, false },
                                         Look { 1060, true }, Look { 2120, false }, Look { 2120, true }),
                         [](const testing::TestParamInfo<Look>& test) {
                             return std::to_string(test.param.width) + (test.param.english ? "_en" : "_sv");
                         });

// The framework's own painting of the window (its peer paints it the same way) gives the
// reference pixels too, away from the corner resizer it draws over the panel.
TEST(FramesInTheWindow, SnapshotOfTheWindowIsTheWholeFrame)
{
    for (const int width : { 795, 1060, 2120 })
    {
        SCOPED_TRACE(width);
        Reactor reactor;
        reactor.editorWidth = width;
        Window window(reactor);
        window.panel.refresh();
        const auto shot = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
        const auto reference = whole(window);
        juce::Rectangle<int> resizer;
        for (auto* child : window.getChildren())
            if (child != &window.panel)
                resizer = resizer.getUnion(child->getBounds());
        int differing = 0;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (!resizer.contains(x, y) && shot.getPixelAt(x, y) != reference.getPixelAt(x, y))
                    ++differing;
        EXPECT_EQ(differing, 0);
        EXPECT_LT(resizer.getWidth(), 40) << "only the corner is left out";
    }
}

// Targets of either pixel format a host's window can have, each clipped to the panel as the
// framework clips it, and contexts the backdrop cannot match (a turned or mirrored transform,
// a clip of a path's shape, a clip reaching past the panel), which get the whole frame.
TEST(FramesInTheWindow, EveryKindOfContextGetsTheWholeFramesPixels)
{
    enum class Clip
    {
        panel,
        ellipse,
        everything,
    };
    struct Context
    {
        const char* name;
        juce::Image::PixelFormat format;
        juce::AffineTransform transform;
        Clip clip;
        size_t cache;  // bytes of the layer in the target's format from this frame on; 0: the one before stays
    };
    // Rows of a software image are padded to whole words.
    const auto layer = [](int w, int h, int bytesPerPixel) {
        return static_cast<size_t>((w * bytesPerPixel + 3) & ~3) * static_cast<size_t>(h);
    };
    const Context contexts[] {
        { "ARGB", juce::Image::ARGB, juce::AffineTransform::scale(1.5f), Clip::panel, layer(1590, 1035, 4) },
        { "RGB", juce::Image::RGB, juce::AffineTransform::scale(1.5f), Clip::panel, layer(1590, 1035, 3) },
        { "RGB at a fraction of a pixel", juce::Image::RGB, juce::AffineTransform::scale(0.8f).translated(3.3f, 0.6f),
          Clip::panel, layer(852, 553, 3) },
        { "turned", juce::Image::ARGB, juce::AffineTransform::rotation(0.1f).scaled(0.9f).translated(80.0f, 0.0f), Clip::panel, 0 },
        { "mirrored", juce::Image::ARGB, juce::AffineTransform::scale(-1.0f, 1.0f).translated(1060.0f, 0.0f), Clip::panel, 0 },
        { "clipped to an ellipse", juce::Image::ARGB, {}, Clip::ellipse, 0 },
        { "a clip past the panel", juce::Image::ARGB, juce::AffineTransform::scale(1.2f), Clip::everything, 0 },
    };
    Reactor reactor;
    Panel panel(reactor);
    reactor.params[40]->setValueNotifyingHost(0.9f);
    panel.hoverIndex = 3;
    panel.refresh();
    const auto frame = [&](const Context& c, auto paint) {
        juce::Image image(c.format, 1600, 1040, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        g.addTransform(c.transform);
        if (c.clip == Clip::panel)
            g.reduceClipRegion(panel.getLocalBounds());
        if (c.clip == Clip::ellipse)
        {
            juce::Path ellipse;
            ellipse.addEllipse(100.0f, 80.0f, 800.0f, 500.0f);
            g.reduceClipRegion(ellipse);
        }
        paint(g);
        return image;
    };
    size_t cache = 0;
    for (const auto& c : contexts)
    {
        SCOPED_TRACE(c.name);
        const auto fast = frame(c, [&](juce::Graphics& g) { panel.paint(g); });
        cache = c.cache > 0 ? c.cache : cache;
        EXPECT_EQ(panel.cacheBytes(), cache) << "the layer drawn for the target, or the one before untouched";
        const auto reference = frame(c, [&](juce::Graphics& g) {
            tele::paintPanel(g, readScene(reactor, panel.hoverIndex), tele::Pass::whole);
        });
        EXPECT_EQ(differingPixels(fast, reference), 0);
    }
}

TEST(FramesInTheWindow, CacheAtTwiceTheDesignSize)
{
    Reactor reactor;
    reactor.editorWidth = 2120;
    auto window = std::make_unique<Window>(reactor);
    EXPECT_EQ(window->panel.cacheBytes(), 0u) << "nothing before the first frame";
    window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(window->panel.cacheBytes(), 2120u * 1380u * 4u);
}
} // namespace
