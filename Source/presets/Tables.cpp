#include "presets/Tables.h"

namespace tq
{
const std::array<const char*, 32> names {
    "FORM A", "FORM B", "INTERVALL", "FIN", "BALANS", "SUB", "BRUS", "GLID",
    "FM", "RING", "VIK", "DRIV", "FILTER", "RES", "LP / BP", "RETUR",
    "ATTACK", "DECAY", "HÅLL", "SLÄPP", "ANSLAG", "PULS", "LFO A", "LFO B",
    "DRIFT", "EKO TID", "EKO FB", "EKO MIX", "BREDD", "NIVÅ", "X", "Y",
};

const std::array<const char*, 8> sources { "LFO A", "LFO B", "S & H", "ENV", "VEL", "MOD", "X", "Y" };

const std::array<const char*, 8> targets { "TON", "FORM", "FM", "VIK", "FILT", "RES", "RET", "PAN" };

const std::array<const char*, 8> presets {
    "01   Nattpass", "02   Syrabad", "03   Magnetfält", "04   Torrdocka",
    "05   Ljusbåge", "06   Djupström", "07   Kallstart", "08   Efterglöd",
};

const std::array<const char*, 1> family { "Arvik" };

const std::array<const char*, 8> colourName { "Gryning", "Rost", "Skymning", "Eld", "Is", "Glas", "Djup", "Gnista" };

const std::array<const char*, 2> category { "Original", "Subbas" };

const std::array<const char*, 2> categoryEn { "Original", "Sub bass" };
} // namespace tq
