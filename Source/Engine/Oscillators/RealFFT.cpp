#include "RealFFT.h"

#include <cmath>
#include <utility>

RealFFT::RealFFT (int size, const float* cosTable, int tableSize, float* scratch)
    : n (size), cosTab (cosTable), tableMask (tableSize - 1), work (scratch)
{
    while ((1 << numBits) < n)
        ++numBits;

    const int m = n / 2;
    const int mBits = numBits - 1;
    bitReversed.resize ((size_t) m);

    for (int i = 0; i < m; ++i)
    {
        uint32_t r = 0;
        for (int b = 0; b < mBits; ++b)
            if ((i >> b) & 1)
                r |= 1u << (mBits - 1 - b);
        bitReversed[(size_t) i] = r;
    }
}

void RealFFT::makeCosTable (float* table, int tableSize)
{
    const double twoPi = 6.283185307179586476925286766559;
    for (int k = 0; k < tableSize; ++k)
        table[k] = (float) std::cos (twoPi * k / tableSize);
}

void RealFFT::complexTransform (float* data, bool inverseDirection) const noexcept
{
    const int m = n / 2;

    for (int i = 0; i < m; ++i)
    {
        const int j = (int) bitReversed[(size_t) i];
        if (j > i)
        {
            std::swap (data[2 * i], data[2 * j]);
            std::swap (data[2 * i + 1], data[2 * j + 1]);
        }
    }

    const float sign = inverseDirection ? 1.0f : -1.0f;
    const int tableSize = tableMask + 1;

    for (int span = 2; span <= m; span <<= 1)
    {
        const int half = span / 2;
        const int step = tableSize / span;

        for (int j = 0; j < half; ++j)
        {
            const float wr = cosAt (j * step);
            const float wi = sign * sinAt (j * step);

            for (int start = j; start < m; start += span)
            {
                float* a = data + 2 * start;
                float* b = data + 2 * (start + half);
                const float tr = b[0] * wr - b[1] * wi;
                const float ti = b[0] * wi + b[1] * wr;
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

void RealFFT::forward (float* spectrum, const float* signal) const noexcept
{
    const int m = n / 2;
    const int step = (tableMask + 1) / n;

    for (int i = 0; i < n; ++i)
        work[i] = signal[i];

    complexTransform (work, false);

    for (int k = 0; k <= m; ++k)
    {
        // Z[k] and conj (Z[m - k]), indices taken modulo m
        const int ka = k & (m - 1), kb = (m - k) & (m - 1);
        const float ar = work[2 * ka], ai = work[2 * ka + 1];
        const float br = work[2 * kb], bi = -work[2 * kb + 1];

        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);

        const float c = cosAt (k * step), s = -sinAt (k * step);
        spectrum[k] = er + c * or_ - s * oi;
        if (k > 0 && k < m)
            spectrum[m + k] = ei + c * oi + s * or_;
    }
}

void RealFFT::inverse (const float* spectrum, float* signal) const noexcept
{
    const int m = n / 2;
    const int step = (tableMask + 1) / n;

    auto imag = [spectrum, m] (int bin) { return (bin > 0 && bin < m) ? spectrum[m + bin] : 0.0f; };

    for (int k = 0; k < m; ++k)
    {
        const float xr = spectrum[k], xi = imag (k);
        const float yr = spectrum[m - k], yi = -imag (m - k); // conj (X[m - k])

        const float er = xr + yr, ei = xi + yi;
        const float dr = xr - yr, di = xi - yi;
        const float c = cosAt (k * step), s = sinAt (k * step);
        const float or_ = dr * c - di * s;
        const float oi = dr * s + di * c;

        work[2 * k] = er - oi;
        work[2 * k + 1] = ei + or_;
    }

    complexTransform (work, true);

    for (int i = 0; i < n; ++i)
        signal[i] = work[i];
}
