#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace tq
{
// tanh in about 30 cycles of latency, within 2 ulp of the true value: the Taylor polynomial of
// degree 7 about the nearest multiple of 1/64, from a table built in long double when the
// library loads. The fine steps keep the polynomial short, three levels of multiply-adds after
// the table's row arrives; a row is one cache line, and a signal that moves smoothly keeps
// reading the same few. Odd, NaN stays NaN, and from |x| = 19 on the result is exactly +-1, as
// the library's is.
namespace fasttanh
{
constexpr int degree = 7;
constexpr int steps = 64;            // centres per unit of x
constexpr double limit = 19.0;       // tanh rounds to +-1 from about 19.06 on
constexpr int last = 19 * steps;     // the centres run from -last to last steps
constexpr int centres = 2 * last + 1;
constexpr int width = 8;             // doubles per row: one cache line

// Per centre a: tanh(a), then the Taylor coefficients of degrees 1 to `degree`, each scaled by
// steps^-n so that the polynomial runs in units of a step. Row last + k is the centre k / steps;
// the rows of -a are those of a with the signs of an odd function, so the result is odd too.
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

// tanh((a * b + c) / steps): a feedback loop that keeps its saturation's arguments in units of
// a step (a and c scaled by the power of two, which changes no rounding) finds the table's row
// from its own multiply-add, with no product between it and the rounding to the nearest centre.
//
// `shortTail` is the feedback loop's form, whose latency is the voice's floor: the row's
// address comes from one multiply-add and no sum, and tanh(centre) joins Estrin's first level,
// so that three multiply-adds, not four, follow the row's arrival; within 3 ulp of the
// library's tanh rather than 2, and not odd at a centre's midpoint.
template <bool fused = false, bool shortTail = false>
inline double fastTanhInSteps(double a, double b, double c)
{
    const auto ma = multiplyAdd<fused>;
    const double u = ma(a, b, c);
    if (!(std::fabs(u) < fasttanh::limit * fasttanh::steps))
        return std::isnan(u) ? u : std::copysign(1.0, u);

    const double* r;
    double d;
    if constexpr (shortTail)
    {
        // The row straight from a second multiply-add, with no sum between it and the table:
        // c joins the shift 1.5 * 2^46, whose grid is 1/64 of a step, and half a step more, so
        // that the grid's integer part is the row (its byte offset, the low bits above the
        // grid's six) and the centre (the same bits cleared). Rounded twice to the grid, the
        // row is the nearest centre's or one whose |d| is at most 1/2 + 1/64.
        constexpr double grid = 1.5 * 70368744177664.0, toRow = grid + fasttanh::last + 0.5;
        const double v = ma(a, b, c + toRow);
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        r = reinterpret_cast<const double*>(reinterpret_cast<const char*>(fasttanh::table.row)
                                            + (static_cast<std::uint32_t>(bits) & ~std::uint32_t { 63 }));
        const double centre = _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(v), _mm_castsi128_pd(_mm_set_epi64x(0, ~std::int64_t { 63 }))));
        d = u - (centre - (grid + fasttanh::last));  // exact
    }
    else
    {
        // Rounding to the nearest centre with the 1.5 * 2^52 shift: its low bits are the row.
        constexpr double shift = 6755399441055744.0 + fasttanh::last;
        const double shifted = u + shift;
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        r = fasttanh::table.row[static_cast<std::uint32_t>(bits)];
        d = u - (shifted - shift);  // exact, |d| <= 1/2
    }

    const double d2 = d * d, d4 = d2 * d2;
    if constexpr (shortTail)
    {
        // Each half as soon as its two pairs are in, so that fewer values wait in registers.
        const double q0 = ma(ma(r[3], d, r[2]), d2, ma(r[1], d, r[0]));
        const double q1 = ma(ma(r[7], d, r[6]), d2, ma(r[5], d, r[4]));
        return ma(q1, d4, q0);
    }
    // Everything but tanh(centre) first, by Estrin's scheme, so the sum with it rounds once.
    const double p0 = ma(r[2], d, r[1]), p1 = ma(r[4], d, r[3]), p2 = ma(r[6], d, r[5]), p3 = r[7];
    const double q0 = ma(p1, d2, p0), q1 = ma(p3, d2, p2);
    return ma(d, ma(q1, d4, q0), r[0]);
}

// x * steps is exact; the sign is copied only for -0, whose tanh is -0.
template <bool fused = false>
inline double fastTanh(double x)
{
    return std::copysign(fastTanhInSteps<fused>(static_cast<double>(fasttanh::steps), x, 0.0), x);
}
} // namespace tq
