// Pitches measured from the rendered audio: the keys and the wheel, oscillator B's interval,
// the limits of the oscillators' range, frequency modulation, the balance and the drift.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "EngineFixture.h"
#include "Tone.h"
#include "support/Measure.h"

using fixture::noteHz;
using measure::cents;
namespace ix = tq::ix;

namespace
{
constexpr double cent = 1.0;  // how close a measured pitch must be

std::string rateName(double rate) { return std::to_string(static_cast<int>(rate)); }

// A note of the plain sound held after a pitch-wheel position (8192 is the centre), from a
// voice just prepared, past its onset.
std::vector<double> bent(int key, int wheel, double rate)
{
    rig::VoiceRig r(rate);
    r.targets = tone::plain();
    r.prepare(rate);
    r.event(0, rig::wheel(wheel));
    r.play(rig::noteOn(key, 100), static_cast<int>(0.35 * rate));
    return measure::part(r.left, static_cast<std::size_t>(0.1 * rate));
}

struct KeyCase
{
    const char* name;
    int key;
    int wheel;  // 0 to 16383; the wheel bends by two semitones each way
};

class Key : public testing::TestWithParam<std::tuple<KeyCase, double>>
{
};

TEST_P(Key, SoundsAtItsEqualTemperedPitchAndBend)
{
    const auto [c, rate] = GetParam();
    const double semitones = c.key + (c.wheel - 8192) / 4096.0;
    const double hz = measure::pitch(bent(c.key, c.wheel, rate), rate);
    EXPECT_NEAR(cents(hz, noteHz(semitones)), 0.0, cent) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Notes, Key,
                         testing::Combine(testing::Values(KeyCase { "A4", 69, 8192 }, KeyCase { "C3", 48, 8192 },
                                                          KeyCase { "A0", 21, 8192 }, KeyCase { "A5", 81, 8192 },
                                                          KeyCase { "C8", 108, 8192 }, KeyCase { "G9", 127, 8192 },
                                                          KeyCase { "C4BentFullyDown", 60, 0 },
                                                          KeyCase { "A5BentFullyUp", 81, 16383 },
                                                          KeyCase { "A0BentHalfUp", 21, 10240 },
                                                          KeyCase { "C4BentPartly", 60, 12000 }),
                                          testing::Values(44100.0, 48000.0, 96000.0)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" + rateName(std::get<1>(test.param));
                         });

struct IntervalCase
{
    const char* name;
    float interval, fine;
    double semitones;  // oscillator B above oscillator A
};

class Interval : public testing::TestWithParam<IntervalCase>
{
};

TEST_P(Interval, PlacesOscillatorBAndLeavesOscillatorA)
{
    const auto c = GetParam();
    tq::Snapshot v = tone::plain();
    v[ix::interval] = c.interval;
    v[ix::fine] = c.fine;
    const double a = measure::pitch(tone::steady(v, 57, 48000.0), 48000.0);
    v[ix::balance] = 1.0f;  // oscillator B alone
    const double b = measure::pitch(tone::steady(v, 57, 48000.0), 48000.0);
    EXPECT_NEAR(cents(a, noteHz(57.0)), 0.0, cent) << "A";
    EXPECT_NEAR(cents(b, noteHz(57.0 + c.semitones)), 0.0, cent) << "B";
}

INSTANTIATE_TEST_SUITE_P(Map, Interval,
                         testing::Values(IntervalCase { "Unison", 0.5f, 0.5f, 0.0 },
                                         IntervalCase { "TwoOctavesDown", 0.0f, 0.5f, -24.0 },
                                         IntervalCase { "TwoOctavesUp", 1.0f, 0.5f, 24.0 },
                                         IntervalCase { "Fifth", 31.0f / 48.0f, 0.5f, 7.0 },
                                         IntervalCase { "FineUp", 0.5f, 1.0f, 0.4 },  // fine spans +-0.4
                                         IntervalCase { "FineDown", 0.5f, 0.0f, -0.4 },
                                         IntervalCase { "Lowest", 0.0f, 0.0f, -24.4 },
                                         IntervalCase { "RoundsDown", 0.51f, 0.5f, 0.0 },  // 24.48 rounds to 24
                                         IntervalCase { "RoundsUp", 0.5f + 0.5f / 48.0f, 0.5f, 1.0 }),  // 24.5 up
                         [](const auto& test) { return std::string(test.param.name); });

// The voice at the engine rate with a key beyond MIDI's range held, for the oscillators'
// limits of 0.21 and 0.000001 cycles per engine sample.
tq::Engine farKey(double rate, double key, float balance)
{
    tq::Engine e = fixture::quiet(rate);
    e.value = tone::plain();
    e.value[ix::balance] = balance;
    e.note = e.glideNote = key;
    e.gate = e.attackPhase = true;
    e.velocity = 1.0;
    return e;
}

class Limits : public testing::TestWithParam<double>
{
};

TEST_P(Limits, TheHighestPitchIsTwentyOnePercentOfTheEngineRate)
{
    const double rate = GetParam();
    for (const float balance : { 0.0f, 1.0f })
    {
        tq::Engine e = farKey(rate, 200.0, balance);
        tone::ticks(e, static_cast<int>(0.1 * rate));
        const double hz = measure::pitch(tone::ticks(e, static_cast<int>(0.5 * rate)), 2.0 * rate);
        EXPECT_NEAR(cents(hz, 0.21 * 2.0 * rate), 0.0, cent) << (balance == 0.0f ? "A" : "B");
    }
}

TEST_P(Limits, TheLowestPitchStillMoves)
{
    // A pulse of width 0.23 falls when its phase reaches 0.23: after 230000 engine samples at
    // the lowest increment. The key's own increment, below 3e-12, would take some four hundred
    // thousand times as long.
    const double rate = GetParam();
    for (const float balance : { 0.0f, 1.0f })
    {
        tq::Engine e = farKey(rate, -300.0, balance);
        e.value[ix::shapeA] = e.value[ix::shapeB] = 1.0f;
        e.value[ix::pulse] = 0.0f;
        tone::ticks(e, 1000);  // past the rise of the first edge
        const std::vector<double> y = tone::ticks(e, 300000);
        const auto edge = std::find_if(y.begin(), y.end(), [](double s) { return s < -0.3; });
        ASSERT_NE(edge, y.end()) << (balance == 0.0f ? "A" : "B");
        EXPECT_NEAR(static_cast<double>(1000 + (edge - y.begin())), 230000.0, 200.0) << (balance == 0.0f ? "A" : "B");
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Limits, testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& test) { return rateName(test.param); });

struct ModulationCase
{
    const char* name;
    float fm;
    int semitones;  // oscillator B above A: not a simple ratio, so no two sidebands meet
};

class FrequencyModulation : public testing::TestWithParam<ModulationCase>
{
};

TEST_P(FrequencyModulation, GivesBesselSidebandsForTheIndex)
{
    // B sweeps A's frequency by 3 FM times itself: f = fA (1 + 3 FM sin(2 pi fB t)). A's
    // phase deviation is then beta = 3 FM fA / fB, and the sidebands fA +- fB stand to the
    // carrier as J1(beta) to J0(beta). A's sine through the voice's odd saturation keeps that
    // ratio: every odd power of a sine of phase p holds sin(p) and odd multiples of p only.
    const auto c = GetParam();
    const double rate = 48000.0;
    tq::Snapshot v = tone::plain();
    v[ix::fm] = c.fm;
    v[ix::interval] = 0.5f + static_cast<float>(c.semitones) / 48.0f;
    const double fA = noteHz(57.0), fB = noteHz(57.0 + c.semitones);
    const measure::Spectrum s(tone::steady(v, 57, rate, 0.1, 0.6), rate);
    const double beta = 3.0 * c.fm * fA / fB;
    const double want = std::cyl_bessel_j(1.0, beta) / std::cyl_bessel_j(0.0, beta);
    EXPECT_NEAR(s.amplitude(fA + fB) / s.amplitude(fA), want, 0.03 * want) << "upper";
    EXPECT_NEAR(s.amplitude(std::abs(fA - fB)) / s.amplitude(fA), want, 0.03 * want) << "lower";
}

INSTANTIATE_TEST_SUITE_P(Indices, FrequencyModulation,
                         testing::Values(ModulationCase { "Light", 0.1f, 6 }, ModulationCase { "Medium", 0.2f, 6 },
                                         ModulationCase { "Deep", 0.3f, 6 }, ModulationCase { "MediumFifth", 0.2f, 7 }),
                         [](const auto& test) { return std::string(test.param.name); });

struct BalanceCase
{
    const char* name;
    float interval;
    int semitones;
};

class Balance : public testing::TestWithParam<BalanceCase>
{
};

TEST_P(Balance, MovesFromOscillatorAToOscillatorB)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    const double fA = noteHz(57.0), fB = noteHz(57.0 + c.semitones);
    tq::Snapshot v = tone::plain();
    v[ix::interval] = c.interval;
    std::vector<double> bOverA;  // B's level over A's, in dB
    for (const float balance : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        v[ix::balance] = balance;
        const std::vector<double> x = tone::steady(v, 57, rate);
        const measure::Spectrum s(x, rate);
        bOverA.push_back(measure::db(s.power(fB) / s.power(fA)));
        if (balance == 0.0f)
        {
            EXPECT_NEAR(cents(measure::pitch(x, rate), fA), 0.0, cent) << "A's pitch";
        }
        else if (balance == 1.0f)
        {
            EXPECT_NEAR(cents(measure::pitch(x, rate), fB), 0.0, cent) << "B's pitch";
        }
    }
    EXPECT_LT(bOverA[0], -60.0) << "A alone";
    EXPECT_GT(bOverA[4], 60.0) << "B alone";
    EXPECT_NEAR(bOverA[2], 0.0, 0.5) << "half way, as loud as each other";
    for (std::size_t i = 1; i < bOverA.size(); ++i)
        EXPECT_GT(bOverA[i], bOverA[i - 1] + 6.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Intervals, Balance,
                         testing::Values(BalanceCase { "TritoneUp", 0.5f + 6.0f / 48.0f, 6 },
                                         BalanceCase { "FourthDown", 0.5f - 5.0f / 48.0f, -5 }),
                         [](const auto& test) { return std::string(test.param.name); });

class Drift : public testing::TestWithParam<float>
{
};

TEST_P(Drift, MovesThePitchByDriftTimesTheRandomWalk)
{
    // The random walk (the engine's smoothed sample-and-hold, from -1 to 1) moves on whatever
    // DRIFT is; DRIFT scales it to at most 0.23 semitones each way. Checked every 10 ms over
    // two seconds of a held A4, at the end of each block: the pitch there, read from the track
    // of its periods between the two around it, against the walk after the block.
    const float drift = GetParam();
    const double rate = 48000.0;
    const int block = 480;
    rig::VoiceRig r(rate);
    r.targets = tone::plain();
    r.targets[ix::drift] = drift;  // LFO B clocks the walk: twice a second at 120 BPM
    r.prepare(rate);
    r.bpm = 120.0;
    r.event(0, rig::noteOn(69, 100));
    std::vector<double> walk;
    for (int b = 0; b < 200; ++b)
    {
        r.run(block);
        walk.push_back(r.engine().drift);
    }
    const std::vector<measure::Period> track = measure::track(measure::part(r.left, 0), rate);

    double low = 0.0, high = 0.0;
    std::size_t i = 1;
    for (std::size_t b = 10; b + 1 < walk.size(); ++b)
    {
        const double t = static_cast<double>((b + 1) * block) / rate;
        while (i + 1 < track.size() && track[i].time < t)
            ++i;
        const measure::Period &p = track[i - 1], &q = track[i];
        const double c = cents(p.hz + (q.hz - p.hz) * (t - p.time) / (q.time - p.time), 440.0);
        ASSERT_NEAR(c, 23.0 * drift * walk[b], 0.1) << t << " s";
        low = std::min(low, walk[b]);
        high = std::max(high, walk[b]);
    }
    EXPECT_GT(high - low, 0.4) << "the walk moves";
}

INSTANTIATE_TEST_SUITE_P(Amounts, Drift, testing::Values(0.0f, 0.25f, 0.6f, 1.0f),
                         [](const auto& test) { return "Percent" + std::to_string(std::lround(100.0f * test.param)); });
} // namespace
