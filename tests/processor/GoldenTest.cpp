// Every preset through one fixed phrase. The exact voice (the maths library's own functions)
// renders it bit for bit as golden/presets.txt holds it, in every build; the instrument plays it
// through its processor within 1e-7 of that, and exactly so when built with OVRA_EXACT_MATHS=ON.
// (The fast kernels' last bits depend on the CPU's vector units, so their renders are compared
// with the exact ones rather than with fingerprints of their own.) A difference in the
// fingerprints is a change of sound: if it is meant, regenerate the file with
//   OVRA_REGENERATE_GOLDEN=1 <build>/tests/processor/block_tests --gtest_filter='Golden.*'
// and commit it with the change that caused it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "BlockRig.h"
#include "engine/Voice.h"
#include "engine/VoiceRig.h"
#include "Sha256.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int length = 60000;  // 1.25 s
constexpr int probes[] { 2400, 12000, 24000, 36000, 48000, 59999 };

std::filesystem::path goldenFile()
{
    return std::filesystem::path(__FILE__).parent_path() / "golden" / "presets.txt";
}

struct Render
{
    std::string hash;
    std::vector<float> left, right;
};

Render fingerprinted(std::vector<float> left, std::vector<float> right)
{
    std::vector<std::uint8_t> bytes(left.size() * 8);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        std::memcpy(&bytes[8 * i], &left[i], 4);
        std::memcpy(&bytes[8 * i + 4], &right[i], 4);
    }
    return { sha256(bytes), std::move(left), std::move(right) };
}

// Legato, a release during another note, pitch bend, the wheel, a fast new note and the tail,
// at 128 beats per minute, in blocks of blockSize.
const std::vector<std::pair<int, rig::Bytes>> events {
    { 0, rig::noteOn(48, 100) },      { 9600, rig::noteOn(55, 80) },   { 16800, rig::noteOff(48) },
    { 19200, rig::wheel(12288) },     { 24000, rig::noteOff(55) },     { 26400, rig::wheel(8192) },
    { 28800, rig::noteOn(60, 127) },  { 31200, rig::controller(1, 100) }, { 43200, rig::noteOff(60) },
};

template <class Rig>
void perform(Rig& b)
{
    std::size_t next = 0;
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min(blockSize, length - start);
        for (; next < events.size() && events[next].first < start + n; ++next)
            b.event(events[next].first - start, events[next].second);
        b.run(n);
    }
}

// The instrument: the preset applied to the processor's parameters as the panel applies it, the
// tempo from a play head.
Render instrument(int preset)
{
    rig::Block b(rate, blockSize);
    rig::TempoHead head;
    head.bpm = 128.0;
    b.reactor.setPlayHead(&head);
    b.reactor.applyPreset(preset);
    b.reactor.prepareToPlay(rate, blockSize);
    perform(b);
    b.reactor.setPlayHead(nullptr);
    return fingerprinted(b.left, b.right);
}

// The exact voice, given the values the processor's parameters hold after the preset.
Render exact(int preset)
{
    Reactor values;
    values.applyPreset(preset);
    rig::VoiceRigOf<tq::BasicVoice<tq::ExactMaths>> b(rate);
    for (std::size_t i = 0; i < b.targets.size(); ++i)
        b.targets[i] = values.params[i]->get();
    b.prepare(rate);
    b.bpm = 128.0;
    perform(b);
    return fingerprinted(b.left, b.right);
}

std::string probeText(const Render& r)
{
    std::string text;
    char number[64];
    for (const int at : probes)
    {
        std::snprintf(number, sizeof number, " %.9g/%.9g", static_cast<double>(r.left[static_cast<std::size_t>(at)]),
                      static_cast<double>(r.right[static_cast<std::size_t>(at)]));
        text += number;
    }
    return text;
}

void regenerate(const std::vector<Render>& renders)
{
    const auto path = goldenFile();
    const auto temporary = path.string() + ".new";
    {
        std::ofstream out(temporary);
        out << "# Golden renders of the 16 presets through the fixed phrase of tests/processor/GoldenTest.cpp\n"
               "# (48 kHz, 256-sample blocks, 128 BPM): SHA-256 of the interleaved float bits, then left/right\n"
               "# at samples 2400 12000 24000 36000 48000 59999. A change here is a change of sound; regenerate\n"
               "# only on purpose:  OVRA_REGENERATE_GOLDEN=1 <build>/tests/processor/block_tests --gtest_filter='Golden.*'\n";
        for (std::size_t p = 0; p < renders.size(); ++p)
            out << p << ' ' << renders[p].hash << probeText(renders[p]) << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << temporary;
    }
    std::filesystem::rename(temporary, path);
}

const std::vector<Render>& allPresets()
{
    static const std::vector<Render> renders = [] {
        std::vector<Render> r;
        for (int p = 0; p < 16; ++p)
            r.push_back(exact(p));
        return r;
    }();
    return renders;
}

TEST(Golden, TheFingerprintIsSha256)
{
    EXPECT_EQ(sha256({ 'a', 'b', 'c' }), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256(std::vector<std::uint8_t>(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
}

TEST(Golden, TheExactVoiceRendersEveryPresetAsCommitted)
{
    const std::vector<Render>& renders = allPresets();

    if (std::getenv("OVRA_REGENERATE_GOLDEN") != nullptr)
    {
        regenerate(renders);
        std::printf("wrote %s\n", goldenFile().c_str());
        return;
    }

    std::ifstream in(goldenFile());
    ASSERT_TRUE(in.good()) << "missing " << goldenFile();
    std::string line;
    int checked = 0;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int preset = -1;
        std::string hash;
        fields >> preset >> hash;
        ASSERT_GE(preset, 0);
        ASSERT_LT(preset, 16);
        std::string probesExpected;
        std::getline(fields, probesExpected);
        const Render& r = renders[static_cast<std::size_t>(preset)];
        EXPECT_EQ(probeText(r), probesExpected) << "preset " << preset << " sounds different at the probes";
        EXPECT_EQ(r.hash, hash) << "preset " << preset << " sounds different";
        ++checked;
    }
    EXPECT_EQ(checked, 16);
}

TEST(Golden, TheInstrumentPlaysEveryPresetAsTheExactVoice)
{
    for (int preset = 0; preset < 16; ++preset)
    {
        const Render& expected = allPresets()[static_cast<std::size_t>(preset)];
        const Render got = instrument(preset);
        ASSERT_EQ(got.left.size(), expected.left.size());
        double largest = 0.0;
        for (std::size_t i = 0; i < got.left.size(); ++i)
            largest = std::max({ largest, std::abs(static_cast<double>(got.left[i]) - expected.left[i]),
                                 std::abs(static_cast<double>(got.right[i]) - expected.right[i]) });
#if OVRA_EXACT_MATHS
        EXPECT_EQ(got.hash, expected.hash) << "preset " << preset << ": largest difference " << largest;
#else
        EXPECT_LE(largest, 1e-7) << "preset " << preset;
#endif
    }
}

TEST(Golden, PresetsSoundAndDifferFromEachOther)
{
    std::set<std::string> hashes;
    for (const Render& r : allPresets())
    {
        float peak = 0.0f;
        for (const float x : r.left)
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.01f) << "preset " << hashes.size();
        hashes.insert(r.hash);
    }
    EXPECT_EQ(hashes.size(), 16u);
}
} // namespace
