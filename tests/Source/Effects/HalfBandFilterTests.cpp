#include "Effects/HalfBandFilter.h"
#include "../Engine/Kernels/KernelLevels.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Magnitudes of a radix-2 FFT of a real signal (rectangular window: the test
    // signals are periodic in the frame).
    std::vector<double> magnitudeSpectrum (const std::vector<float>& x)
    {
        const size_t n = x.size();
        std::vector<std::complex<double>> a (x.begin(), x.end());

        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }

        for (size_t len = 2; len <= n; len <<= 1)
        {
            const auto w = std::polar (1.0, -2.0 * pi / (double) len);
            for (size_t i = 0; i < n; i += len)
            {
                std::complex<double> wk (1.0);
                for (size_t k = 0; k < len / 2; ++k, wk *= w)
                {
                    const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                    a[i + k] = u + v;
                    a[i + k + len / 2] = u - v;
                }
            }
        }

        std::vector<double> mag (n / 2 + 1);
        for (size_t k = 0; k <= n / 2; ++k)
            mag[k] = std::abs (a[k]) * 2.0 / (double) n;
        return mag;
    }

    // Runs a sum of tones (given as bins of an N-point frame at the doubled rate)
    // through the decimator until it has settled, and returns the spectrum of the
    // last N / 2 output samples of the left channel.
    std::vector<double> decimatedSpectrum (const std::vector<int>& bins, double amplitude, int n)
    {
        CHalfBandFilterStandard filter;
        filter.enableDecimation();
        filter.setGain (1.0f); // 0.5 per branch: unity passband gain

        const int periods = 4;
        std::vector<float> in ((size_t) (n * periods * 2));
        for (int i = 0; i < n * periods; ++i)
        {
            double s = 0.0;
            for (int b : bins)
                s += amplitude * std::sin (2.0 * pi * b * (i % n) / n);
            in[(size_t) (2 * i)] = in[(size_t) (2 * i + 1)] = (float) s;
        }

        std::vector<float> left ((size_t) (n * periods / 2)), right (left.size());
        filter.process (in.data(), left.data(), right.data(), (int) left.size(), true);

        std::vector<float> last (left.end() - n / 2, left.end());
        EXPECT_EQ (std::vector<float> (right.end() - n / 2, right.end()), last) << "channels differ";
        return magnitudeSpectrum (last);
    }
}

// In the passband both branches have unit gain and almost equal phase; everything
// that would fold back below the host's Nyquist frequency is far down.
TEST (HalfBandDecimator, PassbandIsFlatAndStopbandIsDeep)
{
    const int n = 8192;                  // frame at the doubled rate
    const double amplitude = 0.1;

    // Passband tones: bins of the doubled-rate frame up to 0.494 of the host rate.
    const std::vector<int> passBins { 16, 100, 700, 1500, 1900, 2000, 2020 };
    const auto pass = decimatedSpectrum (passBins, amplitude, n);

    for (int b : passBins)
    {
        const double db = 20.0 * std::log10 (pass[(size_t) b] / amplitude);
        EXPECT_NEAR (db, 0.0, 0.02) << "bin " << b;
    }

    // Stopband tones above 0.511 of the host rate fold to bin n/2 - b after halving.
    const std::vector<int> stopBins { 2100, 2300, 2800, 3300, 3900, 4090 };
    const auto stop = decimatedSpectrum (stopBins, amplitude, n);

    for (int b : stopBins)
    {
        const double db = 20.0 * std::log10 (stop[(size_t) (n / 2 - b)] / amplitude + 1e-30);
        EXPECT_LT (db, -95.0) << "bin " << b;
    }
}

TEST (HalfBandDecimator, ConstantInputGivesTwiceTheGain)
{
    CHalfBandFilterStandard filter;
    filter.enableDecimation();
    filter.setGain (0.5f); // as the chain starts: 0.25 per branch

    std::vector<float> in (4000 * 4, 0.3f), left (4000), right (4000);
    filter.process (in.data(), left.data(), right.data(), 4000, true);

    EXPECT_NEAR (left.back(), 2.0f * 0.25f * 0.3f, 1e-6f);
    EXPECT_NEAR (right.back(), 2.0f * 0.25f * 0.3f, 1e-6f);

    // The adding form accumulates onto what the outputs hold.
    filter.process (in.data(), left.data(), right.data(), 4000, false);
    EXPECT_NEAR (left.back(), 2.0f * 2.0f * 0.25f * 0.3f, 2e-6f);
}

TEST (HalfBandDecimator, SplittingABlockChangesNothing)
{
    std::vector<float> in (1000 * 4);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::sin ((double) i * 0.37) * (i % 7 == 0 ? 1.0f : 0.2f);

    CHalfBandFilterStandard whole, split;
    whole.enableDecimation();
    split.enableDecimation();

    std::vector<float> l1 (1000), r1 (1000), l2 (1000), r2 (1000);
    whole.process (in.data(), l1.data(), r1.data(), 1000, true);

    int pos = 0;
    for (int n : { 1, 53, 54, 200, 7, 685 })
    {
        split.process (in.data() + 4 * pos, l2.data() + pos, r2.data() + pos, n, true);
        pos += n;
    }

    ASSERT_EQ (pos, 1000);
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);
}

TEST (HalfBandDecimator, NonDecimatingModeKeepsTheRateAndTheLowBand)
{
    CHalfBandFilterStandard filter;
    EXPECT_FALSE (filter.isDecimating());
    filter.setGain (1.0f);

    const int n = 8192;
    std::vector<float> in ((size_t) n * 2), left ((size_t) n), right ((size_t) n);
    for (int i = 0; i < n; ++i)
        in[(size_t) (2 * i)] = in[(size_t) (2 * i + 1)] = (float) (0.1 * std::sin (2.0 * pi * 64 * i / 1024.0)
                                                                 + 0.1 * std::sin (2.0 * pi * 400 * i / 1024.0));

    filter.process (in.data(), left.data(), right.data(), n, true);
    const auto spectrum = magnitudeSpectrum (std::vector<float> (left.end() - 1024, left.end()));
    EXPECT_NEAR (spectrum[64], 0.1, 1e-3);
    EXPECT_LT (spectrum[400], 1e-5);
}

// The four allpass chains run side by side in the wider kernel forms; every form must
// give the plain form's samples bit for bit, writing or adding, for blocks that split
// the denormal flush unevenly, and for input that dies away until the chains' states
// sink to where the flush rounds them to zero.
TEST (HalfBandDecimator, EveryKernelFormDecimatesTheSameSamples)
{
    struct Case { const char* name; bool overwrite; float decayPerFrame; std::vector<int> blocks; };
    const Case cases[] = {
        { "writing, one block",          true,  1.0f,  { 12000 } },
        { "adding, uneven blocks",       false, 1.0f,  { 1, 53, 54, 200, 7 } },
        { "dying away below denormals",  true,  0.9f,  { 256 } },
    };
    constexpr int outputSamples = 12000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Random random (3);
        std::vector<float> in ((size_t) outputSamples * 4);
        float envelope = 1.0f;
        for (size_t i = 0; i < in.size(); i += 2)
        {
            in[i] = envelope * (random.nextFloat() * 2.0f - 1.0f);
            in[i + 1] = envelope * (float) std::sin ((double) i * 0.011);
            envelope *= c.decayPerFrame;
        }

        std::vector<float> referenceLeft, referenceRight;

        for (auto level : kerneltest::availableLevels())
        {
            SCOPED_TRACE (KernelLevel::name (level));
            kerneltest::ScopedLevel scoped (level);

            CHalfBandFilterStandard filter;
            filter.enableDecimation();
            filter.setGain (0.8f);

            std::vector<float> left ((size_t) outputSamples, 0.25f), right (left.size(), -0.5f);
            for (int pos = 0, b = 0; pos < outputSamples; ++b)
            {
                const int n = std::min (c.blocks[(size_t) b % c.blocks.size()], outputSamples - pos);
                filter.process (in.data() + 4 * pos, left.data() + pos, right.data() + pos, n, c.overwrite);
                pos += n;
            }

            if (referenceLeft.empty())
            {
                referenceLeft = left;
                referenceRight = right;
                continue;
            }

            EXPECT_EQ (left, referenceLeft);
            EXPECT_EQ (right, referenceRight);
        }
    }
}
