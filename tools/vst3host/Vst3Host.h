#pragma once

// A small VST3 host for our tests, over the framework's own VST3 hosting: it finds the plug-in in
// a bundle as a host's scan does, instantiates it on the message thread, prepares it for stereo
// output and plays timed MIDI into it. Whoever includes this compiles against the framework's
// module headers with the library's settings (its interface hands them on) and runs the
// framework's message loop on the thread that calls these functions.
//
// Setup errors (no bundle, no plug-in in it, refused instantiation) throw std::runtime_error
// with a one-line message.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace vst3host
{
// The bundle folder's absolute path, symbolic links and ".." resolved, as hosts store it.
std::string absolute(const std::string& bundle);

// What a host's scan of the bundle finds: one description per plug-in class.
juce::OwnedArray<juce::PluginDescription> scan(const std::string& bundle);

// The bundle's first plug-in, instantiated and prepared (stereo output, no input) for blocks of
// up to maxBlock samples at sampleRate.
std::unique_ptr<juce::AudioPluginInstance> load(const std::string& bundle, double sampleRate, int maxBlock);

// One MIDI message of a score, at a frame counted from the start of the render.
struct Event
{
    int frame;
    std::vector<std::uint8_t> bytes;
};

// One block of a render: its first frame and its length.
struct Block
{
    int start;
    int frames;
};

// Blocks of `blockSize` over `frames` samples, each split where a controller or pitch-bend
// message of the score falls inside it. The framework's hosting hands the plug-in controllers
// as parameter changes at the first sample of their block, keeping the last of each, so a
// controller is only heard where it is sent when it starts a block; a host that compares
// formats runs every format through the same blocks. The score is in frame order.
std::vector<Block> blocks(const std::vector<Event>& score, int frames, int blockSize);

struct Render
{
    std::array<std::vector<float>, 2> channels;
};

// Plays the score through the instance in the given blocks and returns what it rendered.
Render render(juce::AudioPluginInstance& instance, const std::vector<Event>& score, const std::vector<Block>& blocks);

// Delivers what is waiting on the message thread, then keeps doing so for `milliseconds`, as a
// host's event loop would while it waits.
void runMessages(int milliseconds);
} // namespace vst3host
