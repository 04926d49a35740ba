#pragma once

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
} // namespace tq
