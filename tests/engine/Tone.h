#pragma once

#include <cstddef>
#include <vector>

#include "Parameters.h"
#include "VoiceRig.h"
#include "engine/Engine.h"
#include "engine/Index.h"
#include "support/Measure.h"

// Held notes of a plain sound, rendered to be measured.
namespace tone
{
namespace ix = tq::ix;

// The default sound with everything that colours or moves a held note switched off, so that
// a test turns on only what it measures: oscillator A alone as a sine (B a sine at unison),
// the filter open, low-pass, without resonance; no sub, noise, glide, FM, ring, fold, drive,
// feedback or drift; no matrix routes; full sustain; no echo and no width; the level low, so
// that the output stage is nearly linear.
inline tq::Snapshot plain()
{
    tq::Snapshot v = tq::defaults;
    for (int i = ix::matrix; i < ix::count; ++i)
        v[static_cast<std::size_t>(i)] = 0.0f;
    const auto set = [&v](int i, float x) { v[static_cast<std::size_t>(i)] = x; };
    for (const int off : { ix::shapeA, ix::shapeB, ix::balance, ix::sub, ix::noise, ix::glide, ix::fm, ix::ring, ix::fold,
                           ix::drive, ix::resonance, ix::lowBand, ix::feedback, ix::attack, ix::drift, ix::echoFeedback,
                           ix::echoMix, ix::width })
        set(off, 0.0f);
    set(ix::interval, 0.5f);
    set(ix::fine, 0.5f);
    set(ix::cutoff, 1.0f);
    set(ix::sustain, 1.0f);
    set(ix::level, 0.2f);
    set(ix::padX, 0.5f);
    set(ix::padY, 0.5f);
    return v;
}

// A note of the sound `values` from a voice just prepared at rate, held for `seconds`
// (velocity 100, tempo 120 BPM): the whole left output.
inline std::vector<float> note(const tq::Snapshot& values, int key, double rate, double seconds)
{
    rig::VoiceRig r(rate);
    r.targets = values;
    r.prepare(rate);
    r.bpm = 120.0;
    r.play(rig::noteOn(key, 100), static_cast<int>(seconds * rate));
    return r.left;
}

// The left output of a held note from `from` to `to` seconds: past the onset, where the
// voice plays steadily.
inline std::vector<double> steady(const tq::Snapshot& values, int key, double rate, double from = 0.1, double to = 0.35)
{
    const std::vector<float> x = note(values, key, rate, to);
    return measure::part(x, static_cast<std::size_t>(from * rate));
}

// n engine samples of e, which ticks on.
inline std::vector<double> ticks(tq::Engine& e, int n)
{
    std::vector<double> y(static_cast<std::size_t>(n));
    for (double& s : y)
        s = e.tick();
    return y;
}
} // namespace tone
