#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Wave.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

// The ideal band-limited rising sawtooth 2 phase - 1: every harmonic below the host's Nyquist
// frequency, whose increment per sample is d.
double idealSaw(double phase, double d)
{
    double sum = 0.0;
    for (int k = 1; k * d < 0.5; ++k)
        sum += std::sin(2.0 * pi * k * phase) / k;
    return -2.0 / pi * sum;
}

double mean(double d, double shape, double width)
{
    // Whole cycles sampled at a non-integer number of samples per cycle.
    const int samples = 200000;
    double phase = 0.1234, sum = 0.0;
    for (int n = 0; n < samples; ++n)
    {
        sum += tq::wave(phase, d, shape, width);
        phase = tq::frac(phase + d);
    }
    return sum / samples;
}
} // namespace

TEST(Wave, ShapeZeroIsThePlainSine)
{
    for (const double phase : { 0.0, 0.01, 0.25, 0.4999, 0.5, 0.73, 0.999 })
        for (const double d : { 0.000001, 0.01, 0.21 })
            EXPECT_EQ(tq::wave(phase, d, 0.0, 0.5), std::sin(2.0 * pi * phase)) << phase << " " << d;
}

TEST(Wave, SawAwayFromTheWrapIsTheNaiveRamp)
{
    const double d = 0.01;
    for (const double phase : { 0.011, 0.2, 0.5, 0.75, 0.9899 })
        EXPECT_DOUBLE_EQ(tq::wave(phase, d, 0.5, 0.5), 2.0 * phase - 1.0) << phase;
}

TEST(Wave, SawIsContinuousAcrossTheWrap)
{
    const double d = 0.05;
    EXPECT_NEAR(tq::wave(1.0 - 1e-9, d, 0.5, 0.5), 0.0, 1e-6);
    EXPECT_NEAR(tq::wave(1e-9, d, 0.5, 0.5), 0.0, 1e-6);
    // Inside the correction window the residual bends the ramp toward the wrap's midpoint.
    EXPECT_NEAR(tq::wave(0.5 * d, d, 0.5, 0.5), 2.0 * 0.5 * d - 1.0 + 0.25, 1e-12);
}

TEST(Wave, SawAliasesFarLessThanTheNaiveRamp)
{
    // At 0.0731 cycles per sample the naive ramp's harmonics above Nyquist fold back; the
    // corrected saw must stay much closer to the ideal band-limited one.
    const double d = 0.0731;
    double corrected = 0.0, naive = 0.0;
    double phase = 0.0;
    for (int n = 0; n < 4000; ++n)
    {
        const double ideal = idealSaw(phase, d);
        corrected += std::pow(tq::wave(phase, d, 0.5, 0.5) - ideal, 2);
        naive += std::pow(2.0 * phase - 1.0 - ideal, 2);
        phase = tq::frac(phase + d);
    }
    EXPECT_LT(corrected, 0.25 * naive);
}

struct PulseCase
{
    double width;
};

class Pulse : public testing::TestWithParam<PulseCase>
{
};

TEST_P(Pulse, HasNoDcAndTheRightLevels)
{
    const double w = GetParam().width;
    const double d = 0.0037;
    EXPECT_NEAR(mean(d, 1.0, w), 0.0, 1e-3);
    // Away from both edges: +1 or -1, minus the mean 2w - 1 of the naive pulse.
    EXPECT_DOUBLE_EQ(tq::wave(0.5 * w, d, 1.0, w), 1.0 - (2.0 * w - 1.0));
    EXPECT_DOUBLE_EQ(tq::wave(0.5 * (1.0 + w), d, 1.0, w), -1.0 - (2.0 * w - 1.0));
}

INSTANTIATE_TEST_SUITE_P(Widths, Pulse, testing::Values(PulseCase { 0.23 }, PulseCase { 0.5 }, PulseCase { 0.77 }));

TEST(Wave, ShapesBetweenTheEndsCrossfade)
{
    const double d = 0.002, w = 0.4;
    for (const double phase : { 0.1, 0.3, 0.6, 0.9 })
    {
        const double sine = tq::wave(phase, d, 0.0, w);
        const double saw = tq::wave(phase, d, 0.5, w);
        const double pulse = tq::wave(phase, d, 1.0, w);
        EXPECT_NEAR(tq::wave(phase, d, 0.25, w), 0.5 * sine + 0.5 * saw, 1e-12);
        EXPECT_NEAR(tq::wave(phase, d, 0.75, w), 0.5 * pulse + 0.5 * saw, 1e-12);
    }
}

TEST(Wave, SawAndSquareCarryNoDc)
{
    EXPECT_NEAR(mean(0.0037, 0.5, 0.5), 0.0, 1e-3);
    EXPECT_NEAR(mean(0.0037, 1.0, 0.5), 0.0, 1e-3);
}
