// libFuzzer target: arbitrary bytes as a session of blocks, MIDI events (well-formed or not,
// stamped inside or beyond the block), parameter writes (NaN and infinities included), host
// tempos and sample-rate changes. Output must stay finite and within the level stage's bound.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Plugin.h"
#include "support/FuzzCheck.h"

namespace
{
// Turns the input into decisions. Past the end it yields zeros, so a step cut short by the end of
// the input still completes; more() is what ends the session.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float anyFloat()
    {
        // The first byte becomes the highest: 3F 80 00 00 gives 1.0 and 7F C0 00 00 a NaN.
        std::uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits = bits << 8 | byte();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// A host can withhold the whole position or give one without a tempo; present and bpm select these
// cases separately.
struct Head : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    bool present = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }
};

double sampleRate(std::uint8_t choice)
{
    static const double rates[] { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0, 192000.0, 1.0, 0.4, 0.0, 11025.5 };
    return rates[choice % std::size(rates)];
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Static, so JUCE stays initialised for all inputs rather than for this call only.
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in { data, size };
    // Declared before the reactor, which keeps a pointer to it, so it is destroyed after it.
    Head head;
    Reactor reactor;
    reactor.setPlayHead(&head);
    reactor.prepareToPlay(sampleRate(in.byte()), 1024);
    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);

    // Only audio blocks count toward the 64; the other steps are bounded by the input, as each
    // uses up at least one byte.
    int blocks = 0;
    while (in.more() && blocks < 64)
    {
        switch (in.byte() % 5)
        {
            case 0:
            case 1:
            {
                const int length = (in.byte() << 8 | in.byte()) % 1025;
                const int events = in.byte() % 24;
                midi.clear();
                for (int e = 0; e < events; ++e)
                {
                    // Covers -40 to 1235: byte 8 lands on sample 0, and 255 lies beyond even the
                    // longest block of 1024.
                    const int position = in.byte() * 5 - 40;  // some before, some beyond the block
                    std::uint8_t bytes[6];
                    const int count = 1 + in.byte() % 6;
                    for (int b = 0; b < count; ++b)
                        bytes[b] = in.byte();
                    // JUCE keeps only the length the status byte calls for, so six bytes starting
                    // with 0x90 are stored as three, and a first byte below 0x80 stores nothing.
                    midi.addEvent(bytes, count, position);
                }
                // Reuses the allocation without clearing it, so a block may start with samples
                // left from earlier ones. A length of 0 is possible too.
                buffer.setSize(2, length, false, false, true);
                reactor.processBlock(buffer, midi);
                ++blocks;
                fuzzCheck(midi.isEmpty(), "MIDI left in the buffer");
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                    {
                        const float x = buffer.getSample(c, i);
                        fuzzCheck(std::isfinite(x) && std::abs(x) <= 0.92f, "output not finite or beyond 0.92");
                    }
                break;
            }
            case 2:
            {
                auto* p = reactor.params[in.byte() % 96];
                const std::uint8_t kind = in.byte();
                // 0 to 199 spread evenly over 0 to 1 and hit both ends exactly; 200 and up take
                // four more bytes as a raw float of any value.
                const float normalised = kind < 200 ? kind / 199.0f : in.anyFloat();
                p->setValueNotifyingHost(normalised);
                break;
            }
            case 3:
            {
                const std::uint8_t kind = in.byte();
                // A multiple of 7 hides the position and a multiple of 5 empties the tempo: 10
                // gives a position without a tempo, 14 hides a tempo that is set.
                head.present = kind % 7 != 0;
                head.bpm = kind % 5 == 0 ? juce::Optional<double>() : juce::Optional<double>(in.anyFloat());
                break;
            }
            default:
                // Changes the rate in mid-session, with notes possibly still held and parameters
                // as they were last set.
                reactor.prepareToPlay(sampleRate(in.byte()), 1024);
        }
    }
    return 0;
}
