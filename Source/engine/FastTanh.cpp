#include "engine/FastTanh.h"

namespace tq::fasttanh
{
// The Taylor coefficients t_n of tanh about a follow from tanh' = 1 - tanh^2:
// (n + 1) t_(n+1) = [n = 0] - sum over j = 0..n of t_j t_(n-j).
Table::Table() : row {}
{
    for (int k = 0; k < centres; ++k)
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
        row[k][0] = static_cast<double>(t[0]);
        long double scale = 1.0L;
        for (int n = 1; n <= degree; ++n)
        {
            scale /= steps;
            row[k][n] = static_cast<double>(t[n] * scale);
        }
    }
}

// Built while the library loads, so no audio thread ever waits for it.
const Table table;
} // namespace tq::fasttanh
