// One full panel frame with the software renderer, as Linux hosts draw it, at the smallest,
// the design and the largest window scale. Reports the share of one core that repainting
// 30 times a second costs.
#include <chrono>
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Plugin.h"
#include "editor/Panel.h"

namespace
{
void paintFrame(benchmark::State& state)
{
    const float scale = static_cast<float>(state.range(0)) / 100.0f;
    Reactor reactor;
    for (size_t i = 0; i < reactor.scope.ring.size(); ++i)
        reactor.scope.ring[i].store(0.8f * std::sin(static_cast<float>(i) * 0.2f));  // a busy trace
    Panel panel(reactor);
    panel.hoverIndex = 60;  // the hint line names a cell: the longest text path
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1060.0f * scale), juce::roundToInt(690.0f * scale), true,
                      juce::SoftwareImageType());

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(scale));
            panel.paint(g);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = 1000.0 * perFrame;
    state.counters["core_share_30Hz"] = 30.0 * perFrame;
    state.SetLabel(std::to_string(image.getWidth()) + "x" + std::to_string(image.getHeight()));
}
} // namespace

BENCHMARK(paintFrame)->Arg(75)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2.0);
