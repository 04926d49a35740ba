// OVRA in a host process whose global scope already holds namesakes of OVRA's own functions
// (Namesakes.cpp), put there as a host puts a library it loads with RTLD_GLOBAL, before the
// plug-in is loaded. The plug-in must run its own code all the same: the same render and the
// same state as in a process without them.
//
// Each run is a child process of its own, since a shared object, once loaded, stays bound to
// whatever it was bound to on loading; the child hands its results back through a pipe.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lv2/presets/presets.h>

#include "Lv2Host.h"
#include "support/StateString.h"

namespace
{
const std::string uri = OVRA_LV2_URI;

std::string bundleDir()
{
    const char* dir = std::getenv("OVRA_BUNDLE");
    return dir != nullptr ? dir : OVRA_BUNDLE_DIR;
}

struct Played
{
    std::vector<float> samples;  // left and right, block after block
    std::string state;           // the StateString property the instance saves at the end
};

// What a host does with OVRA: it chooses host preset 7 from the bundle, plays two notes, and
// saves the instance's state.
Played play()
{
    lv2host::World world({ bundleDir() });
    const LilvPlugin* plugin = world.require(uri);
    lv2host::Instance instance(world, plugin, 48000.0, 256);

    const std::string preset = uri + ":preset7";
    lilv_world_load_resource(world.lilv(), world.node(preset.c_str()));
    LilvState* chosen = lilv_state_new_from_world(world.lilv(), world.mapFeature(), world.node(preset.c_str()));
    if (chosen == nullptr)
        throw std::runtime_error("no " + preset + " in the bundle");
    instance.restore(lv2host::State(chosen));

    Played run;
    for (int block = 0; block < 120; ++block)
    {
        if (block == 0)
            instance.midi(10, 0x90, 57, 100);
        if (block == 40)
            instance.midi(0, 0x90, 64, 80);
        if (block == 80)
            instance.midi(3, 0x80, 64, 0), instance.midi(4, 0x80, 57, 0);
        instance.run(256);
        for (int c = 0; c < 2; ++c)
            run.samples.insert(run.samples.end(), instance.output(c), instance.output(c) + 256);
    }
    run.state = instance.storeProperties()[uri + ":StateString"].bytes;
    return run;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = write(fd, at, size);
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// play() in a child process, with `library` loaded into its global scope first when one is
// given. Fails the test when the child does not finish cleanly.
Played playInChild(const char* library)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
    {
        close(pipeEnds[0]);
        int status = 0;
        try
        {
            if (library != nullptr && dlopen(library, RTLD_NOW | RTLD_GLOBAL) == nullptr)
                throw std::runtime_error(std::string("cannot load ") + library + ": " + dlerror());
            const Played run = play();
            const std::uint64_t sizes[2] = { run.samples.size(), run.state.size() };
            if (!writeAll(pipeEnds[1], sizes, sizeof sizes)
                || !writeAll(pipeEnds[1], run.samples.data(), run.samples.size() * sizeof(float))
                || !writeAll(pipeEnds[1], run.state.data(), run.state.size()))
                status = 3;
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "%s\n", e.what());
            status = 2;
        }
        close(pipeEnds[1]);
        _exit(status);  // the parent's test framework must not run again in the child
    }
    close(pipeEnds[1]);
    std::string bytes;
    char buffer[1 << 16];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;

    Played run;
    std::uint64_t sizes[2] = {};
    if (bytes.size() < sizeof sizes)
        return run;
    std::memcpy(sizes, bytes.data(), sizeof sizes);
    if (bytes.size() != sizeof sizes + sizes[0] * sizeof(float) + sizes[1])
        return run;
    run.samples.resize(sizes[0]);
    std::memcpy(run.samples.data(), bytes.data() + sizeof sizes, sizes[0] * sizeof(float));
    run.state = bytes.substr(sizeof sizes + sizes[0] * sizeof(float));
    return run;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float x : samples)
        sum += static_cast<double>(x) * x;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(Namesakes, InTheHostsGlobalScopeChangeNeitherTheRenderNorTheState)
{
    const Played alone = playInChild(nullptr);
    ASSERT_EQ(alone.samples.size(), 120u * 2 * 256);
    ASSERT_GT(rms(alone.samples), 0.01) << "the notes sound";
    const auto blob = statestring::decode(alone.state);
    ASSERT_EQ(blob.size(), 400u);
    ASSERT_EQ(statestring::readInt(blob, 4), 6) << "the host preset was applied";

    const Played beside = playInChild(OVRA_NAMESAKES);
    ASSERT_EQ(beside.samples.size(), alone.samples.size());
    EXPECT_EQ(beside.state, alone.state) << "the preset's state";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < alone.samples.size(); ++i)
        differing += std::memcmp(&alone.samples[i], &beside.samples[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u) << "samples differ; RMS " << rms(alone.samples) << " alone, "
                             << rms(beside.samples) << " beside the namesakes";
}
} // namespace
