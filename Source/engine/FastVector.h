#pragma once

#include <immintrin.h>

// The wider forms of the vector kernels, each in a file of its own built for its instruction
// set: call them only where available() says the CPU runs them. available() itself is built for
// every x86-64 CPU.
namespace tq
{
// How many values the vector kernels take at a time: the widest the CPU runs, unless a test
// chose a narrower form (2, 4 or 8; false where the CPU does not run it). With 2 the voice also
// runs the code built for every x86-64 CPU, as it does on a CPU without AVX2.
int vectorLanes();
bool useVectorLanes(int lanes);
} // namespace tq

namespace tq::avx2
{
bool available();
void sin(const double* x, double* y, int n);
void exp2(const double* x, double* y, int n);
void tan(const double* x, double* y, int n);
void tanh(const double* x, double* y, int n);
} // namespace tq::avx2

namespace tq::avx512
{
bool available();
void sin(const double* x, double* y, int n);
void exp2(const double* x, double* y, int n);
void tan(const double* x, double* y, int n);
void tanh(const double* x, double* y, int n);
} // namespace tq::avx512
