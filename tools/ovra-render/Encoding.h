#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace render
{
// How the output file is written: the file type its extension names and the sample format.
struct Encoding
{
    int format = 0;            // libsndfile's major format | subtype
    std::string description;   // "32-bit float WAV", "Ogg Vorbis"
    int bytesPerSample = 0;    // for WAV, whose 32-bit sizes cap the file at 4 GiB; else 0
};

// The encoding for an output path by its extension (.wav, .flac, .ogg or .oga, .mp3; any case)
// and the --bits asked for, if any: WAV takes 16, 24 or 32 (float, the default), FLAC 16 or 24
// (the default). Throws UsageError for an extension it cannot write or a bit depth the format
// does not have, Failure for a sample rate it does not have (MP3 has nine) or when the
// libsndfile it runs with cannot write the format.
Encoding encodingFor(const std::string& path, std::optional<int> bits, int sampleRate);

// The extensions encodingFor takes, for messages: ".wav, .flac, .ogg, .mp3".
std::string writableExtensions();

// Whether a WAV file of this encoding can hold `frames` stereo frames.
bool fitsInWav(const Encoding& encoding, std::uint64_t frames);
} // namespace render
