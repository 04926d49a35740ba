#include "engine/FastTanh.h"

namespace tq::fasttanh
{
// The Taylor coefficients t_n of tanh about a follow from tanh' = 1 - tanh^2:
// (n + 1) t_(n+1) = [n = 0] - sum over j = 0..n of t_j t_(n-j).
// About -a they are (-1)^(n+1) t_n(a), as for any odd function.
Table::Table() : row {}
{
    for (int k = 0; k <= last; ++k)
    {
        long double t[degree + 1];
        t[0] = tanhl(static_cast<long double>(k) / steps);
        for (int n = 0; n < degree; ++n)
        {
            long double s = 0.0L;
            for (int j = 0; j <= n; ++j)
                s += t[j] * t[n - j];
            t[n + 1] = ((n == 0 ? 1.0L : 0.0L) - s) / (n + 1);
        }
        long double scale = 1.0L;
        for (int n = 0; n <= degree; ++n)
        {
            const double coefficient = static_cast<double>(t[n] * scale);
            row[last + k][n] = coefficient;
            row[last - k][n] = n % 2 == 0 ? -coefficient : coefficient;
            scale /= steps;
        }
    }
}

// Built while the library loads, so no audio thread ever waits for it.
const Table table;
} // namespace tq::fasttanh
