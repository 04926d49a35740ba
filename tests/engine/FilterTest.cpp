// The filter: its cutoff map and coefficient, and its response measured on a sawtooth's
// harmonics in the rendered audio.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Tone.h"
#include "engine/Filter.h"
#include "engine/Units.h"
#include "support/Measure.h"
#include "support/Signals.h"

using fixture::noteHz;
using measure::db;
namespace ix = tq::ix;

namespace
{
TEST(Filter, CutoffSpansThirtyTwoHertzToTwentyKilohertzAndTracksTheKeyboard)
{
    EXPECT_DOUBLE_EQ(tq::cutoffHz(0.0, 48.0), 32.0);
    EXPECT_NEAR(tq::cutoffHz(1.0, 48.0), 20171.0, 1.0);
    EXPECT_DOUBLE_EQ(tq::cutoffHz(0.0, 108.0), 64.0);  // five octaves up, one octave brighter
}

struct CoefficientCase
{
    double cutoff, rate;
    double g;
};

class Coefficient : public testing::TestWithParam<CoefficientCase>
{
};

TEST_P(Coefficient, IsThePrewarpAtTheEngineRateHeldAboveTheLimit)
{
    const auto c = GetParam();
    EXPECT_NEAR(tq::filterCoefficient(c.cutoff, c.rate), c.g, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, Coefficient,
                         testing::Values(CoefficientCase { 1000.0, 48000.0, std::tan(3.14159265358979323846 * 1000.0 / 96000.0) },
                                         CoefficientCase { 20171.0, 48000.0, std::tan(3.14159265358979323846 * 20171.0 / 96000.0) },
                                         CoefficientCase { 20171.0, 44100.0, 0.8011510705587511 },
                                         CoefficientCase { 0.43 * 44100.0, 44100.0, 0.8011510705587511 },
                                         CoefficientCase { 1e9, 96000.0, 0.8011510705587511 }));

// A sawtooth on oscillator A through the filter set to `cutoff` (resonance, low-pass or
// band-pass as given), held steadily for a quarter of a second.
std::vector<double> saw(int key, double rate, float cutoff, float resonance = 0.0f, float lowBand = 0.0f)
{
    tq::Snapshot v = tone::plain();
    v[ix::shapeA] = 0.5f;
    v[ix::cutoff] = cutoff;
    v[ix::resonance] = resonance;
    v[ix::lowBand] = lowBand;
    return tone::steady(v, key, rate);
}

TEST(Filter, AboveFourTenthsOfTheHostRateTheCutoffHolds)
{
    // At 44.1 kHz the full cutoff, about 20.2 kHz, lies above 0.43 times the rate (18963 Hz):
    // there the filter holds its response, which continues the one just below the limit.
    const auto same = [](double rate, float a, float b) { return saw(48, rate, a) == saw(48, rate, b); };
    EXPECT_TRUE(same(44100.0, 1.0f, 0.995f));
    EXPECT_FALSE(same(44100.0, 1.0f, 0.98f)) << "17.7 kHz is below the limit";
    EXPECT_FALSE(same(48000.0, 1.0f, 0.995f)) << "at 48 kHz the full cutoff is below the limit";

    const float limit = static_cast<float>(std::log2(0.43 * 44100.0 / 32.0) / 9.3);
    const std::vector<double> held = saw(48, 44100.0, 1.0f), below = saw(48, 44100.0, limit - 0.00001f);
    double peak = 0.0, apart = 0.0;
    for (std::size_t i = 0; i < held.size(); ++i)
    {
        peak = std::max(peak, std::abs(held[i]));
        apart = std::max(apart, std::abs(held[i] - below[i]));
    }
    EXPECT_LT(apart, 0.001 * peak);
    EXPECT_GT(apart, 0.0);
}

struct ToneCase
{
    const char* name;
    int key;
    double rate;
};

std::string nameOf(const testing::TestParamInfo<ToneCase>& test) { return test.param.name; }

class LowPass : public testing::TestWithParam<ToneCase>
{
};

TEST_P(LowPass, TakesAwayMoreOfTheHighsAsTheCutoffFalls)
{
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    std::vector<double> highs;  // the power of the harmonics from 4 kHz up, in dB
    for (const float cutoff : { 1.0f, 0.8f, 0.6f, 0.4f, 0.2f })
    {
        const measure::Spectrum s(saw(c.key, c.rate, cutoff), c.rate);
        highs.push_back(db(s.harmonics(f0, static_cast<int>(std::ceil(4000.0 / f0)), 1)));
    }
    for (std::size_t i = 1; i < highs.size(); ++i)
        EXPECT_LT(highs[i], highs[i - 1] - 3.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Keys, LowPass,
                         testing::Values(ToneCase { "C3_48000", 48, 48000.0 }, ToneCase { "C2_44100", 36, 44100.0 },
                                         ToneCase { "C4_96000", 60, 96000.0 }),
                         nameOf);

struct CutoffCase
{
    const char* name;
    int key;
    double rate;
    float cutoff;
};

std::string cutoffName(const testing::TestParamInfo<CutoffCase>& test) { return test.param.name; }

// The harmonic of f0 nearest to hz.
double harmonicNear(double hz, double f0) { return std::max(1.0, std::round(hz / f0)) * f0; }

class Resonance : public testing::TestWithParam<CutoffCase>
{
};

TEST_P(Resonance, RaisesAPeakAtTheCutoff)
{
    // The gain that resonance adds to each harmonic, against the same sawtooth through the
    // same filter without resonance (the filter's input is the same in both).
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    const double fc = tq::cutoffHz(c.cutoff, c.key);
    const measure::Spectrum flat(saw(c.key, c.rate, c.cutoff), c.rate);
    const auto gain = [&](const measure::Spectrum& s, double hz) { return db(s.power(hz) / flat.power(hz)); };

    double previous = 0.0;
    for (const float resonance : { 0.3f, 0.6f, 0.9f, 1.0f })
    {
        const measure::Spectrum s(saw(c.key, c.rate, c.cutoff, resonance), c.rate);
        const double atCutoff = gain(s, harmonicNear(fc, f0));
        EXPECT_GT(atCutoff, previous + 0.5) << "resonance " << resonance;
        previous = atCutoff;
        if (resonance != 0.9f)
            continue;

        double peak = -1e9, peakHz = 0.0;
        for (double hz = harmonicNear(0.5 * fc, f0); hz <= 1.5 * fc; hz += f0)
            if (gain(s, hz) > peak)
            {
                peak = gain(s, hz);
                peakHz = hz;
            }
        EXPECT_NEAR(std::log2(peakHz / fc), 0.0, 0.25) << peakHz << " Hz, cutoff " << fc << " Hz";
        EXPECT_GT(peak, gain(s, harmonicNear(0.5 * fc, f0)) + 8.0) << "an octave below";
        EXPECT_GT(peak, gain(s, harmonicNear(1.5 * fc, f0)) + 8.0) << "a fifth above";
    }
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, Resonance,
                         testing::Values(CutoffCase { "Low_48000", 36, 48000.0, 0.4f },
                                         CutoffCase { "Middle_48000", 36, 48000.0, 0.5f },
                                         CutoffCase { "High_44100", 36, 44100.0, 0.6f },
                                         CutoffCase { "Middle_96000", 33, 96000.0, 0.5f }),
                         cutoffName);

struct ModeCase
{
    const char* name;
    int key;
    double rate;
};

class Modes : public testing::TestWithParam<ModeCase>
{
};

TEST_P(Modes, BandPassRemovesTheLowsAndTheHighsWhereLowPassKeepsTheLows)
{
    // The response at a sine's frequency f with the cutoff at f, 16 f (f far below it) and
    // f / 16 (far above): the sine's level against the same sine with the filter open.
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    const double open = measure::Spectrum(tone::steady(tone::plain(), c.key, c.rate), c.rate).power(f0);
    const auto response = [&](float lowBand, double cutoffOverF0) {
        tq::Snapshot v = tone::plain();
        const double control = (std::log2(cutoffOverF0 * f0 / 32.0) - (c.key - 48) / 60.0) / 9.3;
        v[ix::cutoff] = static_cast<float>(control);
        v[ix::lowBand] = lowBand;
        const double through = measure::Spectrum(tone::steady(v, c.key, c.rate), c.rate).power(f0);
        return db(through / open);
    };
    const double bandLow = response(1.0f, 16.0), bandAt = response(1.0f, 1.0), bandHigh = response(1.0f, 1.0 / 16.0);
    const double lowLow = response(0.0f, 16.0), lowAt = response(0.0f, 1.0), lowHigh = response(0.0f, 1.0 / 16.0);
    EXPECT_LT(bandLow, bandAt - 12.0) << "band-pass, far below the cutoff";
    EXPECT_LT(bandHigh, bandAt - 12.0) << "band-pass, far above the cutoff";
    EXPECT_GT(lowLow, lowAt + 3.0) << "low-pass, far below the cutoff";
    EXPECT_GT(lowLow, bandLow + 12.0) << "far below the cutoff";
    EXPECT_LT(lowHigh, bandHigh - 12.0) << "far above the cutoff";
}

INSTANTIATE_TEST_SUITE_P(Keys, Modes,
                         testing::Values(ModeCase { "A5_48000", 81, 48000.0 }, ModeCase { "A5_44100", 81, 44100.0 },
                                         ModeCase { "E6_96000", 88, 96000.0 }),
                         [](const auto& test) { return std::string(test.param.name); });
} // namespace
