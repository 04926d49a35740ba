// What the plug-in tells a VST3 host of its own accord reaches the host on the host's message
// thread, or from process on the thread that calls it, and on no other. A host that writes
// automation from what it hears (Ardour with a lane in Write or Touch) crashes when a change
// arrives on a thread it does not know, and with no editor open the framework runs a message
// thread of its own inside the plug-in.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Bundles.h"
#include "Raw.h"
#include "Recorder.h"
#include "Vst3Host.h"
#include "presets/Sound.h"

namespace
{
TEST(HostThreads, NothingReachesTheHostFromAThreadItDoesNotKnow)
{
    // A project's instance: a sound that is no preset's, in English at 920 wide.
    tq::Snapshot values = tq::sound(9);
    values[12] = 0.8f;
    values[70] = -0.5f;
    auto source = vst3host::load(bundles::vst3(), 48000.0, 256);
    juce::MemoryBlock project;
    ASSERT_EQ(vst3host::setState(vst3host::component(*source), bundles::state(9, values, true, 920)), Steinberg::kResultOk);
    source->getStateInformation(project);

    // The project reopened in a host that listens to every parameter, with no editor open.
    auto instance = vst3host::load(bundles::vst3(), 48000.0, 256);
    Recorder recorder;
    for (auto* p : instance->getParameters())
        p->addListener(&recorder);
    const auto messageThread = std::this_thread::get_id();
    instance->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    vst3host::runMessages(300);

    // Then it plays, on an audio thread of its own, while the message loop runs.
    std::thread::id audioThread;
    std::thread audio([&] {
        audioThread = std::this_thread::get_id();
        const std::vector<vst3host::Event> score { { 0, { 0x90, 60, 100 } }, { 4000, { 0xb0, 1, 90 } },
                                                   { 9000, { 0xe0, 0, 80 } }, { 20000, { 0x80, 60, 0 } } };
        vst3host::render(*instance, score, vst3host::blocks(score, 48000, 256));
    });
    audio.join();
    vst3host::runMessages(300);
    for (auto* p : instance->getParameters())
        p->removeListener(&recorder);

    const auto entries = recorder.entries();
    bool heardTheRestore = false;
    for (const auto& e : entries)
    {
        SCOPED_TRACE(std::to_string(e.index) + " " + e.what);
        EXPECT_TRUE(e.thread == messageThread || e.thread == audioThread)
            << "reached the host on a thread it does not know";
        heardTheRestore = heardTheRestore || (e.index == 12 && e.what == "value" && e.value == 0.8f);
    }
    EXPECT_TRUE(heardTheRestore) << "the host's FILTER control never followed the restored state";
}
} // namespace
