#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Decimator.h"
#include "engine/Echo.h"
#include "engine/Engine.h"
#include "engine/Kernels.h"
#include "engine/Notes.h"
#include "engine/Scope.h"
#include "engine/Ticks.h"
#include "engine/ValueMask.h"

namespace tq
{
// Everything between "these are the parameter targets, the tempo and the MIDI of this block"
// and "here are its stereo samples": the parameter smoothing, the keys, two engine ticks per
// host sample, the half-band decimator, the echo and output stage, and the scope tap. Needs no
// framework. The audio thread owns it; only prepare allocates.
//
// A host block is begin, then render for the samples up to each event's position and handle
// for the event, then render for the rest, then end. process does all of that for a block
// whose events are in an array.
//
// Maths is the set of transcendental functions it evaluates with: ExactMaths or FastMaths.
template <class Maths>
class BasicVoice
{
public:
    explicit BasicVoice(Scope* scope = nullptr);

    // Back to the first state at the host rate sampleRate, with two seconds of echo memory
    // (none for a rate that cannot hold a frame: then the voice renders silence). values are
    // taken up at once, without gliding; a non-finite entry keeps the previous target.
    void prepare(double sampleRate, const Snapshot& values);

    // Starts a host block with its parameter targets, which the values glide to with an 8 ms
    // time constant (a non-finite entry keeps the previous target), and the host tempo when the
    // host reported one (limited to 10 to 500 BPM; NaN leaves the tempo as it was).
    void begin(const Snapshot& targets, std::optional<double> bpm);

    // Whether prepare gave the voice echo memory, without which there is nothing to play.
    bool playable() const { return !echo.empty(); }

    // Applies one MIDI message before the next sample.
    void handle(const std::uint8_t* bytes, int size);

    // Renders count host samples into left and right (right may be null).
    void render(float* left, float* right, int count);

    // Ends the block: publishes the scope's sample count.
    void end();

    // One whole block of length samples: events in position order, each applied before the
    // sample at its position; events at or after length are dropped. Without echo memory the
    // block is silent and its events are dropped.
    void process(const Snapshot& targets, std::optional<double> bpm, const MidiEvent* events, std::size_t eventCount,
                 float* left, float* right, int length);

    // For tests and tools on the audio thread: what the voice plays now.
    const Engine& engine() const { return state; }
    const NoteStack& keys() const { return notes; }
    const Snapshot& targets() const { return target; }
    std::size_t echoFrames() const { return echo.size(); }
    int echoPosition() const { return echoPos; }

private:
    void renderBlock(float* left, float* right, int samples);

    Engine state;
    Snapshot target {};       // the block's parameter targets; state.value glides toward them
    ValueMask moving = ValueMask::all();  // the values a smoothing step may still move
    std::vector<Frame> echo;  // two seconds at the host rate
    int echoPos = 0;
    History history {};       // decimator input, newest first
    NoteStack notes;
    Scope* scope;             // may be null
    std::uint32_t scopeCount = 0;  // the scope's sample count during a block

    // The block-wise evaluation's working memory: what the values meant when they last changed,
    // per tick the intermediate signals.
    SampleControls lastControls {};
    bool lastValid = false;         // lastControls matches the values and the tempo
    float trajectory[ix::count][blockSamples];  // a moving value's smoothed steps in a block
    alignas(16) float steps[blockSamples][ix::count];  // the same by slot, side by side
    TickScratch ticks;
    double saturating[4 * blockSamples];  // the output stage's four arguments per sample
};

// The instrument's voice; the exact one when the build asks for it.
using Voice = BasicVoice<VoiceMaths>;

extern template class BasicVoice<ExactMaths>;
extern template class BasicVoice<FastMaths>;
} // namespace tq
