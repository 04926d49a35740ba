// Random sounds, random MIDI and random tempo: the output stays finite and inside +-0.92, and
// processBlock never touches the heap.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BlockRig.h"
#include "HeapCounter.h"

namespace
{
// The kind picks the values, seeds the generator and decides how many sets are run. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct Sound
{
    const char* name;
    int kind;  // 0: random values, 1: every range's low end, 2: all 1, 3: all 0
};

// Gives plain values, not normalised ones: 0 to 1 for the first 32 and -1 to 1 for the 64 matrix
// depths. Kinds 1 and 3 therefore differ only in the matrix.
std::array<float, 96> values(int kind, std::mt19937& random)
{
    std::array<float, 96> v {};
    for (int i = 0; i < 96; ++i)
    {
        const float low = i < 32 ? 0.0f : -1.0f;
        switch (kind)
        {
        case 1: v[static_cast<std::size_t>(i)] = low; break;
        case 2: v[static_cast<std::size_t>(i)] = 1.0f; break;
        case 3: v[static_cast<std::size_t>(i)] = 0.0f; break;
        default:
        {
            // Often at an end of the range, where the clamps work hardest.
            const int pick = static_cast<int>(random() % 8);
            // One draw in eight gives the low end and one in eight gives 1; the other six are
            // spread evenly over the range.
            v[static_cast<std::size_t>(i)] = pick == 0 ? low : pick == 1 ? 1.0f
                                           : std::uniform_real_distribution<float>(low, 1.0f)(random);
        }
        }
    }
    return v;
}

rig::Bytes randomEvent(std::mt19937& random)
{
    // Gives 0 to high - 1, so byte(128) is a MIDI data byte and byte(256) is any byte at all.
    const auto byte = [&random](int high) { return static_cast<std::uint8_t>(random() % static_cast<unsigned>(high)); };
    switch (random() % 10)
    {
    case 0:
    case 1:
    // The velocity is 1 to 127, since a note-on with velocity 0 means note-off in MIDI.
    case 2: return rig::noteOn(byte(128), 1 + byte(127));
    case 3:
    case 4: return rig::noteOff(byte(128));
    case 5: return rig::wheel(static_cast<int>(random() % 16384));
    case 6: return rig::controller(1, byte(128));
    // Controller 123 is all notes off and 120 is all sound off.
    case 7: return rig::controller(random() % 2 ? 123 : 120, 0);
    case 8:
    {
        // Long system exclusive: reading it as a message would need the heap.
        rig::Bytes sysex(20 + random() % 200, 0x11);
        sysex.front() = 0xf0;
        sysex.back() = 0xf7;
        return sysex;
    }
    // A status byte from 0x80 to 0xff with two unrestricted bytes, so the data may have its top
    // bit set or be too long for the status.
    default: return { static_cast<std::uint8_t>(0x80 | byte(128)), byte(256), byte(256) };  // anything
    }
}

class Robustness : public testing::TestWithParam<Sound>
{
};

TEST_P(Robustness, StaysFiniteBoundedAndOffTheHeap)
{
    // The seed depends on the kind alone, so a failing run repeats exactly.
    std::mt19937 random(static_cast<unsigned>(GetParam().kind * 7919 + 17));
    // Only the random kind gives a new sound per set; the fixed ones would repeat the same values.
    const int sets = GetParam().kind == 0 ? 12 : 1;
    for (int set = 0; set < sets; ++set)
    {
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        const double rate = rates[random() % 3];
        rig::Block b(rate, 1024);
        rig::TempoHead head;
        b.reactor.setPlayHead(&head);
        const auto sound = values(GetParam().kind, random);
        for (int i = 0; i < 96; ++i)
            b.set(i, sound[static_cast<std::size_t>(i)]);
        b.reactor.prepareToPlay(rate, 1024);

        long allocations = 0;
        int rendered = 0;
        while (rendered < static_cast<int>(rate * 0.8))
        {
            const int length = 1 + static_cast<int>(random() % 1024);
            const int events = static_cast<int>(random() % 6);
            for (int e = 0; e < events; ++e)
                b.event(static_cast<int>(random() % static_cast<unsigned>(length + 8)), randomEvent(random));
            if (random() % 4 == 0)
                head.bpm = std::uniform_real_distribution<double>(1.0, 1200.0)(random);
            if (GetParam().kind == 0 && random() % 3 == 0)
            {
                const int index = static_cast<int>(random() % 96);
                // Draws a whole set and keeps one entry, which puts the value in the right range
                // for its index.
                b.set(index, values(0, random)[static_cast<std::size_t>(index)]);
            }

            // The last argument keeps the existing memory where it suffices, and the old samples
            // are not cleared. Resizing stays outside the counter's scope.
            b.buffer.setSize(2, length, false, false, true);
            {
                // The counter lives around processBlock alone, so the heap use of building events
                // and of the assertions is not counted.
                HeapCounter heap;
                b.reactor.processBlock(b.buffer, b.midi);
                allocations += heap.count();
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                {
                    const float x = b.buffer.getSample(c, i);
                    ASSERT_TRUE(std::isfinite(x)) << "set " << set << " sample " << rendered + i;
                    ASSERT_LE(std::abs(x), 0.92f) << "set " << set << " sample " << rendered + i;
                }
            rendered += length;
        }
        EXPECT_EQ(allocations, 0) << "set " << set;
        // The play head is declared after the block and destroyed before it, so the processor must
        // let go of it first.
        b.reactor.setPlayHead(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, Robustness,
                         testing::Values(Sound { "random", 0 }, Sound { "lowEnds", 1 }, Sound { "allOne", 2 },
                                         Sound { "allZero", 3 }),
                         [](const auto& test) { return std::string(test.param.name); });

// Shows that the counter sees allocations in this binary; without that, a count of 0 above would
// prove nothing.
TEST(HeapCounter, SeesAllocationsOfThisThread)
{
    long counted = 0;
    {
        HeapCounter heap;
        auto* grown = new std::vector<int>(1000, 7);
        // The volatile pointer keeps the compiler from removing a malloc whose memory is never
        // used.
        void* volatile raw = std::malloc(64);
        counted = heap.count();
        std::free(raw);
        delete grown;
    }
    EXPECT_GE(counted, 3) << "the vector object, its storage and the malloc";
}
} // namespace
