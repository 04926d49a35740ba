#pragma once

// A small LV2 host over lilv, for our tests, tools and benchmarks: it finds a plug-in from its
// Turtle as any lilv-based host does, instantiates it with the features the JUCE LV2 client
// requires, feeds its atom input (MIDI, patch:Set, time:Position), runs blocks and saves and
// restores state through the plug-in's state interface.
//
// Setup errors (no such bundle or plug-in, refused instantiation) throw std::runtime_error with
// a one-line message. Once an Instance exists, queuing events and run() allocate nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

namespace lv2host
{
// What the plug-in's Turtle says about one of its patch:writable parameters.
struct Parameter
{
    std::string uri;
    std::string label;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
};

// One lilv world with the LV2 schemas and either the given bundles or, when none are
// given, everything on LV2_PATH (the system's plug-ins included).
class World
{
public:
    explicit World(const std::vector<std::string>& bundleDirs = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The plug-in with this URI, or nullptr.
    const LilvPlugin* find(const std::string& uri) const;
    // The same, or throws naming what is missing.
    const LilvPlugin* require(const std::string& uri) const;

    std::vector<Parameter> parameters(const LilvPlugin* plugin) const;

    LilvWorld* lilv() const { return world; }
    LilvNode* node(const char* uri) const;  // owned by the world's node cache

    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    LilvWorld* world = nullptr;
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;  // uris[id - 1]
    LV2_URID_Map mapData {};
    LV2_URID_Unmap unmapData {};
    mutable std::unordered_map<std::string, LilvNode*> nodes;
};

// A saved plug-in state, as a host keeps it with its project.
class State
{
public:
    explicit State(LilvState* saved) : state(saved) {}
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    LilvState* lilv() const { return state; }
    // The state as a Turtle document, the way hosts write it to disk, and back.
    std::string turtle(World& world) const;
    static std::unique_ptr<State> fromTurtle(World& world, const std::string& turtle);

private:
    LilvState* state;
};

// One property of a plug-in's state: its type URI and its raw bytes.
struct Property
{
    std::string type;
    std::string bytes;
};
using Properties = std::map<std::string, Property>;  // keyed by property URI

// The host's atom buffers: how many bytes each holds and whether the input's size is announced
// to the plug-in (buf-size:sequenceSize) or left unsaid, as some hosts do.
struct AtomBuffers
{
    std::uint32_t inputBytes = 1u << 16;
    std::uint32_t outputBytes = 1u << 16;
    bool announced = true;
};

class Instance
{
public:
    // maxBlock is the bound announced to the plug-in; run() accepts up to bufferFrames
    // (at least maxBlock) so that a test can exceed the announced bound on purpose.
    Instance(World& world, const LilvPlugin* plugin, double sampleRate, int maxBlock,
             int bufferFrames = 0, const AtomBuffers& atoms = {});
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Events for the next run(), in non-decreasing frame order. False when the atom buffer
    // is full (the event is dropped).
    bool midi(int frame, const std::uint8_t* bytes, std::uint32_t size);
    bool midi(int frame, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    bool set(const Parameter& parameter, float value, int frame = 0);
    bool set(const std::string& parameterUri, float value, int frame = 0);
    bool set(LV2_URID parameter, float value, int frame = 0);  // mapped beforehand: allocates nothing
    bool tempo(double beatsPerMinute, int frame = 0);
    // Any atom, header first, copied as it is: a test may give a header that claims more
    // bytes than follow it, as a damaged host buffer would.
    bool atom(int frame, const void* atom, std::uint32_t bytes);
    // The same at any time a sequence can hold, inside the block or not.
    bool atomAt(std::int64_t frames, const void* atom, std::uint32_t bytes);

    // The control input with this symbol (the designated lv2:enabled, say), as the plug-in reads
    // it in the next run(); throws when there is none.
    float& control(const std::string& symbol);
    // The room the next runs' atom output buffer offers the plug-in, as its header's size
    // (at most the buffer's bytes less the header); the whole buffer by default.
    void offerOutput(std::uint32_t bodyBytes) { outputOffered = bodyBytes; }

    // Runs one block of `frames` samples with the queued events, then clears the queue. Work
    // the plug-in scheduled during the block is done right after it, in this thread, and the
    // responses are delivered before run() returns, as a host rendering offline does.
    void run(int frames);
    // How many pieces of work the plug-in has scheduled since it was instantiated.
    int workScheduled() const { return scheduledCount; }

    int outputs() const { return static_cast<int>(audioOut.size()); }
    const float* output(int channel) const { return audioOut[static_cast<size_t>(channel)].data(); }
    // The events the plug-in wrote on its atom output during the last run(), valid until the
    // next one: the JUCE client reports parameter changes made in its editor there, as patch:Set.
    const LV2_Atom_Sequence* outputEvents() const
    {
        return reinterpret_cast<const LV2_Atom_Sequence*>(atomOut.data());
    }

    // Through lilv, as hosts save and restore projects.
    std::unique_ptr<State> save();
    void restore(const State& state);

    // Straight through the plug-in's state interface, to see or craft the raw properties.
    // restoreProperties returns the interface's LV2_State_Status.
    Properties storeProperties();
    int restoreProperties(const Properties& properties);

    LilvInstance* lilv() const { return instance; }
    double sampleRate() const { return rate; }

private:
    void beginSequence();
    bool beginEvent(std::int64_t frames, std::uint32_t bodyBytes);
    void doScheduledWork();

    // Pieces of work (or responses) as [uint32 size][bytes, padded to 8], in preallocated room.
    struct WorkQueue
    {
        std::vector<std::uint64_t> room;
        std::uint32_t usedBytes = 0;
        bool push(std::uint32_t size, const void* data);
    };

    World& world;
    const LilvPlugin* plugin;
    double rate;
    int maxBlock;
    int bufferFrames;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audioOut;
    std::vector<std::vector<float>> audioIn;
    std::vector<float> controls;           // one per port; unused entries stay 0
    std::vector<std::uint64_t> atomIn;     // 8-byte aligned
    std::vector<std::uint64_t> atomOut;
    std::uint32_t atomInPort = UINT32_MAX;
    AtomBuffers atomBytes;
    std::uint32_t outputOffered = 0;

    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
    bool sequenceFull = false;

    struct Ids
    {
        LV2_URID midiEvent, atomFloat, atomInt, atomSequence, atomChunk;
        LV2_URID patchSet, patchProperty, patchValue;
        LV2_URID timePosition, timeBpm, timeSpeed;
        LV2_URID maxBlockLength, minBlockLength, nominalBlockLength, sequenceSize, sampleRate;
    } id {};

    std::int32_t minBlockValue = 1;
    std::int32_t maxBlockValue = 0;
    std::int32_t sequenceSizeValue = 0;
    float sampleRateValue = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Worker_Schedule schedule {};
    const LV2_Worker_Interface* worker = nullptr;
    WorkQueue requests;
    WorkQueue responses;
    int scheduledCount = 0;
    std::vector<LV2_Feature> featureStore;
    std::vector<const LV2_Feature*> features;
};
} // namespace lv2host
