// Every fast kernel against the maths library's own function: dense samples over the inputs the
// voice gives it and its edges, with the largest error in units in the last place.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/FastVector.h"
#include "engine/Kernels.h"

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double tiny = std::numeric_limits<double>::denorm_min();

// The distance between a and the library's value b in units of the last place of b: what a
// floating-point kernel may get wrong. Equal values (both NaN, or the same infinity) are 0 apart;
// anything else beside a NaN or an infinity is infinitely far.
double ulps(double a, double b)
{
    if (a == b || (std::isnan(a) && std::isnan(b)))
        return 0.0;
    if (!std::isfinite(a) || !std::isfinite(b))
        return inf;
    const double unit = b == 0.0 ? tiny : std::nextafter(std::abs(b), inf) - std::abs(b);
    return std::abs(a - b) / unit;
}

struct Kernel
{
    std::string name;
    void (*fast)(const double*, double*, int);
    double (*reference)(double);
    double low, high;       // the dense sample range
    double largestUlps;     // what the kernel is allowed: the largest error these inputs show
};

// The inputs of one kernel: n evenly spread over [low, high], powers of two down to the smallest
// normal and their negatives, and the edges.
std::vector<double> inputs(double low, double high, int n)
{
    std::vector<double> x;
    for (int i = 0; i <= n; ++i)
        x.push_back(low + (high - low) * i / n);
    for (int e = -1022; e <= 0; e += 3)
        for (const double m : { 1.0, 1.37, 1.999 })
        {
            x.push_back(std::ldexp(m, e));
            x.push_back(-std::ldexp(m, e));
        }
    for (const double edge : { 0.0, -0.0, tiny, -tiny, 1e300, -1e300, 50.0, -50.0, inf, -inf, nan })
        x.push_back(edge);
    return x;
}

double sinOf(double x) { return std::sin(x); }
double exp2Of(double x) { return std::exp2(x); }
double tanOf(double x) { return std::tan(x); }
double tanhOf(double x) { return std::tanh(x); }
void scalarTanh(const double* x, double* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = tq::FastMaths::tanh(x[i]);
}
void fusedTanh(const double* x, double* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = tq::FastMathsFused::tanh(x[i]);
}

class Kernels : public testing::TestWithParam<Kernel>
{
protected:
    static void check(const Kernel& k);
};

// Each vector form the CPU runs: 2, 4 and 8 values at a time.
class VectorForms
{
public:
    ~VectorForms() { tq::useVectorLanes(widest); }
    const int widest = tq::vectorLanes();
};

TEST_P(Kernels, StayWithinTheirUlpsOfTheLibrary)
{
    const VectorForms restore;
    for (const int lanes : { 2, 4, 8 })
    {
        if (!tq::useVectorLanes(lanes))
            continue;
        SCOPED_TRACE(std::to_string(lanes) + " values at a time");
        check(GetParam());
    }
}

void Kernels::check(const Kernel& k)
{
    const std::vector<double> x = inputs(k.low, k.high, 400000);
    std::vector<double> y(x.size());
    k.fast(x.data(), y.data(), static_cast<int>(x.size()));
    double largest = 0.0, where = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double error = ulps(y[i], k.reference(x[i]));
        if (error > largest)
        {
            largest = error;
            where = x[i];
        }
    }
    RecordProperty("largest_ulps", std::to_string(largest));
    EXPECT_LE(largest, k.largestUlps) << k.name << " is " << largest << " ulp off at " << where;
    EXPECT_LE(k.largestUlps, 4.0) << "no kernel may be further than 4 ulp";

    // Any length, any alignment: the vector forms pad the last few values.
    for (int n = 0; n <= 9; ++n)
    {
        std::vector<double> in(x.begin() + 1, x.begin() + 1 + n), out(static_cast<std::size_t>(n), -7.0);
        k.fast(in.data(), out.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_LE(ulps(out[static_cast<std::size_t>(i)], k.reference(in[static_cast<std::size_t>(i)])), k.largestUlps);
    }
}

// The ranges cover what the voice hands each kernel: sines of phases, of LFO phases and of the
// folder's argument; powers of two for the pitch and the cutoff; the prewarp below its hold; the
// saturations of the feedback loop and the output stage.
INSTANTIATE_TEST_SUITE_P(
    Table, Kernels,
    testing::Values(Kernel { "sin", tq::FastMaths::sin, sinOf, -200.0, 200.0, 3.0 },
                    Kernel { "exp2", tq::FastMaths::exp2, exp2Of, -60.0, 60.0, 2.0 },
                    Kernel { "tan", tq::FastMaths::tan, tanOf, -1.6, 1.6, 3.0 },
                    Kernel { "tanh", tq::FastMaths::tanh, tanhOf, -30.0, 30.0, 3.0 },
                    Kernel { "scalarTanh", scalarTanh, tanhOf, -30.0, 30.0, 2.0 },
                    Kernel { "fusedTanh", fusedTanh, tanhOf, -30.0, 30.0, 2.0 }),
    [](const auto& test) { return test.param.name; });

// The scalar tanh of our own, densely around the places where it is most likely wrong: the
// middles between two table centres (largest distance) and the far end of the table.
TEST(ScalarTanh, IsOddExactAtZeroAndSaturatesToOne)
{
    for (const double x : { 0.0, -0.0 })
    {
        EXPECT_EQ(tq::FastMaths::tanh(x), x);
        EXPECT_EQ(std::signbit(tq::FastMaths::tanh(x)), std::signbit(x));
    }
    EXPECT_TRUE(std::isnan(tq::FastMaths::tanh(nan)));
    EXPECT_EQ(tq::FastMaths::tanh(inf), 1.0);
    EXPECT_EQ(tq::FastMaths::tanh(-inf), -1.0);
    EXPECT_EQ(tq::FastMaths::tanh(19.0), 1.0);
    EXPECT_EQ(tq::FastMaths::tanh(1e-300), 1e-300);
    constexpr int steps = tq::fasttanh::steps;
    double largest = 0.0;
    for (int k = 0; k < 19 * steps; ++k)
        for (int i = -40; i <= 40; ++i)
        {
            const double x = (k + 0.5) / steps + i * 1e-9;
            EXPECT_EQ(tq::FastMaths::tanh(-x), -tq::FastMaths::tanh(x));
            largest = std::max({ largest, ulps(tq::FastMaths::tanh(x), std::tanh(x)),
                                 ulps(tq::FastMathsFused::tanh(x), std::tanh(x)) });
        }
    EXPECT_LE(largest, 2.0);
}

// The feedback loop's form, tanh((a * b + c) / steps) from its scaled factors, against the
// library's tanh of the same multiply-add, unscaled: the loop's arguments, the values near 0
// where the nearest centre matters most, and past the table's end.
TEST(ScalarTanh, InStepsOfTheFeedbackLoop)
{
    constexpr double steps = tq::FastMaths::tanhSteps;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> factor(-2.0, 2.0), input(-3.0, 3.0), offset(-25.0, 25.0);
    double largest = 0.0;
    for (int i = 0; i < 400000; ++i)
    {
        const double a = factor(random), b = input(random);
        const double c = i % 4 == 0 ? -a * b * (1.0 + 1e-6 * factor(random)) : offset(random) / (1 + i % 3 * 10);
        largest = std::max({ largest, ulps(tq::FastMaths::tanhInSteps(steps * a, b, steps * c), std::tanh(a * b + c)),
                             ulps(tq::FastMathsFused::tanhInSteps(steps * a, b, steps * c), std::tanh(std::fma(a, b, c))) });
    }
    // Halfway between two centres, where the row may be the farther one's: from a product alone,
    // and with an offset that is not a multiple of the row grid's 1/64 of a step.
    for (int k = -19 * static_cast<int>(steps); k < 19 * static_cast<int>(steps); ++k)
        for (int i = -3; i <= 3; ++i)
            for (const double c : { 0.0, 0.37 / steps })
            {
                const double b = (k + 0.5 + i * 1e-3) / steps - c;
                largest = std::max({ largest, ulps(tq::FastMaths::tanhInSteps(steps, b, steps * c), std::tanh(b + c)),
                                     ulps(tq::FastMathsFused::tanhInSteps(steps, b, steps * c), std::tanh(std::fma(1.0, b, c))) });
            }
    // Within 1 ulp of the true value here; the library's own tanh is up to 2 ulp off near 0.23.
    EXPECT_LE(largest, 3.0);
    EXPECT_TRUE(std::isnan(tq::FastMaths::tanhInSteps(steps, nan, 0.0)));
    EXPECT_EQ(tq::FastMaths::tanhInSteps(steps, 1.0, 19.0 * steps), 1.0);
    EXPECT_EQ(tq::FastMathsFused::tanhInSteps(steps, -inf, 0.0), -1.0);
}
} // namespace
