/*
 * Turns one mono voice sample into a stereo frame: the parameter values become delays and gains,
 * two taps are read from the ring, the new frame is written and the saturated mix returned.
 */
#include "engine/Echo.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Index.h"

namespace tq
{
namespace echo
{
Controls controls(double sampleRate, const Snapshot& value)
{
    const auto v = [&value](int i) { return static_cast<double>(value[static_cast<std::size_t>(i)]); };
    const double width = v(ix::width);
    // At 48 kHz an echoTime of 0.5 gives 23520 samples; full width makes that 19051.2 on the left
    // and 27988.8 on the right.
    const double delay = sampleRate * (0.035 + 0.91 * v(ix::echoTime));
    const float mix = value[ix::echoMix];
    return { delay * (1.0 - 0.19 * width), delay * (1.0 + 0.19 * width), width, 0.94 * v(ix::echoFeedback),
             mix, 1.0 - 0.5 * static_cast<double>(mix), 1.45 * v(ix::level) };
}
} // namespace echo

Stereo outputStage(const Engine& engine, double x, Frame* echo, int frames, int& echoPos)
{
    const echo::Controls c = echo::controls(engine.sampleRate, engine.value);
    const float eL = echo::readLeft(echo, echo::tap(frames, echoPos, c.leftDelay));
    const float eR = echo::readRight(echo, echo::tap(frames, echoPos, c.rightDelay));
    const double aL = echo::placeLeft(x, c.width, engine.pan);
    const double aR = echo::placeRight(x, c.width, engine.pan);

    // Both taps are read before this write, and tanh bounds what is stored, so feedback cannot
    // grow without limit.
    echo[echoPos].left = static_cast<float>(std::tanh(echo::feedLeft(c, aL, eR)));
    echo[echoPos].right = static_cast<float>(std::tanh(echo::feedRight(c, aR, eL)));
    echoPos = echoPos + 1 >= frames ? 0 : echoPos + 1;

    return { static_cast<float>(0.92 * std::tanh(echo::driveLeft(c, aL, eL))),
             static_cast<float>(0.92 * std::tanh(echo::driveRight(c, aR, eR))) };
}
} // namespace tq
