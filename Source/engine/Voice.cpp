#include "engine/Voice.h"

#include <cmath>
#include <cstring>

#include "engine/Maths.h"
#include "engine/ParameterGlide.h"

namespace tq
{
namespace
{
// Two seconds of echo at the host rate, or none for a rate that cannot hold a frame.
std::size_t echoLength(double sampleRate)
{
    const double frames = 2.0 * sampleRate;
    if (!(frames >= 1.0) || frames >= 2147483647.0)
        return 0;
    return static_cast<std::size_t>(static_cast<int>(frames));
}

// A value the host set to NaN would poison the voice for good; such a value is skipped and
// the previous one kept.
Snapshot finiteOver(const Snapshot& previous, const Snapshot& values)
{
    Snapshot next = previous;
    for (std::size_t i = 0; i < next.size(); ++i)
        if (std::isfinite(values[i]))
            next[i] = values[i];
    return next;
}
} // namespace

Voice::Voice(Scope* tap) : scope(tap) {}

void Voice::prepare(double sampleRate, const Snapshot& values)
{
    const Snapshot snapshot = finiteOver(target, values);
    state = Engine {};
    std::vector<Frame>().swap(echo);
    echoPos = 0;
    history.fill(0.0);
    state.sampleRate = sampleRate;
    echo.resize(echoLength(sampleRate));
    state.value = snapshot;
    target = snapshot;
    valuesSettled = false;
    notes.clear();
}

void Voice::begin(const Snapshot& targets, std::optional<double> bpm)
{
    const Snapshot next = finiteOver(target, targets);
    if (std::memcmp(next.data(), target.data(), sizeof next) != 0)
    {
        target = next;
        valuesSettled = false;
    }
    if (bpm && !std::isnan(*bpm))
        state.tempo = clamp(*bpm, 10.0, 500.0);
    if (scope != nullptr)
        scopeCount = scope->pos.load();
}

void Voice::handle(const std::uint8_t* bytes, int size)
{
    notes.handle(bytes, size, state);
}

void Voice::render(float* left, float* right, int count)
{
    const int frames = static_cast<int>(echo.size());
    if (frames == 0)
    {
        // Before any usable prepare there is no echo memory to run the output stage on.
        for (int i = 0; i < count; ++i)
        {
            left[i] = 0.0f;
            if (right != nullptr)
                right[i] = 0.0f;
        }
        return;
    }

    const float k = glideStep(state.sampleRate);
    for (int i = 0; i < count; ++i)
    {
        if (!valuesSettled)
            valuesSettled = glideValues(state.value, target, k);

        const double first = state.tick();
        const double second = state.tick();
        const double x = decimate(history, first, second);
        const Stereo out = outputStage(state, x, echo.data(), frames, echoPos);
        left[i] = out.left;
        if (right != nullptr)
            right[i] = out.right;

        if (scope != nullptr && scopeCount % 4 == 0)
            scope->ring[(scopeCount / 4) % Scope::slots].store(out.left, std::memory_order_relaxed);
        ++scopeCount;
    }
}

void Voice::end()
{
    if (scope != nullptr)
        scope->pos.store(scopeCount);
}

void Voice::process(const Snapshot& targets, std::optional<double> bpm, const MidiEvent* events, std::size_t eventCount,
                    float* left, float* right, int length)
{
    begin(targets, bpm);
    if (!playable())
    {
        render(left, right, length);
        return;
    }
    int done = 0;
    for (std::size_t e = 0; e < eventCount && events[e].position < length; ++e)
    {
        const int at = events[e].position > done ? events[e].position : done;
        render(left + done, right != nullptr ? right + done : nullptr, at - done);
        done = at;
        handle(events[e].bytes.data(), events[e].size);
    }
    render(left + done, right != nullptr ? right + done : nullptr, length - done);
    end();
}
} // namespace tq
