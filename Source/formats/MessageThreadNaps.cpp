// The framework's LV2 and VST3 clients run a message thread of their own while no editor of the
// process is open (for the VST3, until the host hands an editor its run loop), and that thread
// polls its queue without waiting and naps for 1 ms whenever the queue is empty: about 900
// wake-ups a second in every host process that holds the plug-in, idle or not. Its naps are
// calls to nanosleep, and both shared objects are linked with --wrap=nanosleep, so they come
// here first. Once the thread has found its queue empty a hundred times in a row (about a
// tenth of a second), each of its naps lasts 10 ms instead, until it once takes longer to come
// back for the next (it had messages to dispatch), which brings the 1 ms naps back. So a message
// waits at most 10 ms for an idle thread, and an open editor, which stops this thread and takes
// its messages on the host's own thread, is not touched. Every other sleep in the object goes
// straight through.

#include <cstdint>
#include <ctime>

#include <juce_core/juce_core.h>

extern "C" int __real_nanosleep(const timespec* duration, timespec* remaining);
extern "C" int __wrap_nanosleep(const timespec* duration, timespec* remaining);

namespace
{
// As the framework names it (juce_LinuxMessageThread.h).
bool onTheClientsMessageThread()
{
    thread_local const bool messageThread = [] {
        const auto* thread = juce::Thread::getCurrentThread();
        return thread != nullptr && thread->getThreadName() == "JUCE Plugin Message Thread";
    }();
    return messageThread;
}

std::int64_t nowNanoseconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr long polledNap = 1000000;       // what the thread asks for, in nanoseconds
constexpr long idleNap = 10000000;        // what it gets once idle
constexpr int emptyPollsBeforeIdle = 100;
constexpr std::int64_t straightBack = 200000;  // a poll that found nothing returns within this
} // namespace

extern "C" int __wrap_nanosleep(const timespec* duration, timespec* remaining)
{
    if (duration == nullptr || duration->tv_sec != 0 || duration->tv_nsec != polledNap || !onTheClientsMessageThread())
        return __real_nanosleep(duration, remaining);

    thread_local int emptyPolls = 0;
    thread_local std::int64_t lastWake = 0;
    const std::int64_t now = nowNanoseconds();
    emptyPolls = lastWake != 0 && now - lastWake < straightBack ? emptyPolls + 1 : 0;
    timespec nap = *duration;
    if (emptyPolls >= emptyPollsBeforeIdle)
        nap.tv_nsec = idleNap;
    const int result = __real_nanosleep(&nap, remaining);
    lastWake = nowNanoseconds();
    return result;
}
