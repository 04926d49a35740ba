#pragma once

#include <string>
#include <string_view>

namespace render
{
// A name as people type it, for comparing: letters in upper case without their diacritics
// ("Djupström" and "djupstrom" give "DJUPSTROM", "NIVÅ" and "niva" "NIVA"), blanks left out
// ("Arvik/Eld" is "Arvik / Eld"). UTF-8 in and out; characters it does not know pass unchanged.
std::string searchKey(std::string_view text);

// Preset n's name without its number, as the menu shows it: "Djupström", "Arvik / Eld".
std::string bareName(int preset);

// The parameter index called `name`: its id (r12), its host name (FILTER, "LFO B > PAN") or its
// English name (CUTOFF), compared as search keys. Throws Failure naming where to look.
int parameterNamed(const std::string& name);

// The preset index, 0 to 15, for its number as the preset menu shows it (1 to 16) or its name:
// the whole name, the name without its number, or a part of it that only one preset has.
// Throws Failure for no such preset or, listing the candidates, for a part several presets have.
int presetNamed(const std::string& text);
} // namespace render
