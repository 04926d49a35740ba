// What a block's MIDI costs through lilv, as a host runs the bundle: CPU time of one run() of
// 256 frames against the number of MIDI events in it, from a few to a 16 MiB host buffer full
// of three-byte events (699,050), spread over the block or all at one frame, and with an
// unreadable event first (which made the guard copy the block). The cost per event
// (ns_per_event) stays flat when the cost is linear in the events.
#include <cstdint>
#include <ctime>

#include <benchmark/benchmark.h>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

#include "Lv2Host.h"

namespace
{
constexpr int block = 256;
constexpr std::uint32_t eventBytes = 24;  // time, atom header, three bytes padded to eight

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// range(0) events a block; range(1): 0 spread, 1 all at one frame, 2 spread after an
// unreadable event. Notes on and off on changing keys, between controller changes.
void midiFlood(benchmark::State& state)
{
    const auto events = static_cast<std::uint32_t>(state.range(0));
    const int layout = static_cast<int>(state.range(1));
    lv2host::World world({ OVRA_BUNDLE_DIR });
    const std::uint32_t bytes = 16 + (events + 1) * eventBytes;
    lv2host::Instance instance(world, world.require(OVRA_LV2_URI), 48000.0, block, 0,
                               { (bytes + 7) & ~7u, 1u << 16, true });
    const LV2_Atom empty { 0, world.map(LV2_MIDI__MidiEvent) };
    const auto queue = [&] {
        if (layout == 2)
            instance.atom(0, &empty, sizeof empty);
        for (std::uint32_t e = 0; e < events; ++e)
        {
            const int at = layout == 1 ? block / 2 : static_cast<int>(static_cast<std::uint64_t>(e) * block / events);
            switch (e % 4)
            {
                case 0: instance.midi(at, 0x90, static_cast<std::uint8_t>(36 + e % 48), 100); break;
                case 1: instance.midi(at, 0xb0, 1, static_cast<std::uint8_t>(e % 128)); break;
                case 2: instance.midi(at, 0x80, static_cast<std::uint8_t>(36 + e % 48), 0); break;
                default: instance.midi(at, 0xe0, 0, static_cast<std::uint8_t>(e % 128)); break;
            }
        }
    };
    queue();
    instance.run(block);
    for (auto _ : state)
    {
        queue();
        const double start = threadSeconds();
        instance.run(block);
        state.SetIterationTime(threadSeconds() - start);
    }
    state.counters["events"] = events;
    state.counters["ns_per_event"] = benchmark::Counter(
        static_cast<double>(events) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(layout == 0 ? "spread" : layout == 1 ? "one frame" : "unreadable first");
}
} // namespace

BENCHMARK(midiFlood)
    ->ArgNames({ "events", "layout" })
    ->ArgsProduct({ { 16, 256, 1366, 4096, 16384, 65536, 262144, 699050 }, { 0, 1, 2 } })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
