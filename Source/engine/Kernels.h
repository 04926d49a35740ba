#pragma once

#include <cmath>

#include "engine/FastTanh.h"

// The transcendental functions the voice evaluates, in two sets with one interface: the voice is
// written once against either. Each array function evaluates y[i] = f(x[i]) for i < n; x and y
// may be the same array.
namespace tq
{
// The platform maths library's own scalar functions, value by value: the exact voice, whose
// renders the golden fingerprints hold bit for bit.
struct ExactMaths
{
    static constexpr bool exact = true;

    static void sin(const double* x, double* y, int n)
    {
        for (int i = 0; i < n; ++i)
            y[i] = std::sin(x[i]);
    }
    static void exp2(const double* x, double* y, int n)
    {
        for (int i = 0; i < n; ++i)
            y[i] = std::exp2(x[i]);
    }
    static void tan(const double* x, double* y, int n)
    {
        for (int i = 0; i < n; ++i)
            y[i] = std::tan(x[i]);
    }
    static void tanh(const double* x, double* y, int n)
    {
        for (int i = 0; i < n; ++i)
            y[i] = std::tanh(x[i]);
    }
    static double tanh(double x) { return std::tanh(x); }
    static double multiplyAdd(double a, double b, double c) { return a * b + c; }
};

// Vector kernels for runs of values (glibc's libmvec, the widest form the CPU runs, chosen once
// at load) and a short-latency scalar tanh of our own for the voice's feedback loop, where one
// value depends on the last. Every function is within 4 ulp of the maths library's.
struct FastMaths
{
    static constexpr bool exact = false;

    static void sin(const double* x, double* y, int n);
    static void exp2(const double* x, double* y, int n);
    static void tan(const double* x, double* y, int n);
    static void tanh(const double* x, double* y, int n);
    static double tanh(double x) { return fastTanh(x); }
    // tanh((a * b + c) / tanhSteps), for a loop that keeps its arguments scaled by tanhSteps.
    static constexpr double tanhSteps = fasttanh::steps;
    static double tanhInSteps(double a, double b, double c) { return fastTanhInSteps<false, true>(a, b, c); }
    static double multiplyAdd(double a, double b, double c) { return a * b + c; }
};

// The same with fused multiply-adds in the scalar tanh and the feedback loop, for code built for
// CPUs that have them.
struct FastMathsFused : FastMaths
{
    using FastMaths::tanh;
    static double tanh(double x) { return fastTanh<true>(x); }
    static double tanhInSteps(double a, double b, double c) { return fastTanhInSteps<true, true>(a, b, c); }
    static double multiplyAdd(double a, double b, double c) { return std::fma(a, b, c); }
};

// What the instrument plays with: the fast set, unless the build asks for the exact one.
#if OVRA_EXACT_MATHS
using VoiceMaths = ExactMaths;
#else
using VoiceMaths = FastMaths;
#endif
} // namespace tq
