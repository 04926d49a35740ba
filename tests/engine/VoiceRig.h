#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "Parameters.h"
#include "engine/Voice.h"
#include "support/MidiBytes.h"

namespace rig
{
// One voice, prepared with the default sound, as a host drives it block by block: targets and
// tempo for the next block, events queued at their positions, everything rendered kept.
template <class Voice>
struct VoiceRigOf
{
    tq::Scope scope;
    Voice voice { &scope };
    tq::Snapshot targets = tq::defaults;
    std::optional<double> bpm;
    std::vector<std::pair<int, Bytes>> events;
    std::vector<float> left, right;  // everything rendered so far

    explicit VoiceRigOf(double rate = 48000.0)
    {
        left.reserve(1 << 20);
        right.reserve(1 << 20);
        voice.prepare(rate, targets);
    }

    void prepare(double rate) { voice.prepare(rate, targets); }
    void set(int index, float value) { targets[static_cast<std::size_t>(index)] = value; }
    void event(int position, const Bytes& bytes) { events.emplace_back(position, bytes); }

    // Renders `length` samples with the events queued so far, each at its position, in the
    // order queued where positions are equal; events at or beyond the end are dropped.
    void run(int length)
    {
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<float> l(static_cast<std::size_t>(length), 0.123f), r(l);  // stale host data
        voice.begin(targets, bpm);
        if (voice.playable())
        {
            int done = 0;
            for (const auto& [position, bytes] : events)
            {
                if (position >= length)
                    break;
                const int at = std::max(done, position);
                voice.render(l.data() + done, r.data() + done, at - done);
                done = at;
                voice.handle(bytes.data(), static_cast<int>(bytes.size()));
            }
            voice.render(l.data() + done, r.data() + done, length - done);
            voice.end();
        }
        else
            voice.render(l.data(), r.data(), length);
        events.clear();
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }

    // One event at the start of a block of `length` samples.
    void play(const Bytes& bytes, int length)
    {
        event(0, bytes);
        run(length);
    }

    const tq::Engine& engine() const { return voice.engine(); }
    std::vector<int> held() const { return { voice.keys().begin(), voice.keys().end() }; }
};

// The instrument's voice.
using VoiceRig = VoiceRigOf<tq::Voice>;
} // namespace rig
