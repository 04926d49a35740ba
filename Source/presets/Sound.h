#pragma once

#include <string_view>

#include "engine/Index.h"

namespace tq
{
// Preset n, 0 to 15, computed afresh on every call. Preset 0 is the parameter defaults.
Snapshot sound(int n);
} // namespace tq

// Display name of preset n, 0 to 15, UTF-8: "01   Nattpass", "009   Arvik / Gryning".
std::string_view presetName(int n);
