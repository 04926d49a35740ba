#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Encoding.h"

struct sf_private_tag;

namespace render
{
// A stereo sound file written through libsndfile beside its final name and renamed into place
// only when complete, so that a failed or interrupted render never leaves a partial file under
// that name, nor its staging file behind (see Interrupt.h).
class SoundFile
{
public:
    // Throws Failure if the file cannot be made or if leastFrames, the length the render will
    // at least have, cannot fit in a WAV file.
    SoundFile(const std::string& path, int sampleRate, const Encoding& encoding, std::uint64_t leastFrames);
    ~SoundFile();  // removes the unfinished file unless commit() succeeded
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    void write(const float* left, const float* right, int frames);
    void commit();  // completes, flushes, closes and renames into place

private:
    [[noreturn]] void fail(const std::string& why) const;
    void discard();

    std::string path;
    std::string temporary;
    Encoding encoding;
    int rate;
    sf_private_tag* file = nullptr;
    int descriptor = -1;
    std::uint64_t written = 0;
    std::vector<float> interleaved;
};
} // namespace render
