#include <cmath>

#include <gtest/gtest.h>

#include "Mouse.h"
#include "Plugin.h"
#include "Recorder.h"
#include "editor/Panel.h"

namespace
{
// The value as the host sees it, normalised.
float normalised(juce::AudioParameterFloat* p)
{
    return static_cast<juce::AudioProcessorParameter*>(p)->getValue();
}

constexpr int untouched[] { 2, 29, 30, 31 };  // interval, level, X, Y
} // namespace

// MUTATE on the panel; the step itself is tested with the preset bank.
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
