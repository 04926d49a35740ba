#pragma once

// The plug-in's own VST3 interfaces, below the framework's hosting: state streams of the host's
// making (intact, damaged or failing), a fresh component straight from the module's factory,
// and blocks processed through IAudioProcessor with the setup, activation and call order the
// caller chooses, as a careless or hostile host would call them.

#include <cstdint>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

namespace vst3host
{
using Bytes = std::vector<std::uint8_t>;

// COM objects are deleted by their own release(), never through a base pointer, so their
// interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A state stream over bytes in memory, as hosts hand one to IComponent::setState and getState.
// It lives on the caller's stack or in its object: counting references never deletes it.
class Stream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    enum class Fault
    {
        none,
        readFails,  // every read fails and delivers nothing
        seekFails,  // every seek fails
    };

    explicit Stream(Bytes content = {}, Fault fault = Fault::none);
    // A stream that says it holds `size` bytes of which only `content` is stored: the rest
    // reads as zeros, so that a test can hand over far more than it keeps in memory.
    static Stream ofSize(Bytes content, std::int64_t size);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID id, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 bytes, Steinberg::int32* bytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 bytes, Steinberg::int32* bytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 position, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* position) override;
    Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64 size) override;

    const Bytes& bytes() const { return content; }

private:
    Bytes content;
    std::int64_t size;
    std::int64_t position = 0;
    Fault fault;
    Steinberg::uint32 references = 1;
};
#pragma GCC diagnostic pop

// The component behind an instance of the framework's hosting.
Steinberg::Vst::IComponent* component(juce::AudioPluginInstance& instance);

// IComponent::getState into a stream of ours; empty when the call fails.
Bytes state(Steinberg::Vst::IComponent* component);

// IComponent::setState from the bytes given.
Steinberg::tresult setState(Steinberg::Vst::IComponent* component, const Bytes& bytes);

// The bundle's shared object, opened as a host's module loader opens it: entered on
// construction and left on destruction. The framework's hosting keeps the same object loaded.
class Module
{
public:
    explicit Module(const std::string& bundle);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // A new audio component from the factory, neither initialised nor connected to a controller.
    Steinberg::IPtr<Steinberg::Vst::IComponent> createComponent() const;

private:
    void* handle = nullptr;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
};

// Blocks through a component's IAudioProcessor: stereo output, an optional note-on at the first
// sample of the block.
class Processor
{
public:
    explicit Processor(Steinberg::Vst::IComponent* component);
    Steinberg::Vst::IAudioProcessor* get() const { return processor.get(); }

    Steinberg::tresult setup(double sampleRate, Steinberg::int32 maxBlock, Steinberg::int32 precision = Steinberg::Vst::kSample32);
    // One block of `frames`, into buffers of `bufferFrames` (at least frames unless a test
    // lies about the length on purpose), or with an output bus that has no buffers at all; the
    // output is kept for left() and right().
    Steinberg::tresult process(Steinberg::int32 frames, bool noteOn = false, int bufferFrames = -1, bool withBuffers = true);
    // Whether every sample of the last block is finite.
    bool finite() const;

    const std::vector<float>& left() const { return channels[0]; }
    const std::vector<float>& right() const { return channels[1]; }

private:
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    std::vector<float> channels[2];
};

// The buses a host that plays the instrument uses, its stereo output and its MIDI input,
// activated as a host activates them before it activates the component.
bool activateBuses(Steinberg::Vst::IComponent* component);

// The sequence of a well-behaved host on a fresh component: its buses activated, set up for
// 48 kHz and blocks of 512, activated, processing. Then a note played for `blocks` blocks: true when what came out
// is finite and not silent.
bool playsANote(Steinberg::Vst::IComponent* component, Processor& processor, int blocks = 20);
} // namespace vst3host
