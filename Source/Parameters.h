#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Index.h"

// The instrument's 96 parameters: what each index is called, its range, its default and how
// the panel writes its value. The one table: the processor builds its host parameters from it,
// the panel its captions and value texts, the tools their lists. All texts are UTF-8; the host
// always sees the Swedish names.
namespace tq
{
// How the panel writes a value.
enum class Unit
{
    percent,       // nearest integer to 100 v, then "%"
    semitones,     // the oscillator interval, -24 to 24, then " st"
    cents,         // the fine tuning, -40 to 40, then " ct"
    cutoffHz,      // the filter cutoff at note 48, then " Hz"
    lfoAHz,        // LFO A's rate with two decimals, then " Hz"
    beatMultiple,  // LFO B's cycles per beat with three decimals, then "x"
    echoMs,        // the echo time, 35 to 945, then " ms"
};

// A panel control, parameters 0 to 31 (0 to 1).
struct Control
{
    const char* name;     // Swedish: the host's name, and the panel's caption in Swedish
    const char* english;  // the panel's caption in English
    float fallback;       // the default, which is the value in preset 0
    Unit unit;
};

inline constexpr std::array<Control, ix::controls> controls { {
    { "FORM A", "SHAPE A", 0.46f, Unit::percent },
    { "FORM B", "SHAPE B", 0.21f, Unit::percent },
    { "INTERVALL", "INTERVAL", 0.5f, Unit::semitones },
    { "FIN", "FINE", 0.56f, Unit::cents },
    { "BALANS", "BALANCE", 0.32f, Unit::percent },
    { "SUB", "SUB", 0.28f, Unit::percent },
    { "BRUS", "NOISE", 0.03f, Unit::percent },
    { "GLID", "GLIDE", 0.18f, Unit::percent },
    { "FM", "FM", 0.13f, Unit::percent },
    { "RING", "RING", 0.04f, Unit::percent },
    { "VIK", "FOLD", 0.12f, Unit::percent },
    { "DRIV", "DRIVE", 0.27f, Unit::percent },
    { "FILTER", "CUTOFF", 0.39f, Unit::cutoffHz },
    { "RES", "RES", 0.45f, Unit::percent },
    { "LP / BP", "LP / BP", 0.08f, Unit::percent },
    { "RETUR", "FEEDBACK", 0.23f, Unit::percent },
    { "ATTACK", "ATTACK", 0.02f, Unit::percent },
    { "DECAY", "DECAY", 0.37f, Unit::percent },
    { "HÅLL", "SUSTAIN", 0.45f, Unit::percent },
    { "SLÄPP", "RELEASE", 0.31f, Unit::percent },
    { "ANSLAG", "ENV TIME", 0.31f, Unit::percent },
    { "PULS", "PULSE", 0.51f, Unit::percent },
    { "LFO A", "LFO A", 0.36f, Unit::lfoAHz },
    { "LFO B", "LFO B", 0.48f, Unit::beatMultiple },
    { "DRIFT", "DRIFT", 0.21f, Unit::percent },
    { "EKO TID", "TIME", 0.42f, Unit::echoMs },
    { "EKO FB", "ECHO FB", 0.46f, Unit::percent },
    { "EKO MIX", "ECHO MIX", 0.24f, Unit::percent },
    { "BREDD", "WIDTH", 0.68f, Unit::percent },
    { "NIVÅ", "LEVEL", 0.55f, Unit::percent },
    { "X", "X", 0.5f, Unit::percent },
    { "Y", "Y", 0.5f, Unit::percent },
} };

// The matrix: rows are the modulation sources, named alike in both languages; columns are the
// targets. Cell (s, t) is parameter ix::cell(s, t), a depth from -1 to 1 shown in percent.
inline constexpr std::array<const char*, ix::sources> sources { "LFO A", "LFO B", "S & H", "ENV",
                                                                "VEL",   "MOD",   "X",     "Y" };

struct Column
{
    const char* name;     // Swedish: the host's name
    const char* english;  // the panel's column label in English
};

inline constexpr std::array<Column, ix::targets> columns { {
    { "TON", "PITCH" },
    { "FORM", "SHAPE" },
    { "FM", "FM" },
    { "VIK", "FOLD" },
    { "FILT", "CUT" },
    { "RES", "RES" },
    { "RET", "FB" },
    { "PAN", "PAN" },
} };

// The only cells that are not 0 in the default sound.
struct Route
{
    int index;
    float depth;
};

inline constexpr std::array<Route, 7> defaultRoutes { {
    { ix::cell(ix::src::lfoA, ix::dst::shape), 0.22f },
    { ix::cell(ix::src::lfoB, ix::dst::pan), 0.35f },
    { ix::cell(ix::src::env, ix::dst::cutoff), 0.63f },
    { ix::cell(ix::src::velocity, ix::dst::fold), 0.18f },
    { ix::cell(ix::src::wheel, ix::dst::fm), 0.56f },
    { ix::cell(ix::src::x, ix::dst::cutoff), 0.56f },
    { ix::cell(ix::src::y, ix::dst::feedback), 0.68f },
} };

// The Swedish names alone: the controls and the matrix columns.
inline constexpr std::array<const char*, ix::controls> names = [] {
    std::array<const char*, ix::controls> n {};
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i] = controls[i].name;
    return n;
}();

inline constexpr std::array<const char*, ix::targets> targets = [] {
    std::array<const char*, ix::targets> n {};
    for (std::size_t t = 0; t < n.size(); ++t)
        n[t] = columns[t].name;
    return n;
}();

// The default sound: every control's fallback and the default routes.
inline constexpr Snapshot defaults = [] {
    Snapshot v {};
    for (std::size_t i = 0; i < controls.size(); ++i)
        v[i] = controls[i].fallback;
    for (const Route& r : defaultRoutes)
        v[static_cast<std::size_t>(r.index)] = r.depth;
    return v;
}();

// Everything about one parameter index.
struct Parameter
{
    std::string id;       // "r0" to "r95"
    std::string name;     // the host's name: the control's, or "SOURCE > TARGET" in Swedish
    std::string english;  // the panel's caption in English
    float low, high;      // real range: 0 to 1 for the controls, -1 to 1 for the matrix
    float fallback;       // the default
    Unit unit;
};

// All of them, in index order; built on first use.
const std::array<Parameter, ix::count>& parameters();

// The index of the parameter called `name`: its id ("r12"), host name ("FILTER",
// "LFO B > PAN") or English caption ("CUTOFF", "LFO B > PAN"); -1 when none is.
int parameterIndex(std::string_view name);

// What the panel writes for parameter index at real value v: "803 Hz", "-12%", "0.062x".
// The decimal point is "." whatever the locale.
std::string valueText(int index, float v);

// The real value that value text stands for, the inverse of valueText: the text as the panel
// writes it ("395 Hz", "-12%", "0.250x", "-7 st"), where the unit's case and the blank before
// it are free, or a plain real value ("0.6"). Blanks around it are ignored. A value between the
// panel's steps ("395.5 Hz", "12.5%") gives the real value between them, except for LFO B's
// beat multiples, which the panel rounds to powers of two: the nearest. Empty when the text is
// neither form, names another parameter's unit, or names no value of that unit (0 Hz); the
// value may lie outside the parameter's range, which the caller checks.
std::optional<double> valueFromText(int index, std::string_view text);
} // namespace tq
