/*
 * Holds the preset texts as constant arrays of string literals.
 */
#include "presets/Tables.h"

namespace tq
{
const std::array<const char*, 8> presets {
    "01   Nattpass", "02   Syrabad", "03   Magnetfält", "04   Torrdocka",
    "05   Ljusbåge", "06   Djupström", "07   Kallstart", "08   Efterglöd",
};

const std::array<const char*, 1> family { "Arvik" };

// Order matters: preset 8 takes the first word and preset 15 the last.
const std::array<const char*, 8> colourName { "Gryning", "Rost", "Skymning", "Eld", "Is", "Glas", "Djup", "Gnista" };

const std::array<const char*, 2> category { "Original", "Subbas" };

const std::array<const char*, 2> categoryEn { "Original", "Sub bass" };
} // namespace tq
