/*
 * Drives a VST3 plug-in directly through its COM-style interfaces, either one that JUCE already
 * hosts or one loaded from its bundle by Module. Stream is an in-memory stream for saving and
 * restoring state, which can also be told to fail or to claim a size other than its content.
 * Processor sends blocks to a component's audio side and keeps the output for inspection. The
 * order of calls matters: buses and setup come before activation, and objects made by a module
 * must be gone before the module is.
 */
#include "Raw.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vst3host
{
using namespace Steinberg;

// The size is taken from content because bytes has been moved from by then.
Stream::Stream(Bytes bytes, Fault f) : content(std::move(bytes)), size(static_cast<std::int64_t>(content.size())), fault(f) {}

// Lets the claimed size differ from the bytes held. With a larger size, read() fills the rest with
// zeros; with a smaller one, it stops early.
Stream Stream::ofSize(Bytes content, std::int64_t size)
{
    Stream s(std::move(content));
    s.size = size;
    return s;
}

// Each interface gets its own cast, because the two base parts of the object lie at different
// addresses. The caller receives a reference that it must release.
tresult PLUGIN_API Stream::queryInterface(const TUID id, void** object)
{
    if (FUnknownPrivate::iidEqual(id, IBStream::iid) || FUnknownPrivate::iidEqual(id, FUnknown::iid))
    {
        addRef();
        *object = static_cast<IBStream*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(id, ISizeableStream::iid))
    {
        addRef();
        *object = static_cast<ISizeableStream*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API Stream::read(void* buffer, int32 bytes, int32* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (fault == Fault::readFails || buffer == nullptr || bytes < 0)
        return kResultFalse;
    // Two limits apply: n is what the claimed size allows, stored is the part of it that content
    // really holds, and the remainder is zeroed. With 4 bytes held, a size of 10 and position 2, a
    // request for 20 gives n = 8: 2 stored bytes and 6 zeros. At or past the end n is 0, and the
    // call still succeeds.
    const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(bytes, size - position));
    const std::int64_t stored = std::max<std::int64_t>(0, std::min<std::int64_t>(n, static_cast<std::int64_t>(content.size()) - position));
    if (stored > 0)
        std::memcpy(buffer, content.data() + position, static_cast<std::size_t>(stored));
    if (n > stored)
        std::memset(static_cast<char*>(buffer) + stored, 0, static_cast<std::size_t>(n - stored));
    position += n;
    if (bytesRead != nullptr)
        *bytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API Stream::write(void* buffer, int32 bytes, int32* bytesWritten)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (buffer == nullptr || bytes < 0)
        return kResultFalse;
    // Content grows only when the write passes its end; after a seek beyond it, the resize fills
    // the gap with zeros. Writing in the middle overwrites in place and leaves the size alone.
    const auto end = static_cast<std::size_t>(position) + static_cast<std::size_t>(bytes);
    if (content.size() < end)
        content.resize(end);
    std::memcpy(content.data() + position, buffer, static_cast<std::size_t>(bytes));
    position = static_cast<std::int64_t>(end);
    size = std::max(size, position);
    if (bytesWritten != nullptr)
        *bytesWritten = bytes;
    return kResultOk;
}

tresult PLUGIN_API Stream::seek(int64 to, int32 mode, int64* result)
{
    if (fault == Fault::seekFails)
        return kResultFalse;
    // A mode that is neither set nor current counts from the end: with size 10, an offset of -4
    // leads to 6. A target before the start is refused and the position stays; one past the end is
    // allowed.
    const std::int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
    if (base + to < 0)
        return kResultFalse;
    position = base + to;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API Stream::tell(int64* where)
{
    if (where == nullptr)
        return kInvalidArgument;
    *where = position;
    return kResultOk;
}

tresult PLUGIN_API Stream::getStreamSize(int64& bytes)
{
    bytes = size;
    return kResultOk;
}

tresult PLUGIN_API Stream::setStreamSize(int64 bytes)
{
    if (bytes < 0)
        return kResultFalse;
    // Shrinking cuts the content, while growing changes only the size, and read() supplies zeros
    // for the difference. The position is not moved.
    size = bytes;
    content.resize(std::min<std::size_t>(content.size(), static_cast<std::size_t>(bytes)));
    return kResultOk;
}

// JUCE reaches the component through a visitor, whose VST3 callback runs only for a VST3 instance,
// so a null result means another format. No reference is added here: the pointer must not be used
// after the instance is gone.
Vst::IComponent* component(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            found = static_cast<Vst::IComponent*>(client.getIComponentPtr());
        }
        Vst::IComponent* found = nullptr;
    } visitor;
    instance.getExtensions(visitor);
    if (visitor.found == nullptr)
        throw std::runtime_error("the instance is not a VST3 plug-in");
    return visitor.found;
}

// An empty result can mean either that getState() failed or that the component wrote nothing.
Bytes state(Vst::IComponent* component)
{
    Stream out;
    if (component->getState(&out) != kResultOk)
        return {};
    return out.bytes();
}

// Reads from a copy of the bytes, starting at position 0, and hands back the plug-in's own result
// code.
tresult setState(Vst::IComponent* component, const Bytes& bytes)
{
    Stream in(bytes);
    return component->setState(&in);
}

Module::Module(const std::string& bundle)
{
    // For a bundle /a/Foo.vst3 this is /a/Foo.vst3/Contents/x86_64-linux/Foo.so. With RTLD_NOW,
    // unresolved symbols fail here and not in a later call.
    const std::string path = bundle + "/Contents/x86_64-linux/" + juce::File(bundle).getFileNameWithoutExtension().toStdString() + ".so";
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error("cannot open " + path + ": " + dlerror());
    using Entry = bool (*)(void*);
    using Factory = IPluginFactory* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<Factory>(dlsym(handle, "GetPluginFactory"));
    // The module entry must succeed before the factory is asked for. It is called last in the
    // condition, so only once both symbols are known to exist.
    if (entry == nullptr || getFactory == nullptr || !entry(handle))
        throw std::runtime_error(path + " has no VST3 module entry or factory");
    factory = owned(getFactory());
    if (factory == nullptr)
        throw std::runtime_error(path + " gives no factory");
}

// The order is fixed: the factory's code lives in the library, so it is released first, then the
// module's exit runs, and only then is the library closed. Components made from it must have been
// released earlier.
Module::~Module()
{
    factory = nullptr;
    using Exit = bool (*)();
    if (const auto exit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit")))
        exit();
    dlclose(handle);
}

// Returns the first audio effect class that can be instantiated, passing over one that fails.
// owned() takes over the reference createInstance() gave, without adding another.
IPtr<Vst::IComponent> Module::createComponent() const
{
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVstAudioEffectClass) != 0)
            continue;
        void* object = nullptr;
        if (factory->createInstance(info.cid, Vst::IComponent::iid, &object) == kResultOk && object != nullptr)
            return owned(static_cast<Vst::IComponent*>(object));
    }
    throw std::runtime_error("the factory makes no audio component");
}

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The events of one block: at most one note-on.
class Events : public Vst::IEventList
{
public:
    explicit Events(bool noteOn)
    {
        if (noteOn)
        {
            Vst::Event e {};
            e.busIndex = 0;
            e.sampleOffset = 0;
            e.type = Vst::Event::kNoteOnEvent;
            e.noteOn.channel = 0;
            e.noteOn.pitch = 57;
            e.noteOn.velocity = 0.8f;
            // -1 tells the plug-in that the host gives the note no id of its own.
            e.noteOn.noteId = -1;
            list.push_back(e);
        }
    }
    tresult PLUGIN_API queryInterface(const TUID id, void** object) override
    {
        if (FUnknownPrivate::iidEqual(id, Vst::IEventList::iid) || FUnknownPrivate::iidEqual(id, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The object lives on the stack of Processor::process(), so counting is left out and a release
    // can never delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(list.size()); }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount())
            return kInvalidArgument;
        e = list[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event& e) override
    {
        list.push_back(e);
        return kResultOk;
    }

private:
    std::vector<Vst::Event> list;
};
#pragma GCC diagnostic pop
} // namespace

// The audio side is another interface of the same component; the reference from the query is kept
// for as long as this object lives.
Processor::Processor(Vst::IComponent* component)
{
    void* object = nullptr;
    if (component->queryInterface(Vst::IAudioProcessor::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error("the component is no audio processor");
    processor = owned(static_cast<Vst::IAudioProcessor*>(object));
}

tresult Processor::setup(double sampleRate, int32 maxBlock, int32 precision)
{
    Vst::ProcessSetup s { Vst::kRealtime, precision, maxBlock, sampleRate };
    return processor->setupProcessing(s);
}

// Looks at the output of the latest process() call only, as each call refills the channels.
bool Processor::finite() const
{
    for (const auto& c : channels)
        for (float x : c)
            if (!std::isfinite(x))
                return false;
    return true;
}

tresult Processor::process(int32 frames, bool noteOn, int bufferFrames, bool withBuffers)
{
    // A negative bufferFrames means buffers as long as the block. Another value sizes them
    // independently, while the plug-in is still told frames.
    const auto room = static_cast<std::size_t>(std::max(0, bufferFrames < 0 ? frames : bufferFrames));
    // Zeroed each time, so that sound left from an earlier block cannot pass for new output.
    for (auto& c : channels)
        c.assign(room, 0.0f);
    float* pointers[2] = { channels[0].data(), channels[1].data() };
    Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = pointers;
    Events events(noteOn);
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numOutputs = 1;
    // Without buffers the output pointer is null although one output bus is still announced.
    data.outputs = withBuffers ? &output : nullptr;
    data.inputEvents = &events;
    return processor->process(data);
}

bool activateBuses(Vst::IComponent* component)
{
    return component->activateBus(Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
        && component->activateBus(Vst::kEvent, Vst::kInput, 0, true) == kResultOk;
}

// The calls follow the order VST3 asks for: buses, setup, activation, then processing, undone in
// reverse. The note starts in the first block and is never released. Non-finite samples are
// tracked apart from the peak, because std::max() would pass over a NaN. With zero blocks the peak
// stays 0 and the result is false.
bool playsANote(Vst::IComponent* component, Processor& processor, int blocks)
{
    if (!activateBuses(component) || processor.setup(48000.0, 512) != kResultOk || component->setActive(true) != kResultOk)
        return false;
    processor.get()->setProcessing(true);
    bool finite = true;
    float loudest = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        if (processor.process(512, b == 0) != kResultOk)
            finite = false;
        for (const auto* channel : { &processor.left(), &processor.right() })
            for (float x : *channel)
            {
                finite = finite && std::isfinite(x);
                loudest = std::max(loudest, std::abs(x));
            }
    }
    processor.get()->setProcessing(false);
    component->setActive(false);
    return finite && loudest > 1e-4f;
}
} // namespace vst3host
