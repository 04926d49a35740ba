#pragma once

#include <functional>
#include <optional>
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
    // Time rendered after the last event: exactly this long, or, when not given, until the
    // sound has stayed below -90 dBFS for half a second (at most a minute).
    std::optional<double> tailSeconds;
    int bits = 32;
};

constexpr double quietDecibels = -90.0;
constexpr double quietSeconds = 0.5;
constexpr double longestTail = 60.0;

// Text compared as a user types it: ASCII letters folded to upper case; surrounding blanks off.
std::string folded(std::string text);
std::string trimmed(const std::string& text);

// Renders the score through the plug-in loaded by a real LV2 host and writes a stereo WAV to
// path; returns the number of frames written. progress(done, total) is called after every
// block, with total an estimate until the last call. Throws Failure on bad input.
long long renderToWav(const Score& score, const Settings& settings, const std::string& path,
                 const std::function<void(long long, long long)>& progress);
} // namespace render
