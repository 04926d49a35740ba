#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tq
{
// tanh in about 30 cycles of latency, within 2 ulp of the true value: the Taylor polynomial of
// degree 7 about the nearest multiple of 1/64, from a table built in long double when the
// library loads. The fine steps keep the polynomial short, three levels of multiply-adds after
// the table's row arrives; a row is one cache line, and a signal that moves smoothly keeps
// reading the same few. Odd, NaN stays NaN, and from |x| = 19 on the result is exactly +-1, as the
// library's is.
namespace fasttanh
{
constexpr int degree = 7;
constexpr int steps = 64;        // centres per unit of x
constexpr int centres = 19 * steps + 1;
constexpr double limit = 19.0;   // tanh rounds to +-1 from about 19.06 on
constexpr int width = 8;         // doubles per row: one cache line

// Per centre a: tanh(a), then the Taylor coefficients of degrees 1 to `degree`, each scaled by
// steps^-n so that the polynomial runs in units of a step.
struct Table
{
    alignas(64) double row[centres][width];
    Table();
};
static_assert(degree + 1 <= width);

extern const Table table;
} // namespace fasttanh

// Fused multiply-adds (on CPUs that have them) shorten the chain; without them the same
// polynomial runs as products and sums. Either way within 2 ulp.
template <bool fused>
inline double multiplyAdd(double a, double b, double c)
{
    if constexpr (fused)
        return std::fma(a, b, c);
    else
        return a * b + c;
}

template <bool fused = false>
inline double fastTanh(double x)
{
    const double ax = std::fabs(x);
    if (!(ax < fasttanh::limit))
        return std::isnan(x) ? x : std::copysign(1.0, x);

    // Rounding to the nearest centre with the 1.5 * 2^52 shift: its low bits are the index.
    constexpr double shift = 6755399441055744.0;
    const auto ma = multiplyAdd<fused>;
    const double shifted = ma(ax, static_cast<double>(fasttanh::steps), shift);
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const double* c = fasttanh::table.row[static_cast<std::uint32_t>(bits)];
    // ax * steps is exact (steps is a power of two), so the fused and plain forms agree here.
    const double d = ma(ax, static_cast<double>(fasttanh::steps), -(shifted - shift));  // |d| <= 1/2 step

    // Everything but tanh(centre) first, by Estrin's scheme, so the sum with it rounds once.
    const double d2 = d * d, d4 = d2 * d2;
    const double p0 = ma(c[2], d, c[1]), p1 = ma(c[4], d, c[3]), p2 = ma(c[6], d, c[5]), p3 = c[7];
    const double q0 = ma(p1, d2, p0), q1 = ma(p3, d2, p2);
    return std::copysign(ma(d, ma(q1, d4, q0), c[0]), x);
}
} // namespace tq
