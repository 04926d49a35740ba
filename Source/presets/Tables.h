#pragma once

#include <array>

// The preset bank's texts, UTF-8. (The parameters' names are in Parameters.h.)
namespace tq
{
extern const std::array<const char*, 8> presets;     // names of the hand-set presets 0 to 7
extern const std::array<const char*, 1> family;      // bank word of the generated presets
extern const std::array<const char*, 8> colourName;  // colour words of the generated presets
extern const std::array<const char*, 2> category;    // preset groups, Swedish
extern const std::array<const char*, 2> categoryEn;  // preset groups, English
} // namespace tq
