#include "Parameters.h"

#include <cctype>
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

namespace
{
std::string_view withoutBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The unit valueText writes for the parameter, without its blank.
std::string_view unitText(Unit unit)
{
    switch (unit)
    {
        case Unit::semitones: return "st";
        case Unit::cents: return "ct";
        case Unit::cutoffHz:
        case Unit::lfoAHz: return "Hz";
        case Unit::beatMultiple: return "x";
        case Unit::echoMs: return "ms";
        case Unit::percent: break;
    }
    return "%";
}
} // namespace

std::optional<double> valueFromText(int index, std::string_view text)
{
    if (index < 0 || index >= ix::count)
        return std::nullopt;
    text = withoutBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double x = 0.0;
    // std::from_chars reads "." as the decimal point under any locale, and no hexadecimal.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::general);
    if (error != std::errc() || end == text.data() || !std::isfinite(x))
        return std::nullopt;
    const std::string_view rest = withoutBlanks(std::string_view(end, static_cast<std::size_t>(text.data() + text.size() - end)));
    if (rest.empty())
        return x;

    const Unit unit = parameters()[static_cast<std::size_t>(index)].unit;
    const bool hertz = unit == Unit::cutoffHz || unit == Unit::lfoAHz;
    if (hertz && sameLetters(rest, "kHz"))
        x *= 1000.0;
    else if (!sameLetters(rest, unitText(unit)))
        return std::nullopt;
    switch (unit)
    {
        case Unit::semitones: return (x + 24.0) / 48.0;
        case Unit::cents: return (x + 40.0) / 80.0;
        case Unit::cutoffHz:
            if (!(x > 0.0))
                return std::nullopt;
            return cutoffControl(x);
        case Unit::lfoAHz:
            if (!(x > 0.0))
                return std::nullopt;
            return lfoAControl(x);
        case Unit::beatMultiple:
            if (!(x > 0.0))
                return std::nullopt;
            // The panel shows only powers of two, and rounds the control to them: the nearest,
            // so that "0.062x", which is 1/16 rounded, is the lowest step and not below it.
            return (std::round(std::log2(x)) + 4.0) / 8.0;
        case Unit::echoMs: return (x - 35.0) / 910.0;
        case Unit::percent: break;
    }
    return x / 100.0;
}
} // namespace tq
