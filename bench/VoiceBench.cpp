// The voice alone, fast against exact in one run: one second of a held note per iteration at
// 44.1, 48 and 96 kHz in blocks of 16 to 1024 samples, for the presets the peer comparison
// plays. Reports the real-time factor (seconds of audio per second of CPU); the ratio of the two
// voices' factors is the speed-up of the fast kernels over the maths library's own functions.
// The automated cases play the same note while four values move as a host's automation lanes
// move them (new targets before every block), as the peer comparison's automated note does.
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include "engine/Index.h"
#include "engine/Voice.h"
#include "presets/Sound.h"

namespace
{
// The cutoff, the resonance, LFO A's depth on the cutoff and the sub's level, each across its
// range every second and back in the next, a quarter of a second apart.
void automate(tq::Snapshot& targets, double seconds)
{
    const int moved[] { tq::ix::cutoff, tq::ix::resonance, tq::ix::cell(tq::ix::src::lfoA, tq::ix::dst::cutoff), tq::ix::sub };
    for (int k = 0; k < 4; ++k)
    {
        const double u = std::fmod(seconds + 0.25 * k, 2.0);
        const auto x = static_cast<float>(u < 1.0 ? u : 2.0 - u);
        targets[static_cast<std::size_t>(moved[k])] = moved[k] >= tq::ix::matrix ? 2.0f * x - 1.0f : x;
    }
}

template <class Maths, bool automated = false>
void voice(benchmark::State& state)
{
    // As the processor does for a block: denormals flush to zero.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const int preset = static_cast<int>(state.range(2));
    const tq::Snapshot sound = tq::sound(preset);
    tq::Snapshot targets = sound;
    double seconds = 0.0;
    tq::BasicVoice<Maths> v;
    v.prepare(rate, sound);
    std::vector<float> left(static_cast<std::size_t>(block)), right(left);
    const tq::MidiEvent note { 0, 3, { 0x90, 48, 100 } };
    const int blocksPerSecond = static_cast<int>(rate) / block;
    const auto second = [&](bool first) {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            if (automated)
            {
                automate(targets, seconds);
                seconds += block / rate;
            }
            v.process(targets, 120.0, &note, first && b == 0 ? 1 : 0, left.data(), right.data(), block);
            benchmark::DoNotOptimize(left.data());
        }
    };
    second(true);  // past the attack: the note is sustained
    for (auto _ : state)
        second(false);
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(blocksPerSecond) * block / rate * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.SetLabel(std::string(presetName(preset)));
}

void presets(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "block", "preset" });
    for (const int preset : { 1, 5, 8, 10, 13 })
        b->Args({ 48000, 256, preset });
    b->Unit(benchmark::kMillisecond);
}

void sweep(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "block", "preset" });
    for (const int preset : { 1, 5, 8, 10, 13 })
        b->Args({ 48000, 256, preset });
    for (const int rate : { 44100, 48000, 96000 })
        for (const int block : { 16, 64, 256, 1024 })
            b->Args({ rate, block, 5 });
    b->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK(voice<tq::FastMaths>)->Name("fastVoice")->Apply(sweep);
BENCHMARK(voice<tq::ExactMaths>)->Name("exactVoice")->Apply(sweep);
BENCHMARK(voice<tq::FastMaths, true>)->Name("fastVoiceAutomated")->Apply(presets);

BENCHMARK_MAIN();
