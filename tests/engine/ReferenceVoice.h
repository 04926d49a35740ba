/*
 * Computes a voice's stereo output one sample at a time, as a yardstick for another
 * implementation. prepare() must come first, because it sizes the echo buffer without which
 * render() gives silence; begin() then sets targets and tempo, and handle() passes note bytes to
 * the engine. Engine, decimator history and echo position persist between render() calls, so
 * splitting a block does not change the result.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Decimator.h"
#include "engine/Echo.h"
#include "engine/Engine.h"
#include "engine/Maths.h"
#include "engine/Notes.h"
#include "engine/ParameterGlide.h"

namespace oracle
{
// The voice as its formulas read, one host sample at a time: one smoothing step of the
// parameters, two Engine::tick() calls, the decimator and the output stage, with the maths
// library's scalar functions throughout. The block-wise voice must match it bit for bit when it
// evaluates with ExactMaths. Same interface as tq::Voice.
class ReferenceVoice
{
public:
    void prepare(double sampleRate, const tq::Snapshot& values)
    {
        const tq::Snapshot snapshot = finiteOver(target, values);
        // The fresh engine discards all running state, so the rate and values have to be assigned
        // after it.
        engine = tq::Engine {};
        echo.assign(echoLength(sampleRate), tq::Frame {});
        echoPos = 0;
        history.fill(0.0);
        engine.sampleRate = sampleRate;
        engine.value = snapshot;
        target = snapshot;
        settled = false;
        notes.clear();
    }

    void begin(const tq::Snapshot& targets, std::optional<double> bpm)
    {
        const tq::Snapshot next = finiteOver(target, targets);
        // Targets never hold NaN, which would compare unequal to itself and restart the glide at
        // every call.
        if (next != target)
        {
            target = next;
            settled = false;
        }
        if (bpm && !std::isnan(*bpm))
            engine.tempo = tq::clamp(*bpm, 10.0, 500.0);
    }

    bool playable() const { return !echo.empty(); }
    void handle(const std::uint8_t* bytes, int size) { notes.handle(bytes, size, engine); }

    void render(float* left, float* right, int count)
    {
        const int frames = static_cast<int>(echo.size());
        const float k = tq::glideStep(engine.sampleRate);
        for (int i = 0; i < count; ++i)
        {
            // Without an echo buffer the engine does not advance either.
            if (frames == 0)
            {
                left[i] = right[i] = 0.0f;
                continue;
            }
            if (!settled)
                settled = tq::glideValues(engine.value, target, k);
            // Separate statements fix the order of the ticks; as function arguments their order
            // would be unspecified.
            const double first = engine.tick();
            const double second = engine.tick();
            const double x = tq::decimate(history, first, second);
            const tq::Stereo out = tq::outputStage(engine, x, echo.data(), frames, echoPos);
            left[i] = out.left;
            right[i] = out.right;
        }
    }

    void end() {}

    const tq::Engine& state() const { return engine; }

private:
    static tq::Snapshot finiteOver(const tq::Snapshot& previous, const tq::Snapshot& values)
    {
        tq::Snapshot next = previous;
        for (std::size_t i = 0; i < next.size(); ++i)
            if (std::isfinite(values[i]))
                next[i] = values[i];
        return next;
    }

    static std::size_t echoLength(double sampleRate)
    {
        const double frames = 2.0 * sampleRate;
        // 48000 Hz gives 96000 frames, two seconds. NaN fails both comparisons and gives 0;
        // checking the range before the cast avoids an undefined conversion.
        return frames >= 1.0 && frames < 2147483647.0 ? static_cast<std::size_t>(static_cast<int>(frames)) : 0;
    }

    tq::Engine engine;
    tq::Snapshot target {};
    bool settled = false;
    std::vector<tq::Frame> echo;
    int echoPos = 0;
    tq::History history {};
    tq::NoteStack notes;
};
} // namespace oracle
