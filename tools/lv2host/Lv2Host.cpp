/*
 * Loads LV2 plug-ins through lilv and drives them block by block in the calling thread. A World
 * owns the lilv data and the table that turns URIs into numeric ids; each Instance keeps a
 * reference to its World, so the World must outlive it. Between blocks an Instance holds an open
 * atom sequence to which the event methods append. run() closes that sequence, runs the plug-in,
 * carries out the work it scheduled and opens a fresh sequence. State travels either through lilv
 * as a State or as raw properties straight from the plug-in's state interface.
 */
#include "Lv2Host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

namespace lv2host
{
namespace
{
// Room for each of the two work queues, counted with the 8-byte size slot in front of every item
// and the padding behind it.
constexpr std::uint32_t workCapacityBytes = 1u << 16;

std::string bundleUri(const std::string& dir)
{
    std::error_code error;
    const auto path = std::filesystem::canonical(dir, error);
    if (error || !std::filesystem::is_regular_file(path / "manifest.ttl", error))
        throw std::runtime_error("no LV2 bundle at " + dir + " (a folder with a manifest.ttl)");
    return "file://" + path.string() + "/";
}

std::vector<std::string> schemaBundles()
{
    // A root that does not exist sets the error code and gives an end iterator, so its loop simply
    // does not run.
    std::vector<std::string> result;
    std::error_code error;
    for (const char* root : { "/usr/lib/lv2", "/usr/local/lib/lv2" })
        for (const auto& entry : std::filesystem::directory_iterator(root, error))
        {
            // A folder without a manifest leaves the stream failed and the text empty, so it never
            // matches. The search wants the newline directly before the bracket, which a subject
            // at the start of a line has and an @prefix line does not.
            std::ifstream manifest(entry.path() / "manifest.ttl");
            const std::string text { std::istreambuf_iterator<char>(manifest), std::istreambuf_iterator<char>() };
            // LV2's own schema bundles describe resources in LV2's namespace; plug-in and
            // preset bundles only name it in their prefixes.
            if (text.find("\n<http://lv2plug.in/ns/") != std::string::npos)
                result.push_back("file://" + entry.path().string() + "/");
        }
    return result;
}

// Accepts integers as well as decimals, because Turtle may say 10 where 10.0 is meant. An absent
// node or one of another type, such as a string, gives the fallback.
float nodeFloat(const LilvNode* node, float fallback)
{
    if (node == nullptr)
        return fallback;
    return lilv_node_is_float(node) || lilv_node_is_int(node) ? lilv_node_as_float(node) : fallback;
}

// lilv asks the host for the values of control ports when it saves state, and hands them back
// when it restores; the JUCE client keeps everything in its state interface, so none matter.
const void* noPortValue(const char*, void*, std::uint32_t* size, std::uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}

void ignorePortValue(const char*, void*, const void*, std::uint32_t, std::uint32_t) {}
} // namespace

World::World(const std::vector<std::string>& bundleDirs)
    : world(lilv_world_new())
{
    // Both feature structs carry this object's address into C callbacks that cannot capture, so a
    // World has to stay where it was built; that is why copying is deleted.
    mapData.handle = this;
    mapData.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<World*>(handle)->map(uri);
    };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<World*>(handle)->unmap(urid);
    };

    // lilv_world_load_all also loads the specifications and plug-in classes it discovers, so this
    // path needs none of the steps below.
    if (bundleDirs.empty())
    {
        lilv_world_load_all(world);
        return;
    }
    std::vector<std::string> bundles;
    try
    {
        for (const auto& dir : bundleDirs)
            bundles.push_back(bundleUri(dir));
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the lilv world
        // has to be freed here. The node cache is still empty at this point.
        lilv_world_free(world);
        throw;
    }
    // The schemas (plug-in classes among them) come from the system's LV2 schema bundles,
    // which a host finds on its default path; the plug-ins come only from the bundles given.
    for (const auto& uri : schemaBundles())
        bundles.insert(bundles.begin(), uri);
    // The schema bundles were put in front of the given ones and are loaded first. The node only
    // carries the URI into the call and is freed straight after it.
    for (const auto& uri : bundles)
    {
        LilvNode* bundle = lilv_new_uri(world, uri.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    // These two calls work from what the bundle manifests declared, so they have to follow the
    // loop.
    lilv_world_load_specifications(world);
    lilv_world_load_plugin_classes(world);
}

World::~World()
{
    // The cached nodes were made in this world, so they are freed before it.
    for (auto& [uri, n] : nodes)
        lilv_node_free(n);
    lilv_world_free(world);
}

// Makes each URI node once and keeps it until the World is destroyed, so callers may use the
// result freely but must not free it. The cache is mutable, which lets const lookups fill it.
LilvNode* World::node(const char* uri) const
{
    auto found = nodes.find(uri);
    if (found != nodes.end())
        return found->second;
    LilvNode* made = lilv_new_uri(world, uri);
    nodes.emplace(uri, made);
    return made;
}

const LilvPlugin* World::find(const std::string& uri) const
{
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    return lilv_plugins_get_by_uri(all, node(uri.c_str()));
}

const LilvPlugin* World::require(const std::string& uri) const
{
    if (const LilvPlugin* plugin = find(uri))
        return plugin;
    throw std::runtime_error("no LV2 plug-in <" + uri + "> found");
}

// Asks the plug-in's data for every patch:writable object, then reads label and range from each of
// those subjects. The lilv collection and the nodes fetched here belong to this method; the
// returned Parameters hold copies and stay usable after both are freed.
std::vector<Parameter> World::parameters(const LilvPlugin* plugin) const
{
    std::vector<Parameter> result;
    // lilv reads a plug-in's own Turtle on first use; asking for its ports makes it do so.
    lilv_plugin_get_num_ports(plugin);
    LilvNodes* writable = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin),
                                                node(LV2_PATCH__writable), nullptr);
    LILV_FOREACH (nodes, i, writable)
    {
        const LilvNode* subject = lilv_nodes_get(writable, i);
        // Each call returns a node of its own, or null when the property is absent, and the loop
        // below frees them. The predicate node comes from the cache and is not freed.
        auto get = [&](const char* predicate) {
            return lilv_world_get(world, subject, node(predicate), nullptr);
        };
        Parameter p;
        p.uri = lilv_node_as_uri(subject);
        LilvNode* label = get("http://www.w3.org/2000/01/rdf-schema#label");
        LilvNode* minimum = get(LV2_CORE__minimum);
        LilvNode* maximum = get(LV2_CORE__maximum);
        LilvNode* fallback = get(LV2_CORE__default);
        p.label = label != nullptr ? lilv_node_as_string(label) : "";
        p.minimum = nodeFloat(minimum, 0.0f);
        p.maximum = nodeFloat(maximum, 1.0f);
        // Must come after p.minimum is set, as that is the fallback: a parameter with minimum 20
        // and no default starts at 20, one with neither at 0.
        p.defaultValue = nodeFloat(fallback, p.minimum);
        for (LilvNode* n : { label, minimum, maximum, fallback })
            lilv_node_free(n);
        result.push_back(std::move(p));
    }
    lilv_nodes_free(writable);
    return result;
}

// Ids are handed out in order of first use, starting at 1, because LV2 reserves 0 for no URID. The
// first URI becomes uris[0] with id 1, the second uris[1] with id 2; a URI seen before gets its
// earlier id.
LV2_URID World::map(const char* uri)
{
    auto found = ids.find(uri);
    if (found != ids.end())
        return found->second;
    uris.emplace_back(uri);
    const auto id = static_cast<LV2_URID>(uris.size());
    ids.emplace(uri, id);
    return id;
}

const char* World::unmap(LV2_URID urid) const
{
    // Id 0 and ids that were never handed out give null. The range test comes first because urid -
    // 1 would wrap round for 0.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

State::~State()
{
    lilv_state_free(state);
}

// The Turtle names types and keys by URI, and they are mapped again here, so text written with one
// World can be read with another whose ids differ. The returned State owns the lilv object and
// frees it.
std::unique_ptr<State> State::fromTurtle(World& world, const std::string& turtle)
{
    LilvState* state = lilv_state_new_from_string(world.lilv(), world.mapFeature(), turtle.c_str());
    if (state == nullptr)
        throw std::runtime_error("the saved state could not be read back");
    return std::make_unique<State>(state);
}

std::string State::turtle(World& world) const
{
    // lilv allocates the text, so it is copied into the result and released with lilv_free. A
    // failed conversion gives an empty string rather than an exception.
    char* text = lilv_state_to_string(world.lilv(), world.mapFeature(), world.unmapFeature(), state,
                                      "urn:ovra:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free(text);
    return result;
}

// The order matters: buffers, ids, options and work queues must be ready before the plug-in is
// instantiated, since it may read the options or schedule work during that call. Ports are
// connected next, and only then is the plug-in activated. The audio buffers take the larger of the
// two frame counts, so 512 with the default 0 gives 512, and 512 with 1024 gives 1024.
Instance::Instance(World& w, const LilvPlugin* p, double sampleRate, int maxBlockFrames, int bufferFrameCount,
                   const AtomBuffers& atoms)
    : world(w), plugin(p), rate(sampleRate), maxBlock(maxBlockFrames),
      bufferFrames(std::max(maxBlockFrames, bufferFrameCount)), atomBytes(atoms)
{
    // Whole 8-byte words, with room for at least the header.
    atomBytes.inputBytes = std::max<std::uint32_t>(8, atomBytes.inputBytes & ~7u);
    atomBytes.outputBytes = std::max<std::uint32_t>(8, atomBytes.outputBytes & ~7u);
    // An atom's size leaves out its own 8-byte header, so the default buffer of 65536 bytes offers
    // 65528.
    outputOffered = atomBytes.outputBytes - static_cast<std::uint32_t>(sizeof(LV2_Atom));
    id.midiEvent = world.map(LV2_MIDI__MidiEvent);
    id.atomFloat = world.map(LV2_ATOM__Float);
    id.atomInt = world.map(LV2_ATOM__Int);
    id.atomSequence = world.map(LV2_ATOM__Sequence);
    id.atomChunk = world.map(LV2_ATOM__Chunk);
    id.patchSet = world.map(LV2_PATCH__Set);
    id.patchProperty = world.map(LV2_PATCH__property);
    id.patchValue = world.map(LV2_PATCH__value);
    id.timePosition = world.map(LV2_TIME__Position);
    id.timeBpm = world.map(LV2_TIME__beatsPerMinute);
    id.timeSpeed = world.map(LV2_TIME__speed);
    id.maxBlockLength = world.map(LV2_BUF_SIZE__maxBlockLength);
    id.minBlockLength = world.map(LV2_BUF_SIZE__minBlockLength);
    id.nominalBlockLength = world.map(LV2_BUF_SIZE__nominalBlockLength);
    id.sequenceSize = world.map(LV2_BUF_SIZE__sequenceSize);
    id.sampleRate = world.map(LV2_PARAMETERS__sampleRate);
    lv2_atom_forge_init(&forge, world.mapFeature());

    maxBlockValue = maxBlock;
    sequenceSizeValue = static_cast<std::int32_t>(atomBytes.inputBytes);
    sampleRateValue = static_cast<float>(rate);
    const auto option = [](LV2_URID key, std::uint32_t size, LV2_URID type, const void* value) {
        return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, key, size, type, value };
    };
    // Each option points at a member of this object rather than holding the value, so those
    // members must live as long as the plug-in may read them. The entry with key 0 ends the list.
    options = {
        option(id.minBlockLength, sizeof(std::int32_t), id.atomInt, &minBlockValue),
        option(id.maxBlockLength, sizeof(std::int32_t), id.atomInt, &maxBlockValue),
        option(id.nominalBlockLength, sizeof(std::int32_t), id.atomInt, &maxBlockValue),
        option(id.sequenceSize, sizeof(std::int32_t), id.atomInt, &sequenceSizeValue),
        option(id.sampleRate, sizeof(float), id.atomFloat, &sampleRateValue),
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    // Index 3 is the sequenceSize entry, so inserting or reordering options above means changing
    // this index. It has to happen before options.data() is put into the feature list.
    if (!atomBytes.announced)
        options.erase(options.begin() + 3);
    requests.room.assign(workCapacityBytes / sizeof(std::uint64_t), 0);
    responses.room.assign(workCapacityBytes / sizeof(std::uint64_t), 0);
    schedule.handle = this;
    // Only copies the request into the queue, as the plug-in calls this from inside its run. The
    // count goes up even when the queue has no room and the request is refused. Work scheduled
    // outside run() waits for the next run().
    schedule.schedule_work = [](LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
        auto& self = *static_cast<Instance*>(handle);
        ++self.scheduledCount;
        return self.requests.push(size, data) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
    };
    featureStore = {
        { LV2_URID__map, world.mapFeature() },
        { LV2_URID__unmap, world.unmapFeature() },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
        { LV2_WORKER__schedule, &schedule },
    };
    // Pointers are taken only once featureStore is complete, because growing it could move its
    // elements. The null entry ends the array, which save and restore pass to the plug-in again
    // later.
    for (auto& f : featureStore)
        features.push_back(&f);
    features.push_back(nullptr);

    instance = lilv_plugin_instantiate(plugin, rate, features.data());
    if (instance == nullptr)
        throw std::runtime_error(std::string("the host could not instantiate <")
                                 + lilv_node_as_uri(lilv_plugin_get_uri(plugin)) + ">");
    worker = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

    LilvNode* audio = world.node(LV2_CORE__AudioPort);
    LilvNode* control = world.node(LV2_CORE__ControlPort);
    LilvNode* atom = world.node(LV2_ATOM__AtomPort);
    LilvNode* input = world.node(LV2_CORE__InputPort);
    LilvNode* output = world.node(LV2_CORE__OutputPort);
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once and never resized, because the plug-in keeps addresses of its elements and
    // control() hands out references to them. It is indexed by port number, so ports of other
    // kinds leave their entry unused.
    controls.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    atomIn.assign(atomBytes.inputBytes / sizeof(std::uint64_t), 0);
    atomOut.assign(atomBytes.outputBytes / sizeof(std::uint64_t), 0);
    audioOut.reserve(ports);
    audioIn.reserve(ports);

    for (std::uint32_t i = 0; i < ports; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (lilv_port_is_a(plugin, port, audio))
        {
            // Whatever is not an output counts as an input. The input buffers stay silent, as
            // nothing here writes to them after they are zeroed.
            auto& buffers = lilv_port_is_a(plugin, port, output) ? audioOut : audioIn;
            buffers.emplace_back(static_cast<size_t>(bufferFrames), 0.0f);
            lilv_instance_connect_port(instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a(plugin, port, atom))
        {
            // All atom inputs share one buffer and all atom outputs share the other, so every atom
            // input receives the same events.
            const bool isInput = lilv_port_is_a(plugin, port, input);
            if (isInput && atomInPort == UINT32_MAX)
                atomInPort = i;
            lilv_instance_connect_port(instance, i, isInput ? atomIn.data() : atomOut.data());
        }
        else if (lilv_port_is_a(plugin, port, control))
        {
            // lilv reports a missing default as NaN, which must not reach the plug-in as a control
            // value.
            controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port(instance, i, &controls[i]);
        }
        else
        {
            lilv_instance_connect_port(instance, i, nullptr);
        }
    }

    lilv_instance_activate(instance);
    // Opens the first sequence, so events can be queued before the first run().
    beginSequence();
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

// Starts the input buffer over and writes the sequence header, leaving its frame open. Everything
// forged after this adds to the sequence's size until run() pops the frame.
void Instance::beginSequence()
{
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(atomIn.data()), atomBytes.inputBytes);
    lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
    sequenceFull = false;
}

// Every event method calls this first and must then write exactly one atom whose body is no longer
// than bodyBytes. The frame time is already written when it returns true, so stopping there would
// corrupt the sequence.
bool Instance::beginEvent(std::int64_t frame, std::uint32_t bodyBytes)
{
    // Check the room first, so that a full buffer never holds half an event.
    const std::uint32_t needed = 8 + sizeof(LV2_Atom) + lv2_atom_pad_size(bodyBytes);
    // Fullness sticks until the next beginSequence: once one event is dropped, later ones are
    // refused too, even if they are small enough to fit. The assignment in the return sets the
    // flag and yields false.
    if (sequenceFull || forge.offset + needed > forge.size)
        return !(sequenceFull = true);
    lv2_atom_forge_frame_time(&forge, frame);
    return true;
}

bool Instance::midi(int frame, const std::uint8_t* bytes, std::uint32_t size)
{
    if (!beginEvent(frame, size))
        return false;
    // The header records the true size, 3 for a short message, while the write below pads the
    // buffer to the next multiple of 8.
    lv2_atom_forge_atom(&forge, size, id.midiEvent);
    lv2_atom_forge_write(&forge, bytes, size);
    return true;
}

bool Instance::midi(int frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    const std::uint8_t bytes[3] { status, data1, data2 };
    return midi(frame, bytes, 3);
}

// An object of two properties: (key, typed value) pairs after the object's id and type.
constexpr std::uint32_t twoPropertyObjectBytes = sizeof(LV2_Atom_Object_Body) + 2 * (8 + sizeof(LV2_Atom) + 8);

bool Instance::set(const std::string& parameterUri, float value, int frame)
{
    // Looking up the id builds a string, and a new URI also grows the World's tables, so code that
    // must not allocate should map the URI once and use the overload below.
    return set(world.map(parameterUri.c_str()), value, frame);
}

// Sends a patch:Set message naming the property and its new value. The value goes out as given,
// without being limited to the parameter's range.
bool Instance::set(LV2_URID parameter, float value, int frame)
{
    if (!beginEvent(frame, twoPropertyObjectBytes))
        return false;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, id.patchSet);
    lv2_atom_forge_key(&forge, id.patchProperty);
    lv2_atom_forge_urid(&forge, parameter);
    lv2_atom_forge_key(&forge, id.patchValue);
    lv2_atom_forge_float(&forge, value);
    lv2_atom_forge_pop(&forge, &object);
    return true;
}

bool Instance::set(const Parameter& parameter, float value, int frame)
{
    return set(parameter.uri, value, frame);
}

// Reports a transport rolling at normal speed with the given tempo. No bar or frame position is
// included.
bool Instance::tempo(double beatsPerMinute, int frame)
{
    if (!beginEvent(frame, twoPropertyObjectBytes))
        return false;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, id.timePosition);
    lv2_atom_forge_key(&forge, id.timeSpeed);
    lv2_atom_forge_float(&forge, 1.0f);
    lv2_atom_forge_key(&forge, id.timeBpm);
    lv2_atom_forge_float(&forge, static_cast<float>(beatsPerMinute));
    lv2_atom_forge_pop(&forge, &object);
    return true;
}

bool Instance::atom(int frame, const void* atom, std::uint32_t bytes)
{
    return atomAt(frame, atom, bytes);
}

bool Instance::atomAt(std::int64_t frame, const void* atom, std::uint32_t bytes)
{
    // The space check uses the bytes really given, not the size claimed in the atom's header, so a
    // false header cannot make the host write past its buffer. Fewer bytes than a header are
    // refused, which also keeps the subtraction from wrapping.
    if (bytes < sizeof(LV2_Atom) || !beginEvent(frame, bytes - static_cast<std::uint32_t>(sizeof(LV2_Atom))))
        return false;
    lv2_atom_forge_write(&forge, atom, bytes);
    return true;
}

// The reference leads to the very float the plug-in is connected to, so a value written here needs
// no further call and stays in force until it is changed. It is valid for as long as the Instance.
float& Instance::control(const std::string& symbol)
{
    LilvNode* name = lilv_new_string(world.lilv(), symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, name);
    lilv_node_free(name);
    if (port == nullptr || !lilv_port_is_a(plugin, port, world.node(LV2_CORE__ControlPort)))
        throw std::runtime_error("the plug-in has no control port \"" + symbol + "\"");
    return controls[lilv_port_get_index(plugin, port)];
}

void Instance::run(int frames)
{
    // The audio buffers hold bufferFrames samples, so a longer request is cut to that: 1000
    // becomes 512 when they hold 512. A negative count becomes 0, and the queued events are still
    // delivered.
    frames = std::clamp(frames, 0, bufferFrames);
    lv2_atom_forge_pop(&forge, &sequenceFrame);
    // The output port's buffer tells the plug-in how much room it has.
    auto* out = reinterpret_cast<LV2_Atom*>(atomOut.data());
    // Set again for every block, because the plug-in replaces this header with that of the
    // sequence it writes. The minimum keeps a larger offer from exceeding the real buffer.
    out->size = std::min<std::uint32_t>(outputOffered, atomBytes.outputBytes - sizeof(LV2_Atom));
    out->type = id.atomChunk;
    lilv_instance_run(instance, static_cast<std::uint32_t>(frames));
    doScheduledWork();
    beginSequence();
}

bool Instance::WorkQueue::push(std::uint32_t size, const void* data)
{
    const std::uint64_t capacity = room.size() * sizeof(std::uint64_t);
    // Has to come before the padding: a size close to the 32-bit limit would wrap to a small
    // number when rounded up and pass the second test.
    if (size > capacity)
        return false;
    // A 5-byte item takes 8 bytes for its size and 8 for its padded data, 16 in all. Giving the
    // size a full 8-byte slot keeps the data aligned to 8. doScheduledWork steps through the queue
    // by the same sum, so the two must change together.
    const std::uint32_t needed = sizeof(std::uint64_t) + lv2_atom_pad_size(size);
    if (usedBytes + needed > capacity)
        return false;
    auto* at = reinterpret_cast<std::uint8_t*>(room.data()) + usedBytes;
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof(std::uint64_t), data, size);
    usedBytes += needed;
    return true;
}

// Runs all requests first, collecting their responses, then delivers those responses, and calls
// end_run last, even when nothing was scheduled.
void Instance::doScheduledWork()
{
    if (worker == nullptr)
        return;
    LV2_Handle handle = lilv_instance_get_handle(instance);
    const auto respond = [](LV2_Worker_Respond_Handle self, std::uint32_t size, const void* data) {
        return static_cast<Instance*>(self)->responses.push(size, data) ? LV2_WORKER_SUCCESS
                                                                        : LV2_WORKER_ERR_NO_SPACE;
    };
    // Work scheduled by a response lands in the emptied request queue and waits for the next block.
    const auto each = [](WorkQueue& queue, auto&& use) {
        // The end is noted and the queue marked empty before the walk, so the bounds stay fixed
        // whatever the callbacks queue.
        const std::uint32_t end = queue.usedBytes;
        queue.usedBytes = 0;
        for (std::uint32_t at = 0; at < end;)
        {
            const auto* item = reinterpret_cast<const std::uint8_t*>(queue.room.data()) + at;
            std::uint32_t size = 0;
            std::memcpy(&size, item, sizeof size);
            use(size, item + sizeof(std::uint64_t));
            at += sizeof(std::uint64_t) + lv2_atom_pad_size(size);
        }
    };
    each(requests, [&](std::uint32_t size, const void* data) {
        if (worker->work != nullptr)
            worker->work(handle, respond, this, size, data);
    });
    each(responses, [&](std::uint32_t size, const void* data) {
        if (worker->work_response != nullptr)
            worker->work_response(handle, size, data);
    });
    if (worker->end_run != nullptr)
        worker->end_run(handle);
}

// lilv gets no folders for files, and the flags ask for plain, portable data only. The returned
// State owns the result.
std::unique_ptr<State> Instance::save()
{
    LilvState* state = lilv_state_new_from_instance(plugin, instance, world.mapFeature(), nullptr, nullptr,
                                                    nullptr, nullptr, noPortValue, nullptr,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                    features.data());
    if (state == nullptr)
        throw std::runtime_error("the plug-in's state could not be saved");
    return std::make_unique<State>(state);
}

void Instance::restore(const State& state)
{
    lilv_state_restore(state.lilv(), instance, ignorePortValue, nullptr, 0, features.data());
}
namespace
{
// What the state callbacks need, passed as their handle. It refers to locals of the calling
// method, so it is good only while that save or restore call is running.
struct PropertyAccess
{
    World& world;
    Properties& properties;
};

const LV2_State_Interface* stateInterface(LilvInstance* instance)
{
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (iface == nullptr)
        throw std::runtime_error("the plug-in has no state interface");
    return iface;
}
} // namespace

// Collects each property the plug-in stores, keyed by URI instead of by id so that it means the
// same in another World. The bytes are copied because the plug-in's pointer need only last for the
// callback; a key stored twice keeps the later value.
Properties Instance::storeProperties()
{
    Properties properties;
    PropertyAccess access { world, properties };
    const auto store = [](LV2_State_Handle handle, std::uint32_t key, const void* value, size_t size,
                          std::uint32_t type, std::uint32_t) -> LV2_State_Status {
        auto& a = *static_cast<PropertyAccess*>(handle);
        const char* typeUri = a.world.unmap(type);
        a.properties[a.world.unmap(key)] = { typeUri != nullptr ? typeUri : "",
                                             std::string(static_cast<const char*>(value), size) };
        return LV2_STATE_SUCCESS;
    };
    stateInterface(instance)->save(lilv_instance_get_handle(instance), store, &access,
                                   LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    return properties;
}

int Instance::restoreProperties(const Properties& given)
{
    // The pointers handed to the plug-in lead into this copy, which lives until its restore call
    // has returned.
    Properties properties = given;
    PropertyAccess access { world, properties };
    const auto retrieve = [](LV2_State_Handle handle, std::uint32_t key, size_t* size, std::uint32_t* type,
                             std::uint32_t* flags) -> const void* {
        auto& a = *static_cast<PropertyAccess*>(handle);
        const char* keyUri = a.world.unmap(key);
        auto found = keyUri != nullptr ? a.properties.find(keyUri) : a.properties.end();
        // Null tells the plug-in that the property is absent; size, type and flags are then left
        // untouched.
        if (found == a.properties.end())
            return nullptr;
        *size = found->second.bytes.size();
        *type = a.world.map(found->second.type.c_str());
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.bytes.data();
    };
    return stateInterface(instance)->restore(lilv_instance_get_handle(instance), retrieve, &access,
                                             LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}
} // namespace lv2host
