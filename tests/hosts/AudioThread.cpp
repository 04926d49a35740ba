/*
 * Plays a plug-in instance in real time on a thread of its own, as a host's audio engine does. The
 * constructor prepares the lookup tables and starts loop(), which sends notes, runs one block,
 * collects the parameter values the plug-in reports, and sleeps until the next block is due. Other
 * threads learn of the peak, finiteness, block count and reported values through the members that
 * loop() stores after each run. The destructor ends the loop and waits for it.
 */
#include "AudioThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

namespace uihost
{
AudioThread::AudioThread(lv2host::World& world, lv2host::Instance& audioInstance, const std::string& parameterPrefix,
                         int parameterCount)
    : instance(audioInstance),
      sequenceType(world.map(LV2_ATOM__Sequence)),
      objectType(world.map(LV2_ATOM__Object)),
      blankType(world.map(LV2_ATOM__Blank)),
      uridType(world.map(LV2_ATOM__URID)),
      floatType(world.map(LV2_ATOM__Float)),
      patchSet(world.map(LV2_PATCH__Set)),
      patchProperty(world.map(LV2_PATCH__property)),
      patchValue(world.map(LV2_PATCH__value))
{
    // Limited to the size of reports, so each index kept here is a valid one in readReports().
    for (int i = 0; i < std::min(parameterCount, static_cast<int>(reports.size())); ++i)
        parameterIds.emplace_back(world.map((parameterPrefix + std::to_string(i)).c_str()), i);
    // Sorted by URID for the binary search in readReports(); mapping promises no order.
    std::sort(parameterIds.begin(), parameterIds.end());
    // NaN stands for a parameter not reported yet, and reported() returns it for an index out of
    // range as well.
    for (auto& r : reports)
        r.store(std::numeric_limits<float>::quiet_NaN());
    // Started last, because the loop uses the tables filled above without a lock.
    thread = std::thread([this] { loop(); });
}

AudioThread::~AudioThread()
{
    // The loop looks at the flag once per block, so the join may wait for the block under way and
    // its sleep.
    running.store(false);
    thread.join();
}

float AudioThread::reported(int index) const
{
    if (index < 0 || index >= static_cast<int>(reports.size()))
        return std::numeric_limits<float>::quiet_NaN();
    return reports[static_cast<size_t>(index)].load();
}

void AudioThread::loop()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(blockFrames / instance.sampleRate()));
    // About half a second per note, with a gap before the next one.
    const long phrase = std::lround(0.5 * instance.sampleRate() / blockFrames);
    auto deadline = clock::now();
    for (long block = 0; running.load(); ++block)
    {
        const long step = block % phrase;
        // Phrases alternate between notes 57 and 64. The note-off works out its pitch in the same
        // way, so it releases the note that this phrase started.
        if (step == 0)
            instance.midi(0, 0x90, (block / phrase) % 2 == 0 ? 57 : 64, 100);
        else if (step == phrase * 3 / 4)
            instance.midi(0, 0x80, (block / phrase) % 2 == 0 ? 57 : 64, 0);
        instance.run(blockFrames);
        readReports();

        // Starts from the earlier peak, so the value only grows. A NaN sample leaves it unchanged,
        // as std::max then keeps its first argument; blockFinite records it instead.
        float blockPeak = loudest.load();
        bool blockFinite = true;
        for (int c = 0; c < instance.outputs(); ++c)
            for (int i = 0; i < blockFrames; ++i)
            {
                const float s = instance.output(c)[i];
                blockFinite = blockFinite && std::isfinite(s);
                blockPeak = std::max(blockPeak, std::abs(s));
            }
        loudest.store(blockPeak);
        if (!blockFinite)
            allFinite.store(false);
        blockCount.store(block + 1);

        // Keep the clock's pace; after a stall, carry on from now rather than catch up in a burst.
        deadline += period;
        const auto now = clock::now();
        // Shorter delays are made up, as sleep_until returns at once for a deadline already past.
        if (now > deadline + 20 * period)
            deadline = now;
        std::this_thread::sleep_until(deadline);
    }
}

void AudioThread::readReports()
{
    const LV2_Atom_Sequence* sequence = instance.outputEvents();
    if (sequence->atom.type != sequenceType)
        return;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        // Blank is the older type for objects and has the same layout, so both are read alike.
        if (event->body.type != objectType && event->body.type != blankType)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != patchSet)
            continue;
        // lv2_atom_object_get leaves the pointer alone when a key is absent, so null marks a
        // message without it. The 0 ends its argument list.
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, 0);
        if (property == nullptr || value == nullptr || property->type != uridType || value->type != floatType)
            continue;
        const LV2_URID id = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
        // Index 0 is the lowest, so the search cannot step past the entry for this id. For an
        // unknown id it lands on the next higher one, hence the comparison below.
        const auto found = std::lower_bound(parameterIds.begin(), parameterIds.end(), std::make_pair(id, 0));
        if (found != parameterIds.end() && found->first == id)
            reports[static_cast<size_t>(found->second)].store(reinterpret_cast<const LV2_Atom_Float*>(value)->body);
    }
}
} // namespace uihost
