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
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// libX11's, declared here: its header's macros clash with the atom headers'.
extern "C" int XInitThreads();

namespace
{
// How a host meets the lost server: how many instances it has, whether it frees them before
// or after the plug-in has seen the connection break, and whether it made more after.
struct Ending
{
    const char* name;
    bool threadedX;  // the host called XInitThreads first, as GTK and Qt hosts do
    int instances;   // made and playing before the server goes
    bool seenFirst;  // the host renders until the plug-in has reported the loss
    bool oneMore;    // after the loss, one more instance is made before any is freed
};

// Everything the child writes to stderr goes to a file named by its parent, read back while it
// runs and by the parent when it failed.
std::string childStderrPath()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/ovra-x-loss-" + std::to_string(getpid()) + ".txt";
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The host's whole life after the server has gone, in the death test's child: it exits 0 when
// it got to its own end, and with another code, or by libX11, when not.
[[noreturn]] void liveThrough(const Ending& e, pid_t server, const std::string& log)
{
    const auto fail = [](const char* what) {
        std::fprintf(stdout, "host: %s\n", what);
        std::fflush(stdout);
        _exit(3);
    };
    if (e.threadedX && XInitThreads() == 0)
        fail("XInitThreads failed");
    const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDERR_FILENO);
    close(file);
    {
        lv2host::World world({ OVRA_BUNDLE_DIR });
        const LilvPlugin* plugin = world.require(uri);
        std::vector<std::unique_ptr<lv2host::Instance>> playing;
        for (int i = 0; i < e.instances; ++i)
        {
            playing.push_back(std::make_unique<lv2host::Instance>(world, plugin, 48000.0, 256));
            playing.back()->midi(0, 0x90, static_cast<std::uint8_t>(57 + i), 100);
            if (!(loudestOfBlocks(*playing.back(), 8) > 0.01f))
                fail("a note did not sound before the server went");
        }
        if (kill(server, SIGKILL) != 0)
            fail("the X server could not be stopped");
        waitpid(server, nullptr, WNOHANG);
        if (e.seenFirst)
            for (int waited = 0; readAll(log).find("X server went away") == std::string::npos; ++waited)
            {
                if (waited == 60000)
                    fail("the plug-in did not report the lost X server");
                loudestOfBlocks(*playing.front(), 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        if (e.oneMore)
        {
            playing.push_back(std::make_unique<lv2host::Instance>(world, plugin, 44100.0, 256));
            playing.back()->midi(0, 0x90, 45, 100);
        }
        // Freed in the order they were made, each after a last block; the last one shuts the
        // framework down.
        while (!playing.empty())
        {
            if (!(loudestOfBlocks(*playing.front(), 2) > 0.01f))
                fail("an instance stopped sounding after the server went");
            playing.erase(playing.begin());
        }
        // And the framework starts again without a server, as a host that goes on would see it.
        lv2host::Instance after(world, plugin, 48000.0, 256);
        after.midi(0, 0x90, 60, 100);
        if (!(loudestOfBlocks(after, 8) > 0.01f))
            fail("an instance made after the server went is silent");
    }
    std::remove(log.c_str());
    std::exit(0);  // with the process's own exit handlers, as a host quits
}

class XServerLossEnding : public testing::TestWithParam<Ending>
{
};

TEST_P(XServerLossEnding, TheHostQuitsCleanlyHoweverItFreesItsInstances)
{
    const char* server = std::getenv("XVFB_PID");
    ASSERT_NE(server, nullptr) << "no XVFB_PID: run this under tests/editor/with-xvfb.sh";
    testing::FLAGS_gtest_death_test_style = "fast";  // the child is the host: nothing runs before it
    const std::string log = childStderrPath();
    EXPECT_EXIT(liveThrough(GetParam(), static_cast<pid_t>(std::atoi(server)), log), testing::ExitedWithCode(0), "")
        << "the host's stderr:\n" << readAll(log);
    std::remove(log.c_str());
}

const Ending endings[] {
    { "LastFreedAtOnce", false, 1, false, false },
    { "LastFreedAfterTheLossIsSeen", false, 1, true, false },
    { "TwoFreedAtOnce", false, 2, false, false },
    { "TwoFreedAfterTheLossIsSeen", false, 2, true, false },
    { "OneMoreMadeThenAllFreed", false, 1, false, true },
    { "ThreadedXLastFreedAtOnce", true, 1, false, false },
    { "ThreadedXTwoFreedAfterTheLossIsSeen", true, 2, true, false },
    { "ThreadedXOneMoreMadeThenAllFreed", true, 2, false, true },
};

INSTANTIATE_TEST_SUITE_P(Endings, XServerLossEnding, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });
} // namespace
