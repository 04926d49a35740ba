#pragma once

#include <cstdint>
#include <limits>

#include "engine/Index.h"

namespace tq
{
// Results of the voice's costly calls, each kept with the inputs it was computed from so that
// a tick recomputes it only when one of them has changed. The result is then the same bits.
struct Memo
{
    static constexpr float unsetF = std::numeric_limits<float>::quiet_NaN();
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    float lfoAValue = unsetF;   // LFO A phase step per tick, from value 22 and the rate
    double lfoARate = unset;
    double lfoAStep = 0.0;
    float lfoBValue = unsetF;   // LFO B phase step per tick, from value 23, tempo and rate
    double lfoBTempo = unset;
    double lfoBRate = unset;
    double lfoBStep = 0.0;
    float intervalValue = unsetF;  // oscillator B's frequency ratio, from values 2 and 3
    float fineValue = unsetF;
    double ratioB = 1.0;
    double cutoffControl = unset;  // filter coefficient, from the clamped cutoff control,
    double cutoffNote = unset;     // the gliding pitch and the rate
    double cutoffRate = unset;
    double g = 0.0;
};

// The voice at the engine rate: every parameter value it reads, the performance controls that
// the note handling writes into it, and all oscillator, envelope, filter and modulation state.
// A plain record: copying it copies the voice; assigning Engine {} resets it. Owned and
// ticked by the audio thread only.
struct Engine
{
    Snapshot value {};                // smoothed parameter values, real units; the only ones tick() reads
    double sampleRate = 48000.0;      // host rate in Hz; the voice runs at twice this
    double tempo = 120.0;             // beats per minute, 10 to 500
    double bend = 0.0;                // semitones
    double modWheel = 0.0;            // 0 to 1
    double velocity = 0.0;            // 0 to 1
    double note = 48.0;               // MIDI note of the sounding key: the glide goal
    double glideNote = 48.0;          // the gliding pitch, in MIDI note units
    double env = 0.0;                 // amplifier envelope level
    double modEnv = 0.0;              // the ENV modulation source
    double phaseA = 0.0;              // oscillator phases in cycles, 0 <= phase < 1
    double phaseB = 0.0;
    double phaseSub = 0.0;
    double phaseLfoA = 0.0;
    double phaseLfoB = 0.0;           // also the sample-and-hold clock
    double sampleHold = 0.0;          // -1 to 1
    double drift = 0.0;               // smoothed sample-and-hold, for the pitch drift
    double svf1 = 0.0;                // filter integrator, band-pass side
    double svf2 = 0.0;                // filter integrator, low-pass side
    double lastOut = 0.0;             // previous filtered sample: the feedback signal
    double dcLow = 0.0;               // DC-removal low-pass state
    double pan = 0.0;                 // smoothed PAN column sum, -1 to 1, read by the output stage
    bool gate = false;                // a key is held
    bool attackPhase = false;         // the amplifier envelope is in its attack segment
    std::uint32_t rng = 1234567;      // xorshift state shared by sample-and-hold and noise
    Memo memo;

    // Advances the voice by one sample at the engine rate (twice sampleRate) and returns it.
    double tick();
};
} // namespace tq
