#include "engine/FastVector.h"
#include "engine/Kernels.h"

// glibc's vector maths (libmvec): the SSE2 forms run on every x86-64 CPU and the AVX-512 forms
// where the CPU has them; with AVX2 and fused multiply-adds, kernels of our own four at a time
// (QuadMaths.h). All are within 4 ulp of the scalar functions.
extern "C"
{
__m128d _ZGVbN2v_sin(__m128d);
__m128d _ZGVbN2v_exp2(__m128d);
__m128d _ZGVbN2v_tan(__m128d);
__m128d _ZGVbN2v_tanh(__m128d);
}

namespace tq
{
namespace
{
int widest()
{
    return avx512::available() ? 8 : avx2::available() ? 4 : 2;
}

using Pair = __m128d (*)(__m128d);

// Two values at a time; an odd last value goes through a padded pair.
void pairs(Pair f, const double* x, double* y, int n)
{
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(y + i, f(_mm_loadu_pd(x + i)));
    if (i < n)
        y[i] = _mm_cvtsd_f64(f(_mm_set1_pd(x[i])));
}

// The widest form the CPU runs: 2 SSE2, 4 AVX2 or 8 AVX-512 values at a time.
int lanes = widest();
} // namespace

int vectorLanes()
{
    return lanes;
}

bool useVectorLanes(int n)
{
    if (!(n == 2 || (n == 4 && avx2::available()) || (n == 8 && avx512::available())))
        return false;
    lanes = n;
    return true;
}

bool avx2::available()
{
    __builtin_cpu_init();  // may run before the runtime's own constructor has filled in the CPU model
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool avx512::available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

void FastMaths::sin(const double* x, double* y, int n)
{
    if (lanes == 8)
        avx512::sin(x, y, n);
    else if (lanes == 4)
        avx2::sin(x, y, n);
    else
        pairs(_ZGVbN2v_sin, x, y, n);
}

void FastMaths::exp2(const double* x, double* y, int n)
{
    if (lanes == 8)
        avx512::exp2(x, y, n);
    else if (lanes == 4)
        avx2::exp2(x, y, n);
    else
        pairs(_ZGVbN2v_exp2, x, y, n);
}

void FastMaths::tan(const double* x, double* y, int n)
{
    if (lanes == 8)
        avx512::tan(x, y, n);
    else if (lanes == 4)
        avx2::tan(x, y, n);
    else
        pairs(_ZGVbN2v_tan, x, y, n);
}

void FastMaths::tanh(const double* x, double* y, int n)
{
    if (lanes == 8)
        avx512::tanh(x, y, n);
    else if (lanes == 4)
        avx2::tanh(x, y, n);
    else
        pairs(_ZGVbN2v_tanh, x, y, n);
}

} // namespace tq
