// The LV2 entry points the host loads. The framework's LV2 client provides the plug-in and its
// editor; its own descriptor functions are renamed at compile time (CMakeLists.txt) and the
// ones exported here hand the host a copy of its descriptors whose entry points check what the
// host passes before the client sees it, and catch what the client throws, so that nothing a
// host hands over can throw across the C interface or take the host down:
//   instantiate    refuses a sample rate or a feature set the client cannot run with
//   run            gives the client its atom input without the events it would misread and
//                  without MIDI, which the processor reads from the host's buffer itself, and
//                  hands the host's notify buffer only whole events that fit
//                  (formats/lv2/Events.h); with a required port unconnected it outputs silence
//                  and changes nothing
//   state restore  passes a StateString text to the client's decoder only when it is readable
//                  (formats/lv2/StateText.h); any other text changes nothing. A readable text
//                  is what the client restores even when the state also names a program, which
//                  the client would otherwise take instead (OVRA has one, which is no sound)
//   extension data answers a null URI with nothing instead of passing it to strcmp
// Those, state save and the editor's instantiate catch every exception but the one glibc
// unwinds a cancelled thread with, which must go on or glibc aborts the process; run holds a
// cancel of its thread back until the client's block is done (see run). connect_port,
// activate, deactivate and cleanup pass straight through: the client does nothing there that
// can throw or that depends on what the host passes.
//
// Each instance is a record of ours around the client's; the editor's descriptor hands the
// client's own instance on to its editor, which reaches the processor through it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <cxxabi.h>
#include <pthread.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "Plugin.h"
#include "formats/lv2/Editors.h"
#include "formats/lv2/Events.h"
#include "formats/lv2/StateText.h"

extern "C" const LV2_Descriptor* ovra_client_lv2_descriptor(std::uint32_t index);
extern "C" const LV2UI_Descriptor* ovra_client_lv2ui_descriptor(std::uint32_t index);

namespace
{
// Every audio interface and offline renderer runs between these rates. Outside them, or when
// the rate is not a number, the client would still size its buffers and the two seconds of
// echo from it: a gigabyte at 64 MHz, and nothing that can play at all below 1 kHz.
constexpr double lowestRate = 1000.0;
constexpr double highestRate = 1536000.0;
// The client allocates its audio buffer for the announced maximum block at instantiation.
constexpr std::int64_t longestBlock = std::int64_t { 1 } << 20;
// Room for the objects of the atom input that the client reads (its MIDI goes to the processor
// without a copy): as much as the host's buffer, which then never holds more, when the host
// says how large that is. A host that does not say gets the room of one that announces 64 KiB;
// past that, and past 16 MiB, patch:Set and time:Position objects of a block could be left out.
constexpr std::int64_t leastSequenceBytes = 1 << 16;
constexpr std::int64_t mostSequenceBytes = 1 << 24;
// The client writes at most a patch:Set for each of the 96 parameters (72 bytes each) and a
// state:StateChanged to its notify sequence in a block: this is room for that, and for as much
// again waiting for a host whose buffer is too small for it.
constexpr std::size_t notifyBytes = 1 << 14;
constexpr std::size_t waitingBytes = 1 << 15;

// The client numbers the audio inputs (OVRA has none), then the audio outputs, then its atom
// input and its notify output; its dsp.ttl says the same.
constexpr std::uint32_t audioOutputs = 2;
constexpr std::uint32_t atomInput = audioOutputs;
constexpr std::uint32_t notifyOutput = atomInput + 1;

const LV2_Descriptor& client()
{
    static const LV2_Descriptor& descriptor = *ovra_client_lv2_descriptor(0);
    return descriptor;
}

const LV2_State_Interface* clientState()
{
    static const auto* state = static_cast<const LV2_State_Interface*>(client().extension_data(LV2_STATE__interface));
    return state;
}

struct Instance
{
    Instance(const LV2_URID_Map& map, std::int64_t sequenceBytes)
        : types(map),
          stateKey(map.map(map.handle, JucePlugin_LV2URI ":StateString")),
          programKey(map.map(map.handle, JucePlugin_LV2URI ":Program")),
          atomString(map.map(map.handle, LV2_ATOM__String)),
          clean(static_cast<std::size_t>(sequenceBytes) / sizeof(std::uint64_t)),
          notify(notifyBytes / sizeof(std::uint64_t)),
          waiting(waitingBytes / sizeof(std::uint64_t)),
          midi(types)
    {
        auto* none = reinterpret_cast<LV2_Atom_Sequence*>(waiting.data());
        none->atom = { sizeof(LV2_Atom_Sequence_Body), types.sequence };
    }

    LV2_Handle inner = nullptr;    // the client's instance
    Reactor* processor = nullptr;  // the client's processor
    guard::EventTypes types;
    LV2_URID stateKey;
    LV2_URID programKey;
    LV2_URID atomString;
    // Audio thread: the host's atom input and output buffers, as last connected.
    const LV2_Atom_Sequence* input = nullptr;
    LV2_Atom_Sequence* hostNotify = nullptr;
    std::array<float*, audioOutputs> outputs {};
    // Audio thread: the atom input as the client reads it, the client's notify output, and the
    // notifications that wait for room in the host's.
    std::vector<std::uint64_t> clean;
    std::vector<std::uint64_t> notify;
    std::vector<std::uint64_t> waiting;
    guard::HostMidi midi;
};

Instance& self(LV2_Handle handle)
{
    return *static_cast<Instance*>(handle);
}

// The first feature of this URI, as the client looks for it.
const LV2_Feature* feature(const LV2_Feature* const* features, const char* uri)
{
    for (auto f = features; *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}

// The first option of this key, read as the client reads a number (Bool or Int of 4 bytes,
// Long of 8, Float of 4, Double of 8); NaN when there is none.
double option(const LV2_Options_Option* options, const LV2_URID_Map& map, const char* key)
{
    const LV2_URID id = map.map(map.handle, key);
    for (auto o = options; o->value != nullptr; ++o)
    {
        if (o->key != id)
            continue;
        const auto is = [&](const char* type, std::uint32_t size) {
            return o->type == map.map(map.handle, type) && o->size == size;
        };
        if (is(LV2_ATOM__Int, 4) || is(LV2_ATOM__Bool, 4))
            return *static_cast<const std::int32_t*>(o->value);
        if (is(LV2_ATOM__Long, 8))
            return static_cast<double>(*static_cast<const std::int64_t*>(o->value));
        if (is(LV2_ATOM__Float, 4))
            return *static_cast<const float*>(o->value);
        if (is(LV2_ATOM__Double, 8))
            return *static_cast<const double*>(o->value);
        return std::nan("");
    }
    return std::nan("");
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    if (!(rate >= lowestRate && rate <= highestRate) || features == nullptr)
        return nullptr;
    for (auto f = features; *f != nullptr; ++f)
        if ((*f)->URI == nullptr)
            return nullptr;
    const auto* mapFeature = feature(features, LV2_URID__map);
    const auto* optionsFeature = feature(features, LV2_OPTIONS__options);
    if (mapFeature == nullptr || mapFeature->data == nullptr || optionsFeature == nullptr
        || optionsFeature->data == nullptr || feature(features, LV2_BUF_SIZE__boundedBlockLength) == nullptr)
        return nullptr;
    const auto& map = *static_cast<const LV2_URID_Map*>(mapFeature->data);
    if (map.map == nullptr)
        return nullptr;
    const auto* options = static_cast<const LV2_Options_Option*>(optionsFeature->data);
    const double block = option(options, map, LV2_BUF_SIZE__maxBlockLength);
    if (!(block >= 1.0 && block <= static_cast<double>(longestBlock)))
        return nullptr;
    const double sequence = option(options, map, LV2_BUF_SIZE__sequenceSize);
    const auto sequenceBytes = sequence >= static_cast<double>(leastSequenceBytes)
        ? static_cast<std::int64_t>(std::fmin(sequence, static_cast<double>(mostSequenceBytes)))
        : leastSequenceBytes;

    try
    {
        auto instance = std::make_unique<Instance>(map, sequenceBytes);
        {
            // Hosts may instantiate on several threads at once; the processor made between the
            // two takes is this instance's.
            static std::mutex making;
            const std::lock_guard<std::mutex> lock(making);
            Reactor::takeLastMade();
            instance->inner = client().instantiate(&client(), rate, bundle, features);
            instance->processor = Reactor::takeLastMade();
        }
        if (instance->inner == nullptr)
            return nullptr;
        if (instance->processor == nullptr)
        {
            client().cleanup(instance->inner);
            return nullptr;
        }
        client().connect_port(instance->inner, atomInput, instance->clean.data());
        client().connect_port(instance->inner, notifyOutput, instance->notify.data());
        return instance.release();
    }
    catch (abi::__forced_unwind&)
    {
        throw;  // the thread was cancelled: see above
    }
    catch (...)
    {
        return nullptr;
    }
}

void connect(LV2_Handle handle, std::uint32_t port, void* data)
{
    auto& instance = self(handle);
    // The client reads and writes atoms in buffers of ours only.
    if (port == atomInput)
        instance.input = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == notifyOutput)
        instance.hostNotify = static_cast<LV2_Atom_Sequence*>(data);
    else
    {
        if (port < audioOutputs)
            instance.outputs[port] = static_cast<float*>(data);
        client().connect_port(instance.inner, port, data);
    }
}

// A block that cannot be played: silence on the connected outputs and an empty notify sequence.
void silence(Instance& instance, std::uint32_t frames)
{
    for (float* output : instance.outputs)
        if (output != nullptr)
            std::fill(output, output + frames, 0.0f);
    if (auto* notify = instance.hostNotify)
    {
        const bool room = notify->atom.size >= sizeof(LV2_Atom_Sequence);
        notify->atom = { room ? std::uint32_t { sizeof(LV2_Atom_Sequence_Body) } : 0, instance.types.sequence };
        if (room)
            notify->body = { 0, 0 };
    }
}

void runClient(LV2_Handle handle, std::uint32_t frames)
{
    auto& instance = self(handle);
    const LV2_Atom_Sequence* input = instance.input;
    // Without its audio, atom input or notify buffer a block cannot be played or reported.
    if (input == nullptr || instance.hostNotify == nullptr
        || std::find(instance.outputs.begin(), instance.outputs.end(), nullptr) != instance.outputs.end())
    {
        silence(instance, frames);
        return;
    }
    auto* clean = reinterpret_cast<LV2_Atom_Sequence*>(instance.clean.data());
    auto* written = reinterpret_cast<LV2_Atom_Sequence*>(instance.notify.data());
    const bool sequence = input->atom.type == instance.types.sequence;
    try
    {
        if (sequence)
            guard::copyClientEvents(*input, instance.types, clean,
                                    static_cast<std::uint32_t>(instance.clean.size() * sizeof(std::uint64_t)));
        else
        {
            clean->atom = { sizeof(LV2_Atom_Sequence_Body), instance.types.sequence };
            clean->body = { 0, 0 };
        }
        instance.midi.begin(sequence ? input : nullptr, frames);
        // The client takes the header's size for the room it may write in.
        written->atom = { static_cast<std::uint32_t>(notifyBytes), 0 };
        instance.processor->readMidiFrom(&instance.midi);
        client().run(instance.inner, frames);
        instance.processor->readMidiFrom(nullptr);
        guard::deliverNotifications(*written, reinterpret_cast<LV2_Atom_Sequence*>(instance.waiting.data()),
                                    static_cast<std::uint32_t>(waitingBytes), instance.hostNotify,
                                    instance.types.sequence);
    }
    catch (...)
    {
        // Nothing the client does in run is known to throw; should it, this block is silent.
        instance.processor->readMidiFrom(nullptr);
        silence(instance, frames);
    }
}

// The client's run, with this thread not to be cancelled inside it. A JACK host ends its audio
// thread with an asynchronous pthread_cancel when it deactivates; landing in the client's code,
// in a destructor or a catch, the cancel would abort the process. One that came meanwhile takes
// effect here as the cancel type is set back, after the block. Nothing in this function may
// need destroying, so that the thread unwinds through it.
void run(LV2_Handle handle, std::uint32_t frames)
{
    int state = PTHREAD_CANCEL_ENABLE;
    int type = PTHREAD_CANCEL_DEFERRED;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
    runClient(handle, frames);
    // State first: setting the type back to asynchronous acts on a pending cancel, re-enabling
    // alone does not.
    pthread_setcancelstate(state, nullptr);
    pthread_setcanceltype(type, nullptr);
}

void activate(LV2_Handle handle)
{
    client().activate(self(handle).inner);
}

void deactivate(LV2_Handle handle)
{
    client().deactivate(self(handle).inner);
}

void cleanup(LV2_Handle handle)
{
    client().cleanup(self(handle).inner);
    delete &self(handle);
}

// The StateString property as the host handed it to us, handed to the client again; every
// other property comes from the host.
struct Retrieved
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    LV2_URID key;
    const void* data;
    std::size_t size;
    std::uint32_t type;
    std::uint32_t flags;
    LV2_URID hidden;  // a property the client is not to see, or 0
};

const void* retrieveAgain(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                          std::uint32_t* flags)
{
    const auto& r = *static_cast<const Retrieved*>(handle);
    if (key == r.hidden)
        return nullptr;
    if (key != r.key)
        return r.retrieve(r.handle, key, size, type, flags);
    *size = r.size;
    *type = r.type;
    *flags = r.flags;
    return r.data;
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                         std::uint32_t flags, const LV2_Feature* const* features)
{
    auto& instance = self(handle);
    if (retrieve == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    try
    {
        Retrieved text { retrieve, state, instance.stateKey, nullptr, 0, 0, 0, 0 };
        text.data = retrieve(state, instance.stateKey, &text.size, &text.type, &text.flags);
        // A text the client cannot decode is rejected as a blob of the wrong size is: the
        // instance keeps everything it had. Other types the client refuses by itself.
        if (text.data != nullptr && text.type == instance.atomString)
        {
            if (!guard::readableStateText(static_cast<const char*>(text.data), text.size))
                return LV2_STATE_ERR_UNKNOWN;
            text.hidden = instance.programKey;
        }
        return clientState()->restore(instance.inner, retrieveAgain, &text, flags, features);
    }
    catch (abi::__forced_unwind&)
    {
        throw;  // the thread was cancelled: see above
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      std::uint32_t flags, const LV2_Feature* const* features)
{
    if (store == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    try
    {
        return clientState()->save(self(handle).inner, store, state, flags, features);
    }
    catch (abi::__forced_unwind&)
    {
        throw;  // the thread was cancelled: see above
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return clientState() != nullptr ? &state : nullptr;
    // The client's own extensions, among them the one its Turtle writer asks for at build time.
    return client().extension_data(uri);
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundle,
                           LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
    if (features == nullptr)
        return nullptr;
    try
    {
        // The host gives the editor our instance; the client's editor wants its own.
        std::vector<LV2_Feature> copies;
        for (auto f = features; *f != nullptr; ++f)
        {
            if ((*f)->URI == nullptr)
                return nullptr;
            copies.push_back(**f);
            if (std::strcmp((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*f)->data != nullptr)
                copies.back().data = self((*f)->data).inner;
        }
        std::vector<const LV2_Feature*> list;
        for (const auto& f : copies)
            list.push_back(&f);
        list.push_back(nullptr);
        giveEditorsSizeHints();
        const auto* clientUi = ovra_client_lv2ui_descriptor(0);
        return clientUi->instantiate(descriptor, pluginUri, bundle, write, controller, widget, list.data());
    }
    catch (abi::__forced_unwind&)
    {
        throw;  // the thread was cancelled: see above
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descriptor { client().URI, instantiate, connect, activate,
                                             run, deactivate, cleanup, extensionData };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index)
{
    const auto* clientUi = ovra_client_lv2ui_descriptor(index);
    if (clientUi == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor = [clientUi] {
        LV2UI_Descriptor d = *clientUi;
        d.instantiate = instantiateUi;
        return d;
    }();
    return &descriptor;
}
