// The built bundle as an LV2 host sees it: found through lilv from its Turtle alone,
// instantiated, driven through its atom input and saved and restored through its state interface.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <sord/sord.h>

#include "Lv2Host.h"
#include "presets/Sound.h"
#include "presets/Tables.h"
#include "support/ExpectedParameters.h"
#include "support/StateString.h"

namespace
{
// Parameters, presets and the state property are all addressed as this URI plus a colon and a
// suffix, such as ":r60" or ":preset7", so a change to it moves them all.
const std::string uri = OVRA_LV2_URI;
const std::string stateKey = uri + ":StateString";

// The install script points this at the installed bundle; CTest at the one in the build tree.
std::string bundleDir()
{
    // Read from the environment on each call. Only an unset variable falls back to the compiled-in
    // path.
    const char* dir = std::getenv("OVRA_BUNDLE");
    return dir != nullptr ? dir : OVRA_BUNDLE_DIR;
}

// Copies the strings out, so the result stays usable after the caller frees the nodes. As a set it
// compares without regard to order or repeats.
std::set<std::string> uris(const LilvNodes* nodes)
{
    std::set<std::string> result;
    LILV_FOREACH (nodes, i, nodes)
        result.insert(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    return result;
}

// All tests of the suite share one World, so what one test loads into it with
// lilv_world_load_resource is still there for those that run later. Instances are local to their
// test and are gone before the World is deleted.
class Bundle : public testing::Test
{
protected:
    static void SetUpTestSuite() { world = new lv2host::World({ bundleDir() }); }
    static void TearDownTestSuite()
    {
        delete world;
        world = nullptr;
    }
    const LilvPlugin* plugin() const { return world->require(uri); }

    // Returns the object of the first matching statement as a node the caller must free, or null
    // when there is none. Nodes from world->node() are different: the tests pass them around and
    // never free them.
    LilvNode* get(const LilvNode* subject, const char* predicate) const
    {
        return lilv_world_get(world->lilv(), subject, world->node(predicate), nullptr);
    }

    // Saves the instance and decodes its state string to bytes. A missing property gives an empty
    // vector, not a failure, so check the size before reading at an offset. The bytes hold an int
    // at 0, the preset number at 4, 96 floats from 8, the language at 392 (8 + 4 * 96) and the
    // editor width at 396, 400 in all.
    std::vector<std::uint8_t> blob(lv2host::Instance& instance) const
    {
        const auto properties = instance.storeProperties();
        const auto found = properties.find(stateKey);
        if (found == properties.end())
            return {};
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(found->second.type, LV2_ATOM__String);
        return statestring::decode(found->second.bytes);
    }

    static lv2host::World* world;
};

// Null until SetUpTestSuite runs. It is static because googletest sets the suite up before any
// fixture object exists.
lv2host::World* Bundle::world = nullptr;

TEST_F(Bundle, TurtleNamesThePluginByItsHttpsUri)
{
    std::ifstream manifest(bundleDir() + "/manifest.ttl");
    const std::string text { std::istreambuf_iterator<char>(manifest), std::istreambuf_iterator<char>() };
    // The angle brackets make this match the plug-in's whole URI and not merely the start of a
    // longer one, such as a preset's. An unreadable manifest gives empty text and fails here.
    EXPECT_NE(text.find("<" + uri + ">"), std::string::npos);
    // In Turtle a bare name in brackets is a relative reference, resolved against the file's own
    // location, so the URI would change with the install directory.
    EXPECT_EQ(text.find("<OVRA>"), std::string::npos);

    ASSERT_NE(world->find(uri), nullptr);
    EXPECT_TRUE(lilv_plugin_verify(plugin()));
    // The binary reports its own URI at instantiation; a mismatch with the Turtle makes
    // lilv refuse it.
    EXPECT_NO_THROW(lv2host::Instance(*world, plugin(), 48000.0, 256));
}

TEST_F(Bundle, IdentityClassAndFeatures)
{
    LilvNode* name = lilv_plugin_get_name(plugin());
    LilvNode* author = lilv_plugin_get_author_name(plugin());
    EXPECT_STREQ(lilv_node_as_string(name), "OVRA");
    EXPECT_STREQ(lilv_node_as_string(author), "zembrak");
    lilv_node_free(name);
    lilv_node_free(author);

    // The class belongs to lilv's world and is not freed, unlike the name and author nodes above,
    // which are the caller's.
    const LilvPluginClass* cls = lilv_plugin_get_class(plugin());
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(cls)), LV2_CORE__InstrumentPlugin);

    // The revision hangs on a release node and not on the plug-in itself, hence two lookups, the
    // second with the first one's result as its subject.
    LilvNode* release = get(lilv_plugin_get_uri(plugin()), "http://usefulinc.com/ns/doap#release");
    ASSERT_NE(release, nullptr);
    LilvNode* revision = get(release, "http://usefulinc.com/ns/doap#revision");
    ASSERT_NE(revision, nullptr);
    EXPECT_STREQ(lilv_node_as_string(revision), "1.0.0");
    lilv_node_free(revision);
    lilv_node_free(release);

    LilvNodes* required = lilv_plugin_get_required_features(plugin());
    // Compared as a whole set, since a host that lacks any required feature must refuse the
    // plug-in, so an extra one counts as a failure. The extension data below is only checked for
    // the state interface and may hold more.
    EXPECT_EQ(uris(required), (std::set<std::string> { LV2_URID__map, LV2_OPTIONS__options,
                                                        LV2_BUF_SIZE__boundedBlockLength }));
    lilv_nodes_free(required);
    LilvNodes* extensions = lilv_plugin_get_extension_data(plugin());
    EXPECT_EQ(uris(extensions).count(LV2_STATE__interface), 1u);
    lilv_nodes_free(extensions);
}

TEST_F(Bundle, StereoOutputBusAndMidiInput)
{
    LilvNode* audio = world->node(LV2_CORE__AudioPort);
    LilvNode* atom = world->node(LV2_ATOM__AtomPort);
    LilvNode* input = world->node(LV2_CORE__InputPort);
    LilvNode* output = world->node(LV2_CORE__OutputPort);
    // Counts the ports that have all the listed classes. The list is variadic and must end in
    // nullptr.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin(), audio, output, nullptr), 2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin(), audio, input, nullptr), 0u);

    LilvNode* group = get(lilv_plugin_get_uri(plugin()), LV2_PORT_GROUPS__mainOutput);
    ASSERT_NE(group, nullptr);
    LilvNode* groupName = get(group, LV2_CORE__name);
    ASSERT_NE(groupName, nullptr);
    EXPECT_STREQ(lilv_node_as_string(groupName), "Stereo");
    lilv_node_free(groupName);
    lilv_node_free(group);

    int midiInputs = 0;
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin()); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin(), i);
        // All three conditions are needed: an atom output fails the second, and an atom input that
        // does not declare MIDI fails the third.
        if (lilv_port_is_a(plugin(), port, atom) && lilv_port_is_a(plugin(), port, input)
            && lilv_port_supports_event(plugin(), port, world->node(LV2_MIDI__MidiEvent)))
            ++midiInputs;
    }
    EXPECT_EQ(midiInputs, 1);
}

TEST_F(Bundle, NinetySixParametersWithNamesRangesAndDefaults)
{
    const auto parameters = world->parameters(plugin());
    ASSERT_EQ(parameters.size(), 96u);
    std::set<int> seen;
    for (const auto& p : parameters)
    {
        const std::string prefix = uri + ":r";
        // rfind with position 0 can only match at the start, so this is a prefix test, and the
        // substr below is left with the index alone.
        ASSERT_EQ(p.uri.rfind(prefix, 0), 0u) << p.uri;
        const int index = std::stoi(p.uri.substr(prefix.size()));
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 96);
        // stoi accepts more than the plug-in may use: "07" and "7x" both parse as 7, but
        // rebuilding the URI gives ":r7", which differs from either.
        EXPECT_EQ(p.uri, prefix + std::to_string(index)) << "no leading zeros";
        seen.insert(index);
        EXPECT_EQ(p.label, expected::name(index)) << p.uri;
        EXPECT_EQ(p.minimum, expected::minimum(index)) << p.uri;
        EXPECT_EQ(p.maximum, 1.0f) << p.uri;
        EXPECT_NEAR(p.defaultValue, expected::defaultValue(index), 1e-6) << p.uri;
    }
    // With 96 parameters and every index within 0 to 95, 96 distinct values mean that none is
    // missing or repeated.
    EXPECT_EQ(seen.size(), 96u);
}

TEST_F(Bundle, X11EditorThatTheHostMayResize)
{
    LilvUIs* uis = lilv_plugin_get_uis(plugin());
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_TRUE(lilv_ui_is_a(ui, world->node(LV2_UI__X11UI)));
    const LilvNode* uiUri = lilv_ui_get_uri(ui);
    // Hosts read a UI's own description only when they are about to show it.
    lilv_world_load_resource(world->lilv(), uiUri);
    const std::string binary = lilv_node_as_uri(lilv_ui_get_binary_uri(ui));
    EXPECT_EQ(binary, lilv_node_as_uri(lilv_plugin_get_library_uri(plugin()))) << "one shared object";
    LilvNodes* optional = lilv_world_find_nodes(world->lilv(), uiUri, world->node(LV2_CORE__optionalFeature), nullptr);
    LilvNodes* required = lilv_world_find_nodes(world->lilv(), uiUri, world->node(LV2_CORE__requiredFeature), nullptr);
    // Resizing is optional, so a host without it can still show the editor. noUserResize must be
    // in neither list, as it would tell the host to keep the user from resizing.
    EXPECT_EQ(uris(optional).count(LV2_UI__resize), 1u);
    EXPECT_EQ(uris(optional).count(LV2_UI__noUserResize), 0u);
    EXPECT_EQ(uris(required).count(LV2_UI__noUserResize), 0u);
    lilv_nodes_free(optional);
    lilv_nodes_free(required);
    // Freed last, because ui and uiUri point into this collection.
    lilv_uis_free(uis);
}

TEST_F(Bundle, RunsBlocksAndIsSilentWithoutNotes)
{
    lv2host::Instance instance(*world, plugin(), 48000.0, 512);
    // Lengths from a single frame up to the 512 the instance was created for, with 300 as one that
    // is no power of two. The samples must be exactly zero, which a NaN would fail too.
    for (int block : { 512, 1, 300, 512 })
    {
        instance.run(block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ(instance.output(c)[i], 0.0f);
    }
}

TEST_F(Bundle, PatchSetReachesTheParameterAndStateCarriesItToAnotherInstance)
{
    lv2host::Instance first(*world, plugin(), 48000.0, 256);
    first.set(uri + ":r0", 0.9f);     // FORM A
    first.set(uri + ":r60", -0.25f);  // ENV > FILT
    // The values travel as events through the atom input, so a block has to run before save() can
    // see them.
    first.run(256);

    auto saved = first.save();
    // A host writes the state into its project file and reads it back on reopening.
    const std::string turtle = saved->turtle(*world);
    EXPECT_NE(turtle.find("StateString"), std::string::npos);
    auto reopened = lv2host::State::fromTurtle(*world, turtle);

    // Another sample rate and block length than the first instance, so the state must not depend
    // on either.
    lv2host::Instance second(*world, plugin(), 44100.0, 128);
    second.restore(*reopened);
    second.run(128);

    const auto bytes = blob(second);
    ASSERT_EQ(bytes.size(), 400u);
    EXPECT_EQ(statestring::readInt(bytes, 0), 2);
    EXPECT_FLOAT_EQ(statestring::readFloat(bytes, 8 + 4 * 0), 0.9f);
    // Parameter 60 lies at 8 + 4 * 60 = 248. Its negative value also shows that the sign survives
    // the trip through text.
    EXPECT_FLOAT_EQ(statestring::readFloat(bytes, 8 + 4 * 60), -0.25f);
    // A parameter that was never set must still hold its default, so the state did not spill into
    // its neighbour.
    EXPECT_FLOAT_EQ(statestring::readFloat(bytes, 8 + 4 * 1), expected::defaultValue(1));
}

TEST_F(Bundle, StateBlobRestoresPresetLanguageAndWidth)
{
    lv2host::Instance instance(*world, plugin(), 48000.0, 256);
    // Starts from what a fresh instance saves, so that all bytes not changed below are ones the
    // plug-in wrote itself.
    auto bytes = blob(instance);
    ASSERT_EQ(bytes.size(), 400u);
    bytes[4] = 9;                       // preset
    bytes[392] = 1;                     // English
    // The int is little-endian: 0x98 is 152, and 3 * 256 + 152 = 920.
    bytes[396] = 0x98, bytes[397] = 3;  // width 920
    const lv2host::Properties crafted { { stateKey, { LV2_ATOM__String, statestring::encode(bytes) } } };
    EXPECT_EQ(instance.restoreProperties(crafted), LV2_STATE_SUCCESS);

    // Saved anew from the instance, so this checks what it took over and not the bytes that were
    // handed in.
    const auto back = blob(instance);
    EXPECT_EQ(statestring::readInt(back, 4), 9);
    EXPECT_EQ(statestring::readInt(back, 392), 1);
    EXPECT_EQ(statestring::readInt(back, 396), 920);
}

// The sixteen presets in a host's own preset menu, as lilv-based hosts build it: each one the
// panel's menu names, and choosing one sets its sound and preset number and leaves the
// instance's language and editor width alone.
TEST_F(Bundle, HostPresetsAreTheSixteenSoundsWithThePanelsNames)
{
    LilvNodes* related = lilv_plugin_get_related(plugin(), world->node(LV2_PRESETS__Preset));
    std::map<std::string, std::string> labels;
    LILV_FOREACH (nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // The label can only be looked up once the preset's own description is loaded. The loaded
        // data stays in the world, and lilv_state_new_from_world below builds on it.
        lilv_world_load_resource(world->lilv(), preset);
        LilvNode* label = get(preset, "http://www.w3.org/2000/01/rdf-schema#label");
        // A preset without a label is kept with an empty one, so the count still holds and the
        // name comparison below reports it.
        labels[lilv_node_as_uri(preset)] = label != nullptr ? lilv_node_as_string(label) : "";
        lilv_node_free(label);
    }
    lilv_nodes_free(related);
    ASSERT_EQ(labels.size(), 16u);

    lv2host::Instance instance(*world, plugin(), 48000.0, 256);
    auto bytes = blob(instance);
    ASSERT_EQ(bytes.size(), 400u);
    bytes[392] = 1;                     // English
    bytes[396] = 0x98, bytes[397] = 3;  // width 920
    // Language and width are set before any preset is chosen, so that a preset that overwrote them
    // would show.
    ASSERT_EQ(instance.restoreProperties({ { stateKey, { LV2_ATOM__String, statestring::encode(bytes) } } }),
              LV2_STATE_SUCCESS);

    // From the last to the first, so that every preset changes the preset number.
    for (int n = 15; n >= 0; --n)
    {
        SCOPED_TRACE(n);
        // Preset URIs count from 1 while the stored number and the tables count from 0: n = 15 is
        // ":preset16" and is saved as 15.
        const std::string presetUri = uri + ":preset" + std::to_string(n + 1);
        EXPECT_EQ(labels[presetUri], presetName(n));
        // Hosts that show banks (jalv's menu) group them as the panel's two sub-menus do.
        LilvNode* bank = get(world->node(presetUri.c_str()), LV2_PRESETS__bank);
        ASSERT_NE(bank, nullptr);
        LilvNode* bankLabel = get(bank, "http://www.w3.org/2000/01/rdf-schema#label");
        ASSERT_NE(bankLabel, nullptr);
        // Eight presets to a bank: n = 7 gives category 0 and n = 8 gives category 1.
        EXPECT_STREQ(lilv_node_as_string(bankLabel), tq::category[static_cast<std::size_t>(n / 8)]);
        lilv_node_free(bankLabel);
        lilv_node_free(bank);
        LilvState* state = lilv_state_new_from_world(world->lilv(), world->mapFeature(), world->node(presetUri.c_str()));
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(lilv_state_get_label(state), std::string(presetName(n)).c_str());
        instance.restore(lv2host::State(state));
        instance.run(256);

        const auto back = blob(instance);
        ASSERT_EQ(back.size(), 400u);
        EXPECT_EQ(statestring::readInt(back, 4), n);
        const tq::Snapshot sound = tq::sound(n);
        for (std::size_t i = 0; i < sound.size(); ++i)
            EXPECT_NEAR(statestring::readFloat(back, 8 + 4 * i), sound[i], 1e-6f) << "parameter " << i;
        EXPECT_EQ(statestring::readInt(back, 392), 1) << "the language stays";
        EXPECT_EQ(statestring::readInt(back, 396), 920) << "the width stays";
    }
}

// Every range and default in the bundle's Turtle is a float literal, as the parameters are
// floats: a host that reads the literal's type otherwise gets an integer range. Each file of the
// bundle is read with sord on its own, every subject in it.
std::string text(const SordNode* node)
{
    return reinterpret_cast<const char*>(sord_node_get_string(node));
}

TEST(BundleTurtle, EveryRangeAndDefaultIsAFloatLiteral)
{
    // Turtle types a bare number by its spelling: 0.5 is a decimal, 5e-1 a double and 1 an
    // integer, so a maximum of one has to be written 1.0 to pass.
    const std::set<std::string> floats { "http://www.w3.org/2001/XMLSchema#decimal",
                                         "http://www.w3.org/2001/XMLSchema#double" };
    // Counted so that the test cannot pass by finding nothing: a predicate that no file uses reads
    // as 0 at the end and fails.
    std::map<std::string, int> found;  // per predicate, over all files
    for (const auto& entry : std::filesystem::directory_iterator(bundleDir()))
    {
        if (entry.path().extension() != ".ttl")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        // A file URI needs an absolute path, which canonical() gives. The URI is also the base
        // against which the file's relative references resolve.
        const std::string fileUri = "file://" + std::filesystem::canonical(entry.path()).string();
        SordWorld* world = sord_world_new();
        SordModel* model = sord_new(world, SORD_SPO, false);
        // The node only points at fileUri's characters, so that string must outlive it.
        SerdNode base = serd_node_from_string(SERD_URI, reinterpret_cast<const std::uint8_t*>(fileUri.c_str()));
        SerdEnv* env = serd_env_new(&base);
        SerdReader* reader = sord_new_reader(model, env, SERD_TURTLE, nullptr);
        ASSERT_EQ(serd_reader_read_file(reader, reinterpret_cast<const std::uint8_t*>(fileUri.c_str())), SERD_SUCCESS);
        for (const char* predicate : { LV2_CORE__minimum, LV2_CORE__maximum, LV2_CORE__default })
        {
            SordNode* property = sord_new_uri(world, reinterpret_cast<const std::uint8_t*>(predicate));
            // A null stands for anything: every subject, value and graph that has this predicate.
            SordIter* it = sord_search(model, nullptr, property, nullptr, nullptr);
            for (; !sord_iter_end(it); sord_iter_next(it))
            {
                const SordNode* subject = sord_iter_get_node(it, SORD_SUBJECT);
                const SordNode* value = sord_iter_get_node(it, SORD_OBJECT);
                const SordNode* type = sord_node_get_datatype(value);
                // A value without a datatype, such as a plain string or a URI, becomes the empty
                // string, which is not in the set and so fails.
                const std::string typeUri = type != nullptr ? text(type) : "";
                EXPECT_EQ(floats.count(typeUri), 1u)
                    << text(subject) << " " << predicate << " " << text(value) << " is typed <" << typeUri << ">";
                ++found[predicate];
            }
            sord_iter_free(it);
            sord_node_free(world, property);
        }
        // Freed from user to used: the reader refers to the environment and the model, and the
        // model's nodes live in the world, which goes last.
        serd_reader_free(reader);
        serd_env_free(env);
        sord_free(model);
        sord_world_free(world);
    }
    // All 96 parameters have all three, and so do the control ports.
    for (const char* predicate : { LV2_CORE__minimum, LV2_CORE__maximum, LV2_CORE__default })
        EXPECT_GE(found[predicate], 96) << predicate;
}

// The licence, as the repository's LICENSE gives it.
TEST_F(Bundle, DeclaresItsLicence)
{
    LilvNodes* licences = lilv_plugin_get_value(plugin(), world->node("http://usefulinc.com/ns/doap#license"));
    // Compared as a whole set, so a second licence beside this one fails as well as a missing one.
    EXPECT_EQ(uris(licences), std::set<std::string> { "https://spdx.org/licenses/GPL-3.0-only" });
    lilv_nodes_free(licences);
}

// The maintainer's e-mail address is left out rather than given as an empty URI, which hosts
// resolved to the bundle's own file.
TEST_F(Bundle, NoEmptyMaintainerAddress)
{
    LilvNode* email = lilv_plugin_get_author_email(plugin());
    // The message is evaluated only on failure, when the node is not null and has a string to
    // show.
    EXPECT_EQ(email, nullptr) << lilv_node_as_string(email);
    lilv_node_free(email);
    LilvNode* homepage = lilv_plugin_get_author_homepage(plugin());
    ASSERT_NE(homepage, nullptr);
    EXPECT_STREQ(lilv_node_as_uri(homepage), "https://zembrak.audio");
    lilv_node_free(homepage);
}
} // namespace
