#include "engine/FastVector.h"
#include "engine/Kernels.h"

// glibc's vector maths (libmvec): the SSE2 forms run on every x86-64 CPU, the AVX2 forms where
// the CPU has AVX2. Both are within 4 ulp of the scalar functions.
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

const bool wide = avx2::available();
} // namespace

bool avx2::available()
{
    __builtin_cpu_init();  // may run before the runtime's own constructor has filled in the CPU model
    return __builtin_cpu_supports("avx2");
}

void FastMaths::sin(const double* x, double* y, int n)
{
    if (wide)
        avx2::sin(x, y, n);
    else
        pairs(_ZGVbN2v_sin, x, y, n);
}

void FastMaths::exp2(const double* x, double* y, int n)
{
    if (wide)
        avx2::exp2(x, y, n);
    else
        pairs(_ZGVbN2v_exp2, x, y, n);
}

void FastMaths::tan(const double* x, double* y, int n)
{
    if (wide)
        avx2::tan(x, y, n);
    else
        pairs(_ZGVbN2v_tan, x, y, n);
}

void FastMaths::tanh(const double* x, double* y, int n)
{
    if (wide)
        avx2::tanh(x, y, n);
    else
        pairs(_ZGVbN2v_tanh, x, y, n);
}

} // namespace tq
