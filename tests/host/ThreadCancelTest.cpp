// A JACK client's audio thread is ended by the JACK library with an asynchronous pthread_cancel
// when the host deactivates it, as jalv does on quitting. The cancel may land while the thread
// is inside the plug-in's run. glibc then unwinds the thread with an exception of its own, and
// code that catches it and does not throw it on makes glibc abort the whole host ("FATAL:
// exception not rethrown").

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <thread>

#include "Loudest.h"
#include "Lv2Host.h"

namespace
{
struct AudioThread
{
    LilvInstance* instance;
    std::atomic<int> blocks { 0 };
};

// The host's side of the loop is plain C, as a JACK client's process callback is: a cancel that
// lands there unwinds through it whatever the plug-in does.
void* runUntilCancelled(void* argument)
{
    auto& audio = *static_cast<AudioThread*>(argument);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    for (;;)
    {
        lilv_instance_run(audio.instance, 256);
        audio.blocks.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

TEST(ThreadCancel, AHostCancellingItsAudioThreadMidRunEndsThatThreadAlone)
{
    lv2host::World world({ OVRA_BUNDLE_DIR });
    lv2host::Instance instance(world, world.require(OVRA_LV2_URI), 48000.0, 256);
    instance.midi(0, 0x90, 57, 100);
    ASSERT_GT(loudestOfBlocks(instance, 1), 0.01f);

    // Nearly all of the thread's time is spent in the plug-in's run, so each round's cancel
    // lands there far more often than not.
    for (int round = 0; round < 20; ++round)
    {
        AudioThread audio { instance.lilv() };
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, nullptr, runUntilCancelled, &audio), 0);
        while (audio.blocks.load(std::memory_order_relaxed) < 3)
            std::this_thread::yield();
        ASSERT_EQ(pthread_cancel(thread), 0);
        void* result = nullptr;
        ASSERT_EQ(pthread_join(thread, &result), 0);
        EXPECT_EQ(result, PTHREAD_CANCELED) << "round " << round;
    }

    // The host goes on with the instance, as one does that activates its client again.
    EXPECT_GT(loudestOfBlocks(instance, 1), 0.01f) << "the held note no longer sounds";
}
