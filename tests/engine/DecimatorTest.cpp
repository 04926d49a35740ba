#include <gtest/gtest.h>

#include <cmath>

#include "engine/Decimator.h"

TEST(Decimator, ImpulseResponseIsTheHalfBandTapsDelayedBySevenEngineSamples)
{
    // Engine samples 2n and 2n + 1 form host sample n; the impulse is engine sample 0.
    const double taps[15] = { -0.002, 0.0, 0.0204, 0.0, -0.0761, 0.0, 0.3077, 0.5,
                              0.3077, 0.0, -0.0761, 0.0, 0.0204, 0.0, -0.002 };
    tq::History h {};
    for (int n = 0; n < 8; ++n)
    {
        const double y = tq::decimate(h, n == 0 ? 1.0 : 0.0, 0.0);
        // At host sample n the impulse sits 2n + 1 engine samples back.
        EXPECT_DOUBLE_EQ(y, 2 * n + 1 < 15 ? taps[2 * n + 1] : 0.0) << n;
    }
    tq::History g {};
    for (int n = 0; n < 8; ++n)
    {
        const double y = tq::decimate(g, 0.0, n == 0 ? 1.0 : 0.0);
        EXPECT_DOUBLE_EQ(y, 2 * n < 15 ? taps[2 * n] : 0.0) << n;
    }
}

TEST(Decimator, PassesDcAtUnitGain)
{
    tq::History h {};
    double y = 0.0;
    for (int n = 0; n < 10; ++n)
        y = tq::decimate(h, 0.7, 0.7);
    EXPECT_NEAR(y, 0.7, 1e-15);
}

TEST(Decimator, RejectsWhatWouldFoldBackIntoTheAudioBand)
{
    // A tone at 0.8 of the engine's Nyquist would alias to 0.2 of the host's; the half band
    // must attenuate it strongly, while a tone at 0.2 passes almost untouched.
    const auto gain = [](double cyclesPerEngineSample) {
        tq::History h {};
        double peak = 0.0;
        for (int n = 0; n < 4000; ++n)
        {
            const double a = std::sin(2.0 * 3.14159265358979323846 * cyclesPerEngineSample * (2 * n));
            const double b = std::sin(2.0 * 3.14159265358979323846 * cyclesPerEngineSample * (2 * n + 1));
            const double y = tq::decimate(h, a, b);
            if (n > 100)
                peak = std::max(peak, std::abs(y));
        }
        return peak;
    };
    EXPECT_GT(gain(0.0503), 0.99);
    EXPECT_LT(gain(0.4011), 0.03);
}
