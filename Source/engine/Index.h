#pragma once

#include <array>

// Parameter indices as the voice and the output stage read them from Engine::value.
namespace tq::ix
{
constexpr int count = 96;     // every parameter: the 32 controls, then the 64 matrix cells
constexpr int controls = 32;  // the panel's knobs and the pad
constexpr int sources = 8;    // matrix rows
constexpr int targets = 8;    // matrix columns

constexpr int shapeA = 0;
constexpr int shapeB = 1;
constexpr int interval = 2;
constexpr int fine = 3;
constexpr int balance = 4;
constexpr int sub = 5;
constexpr int noise = 6;
constexpr int glide = 7;
constexpr int fm = 8;
constexpr int ring = 9;
constexpr int fold = 10;
constexpr int drive = 11;
constexpr int cutoff = 12;
constexpr int resonance = 13;
constexpr int lowBand = 14;  // low-pass (0) to band-pass (1)
constexpr int feedback = 15;
constexpr int attack = 16;
constexpr int decay = 17;
constexpr int sustain = 18;
constexpr int release = 19;
constexpr int envTime = 20;  // decay of the ENV modulation source
constexpr int pulse = 21;
constexpr int lfoA = 22;
constexpr int lfoB = 23;
constexpr int drift = 24;
constexpr int echoTime = 25;
constexpr int echoFeedback = 26;
constexpr int echoMix = 27;
constexpr int width = 28;
constexpr int level = 29;
constexpr int padX = 30;
constexpr int padY = 31;
constexpr int matrix = 32;  // cell (source s, target t) is matrix + 8 * s + t

constexpr int cell(int source, int target) { return matrix + targets * source + target; }
constexpr int sourceOf(int cell) { return (cell - matrix) / targets; }
constexpr int targetOf(int cell) { return (cell - matrix) % targets; }
static_assert(controls == matrix && matrix + sources * targets == count);

// Matrix rows and columns.
namespace src
{
constexpr int lfoA = 0, lfoB = 1, sampleHold = 2, env = 3, velocity = 4, wheel = 5, x = 6, y = 7;
}
namespace dst
{
constexpr int pitch = 0, shape = 1, fm = 2, fold = 3, cutoff = 4, resonance = 5, feedback = 6, pan = 7;
}
} // namespace tq::ix

namespace tq
{
// Parameter values in index order, in real units: 0 to 1 for the controls, -1 to 1 for the
// matrix depths. A complete sound.
using Snapshot = std::array<float, ix::count>;
} // namespace tq
