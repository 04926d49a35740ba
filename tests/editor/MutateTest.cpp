#include <cmath>

#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "Recorder.h"
#include "editor/Mutate.h"
#include "editor/Panel.h"

namespace
{
// The value as the host sees it, normalised.
float normalised(juce::AudioParameterFloat* p)
{
    return static_cast<juce::AudioProcessorParameter*>(p)->getValue();
}

constexpr int untouched[] { 2, 29, 30, 31 };  // interval, level, X, Y

int routes(const tq::Snapshot& s)
{
    int n = 0;
    for (size_t p = 32; p < 96; ++p)
        n += s[p] != 0.0f;
    return n;
}
} // namespace

// The pure step, without the parameters' own clamping to hide a value out of range.
TEST(Mutate, StepsStayInRangeSmallAndKeepTuningLevelAndPad)
{
    for (int preset = 0; preset < 16; ++preset)
    {
        SCOPED_TRACE(preset);
        std::uint32_t seed = 0x9e3779b9u + static_cast<std::uint32_t>(preset);
        tq::Snapshot sound = tq::sound(preset);
        const tq::Snapshot start = sound;
        for (int press = 0; press < 300; ++press)
        {
            const tq::Snapshot next = tq::mutate(sound, seed);
            int moved = 0;
            for (size_t i = 0; i < 96; ++i)
            {
                const float low = i < 32 ? 0.0f : -1.0f;
                ASSERT_TRUE(std::isfinite(next[i]) && next[i] >= low && next[i] <= 1.0f) << "parameter " << i;
                if (i < 32)
                    ASSERT_LE(std::abs(next[i] - sound[i]), 0.125f) << "parameter " << i;
                else if (sound[i] != 0.0f)
                    ASSERT_TRUE(next[i] * sound[i] > 0.0f) << "route " << i << " changed sign or vanished";
                moved += next[i] != sound[i];
            }
            ASSERT_GE(moved, 10);  // a step is audible
            ASSERT_LE(routes(next) - routes(sound), 1);
            ASSERT_LE(routes(next), std::max(routes(start), 12));
            for (const int i : untouched)
                ASSERT_EQ(next[static_cast<size_t>(i)], start[static_cast<size_t>(i)]);
            sound = next;
        }
    }
}

TEST(Mutate, TheSameSoundAndSeedGiveTheSameStep)
{
    std::uint32_t a = 77, b = 77;
    EXPECT_EQ(tq::mutate(tq::sound(5), a), tq::mutate(tq::sound(5), b));
    EXPECT_EQ(a, b);
    EXPECT_NE(tq::mutate(tq::sound(5), a), tq::mutate(tq::sound(5), b = 78));
}

TEST(Mutate, EachChangeHasItsOwnGestureAndResetUndoesIt)
{
    Reactor reactor;
    Panel panel(reactor);
    Mouse mouse(panel);
    reactor.currentPreset = 6;
    panel.applyPreset(6);
    std::vector<float> preset;
    for (auto* p : reactor.params)
        preset.push_back(normalised(p));

    Recorder recorder(reactor);
    for (int press = 0; press < 200; ++press)
    {
        std::vector<float> before;
        for (auto* p : reactor.params)
            before.push_back(p->get());
        recorder.log.clear();
        mouse.click({ 835, 35 });

        // Only what changed is written, each in index order inside begin and end.
        size_t k = 0;
        for (size_t j = 0; j < 96; ++j)
        {
            const bool changed = reactor.params[j]->get() != before[j];
            if (! changed)
                continue;
            ASSERT_LT(k + 2, recorder.log.size());
            EXPECT_EQ(recorder.log[k], "begin " + std::to_string(j));
            EXPECT_EQ(recorder.log[k + 1].rfind("set " + std::to_string(j) + " ", 0), 0u);
            EXPECT_EQ(recorder.log[k + 2], "end " + std::to_string(j));
            k += 3;
        }
        EXPECT_EQ(k, recorder.log.size());
        EXPECT_GT(k, 0u);
        for (const int i : untouched)
            EXPECT_EQ(normalised(reactor.params[static_cast<size_t>(i)]), preset[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(reactor.currentPreset.load(), 6);

    mouse.click({ 980, 35 });  // RESET
    for (size_t j = 0; j < 96; ++j)
        EXPECT_EQ(normalised(reactor.params[j]), preset[j]) << "parameter " << j;
}
