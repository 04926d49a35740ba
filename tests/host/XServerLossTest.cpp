// A host rendering with the plug-in while the X server it was started under goes away, as on a
// render server or in a session that outlives the desktop. The framework's LV2 client connects
// to that server for every instance, editor or not, and by libX11's defaults the broken
// connection ended the host's process. Runs under tests/editor/with-xvfb.sh, whose server
// (XVFB_PID) the test stops. This host, like most renderers, installs no X handlers of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "Loudest.h"
#include "Lv2Host.h"

namespace
{
const std::string uri = OVRA_LV2_URI;

// What the process writes to stderr meanwhile, kept in a file of the build tree to be read back:
// when the process is ended, the file still tells how.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        std::printf("stderr goes to %s until the test ends\n", path);
        std::fflush(stdout);
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~CapturedStderr()
    {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::printf("stderr meanwhile:\n%s", text().c_str());
    }
    std::string text() const
    {
        std::ifstream in(path);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

private:
    static constexpr const char* path = "x-server-loss-stderr.txt";  // in the working directory
    int saved = -1;
};
} // namespace

TEST(XServerLoss, TheHostPlaysOnAndNewInstancesComeUpAfterTheServerIsGone)
{
    const char* server = std::getenv("XVFB_PID");
    ASSERT_NE(server, nullptr) << "no XVFB_PID: run this under tests/editor/with-xvfb.sh";

    lv2host::World world({ OVRA_BUNDLE_DIR });
    const LilvPlugin* plugin = world.require(uri);
    auto playing = std::make_unique<lv2host::Instance>(world, plugin, 48000.0, 256);
    playing->midi(0, 0x90, 57, 100);
    EXPECT_GT(loudestOfBlocks(*playing, 20), 0.01f);

    {
        const CapturedStderr messages;
        ASSERT_EQ(kill(std::atoi(server), SIGKILL), 0);
        // The plug-in's message thread finds the connection broken by itself and says so; the
        // host renders on meanwhile, as a host's audio thread does.
        for (int waited = 0; messages.text().find("X server went away") == std::string::npos; ++waited)
        {
            ASSERT_LT(waited, 60000) << "the plug-in did not report the lost X server";
            loudestOfBlocks(*playing, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_GT(loudestOfBlocks(*playing, 200), 0.01f) << "the held note stopped sounding";
    playing->midi(0, 0x80, 57, 0);
    playing->run(256);
    const auto saved = playing->save();
    // The last instance: the framework shuts down and closes the dead connection.
    playing.reset();

    // The framework starts again, with no server to connect to now.
    lv2host::Instance next(world, plugin, 44100.0, 256);
    next.restore(*saved);
    next.midi(0, 0x90, 45, 100);
    EXPECT_GT(loudestOfBlocks(next, 20), 0.01f);
}
