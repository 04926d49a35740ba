#pragma once

#include <array>
#include <cstdint>

namespace tq
{
// The one voice: every parameter value it reads, the performance controls that block
// processing writes into it, and all oscillator, envelope, filter and modulation state.
// A plain record: copying it copies the voice. Owned and ticked by the audio thread only.
struct Engine
{
    std::array<float, 96> value {};   // smoothed parameter values, real units; the only ones tick() reads
    std::array<float, 96> target {};  // the block's parameter snapshot; value glides toward it
    double sampleRate = 48000.0;      // host rate in Hz; the voice runs at twice this
    double tempo = 120.0;             // beats per minute, 10 to 500
    double bend = 0.0;                // semitones
    double modWheel = 0.0;            // 0 to 1
    double velocity = 0.0;            // 0 to 1
    double note = 48.0;               // MIDI note of the sounding key: the glide goal
    double glideNote = 48.0;          // the gliding pitch, in MIDI note units
    double env = 0.0;                 // amplifier envelope level
    double modEnv = 0.0;              // the ENV modulation source
    double phaseA = 0.0;
    double phaseB = 0.0;
    double phaseSub = 0.0;
    double phaseLfoA = 0.0;
    double phaseLfoB = 0.0;           // also the sample-and-hold clock
    double sampleHold = 0.0;
    double drift = 0.0;
    double svf1 = 0.0;                // filter integrator, band-pass side
    double svf2 = 0.0;                // filter integrator, low-pass side
    double lastOut = 0.0;             // previous filtered sample: the feedback signal
    double dcLow = 0.0;
    double pan = 0.0;                 // smoothed PAN column sum, read by the output stage
    bool gate = false;
    bool attackPhase = false;
    std::uint32_t rng = 1234567;

    // Advances the voice by one sample at the engine rate and returns it.
    double tick();
};
} // namespace tq
