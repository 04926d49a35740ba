#include "engine/Echo.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Index.h"

namespace tq
{
namespace
{
// Linear interpolation between the frames at delaySamples and one frame more recent. The
// longest delay (1.12455 s) is shorter than the two-second memory, so q wraps at most once.
struct Tap
{
    int older;
    int newer;
    float fraction;
};

Tap tap(int frames, int echoPos, double delaySamples)
{
    const double q = static_cast<double>(frames + echoPos) - delaySamples;
    int i = static_cast<int>(q);
    const float fraction = static_cast<float>(q - i);
    i = i >= frames ? i - frames : i;
    const int next = i + 1 >= frames ? i + 1 - frames : i + 1;
    return { i, next, fraction };
}
} // namespace

Stereo outputStage(const Engine& engine, double x, Frame* echo, int frames, int& echoPos)
{
    const auto v = [&engine](int i) { return static_cast<double>(engine.value[static_cast<std::size_t>(i)]); };
    const double fs = engine.sampleRate;
    const double width = v(ix::width);

    const double delay = fs * (0.035 + 0.91 * v(ix::echoTime));
    // Full width makes the left repeats 19 % shorter and the right ones 19 % longer.
    const Tap left = tap(frames, echoPos, delay * (1.0 - 0.19 * width));
    const Tap right = tap(frames, echoPos, delay * (1.0 + 0.19 * width));
    const float eL = echo[left.older].left * (1.0f - left.fraction) + echo[left.newer].left * left.fraction;
    const float eR = echo[right.older].right * (1.0f - right.fraction) + echo[right.newer].right * right.fraction;

    // Constant power: aL^2 + aR^2 = 2 x^2.
    const double aL = x * std::sqrt(1.0 - width * engine.pan);
    const double aR = x * std::sqrt(1.0 + width * engine.pan);

    // The feedback crosses sides, so repeats alternate between left and right.
    const double feedback = 0.94 * v(ix::echoFeedback);
    echo[echoPos].left = static_cast<float>(std::tanh(aL + feedback * static_cast<double>(eR)));
    echo[echoPos].right = static_cast<float>(std::tanh(aR + feedback * static_cast<double>(eL)));
    echoPos = echoPos + 1 >= frames ? 0 : echoPos + 1;

    const float mix = engine.value[ix::echoMix];
    const double dry = 1.0 - 0.5 * static_cast<double>(mix);
    const double drive = 1.45 * v(ix::level);
    return {
        static_cast<float>(0.92 * std::tanh(drive * (dry * aL + static_cast<double>(mix * eL)))),
        static_cast<float>(0.92 * std::tanh(drive * (dry * aR + static_cast<double>(mix * eR)))),
    };
}
} // namespace tq
