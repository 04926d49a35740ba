#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "engine/Index.h"
#include "support/MidiBytes.h"

// Scripted performances for comparing voices: blocks of any length with parameter changes,
// tempo reports and MIDI at positions inside them, played into anything with the voice's
// begin / render / handle / end interface.
namespace scores
{
struct Block
{
    int length;
    std::vector<std::pair<int, float>> changes;  // parameter targets set before the block
    std::optional<double> bpm;
    std::vector<std::pair<int, rig::Bytes>> events;  // in position order
};

struct Rendered
{
    std::vector<float> left, right;
};

template <class Voice>
Rendered play(Voice& voice, double rate, tq::Snapshot sound, const std::vector<Block>& blocks)
{
    voice.prepare(rate, sound);
    Rendered out;
    std::vector<float> l, r;
    for (const Block& b : blocks)
    {
        for (const auto& [index, value] : b.changes)
            sound[static_cast<std::size_t>(index)] = value;
        l.assign(static_cast<std::size_t>(b.length), 0.0f);
        r.assign(static_cast<std::size_t>(b.length), 0.0f);
        voice.begin(sound, b.bpm);
        int done = 0;
        for (const auto& [position, bytes] : b.events)
        {
            if (position >= b.length)
                break;
            const int at = std::max(done, position);
            voice.render(l.data() + done, r.data() + done, at - done);
            done = at;
            voice.handle(bytes.data(), static_cast<int>(bytes.size()));
        }
        voice.render(l.data() + done, r.data() + done, b.length - done);
        voice.end();
        out.left.insert(out.left.end(), l.begin(), l.end());
        out.right.insert(out.right.end(), r.begin(), r.end());
    }
    return out;
}

// About `seconds` of a phrase in blocks of `blockSize` samples: legato notes, a release during
// another note, bend, the wheel, all notes off, a tempo change, a cutoff sweep and a feedback
// change (both glide over several blocks), every event at a position inside its block.
inline std::vector<Block> phrase(double rate, int blockSize, double seconds)
{
    const int total = static_cast<int>(rate * seconds);
    const auto at = [&](double fraction) { return static_cast<int>(fraction * total); };
    const std::vector<std::pair<int, rig::Bytes>> events {
        { at(0.0) + 3, rig::noteOn(48, 100) },  { at(0.15), rig::noteOn(55, 80) },    { at(0.25), rig::noteOff(48) },
        { at(0.3), rig::wheel(12288) },         { at(0.4), rig::noteOff(55) },        { at(0.45), rig::wheel(8192) },
        { at(0.5), rig::noteOn(60, 127) },      { at(0.55), rig::controller(1, 100) }, { at(0.7), rig::noteOn(36, 64) },
        { at(0.8), rig::controller(123, 0) },   { at(0.85), rig::noteOn(67, 90) },    { at(0.95), rig::noteOff(67) },
    };
    std::vector<Block> blocks;
    std::size_t next = 0;
    for (int start = 0; start < total; start += blockSize)
    {
        Block b { std::min(blockSize, total - start), {}, start < at(0.6) ? 128.0 : 71.0, {} };
        if (start <= at(0.35) && at(0.35) < start + b.length)
            b.changes = { { tq::ix::cutoff, 0.8f }, { tq::ix::feedback, 0.6f } };
        if (start <= at(0.65) && at(0.65) < start + b.length)
            b.changes = { { tq::ix::cutoff, 0.2f }, { tq::ix::cell(tq::ix::src::lfoB, tq::ix::dst::pitch), 0.05f } };
        for (; next < events.size() && events[next].first < start + b.length; ++next)
            b.events.emplace_back(events[next].first - start, events[next].second);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// About `seconds` of a held note in blocks of `blockSize` samples, with new targets before every
// block for values a host's automation lanes move: the cutoff, the resonance, LFO A's depth
// on the cutoff and the sub's level, as in the benchmark, and with them the echo's time, the
// pad's X and oscillator B's interval, each ramping over its range and back within the
// performance.
inline std::vector<Block> automation(double rate, int blockSize, double seconds)
{
    const int total = static_cast<int>(rate * seconds);
    const int moved[] { tq::ix::cutoff,
                        tq::ix::resonance,
                        tq::ix::cell(tq::ix::src::lfoA, tq::ix::dst::cutoff),
                        tq::ix::sub,
                        tq::ix::echoTime,
                        tq::ix::padX,
                        tq::ix::interval };
    std::vector<Block> blocks;
    for (int start = 0; start < total; start += blockSize)
    {
        Block b { std::min(blockSize, total - start), {}, {}, {} };
        if (start == 0)
            b.events.emplace_back(std::min(2, b.length - 1), rig::noteOn(45, 100));
        for (std::size_t k = 0; k < std::size(moved); ++k)
        {
            const double u = std::fmod(2.0 * start / total + 0.3 * static_cast<double>(k), 2.0);
            const float x = static_cast<float>(u < 1.0 ? u : 2.0 - u);
            const bool depth = moved[k] >= tq::ix::matrix;
            b.changes.emplace_back(moved[k], depth ? 2.0f * x - 1.0f : x);
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// A random sound: every value somewhere in its range, often at an end, where the clamps work
// hardest.
inline tq::Snapshot randomSound(std::mt19937& random)
{
    tq::Snapshot v {};
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const float low = i < static_cast<std::size_t>(tq::ix::controls) ? 0.0f : -1.0f;
        const int pick = static_cast<int>(random() % 8);
        v[i] = pick == 0 ? low : pick == 1 ? 1.0f : std::uniform_real_distribution<float>(low, 1.0f)(random);
    }
    return v;
}

// Random blocks of 1 to 1024 samples with random MIDI, tempo and parameter changes.
inline std::vector<Block> randomBlocks(std::mt19937& random, double rate, double seconds)
{
    std::vector<Block> blocks;
    for (int done = 0; done < static_cast<int>(rate * seconds);)
    {
        Block b { 1 + static_cast<int>(random() % 1024), {}, {}, {} };
        if (random() % 4 == 0)
            b.bpm = std::uniform_real_distribution<double>(1.0, 1200.0)(random);
        if (random() % 3 == 0)
        {
            const int index = static_cast<int>(random() % tq::ix::count);
            b.changes.emplace_back(index, randomSound(random)[static_cast<std::size_t>(index)]);
        }
        const int events = static_cast<int>(random() % 4);
        for (int e = 0; e < events; ++e)
        {
            const auto byte = [&](unsigned below) { return static_cast<int>(random() % below); };
            const int kind = byte(5);
            const rig::Bytes bytes = kind == 0   ? rig::noteOn(byte(128), 1 + byte(127))
                                   : kind == 1   ? rig::noteOff(byte(128))
                                   : kind == 2   ? rig::wheel(byte(16384))
                                   : kind == 3   ? rig::controller(1, byte(128))
                                                 : rig::controller(123, 0);
            b.events.emplace_back(byte(static_cast<unsigned>(b.length)), bytes);
        }
        std::stable_sort(b.events.begin(), b.events.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        done += b.length;
        blocks.push_back(std::move(b));
    }
    return blocks;
}
} // namespace scores
