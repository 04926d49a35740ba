// ovra-bundle-presets on a bundle shaped as the framework writes it: what it makes of the Turtle,
// the same files when it runs again, and one clear error and no file touched for Turtle it cannot
// complete.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
// Runs the preset tool as a child process on a scratch bundle of two Turtle files and judges it by
// its exit status, its stderr and the files' text afterwards. The fixture writes the manifest, a
// test adds dsp.ttl and then calls run. The usable input goes through the tool twice, while each
// unusable one must leave both files as they were.
const std::string uri = OVRA_LV2_URI;

// A file that cannot be opened reads as empty text, so a missing result shows up as a failed
// comparison.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The temporary stream closes at the end of the statement, so the text is on disk before the tool
// starts.
void spit(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

const std::string manifest = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "\n<" + uri + ">\n\ta lv2:Plugin ;\n\tlv2:binary <libOVRA.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n"
                             "\n<" + uri + ":program0>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n"
                             "\trdfs:seeAlso <dsp.ttl> .\n";

// The framework's dsp.ttl in miniature: parameters with whole numbers written as integers, a
// control port with float literals, and the plug-in with its empty maintainer address.
std::string dsp(const std::string& minimum = "0")
{
    // The minimum goes into plug:r0 alone. The doap prefix has to stay the first line, because
    // withoutDoapPrefix cuts exactly that line.
    return "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix plug:  <" + uri + ":> .\n"
           "\nplug:r0\n\ta lv2:Parameter ;\n\tlv2:default 0.46 ;\n\tlv2:minimum " + minimum + " ;\n\tlv2:maximum 1 .\n"
           "\nplug:r32\n\ta lv2:Parameter ;\n\tlv2:default 0 ;\n\tlv2:minimum -1 ;\n\tlv2:maximum 1 .\n"
           "\n<" + uri + ">\n\ta lv2:InstrumentPlugin ;\n\tdoap:name \"OVRA\" ;\n"
           "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name \"zembrak\" ;\n\t\tfoaf:mbox <> ;\n\t] ;\n"
           "\tlv2:port [\n\t\tlv2:index 2 ;\n\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n\t] .\n";
}

class BundlePresets : public testing::Test
{
protected:
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp fills in the X's in place, so the name must be a writable array.
        char name[] = "/tmp/ovra-bundle-presets-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        spit(dir / "manifest.ttl", manifest);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The tool's exit status; what it printed on stderr goes to `errors`.
    int run(std::string& errors) const
    {
        // The log lies beside the folder, not in it, so the listing in the error test sees just
        // the bundle's own files.
        const fs::path log = dir.string() + ".stderr";
        const std::string command = std::string(OVRA_BUNDLE_PRESETS) + " '" + dir.string() + "' 2>'" + log.string() + "'";
        const int status = std::system(command.c_str());
        errors = slurp(log);
        fs::remove(log);
        // A tool ended by a signal gives -1, which matches neither expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(BundlePresets, WritesFloatLiteralsAndTheLicenceAndGivesTheSameFilesWhenRunAgain)
{
    spit(dir / "dsp.ttl", dsp());
    std::string errors;
    ASSERT_EQ(run(errors), 0) << errors;
    const std::string text = slurp(dir / "dsp.ttl");
    // Whole numbers gain a decimal point (0 becomes 0.0, -1 becomes -1.0), while 0.46 and the
    // port's float literals keep their text.
    for (const char* line : { "\tlv2:default 0.46 ;\n\tlv2:minimum 0.0 ;\n\tlv2:maximum 1.0 .\n",
                              "\tlv2:default 0.0 ;\n\tlv2:minimum -1.0 ;\n\tlv2:maximum 1.0 .\n",
                              "\t\tlv2:default 1.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n" })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    const std::string licensed = "<" + uri + ">\n\tdoap:license <https://spdx.org/licenses/GPL-3.0-only> ;\n";
    EXPECT_NE(text.find(licensed), std::string::npos) << text;
    EXPECT_EQ(text.find("foaf:mbox"), std::string::npos);
    const std::string presets = slurp(dir / "presets.ttl");
    EXPECT_NE(presets.find("<" + uri + ":preset16>"), std::string::npos);
    EXPECT_EQ(slurp(dir / "manifest.ttl").find(":program0>"), std::string::npos);

    // The second run starts from the first one's output, so a licence or preset added twice would
    // show here.
    const std::string before[] = { text, slurp(dir / "manifest.ttl"), presets };
    ASSERT_EQ(run(errors), 0) << errors;
    EXPECT_EQ(slurp(dir / "dsp.ttl"), before[0]);
    EXPECT_EQ(slurp(dir / "manifest.ttl"), before[1]);
    EXPECT_EQ(slurp(dir / "presets.ttl"), before[2]);
}

struct Unusable
{
    const char* name;
    std::string dsp;
    const char* message;
};

class UnusableTurtle : public BundlePresets, public testing::WithParamInterface<Unusable>
{
};

TEST_P(UnusableTurtle, GivesOneErrorAndTouchesNoFile)
{
    spit(dir / "dsp.ttl", GetParam().dsp);
    std::string errors;
    EXPECT_EQ(run(errors), 1);
    EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
    // The first line break must be the last character. Empty text would pass too, as both sides
    // are then npos, but the message check above has already failed it.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    EXPECT_EQ(slurp(dir / "dsp.ttl"), GetParam().dsp);
    EXPECT_EQ(slurp(dir / "manifest.ttl"), manifest);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path().filename() == "dsp.ttl" || entry.path().filename() == "manifest.ttl") << entry.path();
}

std::string withoutDoapPrefix()
{
    std::string text = dsp();
    return text.erase(0, text.find('\n') + 1);
}

// The prefix line holds the URI followed by a colon, so the bracketed form first matches at the
// plug-in's own subject. The 2 counts the brackets.
std::string withoutPlugin()
{
    std::string text = dsp();
    return text.replace(text.find("<" + uri + ">"), uri.size() + 2, "<" + uri + "/other>");
}

// The names become parts of the test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableTurtle,
    testing::Values(Unusable { "wordForARange", dsp("zero"), "not a number in \"lv2:minimum zero ;\"" },
                    Unusable { "twoPoints", dsp("0.5.1"), "not a number" },
                    Unusable { "noDoapPrefix", withoutDoapPrefix(), "does not declare @prefix doap:" },
                    Unusable { "noPlugin", withoutPlugin(), "does not describe <" OVRA_LV2_URI ">" }),
    [](const testing::TestParamInfo<Unusable>& c) { return std::string(c.param.name); });
} // namespace
