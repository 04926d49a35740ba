/*
 * Resolves the names and numbers a person types into preset and parameter indices. Typed text and
 * table names both go through searchKey, so case, blanks and Latin accents never decide a match.
 * parameterNamed then wants an equal key, while presetNamed tries a number, a whole name and last
 * a part of a name. Text that resolves to nothing, or to several presets, ends in a Failure.
 */
#include "Names.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "Failure.h"
#include "Parameters.h"
#include "presets/Sound.h"

namespace render
{
namespace
{
// U+00C0 to U+017F, the accented Latin letters of Western and Central European languages: the
// base letter of each, '*' where it stands for two letters and '.' for a sign left as it is.
constexpr std::string_view latinBase = "AAAAAA*CEEEEIIIIDNOOOOO.OUUUUY**"
                                       "AAAAAA*CEEEEIIIIDNOOOOO.OUUUUY*Y"
                                       "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGG"
                                       "GGGGHHHHIIIIIIIIII**JJKKKLLLLLLL"
                                       "LLLNNNNNNNNNOOOOOO**RRRRRRSSSSSS"
                                       "SSTTTTTTUUUUUUUUUUUUWWYYYZZZZZZS";
// Subtracted from a code point to index latinBase: U+00F6 gives 0xf6 - 0xc0 = 54, an 'O'.
constexpr char32_t latinFirst = 0xc0;

// Every '*' in latinBase needs a case here; without one the default would drop the letter from the
// key.
const char* twoLetters(char32_t c)
{
    switch (c)
    {
        case 0xc6:
        case 0xe6: return "AE";
        case 0xde:
        case 0xfe: return "TH";
        case 0xdf: return "SS";
        case 0x132:
        case 0x133: return "IJ";
        case 0x152:
        case 0x153: return "OE";
        default: return "";
    }
}

// The code point of the two-byte UTF-8 sequence at text[i], or 0 if there is none there.
char32_t twoByteCharacter(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length test comes before text[i + 1] is read, so a lead byte at the very end gives 0.
    if ((lead & 0xe0) != 0xc0 || i + 1 >= text.size())
        return 0;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xc0) != 0x80)
        return 0;
    // Five bits of the lead and six of the next byte: 0xc3 0xb6 gives 0xc0 | 0x36 = 0xf6.
    return static_cast<char32_t>(((lead & 0x1f) << 6) | (next & 0x3f));
}

} // namespace

std::string searchKey(std::string_view text)
{
    std::string key;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // toupper is undefined for negative values, which a plain char above 0x7f may have.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t')
            continue;
        if (c < 0x80)
        {
            key += static_cast<char>(std::toupper(c));
            continue;
        }
        const char32_t point = twoByteCharacter(text, i);
        // Combining diacritical marks, as in decomposed text ("o" followed by U+0308), go.
        if (point >= 0x300 && point < 0x370)
        {
            ++i;
            continue;
        }
        if (point >= latinFirst && point < latinFirst + latinBase.size())
        {
            const char base = latinBase[point - latinFirst];
            if (base != '.')
            {
                key += base == '*' ? twoLetters(point) : std::string(1, base);
                ++i;
                continue;
            }
        }
        // Reached by '.' signs and by bytes outside both ranges. Only one byte is copied; the rest
        // of its sequence follows in later rounds.
        key += static_cast<char>(c);
    }
    return key;
}

std::string bareName(int preset)
{
    const std::string name(presetName(preset));
    const auto start = name.find_first_not_of("0123456789 ");
    // A name of only digits and spaces is kept whole, not cut to nothing.
    return start == std::string::npos ? name : name.substr(start);
}

int parameterNamed(const std::string& name)
{
    const std::string wanted = searchKey(name);
    const auto& table = tq::parameters();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!wanted.empty()
            && (searchKey(table[i].id) == wanted || searchKey(table[i].name) == wanted || searchKey(table[i].english) == wanted))
            return static_cast<int>(i);
    throw Failure("unknown parameter '" + name + "' (see --list for ids and names)");
}

int presetNamed(const std::string& text)
{
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // strtol also stops at the terminator of an empty text, hence the first test. Text with
    // anything after the digits, such as "3x", is looked up as a name.
    if (!text.empty() && *end == '\0')
    {
        // An overflowing number is refused here too, as strtol clamps it to the limits of long.
        if (n < 1 || n > 16)
            throw Failure("--preset " + text + " is outside 1 to 16");
        return static_cast<int>(n) - 1;
    }
    const std::string wanted = searchKey(text);
    // An empty key would be found inside every name below.
    if (wanted.empty())
        throw Failure("--preset needs a number or a name (see --list-presets)");
    // A whole name first: a name that is also a part of a longer one still finds its own preset.
    for (int i = 0; i < 16; ++i)
        if (searchKey(presetName(i)) == wanted || searchKey(bareName(i)) == wanted)
            return i;
    std::vector<int> candidates;
    for (int i = 0; i < 16; ++i)
        if (searchKey(bareName(i)).find(wanted) != std::string::npos)
            candidates.push_back(i);
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        throw Failure("no preset named '" + text + "' (see --list-presets)");
    std::string list;
    // Shows numbers from 1, so a listed number can be typed back.
    for (const int i : candidates)
        list += (list.empty() ? "" : ", ") + std::to_string(i + 1) + " " + bareName(i);
    throw Failure("the preset name '" + text + "' fits " + std::to_string(candidates.size()) + " presets: " + list
                  + "; give more of the name or its number");
}
} // namespace render
