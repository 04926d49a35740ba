// What fold, sub, ring, drive and feedback do to a sine, measured on the rendered audio's
// spectrum.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Tone.h"
#include "support/Measure.h"

using fixture::noteHz;
using measure::db;
namespace ix = tq::ix;

namespace
{
struct ToneCase
{
    const char* name;
    int key;
    double rate;
};

const auto keys = testing::Values(ToneCase { "A3_48000", 57, 48000.0 }, ToneCase { "A2_44100", 45, 44100.0 },
                                  ToneCase { "A4_96000", 69, 96000.0 });

std::string nameOf(const testing::TestParamInfo<ToneCase>& test) { return test.param.name; }

// The spectrum of a held note of the plain sine with one control set.
measure::Spectrum with(const ToneCase& c, int index, float value)
{
    tq::Snapshot v = tone::plain();
    v[static_cast<std::size_t>(index)] = value;
    return { tone::steady(v, c.key, c.rate), c.rate };
}

// The harmonics' power over the fundamental's in dB: first, first + step ... of them.
double overtones(const measure::Spectrum& s, double f0, int first, int step)
{
    return db(s.harmonics(f0, first, step) / s.power(f0));
}

class Fold : public testing::TestWithParam<ToneCase>
{
};

TEST_P(Fold, AddsHarmonicsToASine)
{
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    const std::vector<float> folds { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f };
    std::vector<double> harmonics;
    for (const float fold : folds)
        harmonics.push_back(overtones(with(c, ix::fold, fold), f0, 2, 1));
    for (std::size_t i = 1; i < harmonics.size(); ++i)
        EXPECT_GT(harmonics[i], harmonics[i - 1] + 1.0) << "fold " << folds[i];
    // Folded further, the sine's energy moves into its harmonics for good.
    for (const float fold : { 0.5f, 0.75f, 1.0f })
        EXPECT_GT(overtones(with(c, ix::fold, fold), f0, 2, 1), 0.0) << "fold " << fold;
}

INSTANTIATE_TEST_SUITE_P(Tones, Fold, keys, nameOf);

class Sub : public testing::TestWithParam<ToneCase>
{
};

TEST_P(Sub, AddsTheOctaveBelow)
{
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    const auto octaveBelow = [&](float sub) {
        const measure::Spectrum s = with(c, ix::sub, sub);
        return db(s.power(0.5 * f0) / s.power(f0));
    };
    const std::vector<float> subs { 0.0f, 0.125f, 0.25f, 0.5f, 1.0f };
    std::vector<double> levels;
    for (const float sub : subs)
        levels.push_back(octaveBelow(sub));
    EXPECT_LT(levels[0], -60.0) << "nothing below the note without the sub";
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_GT(levels[i], levels[i - 1] + 3.0) << "sub " << subs[i];
    EXPECT_NEAR(levels.back(), 0.0, 3.0) << "at full, as loud as the oscillator";
    EXPECT_NEAR(measure::cents(with(c, ix::sub, 0.5f).peak(0.5 * f0), 0.5 * f0), 0.0, 1.0) << "an octave exactly";
}

INSTANTIATE_TEST_SUITE_P(Tones, Sub, keys, nameOf);

class Ring : public testing::TestWithParam<ToneCase>
{
};

TEST_P(Ring, TradesTheTwoTonesForTheirSumAndDifference)
{
    // A and B a tritone apart at equal levels. The voice's saturations are odd, so of the ring
    // product's sum and difference they make only p fA + q fB with p and q both odd: at full
    // ring neither A's nor B's own frequency is left.
    const auto c = GetParam();
    const double fA = noteHz(c.key), fB = noteHz(c.key + 6);
    tq::Snapshot v = tone::plain();
    v[ix::balance] = 0.5f;
    v[ix::interval] = 0.5f + 6.0f / 48.0f;
    std::vector<double> own, products;  // summed powers, in dB
    for (const float ring : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        v[ix::ring] = ring;
        const measure::Spectrum s(tone::steady(v, c.key, c.rate), c.rate);
        own.push_back(db(s.power(fA) + s.power(fB)));
        products.push_back(db(s.power(fA + fB) + s.power(fB - fA)));
    }
    EXPECT_LT(products[0], own[0] - 60.0) << "no ring, no products";
    EXPECT_LT(own[4], products[4] - 60.0) << "full ring, no tones";
    for (std::size_t i = 1; i < own.size(); ++i)
    {
        EXPECT_LT(own[i], own[i - 1] - 0.5) << i;
        EXPECT_GT(products[i], products[i - 1] + 0.5) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tones, Ring, keys, nameOf);

class Drive : public testing::TestWithParam<ToneCase>
{
};

TEST_P(Drive, AddsOddHarmonicsOnly)
{
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    const std::vector<float> drives { 0.0f, 0.1f, 0.3f, 0.6f, 1.0f };
    std::vector<double> odd;
    for (const float drive : drives)
    {
        const measure::Spectrum s = with(c, ix::drive, drive);
        odd.push_back(overtones(s, f0, 3, 2));
        EXPECT_LT(overtones(s, f0, 2, 2), -60.0) << "drive " << drive << ": no even harmonics";
    }
    for (std::size_t i = 1; i < odd.size(); ++i)
        EXPECT_GT(odd[i], odd[i - 1] + 0.5) << "drive " << drives[i];
}

INSTANTIATE_TEST_SUITE_P(Tones, Drive, keys, nameOf);

class Feedback : public testing::TestWithParam<ToneCase>
{
};

TEST_P(Feedback, DrivesTheFilterHarder)
{
    // The filtered output goes back into the filter's saturating input in phase with the
    // sine: louder, with more odd harmonics, and still symmetric (no even harmonics).
    const auto c = GetParam();
    const double f0 = noteHz(c.key);
    const measure::Spectrum none = with(c, ix::feedback, 0.0f);
    double previous = overtones(none, f0, 3, 2);
    for (const float feedback : { 0.25f, 0.5f, 1.0f })
    {
        const measure::Spectrum s = with(c, ix::feedback, feedback);
        const double odd = overtones(s, f0, 3, 2);
        EXPECT_GT(odd, previous + 0.5) << "feedback " << feedback;
        EXPECT_LT(overtones(s, f0, 2, 2), -60.0) << "feedback " << feedback << ": no even harmonics";
        previous = odd;
    }
    EXPECT_GT(db(with(c, ix::feedback, 1.0f).power(f0) / none.power(f0)), 1.0) << "louder";
}

INSTANTIATE_TEST_SUITE_P(Tones, Feedback, keys, nameOf);
} // namespace
