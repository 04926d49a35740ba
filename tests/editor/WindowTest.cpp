#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Plugin.h"
#include "Recorder.h"
#include "editor/Window.h"

namespace
{
struct Opening
{
    int storedWidth;
    int width, height;
    float scale, barX, barY;
};

// The window opens at the stored width, keeps the design's aspect ratio and centres the panel.
const Opening openings[] {
    { 1060, 1060, 690, 1.0f, 0.0f, 0.0f },
    { 795, 795, 518, 0.75f, 0.0f, 0.25f },  // 518 / 690 > 795 / 1060: bars of a quarter pixel
    { 2120, 2120, 1380, 2.0f, 0.0f, 0.0f },
};

struct Forced
{
    int width, height;
    float scale, barX, barY;
    int stored;
};

// Sizes a host imposes, which reach the window through its constrainer as the LV2 client
// passes them on: each is taken as it is, whatever its shape and however far outside the
// corner drag's limits.
const Forced forced[] {
    { 1200, 690, 1.0f, 70.0f, 0.0f, 1200 },  // a host ignoring the aspect ratio: 70-unit side bars
    { 1060, 800, 1.0f, 0.0f, 55.0f, 1060 },
    { 1900, 875, 875.0f / 690.0f, (1900.0f - 1060.0f * (875.0f / 690.0f)) / 2.0f, 0.0f, 1900 },
    { 1100, 1075, 1100.0f / 1060.0f, 0.0f, (1075.0f - 690.0f * (1100.0f / 1060.0f)) / 2.0f, 1100 },
    { 2500, 1628, 2500.0f / 1060.0f, 0.0f, (1628.0f - 690.0f * (2500.0f / 1060.0f)) / 2.0f, 2120 },
    { 3000, 1000, 1000.0f / 690.0f, (3000.0f - 1060.0f * (1000.0f / 690.0f)) / 2.0f, 0.0f, 2120 },
    { 600, 391, 600.0f / 1060.0f, 0.0f, (391.0f - 690.0f * (600.0f / 1060.0f)) / 2.0f, 795 },
    { 400, 900, 400.0f / 1060.0f, 0.0f, (900.0f - 690.0f * (400.0f / 1060.0f)) / 2.0f, 795 },
};

void expectTransform(const juce::AffineTransform& t, float scale, float barX, float barY)
{
    EXPECT_FLOAT_EQ(t.mat00, scale);
    EXPECT_FLOAT_EQ(t.mat11, scale);
    EXPECT_FLOAT_EQ(t.mat01, 0.0f);
    EXPECT_FLOAT_EQ(t.mat10, 0.0f);
    EXPECT_NEAR(t.mat02, barX, 1e-4);
    EXPECT_NEAR(t.mat12, barY, 1e-4);
}
} // namespace

TEST(Window, OpensAtTheStoredWidth)
{
    for (const auto& o : openings)
    {
        SCOPED_TRACE(o.storedWidth);
        Reactor reactor;
        reactor.editorWidth = o.storedWidth;
        Window window(reactor);
        EXPECT_EQ(window.getWidth(), o.width);
        EXPECT_EQ(window.getHeight(), o.height);
        EXPECT_EQ(window.panel.getBounds(), juce::Rectangle<int>(0, 0, 1060, 690));
        EXPECT_EQ(window.panel.getParentComponent(), &window);
        expectTransform(window.panel.getTransform(), o.scale, o.barX, o.barY);
        EXPECT_EQ(reactor.editorWidth.load(), o.width);
    }
}

TEST(Window, IsResizableWithinLimitsAtTheDesignAspectRatio)
{
    Reactor reactor;
    Window window(reactor);
    EXPECT_TRUE(window.isResizable());
    auto* limits = window.getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->getMinimumWidth(), 795);
    EXPECT_EQ(limits->getMinimumHeight(), 518);
    EXPECT_EQ(limits->getMaximumWidth(), 2120);
    EXPECT_EQ(limits->getMaximumHeight(), 1380);
    EXPECT_DOUBLE_EQ(limits->getFixedAspectRatio(), 1.536231884057971);
    EXPECT_TRUE(window.panel.isTimerRunning());
    EXPECT_EQ(window.panel.getTimerInterval(), 33);  // 30 Hz
}

TEST(Window, ForcedShapesCentreThePanelAndStoreTheClampedWidth)
{
    for (const auto& f : forced)
    {
        SCOPED_TRACE(std::to_string(f.width) + " x " + std::to_string(f.height));
        Reactor reactor;
        Window window(reactor);
        window.setBoundsConstrained({ 0, 0, f.width, f.height });
        EXPECT_EQ(window.getWidth(), f.width);
        EXPECT_EQ(window.getHeight(), f.height);
        expectTransform(window.panel.getTransform(), f.scale, f.barX, f.barY);
        EXPECT_EQ(reactor.editorWidth.load(), f.stored);
    }
}

// The bottom-right corner resizer dragged by (dx, dy) pixels from a window of 1060 x 690, as
// the framework delivers the drag to it.
TEST(Window, TheCornerDragKeepsTheAspectRatioWithinTheLimits)
{
    struct Drag
    {
        int dx, dy;
        int width, height;
    };
    const Drag drags[] {
        { 300, 0, 1360, 885 },      // wider: the height follows
        { 0, 300, 1521, 990 },      // taller: the width follows
        { 140, 91, 1200, 781 },
        { 2000, 2000, 2120, 1380 }, // up to the largest
        { -600, -600, 796, 518 },   // down to the smallest height, the width from the ratio
    };
    for (const auto& d : drags)
    {
        SCOPED_TRACE(std::to_string(d.dx) + ", " + std::to_string(d.dy));
        Reactor reactor;
        Window window(reactor);
        juce::Component* corner = window.resizableCorner.get();  // its handlers, as the framework calls them
        ASSERT_NE(corner, nullptr);
        const auto event = [&](juce::Point<int> at, bool dragged) {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                    juce::MouseInputSource::defaultTiltY, corner, corner, now, { 9.0f, 9.0f }, now, 1,
                                    dragged);
        };
        corner->mouseDown(event({ 9, 9 }, false));
        corner->mouseDrag(event({ 9 + d.dx / 2, 9 + d.dy / 2 }, true));
        corner->mouseDrag(event({ 9 + d.dx, 9 + d.dy }, true));
        corner->mouseUp(event({ 9 + d.dx, 9 + d.dy }, true));
        EXPECT_EQ(window.getWidth(), d.width);
        EXPECT_EQ(window.getHeight(), d.height);
        EXPECT_EQ(reactor.editorWidth.load(), d.width);

        // Once the drag is over, a size from the host is the host's again.
        window.setBoundsConstrained({ 0, 0, 1500, 700 });
        EXPECT_EQ(window.getWidth(), 1500);
        EXPECT_EQ(window.getHeight(), 700);
    }
}

TEST(Window, BarsAreInkAndThePanelSitsBetweenThem)
{
    Reactor reactor;
    Window window(reactor);
    window.setSize(1200, 690);
    const auto shot = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(shot.getPixelAt(10, 300), juce::Colour(0xff201f1b));
    EXPECT_EQ(shot.getPixelAt(1190, 300), juce::Colour(0xff201f1b));
    // The left copper rail starts right after the 70-unit bar.
    const auto rail = shot.getPixelAt(75, 345);
    EXPECT_GT(rail.getRed(), rail.getBlue() + 40);
}

TEST(Window, AZeroSizeChangesNothing)
{
    Reactor reactor;
    Window window(reactor);
    window.setSize(1200, 690);
    const auto before = window.panel.getTransform();
    for (const auto& size : { juce::Point<int>(0, 690), juce::Point<int>(1060, 0), juce::Point<int>(0, 0) })
    {
        window.setSize(size.x, size.y);
        EXPECT_TRUE(window.panel.getTransform() == before);
        EXPECT_EQ(reactor.editorWidth.load(), 1200);
    }
}

TEST(Window, ClosingMidDragEndsTheOpenGestures)
{
    struct Case
    {
        int dragIndex;
        std::vector<int> open;
        std::vector<std::string> expected;
    };
    const Case cases[] {
        { 96, { 30, 31 }, { "begin 30", "begin 31", "end 30", "end 31" } },
        { 5, { 5 }, { "begin 5", "end 5" } },
        { 60, { 60 }, { "begin 60", "end 60" } },
        { -1, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dragIndex);
        Reactor reactor;
        Recorder recorder(reactor);
        auto window = std::make_unique<Window>(reactor);
        for (const int i : c.open)
            reactor.params[static_cast<size_t>(i)]->beginChangeGesture();
        window->panel.dragIndex = c.dragIndex;
        window.reset();
        EXPECT_EQ(recorder.gestures(), c.expected);
    }
}
