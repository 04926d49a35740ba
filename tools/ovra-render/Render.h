#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Score.h"

namespace render
{
struct Settings
{
    std::string bundle;  // an OVRA.lv2 folder, or empty to search LV2_PATH as hosts do
    int preset = 0;
    std::vector<std::pair<std::string, double>> overrides;  // parameter id or name, real value
    int sampleRate = 48000;
    int blockSize = 256;
    double tailSeconds = 3.0;
    int bits = 32;
};

// Text compared as a user types it: ASCII letters folded to upper case; surrounding blanks off.
std::string folded(std::string text);
std::string trimmed(const std::string& text);

// Renders the score through the plug-in loaded by a real LV2 host and writes a stereo WAV to
// path. progress(done, total) is called after every block. Throws Failure on bad input.
void renderToWav(const Score& score, const Settings& settings, const std::string& path,
                 const std::function<void(long long, long long)>& progress);
} // namespace render
