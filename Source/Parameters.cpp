#include "Parameters.h"

#include <charconv>
#include <cmath>

#include "engine/Units.h"

namespace tq
{
namespace
{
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

std::string integer(long n, const char* unit)
{
    return std::to_string(n) + unit;
}

// Fixed notation with exactly `places` digits, rounded on the exact value of x with ties to
// even. std::to_chars never consults a locale, where a stream would print "0,80" under a
// decimal-comma one.
std::string decimals(double x, int places, const char* unit)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, places).ptr;
    return std::string(text, end) + unit;
}

std::array<Parameter, ix::count> build()
{
    std::array<Parameter, ix::count> table;
    for (int i = 0; i < ix::count; ++i)
    {
        Parameter& p = table[static_cast<std::size_t>(i)];
        p.id = "r" + std::to_string(i);
        p.fallback = defaults[static_cast<std::size_t>(i)];
        p.high = 1.0f;
        if (i < ix::controls)
        {
            const Control& c = controls[static_cast<std::size_t>(i)];
            p.name = c.name;
            p.english = c.english;
            p.low = 0.0f;
            p.unit = c.unit;
        }
        else
        {
            const std::string source = sources[static_cast<std::size_t>(ix::sourceOf(i))];
            const Column& column = columns[static_cast<std::size_t>(ix::targetOf(i))];
            p.name = source + " > " + column.name;
            p.english = source + " > " + column.english;
            p.low = -1.0f;
            p.unit = Unit::percent;
        }
    }
    return table;
}
} // namespace

const std::array<Parameter, ix::count>& parameters()
{
    static const std::array<Parameter, ix::count> table = build();
    return table;
}

int parameterIndex(std::string_view name)
{
    const auto& table = parameters();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name == table[i].id || name == table[i].name || name == table[i].english)
            return static_cast<int>(i);
    return -1;
}

// Products are formed in single precision and only then rounded, so the last digit at the
// edges is the same on every machine.
std::string valueText(int index, float v)
{
    const Unit unit = index >= 0 && index < ix::count ? parameters()[static_cast<std::size_t>(index)].unit : Unit::percent;
    switch (unit)
    {
        case Unit::semitones: return integer(even(static_cast<double>(48.0f * v)) - 24, " st");
        case Unit::cents: return integer(even(static_cast<double>(80.0f * v)) - 40, " ct");
        case Unit::cutoffHz: return integer(even(cutoffHz(static_cast<double>(v), 48.0)), " Hz");
        case Unit::lfoAHz: return decimals(lfoAHz(v), 2, " Hz");
        case Unit::beatMultiple: return decimals(std::exp2(static_cast<double>(even(static_cast<double>(8.0f * v)) - 4)), 3, "x");
        case Unit::echoMs: return integer(even(static_cast<double>(910.0f * v + 35.0f)), " ms");
        case Unit::percent: break;
    }
    return integer(even(static_cast<double>(100.0f * v)), "%");
}
} // namespace tq
