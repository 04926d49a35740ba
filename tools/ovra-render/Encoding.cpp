/*
 * Turns an output path, an optional bit depth and a sample rate into the libsndfile format code
 * the renderer writes with. One table holds the extensions, depths and rates of each format;
 * encodingFor looks up a row, narrows it to a subtype, then asks the libsndfile in use whether it
 * can write the result. The table is fixed once built, so the error messages that list choices are
 * assembled from it too. fitsInWav works later, on the bytesPerSample that encodingFor set.
 */
#include "Encoding.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sndfile.h>
#include <vector>

#include "Failure.h"

namespace render
{
namespace
{
struct Depth
{
    int bits;
    int subtype;
    const char* description;
};

struct Type
{
    std::vector<const char*> extensions;
    int major;
    const char* name;
    std::vector<Depth> depths;  // empty for a lossy format, which has no bit depth
    // Used when no --bits was given; it has to equal the bits of one of the depths, or the default
    // itself would be refused.
    int fallbackBits;
    int subtype;  // the lossy formats' only subtype
    std::vector<int> rates;  // the only sample rates it has, or empty for any
};

// Built on the first call and returned by reference, so begin() and end() from separate calls
// belong to the same vector.
const std::vector<Type>& types()
{
    static const std::vector<Type> all {
        { { "wav" }, SF_FORMAT_WAV, "WAV",
          { { 16, SF_FORMAT_PCM_16, "16-bit" }, { 24, SF_FORMAT_PCM_24, "24-bit" }, { 32, SF_FORMAT_FLOAT, "32-bit float" } }, 32, 0, {} },
        { { "flac" }, SF_FORMAT_FLAC, "FLAC", { { 16, SF_FORMAT_PCM_16, "16-bit" }, { 24, SF_FORMAT_PCM_24, "24-bit" } }, 24, 0, {} },
        { { "ogg", "oga" }, SF_FORMAT_OGG, "Ogg Vorbis", {}, 0, SF_FORMAT_VORBIS, {} },
        // MPEG audio knows nine rates. They are checked here, before the plug-in is loaded,
        // and because libsndfile 1.2.0 leaks its encoder when it refuses a rate itself.
        { { "mp3" }, SF_FORMAT_MPEG, "MP3", {}, 0, SF_FORMAT_MPEG_LAYER_III,
          { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 } },
    };
    return all;
}

std::string lowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in a non-ASCII path.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

std::string writableExtensions()
{
    // Takes the first extension of each row, so .oga is accepted but not listed.
    std::string list;
    for (const Type& t : types())
        list += (list.empty() ? "." : ", .") + std::string(t.extensions.front());
    return list;
}

Encoding encodingFor(const std::string& path, std::optional<int> bits, int sampleRate)
{
    // "take.one.WAV" gives ".wav". A file named just ".wav" has no extension by the rules of
    // std::filesystem and gets the first of the two messages below.
    const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
    const auto type = std::find_if(types().begin(), types().end(), [&](const Type& t) {
        return std::any_of(t.extensions.begin(), t.extensions.end(), [&](const char* e) { return extension == std::string(".") + e; });
    });
    if (type == types().end())
        throw UsageError((extension.empty() ? "the output " + path + " has no extension"
                                            : "cannot write " + extension + " files")
                         + "; the output's extension names its format: " + writableExtensions());

    Encoding encoding;
    if (type->depths.empty())
    {
        if (bits)
            throw UsageError(std::string(type->name) + " has no bit depth; --bits is for WAV and FLAC");
        encoding.format = type->major | type->subtype;
        encoding.description = type->name;
    }
    else
    {
        const int wanted = bits.value_or(type->fallbackBits);
        const auto depth = std::find_if(type->depths.begin(), type->depths.end(), [&](const Depth& d) { return d.bits == wanted; });
        if (depth == type->depths.end())
        {
            std::string choices;
            // The separator depends on whether this is the last depth, giving "16, 24 or 32" for
            // WAV and "16 or 24" for FLAC. It compares values, so the depths of a row must differ.
            for (const Depth& d : type->depths)
                choices += (choices.empty() ? "" : d.bits == type->depths.back().bits ? " or " : ", ") + std::to_string(d.bits);
            throw UsageError(std::string(type->name) + " files take --bits " + choices + ", not " + std::to_string(wanted));
        }
        encoding.format = type->major | depth->subtype;
        encoding.description = std::string(depth->description) + " " + type->name;
        if (type->major == SF_FORMAT_WAV)
            encoding.bytesPerSample = depth->bits / 8;
    }

    if (!type->rates.empty() && std::find(type->rates.begin(), type->rates.end(), sampleRate) == type->rates.end())
    {
        std::string rates;
        for (const int r : type->rates)
            rates += (rates.empty() ? "" : r == type->rates.back() ? " and " : ", ") + std::to_string(r);
        throw Failure(std::string(type->name) + " files take the sample rates " + rates + " Hz, not "
                      + std::to_string(sampleRate));
    }

    // What the libsndfile in use was built with decides, not what its headers name.
    SF_INFO info {};
    // The check looks at rate, channels and format together; two channels, because the output is
    // stereo.
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = encoding.format;
    if (!sf_format_check(&info))
        throw Failure("this system's libsndfile (" + std::string(sf_version_string()) + ") cannot write "
                      + encoding.description + " files");
    return encoding;
}

// At 32-bit float a stereo frame takes 8 bytes, so up to 536870399 frames fit, a little over three
// hours at 48000 Hz. Zero bytesPerSample marks a format without this limit.
bool fitsInWav(const Encoding& encoding, std::uint64_t frames)
{
    // The RIFF sizes are 32-bit: the header and the audio must stay below 4 GiB.
    return encoding.bytesPerSample == 0 || frames * 2 * static_cast<std::uint64_t>(encoding.bytesPerSample) <= 0xffffffffull - 4096;
}
} // namespace render
