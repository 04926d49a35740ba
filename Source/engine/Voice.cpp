#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/FastVector.h"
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

// The ticks of a block, built twice: for every x86-64 CPU, and for those with AVX2 and fused
// multiply-adds, chosen when the library loads. The exact voice gives the same bits either way
// (nothing is contracted); the fast one also fuses its scalar tanh on the wider CPUs.
template <class Maths>
void ticksForAnyCpu(Engine& e, const SampleControls* c, const Snapshot* v, int samples, bool steady, TickScratch& s)
{
    renderTicks<Maths>(e, c, v, samples, steady, s);
}

template <class Wide>
__attribute__((target("avx2,fma"))) void ticksForAvx2(Engine& e, const SampleControls* c, const Snapshot* v, int samples,
                                                     bool steady, TickScratch& s)
{
    renderTicks<Wide>(e, c, v, samples, steady, s);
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
    static void render(Engine& e, const SampleControls* c, const Snapshot* v, int samples, bool steady, TickScratch& s)
    {
        (wideTicks && vectorLanes() > 2 ? ticksForAvx2<ExactMaths> : ticksForAnyCpu<ExactMaths>)(e, c, v, samples, steady, s);
    }
};

template <>
struct Ticks<FastMaths>
{
    static void render(Engine& e, const SampleControls* c, const Snapshot* v, int samples, bool steady, TickScratch& s)
    {
        (wideTicks && vectorLanes() > 2 ? ticksForAvx2<FastMathsFused> : ticksForAnyCpu<FastMaths>)(e, c, v, samples, steady, s);
    }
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
    valuesSettled = false;
    lastValid = false;
    notes.clear();
}

template <class Maths>
void BasicVoice<Maths>::begin(const Snapshot& targets, std::optional<double> bpm)
{
    const Snapshot next = finiteOver(target, targets);
    if (std::memcmp(next.data(), target.data(), sizeof next) != 0)
    {
        target = next;
        valuesSettled = false;
    }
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
    // The values and what they mean, per host sample; a steady block, whose values never move
    // after its first sample, keeps only the first.
    const float k = glideStep(state.sampleRate);
    bool steadyBlock = true;
    for (int j = 0; j < samples; ++j)
    {
        bool moved = false;
        if (!valuesSettled)
        {
            valuesSettled = glideValues(state.value, target, k);
            moved = !valuesSettled;  // a step that moved nothing leaves their meaning
            lastValid = lastValid && !moved;
        }
        if (!lastValid)
        {
            lastControls = sampleControls(state, state.value);
            lastValid = true;
        }
        if (j > 0 && moved && steadyBlock)
        {
            for (int i = 1; i < j; ++i)
            {
                sampleValues[i] = sampleValues[0];
                controls[i] = controls[0];
            }
            steadyBlock = false;
        }
        if (j == 0 || !steadyBlock)
        {
            sampleValues[j] = state.value;
            controls[j] = lastControls;
        }
    }

    Ticks<Maths>::render(state, controls, sampleValues, samples, steadyBlock, ticks);

    double x[blockSamples];
    decimate<blockSamples>(history, ticks.out, samples, x);
    outputStage(x, left, right, samples, steadyBlock);
}

// The echo reads frames at least its shortest delay back; when that is longer than the block,
// no read of the block sees a frame the block writes, so all reads come first and the four
// saturations of each sample run as one vector pass.
template <class Maths>
void BasicVoice<Maths>::outputStage(const double* x, float* left, float* right, int samples, bool steady)
{
    const int frames = static_cast<int>(echo.size());
    echo::Controls c[blockSamples];
    double shortest = 1e300;
    for (int j = 0; j < samples; ++j)
    {
        c[j] = steady && j > 0 ? c[0] : echo::controls(state.sampleRate, sampleValues[j]);
        shortest = std::min(shortest, std::min(c[j].leftDelay, c[j].rightDelay));
    }

    const auto publish = [this, left, right](int j, float outL, float outR) {
        left[j] = outL;
        if (right != nullptr)
            right[j] = outR;
        if (scope != nullptr && scopeCount % 4 == 0)
            scope->ring[(scopeCount / 4) % Scope::slots].store(outL, std::memory_order_relaxed);
        ++scopeCount;
    };

    if (!(shortest >= samples + 1.0))
    {
        for (int j = 0; j < samples; ++j)
        {
            const float eL = echo::readLeft(echo.data(), echo::tap(frames, echoPos, c[j].leftDelay));
            const float eR = echo::readRight(echo.data(), echo::tap(frames, echoPos, c[j].rightDelay));
            const double aL = echo::placeLeft(x[j], c[j].width, ticks.pan[j]);
            const double aR = echo::placeRight(x[j], c[j].width, ticks.pan[j]);
            echo[static_cast<std::size_t>(echoPos)].left = static_cast<float>(Maths::tanh(echo::feedLeft(c[j], aL, eR)));
            echo[static_cast<std::size_t>(echoPos)].right = static_cast<float>(Maths::tanh(echo::feedRight(c[j], aR, eL)));
            echoPos = echoPos + 1 >= frames ? 0 : echoPos + 1;
            publish(j, static_cast<float>(0.92 * Maths::tanh(echo::driveLeft(c[j], aL, eL))),
                    static_cast<float>(0.92 * Maths::tanh(echo::driveRight(c[j], aR, eR))));
        }
        return;
    }

    // The taps of both reads, the reads, then four arguments per sample side by side (feed left
    // and right, drive left and right) for one pass of saturations, then the writes.
    int olderL[blockSamples], newerL[blockSamples], olderR[blockSamples], newerR[blockSamples];
    float fractionL[blockSamples], fractionR[blockSamples], eL[blockSamples], eR[blockSamples];
    for (int j = 0; j < samples; ++j)
    {
        const int at = echoPos + j >= frames ? echoPos + j - frames : echoPos + j;
        const echo::Tap l = echo::tap(frames, at, c[j].leftDelay), r = echo::tap(frames, at, c[j].rightDelay);
        olderL[j] = l.older;
        newerL[j] = l.newer;
        fractionL[j] = l.fraction;
        olderR[j] = r.older;
        newerR[j] = r.newer;
        fractionR[j] = r.fraction;
    }
    for (int j = 0; j < samples; ++j)
    {
        eL[j] = echo::readLeft(echo.data(), { olderL[j], newerL[j], fractionL[j] });
        eR[j] = echo::readRight(echo.data(), { olderR[j], newerR[j], fractionR[j] });
    }
    double* arg = saturating;
    for (int j = 0; j < samples; ++j)
    {
        const double aL = echo::placeLeft(x[j], c[j].width, ticks.pan[j]);
        const double aR = echo::placeRight(x[j], c[j].width, ticks.pan[j]);
        arg[j] = echo::feedLeft(c[j], aL, eR[j]);
        arg[samples + j] = echo::feedRight(c[j], aR, eL[j]);
        arg[2 * samples + j] = echo::driveLeft(c[j], aL, eL[j]);
        arg[3 * samples + j] = echo::driveRight(c[j], aR, eR[j]);
    }
    Maths::tanh(arg, arg, 4 * samples);
    for (int j = 0; j < samples; ++j)
    {
        echo[static_cast<std::size_t>(echoPos)].left = static_cast<float>(arg[j]);
        echo[static_cast<std::size_t>(echoPos)].right = static_cast<float>(arg[samples + j]);
        echoPos = echoPos + 1 >= frames ? 0 : echoPos + 1;
        publish(j, static_cast<float>(0.92 * arg[2 * samples + j]), static_cast<float>(0.92 * arg[3 * samples + j]));
    }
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
