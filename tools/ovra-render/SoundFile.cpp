#include "SoundFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Failure.h"
#include "Interrupt.h"

namespace render
{
SoundFile::SoundFile(const std::string& target, int sampleRate, const Encoding& chosen, std::uint64_t leastFrames)
    : path(target), encoding(chosen), rate(sampleRate)
{
    if (!fitsInWav(encoding, leastFrames))
        throw Failure("the render is too long for a WAV file (more than 4 GiB of audio); write .flac instead");

    // The unfinished file sits in the target's folder, so the rename cannot cross file systems.
    temporary = path + ".partial-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    descriptor = mkstemp(name.data());
    if (descriptor < 0)
    {
        temporary.clear();
        throw Failure("cannot write " + path + ": " + std::strerror(errno));
    }
    temporary = name.data();
    stage(temporary.c_str());
    const mode_t mask = umask(0);  // mkstemp makes the file private; give it the usual mode
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);

    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = encoding.format;
    file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr)
    {
        const std::string why = sf_strerror(nullptr);
        discard();
        fail(why);
    }
    // A PEAK chunk carries the time of writing, and the same render must give the same file.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer samples clip at full scale rather than wrap round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundFile::~SoundFile() { discard(); }

void SoundFile::discard()
{
    if (file != nullptr)
        sf_close(file);
    file = nullptr;
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
    if (!temporary.empty())
    {
        std::remove(temporary.c_str());
        unstage();
    }
    temporary.clear();
}

void SoundFile::fail(const std::string& why) const
{
    throw Failure("cannot write " + path + " (" + encoding.description + " at " + std::to_string(rate) + " Hz): " + why);
}

void SoundFile::write(const float* left, const float* right, int frames)
{
    if (!fitsInWav(encoding, written + static_cast<std::uint64_t>(frames)))
        throw Failure("the render is too long for a WAV file (more than 4 GiB of audio); write .flac instead");
    interleaved.resize(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        interleaved[2 * static_cast<std::size_t>(i)] = left[i];
        interleaved[2 * static_cast<std::size_t>(i) + 1] = right[i];
    }
    if (sf_writef_float(file, interleaved.data(), frames) != frames)
        fail(sf_strerror(file));
    written += static_cast<std::uint64_t>(frames);
}

void SoundFile::commit()
{
    // Closing writes the final header and whatever the encoder holds; then the data is on the
    // disk before the name points at it.
    const int closed = sf_close(file);
    file = nullptr;
    if (closed != 0)
        fail(sf_error_number(closed));
    if (fsync(descriptor) != 0)
        fail(std::strerror(errno));
    const int closing = close(descriptor);
    descriptor = -1;
    if (closing != 0)
        fail(std::strerror(errno));
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        fail(std::strerror(errno));
    unstage();
    temporary.clear();
}
} // namespace render
