#pragma once

#include <cstring>
#include <vector>

// Comparing and measuring rendered audio.
namespace signals
{
// The same samples, bit for bit.
inline bool same(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The sum of squares.
inline double energy(const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float s : x)
        sum += static_cast<double>(s) * s;
    return sum;
}
} // namespace signals
