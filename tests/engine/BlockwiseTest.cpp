// The voice evaluated a block at a time against its formulas evaluated one sample at a time:
// bit for bit with the maths library's own functions, within 1e-7 with the fast kernels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "ReferenceVoice.h"
#include "Scores.h"
#include "engine/FastVector.h"
#include "engine/Voice.h"
#include "presets/Sound.h"

namespace
{
struct Case
{
    std::string name;
    int preset;
    double rate;
    int blockSize;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (int preset = 0; preset < 16; ++preset)
        all.push_back({ "preset" + std::to_string(preset), preset, 48000.0, 256 });
    for (const int preset : { 1, 5, 13 })
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            for (const int blockSize : { 1, 3, 64, 100, 1024 })
                all.push_back({ "preset" + std::to_string(preset) + "_" + std::to_string(static_cast<int>(rate)) + "Hz_block"
                                    + std::to_string(blockSize),
                                preset, rate, blockSize });
    return all;
}

double largestDifference(const scores::Rendered& a, const scores::Rendered& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        largest = std::max({ largest, std::abs(static_cast<double>(a.left[i]) - b.left[i]),
                             std::abs(static_cast<double>(a.right[i]) - b.right[i]) });
    return largest;
}

bool same(const scores::Rendered& a, const scores::Rendered& b)
{
    return a.left.size() == b.left.size()
        && std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)) == 0
        && std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)) == 0;
}

double energy(const scores::Rendered& r)
{
    double sum = 0.0;
    for (const float x : r.left)
        sum += static_cast<double>(x) * x;
    return sum;
}

// The voice in each of its forms the CPU runs: 2 values at a time with the code for every
// x86-64 CPU, 4 and 8 with the code for AVX2 and fused multiply-adds.
class EveryForm
{
public:
    ~EveryForm() { tq::useVectorLanes(widest); }
    template <class Check>
    void each(Check check)
    {
        for (const int lanes : { 2, 4, 8 })
            if (tq::useVectorLanes(lanes))
            {
                SCOPED_TRACE(std::to_string(lanes) + " values at a time");
                check();
            }
    }

private:
    const int widest = tq::vectorLanes();
};

// One performance of a case against the formulas: the exact voice bit for bit, in each of its
// forms, and the fast voice within 1e-7 of the exact one.
void expectTheExactVoiceIsItsFormulas(const Case& c, const std::vector<scores::Block>& blocks)
{
    oracle::ReferenceVoice reference;
    const scores::Rendered expected = scores::play(reference, c.rate, tq::sound(c.preset), blocks);
    ASSERT_GT(energy(expected), 1.0) << "the performance sounds";
    EveryForm().each([&] {
        tq::BasicVoice<tq::ExactMaths> exact;
        const scores::Rendered got = scores::play(exact, c.rate, tq::sound(c.preset), blocks);
        EXPECT_TRUE(same(got, expected)) << "largest difference " << largestDifference(got, expected);
        EXPECT_EQ(exact.engine().rng, reference.state().rng);
        EXPECT_EQ(exact.engine().svf1, reference.state().svf1);
    });
}

void expectTheFastVoiceWithinOneTenMillionth(const Case& c, const std::vector<scores::Block>& blocks)
{
    tq::BasicVoice<tq::ExactMaths> exact;
    const scores::Rendered expected = scores::play(exact, c.rate, tq::sound(c.preset), blocks);
    ASSERT_GT(energy(expected), 1.0) << "the performance sounds";
    EveryForm().each([&] {
        tq::BasicVoice<tq::FastMaths> fast;
        EXPECT_LE(largestDifference(scores::play(fast, c.rate, tq::sound(c.preset), blocks), expected), 1e-7);
    });
}

class Phrase : public testing::TestWithParam<Case>
{
};

TEST_P(Phrase, TheExactVoiceIsItsFormulasBitForBit)
{
    expectTheExactVoiceIsItsFormulas(GetParam(), scores::phrase(GetParam().rate, GetParam().blockSize, 0.6));
}

TEST_P(Phrase, TheFastVoiceStaysWithinOneTenMillionthOfTheExactOne)
{
    expectTheFastVoiceWithinOneTenMillionth(GetParam(), scores::phrase(GetParam().rate, GetParam().blockSize, 0.6));
}

INSTANTIATE_TEST_SUITE_P(Cases, Phrase, testing::ValuesIn(cases()), [](const auto& test) { return test.param.name; });

// The voice evaluates a render call 32 samples at a time, its kernels over runs of values and
// its steady blocks with their controls read once; a host block of 32 samples or fewer is one
// such block alone. Whatever the host's block size, the fast voice plays the same bits, as the
// exact one does: the phrase's notes, without its parameter and tempo changes, which fall on a
// block's start and so on a different sample for each size.
std::vector<scores::Block> notesOfThePhrase(int blockSize)
{
    std::vector<scores::Block> blocks = scores::phrase(48000.0, blockSize, 0.6);
    for (scores::Block& b : blocks)
    {
        b.changes.clear();
        b.bpm = 128.0;
    }
    return blocks;
}

TEST(FastVoice, PlaysTheSameBitsWhateverTheHostBlockSize)
{
    for (const int preset : { 1, 5, 13 })
    {
        SCOPED_TRACE("preset " + std::to_string(preset));
        EveryForm().each([&] {
            tq::BasicVoice<tq::FastMaths> alone;
            const scores::Rendered expected = scores::play(alone, 48000.0, tq::sound(preset), notesOfThePhrase(32));
            ASSERT_GT(energy(expected), 1.0) << "the performance sounds";
            for (const int blockSize : { 1024, 256, 100, 7 })
            {
                tq::BasicVoice<tq::FastMaths> fast;
                const scores::Rendered got = scores::play(fast, 48000.0, tq::sound(preset), notesOfThePhrase(blockSize));
                EXPECT_TRUE(same(got, expected))
                    << "blocks of " << blockSize << ", largest difference " << largestDifference(got, expected);
            }
        });
    }
}

// A held note while automation moves several values at once, with new targets every block:
// the blocks then read per sample only what moves, and the rest once.
class Automation : public testing::TestWithParam<Case>
{
};

TEST_P(Automation, TheExactVoiceIsItsFormulasBitForBit)
{
    expectTheExactVoiceIsItsFormulas(GetParam(), scores::automation(GetParam().rate, GetParam().blockSize, 0.4));
}

TEST_P(Automation, TheFastVoiceStaysWithinOneTenMillionthOfTheExactOne)
{
    expectTheFastVoiceWithinOneTenMillionth(GetParam(), scores::automation(GetParam().rate, GetParam().blockSize, 0.4));
}

std::vector<Case> automationCases()
{
    std::vector<Case> all;
    for (const int preset : { 1, 8, 13 })
        for (const double rate : { 44100.0, 96000.0 })
            for (const int blockSize : { 1, 17, 64, 256 })
                all.push_back({ "preset" + std::to_string(preset) + "_" + std::to_string(static_cast<int>(rate)) + "Hz_block"
                                    + std::to_string(blockSize),
                                preset, rate, blockSize });
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, Automation, testing::ValuesIn(automationCases()), [](const auto& test) { return test.param.name; });

// Random sounds, random block lengths from 1 to 1024 and random MIDI, tempo and parameter
// changes, as the robustness runs of the processor use them.
class Random : public testing::TestWithParam<int>
{
};

TEST_P(Random, BothVoicesAgreeWithTheFormulas)
{
    std::mt19937 random(static_cast<unsigned>(GetParam()) * 7919u + 17u);
    const double rates[] { 44100.0, 48000.0, 96000.0 };
    const double rate = rates[random() % 3];
    const tq::Snapshot sound = scores::randomSound(random);
    const auto blocks = scores::randomBlocks(random, rate, 0.5);

    oracle::ReferenceVoice reference;
    tq::BasicVoice<tq::ExactMaths> exact;
    const scores::Rendered expected = scores::play(reference, rate, sound, blocks);
    EXPECT_TRUE(same(scores::play(exact, rate, sound, blocks), expected));
    EveryForm().each([&] {
        tq::BasicVoice<tq::FastMaths> fast;
        EXPECT_LE(largestDifference(scores::play(fast, rate, sound, blocks), expected), 1e-7);
    });
}

INSTANTIATE_TEST_SUITE_P(Seeds, Random, testing::Range(0, 12), [](const auto& test) { return "seed" + std::to_string(test.param); });
} // namespace

// While values glide, only the meaning of those that moved is recomputed: for each value alone
// and for a few together, the updated record is the one computed afresh, byte for byte.
TEST(Controls, AnUpdateForTheValuesThatMovedIsTheRecordComputedAfresh)
{
    tq::Engine e;
    e.sampleRate = 44100.0;
    e.tempo = 97.0;
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round)
    {
        const tq::Snapshot before = scores::randomSound(random);
        tq::Snapshot after = before;
        const int count = round < 2 * tq::ix::count ? 1 : 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < count; ++k)
        {
            const auto i = static_cast<std::size_t>(count == 1 ? round % tq::ix::count : static_cast<int>(random() % tq::ix::count));
            // A new value, a zero for a route now and then, a zero's sign flipped once.
            after[i] = round % 7 == 0 ? 0.0f : round == 3 ? -after[i] : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        }
        tq::SampleControls updated = tq::sampleControls(e, before);
        const tq::SampleControls old = updated;
        const std::uint64_t recomputed = tq::updateControls(updated, e, after, tq::Changes::between(before, after));
        const tq::SampleControls fresh = tq::sampleControls(e, after);
        EXPECT_EQ(std::memcmp(&updated, &fresh, sizeof fresh), 0) << "round " << round;
        // Every field that now differs is among those it says it recomputed, which the blocks
        // read per sample.
        for (int slot = 0; slot < tq::controlSlots; ++slot)
        {
            const bool differs = std::memcmp(reinterpret_cast<const double*>(&old) + slot,
                                             reinterpret_cast<const double*>(&fresh) + slot, sizeof(double)) != 0;
            EXPECT_TRUE(!differs || (recomputed & (std::uint64_t { 1 } << slot)) != 0) << "round " << round << ", slot " << slot;
        }
    }
}
