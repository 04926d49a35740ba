// wav-brightness FILE START END: the brightness of a stretch of a WAV file, as the mean
// frequency of its spectrum weighted by power, estimated from the signal and its slope:
// for a sine of frequency f, mean((x[n] - x[n-1])^2) / mean(x^2) = 4 sin^2(pi f / rate).
// A low-pass filter that opens raises it; the level alone does not. Prints Hz and the RMS
// level of the stretch. Reads 16-, 24- and 32-bit integer and 32-bit float files, the
// channels mixed to one.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
[[noreturn]] void fail(const std::string& message)
{
    // Errors go to stderr, so stdout only ever carries the result line.
    std::fprintf(stderr, "wav-brightness: %s\n", message.c_str());
    std::exit(1);
}

// Puts together an unsigned little-endian number of up to four bytes, highest byte first: 44 AC in
// hex becomes 0xAC44, or 44100. It does not check bounds, so callers must make sure that at +
// bytes lies within d.
std::uint32_t little(const std::string& d, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(d[at + static_cast<std::size_t>(i)]);
    return v;
}

struct Audio
{
    int rate = 0;
    std::vector<double> mono;
};

Audio read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0)
        fail(std::string(path) + " is not a WAV file");
    Audio a;
    int format = 0, channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= d.size();)
    {
        const std::string id = d.substr(at, 4);
        const std::size_t size = little(d, at + 4, 4);
        // Every later read inside this chunk relies on this check.
        if (at + 8 + size > d.size())
            fail(std::string(path) + " is cut short");
        if (id == "fmt " && size >= 16)
        {
            format = static_cast<int>(little(d, at + 8, 2));
            channels = static_cast<int>(little(d, at + 10, 2));
            a.rate = static_cast<int>(little(d, at + 12, 4));
            bits = static_cast<int>(little(d, at + 22, 2));
            if (format == 0xFFFE && size >= 26)  // extensible: the sub-format's first two bytes
                format = static_cast<int>(little(d, at + 32, 2));
        }
        if (id == "data")
        {
            // The format fields stay zero until a "fmt " chunk is read, so a data chunk that comes
            // before it is refused here.
            const bool pcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
            if (!(pcm || (format == 3 && bits == 32)) || channels < 1 || a.rate < 1)
                fail(std::string(path) + " has a sample format this tool does not read");
            const std::size_t bytes = static_cast<std::size_t>(bits / 8);
            const std::size_t frame = bytes * static_cast<std::size_t>(channels);
            // An incomplete frame at the end of the chunk is dropped.
            for (std::size_t i = 0; i + frame <= size; i += frame)
            {
                double sum = 0.0;
                for (int c = 0; c < channels; ++c)
                {
                    const std::size_t s = at + 8 + i + static_cast<std::size_t>(c) * bytes;
                    const std::uint32_t raw = little(d, s, static_cast<int>(bytes));
                    if (format == 3)
                    {
                        float x;
                        std::memcpy(&x, &raw, 4);
                        sum += x;
                    }
                    else
                    {
                        const int shift = 32 - bits;
                        // Shifting up puts the sample's sign bit in bit 31, and the arithmetic
                        // shift back down extends it. For 24 bits, 0xFFFFFF becomes -1, then -1 /
                        // 2^23; full scale is thus -1 to just under 1.
                        sum += static_cast<double>(static_cast<std::int32_t>(raw << shift) >> shift)
                             / std::ldexp(1.0, bits - 1);
                    }
                }
                a.mono.push_back(sum / channels);
            }
        }
        // RIFF pads a chunk of odd size with one byte that its size leaves out.
        at += 8 + size + (size & 1);
    }
    if (a.rate == 0)
        fail(std::string(path) + " has no format chunk");
    return a;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: wav-brightness FILE START END (seconds)");
    const Audio a = read(argv[1]);
    const double start = std::atof(argv[2]), end = std::atof(argv[3]);
    const auto first = static_cast<std::size_t>(std::lround(start * a.rate));
    const auto last = static_cast<std::size_t>(std::lround(end * a.rate));
    // Written as a negation so that a NaN time fails as well. The end frame is exclusive, so it
    // may equal the number of frames.
    if (!(start >= 0.0 && end > start) || last > a.mono.size())
        fail("the file holds " + std::to_string(a.mono.size()) + " frames; no stretch "
             + argv[2] + " to " + argv[3] + " s");

    double power = 0.0, slope = 0.0;
    // Starts one frame in, so that each step has a predecessor inside the stretch and both sums
    // cover the same frames.
    for (std::size_t n = first + 1; n < last; ++n)
    {
        power += a.mono[n] * a.mono[n];
        const double step = a.mono[n] - a.mono[n - 1];
        slope += step * step;
    }
    const double count = static_cast<double>(last - first - 1);
    // The floor is a mean square of 1e-12, an RMS of 1e-6. It also keeps the divisions below from
    // dividing by zero, as for a stretch of one frame.
    if (!(power > 1e-12 * count))
        fail("the stretch " + std::string(argv[2]) + " to " + argv[3] + " s is silent");
    const double ratio = std::sqrt(slope / power) / 2.0;
    // Solves the sine formula for f: at 48000 Hz a ratio of 0.5 gives asin = pi/6, hence 8000 Hz.
    // Over a finite stretch the ratio can pass 1, where asin is NaN, so it is capped, which gives
    // half the rate.
    const double hz = a.rate / M_PI * std::asin(ratio < 1.0 ? ratio : 1.0);
    std::printf("%.1f %.5f\n", hz, std::sqrt(power / count));
    return 0;
}
