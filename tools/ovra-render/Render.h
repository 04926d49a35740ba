#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Encoding.h"
#include "Score.h"

namespace render
{
struct Settings
{
    std::string bundle;  // an OVRA.lv2 folder, or empty to search LV2_PATH as hosts do
    int preset = 0;
    std::vector<std::pair<int, float>> overrides;  // parameter index, real value in its range
    int sampleRate = 48000;
    int blockSize = 256;
    // Time rendered after the last event: exactly this long, or, when not given, until the
    // sound has stayed below -90 dBFS for half a second (at most a minute).
    std::optional<double> tailSeconds;
    Encoding encoding;
};

constexpr double quietDecibels = -90.0;
constexpr double quietSeconds = 0.5;
constexpr double longestTail = 60.0;

// Renders the score through the plug-in loaded by a real LV2 host and writes a stereo sound
// file to path in the settings' encoding; returns the number of frames written.
// progress(done, total) is called after every block, with total an estimate until the last
// call. Throws Failure on bad input.
long long renderToFile(const Score& score, const Settings& settings, const std::string& path,
                 const std::function<void(long long, long long)>& progress);
} // namespace render
