#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace render
{
// A stereo WAV file written beside its final name and renamed into place only when complete,
// so that a failed render never leaves a partial file under that name. Its length is known
// only at the end: the header is written again, with the frame count, by commit().
class WavFile
{
public:
    // bits: 16 or 24 (integer PCM) or 32 (IEEE float). Throws Failure if the file cannot be made
    // or if leastFrames, the length the render will at least have, cannot fit in a WAV file.
    WavFile(const std::string& path, int sampleRate, int bits, std::uint64_t leastFrames);
    ~WavFile();  // removes the unfinished file unless commit() succeeded
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    void write(const float* left, const float* right, int frames);
    void commit();  // writes the header, flushes, closes and renames into place

private:
    std::string path;
    std::string temporary;
    std::FILE* file = nullptr;
    int rate;
    int bits;
    std::uint64_t written = 0;
};
} // namespace render
