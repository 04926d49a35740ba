#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// Measuring rendered audio: the amplitude at a frequency, the power of harmonics and bands,
// the pitch from zero crossings. Plain and slow on purpose, so that what they measure is
// obvious.
namespace measure
{
constexpr double pi = 3.14159265358979323846;

// Samples from..from + count of x as doubles (to the end when count is 0 or runs past it).
template <typename Sample>
std::vector<double> part(const std::vector<Sample>& x, std::size_t from, std::size_t count = 0)
{
    const std::size_t end = count == 0 || from + count > x.size() ? x.size() : from + count;
    if (from >= end)
        return {};
    return { x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(end) };
}

// A stretch of audio under a Hann window, read at any frequency by Goertzel's recurrence.
class Spectrum
{
public:
    Spectrum(const std::vector<double>& x, double sampleRate) : rate(sampleRate)
    {
        const double n = static_cast<double>(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / n);
            windowed.push_back(w * x[i]);
            windowSum += w;
        }
    }

    // The magnitude of the windowed DFT at exactly hz, scaled so that a sine of amplitude a
    // at hz reads a; a component more than a few bins away adds next to nothing.
    double amplitude(double hz) const
    {
        const double c = 2.0 * std::cos(2.0 * pi * hz / rate);
        double s1 = 0.0, s2 = 0.0;
        for (const double x : windowed)
        {
            const double s = x + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        return 2.0 * std::sqrt(power > 0.0 ? power : 0.0) / windowSum;
    }

    // The mean squared amplitude of the DFT bins from low up to high Hz: a power density, so
    // that bands of different widths compare.
    double band(double low, double high) const
    {
        const double binHz = rate / static_cast<double>(windowed.size());
        double sum = 0.0;
        int bins = 0;
        for (int k = static_cast<int>(std::ceil(low / binHz)); k * binHz < high; ++k, ++bins)
            sum += square(amplitude(k * binHz));
        return bins > 0 ? sum / bins : 0.0;
    }

    // The summed squared amplitudes of the harmonics first, first + step, first + 2 step ...
    // of f0 that lie below the audio band's top (20 kHz, or less at a low rate).
    double harmonics(double f0, int first, int step) const
    {
        const double top = std::fmin(20000.0, 0.45 * rate);
        double sum = 0.0;
        for (int h = first; h * f0 < top; h += step)
            sum += square(amplitude(h * f0));
        return sum;
    }

    // The squared amplitude at hz.
    double power(double hz) const { return square(amplitude(hz)); }

    // The frequency of the one component within a bin of hz, where its amplitude peaks:
    // golden-section search over the window's main lobe.
    double peak(double hz) const
    {
        const double bin = rate / static_cast<double>(windowed.size());
        const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
        double low = hz - bin, high = hz + bin;
        while (high - low > 1e-7 * hz)
        {
            const double a = high - golden * (high - low), b = low + golden * (high - low);
            if (amplitude(a) < amplitude(b))
                low = a;
            else
                high = b;
        }
        return 0.5 * (low + high);
    }

private:
    static double square(double x) { return x * x; }

    std::vector<double> windowed;
    double windowSum = 0.0;
    double rate;
};

// Decibels of a power ratio.
inline double db(double powerRatio) { return 10.0 * std::log10(powerRatio); }

// How far hz lies above reference, in cents.
inline double cents(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

// The times of the upward zero crossings of x, in samples, each placed between its two
// samples by linear interpolation.
inline std::vector<double> crossings(const std::vector<double>& x)
{
    std::vector<double> times;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            times.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    return times;
}

// The mean frequency of a tone with one upward zero crossing per period: the whole periods
// from its first upward crossing to its last over the time between them. NaN without two.
inline double pitch(const std::vector<double>& x, double rate)
{
    const std::vector<double> t = crossings(x);
    if (t.size() < 2)
        return std::nan("");
    return rate * static_cast<double>(t.size() - 1) / (t.back() - t.front());
}

// One period of a tone: its middle, in seconds from the start of the samples, and its
// frequency.
struct Period
{
    double time;
    double hz;
};

// The frequency of each period of a tone with one upward zero crossing per period: how its
// pitch moves.
inline std::vector<Period> track(const std::vector<double>& x, double rate)
{
    const std::vector<double> t = crossings(x);
    std::vector<Period> periods;
    for (std::size_t i = 1; i < t.size(); ++i)
        periods.push_back({ 0.5 * (t[i - 1] + t[i]) / rate, rate / (t[i] - t[i - 1]) });
    return periods;
}
} // namespace measure
