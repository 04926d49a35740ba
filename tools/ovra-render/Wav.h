#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace render
{
// A stereo WAV file written beside its final name and renamed into place only when complete,
// so that a failed render never leaves a partial file under that name.
class WavFile
{
public:
    // bits: 16 or 24 (integer PCM) or 32 (IEEE float). Throws Failure if the file cannot be made.
    WavFile(const std::string& path, int sampleRate, int bits, std::uint64_t frames);
    ~WavFile();  // removes the unfinished file unless commit() succeeded
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    void write(const float* left, const float* right, int frames);
    void commit();  // checks the frame count, flushes, closes and renames into place

private:
    std::string path;
    std::string temporary;
    std::FILE* file = nullptr;
    int bits;
    std::uint64_t expected;
    std::uint64_t written = 0;
};
} // namespace render
