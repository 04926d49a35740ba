#pragma once

#include <cmath>

#include "engine/Engine.h"
#include "engine/Index.h"

namespace fixture
{
// A voice with every value at 0 (no modulation, pure sine oscillators, no drift) at 48 kHz,
// unless a test sets more.
inline tq::Engine quiet(double sampleRate = 48000.0)
{
    tq::Engine e;
    e.sampleRate = sampleRate;
    return e;
}

inline void set(tq::Engine& e, int index, float x)
{
    e.value[static_cast<std::size_t>(index)] = x;
}

inline double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
} // namespace fixture
