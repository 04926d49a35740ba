/*
 * Stands between a VST3 host and the framework's component, testing arguments and call order
 * before it passes a call on. The host's calls set the flags and the accepted block figures, and
 * later calls consult them. A usual run goes initialize, setupProcessing, setActive, process, then
 * setActive again and terminate. State takes its own path, from stream to checked copy to
 * framework, and notes can reach the processor through HostEvents instead of the framework's event
 * handling. Calls forwarded for the host run inside guarded, which turns an exception into a
 * failure value.
 */
#include "formats/vst3/Component.h"

#include <cmath>
#include <cstring>

#include <cxxabi.h>

#include "Plugin.h"
#include "formats/vst3/Chunk.h"

namespace vst3
{
namespace
{
// Every audio interface and offline renderer runs between these rates; the framework would
// size the two seconds of echo from any number it is given.
constexpr double lowestRate = 1000.0;
constexpr double highestRate = 1536000.0;
constexpr int32 mostFrames = int32 { 1 } << 20;
// No host has more buses or channels than this; a count beyond it is not a count.
constexpr int32 mostChannels = 64;

// The framework's answer, or `failure` when it throws. A cancelled thread's unwinding goes on,
// as glibc requires.
template <typename Result, typename Call>
Result guarded(Result failure, Call&& call)
{
    // The handler for forced unwinding has to come before the catch-all, which would match it too
    // and swallow it.
    try
    {
        return call();
    }
    catch (abi::__forced_unwind&)
    {
        throw;
    }
    catch (...)
    {
        return failure;
    }
}

// A successful queryInterface adds a reference, so each non-null result must be released once; the
// destructor does that. Null means the framework's component lacks the interface.
template <typename Interface>
Interface* find(FUnknown* inner)
{
    void* found = nullptr;
    return inner->queryInterface(Interface::iid, &found) == kResultOk ? static_cast<Interface*>(found) : nullptr;
}

bool sameIid(const TUID a, const FUID& b)
{
    return std::memcmp(a, b.toTUID(), sizeof(TUID)) == 0;
}

// Reads the host's stream from its start into `chunk`, up to one byte more than any state.
bool readStream(IBStream& stream, juce::MemoryBlock& chunk)
{
    if (stream.seek(0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return false;
    // The extra byte tells a stream that is too long from one that just fits: 65537 bytes read
    // exceed longestChunk, and checkedChunk then refuses them.
    chunk.setSize(longestChunk + 1);
    std::size_t length = 0;
    while (length < chunk.getSize())
    {
        int32 got = 0;
        const auto room = static_cast<int32>(chunk.getSize() - length);
        const auto status = stream.read(static_cast<char*>(chunk.getData()) + length, room, &got);
        // A count outside the space offered is refused before it can move length past the buffer.
        if (got < 0 || got > room)
            return false;
        // The bytes are counted before the status is looked at, so a last read that reports
        // failure but delivered something still contributes. A short read just goes round again;
        // an empty one ends the loop.
        length += static_cast<std::size_t>(got);
        if (status != kResultOk || got == 0)
            break;
    }
    chunk.setSize(length);
    return true;
}

// True when every channel pointer a block of this length needs is there. Zero buses pass with a
// null array, and a block of zero frames passes without channel buffers, though the counts must be
// in range even then.
bool busesHold(const Vst::AudioBusBuffers* buses, int32 count, int32 frames, int32 sampleSize)
{
    if (count < 0 || count > mostChannels || (count > 0 && buses == nullptr))
        return false;
    for (int32 b = 0; b < count; ++b)
    {
        const auto& bus = buses[b];
        if (bus.numChannels < 0 || bus.numChannels > mostChannels)
            return false;
        if (frames == 0 || bus.numChannels == 0)
            continue;
        void* const* channels = sampleSize == Vst::kSample64 ? reinterpret_cast<void* const*>(bus.channelBuffers64)
                                                             : reinterpret_cast<void* const*>(bus.channelBuffers32);
        if (channels == nullptr)
            return false;
        for (int32 c = 0; c < bus.numChannels; ++c)
            if (channels[c] == nullptr)
                return false;
    }
    return true;
}

// Silences what the host gave for output, as far as it holds together.
void clearOutputs(const Vst::ProcessData& data)
{
    // These limits stand on their own because this runs on blocks that playable refused, whose
    // figures may be anything. Unlike busesHold, one bad bus or channel is skipped and the rest
    // are still cleared.
    if (data.numSamples <= 0 || data.numSamples > mostFrames || data.outputs == nullptr || data.numOutputs <= 0
        || data.numOutputs > mostChannels)
        return;
    const bool wide = data.symbolicSampleSize == Vst::kSample64;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        auto& bus = data.outputs[b];
        if (bus.numChannels <= 0 || bus.numChannels > mostChannels)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
        {
            if (wide && bus.channelBuffers64 != nullptr && bus.channelBuffers64[c] != nullptr)
                std::memset(bus.channelBuffers64[c], 0, sizeof(double) * static_cast<std::size_t>(data.numSamples));
            else if (!wide && bus.channelBuffers32 != nullptr && bus.channelBuffers32[c] != nullptr)
                std::memset(bus.channelBuffers32[c], 0, sizeof(float) * static_cast<std::size_t>(data.numSamples));
        }
        // One bit for each channel: two channels give (1 << 2) - 1 = 3. Shifting a 64-bit value by
        // 64 is undefined, hence the separate case for 64 channels.
        bus.silenceFlags = (bus.numChannels >= 64 ? ~uint64 { 0 } : (uint64 { 1 } << bus.numChannels) - 1);
    }
}
} // namespace

// Takes its own reference to the framework's component, so the caller still has to release the one
// it holds. The new object's count starts at one, and that reference is the caller's.
Component::Component(FUnknown* framework, Reactor* made) : inner(framework), reactor(made)
{
    inner->addRef();
    component = find<Vst::IComponent>(inner);
    processor = find<Vst::IAudioProcessor>(inner);
    connection = find<Vst::IConnectionPoint>(inner);
    requirements = find<Vst::IProcessContextRequirements>(inner);
    // The framework's own setup until the host gives one.
    sampleSize = Vst::kSample32;
    // With these in place of the member defaults, -1 and 0, an active component plays 32-bit
    // blocks of up to 1024 frames even if setupProcessing was never accepted.
    longestBlock = 1024;
}

Component::~Component()
{
    // Gives back the references find obtained, then the constructor's own on inner.
    for (FUnknown* held : { static_cast<FUnknown*>(component), static_cast<FUnknown*>(processor),
                            static_cast<FUnknown*>(connection), static_cast<FUnknown*>(requirements) })
        if (held != nullptr)
            held->release();
    inner->release();
}

tresult PLUGIN_API Component::queryInterface(const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // IComponent stands for the base interfaces too: FUnknown is reached through four bases, and
    // one fixed choice gives the same pointer for each request. The two optional interfaces are
    // offered only if the framework has them, which is why the methods that use connection and
    // requirements do not test for null.
    if (sameIid(interfaceId, FUnknown::iid) || sameIid(interfaceId, IPluginBase::iid) || sameIid(interfaceId, Vst::IComponent::iid))
        *obj = static_cast<Vst::IComponent*>(this);
    else if (sameIid(interfaceId, Vst::IAudioProcessor::iid))
        *obj = static_cast<Vst::IAudioProcessor*>(this);
    else if (sameIid(interfaceId, Vst::IConnectionPoint::iid) && connection != nullptr)
        *obj = static_cast<Vst::IConnectionPoint*>(this);
    else if (sameIid(interfaceId, Vst::IProcessContextRequirements::iid) && requirements != nullptr)
        *obj = static_cast<Vst::IProcessContextRequirements*>(this);
    if (*obj != nullptr)
    {
        addRef();
        return kResultOk;
    }
    // What comes back here is the framework's own object, counted by the framework; references on
    // it do not keep this wrapper alive.
    return guarded<tresult>(kNoInterface, [&] { return inner->queryInterface(interfaceId, obj); });
}

uint32 PLUGIN_API Component::addRef() { return ++references; }

uint32 PLUGIN_API Component::release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API Component::initialize(FUnknown* context)
{
    // A second initialize is refused until terminate has run. A failed one leaves the flag false,
    // so the host may try again, and meanwhile setState, setupProcessing and activation are
    // refused.
    if (initialised)
        return kResultFalse;
    const auto result = guarded<tresult>(kInternalError, [&] { return component->initialize(context); });
    initialised = result == kResultOk;
    return result;
}

tresult PLUGIN_API Component::terminate()
{
    if (!initialised)
        return kResultFalse;
    // A host that skips deactivation gets it done here, through our own setActive so that the
    // active flag falls too.
    if (active)
        setActive(false);
    // Cleared before the call, so a terminate that fails or throws still counts as done and is not
    // passed on twice.
    initialised = false;
    return guarded<tresult>(kInternalError, [&] { return component->terminate(); });
}

tresult PLUGIN_API Component::getControllerClassId(TUID classId)
{
    if (classId == nullptr)
        return kInvalidArgument;
    return guarded<tresult>(kInternalError, [&] { return component->getControllerClassId(classId); });
}

tresult PLUGIN_API Component::setIoMode(Vst::IoMode mode)
{
    return guarded<tresult>(kInternalError, [&] { return component->setIoMode(mode); });
}

int32 PLUGIN_API Component::getBusCount(Vst::MediaType type, Vst::BusDirection dir)
{
    // If the framework throws, the host is told there are no buses.
    return guarded<int32>(0, [&] { return component->getBusCount(type, dir); });
}

tresult PLUGIN_API Component::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return guarded<tresult>(kInternalError, [&] { return component->getBusInfo(type, dir, index, bus); });
}

tresult PLUGIN_API Component::getRoutingInfo(Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return guarded<tresult>(kInternalError, [&] { return component->getRoutingInfo(inInfo, outInfo); });
}

tresult PLUGIN_API Component::activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    if (active)
        return kResultFalse;
    const auto result = guarded<tresult>(kInternalError, [&] { return component->activateBus(type, dir, index, state); });
    // Only the first event input bus matters here, and only a change the framework accepted. While
    // it is off, process leaves the event list to the framework.
    if (result == kResultTrue && type == Vst::kEvent && dir == Vst::kInput && index == 0)
        hearsEvents = state != 0;
    return result;
}

tresult PLUGIN_API Component::setActive(TBool state)
{
    if (state != 0 && (!initialised || active))
        return kResultFalse;
    // Deactivating an idle component succeeds without reaching the framework, whereas activating
    // twice is refused above.
    if (state == 0 && !active)
        return kResultOk;
    const auto result = guarded<tresult>(kInternalError, [&] { return component->setActive(state); });
    // Becomes true only after a successful activation. Once a deactivation returns, it is false
    // whatever the framework answered.
    active = state != 0 && result == kResultOk;
    return result;
}

tresult PLUGIN_API Component::setState(IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    if (!initialised)
        return kResultFalse;
    // The return type is spelled out because the lambda returns both SDK result constants and a
    // tresult, which need not deduce to one type. Running the whole sequence inside guarded also
    // covers a failed allocation while the stream is copied.
    return guarded<tresult>(kInternalError, [&]() -> tresult {
        juce::MemoryBlock chunk;
        if (!readStream(*stream, chunk))
            return kResultFalse;
        // The framework reads from this checked copy and not from the host's stream, so what was
        // tested is what gets restored. It has to outlive the MemoryStream built over its bytes.
        auto checked = checkedChunk(chunk.getData(), chunk.getSize());
        if (!checked)
            return kResultFalse;
        // Its count of references starts at one, ours: the framework's come and go around it.
        MemoryStream copy(checked->getData(), static_cast<TSize>(checked->getSize()));
        return component->setState(&copy);
    });
}

tresult PLUGIN_API Component::getState(IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    return guarded<tresult>(kInternalError, [&] { return component->getState(stream); });
}

tresult PLUGIN_API Component::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // Counts are tested before the arrays they describe; a null array is fine when its count is
    // zero.
    if (active || numIns < 0 || numOuts < 0 || numIns > mostChannels || numOuts > mostChannels
        || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kResultFalse;
    return guarded<tresult>(kInternalError, [&] { return processor->setBusArrangements(inputs, numIns, outputs, numOuts); });
}

tresult PLUGIN_API Component::getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr)
{
    return guarded<tresult>(kInternalError, [&] { return processor->getBusArrangement(dir, index, arr); });
}

tresult PLUGIN_API Component::canProcessSampleSize(int32 symbolicSampleSize)
{
    return guarded<tresult>(kInternalError, [&] { return processor->canProcessSampleSize(symbolicSampleSize); });
}

uint32 PLUGIN_API Component::getLatencySamples()
{
    // An exception reads as no latency.
    return guarded<uint32>(0, [&] { return processor->getLatencySamples(); });
}

tresult PLUGIN_API Component::setupProcessing(Vst::ProcessSetup& setup)
{
    // Every figure is tested before the framework sees any of them. For example, 48000 Hz with 512
    // frames passes, while 48000 Hz with 0 frames, or 500 Hz with any block, is refused.
    const bool possible = std::isfinite(setup.sampleRate) && setup.sampleRate >= lowestRate && setup.sampleRate <= highestRate
                          && setup.maxSamplesPerBlock >= 1 && setup.maxSamplesPerBlock <= mostFrames
                          && (setup.symbolicSampleSize == Vst::kSample32 || setup.symbolicSampleSize == Vst::kSample64)
                          && (setup.processMode == Vst::kRealtime || setup.processMode == Vst::kPrefetch
                              || setup.processMode == Vst::kOffline);
    // The framework prepares the processor again here; while active, the audio thread may be in it.
    if (!possible || active || !initialised)
        return kResultFalse;
    const auto result = guarded<tresult>(kInternalError, [&] { return processor->setupProcessing(setup); });
    if (result == kResultOk)
    {
        // Stored only once the framework has accepted, so a refused setup leaves the earlier
        // limits in force for playable.
        sampleSize = setup.symbolicSampleSize;
        longestBlock = setup.maxSamplesPerBlock;
    }
    return result;
}

tresult PLUGIN_API Component::setProcessing(TBool state)
{
    if (!active)
        return kResultFalse;
    return guarded<tresult>(kInternalError, [&] { return processor->setProcessing(state); });
}

bool Component::playable(const Vst::ProcessData& data) const
{
    // Loaded once, so the comparison and both bus checks use the same sample size. After a setup
    // for 512 frames, a block of 600 is refused and one of 0 is accepted.
    const int32 size = sampleSize.load();
    return active && data.symbolicSampleSize == size && data.numSamples >= 0 && data.numSamples <= longestBlock.load()
           && busesHold(data.inputs, data.numInputs, data.numSamples, size)
           && busesHold(data.outputs, data.numOutputs, data.numSamples, size);
}

tresult PLUGIN_API Component::process(Vst::ProcessData& data)
{
    // Clearing the outputs keeps the host from playing whatever its buffers held before.
    if (!playable(data))
    {
        clearOutputs(data);
        return kResultFalse;
    }
    // Without a known processor, an event list or an active event bus, the block goes to the
    // framework unchanged.
    if (reactor == nullptr || data.inputEvents == nullptr || !hearsEvents)
        return guarded<tresult>(kInternalError, [&] { return processor->process(data); });
    events.use(data.inputEvents, data.numSamples);
    reactor->readMidiFrom(&events);
    // A shallow copy: the audio buffers and bus structures are still the host's, so output lands
    // where the host expects it. Only the event list is taken out, since the processor already
    // reads it through events and would otherwise get each note twice.
    Vst::ProcessData withoutEvents = data;
    withoutEvents.inputEvents = nullptr;
    const auto result = guarded<tresult>(kInternalError, [&] { return processor->process(withoutEvents); });
    // The list belongs to the host and is used for this block alone, so the processor must let go
    // of it before returning. Since guarded turns exceptions into a result, this line is reached
    // after a throw as well.
    reactor->readMidiFrom(nullptr);
    return result;
}

uint32 PLUGIN_API Component::getTailSamples()
{
    return guarded<uint32>(0, [&] { return processor->getTailSamples(); });
}

tresult PLUGIN_API Component::connect(Vst::IConnectionPoint* other)
{
    // No null test is needed, because queryInterface offers this interface only when connection
    // was found.
    return guarded<tresult>(kInternalError, [&] { return connection->connect(other); });
}

tresult PLUGIN_API Component::disconnect(Vst::IConnectionPoint* other)
{
    return guarded<tresult>(kInternalError, [&] { return connection->disconnect(other); });
}

tresult PLUGIN_API Component::notify(Vst::IMessage* message)
{
    if (message == nullptr || message->getAttributes() == nullptr)
        return kInvalidArgument;
    return guarded<tresult>(kInternalError, [&] { return connection->notify(message); });
}

uint32 PLUGIN_API Component::getProcessContextRequirements()
{
    // Zero asks for no context fields, which is also the answer if the framework throws.
    return guarded<uint32>(0, [&] { return requirements->getProcessContextRequirements(); });
}
} // namespace vst3
