/*
 * Measures what plug-in instances cost while they run without notes, from clock readings taken on
 * both sides of a paced loop. The calling thread runs the instances one after another for a block,
 * then sleeps until the next block is due. The readings are running totals, so the shares are
 * differences divided by elapsed wall time.
 */
#include "Idle.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace peerbench
{
namespace
{
double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// Running totals since the process or thread began; a single reading means nothing here, only the
// difference of two.
struct Usage
{
    double process = 0.0;  // CPU seconds of every thread
    double thread = 0.0;   // CPU seconds of this one
    long switches = 0;

    static Usage now()
    {
        Usage u;
        rusage r {};
        getrusage(RUSAGE_SELF, &r);
        u.process = seconds(r.ru_utime) + seconds(r.ru_stime);
        u.switches = r.ru_nvcsw + r.ru_nivcsw;
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        u.thread = static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
        return u;
    }
};
} // namespace

IdleResult idle(lv2host::World& world, const LilvPlugin* plugin, const lv2host::State* preset, int count,
                const RenderSettings& settings)
{
    std::vector<std::unique_ptr<lv2host::Instance>> instances;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<lv2host::Instance>(world, plugin, settings.sampleRate, settings.blockFrames));
        if (preset != nullptr)
            instances.back()->restore(*preset);
    }
    // A plug-in's threads settle after it is set up; a second of running first.
    const auto block = std::chrono::duration<double>(settings.blockFrames / settings.sampleRate);
    // The deadline moves on from the previous deadline, not from the current time, so a late
    // wake-up does not add up to drift. After an overrun sleep_until returns at once and the loop
    // catches up. Whole blocks only: 48000 frames in blocks of 256 make 188 runs.
    const auto runFor = [&](std::int64_t frames) {
        auto next = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < frames; done += settings.blockFrames)
        {
            for (auto& instance : instances)
                instance->run(settings.blockFrames);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(block);
            std::this_thread::sleep_until(next);
        }
    };
    runFor(static_cast<std::int64_t>(settings.sampleRate));

    const Usage before = Usage::now();
    const auto start = std::chrono::steady_clock::now();
    runFor(settings.frames);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = Usage::now();
    IdleResult r;
    // 0.5 CPU seconds spent in 10 s of wall time give 0.05.
    r.processShare = (after.process - before.process) / wall;
    r.renderShare = (after.thread - before.thread) / wall;
    r.switchesPerSecond = static_cast<double>(after.switches - before.switches) / wall;
    return r;
}
} // namespace peerbench
