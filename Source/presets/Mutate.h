#pragma once

#include <cstdint>

#include "engine/Index.h"

namespace tq
{
// One musically small step away from sound, drawn from the xorshift state seed (never 0): the
// timbre, envelope, motion and echo controls move by a little each, weighted towards small
// moves; existing modulation routes change depth but keep their sign; sometimes one new gentle
// route appears. Tuning (INTERVAL), LEVEL and the X/Y pad stay where they are. Every value
// stays inside its range. Pure: the same sound and seed give the same step.
Snapshot mutate(const Snapshot& sound, std::uint32_t& seed);
} // namespace tq
