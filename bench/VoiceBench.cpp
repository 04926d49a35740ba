// The voice alone, fast against exact in one run: one second of a held note per iteration at
// 44.1, 48 and 96 kHz in blocks of 16 to 1024 samples, for the presets the peer comparison
// plays. Reports the real-time factor (seconds of audio per second of CPU); the ratio of the two
// voices' factors is the speed-up of the fast kernels over the maths library's own functions.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include "engine/Voice.h"
#include "presets/Sound.h"

namespace
{
template <class Maths>
void voice(benchmark::State& state)
{
    // As the processor does for a block: denormals flush to zero.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const int preset = static_cast<int>(state.range(2));
    const tq::Snapshot sound = tq::sound(preset);
    tq::BasicVoice<Maths> v;
    v.prepare(rate, sound);
    std::vector<float> left(static_cast<std::size_t>(block)), right(left);
    const tq::MidiEvent note { 0, 3, { 0x90, 48, 100 } };
    const int blocksPerSecond = static_cast<int>(rate) / block;
    const auto second = [&](bool first) {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            v.process(sound, 120.0, &note, first && b == 0 ? 1 : 0, left.data(), right.data(), block);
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

BENCHMARK_MAIN();
