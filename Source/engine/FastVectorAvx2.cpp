// Built with -mavx2: nothing here runs unless tq::avx2::available() said so.
#include "engine/FastVector.h"

extern "C"
{
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_exp2(__m256d);
__m256d _ZGVdN4v_tan(__m256d);
__m256d _ZGVdN4v_tanh(__m256d);
}

namespace tq::avx2
{
namespace
{
using Quad = __m256d (*)(__m256d);

// Four values at a time; the last one to three go through a padded quad.
void quads(Quad f, const double* x, double* y, int n)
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
} // namespace

void sin(const double* x, double* y, int n) { quads(_ZGVdN4v_sin, x, y, n); }
void exp2(const double* x, double* y, int n) { quads(_ZGVdN4v_exp2, x, y, n); }
void tan(const double* x, double* y, int n) { quads(_ZGVdN4v_tan, x, y, n); }
void tanh(const double* x, double* y, int n) { quads(_ZGVdN4v_tanh, x, y, n); }
} // namespace tq::avx2
