#pragma once

#include <atomic>

#include "formats/vst3/Events.h"
#include "formats/vst3/Sdk.h"

class Reactor;

namespace vst3
{
// The audio component a VST3 host gets: ours, around the framework's. It passes every call
// on, except those the framework would run with what it cannot handle, and it catches what
// the framework throws, so that nothing a host does can throw across the interface, take the
// host down or change the instance:
//   setState         only a chunk that checkedChunk takes, read from the stream by us first,
//                    and only once the component is initialised
//   setupProcessing  only a sample rate of 1 kHz to 1536 kHz, 1 to 2^20 frames a block,
//                    32 or 64-bit samples, as the framework supports them
//   setActive        only between initialize and terminate
//   process          only while active, after an accepted setup, with no more frames than it
//                    announced and with the buffers a block of that length needs; otherwise
//                    the outputs it can reach are cleared and nothing else happens. The
//                    block's notes go to the processor from the host's event list directly
//                    (HostEvents), in time linear in their number and with no allocation
// Every other interface the framework's component has (among them the one its edit controller
// finds the processor through) is the framework's own, handed out as it is.
class Component final : public Vst::IComponent,
                        public Vst::IAudioProcessor,
                        public Vst::IConnectionPoint,
                        public Vst::IProcessContextRequirements
{
public:
    // Takes a reference to the framework's component, which made `made`.
    Component(FUnknown* inner, Reactor* made);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override;
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;

    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    tresult PLUGIN_API connect(Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API notify(Vst::IMessage* message) override;

    uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    // Whether a block of data may reach the framework, given the setup it accepted.
    bool playable(const Vst::ProcessData& data) const;

    std::atomic<uint32> references { 1 };
    FUnknown* inner;  // holds one reference
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* connection = nullptr;
    Vst::IProcessContextRequirements* requirements = nullptr;

    // The host's calls come in its order; these follow which have been made. The block's
    // figures are the host's last accepted setup; process reads them on the audio thread.
    std::atomic<bool> initialised { false }, active { false };
    std::atomic<int32> sampleSize { -1 };  // none accepted yet
    std::atomic<int32> longestBlock { 0 };
    std::atomic<bool> hearsEvents { true };  // the host's event input bus is active

    Reactor* reactor;     // the framework's component's processor
    HostEvents events;    // audio thread
};
} // namespace vst3
