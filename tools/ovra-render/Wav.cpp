/*
 * Builds a stereo WAV in a temporary file beside the target and gives it the target's name at the
 * end. The constructor creates the file and writes a header for zero frames, write() appends
 * interleaved samples and counts them in written, and commit() goes back to replace the header
 * using that count before renaming. The free functions assemble little-endian bytes in memory, so
 * the output does not depend on the machine's byte order. After commit() the stream is closed, so
 * no write() may follow it.
 */
#include "Wav.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Failure.h"

namespace render
{
namespace
{
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // The low half goes first, so 0x12345678 becomes the bytes 78 56 34 12.
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void tag(std::vector<std::uint8_t>& out, const char* fourCharacters) { out.insert(out.end(), fourCharacters, fourCharacters + 4); }

std::uint64_t dataBytes(std::uint64_t frames, int bits) { return frames * 2 * static_cast<std::uint64_t>(bits / 8); }
// The RIFF sizes are 32-bit: the header and the audio must stay below 4 GiB.
bool fits(std::uint64_t frames, int bits) { return dataBytes(frames, bits) <= 0xffffffffull - 64; }

// The header's length depends on bits alone, 58 bytes for float and 46 for integer samples, never
// on frames. That is what lets commit() overwrite the first header without touching the audio
// after it.
std::vector<std::uint8_t> header(int sampleRate, int bits, std::uint64_t frames)
{
    const bool isFloat = bits == 32;
    const std::uint64_t audioBytes = dataBytes(frames, bits);
    std::vector<std::uint8_t> out;
    out.reserve(64);  // also keeps GCC 12 from a false overflow warning on the first insert
    tag(out, "RIFF");
    // Counts what follows this field: "WAVE", the fmt chunk, the fact chunk if float, the data
    // chunk's own header and the audio. One second of 16-bit sound at 48000 Hz has 192000 audio
    // bytes and gives 192038.
    put32(out, static_cast<std::uint32_t>(4 + (8 + 18) + (isFloat ? 12 : 0) + 8 + audioBytes));
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32(out, 18);
    put16(out, isFloat ? 3 : 1);  // IEEE float or integer PCM
    put16(out, 2);
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate * 2 * (bits / 8)));
    put16(out, static_cast<std::uint32_t>(2 * (bits / 8)));
    put16(out, static_cast<std::uint32_t>(bits));
    put16(out, 0);
    if (isFloat)
    {
        tag(out, "fact");
        put32(out, 4);
        put32(out, static_cast<std::uint32_t>(frames));
    }
    tag(out, "data");
    put32(out, static_cast<std::uint32_t>(audioBytes));
    return out;
}
} // namespace

WavFile::WavFile(const std::string& target, int sampleRate, int bitsPerSample, std::uint64_t leastFrames)
    : path(target), rate(sampleRate), bits(bitsPerSample)
{
    if (!fits(leastFrames, bits))
        throw Failure("the render is too long for a WAV file (" + std::to_string(dataBytes(leastFrames, bits))
                      + " bytes of audio)");

    // The unfinished file sits in the target's folder, so the rename cannot cross file systems.
    temporary = path + ".partial-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    // mkstemp has replaced the X's in its buffer. The real name must be kept, since later removal
    // and the rename both use it.
    temporary = name.data();
    // umask() has no form that just reads the mask, so it is set to 0 and put straight back. A
    // mask of 022 gives the file mode 0644.
    const mode_t mask = umask(0);  // mkstemp makes the file private; give it the usual mode
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    file = fdopen(descriptor, "wb");
    if (file == nullptr)
    {
        // Saved first because close() and remove() may change errno before the message is built.
        const int error = errno;
        close(descriptor);
        std::remove(temporary.c_str());
        throw Failure("cannot write " + path + ": " + std::strerror(error));
    }

    const auto placeholder = header(rate, bits, 0);
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), file) != placeholder.size())
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
}

WavFile::~WavFile()
{
    if (file != nullptr)
        std::fclose(file);
    // Still set when commit() was not reached or failed, even at its rename, when the stream is
    // already closed.
    if (!temporary.empty())
        std::remove(temporary.c_str());
}

void WavFile::write(const float* left, const float* right, int frames)
{
    // Checked before anything is written, so a block that would overflow the 32-bit sizes adds no
    // bytes.
    if (!fits(written + static_cast<std::uint64_t>(frames), bits))
        throw Failure("the render is too long for a WAV file (more than 4 GiB of audio)");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(frames) * 8);
    const auto integer = [this, &bytes](float x) {
        const double full = bits == 16 ? 32767.0 : 8388607.0;
        // Clamping first keeps loud samples from wrapping round. At 16 bits, 0.5 gives 16383.5,
        // rounded to 16384 and stored as 00 40; -1.0 gives -32767, so the scale is symmetric.
        const auto v = static_cast<std::int32_t>(std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * full));
        for (int b = 0; b < bits / 8; ++b)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
    };
    for (int i = 0; i < frames; ++i)
        for (const float x : { left[i], right[i] })
        {
            // Float samples are copied bit for bit without clamping, so peaks beyond 1.0 survive.
            if (bits == 32)
            {
                std::uint32_t raw;
                std::memcpy(&raw, &x, 4);
                put32(bytes, raw);
            }
            else
                integer(x);
        }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    written += static_cast<std::uint64_t>(frames);
}

void WavFile::commit()
{
    const auto complete = header(rate, bits, written);
    bool flushed = std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0
                && std::fwrite(complete.data(), 1, complete.size(), file) == complete.size();
    // The data is forced to disk before the rename, so the final name is not given to audio still
    // waiting in memory.
    flushed = flushed && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    // Cleared before any throw below, or the destructor would close the stream a second time.
    file = nullptr;
    if (!flushed || !closed)
        throw Failure("cannot write " + path + ": " + std::strerror(error));
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    temporary.clear();
}
} // namespace render
