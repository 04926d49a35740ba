// The editor under a host that opens it as often as a user does: our own X11 LV2 UI host
// instantiates the built bundle's UI again and again while the plug-in plays on an audio
// thread, resizes its window across the editor's limits, and closes it in the middle of a
// drag that xdotool is holding (XTest events, as a real pointer makes them).
//
// The JUCE LV2 client does not pass change gestures on to the host, so a host cannot see
// whether a gesture was left open. The panel's own tests show that closing the editor mid-drag
// ends the gesture (Interaction.DestroyingThePanelMidDragEndsTheGesture); here the host sees
// that nothing breaks and that the values the drag set arrive on the plug-in's atom output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "AudioThread.h"
#include "Lv2Host.h"
#include "UiHost.h"
#include "support/StateString.h"

extern char** environ;

namespace
{
const std::string uri = OVRA_LV2_URI;
constexpr std::uint32_t ink = 0x201f1b;
// How long a wait for what the editor shows may take. A wait ends as soon as its condition
// holds; on a loaded machine one frame can take seconds.
constexpr int patience = 30000;

// Runs xdotool with these arguments and returns its exit status.
int xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { "xdotool" };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class EditorInUiHost : public ::testing::Test
{
protected:
    // The editor's width as the plug-in saves it with its state.
    int savedEditorWidth()
    {
        const auto properties = instance.storeProperties();
        const auto found = properties.find(uri + ":StateString");
        if (found == properties.end())
            return -1;
        const auto blob = statestring::decode(found->second.bytes);
        return blob.size() == 400 ? statestring::readInt(blob, 396) : -1;
    }

    // Where the window shows a design-space point of the panel in a window of this size: at
    // the largest scale that fits, centred.
    static uihost::Point onWindow(double x, double y, uihost::Size window)
    {
        const float s = std::min(static_cast<float>(window.height) / 690.0f, static_cast<float>(window.width) / 1060.0f);
        return { static_cast<int>((static_cast<float>(window.width) - 1060.0f * s) / 2.0f + static_cast<float>(x) * s),
                 static_cast<int>((static_cast<float>(window.height) - 690.0f * s) / 2.0f + static_cast<float>(y) * s) };
    }

    // Colour at a design-space point of the panel, wherever the window's size puts it.
    std::uint32_t panelPixel(double x, double y, uihost::Size window = { 1060, 690 })
    {
        const auto at = onWindow(x, y, window);
        return host.pixel(at.x, at.y);
    }

    static uihost::Size openedAt(int editorWidth)
    {
        return { editorWidth, static_cast<int>(std::lround(editorWidth * 690.0 / 1060.0)) };
    }

    void openAndAwaitPanel(int editorWidth = 1060)
    {
        host.open();
        ASSERT_TRUE(host.isOpen());
        const bool painted = host.idleUntil(
            [&] { return host.children() == 1 && panelPixel(305, 300, openedAt(editorWidth)) == ink; }, patience);
        ASSERT_TRUE(painted) << "no painted panel in the host's window (colour at (305, 300): " << std::hex
                             << panelPixel(305, 300, openedAt(editorWidth)) << ")";
    }

    void closeAndAwaitGone()
    {
        host.close();
        ASSERT_TRUE(host.idleUntil([&] { return host.children() == 0; }, patience))
            << "the editor's window stayed in the host's window after cleanup";
    }

    float reported(int index) { return audio.reported(index); }

    lv2host::World world { { OVRA_BUNDLE_DIR } };
    const LilvPlugin* plugin = world.require(uri);
    lv2host::Instance instance { world, plugin, 48000.0, uihost::AudioThread::blockFrames };
    uihost::AudioThread audio { world, instance, uri + ":r", 96 };
    uihost::UiHost host { world, plugin, instance.lilv() };  // closes its UI before the audio stops
};

TEST_F(EditorInUiHost, OpensAndClosesManyTimesWhileAudioPlays)
{
    for (int cycle = 0; cycle < 25; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const long blocksBefore = audio.blocks();
        openAndAwaitPanel();
        // Closing at different moments of the editor's life: at once, or a few repaints later.
        host.idle(20 * (cycle % 5));
        closeAndAwaitGone();
        EXPECT_GT(audio.blocks(), blocksBefore) << "no audio ran while the editor was open";
    }
    EXPECT_TRUE(audio.finite());
    EXPECT_GT(audio.peak(), 0.01f) << "the plug-in stayed silent";
}

// With no editor open, the client's message thread naps longer once its queue has stayed empty
// for a while; opening an editor stops that thread, and closing it starts it again, in
// whichever nap it is.
TEST_F(EditorInUiHost, OpensAndClosesAfterTheClientHasIdledWithNoEditor)
{
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        openAndAwaitPanel();
        closeAndAwaitGone();
    }
    EXPECT_TRUE(audio.finite());
}

TEST_F(EditorInUiHost, FollowsTheHostsWindowAcrossItsSizeLimits)
{
    struct Case
    {
        int width, height, editorWidth;
    };
    // The editor takes the host's size as it is, also outside the corner drag's limits; the
    // width it stores for the next editor is limited to 795 to 2120.
    const Case cases[] {
        { 400, 260, 795 }, { 794, 517, 795 }, { 795, 518, 795 }, { 1200, 781, 1200 },
        { 2120, 1380, 2120 }, { 2121, 1381, 2120 }, { 3000, 1953, 2120 }, { 1060, 690, 1060 },
    };
    // The editor's window gives the corner drag's limits in its size hints, where hosts that
    // embed X11 windows read the minimum of theirs: already when the editor first asks for a
    // size, while it is being instantiated, and still after each size the host gives it.
    const auto giveEditorLimits = [](uihost::Limits l) {
        return l.minimum.width == 795 && l.minimum.height == 518 && l.maximum.width == 2120 && l.maximum.height == 1380;
    };
    openAndAwaitPanel();
    EXPECT_TRUE(giveEditorLimits(host.limitsAtRequest()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        host.resize(c.width, c.height);
        EXPECT_TRUE(giveEditorLimits(host.limits()));
        EXPECT_TRUE(host.idleUntil([&] { return savedEditorWidth() == c.editorWidth; }, patience))
            << "the editor stored width " << savedEditorWidth() << ", expected " << c.editorWidth;
        EXPECT_TRUE(host.idleUntil([&] { return host.widgetSize().width == c.width; }, patience))
            << "the editor's window is " << host.widgetSize().width << " wide";
        EXPECT_TRUE(host.idleUntil([&] { return panelPixel(305, 300, { c.width, c.height }) == ink; }, patience));
    }

    // The next editor opens at the stored width and asks the host for that size.
    const Case reopenings[] { { 3000, 1953, 2120 }, { 400, 260, 795 } };
    for (const auto& c : reopenings)
    {
        SCOPED_TRACE("reopened after " + std::to_string(c.width) + " x " + std::to_string(c.height));
        host.resize(c.width, c.height);
        ASSERT_TRUE(host.idleUntil([&] { return savedEditorWidth() == c.editorWidth; }, patience));
        closeAndAwaitGone();
        openAndAwaitPanel(c.editorWidth);
        EXPECT_EQ(host.requested().width, c.editorWidth);
        EXPECT_EQ(host.requested().height, openedAt(c.editorWidth).height);
        EXPECT_TRUE(giveEditorLimits(host.limitsAtRequest()));
    }
    closeAndAwaitGone();
    EXPECT_TRUE(audio.finite());
}

// A host window of another shape than the panel's shows all of the panel, at the largest scale
// that fits, centred between bars of ink. Seen from the host: the four corners of the panel
// (its copper rails), the X/Y pad with its dot and the OUTPUT section have the colours they
// have at the design size, and the bars are ink.
TEST_F(EditorInUiHost, ForcedShapesShowTheWholePanelBetweenInkBars)
{
    struct Landmark
    {
        const char* name;
        double x, y;
        bool copper;  // on a rail, whose grooves and shading move with the scale: copper-coloured
    };
    const Landmark landmarks[] {
        { "top-left corner", 4, 4, true },        { "top-right corner", 1055, 4, true },
        { "bottom-left corner", 4, 685, true },   { "bottom-right corner", 1055, 650, true },  // above the resizer
        { "X/Y pad", 405, 525, false },           { "X/Y pad's dot", 552, 575.5, false },
        { "OUTPUT plate", 1030, 630, false },     { "OUTPUT's LEVEL knob", 869, 587, false },
    };
    const auto channel = [](std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xff); };
    // Flat parts keep their colour at every scale; the rails stay copper, far redder than blue,
    // which ink, the plates and the pad are not.
    const auto looksLike = [&](const Landmark& l, std::uint32_t got, std::uint32_t want) {
        if (l.copper)
            return got != 0xff000000u && channel(got, 16) - channel(got, 0) >= 40;
        for (int shift : { 0, 8, 16 })
            if (std::abs(channel(got, shift) - channel(want, shift)) > 10)
                return false;
        return true;
    };

    openAndAwaitPanel();
    std::vector<std::uint32_t> reference;
    for (const auto& l : landmarks)
        reference.push_back(panelPixel(l.x, l.y));

    // The shapes that were cut off in jalv, 1200 x 690 (70-unit bars), a tall one and a wide
    // one below the corner drag's smallest size; all within the test's 1920 x 1200 screen,
    // where the server keeps every pixel of the window.
    const uihost::Size shapes[] { { 1900, 875 }, { 1100, 1075 }, { 1200, 690 }, { 600, 880 }, { 1390, 400 } };
    for (const auto& window : shapes)
    {
        SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
        host.resize(window.width, window.height);
        EXPECT_TRUE(host.idleUntil([&] { return savedEditorWidth() == std::clamp(window.width, 795, 2120); }, patience))
            << "the editor stored width " << savedEditorWidth();

        // Points in the bars: halfway across each and next to the panel's edge, near both
        // ends of the panel's side.
        std::vector<uihost::Point> bars;
        const auto topLeft = onWindow(0, 0, window), bottomRight = onWindow(1060, 690, window);
        if (topLeft.x >= 4)
            for (const int y : { 2, window.height / 2, window.height - 3 })
                bars.insert(bars.end(), { { topLeft.x / 2, y }, { topLeft.x - 2, y },
                                          { (bottomRight.x + window.width) / 2, y }, { bottomRight.x + 1, y } });
        if (topLeft.y >= 4)
            for (const int x : { 2, window.width / 2, window.width - 3 })
                bars.insert(bars.end(), { { x, topLeft.y / 2 }, { x, topLeft.y - 2 },
                                          { x, (bottomRight.y + window.height) / 2 }, { x, bottomRight.y + 1 } });
        ASSERT_FALSE(bars.empty());

        const auto shown = [&] {
            if (host.widgetSize().width != window.width || host.widgetSize().height != window.height)
                return false;
            for (const auto& p : bars)
                if (host.pixel(p.x, p.y) != ink)
                    return false;
            for (std::size_t i = 0; i < reference.size(); ++i)
                if (!looksLike(landmarks[i], panelPixel(landmarks[i].x, landmarks[i].y, window), reference[i]))
                    return false;
            return true;
        };
        if (host.idleUntil(shown, patience))
            continue;
        EXPECT_EQ(host.widgetSize().width, window.width);
        EXPECT_EQ(host.widgetSize().height, window.height);
        for (const auto& p : bars)
            EXPECT_EQ(host.pixel(p.x, p.y), ink) << "bar pixel (" << p.x << ", " << p.y << ")";
        for (std::size_t i = 0; i < reference.size(); ++i)
            EXPECT_TRUE(looksLike(landmarks[i], panelPixel(landmarks[i].x, landmarks[i].y, window), reference[i]))
                << landmarks[i].name << ": " << std::hex << panelPixel(landmarks[i].x, landmarks[i].y, window)
                << " where the design size shows " << reference[i];
    }
    closeAndAwaitGone();
}

TEST_F(EditorInUiHost, ClosingMidDragKeepsWhatTheDragSet)
{
    const auto parameters = world.parameters(plugin);
    float start = NAN;
    for (const auto& p : parameters)
        if (p.uri == uri + ":r0")
            start = p.defaultValue;
    ASSERT_FALSE(std::isnan(start));

    // FORM A's knob centre is (52, 158); 27 pixels up raise it by 27 / 135 = 0.2.
    const auto dragUp = [&](bool release) {
        const auto origin = host.onScreen();
        const int x = origin.x + 52, y = origin.y + 158;
        ASSERT_EQ(xdotool({ "mousemove", "--sync", std::to_string(x), std::to_string(y) }), 0);
        ASSERT_EQ(xdotool({ "mousedown", "1" }), 0);
        host.idle(30);
        for (int dy = 5; dy <= 25; dy += 5)
        {
            ASSERT_EQ(xdotool({ "mousemove", "--sync", std::to_string(x), std::to_string(y - dy) }), 0);
            host.idle(20);
        }
        ASSERT_EQ(xdotool({ "mousemove", "--sync", std::to_string(x), std::to_string(y - 27) }), 0);
        host.idle(30);
        if (release)
        {
            ASSERT_EQ(xdotool({ "mouseup", "1" }), 0);
            host.idle(30);
        }
    };
    const auto reportedNear = [&](float want) {
        return host.idleUntil([&] { return std::abs(reported(0) - want) < 1e-5f; }, patience);
    };

    openAndAwaitPanel();
    dragUp(false);
    EXPECT_TRUE(reportedNear(start + 0.2f)) << "the host saw r0 at " << reported(0);

    // The button is still down: the editor goes away under the pointer.
    closeAndAwaitGone();
    ASSERT_EQ(xdotool({ "mouseup", "1" }), 0);
    host.idle(200);
    EXPECT_NEAR(reported(0), start + 0.2f, 1e-5f) << "the value moved after the editor closed";

    // A new editor starts with no drag of its own and takes the next one from the new value:
    // its very first press is a press, not more of the drag the closed editor never saw end.
    openAndAwaitPanel();
    dragUp(true);
    EXPECT_TRUE(reportedNear(start + 0.4f)) << "the host saw r0 at " << reported(0);
    closeAndAwaitGone();
    EXPECT_TRUE(audio.finite());
}
} // namespace
