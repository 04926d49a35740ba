// ovra-bundle-presets BUNDLE_DIR: completes the Turtle that the framework writes into the
// bundle. Hosts find the sixteen presets in their own preset menus: presets.ttl holds each as an
// LV2 preset, labelled as the panel's menu shows it and in the bank of its sub-menu there, whose
// state is a version 3 blob (the sound and its preset number, nothing of the instance's language
// or editor width) in the state property the framework's client reads. manifest.ttl lists them
// in place of the framework's one preset per host program, which for OVRA's single unnamed
// program was an empty entry that did nothing. dsp.ttl loses the maintainer's empty e-mail
// address, which hosts showed as the bundle's own path, gains the licence, and writes every
// range and default as a float literal. Running it again gives the same files.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/lv2/StateText.h"
#include "presets/Sound.h"
#include "presets/Tables.h"

namespace
{
const std::string uri = OVRA_LV2_URI;

std::string presetUri(int n) { return uri + ":preset" + std::to_string(n + 1); }

// The panel's menu holds the presets in two sub-menus of eight, "Original" and "Subbas"; hosts
// that show banks (jalv's menu does, sorted by their labels) get the same two groups.
constexpr int presetsPerBank = 8;
std::string bankUri(int n) { return uri + ":bank" + std::to_string(n / presetsPerBank + 1); }

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside the file and renamed over it, so that the bundle never holds half a file.
void write(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot replace " + path + ": " + std::strerror(errno));
}

std::string literal(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Version 3, little-endian as the plug-in reads it: int 3, int preset, the 96 values.
std::vector<std::uint8_t> blob(int n)
{
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    put(3);
    put(static_cast<std::uint32_t>(n));
    for (const float x : tq::sound(n))
    {
        std::uint32_t bits;
        std::memcpy(&bits, &x, 4);
        put(bits);
    }
    return bytes;
}

std::string presetsTurtle()
{
    std::string text = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    for (int n = 0; n < 16; ++n)
    {
        const auto bytes = blob(n);
        text += "\n<" + presetUri(n) + ">\n"
                "\ta pset:Preset ;\n"
                "\tlv2:appliesTo <" + uri + "> ;\n"
                "\trdfs:label " + literal(presetName(n)) + " ;\n"
                "\tpset:bank <" + bankUri(n) + "> ;\n"
                "\tstate:state [\n"
                "\t\t<" + uri + ":StateString> " + literal(guard::stateText(bytes.data(), bytes.size())) + "\n"
                "\t] .\n";
    }
    return text;
}

// The framework's manifest is paragraphs separated by blank lines; its presets go (and ours,
// when it runs again), ours follow.
std::string manifestTurtle(const std::string& framework)
{
    for (const char* prefix : { "@prefix lv2:", "@prefix pset:", "@prefix rdfs:" })
        if (framework.find(prefix) == std::string::npos)
            throw std::runtime_error(std::string("manifest.ttl does not declare ") + prefix);
    std::string text;
    std::size_t at = 0;
    while (at < framework.size())
    {
        std::size_t end = framework.find("\n\n", at);
        end = end == std::string::npos ? framework.size() : end + 2;
        const std::string paragraph = framework.substr(at, end - at);
        if (paragraph.find("a pset:Preset") == std::string::npos && paragraph.find("a pset:Bank") == std::string::npos)
            text += paragraph;
        at = end;
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
        text.pop_back();
    for (int n = 0; n < 16; n += presetsPerBank)
        text += "\n<" + bankUri(n) + ">\n"
                "\ta pset:Bank ;\n"
                "\trdfs:label " + literal(tq::category[static_cast<std::size_t>(n / presetsPerBank)]) + " .\n";
    for (int n = 0; n < 16; ++n)
        text += "\n<" + presetUri(n) + ">\n"
                "\ta pset:Preset ;\n"
                "\tlv2:appliesTo <" + uri + "> ;\n"
                "\trdfs:label " + literal(presetName(n)) + " ;\n"
                "\tpset:bank <" + bankUri(n) + "> ;\n"
                "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}

// The licence as the repository's LICENSE gives it: version 3 of the GPL, without "or later".
const std::string licence = "https://spdx.org/licenses/GPL-3.0-only";

bool isInteger(std::string_view text)
{
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A Turtle decimal (digits with a point) or double (with an exponent): what reads as a float.
bool isFloat(std::string_view text)
{
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const auto mantissa = text.substr(0, text.find_first_of("eE"));
    const auto point = mantissa.find('.');
    const bool digits = mantissa.find_first_not_of("0123456789.") == std::string_view::npos
                        && mantissa.find_first_of("0123456789") != std::string_view::npos;
    if (!digits || mantissa.find('.', point + 1) != std::string_view::npos)
        return false;
    if (mantissa.size() == text.size())
        return point != std::string_view::npos;
    auto exponent = text.substr(mantissa.size() + 1);
    return isInteger(exponent);
}

// The framework writes a range or default that is a whole number as an integer literal
// ("lv2:minimum 0 ;"), which a host reading the literal's type takes for an integer range of a
// float parameter. The same number with ".0" is a decimal, which reads as a float.
std::string floatRange(const std::string& line)
{
    const auto start = line.find_first_not_of('\t');
    if (start == std::string::npos)
        return line;
    bool range = false;
    for (const std::string_view predicate : { "lv2:minimum ", "lv2:maximum ", "lv2:default " })
        range = range || line.compare(start, predicate.size(), predicate) == 0;
    if (!range)
        return line;
    const auto value = line.find(' ', start) + 1;
    const auto end = line.find(' ', value);
    const std::string number = line.substr(value, end == std::string::npos ? std::string::npos : end - value);
    if (isFloat(number))
        return line;
    if (!isInteger(number))
        throw std::runtime_error("dsp.ttl: not a number in \"" + line.substr(start) + "\"");
    return line.substr(0, value) + number + ".0" + (end == std::string::npos ? "" : line.substr(end));
}

// The plug-in's own description gains the licence, as the first of its properties. The
// framework writes the maintainer's address even when it has none, as "foaf:mbox <>", which a
// host resolves to the bundle's own file; without an address the property goes.
std::string dspTurtle(const std::string& framework)
{
    const bool licensed = framework.find("doap:license") != std::string::npos;
    bool subjectFound = false;
    std::string text;
    std::istringstream lines(framework);
    for (std::string line; std::getline(lines, line);)
    {
        const auto start = line.find_first_not_of('\t');
        if (start != std::string::npos && line.substr(start) == "foaf:mbox <> ;")
            continue;
        text += floatRange(line) + "\n";
        if (line == "<" + uri + ">")
        {
            subjectFound = true;
            if (!licensed)
                text += "\tdoap:license <" + licence + "> ;\n";
        }
    }
    if (!licensed && framework.find("@prefix doap:") == std::string::npos)
        throw std::runtime_error("dsp.ttl does not declare @prefix doap:");
    if (!subjectFound)
        throw std::runtime_error("dsp.ttl does not describe <" + uri + ">");
    return text;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: ovra-bundle-presets BUNDLE_DIR\n", stderr);
        return 2;
    }
    const std::string bundle = argv[1];
    try
    {
        const std::string manifest = manifestTurtle(read(bundle + "/manifest.ttl"));
        const std::string dsp = dspTurtle(read(bundle + "/dsp.ttl"));
        write(bundle + "/presets.ttl", presetsTurtle());
        write(bundle + "/dsp.ttl", dsp);
        write(bundle + "/manifest.ttl", manifest);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "ovra-bundle-presets: %s\n", e.what());
        return 1;
    }
    return 0;
}
