#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/FastVector.h"
#include "engine/Maths.h"
#include "engine/Output.h"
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

// What one block needs beyond the voice's own state.
struct Block
{
    Engine& engine;
    const BlockValues& values;
    int samples;
    bool steadyOutput;             // the echo's values hold still all block
    TickScratch& ticks;
    History& history;
    const echo::Controls* output;  // per host sample; only the first for a steady output
    double shortestDelay;          // of the echo in the block, in samples
    OutputTaps& taps;
    double* saturating;            // 4 * samples
    float* left;
    float* right;
};

// A block: its ticks, the decimator and the output stage.
template <class Maths>
[[gnu::always_inline]] inline void renderBlockWith(Block& b)
{
    renderTicks<Maths>(b.engine, b.values, b.samples, b.ticks);
    double x[blockSamples];
    decimate<blockSamples>(b.history, b.ticks.out, b.samples, x);
    if (b.steadyOutput)
        outputBlock<Maths>(x, b.ticks.pan, b.left, b.right, b.samples, SteadyOutput { b.output[0] }, b.shortestDelay, b.taps,
                           b.saturating);
    else
        outputBlock<Maths>(x, b.ticks.pan, b.left, b.right, b.samples, VaryingOutput { b.output }, b.shortestDelay, b.taps,
                           b.saturating);
}

// Blocks built twice: for every x86-64 CPU, and for those with AVX2 and fused multiply-adds,
// chosen when the library loads. The exact voice gives the same bits either way (nothing is
// contracted); the fast one also fuses its scalar tanh and feedback loop on the wider CPUs.
template <class Maths>
void blockForAnyCpu(Block& b)
{
    renderBlockWith<Maths>(b);
}

template <class Wide>
__attribute__((target("avx2,fma"))) void blockForAvx2(Block& b)
{
    renderBlockWith<Wide>(b);
}

bool avx2AndFma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const bool wideTicks = avx2AndFma();

// The wide build where the CPU runs it, unless a test chose the narrowest vector kernels, which
// then come with the ticks built for every CPU.
template <class Maths>
struct Ticks;

template <>
struct Ticks<ExactMaths>
{
    static void render(Block& b) { (wideTicks && vectorLanes() > 2 ? blockForAvx2<ExactMaths> : blockForAnyCpu<ExactMaths>)(b); }
};

template <>
struct Ticks<FastMaths>
{
    static void render(Block& b) { (wideTicks && vectorLanes() > 2 ? blockForAvx2<FastMathsFused> : blockForAnyCpu<FastMaths>)(b); }
};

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

template <class Maths>
BasicVoice<Maths>::BasicVoice(Scope* tap) : scope(tap)
{
}

template <class Maths>
void BasicVoice<Maths>::prepare(double sampleRate, const Snapshot& values)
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
    moving = ValueMask::all();
    lastValid = false;
    notes.clear();
}

template <class Maths>
void BasicVoice<Maths>::begin(const Snapshot& targets, std::optional<double> bpm)
{
    const Snapshot next = finiteOver(target, targets);
    for (int i = 0; i < ix::count; ++i)
        if (std::memcmp(&next[static_cast<std::size_t>(i)], &target[static_cast<std::size_t>(i)], sizeof(float)) != 0)
            moving.set(i);
    target = next;
    if (bpm && !std::isnan(*bpm))
    {
        const double tempo = clamp(*bpm, 10.0, 500.0);
        lastValid = lastValid && tempo == state.tempo;
        state.tempo = tempo;
    }
    if (scope != nullptr)
        scopeCount = scope->pos.load();
}

template <class Maths>
void BasicVoice<Maths>::handle(const std::uint8_t* bytes, int size)
{
    notes.handle(bytes, size, state);
}

template <class Maths>
void BasicVoice<Maths>::render(float* left, float* right, int count)
{
    if (echo.empty())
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
    for (int done = 0; done < count; done += blockSamples)
    {
        const int samples = std::min(blockSamples, count - done);
        renderBlock(left + done, right != nullptr ? right + done : nullptr, samples);
    }
}

// Per host sample: the parameter smoothing, then two ticks, the decimator and the output stage;
// here each of these for a whole block in turn.
template <class Maths>
void BasicVoice<Maths>::renderBlock(float* left, float* right, int samples)
{
    // The smoothing over the block, for the values that still move, four side by side in
    // each vector register, which holds them from one host sample to the next. A step that
    // leaves a value as it was leaves it there for good, as long as its target stays: such a
    // value moves no further, and drops out of the set at the end of the block. The values
    // that move are numbered in index order (their slots).
    const float k = glideStep(state.sampleRate);
    alignas(16) float v[ix::count], goal[ix::count];
    int index[ix::count];
    int count = 0;
    moving.each([&](int i) {
        index[count] = i;
        v[count] = state.value[static_cast<std::size_t>(i)];
        goal[count] = target[static_cast<std::size_t>(i)];
        ++count;
    });
    ValueMask movedAt[blockSamples];  // the slots that the step before host sample j moved
    ValueMask echoSlots;              // the slots of the echo's and the output's values
    ValueMask direct;                 // the slots of the values that are their fields, and of the matrix's
    if (count > 0)
    {
        for (int m = count; m % 4 != 0; ++m)
            v[m] = goal[m] = 0.0f;  // a lane that never moves
        const __m128 kk = _mm_set1_ps(k);
        for (int g = 0; g < count; g += 4)
        {
            __m128 x = _mm_load_ps(v + g);
            const __m128 t = _mm_load_ps(goal + g);
            for (int j = 0; j < samples; ++j)
            {
                const __m128 next = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(t, x), kk));
                const auto same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(next), _mm_castps_si128(x))));
                const auto movedLanes = static_cast<std::uint64_t>(~same & 0xf);
                if (g < 64)
                    movedAt[j].low |= movedLanes << g;
                else
                    movedAt[j].high |= movedLanes << (g - 64);
                _mm_store_ps(&steps[j][g], next);
                x = next;
            }
        }
        for (int m = 0; m < count; ++m)
        {
            for (int j = 0; j < samples; ++j)
                trajectory[index[m]][j] = steps[j][m];
            if (index[m] >= ix::echoTime && index[m] <= ix::level)
                echoSlots.set(m);
            if (directField(index[m]) != nullptr || index[m] >= ix::matrix)
                direct.set(m);
        }
        moving = ValueMask {};
        movedAt[samples - 1].each([&](int m) { moving.set(index[m]); });
    }

    // What the values mean, per host sample, recomputing only what reads a value that moved: a
    // steady block, whose values never move after its first sample, keeps only the first; in
    // another, the fields that move are written tick by tick into the ticks' rows. The values
    // that are their fields, and the matrix's depths, skip the record after the first sample:
    // their rows come straight from their steps below.
    Motion moved;
    SampleControls first;
    std::uint64_t routes = 0;
    ControlRows rows { ticks, first };
    echo::Controls output[blockSamples];
    bool echoMoves = false;
    ValueMask movedSlots;  // the slots that moved after the first sample
    // With no value moving, every sample after the first would find nothing to do.
    for (int j = 0; j < (count > 0 ? samples : 1); ++j)
    {
        const ValueMask& changed = movedAt[j];
        const ValueMask recomputed = j == 0 ? changed : changed.except(direct);
        std::uint64_t fields = 0;
        if (recomputed.any())
        {
            recomputed.each([&](int m) { state.value[static_cast<std::size_t>(index[m])] = steps[j][m]; });
            if (lastValid)
                recomputed.each([&](int m) { fields |= updateControl(lastControls, state, state.value, index[m]); });
        }
        if (!lastValid)
        {
            lastControls = sampleControls(state, state.value);
            lastValid = true;
        }
        if (j == 0)
        {
            first = lastControls;
            routes = first.routes;
            output[0] = echo::controls(state.sampleRate, state.value);
            continue;
        }
        const bool echoChanged = (changed & echoSlots).any();
        if (changed.any())
        {
            movedSlots |= changed;
            routes |= lastControls.routes;
            if (!echoMoves && echoChanged)
            {
                std::fill(output + 1, output + j, output[0]);
                echoMoves = true;
            }
        }
        if (movedSlots.any())
            rows.sample(j, lastControls, fields);
        if (echoMoves)
            output[j] = echoChanged ? echo::controls(state.sampleRate, state.value) : output[j - 1];
    }
    // The direct values that moved after the first sample: their last steps into the values and
    // the record, their steps into their fields' rows tick by tick, and a depth's connection
    // into the block's routes wherever it is not 0.
    (movedSlots & direct).each([&](int m) {
        const int i = index[m];
        state.value[static_cast<std::size_t>(i)] = steps[samples - 1][m];
        updateControl(lastControls, state, state.value, i);
        if (const auto field = directField(i))
        {
            const int slot = fieldSlot(field);
            for (int j = 0; j < samples; ++j)
                ticks.control[slot][2 * j] = ticks.control[slot][2 * j + 1] = static_cast<double>(steps[j][m]);
            rows.moving |= std::uint64_t { 1 } << slot;
            ticks.uniform &= ~(std::uint64_t { 1 } << slot);
            return;
        }
        for (int j = 1; j < samples; ++j)
            if (steps[j][m] != 0.0f)
                routes |= std::uint64_t { 1 } << (i - ix::matrix);
    });
    movedSlots.each([&](int m) { moved.values.set(index[m]); });
    moved.fields = rows.moving;
    const bool steadyBlock = !moved.values.any();
    if (!steadyBlock)
        rows.finish();

    double shortest = 1e300;
    for (int j = 0; j < (echoMoves ? samples : 1); ++j)
        shortest = std::min(shortest, std::min(output[j].leftDelay, output[j].rightDelay));
    const BlockValues values { first, state.value, trajectory, routes, steadyBlock, moved };
    OutputTaps taps { echo.data(), static_cast<int>(echo.size()), echoPos, scope, scopeCount };
    Block block { state, values, samples, !echoMoves, ticks, history, output, shortest, taps, saturating, left, right };
    Ticks<Maths>::render(block);
}

template <class Maths>
void BasicVoice<Maths>::end()
{
    if (scope != nullptr)
        scope->pos.store(scopeCount);
}

template <class Maths>
void BasicVoice<Maths>::process(const Snapshot& targets, std::optional<double> bpm, const MidiEvent* events,
                                std::size_t eventCount, float* left, float* right, int length)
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

template class BasicVoice<ExactMaths>;
template class BasicVoice<FastMaths>;
} // namespace tq
