// The audio path's cost: processBlock over one second of audio with a held note, at three host
// rates and three block sizes, with the default sound and the heaviest preset; one engine tick
// on its own; and the plug-in run through a real LV2 host. Reports the real-time factor
// (seconds of audio per second of CPU) and nanoseconds per tick.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2Host.h"
#include "Plugin.h"
#include "engine/Engine.h"
#include "presets/Sound.h"

namespace
{
// A preset that makes the most maths-library calls per tick: all five sines (LFO A, both
// oscillators below the sawtooth, sub, folder), the tangent and both powers of two, since the
// cutoff moves on every tick. Counted over a held note; indices 2, 5, 10, 12 and 14 tie.
constexpr int heaviestPreset = 5;

std::string soundLabel(std::int64_t preset)
{
    return preset == 0 ? "default" : (std::string(presetName(static_cast<int>(preset))) + " (index " + std::to_string(preset) + ")");
}

// One second of audio per iteration, in blocks of range(1), at range(0) Hz, with range(2) the
// preset (0 is the default sound).
void processBlock(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    Reactor reactor;
    reactor.applyPreset(static_cast<int>(state.range(2)));
    reactor.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);

    const int blocksPerSecond = static_cast<int>(rate) / block;
    const auto second = [&] {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            reactor.processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    };
    second();  // past the attack: the note is sustained
    for (auto _ : state)
        second();
    const double audioSeconds = static_cast<double>(blocksPerSecond) * block / rate;
    state.counters["realtime_factor"] =
        benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(soundLabel(state.range(2)));
}

void tick(benchmark::State& state)
{
    // As inside processBlock: without it the decaying envelopes reach denormal numbers.
    juce::ScopedNoDenormals noDenormals;
    tq::Engine e;
    const tq::Snapshot sound = tq::sound(static_cast<int>(state.range(0)));
    e.value = sound;
    e.note = e.glideNote = 48.0;
    e.gate = e.attackPhase = true;
    e.velocity = 0.8;
    e.modEnv = 1.0;
    for (int i = 0; i < 100000; ++i)
        e.tick();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.tick());
    state.SetLabel(soundLabel(state.range(0)));
}

// The same held note through lilv, as a host runs the bundle: block processing plus the
// framework's LV2 client around it. Comparable with other instruments measured the same way.
void lv2Run(benchmark::State& state)
{
    const double rate = 48000.0;
    const int block = static_cast<int>(state.range(0));
    lv2host::World world({ OVRA_BUNDLE_DIR });
    lv2host::Instance instance(world, world.require(OVRA_LV2_URI), rate, block);
    instance.midi(0, 0x90, 48, 100);
    const int blocksPerSecond = static_cast<int>(rate) / block;
    for (int b = 0; b < blocksPerSecond; ++b)
        instance.run(block);
    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
            instance.run(block);
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(blocksPerSecond) * block / rate * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(processBlock)
    ->ArgNames({ "rate", "block", "preset" })
    ->ArgsProduct({ { 44100, 48000, 96000 }, { 32, 256, 1024 }, { 0, heaviestPreset } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tick)->Arg(0)->Arg(heaviestPreset)->Unit(benchmark::kNanosecond);
BENCHMARK(tick)->Name("soundCost")->DenseRange(0, 15)->Unit(benchmark::kNanosecond);
BENCHMARK(lv2Run)->Arg(256)->Unit(benchmark::kMillisecond);
