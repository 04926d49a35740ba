#pragma once

// The parameter table as the instrument promises it to hosts and shows it on the panel, written
// out independently of the table in the code, so that a test compares the two; the other tests
// take their expectations from the code's table.

#include <array>
#include <string>

namespace expected
{
inline const std::array<const char*, 32> controlNames {
    "FORM A", "FORM B", "INTERVALL", "FIN", "BALANS", "SUB", "BRUS", "GLID",
    "FM", "RING", "VIK", "DRIV", "FILTER", "RES", "LP / BP", "RETUR",
    "ATTACK", "DECAY", "HÅLL", "SLÄPP", "ANSLAG", "PULS", "LFO A", "LFO B",
    "DRIFT", "EKO TID", "EKO FB", "EKO MIX", "BREDD", "NIVÅ", "X", "Y",
};
inline const std::array<const char*, 8> sourceNames { "LFO A", "LFO B", "S & H", "ENV", "VEL", "MOD", "X", "Y" };
inline const std::array<const char*, 8> targetNames { "TON", "FORM", "FM", "VIK", "FILT", "RES", "RET", "PAN" };

// The panel's English captions.
inline const std::array<const char*, 32> controlNamesEn {
    "SHAPE A", "SHAPE B", "INTERVAL", "FINE", "BALANCE", "SUB", "NOISE", "GLIDE",
    "FM", "RING", "FOLD", "DRIVE", "CUTOFF", "RES", "LP / BP", "FEEDBACK",
    "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "ENV TIME", "PULSE", "LFO A", "LFO B",
    "DRIFT", "TIME", "ECHO FB", "ECHO MIX", "WIDTH", "LEVEL", "X", "Y",
};
inline const std::array<const char*, 8> targetNamesEn { "PITCH", "SHAPE", "FM", "FOLD", "CUT", "RES", "FB", "PAN" };

inline const std::array<float, 32> controlDefaults {
    0.46f, 0.21f, 0.5f, 0.56f, 0.32f, 0.28f, 0.03f, 0.18f, 0.13f, 0.04f, 0.12f, 0.27f, 0.39f, 0.45f, 0.08f, 0.23f,
    0.02f, 0.37f, 0.45f, 0.31f, 0.31f, 0.51f, 0.36f, 0.48f, 0.21f, 0.42f, 0.46f, 0.24f, 0.68f, 0.55f, 0.5f, 0.5f,
};

// The only matrix cells that are not 0 in a new instance.
struct Cell
{
    int index;
    float depth;
};
inline const std::array<Cell, 7> matrixDefaults { { { 33, 0.22f }, { 47, 0.35f }, { 60, 0.63f }, { 67, 0.18f },
                                                    { 74, 0.56f }, { 84, 0.56f }, { 94, 0.68f } } };

inline std::string name(int index)
{
    if (index < 32)
        return controlNames[static_cast<size_t>(index)];
    return std::string(sourceNames[static_cast<size_t>((index - 32) / 8)]) + " > "
         + targetNames[static_cast<size_t>(index % 8)];
}

inline std::string englishName(int index)
{
    if (index < 32)
        return controlNamesEn[static_cast<size_t>(index)];
    return std::string(sourceNames[static_cast<size_t>((index - 32) / 8)]) + " > "
         + targetNamesEn[static_cast<size_t>(index % 8)];
}

inline float minimum(int index) { return index < 32 ? 0.0f : -1.0f; }

inline float defaultValue(int index)
{
    if (index < 32)
        return controlDefaults[static_cast<size_t>(index)];
    for (const auto& cell : matrixDefaults)
        if (cell.index == index)
            return cell.depth;
    return 0.0f;
}
} // namespace expected
