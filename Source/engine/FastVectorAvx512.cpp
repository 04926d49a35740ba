// Built with -mavx512f: nothing here runs unless tq::avx512::available() said so.
#include "engine/FastVector.h"

extern "C"
{
__m512d _ZGVeN8v_sin(__m512d);
__m512d _ZGVeN8v_exp2(__m512d);
__m512d _ZGVeN8v_tan(__m512d);
__m512d _ZGVeN8v_tanh(__m512d);
}

namespace tq::avx512
{
namespace
{
using Octet = __m512d (*)(__m512d);

// Eight values at a time; the last one to seven go through a masked load and store.
void octets(Octet f, const double* x, double* y, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(y + i, f(_mm512_loadu_pd(x + i)));
    if (i < n)
    {
        const __mmask8 lanes = static_cast<__mmask8>((1u << (n - i)) - 1u);
        _mm512_mask_storeu_pd(y + i, lanes, f(_mm512_maskz_loadu_pd(lanes, x + i)));
    }
}
} // namespace

void sin(const double* x, double* y, int n) { octets(_ZGVeN8v_sin, x, y, n); }
void exp2(const double* x, double* y, int n) { octets(_ZGVeN8v_exp2, x, y, n); }
void tan(const double* x, double* y, int n) { octets(_ZGVeN8v_tan, x, y, n); }
void tanh(const double* x, double* y, int n) { octets(_ZGVeN8v_tanh, x, y, n); }
} // namespace tq::avx512
