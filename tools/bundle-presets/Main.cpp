// ovra-bundle-presets BUNDLE_DIR: completes the Turtle that the framework writes into the
// bundle. Hosts find the sixteen presets in their own preset menus: presets.ttl holds each as an
// LV2 preset, labelled as the panel's menu shows it, whose state is a version 3 blob (the sound
// and its preset number, nothing of the instance's language or editor width) in the state
// property the framework's client reads. manifest.ttl lists them in place of the framework's
// one preset per host program, which for OVRA's single unnamed program was an empty entry that
// did nothing. dsp.ttl loses the maintainer's empty e-mail address, which hosts showed as the
// bundle's own path. Running it again gives the same files.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/lv2/StateText.h"
#include "presets/Sound.h"

namespace
{
const std::string uri = OVRA_LV2_URI;

std::string presetUri(int n) { return uri + ":preset" + std::to_string(n + 1); }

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
                "\tstate:state [\n"
                "\t\t<" + uri + ":StateString> " + literal(guard::stateText(bytes.data(), bytes.size())) + "\n"
                "\t] .\n";
    }
    return text;
}

// The framework's manifest is paragraphs separated by blank lines; its presets go, ours follow.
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
        if (paragraph.find("a pset:Preset") == std::string::npos)
            text += paragraph;
        at = end;
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
        text.pop_back();
    for (int n = 0; n < 16; ++n)
        text += "\n<" + presetUri(n) + ">\n"
                "\ta pset:Preset ;\n"
                "\tlv2:appliesTo <" + uri + "> ;\n"
                "\trdfs:label " + literal(presetName(n)) + " ;\n"
                "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}

// The framework writes the maintainer's address even when it has none, as "foaf:mbox <>",
// which a host resolves to the bundle's own file. Without an address the property goes.
std::string dspTurtle(const std::string& framework)
{
    std::string text;
    std::istringstream lines(framework);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of('\t') == std::string::npos || line.substr(line.find_first_not_of('\t')) != "foaf:mbox <> ;")
            text += line + "\n";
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
