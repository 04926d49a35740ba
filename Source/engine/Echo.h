#pragma once

#include <cmath>

#include "engine/Index.h"

namespace tq
{
struct Engine;

// One stereo frame of the echo memory.
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

struct Stereo
{
    float left = 0.0f;
    float right = 0.0f;
};

// The output stage for one host sample: places the decimated voice sample x in the stereo
// field with the engine's pan, runs the ping-pong echo over `echo` (frames frames long, at
// least one, written at echoPos, which it advances) and saturates both sides to the level
// control. Reads the smoothed echo, width and level values and the rate from the engine.
// Both outputs stay within +-0.92.
Stereo outputStage(const Engine& engine, double x, Frame* echo, int frames, int& echoPos);

// The pieces of the output stage, shared by the one-sample form above and the voice's blocks.
namespace echo
{
// What the stage derives from the host rate and the smoothed values 25 to 29.
struct Controls
{
    double leftDelay, rightDelay;  // samples; full width makes the left repeats 19 % shorter, the right 19 % longer
    double width;
    double feedback;               // 0.94 times the feedback control
    float mix;
    double dry;                    // 1 - mix / 2
    double drive;                  // 1.45 times the level control
};

Controls controls(double sampleRate, const Snapshot& value);

// Linear interpolation between the frame at a delay and the one frame more recent. The longest
// delay (1.12455 s) is shorter than the two-second memory, so the read wraps at most once.
struct Tap
{
    int older;
    int newer;
    float fraction;
};

inline Tap tap(int frames, int echoPos, double delaySamples)
{
    const double q = static_cast<double>(frames + echoPos) - delaySamples;
    int i = static_cast<int>(q);
    const float fraction = static_cast<float>(q - i);
    i = i >= frames ? i - frames : i;
    const int next = i + 1 >= frames ? i + 1 - frames : i + 1;
    return { i, next, fraction };
}

inline float readLeft(const Frame* echo, const Tap& t)
{
    return echo[t.older].left * (1.0f - t.fraction) + echo[t.newer].left * t.fraction;
}

inline float readRight(const Frame* echo, const Tap& t)
{
    return echo[t.older].right * (1.0f - t.fraction) + echo[t.newer].right * t.fraction;
}

// Constant power: aL^2 + aR^2 = 2 x^2.
inline double placeLeft(double x, double width, double pan) { return x * std::sqrt(1.0 - width * pan); }
inline double placeRight(double x, double width, double pan) { return x * std::sqrt(1.0 + width * pan); }

// What enters the echo, before its tanh: the feedback crosses sides, so repeats alternate
// between left and right.
inline double feedLeft(const Controls& c, double aL, float eR) { return aL + c.feedback * static_cast<double>(eR); }
inline double feedRight(const Controls& c, double aR, float eL) { return aR + c.feedback * static_cast<double>(eL); }

// What reaches the output, before 0.92 times its tanh.
inline double driveLeft(const Controls& c, double aL, float eL) { return c.drive * (c.dry * aL + static_cast<double>(c.mix * eL)); }
inline double driveRight(const Controls& c, double aR, float eR) { return c.drive * (c.dry * aR + static_cast<double>(c.mix * eR)); }
} // namespace echo
} // namespace tq
