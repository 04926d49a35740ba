#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include <immintrin.h>

// sin, 2^x, tan and tanh of four doubles at a time, inline, for code built for CPUs with AVX2 and
// fused multiply-adds. Inline, a run of them overlaps with whatever surrounds it, and no call
// spills the caller's registers. Each is a Taylor polynomial after an exact or near-exact range
// reduction, with its coefficients rounded from long double; within 3 ulp of the maths library.
// A quad with a lane outside the range a kernel reduces (or NaN) goes to the library's scalar
// function lane by lane, so that every input gets the library's own edge behaviour.
#define OVRA_QUAD_KERNEL [[gnu::always_inline, gnu::target("avx2,fma")]] inline

namespace tq::quad
{
namespace detail
{
constexpr long double inverseFactorial(int n)
{
    long double f = 1.0L;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return 1.0L / f;
}

constexpr long double ln2 = 0.693147180559945309417232121458176568L;

// The polynomials' coefficients, from the lowest degree.
template <int n, class Term>
constexpr std::array<double, n> coefficients(Term term)
{
    std::array<double, n> c {};
    for (int k = 0; k < n; ++k)
        c[static_cast<std::size_t>(k)] = static_cast<double>(term(k));
    return c;
}

// ln(2)^n / n! for 2^x; (-1)^k / (2k + 1)! and (-1)^k / (2k)! for sin and cos; 1 / (n + 1)! for
// (e^x - 1) / x.
constexpr auto exp2Terms = coefficients<14>([](int n) {
    long double p = 1.0L;
    for (int i = 0; i < n; ++i)
        p *= ln2;
    return p * inverseFactorial(n);
});
constexpr auto sinTerms = coefficients<11>([](int k) { return (k % 2 == 0 ? 1 : -1) * inverseFactorial(2 * k + 1); });
constexpr auto cosTerms = coefficients<10>([](int k) { return (k % 2 == 0 ? 1 : -1) * inverseFactorial(2 * k); });
constexpr auto expm1Terms = coefficients<13>([](int n) { return inverseFactorial(n + 1); });

// 1.5 * 2^52: added to a value below 2^51 in magnitude, it rounds it to an integer held in the
// low bits of the sum, in two's complement.
constexpr double shift = 6755399441055744.0;

// Horner's scheme over the coefficients c[from] to c[to], from the highest.
template <int from, int to, std::size_t n>
OVRA_QUAD_KERNEL __m256d horner(__m256d x, const std::array<double, n>& c)
{
    static_assert(0 <= from && from < to && to < static_cast<int>(n));
    __m256d p = _mm256_set1_pd(c[to]);
    for (int k = to - 1; k >= from; --k)
        p = _mm256_fmadd_pd(p, x, _mm256_set1_pd(c[static_cast<std::size_t>(k)]));
    return p;
}

// Lanes whose |x| is not within `limit` (NaN among them).
OVRA_QUAD_KERNEL bool anyBeyond(__m256d x, double limit)
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(limit), _CMP_NLE_UQ)) != 0;
}

template <class Scalar>
[[gnu::noinline, gnu::target("avx2,fma")]] inline __m256d eachLane(__m256d x, Scalar f)
{
    alignas(32) double v[4];
    _mm256_store_pd(v, x);
    for (double& value : v)
        value = f(value);
    return _mm256_load_pd(v);
}

// 2^k for integers k held as in `shift`'s sums, -1022 <= k <= 1023.
OVRA_QUAD_KERNEL __m256d powerOfTwo(__m256d shifted)
{
    const __m256i k = _mm256_slli_epi64(_mm256_castpd_si256(shifted), 52);
    return _mm256_castsi256_pd(_mm256_add_epi64(k, _mm256_castpd_si256(_mm256_set1_pd(1.0))));
}
} // namespace detail

// sin x, reduced to x - n pi in [-pi/2, pi/2] with pi in three parts (exact enough to |x| of
// 1e5), then the odd polynomial to degree 21, its sign flipped for odd n.
OVRA_QUAD_KERNEL __m256d sin(__m256d x)
{
    using namespace detail;
    if (anyBeyond(x, 1e5))
        return eachLane(x, [](double v) { return std::sin(v); });
    constexpr double pi1 = 3.141592653589793116, pi2 = 1.2246467991473532072e-16, pi3 = -2.9947698097183396659e-33;
    const __m256d shifted = _mm256_fmadd_pd(x, _mm256_set1_pd(0.31830988618379067154), _mm256_set1_pd(shift));
    const __m256d n = _mm256_sub_pd(shifted, _mm256_set1_pd(shift));
    __m256d r = _mm256_fnmadd_pd(n, _mm256_set1_pd(pi1), x);
    r = _mm256_fnmadd_pd(n, _mm256_set1_pd(pi2), r);
    r = _mm256_fnmadd_pd(n, _mm256_set1_pd(pi3), r);
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d p = horner<1, 10>(r2, sinTerms);
    const __m256d s = _mm256_fmadd_pd(_mm256_mul_pd(r, r2), p, r);
    const __m256d oddSign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(shifted), 63));
    return _mm256_xor_pd(s, oddSign);
}

// 2^x = 2^k 2^r with k the nearest integer and r = x - k exact, |r| <= 1/2, by the Taylor
// polynomial of degree 13; for |x| <= 1000, where 2^k is a normal number.
OVRA_QUAD_KERNEL __m256d exp2(__m256d x)
{
    using namespace detail;
    if (anyBeyond(x, 1000.0))
        return eachLane(x, [](double v) { return std::exp2(v); });
    const __m256d shifted = _mm256_add_pd(x, _mm256_set1_pd(shift));
    const __m256d r = _mm256_sub_pd(x, _mm256_sub_pd(shifted, _mm256_set1_pd(shift)));
    const __m256d p = horner<0, 13>(r, exp2Terms);
    return _mm256_mul_pd(p, powerOfTwo(shifted));
}

// tan x = sin x / cos x by their Taylor polynomials to degrees 17 and 18, for |x| <= 0.8: the
// filter's prewarp, whose argument stays below 0.43 pi / 2.
OVRA_QUAD_KERNEL __m256d tan(__m256d x)
{
    using namespace detail;
    if (anyBeyond(x, 0.8))
        return eachLane(x, [](double v) { return std::tan(v); });
    const __m256d x2 = _mm256_mul_pd(x, x);
    const __m256d s = _mm256_fmadd_pd(_mm256_mul_pd(x, x2), horner<1, 8>(x2, sinTerms), x);
    const __m256d c = horner<0, 9>(x2, cosTerms);
    return _mm256_div_pd(s, c);
}

// tanh |x| = m / (m + 2) with m = e^(2|x|) - 1 = 2^k (e^r - 1) + (2^k - 1), where k is the nearest
// integer to 2|x| / ln 2 and r the rest, |r| <= ln(2) / 2; e^r - 1 is r times a polynomial of
// degree 12, so no digit cancels. 2|x| is held at 40, where the quotient rounds to 1.
OVRA_QUAD_KERNEL __m256d tanh(__m256d x)
{
    using namespace detail;
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d y = _mm256_min_pd(_mm256_add_pd(_mm256_andnot_pd(sign, x), _mm256_andnot_pd(sign, x)), _mm256_set1_pd(40.0));
    constexpr double ln2Hi = 0.69314718055994528623, ln2Lo = 2.3190468138462996154e-17;
    const __m256d shifted = _mm256_fmadd_pd(y, _mm256_set1_pd(1.4426950408889634074), _mm256_set1_pd(shift));
    const __m256d k = _mm256_sub_pd(shifted, _mm256_set1_pd(shift));
    __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(ln2Hi), y);
    r = _mm256_fnmadd_pd(k, _mm256_set1_pd(ln2Lo), r);
    const __m256d q = _mm256_mul_pd(r, horner<0, 12>(r, expm1Terms));
    const __m256d scale = powerOfTwo(shifted);
    const __m256d m = _mm256_fmadd_pd(scale, q, _mm256_sub_pd(scale, _mm256_set1_pd(1.0)));
    const __m256d t = _mm256_or_pd(_mm256_div_pd(m, _mm256_add_pd(m, _mm256_set1_pd(2.0))), _mm256_and_pd(sign, x));
    return _mm256_blendv_pd(t, x, _mm256_cmp_pd(x, x, _CMP_UNORD_Q));  // NaN stays NaN
}

// f over n values, the last one to three through a padded quad; x and y may be the same.
template <class F>
OVRA_QUAD_KERNEL void each(const double* x, double* y, int n, F f)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(y + i, f(_mm256_loadu_pd(x + i)));
    if (i < n)
    {
        alignas(32) double in[4] = { 0.0, 0.0, 0.0, 0.0 }, out[4];
        for (int k = 0; i + k < n; ++k)
            in[k] = x[i + k];
        _mm256_store_pd(out, f(_mm256_load_pd(in)));
        for (int k = 0; i + k < n; ++k)
            y[i + k] = out[k];
    }
}

// The kernels as arguments for each().
struct Sin { OVRA_QUAD_KERNEL __m256d operator()(__m256d x) const { return quad::sin(x); } };
struct Exp2 { OVRA_QUAD_KERNEL __m256d operator()(__m256d x) const { return quad::exp2(x); } };
struct Tan { OVRA_QUAD_KERNEL __m256d operator()(__m256d x) const { return quad::tan(x); } };
struct Tanh { OVRA_QUAD_KERNEL __m256d operator()(__m256d x) const { return quad::tanh(x); } };
} // namespace tq::quad
