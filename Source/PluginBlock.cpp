#include "Plugin.h"

#include <cmath>
#include <cstring>

#include "engine/Decimator.h"
#include "engine/ParameterGlide.h"

namespace
{
// Two seconds of echo at the host rate, or none for a rate that cannot hold a frame.
std::size_t echoFrames(double sampleRate)
{
    const double frames = 2.0 * sampleRate;
    if (!(frames >= 1.0) || frames >= 2147483647.0)
        return 0;
    return static_cast<std::size_t>(static_cast<int>(frames));
}
} // namespace

void Reactor::readParameters(std::array<float, 96>& snapshot) const
{
    // A value the host set to NaN would poison the voice for good; such a value is skipped
    // and the previous one kept.
    for (std::size_t i = 0; i < 96; ++i)
    {
        const float x = params[i]->get();
        if (std::isfinite(x))
            snapshot[i] = x;
    }
}

void Reactor::prepareToPlay(double sampleRate, int)
{
    std::array<float, 96> snapshot = engine.target;
    readParameters(snapshot);

    engine = tq::Engine {};
    std::vector<tq::Frame>().swap(echo);
    echoPos = 0;
    history.fill(0.0);
    engine.sampleRate = sampleRate;
    echo.resize(echoFrames(sampleRate));
    engine.value = snapshot;
    engine.target = snapshot;
    valuesSettled = false;
    heldCount = 0;
}

void Reactor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    std::array<float, 96> snapshot = engine.target;
    readParameters(snapshot);
    if (std::memcmp(snapshot.data(), engine.target.data(), sizeof snapshot) != 0)
    {
        engine.target = snapshot;
        valuesSettled = false;
    }

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm && !std::isnan(*bpm))
                engine.tempo = juce::jlimit(10.0, 500.0, *bpm);

    const int length = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const int frames = static_cast<int>(echo.size());
    if (frames == 0 || channels == 0)
    {
        // Before any usable prepareToPlay there is no echo memory to run the output stage on.
        buffer.clear();
        midi.clear();
        return;
    }
    for (int channel = 2; channel < channels; ++channel)
        buffer.clear(channel, 0, length);
    float* left = buffer.getWritePointer(0);
    float* right = channels > 1 ? buffer.getWritePointer(1) : nullptr;

    const float k = tq::glideStep(engine.sampleRate);
    std::uint32_t c = scopePos.load();
    auto event = midi.cbegin();
    const auto end = midi.cend();

    for (int i = 0; i < length; ++i)
    {
        for (; event != end && (*event).samplePosition <= i; ++event)
        {
            const auto meta = *event;
            if (meta.numBytes <= 3)
                handleMidi(meta.getMessage());
        }

        if (!valuesSettled)
            valuesSettled = tq::glideValues(engine.value, engine.target, k);

        const double first = engine.tick();
        const double second = engine.tick();
        const double x = tq::decimate(history, first, second);
        const tq::Stereo out = tq::outputStage(engine, x, echo.data(), frames, echoPos);
        left[i] = out.left;
        if (right != nullptr)
            right[i] = out.right;

        if (c % 4 == 0)
            scope[(c / 4) % 256].store(out.left, std::memory_order_relaxed);
        ++c;
    }

    scopePos.store(c);
    midi.clear();
}

void Reactor::handleMidi(const juce::MidiMessage& message)
{
    // A message cut short by the host carries fewer data bytes than its status promises.
    const juce::uint8* bytes = message.getRawData();
    if (message.getRawDataSize() < juce::MidiMessage::getMessageLengthFromFirstByte(bytes[0]))
        return;

    if (message.isNoteOnOrOff())
    {
        const int n = message.getNoteNumber();
        if (n > 127)
            return;  // a malformed data byte: there is no such key
        const bool wasTop = heldCount > 0 && held[static_cast<std::size_t>(heldCount - 1)] == n;
        int kept = 0;
        for (int j = 0; j < heldCount; ++j)
            if (held[static_cast<std::size_t>(j)] != n)
                held[static_cast<std::size_t>(kept++)] = held[static_cast<std::size_t>(j)];
        heldCount = kept;

        if (message.isNoteOn())
        {
            held[static_cast<std::size_t>(heldCount++)] = n;
            noteVelocity[static_cast<std::size_t>(n)] = message.getFloatVelocity();
            startNote(n);
        }
        else if (wasTop)
        {
            if (heldCount > 0)
                startNote(held[static_cast<std::size_t>(heldCount - 1)]);
            else
                engine.gate = false;
        }
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        // Nothing is cut: the voice dies away through the envelope's release.
        heldCount = 0;
        engine.gate = false;
    }
    else if (message.isPitchWheel())
        engine.bend = (message.getPitchWheelValue() - 8192) / 4096.0;
    else if (message.isControllerOfType(1))
        engine.modWheel = message.getControllerValue() / 127.0;
}

void Reactor::startNote(int note)
{
    // A note out of silence starts at its own pitch; one over a sounding voice glides to it.
    if (engine.env < 0.0001)
        engine.glideNote = note;
    engine.gate = true;
    engine.attackPhase = true;
    engine.modEnv = 1.0;
    engine.velocity = noteVelocity[static_cast<std::size_t>(note)];
    engine.note = note;
}
