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

#include <cmath>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

    // Colour at a design-space point of the panel, wherever the window's scale puts it.
    std::uint32_t panelPixel(int x, int y, int editorWidth = 1060)
    {
        const double s = editorWidth / 1060.0;
        return host.pixel(static_cast<int>(x * s), static_cast<int>(y * s));
    }

    void openAndAwaitPanel(int editorWidth = 1060)
    {
        host.open();
        ASSERT_TRUE(host.isOpen());
        const bool painted = host.idleUntil(
            [&] { return host.children() == 1 && panelPixel(305, 300, editorWidth) == ink; }, 5000);
        ASSERT_TRUE(painted) << "no painted panel in the host's window (colour at (305, 300): " << std::hex
                             << panelPixel(305, 300, editorWidth) << ")";
    }

    void closeAndAwaitGone()
    {
        host.close();
        ASSERT_TRUE(host.idleUntil([&] { return host.children() == 0; }, 3000))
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

TEST_F(EditorInUiHost, FollowsTheHostsWindowAcrossItsSizeLimits)
{
    struct Case
    {
        int width, height, editorWidth;
    };
    // The editor's constrainer raises a window below the limits to the minimum height, 518,
    // and then sets the width from the aspect ratio: 518 x 1.536 = 795.8 gives 796. The
    // minimum itself, 795 x 518, it leaves alone.
    const Case cases[] {
        { 400, 260, 796 }, { 794, 517, 796 }, { 795, 518, 795 }, { 1200, 781, 1200 },
        { 2120, 1380, 2120 }, { 2121, 1381, 2120 }, { 3000, 1953, 2120 }, { 1060, 690, 1060 },
    };
    openAndAwaitPanel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        host.resize(c.width, c.height);
        EXPECT_TRUE(host.idleUntil([&] { return savedEditorWidth() == c.editorWidth; }, 2000))
            << "the editor stored width " << savedEditorWidth() << ", expected " << c.editorWidth;
        EXPECT_TRUE(host.idleUntil([&] { return host.widgetSize().width == c.width; }, 2000))
            << "the editor's window is " << host.widgetSize().width << " wide";
        EXPECT_TRUE(host.idleUntil([&] { return panelPixel(305, 300, c.editorWidth) == ink; }, 2000));
    }

    // The next editor opens at the stored width, clamped, and asks the host for that size.
    const Case reopenings[] { { 3000, 1953, 2120 }, { 400, 260, 796 } };
    for (const auto& c : reopenings)
    {
        SCOPED_TRACE("reopened after " + std::to_string(c.width) + " x " + std::to_string(c.height));
        host.resize(c.width, c.height);
        ASSERT_TRUE(host.idleUntil([&] { return savedEditorWidth() == c.editorWidth; }, 2000));
        closeAndAwaitGone();
        openAndAwaitPanel(c.editorWidth);
        EXPECT_EQ(host.requested().width, c.editorWidth);
        EXPECT_EQ(host.requested().height, static_cast<int>(std::lround(c.editorWidth * 690.0 / 1060.0)));
    }
    closeAndAwaitGone();
    EXPECT_TRUE(audio.finite());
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
        return host.idleUntil([&] { return std::abs(reported(0) - want) < 1e-5f; }, 2000);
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
