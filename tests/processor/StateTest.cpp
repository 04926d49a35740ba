// The saved state blob and the host's program interface.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#include "Plugin.h"
#include "Parameters.h"

namespace
{
// Copies the state into a vector, so that two saves can be compared byte by byte with ==. Several
// tests use this to show that nothing changed.
std::vector<std::uint8_t> save(Reactor& reactor)
{
    juce::MemoryBlock block;
    reactor.getStateInformation(block);
    const auto* bytes = static_cast<const std::uint8_t*>(block.getData());
    return { bytes, bytes + block.getSize() };
}

void restore(Reactor& reactor, const std::vector<std::uint8_t>& blob)
{
    reactor.setStateInformation(blob.data(), static_cast<int>(blob.size()));
}

// Writes the least significant byte first whatever the machine's own order. Going through unsigned
// keeps the shifts well defined for negative numbers: -3 becomes fd ff ff ff. The four bytes must
// already exist in the blob; nothing here grows it.
void putInt(std::vector<std::uint8_t>& blob, size_t offset, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (size_t k = 0; k < 4; ++k)
        blob[offset + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

// Copies the bit pattern rather than converting the number, so NaN and the infinities reach the
// blob unchanged. 1.0f is 0x3f800000 and is stored as 00 00 80 3f.
void putFloat(std::vector<std::uint8_t>& blob, size_t offset, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    putInt(blob, offset, static_cast<std::int32_t>(u));
}

std::int32_t getInt(const std::vector<std::uint8_t>& blob, size_t offset)
{
    std::uint32_t u = 0;
    // Each byte is widened before the shift; as a plain int, a byte of 0x80 or more shifted by 24
    // would not fit.
    for (size_t k = 0; k < 4; ++k)
        u |= static_cast<std::uint32_t>(blob[offset + k]) << (8 * k);
    return static_cast<std::int32_t>(u);
}

float getFloat(const std::vector<std::uint8_t>& blob, size_t offset)
{
    const auto u = static_cast<std::uint32_t>(getInt(blob, offset));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A blob of the given version holding a recognisable sound: value i is a distinct in-range number.
std::vector<std::uint8_t> blobOf(int version, int preset, bool english = false, int width = 1060)
{
    // Two words of 4 bytes, version and preset, and 96 floats make 8 + 384 = 392 bytes. Version 2
    // adds language and width, 8 bytes more, for 400.
    std::vector<std::uint8_t> blob(version == 2 ? 400 : 392, 0);
    putInt(blob, 0, version);
    putInt(blob, 4, preset);
    // The first 32 values run from 0 to 0.775 and the matrix depths from -0.8 to 0.775. Value 10
    // is 0.25 and value 40 is (40 - 64) / 40 = -0.6, the two that later tests look for.
    for (int i = 0; i < 96; ++i)
        putFloat(blob, 8 + 4 * static_cast<size_t>(i), i < 32 ? i / 40.0f : (i - 64) / 40.0f);
    if (version == 2)
    {
        putInt(blob, 392, english ? 1 : 0);
        putInt(blob, 396, width);
    }
    return blob;
}

// Plain values as the parameters report them, in the same order as the floats in the blob.
std::array<float, 96> values(Reactor& reactor)
{
    std::array<float, 96> v {};
    for (size_t i = 0; i < 96; ++i)
        v[i] = reactor.params[i]->get();
    return v;
}

// What a state holds besides the sound. The equality operator lets one EXPECT_EQ compare the three
// together; initialisers follow the declared order, so preset, width, then language.
struct Members
{
    int preset, width;
    bool english;
    bool operator==(const Members& o) const { return preset == o.preset && width == o.width && english == o.english; }
};

Members members(Reactor& reactor)
{
    return { reactor.currentPreset.load(), reactor.editorWidth.load(), reactor.english.load() };
}

TEST(State, NewInstanceSavesVersionTwoWithDefaultsByteByByte)
{
    Reactor reactor;
    const auto blob = save(reactor);
    // Fatal, because the reads below go up to byte 399.
    ASSERT_EQ(blob.size(), 400u);
    EXPECT_EQ((std::vector<std::uint8_t>(blob.begin(), blob.begin() + 4)), (std::vector<std::uint8_t> { 2, 0, 0, 0 }));
    EXPECT_EQ(getInt(blob, 4), 0);
    // Value i sits at 8 + 4 * i, so the last one fills bytes 388 to 391 and the language word
    // follows at 392.
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(getFloat(blob, 8 + 4 * static_cast<size_t>(i)), tq::parameters()[static_cast<size_t>(i)].fallback) << i;
    EXPECT_EQ(getInt(blob, 392), 0);
    EXPECT_EQ(getInt(blob, 396), 1060);
}

TEST(State, FieldsLandAtTheirOffsetsLeastSignificantByteFirst)
{
    Reactor reactor;
    reactor.currentPreset = 0x0d;
    reactor.english = true;
    reactor.editorWidth = 0x0456;  // 1110
    // 0.75 and -1 come through normalising without rounding, so their bytes can be stated exactly.
    // Parameter 5 lands at 8 + 4 * 5 = 28 and parameter 95 at 388.
    reactor.params[5]->setValueNotifyingHost(reactor.params[5]->convertTo0to1(0.75f));
    reactor.params[95]->setValueNotifyingHost(reactor.params[95]->convertTo0to1(-1.0f));
    const auto blob = save(reactor);
    EXPECT_EQ((std::vector<std::uint8_t>(blob.begin() + 4, blob.begin() + 8)), (std::vector<std::uint8_t> { 0x0d, 0, 0, 0 }));
    // 0.75f is 0x3f400000, -1.0f is 0xbf800000.
    EXPECT_EQ((std::vector<std::uint8_t>(blob.begin() + 28, blob.begin() + 32)), (std::vector<std::uint8_t> { 0, 0, 0x40, 0x3f }));
    EXPECT_EQ((std::vector<std::uint8_t>(blob.begin() + 388, blob.begin() + 392)), (std::vector<std::uint8_t> { 0, 0, 0x80, 0xbf }));
    EXPECT_EQ((std::vector<std::uint8_t>(blob.begin() + 392, blob.end())), (std::vector<std::uint8_t> { 1, 0, 0, 0, 0x56, 0x04, 0, 0 }));
}

TEST(State, RoundTripBetweenTwoInstances)
{
    Reactor source;
    std::mt19937 random(7);
    // setValueNotifyingHost takes a normalised value, so 0 to 1 covers the full range of controls
    // and matrix depths alike.
    for (auto* p : source.params)
        p->setValueNotifyingHost(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
    // Preset 11 and width 1500 lie within the limits applied on restoring, so they must come back
    // as they were.
    source.currentPreset = 11;
    source.english = true;
    source.editorWidth = 1500;

    Reactor copy;
    restore(copy, save(source));
    for (size_t i = 0; i < 96; ++i)
    {
        // On a range of 0 to 1 normalising changes nothing, so these must match to the last bit.
        if (i < 32)
            EXPECT_EQ(copy.params[i]->get(), source.params[i]->get()) << i;
        else  // the framework's normalisation of -1..1 may round in the last bit
            EXPECT_NEAR(copy.params[i]->get(), source.params[i]->get(), 1e-6f) << i;
    }
    EXPECT_EQ(members(copy), (Members { 11, 1500, true }));
}

TEST(State, VersionOneIsReadAndLimitsItsPresetToSeven)
{
    Reactor reactor;
    // Set away from the defaults, so that a restore which reset them would be noticed. A version 1
    // blob has no words for either.
    reactor.english = true;
    reactor.editorWidth = 900;
    restore(reactor, blobOf(1, 12));
    EXPECT_EQ(members(reactor), (Members { 7, 900, true })) << "language and width untouched";
    EXPECT_EQ(reactor.params[10]->get(), 10 / 40.0f);
    EXPECT_NEAR(reactor.params[40]->get(), (40 - 64) / 40.0f, 1e-6f);
}

// The bundle's host presets: a sound and its preset number, any of the sixteen, and nothing of
// the instance's language or width.
TEST(State, VersionThreeSetsTheSoundAndAnyPresetAlone)
{
    // Stored number, then the one expected back. 8, 12 and 15 are above version 1's limit of 7 and
    // must survive here; -3 rises to 0 and 99 falls to 15.
    const std::pair<int, int> presets[] { { 12, 12 }, { 15, 15 }, { 0, 0 }, { 8, 8 }, { -3, 0 }, { 99, 15 } };
    for (const auto& [stored, restored] : presets)
    {
        SCOPED_TRACE(stored);
        // A new instance per pair, so that no preset left by the previous round can pass for a
        // restored one.
        Reactor reactor;
        reactor.english = true;
        reactor.editorWidth = 900;
        restore(reactor, blobOf(3, stored));
        EXPECT_EQ(members(reactor), (Members { restored, 900, true })) << "language and width untouched";
        EXPECT_EQ(reactor.params[10]->get(), 10 / 40.0f);
        EXPECT_NEAR(reactor.params[40]->get(), (40 - 64) / 40.0f, 1e-6f);
        EXPECT_EQ(getInt(save(reactor), 0), 2) << "saved as version 2 all the same";
    }
}

TEST(State, PresetAndWidthAreLimited)
{
    struct Case
    {
        int preset, width, language;
        Members expect;
    };
    // The preset is held to 0 to 15 and the width to 795 to 2120, and the limits themselves pass
    // unchanged. A language word other than 0 means English, as 7 and -1 show. The last row puts
    // the extreme ints through the same limits.
    const Case cases[] {
        { -3, 300, 0, { 0, 795, false } },
        { 99, 5000, 7, { 15, 2120, true } },
        { 15, 2120, -1, { 15, 2120, true } },
        { 0, 795, 0, { 0, 795, false } },
        { 4, 1234, 1, { 4, 1234, true } },
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0, { 0, 2120, false } },
    };
    for (const auto& c : cases)
    {
        Reactor reactor;
        auto blob = blobOf(2, c.preset);
        putInt(blob, 392, c.language);
        putInt(blob, 396, c.width);
        restore(reactor, blob);
        EXPECT_EQ(members(reactor), c.expect) << c.preset << " " << c.width;
    }
}

TEST(State, RejectedBlobsChangeNothing)
{
    // None of these sizes is 392 or 400, the two that are accepted. The last blob is four bytes of
    // 2, too short to hold more than a version word.
    std::vector<std::vector<std::uint8_t>> rejected {
        {},
        std::vector<std::uint8_t>(396, 0),
        std::vector<std::uint8_t>(401, 0),
        std::vector<std::uint8_t>(4, 2),
    };
    // From here on the size and the version word are set against each other: 1 or 3 in 400 bytes,
    // 2 in 392.
    auto v1As400 = blobOf(2, 3);
    putInt(v1As400, 0, 1);
    auto v2As392 = blobOf(1, 3);
    putInt(v2As392, 0, 2);
    auto v3 = blobOf(2, 3);
    putInt(v3, 0, 3);
    auto truncated = blobOf(2, 3);
    // Cuts off the width word, leaving a version 2 blob that ends after its language.
    truncated.resize(396);
    // An accepted size with an unknown version, 4 here and 0 below, so the size alone must not be
    // enough.
    auto v4 = blobOf(3, 3);
    putInt(v4, 0, 4);
    auto v0 = blobOf(3, 3);
    putInt(v0, 0, 0);
    for (auto* b : { &v1As400, &v2As392, &v3, &truncated, &v4, &v0 })
        rejected.push_back(*b);

    for (const auto& blob : rejected)
    {
        Reactor reactor;
        // The blobs built above carry preset 3 and a different sound, so even a partly applied one
        // would alter the save.
        reactor.currentPreset = 2;
        const auto before = save(reactor);
        restore(reactor, blob);
        EXPECT_EQ(save(reactor), before) << "size " << blob.size();
    }
    Reactor reactor;
    const auto before = save(reactor);
    // 400 is the size of a good version 2 blob, so a check of the size alone would let the null
    // pointer through.
    reactor.setStateInformation(nullptr, 400);
    EXPECT_EQ(save(reactor), before);
}

// Bad floats are judged one by one and do not cause the blob to be refused: a NaN or an infinity
// leaves that parameter as it was, while a finite number is brought to the nearer end of the
// parameter's range.
TEST(State, NonFiniteValuesAreSkippedAndOutOfRangeValuesLimited)
{
    Reactor reactor;
    // The blob would otherwise set parameter 5 to 5 / 40 = 0.125, so 0.66 can only remain if the
    // NaN is skipped.
    reactor.params[5]->setValueNotifyingHost(reactor.params[5]->convertTo0to1(0.66f));
    const float kept7 = reactor.params[7]->get();
    const float kept50 = reactor.params[50]->get();
    auto blob = blobOf(2, 1);
    putFloat(blob, 8 + 4 * 5, std::numeric_limits<float>::quiet_NaN());
    putFloat(blob, 8 + 4 * 7, std::numeric_limits<float>::infinity());
    putFloat(blob, 8 + 4 * 50, -std::numeric_limits<float>::infinity());
    putFloat(blob, 8 + 4 * 0, 2.5f);
    putFloat(blob, 8 + 4 * 1, std::numeric_limits<float>::max());
    // The nearer end depends on the parameter: this one stops at 0, since its range starts there,
    // while -4 at index 40 stops at -1.
    putFloat(blob, 8 + 4 * 2, -std::numeric_limits<float>::max());
    putFloat(blob, 8 + 4 * 40, -4.0f);
    putFloat(blob, 8 + 4 * 41, 7.0f);
    restore(reactor, blob);

    EXPECT_EQ(reactor.params[5]->get(), 0.66f);
    EXPECT_EQ(reactor.params[7]->get(), kept7);
    EXPECT_EQ(reactor.params[50]->get(), kept50);
    EXPECT_EQ(reactor.params[0]->get(), 1.0f);
    EXPECT_EQ(reactor.params[1]->get(), 1.0f);
    EXPECT_EQ(reactor.params[2]->get(), 0.0f);
    EXPECT_EQ(reactor.params[40]->get(), -1.0f);
    EXPECT_EQ(reactor.params[41]->get(), 1.0f);
    EXPECT_EQ(reactor.params[6]->get(), 6 / 40.0f) << "the others are still applied";
    EXPECT_NEAR(reactor.params[95]->get(), (95 - 64) / 40.0f, 1e-6f);
}

// Restoring tells the host about every value, without gestures.
TEST(State, RestoreNotifiesTheHostOfEveryValueWithoutGestures)
{
    // Counts value changes apart from gestures, with begin and end added to the same counter. It
    // is declared before the processor, so it outlives it.
    struct Recorder : juce::AudioProcessorListener
    {
        int changes = 0, gestures = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestures; }
    } recorder;
    Reactor reactor;
    reactor.addListener(&recorder);
    auto blob = blobOf(2, 0);
    putFloat(blob, 8 + 4 * 3, std::numeric_limits<float>::quiet_NaN());
    restore(reactor, blob);
    reactor.removeListener(&recorder);
    // 96 values less the NaN at index 3. A value that does not change counts too: cell 64 is 0 by
    // default and 0 in the blob.
    EXPECT_EQ(recorder.changes, 95);
    EXPECT_EQ(recorder.gestures, 0);
}

// The host's program and the plug-in's own preset are separate things. currentPreset stays 6 while
// the host reads program 0, and selecting a program, even the nonexistent 5, or renaming one
// leaves the saved state alone.
TEST(State, HostSeesOneUnnamedProgramThatChangesNothing)
{
    Reactor reactor;
    reactor.currentPreset = 6;
    const auto before = save(reactor);
    EXPECT_EQ(reactor.getNumPrograms(), 1);
    EXPECT_EQ(reactor.getCurrentProgram(), 0);
    EXPECT_EQ(reactor.getProgramName(0), "");
    reactor.setCurrentProgram(0);
    reactor.setCurrentProgram(5);
    reactor.changeProgramName(0, "renamed");
    EXPECT_EQ(reactor.getProgramName(0), "");
    EXPECT_EQ(reactor.getCurrentProgram(), 0);
    EXPECT_EQ(save(reactor), before);
}

// Thousands of random and mutated blobs: nothing crashes, every parameter stays in its range,
// and a blob whose size or version is rejected changes nothing at all.
TEST(State, RandomAndMutatedBlobsAreAbsorbed)
{
    // A fixed seed, so that the round number in a failure message leads back to the same blob.
    std::mt19937 random(20261221);
    // Gives 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const float specials[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                             1e30f, -1e30f, -0.0f, 1.0000001f, -1.0000001f };
    // Numbers at and just beyond the edges that restoring cares about: the versions 0 to 3, the
    // preset limits 7 and 15, and the width limits 795 and 2120.
    const std::int32_t wildInts[] { std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                    -1, 0, 1, 2, 3, 7, 8, 15, 16, 794, 795, 2120, 2121 };
    // One instance for all rounds, so each blob meets whatever state the earlier ones left behind.
    Reactor reactor;
    for (int round = 0; round < 4000; ++round)
    {
        std::vector<std::uint8_t> blob;
        switch (pick(4))
        {
            case 0:  // random bytes of a random size, often near the accepted sizes
                // A third of these have 0 to 1023 bytes; the rest have 388 to 403, a span that
                // includes both 392 and 400.
                blob.resize(static_cast<size_t>(pick(3) == 0 ? pick(1024) : 388 + pick(16)));
                for (auto& b : blob)
                    b = static_cast<std::uint8_t>(pick(256));
                break;
            case 1:  // a valid blob, truncated or extended
                blob = blobOf(pick(3) + 1, pick(20));
                // Changes the size by -4 to +4, and 0 is possible, so some stay valid. 392 grows
                // to 396 at most and 400 shrinks to 396 at least, so neither becomes the other
                // accepted size.
                blob.resize(blob.size() + static_cast<size_t>(pick(9)) - 4);
                break;
            default:  // a valid blob with special floats and wild ints in random fields
                blob = blobOf(pick(3) + 1, pick(20));
                for (int k = pick(12); k > 0; --k)
                {
                    // Words 0 and 1 are version and preset, 2 to 97 the floats, and 98 and 99
                    // language and width, which exist only in version 2. Ints may land on floats
                    // too, where -1 reads as NaN.
                    const size_t word = static_cast<size_t>(pick(static_cast<int>(blob.size() / 4)));
                    if (word >= 2 && word < 98 && pick(2) == 0)
                        putFloat(blob, 4 * word, specials[pick(std::size(specials))]);
                    else
                        putInt(blob, 4 * word, wildInts[pick(std::size(wildInts))]);
                }
        }
        const auto before = save(reactor);
        restore(reactor, blob);
        // States the acceptance rule apart from the plug-in's code. The size is tested first, so
        // getInt never reads past the end of a short blob.
        const bool acceptable = (blob.size() == 392 && (getInt(blob, 0) == 1 || getInt(blob, 0) == 3))
                             || (blob.size() == 400 && getInt(blob, 0) == 2);
        if (!acceptable)
        {
            ASSERT_EQ(save(reactor), before) << "round " << round;
        }
        // Checked after accepted and rejected blobs alike, since the ranges must hold in both
        // cases.
        const auto v = values(reactor);
        for (int i = 0; i < 96; ++i)
        {
            ASSERT_TRUE(std::isfinite(v[static_cast<size_t>(i)])) << round;
            ASSERT_GE(v[static_cast<size_t>(i)], tq::parameters()[static_cast<size_t>(i)].low) << round;
            ASSERT_LE(v[static_cast<size_t>(i)], 1.0f) << round;
        }
        ASSERT_GE(reactor.currentPreset.load(), 0);
        ASSERT_LE(reactor.currentPreset.load(), 15);
        ASSERT_GE(reactor.editorWidth.load(), 795);
        ASSERT_LE(reactor.editorWidth.load(), 2120);
    }
}
} // namespace
