// Panel frames with the software renderer, as Linux hosts draw them, at the smallest, the design
// and the largest window scale (argument: scale x 100). Each reports its time per frame and the
// share of one core that 30 such frames a second cost.
//   wholeFrame     every drawing step of the frame, nothing cached: what each frame cost before
//                  the backdrop was kept
//   steadyFrame    nothing changed but the scope: the whole panel, backdrop copied and overlay drawn
//   steadyTick     the same frame as the timer asks for it: only the areas that changed
//   knobFrame      one knob moving, the whole panel; knobTick the same, the changed areas only
//   hoverTick      the mouse from a knob to a cell and back at every frame, the changed areas only
//   resizedFrame   the first frame at a new size, which draws the backdrop again
//   languageFrame  the first frame after the language switch, which draws the backdrop again
#include <chrono>
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Plugin.h"
#include "editor/Paint.h"
#include "editor/Panel.h"

namespace
{
struct Rig
{
    explicit Rig(float s)
        : scale(s),
          image(juce::Image::ARGB, juce::roundToInt(1060.0f * s), juce::roundToInt(690.0f * s), true, juce::SoftwareImageType())
    {
        panel.hoverIndex = 60;  // the hint line names a cell: the longest text path
        moveScope();
        panel.refresh();
        paint(nullptr);  // the backdrop is drawn once, as a host's first frame does
    }

    // The audio thread's part: a busy trace that moves on by one block.
    void moveScope()
    {
        ++blocks;
        for (size_t i = 0; i < reactor.scope.ring.size(); ++i)
            reactor.scope.ring[i].store(0.8f * std::sin(static_cast<float>(i) * 0.2f + 0.3f * static_cast<float>(blocks)));
        reactor.scope.pos.store(reactor.scope.pos.load() + 256u);
    }

    void setKnob(int index, float value)
    {
        auto* p = reactor.params[static_cast<size_t>(index)];
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    // Paints the whole target, or only the given areas (design units) as a host repaints what
    // the panel asked for.
    void paint(const juce::RectangleList<int>* areas)
    {
        juce::Graphics g(image);
        if (areas != nullptr)
        {
            juce::RectangleList<int> pixels;
            for (const auto& area : *areas)
                pixels.add(area.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer());
            g.reduceClipRegion(pixels);
        }
        g.addTransform(juce::AffineTransform::scale(scale));
        panel.paint(g);
    }

    Reactor reactor;
    Panel panel { reactor };
    float scale;
    juce::Image image;
    int blocks = 0;
};

// Times frame() alone, per iteration (the benchmarks use manual time); before() runs first,
// untimed.
template <typename Before, typename Frame>
void timeFrames(benchmark::State& state, Rig& rig, Before before, Frame frame)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        before();
        const auto start = std::chrono::steady_clock::now();
        frame();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        benchmark::ClobberMemory();
    }
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = 1000.0 * perFrame;
    state.counters["core_share_30Hz"] = 30.0 * perFrame;
    state.SetLabel(std::to_string(rig.image.getWidth()) + "x" + std::to_string(rig.image.getHeight()));
}

float scaleOf(const benchmark::State& state)
{
    return static_cast<float>(state.range(0)) / 100.0f;
}

void wholeFrame(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    timeFrames(state, rig, [&] { rig.moveScope(); }, [&] {
        juce::Graphics g(rig.image);
        g.addTransform(juce::AffineTransform::scale(rig.scale));
        tele::paintPanel(g, readScene(rig.reactor, rig.panel.hoverIndex), tele::Pass::whole);
    });
}

void steadyFrame(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    timeFrames(state, rig, [&] { rig.moveScope(); }, [&] {
        rig.panel.refresh();
        rig.paint(nullptr);
    });
}

void steadyTick(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    timeFrames(state, rig, [&] { rig.moveScope(); }, [&] {
        const auto areas = rig.panel.refresh();
        rig.paint(&areas);
    });
}

void knobFrame(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    int step = 0;
    timeFrames(state, rig, [&] { rig.moveScope(); rig.setKnob(12, static_cast<float>(++step % 100) / 100.0f); }, [&] {
        rig.panel.refresh();
        rig.paint(nullptr);
    });
}

void knobTick(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    int step = 0;
    timeFrames(state, rig, [&] { rig.moveScope(); rig.setKnob(12, static_cast<float>(++step % 100) / 100.0f); }, [&] {
        const auto areas = rig.panel.refresh();
        rig.paint(&areas);
    });
}

void hoverTick(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    int step = 0;
    timeFrames(state, rig, [&] { rig.moveScope(); rig.panel.hoverIndex = ++step % 2 == 0 ? 5 : 44; }, [&] {
        const auto areas = rig.panel.refresh();
        rig.paint(&areas);
    });
}

void resizedFrame(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    // A frame at 90 % of the size in between: the timed one is the first back at this size.
    const auto smaller = juce::AffineTransform::scale(0.9f * rig.scale);
    const auto area = juce::Rectangle<int>(0, 0, 1060, 690).transformedBy(smaller);
    juce::Image elsewhere(juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    timeFrames(state, rig, [&] {
        rig.moveScope();
        rig.panel.refresh();
        juce::Graphics g(elsewhere);
        g.addTransform(smaller);
        rig.panel.paint(g);
    }, [&] { rig.paint(nullptr); });
}

void languageFrame(benchmark::State& state)
{
    Rig rig(scaleOf(state));
    timeFrames(state, rig, [&] { rig.moveScope(); rig.reactor.english = !rig.reactor.english.load(); }, [&] {
        rig.panel.refresh();
        rig.paint(nullptr);
    });
}
} // namespace

#define PAINT_BENCHMARK(frame) \
    BENCHMARK(frame)->Arg(75)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0)
PAINT_BENCHMARK(wholeFrame);
PAINT_BENCHMARK(steadyFrame);
PAINT_BENCHMARK(steadyTick);
PAINT_BENCHMARK(knobFrame);
PAINT_BENCHMARK(knobTick);
PAINT_BENCHMARK(hoverTick);
PAINT_BENCHMARK(resizedFrame);
PAINT_BENCHMARK(languageFrame);
