// The dual filter's frequency response as a host hears it: the built VST3 plays its
// white noise source through each filter type, and the averaged spectrum of the
// output is compared with the shape the type's arithmetic gives.
#include "Measurement.h"

#include "Engine/Filter/FilterTables.h"
#include "../support/SanitizerBuild.h"

#include <complex>
#include <map>
#include <cstdio>

namespace
{
    constexpr int fftOrder = 13;

    // An averaged power spectrum with the host rate it was rendered at.
    struct Spectrum
    {
        std::vector<double> power;
        double rate = 48000.0;
        double binHz() const { return rate / (1 << fftOrder); }
    };

    // The response a type should have, from the stage arithmetic in its linear range
    // (every clamp and the band feedback idle): one stage step with coefficient g and
    // damping q moves the state (low, band) by
    //     low' = low + g band,  high = x - q band - low',  band' = band + g high,
    // and runs twice on each engine sample (the engine rate is twice the host rate);
    // the two results are summed. Serial types feed half the first stage's sum into
    // the second and double its sum; parallel types add both sums.
    using Complex = std::complex<double>;

    struct StageSums { Complex low, band, high; };

    StageSums stageSums (double f, double corner, double q, double rate)
    {
        const double g = 2.0 * std::sin (measure::pi * corner / (4.0 * rate));
        const Complex z = std::polar (1.0, 2.0 * measure::pi * f / (2.0 * rate));

        // A and B of one step; A^2 and (A + I) B for two steps on one input.
        const double a00 = 1.0, a01 = g, a10 = -g, a11 = 1.0 - g * (q + g);
        const double b0 = 0.0, b1 = g;
        const double s00 = a00 * a00 + a01 * a10, s01 = a00 * a01 + a01 * a11;
        const double s10 = a10 * a00 + a11 * a10, s11 = a10 * a01 + a11 * a11;
        const double t0 = (a00 + 1.0) * b0 + a01 * b1, t1 = a10 * b0 + (a11 + 1.0) * b1;

        // State response X(z) = (z I - A^2)^-1 (A + I) B.
        const Complex m00 = z - s00, m01 = -s01, m10 = -s10, m11 = z - s11;
        const Complex det = m00 * m11 - m01 * m10;
        const Complex x0 = (m11 * t0 - m01 * t1) / det, x1 = (-m10 * t0 + m00 * t1) / det;

        // An output after a step is c s + d x; the sum of both steps is
        // c (I + A) s + (2 d + c B) x.
        auto sum = [&] (double c0, double c1, double d)
        {
            const double e0 = c0 * (1.0 + a00) + c1 * a10, e1 = c0 * a01 + c1 * (1.0 + a11);
            return e0 * x0 + e1 * x1 + 2.0 * d + c0 * b0 + c1 * b1;
        };

        return { sum (a00, a01, 0.0), sum (a10, a11, g), sum (-1.0, -(q + g), 1.0) };
    }

    Complex expectedResponse (int type, double f, double corner, double q, double rate)
    {
        const auto s = stageSums (f, corner, q, rate);
        switch (type)
        {
            case 0: return s.low * s.low;
            case 1: return s.high * s.low;
            case 2: return s.high * s.high;
            case 3: return 2.0 * s.low;
            case 4: return 2.0 * s.band;
            case 5: return 2.0 * s.high;
            case 6: return s.low + s.band;
            case 7: return s.low + s.high;
            case 8: return s.band + s.high;
            default: return 1.0;
        }
    }

    // Sixth-octave bands between two frequencies: the measured spectrum is averaged
    // within each, so that the noise's own scatter stays well below the tolerances.
    struct Band { int first, last; double centre; };

    std::vector<Band> bandsBetween (double low, double high, double binHz)
    {
        std::vector<Band> bands;
        for (double f = low; f * std::pow (2.0, 1.0 / 12.0) < high; f *= std::pow (2.0, 1.0 / 6.0))
        {
            const int first = (int) std::ceil (f / binHz);
            const int last = (int) std::floor (f * std::pow (2.0, 1.0 / 6.0) / binHz);
            if (last >= first)
                bands.push_back ({ first, last, f * std::pow (2.0, 1.0 / 12.0) });
        }
        return bands;
    }

    double bandMean (const std::vector<double>& power, const Band& b)
    {
        double sum = 0.0;
        for (int k = b.first; k <= b.last; ++k)
            sum += power[(size_t) k];
        return sum / (b.last - b.first + 1);
    }

    double expectedBandMean (int type, double corner, double q, const Band& b, const Spectrum& s)
    {
        double sum = 0.0;
        for (int k = b.first; k <= b.last; ++k)
            sum += std::norm (expectedResponse (type, k * s.binHz(), corner, q, s.rate));
        return sum / (b.last - b.first + 1);
    }

    struct Fit
    {
        double corner = 0.0;     // Hz, the expected shape's corner that fits best
        double worstDb = 0.0;    // largest deviation from that shape in the bands compared
        double rmsDb = 0.0;
    };

    // Fits the expected shape of `type` to the measured bands, with the corner on a
    // 0.1 % grid within +-`range` per mille of the expectation (0: the corner stays
    // where the table puts it) and the level fixed by the noise
    // reference (so the passband gain of the type is checked too). Bands where the
    // shape lies more than 45 dB below its maximum are left out: there the noise
    // floor and the decimator's aliasing decide, not the filter.
    Fit fitCorner (const Spectrum& spectrum, int type, double expected, double q, double noiseDb, int range)
    {
        const auto bands = bandsBetween (std::max (40.0, expected / 6.0), std::min (12000.0, expected * 6.0), spectrum.binHz());
        std::vector<double> measured;
        for (const auto& b : bands)
            measured.push_back (measure::toDb (bandMean (spectrum.power, b)) - noiseDb);

        Fit best;
        double bestRms = 1.0e300;

        for (int step = -range; step <= range; ++step)
        {
            const double corner = expected * (1.0 + step * 0.001);
            std::vector<double> shape;
            double top = -1.0e300;
            for (const auto& b : bands)
            {
                shape.push_back (measure::toDb (expectedBandMean (type, corner, q, b, spectrum)));
                top = std::max (top, shape.back());
            }

            double squares = 0.0, worst = 0.0;
            int used = 0;
            for (size_t i = 0; i < bands.size(); ++i)
                if (shape[i] > top - 45.0)
                {
                    const double e = measured[i] - shape[i];
                    squares += e * e;
                    worst = std::max (worst, std::abs (e));
                    ++used;
                }

            const double rms = std::sqrt (squares / std::max (1, used));
            if (rms < bestRms)
            {
                bestRms = rms;
                best = { corner, worst, rms };
            }
        }
        return best;
    }

    // The frequency of the largest value of the spectrum between two frequencies,
    // smoothed over +-3 bins and refined by a parabola.
    double peakFrequency (const Spectrum& spectrum, double low, double high)
    {
        auto smoothed = [&] (int k)
        {
            double sum = 0.0;
            for (int j = k - 3; j <= k + 3; ++j)
                sum += spectrum.power[(size_t) j];
            return sum;
        };
        const double binHz = spectrum.binHz();

        int best = (int) (low / binHz);
        for (int k = best; k <= (int) (high / binHz); ++k)
            if (smoothed (k) > smoothed (best))
                best = k;

        const double a = smoothed (best - 1), b = smoothed (best), c = smoothed (best + 1);
        const double denominator = a - 2.0 * b + c;
        return (best + (denominator < 0.0 ? 0.5 * (a - c) / denominator : 0.0)) * binHz;
    }

    // The peak of the expected shape relative to its corner, found on a fine grid.
    double expectedPeak (int type, double corner, double q, double rate)
    {
        double bestU = 1.0, bestValue = 0.0;
        for (double u = 0.5; u < 2.0; u += 0.0001)
        {
            const double v = std::norm (expectedResponse (type, u * corner, corner, q, rate));
            if (v > bestValue)
            {
                bestValue = v;
                bestU = u;
            }
        }
        return bestU;
    }

    // The separation's range starts at 0 for the first six types and at -24
    // semitones for the others; both stages sit on one cutoff at separation 0.
    // Noise only through the filter, a quiet level so that the stages stay linear
    // (below the point where their band feedback saturates), everything that moves
    // the cutoff at 0, effects off, amplifier fully open.
    Spectrum renderFilteredNoise (int type, int cutoffByte, int resonanceByte, double rate)
    {
        auto plugin = measure::loadWith ({
            measure::value ("NoiseMix", 1.0f), measure::text ("NoiseType", "White"),
            measure::value ("FilterType", (float) type / 8.0f),
            measure::value ("FilterFreq", (float) cutoffByte / 255.0f),
            measure::value ("FilterQ", (float) resonanceByte / 255.0f),
            measure::value ("FilterSep", type < 6 ? 0.0f : 0.5f), measure::text ("FilterDrive", "2"),
            measure::value ("AmpAttack", 0.0f), measure::value ("AmpSustain", 1.0f),
            measure::value ("Volume", 1.0f) }, rate);
        if (plugin == nullptr)
            return {};

        // Note 66 is the key-tracking centre, so tracking could not move the cutoff
        // even if it were on. The first second lets the parameter ramps settle; eight
        // more keep the scatter of the averaged noise near 0.3 dB per band.
        const auto audio = measure::renderNote (*plugin, 66, 0.0, 9.0, 0.0, rate);
        return { measure::averagedPowerSpectrum (audio.getReadPointer (0), (int) rate, audio.getNumSamples(), fftOrder), rate };
    }

    struct FilterCase
    {
        int type;
        int cutoffByte;
        int resonanceByte; // FilterQ as its engine byte; the stages get damping 255 - this
        double rate;
    };

    const char* const typeNames[] = { "Low Pass", "Bnd Pass", "Hi Pass", "LP 2 Pole", "BP 2 Pole",
                                      "HP 2 Pole", "LP // BP", "LP // HP", "BP // HP" };
}

TEST (FilterResponseThroughThePlugin, EveryTypeHasItsShapeAtTheTableCorner)
{
    // Under a sanitizer each type once, resonant and not in turn, and the other
    // rate: the same code paths in half the rendering.
    std::vector<FilterCase> cases;
    for (int type = 0; type < 9; ++type)
    {
        if (! tvxtest::underSanitizer || type % 2 == 0)
            cases.push_back ({ type, 128, 0, 48000.0 });   // no resonance: damping 3.0
        if (! tvxtest::underSanitizer || type % 2 == 1)
            cases.push_back ({ type, 128, 128, 48000.0 }); // clear resonance: damping 0.142
    }
    // Lower and higher corners for one serial and one parallel type, and another
    // host rate (the coefficients follow it).
    for (int cutoff : { 80, 176 })
        for (int type : { 0, 5 })
            if (! tvxtest::underSanitizer)
                cases.push_back ({ type, cutoff, 128, 48000.0 });
    for (int type : { 1, 4 })
        cases.push_back ({ type, 200, 128, 44100.0 });

    // The noise level entering the filter, per rate, from the passband of the
    // widest unresonant lowpass ("LP 2 Pole" at the top entry), where its expected
    // shape stays within 0.5 dB of its gain of 4 up to 2 kHz.
    std::map<double, double> noiseDb;
    for (const auto& c : cases)
    {
        if (noiseDb.count (c.rate) != 0)
            continue;
        const auto reference = renderFilteredNoise (3, 255, 0, c.rate);
        ASSERT_FALSE (reference.power.empty());
        const double q = FilterTables::dampingValues[255];
        double sum = 0.0;
        int count = 0;
        for (const auto& b : bandsBetween (40.0, 2000.0, reference.binHz()))
        {
            sum += measure::toDb (bandMean (reference.power, b))
                   - measure::toDb (expectedBandMean (3, FilterTables::cutoffFrequencies[255], q, b, reference));
            ++count;
        }
        noiseDb[c.rate] = sum / count;
    }

    for (const auto& c : cases)
    {
        const double expected = FilterTables::cutoffFrequencies[c.cutoffByte];
        const double q = FilterTables::dampingValues[255 - c.resonanceByte];
        const auto spectrum = renderFilteredNoise (c.type, c.cutoffByte, c.resonanceByte, c.rate);
        ASSERT_FALSE (spectrum.power.empty());

        const auto where = ::testing::Message() << typeNames[c.type] << ", cutoff " << c.cutoffByte
                                                << ", resonance " << c.resonanceByte << " at " << c.rate;

        // The shape at the table's corner: passband gain, slopes and resonance peak
        // within a small margin wherever the response is within 45 dB of its top.
        const auto atTable = fitCorner (spectrum, c.type, expected, q, noiseDb[c.rate], 0);
        std::printf ("%-9s %5.0f Hz rate, cutoff %3d (%8.2f Hz) damping %.4f: worst %.2f dB, rms %.2f dB at the table corner\n",
                     typeNames[c.type], c.rate, c.cutoffByte, expected, q, atTable.worstDb, atTable.rmsDb);
        EXPECT_LT (atTable.worstDb, 1.5) << where;

        // With a resonance the corner is a sharp feature, and the corner that fits
        // best must be the table's. (Without one, the damping of 3 spreads the two
        // poles apart, and the corner moves the response by hardly more than the
        // noise's scatter.)
        if (c.resonanceByte > 0)
        {
            const auto fit = fitCorner (spectrum, c.type, expected, q, noiseDb[c.rate], 150);
            std::printf ("          best corner %8.2f Hz (%+.2f %%), worst %.2f dB\n",
                         fit.corner, 100.0 * (fit.corner / expected - 1.0), fit.worstDb);
            EXPECT_NEAR (fit.corner / expected, 1.0, 0.02) << where;
        }

        // Resonant types peak where their shape does; "LP // HP" cancels there instead.
        if (c.resonanceByte > 0 && c.type != 7)
        {
            const double peak = peakFrequency (spectrum, expected / 1.5, expected * 1.5);
            const double expectedAt = expected * expectedPeak (c.type, expected, q, c.rate);
            std::printf ("          peak %8.2f Hz, expected %8.2f Hz (%+.2f %%)\n", peak, expectedAt, 100.0 * (peak / expectedAt - 1.0));
            EXPECT_NEAR (peak / expectedAt, 1.0, 0.02) << where;
        }
    }
}
