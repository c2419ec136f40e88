#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Frequency of a periodic signal near an expected value, from the drift of the
// fundamental's phase between two windows: precise to far below a cent for a clean
// tone of a second.
namespace PitchMeter
{
    inline std::complex<double> fundamental (const std::vector<float>& x, double rate, double f, size_t start, size_t length)
    {
        std::complex<double> sum;
        const double pi = 3.14159265358979323846;
        for (size_t n = 0; n < length; ++n)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) n / (double) length);
            const double t = (double) (start + n) / rate;
            sum += w * (double) x[start + n] * std::polar (1.0, -2.0 * pi * f * t);
        }
        return sum;
    }

    // Refines the estimate in three steps of growing window separation; each step
    // only has to resolve what the previous one left.
    inline double measure (const std::vector<float>& x, double rate, double expected, size_t skip = 0)
    {
        const double pi = 3.14159265358979323846;
        const size_t window = (size_t) (rate * 0.2);
        double f = expected;

        for (double separation : { 0.01, 0.1, 0.5 })
        {
            const auto delta = (size_t) (rate * separation);
            const size_t available = x.size() > skip + window ? x.size() - skip - window : 0;
            const size_t d = delta < available ? delta : available;
            if (d == 0)
                break;

            const auto a = fundamental (x, rate, f, skip, window);
            const auto b = fundamental (x, rate, f, skip + d, window);
            const double drift = std::arg (b * std::conj (a));
            f += drift / (2.0 * pi * ((double) d / rate));
        }
        return f;
    }

    inline double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }
}
