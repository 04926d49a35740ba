/*
 * Turns a bundle path into a prepared stereo instance and a timed score into rendered samples.
 * load() goes through scan(), which resolves the path with absolute() first, so a missing bundle
 * throws before the format looks at it. blocks() cuts the timeline and render() walks the result;
 * both expect the same score in frame order. Nothing is shared between calls except the instance
 * passed in.
 */
#include "Vst3Host.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace vst3host
{
std::string absolute(const std::string& bundle)
{
    // With a null buffer realpath allocates the result itself, hence the free() once it is copied.
    char* resolved = realpath(bundle.c_str(), nullptr);
    if (resolved == nullptr)
        throw std::runtime_error("no VST3 bundle at " + bundle);
    std::string path(resolved);
    std::free(resolved);
    return path;
}

juce::OwnedArray<juce::PluginDescription> scan(const std::string& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::String(absolute(bundle)));
    return found;
}

std::unique_ptr<juce::AudioPluginInstance> load(const std::string& bundle, double sampleRate, int maxBlock)
{
    const auto found = scan(bundle);
    if (found.isEmpty())
        throw std::runtime_error("the VST3 host found no plug-in in " + bundle);
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], sampleRate, maxBlock, error);
    if (instance == nullptr)
        throw std::runtime_error("the VST3 host could not instantiate " + bundle + ": " + error.toStdString());
    instance->setPlayConfigDetails(0, 2, sampleRate, maxBlock);
    instance->prepareToPlay(sampleRate, maxBlock);
    return instance;
}

std::vector<Block> blocks(const std::vector<Event>& score, int frames, int blockSize)
{
    std::vector<Block> result;
    std::size_t next = 0;
    for (int start = 0; start < frames;)
    {
        // The end is the next multiple of blockSize, not start + blockSize, so the grid survives a
        // split. With 1000 frames, blocks of 512 and a controller at 700, the blocks are 0+512,
        // 512+188 and 700+300.
        int end = std::min(frames, (start / blockSize + 1) * blockSize);
        // Skipping events at or before start keeps a split strictly after it; otherwise a
        // controller there would give an empty block and the loop would never advance.
        while (next < score.size() && score[next].frame <= start)
            ++next;
        for (std::size_t e = next; e < score.size() && score[e].frame < end; ++e)
        {
            const int status = score[e].bytes.empty() ? 0 : score[e].bytes[0] & 0xf0;
            if (status == 0xb0 || status == 0xe0)
            {
                end = score[e].frame;
                break;
            }
        }
        result.push_back({ start, end - start });
        start = end;
    }
    return result;
}

Render render(juce::AudioPluginInstance& instance, const std::vector<Event>& score, const std::vector<Block>& blocks)
{
    Render out;
    int total = 0;
    for (const Block& b : blocks)
        total += b.frames;
    for (auto& c : out.channels)
        c.reserve(static_cast<std::size_t>(total));

    std::size_t next = 0;
    for (const Block& b : blocks)
    {
        juce::AudioBuffer<float> buffer(2, b.frames);
        buffer.clear();
        juce::MidiBuffer midi;
        // Offsets are relative to the block, and next carries on across blocks, so each event is
        // sent at most once; those past the last block are not sent.
        for (; next < score.size() && score[next].frame < b.start + b.frames; ++next)
            midi.addEvent(score[next].bytes.data(), static_cast<int>(score[next].bytes.size()),
                          std::max(0, score[next].frame - b.start));
        instance.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.channels[static_cast<std::size_t>(c)].insert(out.channels[static_cast<std::size_t>(c)].end(),
                                                             buffer.getReadPointer(c),
                                                             buffer.getReadPointer(c) + b.frames);
    }
    return out;
}

void runMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace vst3host
