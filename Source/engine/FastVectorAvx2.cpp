// Built with -mavx2 -mfma: nothing here runs unless tq::avx2::available() said so.
#include "engine/FastVector.h"
#include "engine/QuadMaths.h"

namespace tq::avx2
{
void sin(const double* x, double* y, int n) { quad::each(x, y, n, quad::Sin {}); }
void exp2(const double* x, double* y, int n) { quad::each(x, y, n, quad::Exp2 {}); }
void tan(const double* x, double* y, int n) { quad::each(x, y, n, quad::Tan {}); }
void tanh(const double* x, double* y, int n) { quad::each(x, y, n, quad::Tanh {}); }
} // namespace tq::avx2
