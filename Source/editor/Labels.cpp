#include "editor/Labels.h"

#include <array>
#include <charconv>
#include <cmath>

#include "editor/Panel.h"
#include "presets/Tables.h"

namespace
{
const std::array<const char*, 32> namesEn {
    "SHAPE A", "SHAPE B", "INTERVAL", "FINE", "BALANCE", "SUB", "NOISE", "GLIDE",
    "FM", "RING", "FOLD", "DRIVE", "CUTOFF", "RES", "LP / BP", "FEEDBACK",
    "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "ENV TIME", "PULSE", "LFO A", "LFO B",
    "DRIFT", "TIME", "ECHO FB", "ECHO MIX", "WIDTH", "LEVEL", "X", "Y",
};

const std::array<const char*, 8> targetsEn { "PITCH", "SHAPE", "FM", "FOLD", "CUT", "RES", "FB", "PAN" };

// Nearest integer with exact halves going to the even neighbour, independent of the FPU's
// rounding mode.
long even(double x)
{
    double whole = std::floor(x);
    const double rest = x - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return static_cast<long>(whole);
}

juce::String integer(long n, const char* unit)
{
    return juce::String(static_cast<juce::int64>(n)) + unit;
}

// Fixed notation with exactly places digits, rounded on the exact value of x with ties to even.
// std::to_chars never consults a locale; juce::String(double, places) formats through an
// ostream that takes the global C++ locale, and prints "0,80" under a decimal-comma one.
juce::String decimals(double x, int places, const char* unit)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, places).ptr;
    return juce::String(text, static_cast<size_t>(end - text)) + unit;
}
} // namespace

juce::String targetLabel(int t, bool english)
{
    const auto i = static_cast<size_t>(t);
    return juce::String::fromUTF8(english ? targetsEn[i] : tq::targets[i]);
}

juce::String label(int index, bool english)
{
    if (index < 32)
    {
        const auto i = static_cast<size_t>(index);
        return juce::String::fromUTF8(english ? namesEn[i] : tq::names[i]);
    }
    return juce::String::fromUTF8(tq::sources[static_cast<size_t>((index - 32) / 8)]) + " > "
         + targetLabel(index % 8, english);
}

// Products are formed in single precision and only then rounded, so the last digit at the
// edges is the same on every machine; the decimal point is "." whatever the host's locale.
juce::String Panel::value(int index, float v)
{
    switch (index)
    {
        case 2: return integer(even(static_cast<double>(48.0f * v)) - 24, " st");
        case 3: return integer(even(static_cast<double>(80.0f * v)) - 40, " ct");
        case 12: return integer(even(32.0 * std::exp2(9.3 * static_cast<double>(v))), " Hz");
        case 22: return decimals(0.025 * static_cast<double>(std::exp2f(10.0f * v)), 2, " Hz");
        case 23: return decimals(std::exp2(static_cast<double>(even(static_cast<double>(8.0f * v)) - 4)), 3, "x");
        case 25: return integer(even(static_cast<double>(910.0f * v + 35.0f)), " ms");
        default: return integer(even(static_cast<double>(100.0f * v)), "%");
    }
}
