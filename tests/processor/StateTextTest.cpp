// The plug-in's own writer of the framework's state text, read back by the framework's decoder,
// which is what the LV2 client does with a host's preset or saved project.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "formats/lv2/StateText.h"

TEST(StateText, TheFrameworksDecoderReadsBackEveryBlock)
{
    std::mt19937 random(13);
    std::vector<std::vector<std::uint8_t>> blocks { {}, { 0 }, { 0xff }, { 1, 2 }, { 0xff, 0xff, 0xff },
                                                    { 0x80, 0, 0, 1 }, std::vector<std::uint8_t>(392, 0xff),
                                                    std::vector<std::uint8_t>(400, 0) };
    // Every length of a group cycle (3 bytes are 4 characters) and the state blobs' sizes.
    for (const std::size_t size : { 5u, 6u, 7u, 8u, 9u, 391u, 392u, 393u, 400u, 4099u })
    {
        std::vector<std::uint8_t> block(size);
        for (auto& b : block)
            b = static_cast<std::uint8_t>(random());
        blocks.push_back(block);
    }
    for (const auto& block : blocks)
    {
        SCOPED_TRACE(block.size());
        const std::string text = guard::stateText(block.data(), block.size());
        juce::MemoryBlock decoded;
        EXPECT_TRUE(decoded.fromBase64Encoding(juce::String::fromUTF8(text.c_str())));
        ASSERT_EQ(decoded.getSize(), block.size());
        EXPECT_TRUE(block.empty() || std::memcmp(decoded.getData(), block.data(), block.size()) == 0);
        // The very text the framework itself writes, which the boundary lets through.
        EXPECT_EQ(text, juce::MemoryBlock(block.data(), block.size()).toBase64Encoding().toStdString());
        EXPECT_TRUE(guard::readableStateText(text.c_str(), text.size() + 1));
    }
}
