#pragma once

#include <immintrin.h>

// The AVX2 forms of the vector kernels, in a file of their own built for AVX2: call them only
// where available() says the CPU runs them. available() itself is built for every x86-64 CPU.
namespace tq::avx2
{
bool available();
void sin(const double* x, double* y, int n);
void exp2(const double* x, double* y, int n);
void tan(const double* x, double* y, int n);
void tanh(const double* x, double* y, int n);
} // namespace tq::avx2
