#pragma once

// Plays an LV2 instance in real time on a thread of its own, as a host's audio callback does:
// 256-sample blocks paced by the clock, a two-note phrase over and over, and every patch:Set
// the plug-in reports on its atom output kept per parameter. The instance must outlive it, and
// no other thread may call the instance's run() or queue its events meanwhile.

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Lv2Host.h"

namespace uihost
{
class AudioThread
{
public:
    // parameterPrefix + index is the URI of each parameter (index 0 to parameterCount - 1).
    AudioThread(lv2host::World& world, lv2host::Instance& instance, const std::string& parameterPrefix,
                int parameterCount);
    ~AudioThread();  // stops and joins
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    long blocks() const { return blockCount.load(); }
    float peak() const { return loudest.load(); }          // largest |sample| so far
    bool finite() const { return allFinite.load(); }       // no NaN or infinity so far
    // The last value the plug-in reported for a parameter; NaN before any report.
    float reported(int index) const;

    static constexpr int blockFrames = 256;

private:
    void loop();
    void readReports();

    lv2host::Instance& instance;
    std::vector<std::pair<LV2_URID, int>> parameterIds;  // sorted by URID; read-only once running
    LV2_URID sequenceType, objectType, blankType, uridType, floatType, patchSet, patchProperty, patchValue;
    std::array<std::atomic<float>, 128> reports;
    std::atomic<long> blockCount { 0 };
    std::atomic<float> loudest { 0.0f };
    std::atomic<bool> allFinite { true };
    std::atomic<bool> running { true };
    std::thread thread;  // last: starts once everything above is ready
};
} // namespace uihost
