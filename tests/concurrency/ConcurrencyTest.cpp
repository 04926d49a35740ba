// The three threads that share one instance, at once: the host's audio thread rendering blocks
// with MIDI, the message thread painting the editor at 30 Hz and moving the mouse over it, and
// the host's automation and state calls. Run under ThreadSanitizer too, which reports any data
// race between them; here the rendering must also stay finite and bounded throughout.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "Plugin.h"
#include "editor/Mouse.h"
#include "editor/Window.h"

namespace
{
using Clock = std::chrono::steady_clock;

TEST(Concurrency, AudioEditorAndHostCallsShareOneInstance)
{
    Reactor reactor;
    reactor.prepareToPlay(48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor(reactor.createEditor());
    auto* window = dynamic_cast<Window*>(editor.get());
    ASSERT_NE(window, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, badSamples { 0 }, stateCalls { 0 };

    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
        for (long b = 0; !stop.load(); ++b)
        {
            midi.clear();
            const int key = 36 + static_cast<int>(b % 37);
            if (b % 12 == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, 0.8f), static_cast<int>(b % 256));
            if (b % 12 == 7)
                midi.addEvent(juce::MidiMessage::noteOff(1, key - 7), 0);
            if (b % 5 == 0)
                midi.addEvent(juce::MidiMessage::pitchWheel(1, static_cast<int>((b * 977) % 16384)), 3);
            reactor.processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float x = buffer.getSample(c, i);
                    if (!std::isfinite(x) || std::abs(x) > 0.92f)
                        badSamples.fetch_add(1);
                }
            blocks.fetch_add(1);
        }
    });

    std::thread host([&] {
        std::mt19937 random(99);
        juce::MemoryBlock saved;
        while (!stop.load())
        {
            for (int k = 0; k < 8; ++k)
            {
                auto* p = reactor.params[static_cast<size_t>(random() % 96)];
                p->setValueNotifyingHost(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            }
            reactor.getStateInformation(saved);
            if (random() % 3 == 0)
                reactor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
            stateCalls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // This thread is the message thread: it paints and moves the mouse, 30 frames a second.
    // A quarter-size image reads the same shared state as a full one, at a fraction of the
    // cost, which the thread-sanitized build needs.
    Mouse mouse(window->panel);
    juce::Image image(juce::Image::ARGB, 265, 173, true, juce::SoftwareImageType());
    const juce::Point<int> spots[] { { 52, 158 }, { 414, 164 }, { 552, 575 }, { 1007, 587 }, { 729, 478 },
                                     { 800, 30 }, { 980, 30 }, { 330, 30 }, { 720, 30 } };
    // The threads overlap for a given amount of work each, not for a time: a machine under load
    // may paint a frame in a second, and the run must still see every thread at work together.
    // 120 frames are four seconds at the editor's pace.
    constexpr int leastFrames = 120;
    constexpr long leastBlocks = 100, leastStateCalls = 100;
    auto next = Clock::now();
    int frames = 0;
    for (; frames < leastFrames || blocks.load() < leastBlocks || stateCalls.load() < leastStateCalls; ++frames)
    {
        {
            // A tick reads the shared state; the paint draws what it read.
            window->panel.refresh();
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(0.25f));
            window->panel.paint(g);
        }
        const auto at = spots[frames % std::size(spots)];
        mouse.move(at);
        if (frames % 3 == 0)
        {
            mouse.press(at);
            mouse.drag(at.translated(0, -(frames % 40)));
            mouse.release(at.translated(0, -(frames % 40)), true);
        }
        if (frames % 17 == 0)
            window->setSize(795 + (frames * 53) % 1300, 600);
        next += std::chrono::milliseconds(33);
        std::this_thread::sleep_until(next);
    }
    stop = true;
    audio.join();
    host.join();
    editor.reset();

    std::printf("%d frames, %ld blocks, %ld state rounds\n", frames, blocks.load(), stateCalls.load());
    EXPECT_EQ(badSamples.load(), 0);
}
} // namespace
