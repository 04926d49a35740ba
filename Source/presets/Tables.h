#pragma once

#include <array>

// The instrument's own texts, UTF-8. The host always sees the Swedish names.
namespace tq
{
extern const std::array<const char*, 32> names;      // control names, parameters 0 to 31
extern const std::array<const char*, 8> sources;     // matrix rows
extern const std::array<const char*, 8> targets;     // matrix columns
extern const std::array<const char*, 8> presets;     // names of the hand-set presets 0 to 7
extern const std::array<const char*, 1> family;      // bank word of the generated presets
extern const std::array<const char*, 8> colourName;  // colour words of the generated presets
extern const std::array<const char*, 2> category;    // preset groups, Swedish
extern const std::array<const char*, 2> categoryEn;  // preset groups, English
} // namespace tq
