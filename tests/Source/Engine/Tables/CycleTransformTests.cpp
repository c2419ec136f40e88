#include "Engine/Tables/CycleTransform.h"
#include "Engine/Tables/Wavetable.h"

#include "AllocationCounter.h"
#include "../Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // What the audio path computed before: the framework's order-8 real inverse
    // transform of bins 0..128 with every bin from `cut` on set to zero.
    std::vector<float> referenceCycle (const float* bins, int cut)
    {
        std::vector<float> block (512, 0.0f);
        std::copy (bins, bins + 2 * cut, block.begin());
        juce::dsp::FFT (8).performRealOnlyInverseTransform (block.data());
        block.resize (256);
        return block;
    }

    float worstDifference (const std::vector<float>& a, const float* b)
    {
        float worst = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i]));
        return worst;
    }
}

// Random spectra, imaginary parts on bins 0 and 128 included (a spectral morph can
// leave them there), at every band limit.
TEST (CycleTransform, EqualsTheFrameworkInverseAtEveryBandLimit)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-4.0f, 4.0f);

    for (int trial = 0; trial < 20; ++trial)
    {
        std::vector<float> bins (2 * CycleTransform::numBins);
        for (auto& b : bins)
            b = dist (rng);

        for (int cut = 0; cut <= CycleTransform::numBins; ++cut)
        {
            std::vector<float> limited (bins.size(), 0.0f);
            std::copy (bins.begin(), bins.begin() + 2 * cut, limited.begin());

            float out[256];
            CycleTransform::inverse (limited.data(), out);
            ASSERT_LT (worstDifference (referenceCycle (bins.data(), cut), out), 1.0e-5f) << "trial " << trial << " cut " << cut;
        }
    }
}

// Every kernel form gives the cycle of every other bit for bit (their arithmetic
// per element is the same), at every band limit, for spectra from silence to loud.
TEST (CycleTransform, EveryKernelFormGivesTheSameCycle)
{
    std::mt19937 rng (5);

    for (float range : { 1.0e-3f, 4.0f, 3.0e4f })
    {
        std::uniform_real_distribution<float> dist (-range, range);
        std::vector<float> bins (2 * CycleTransform::numBins);
        for (auto& b : bins)
            b = dist (rng);

        for (int cut = 0; cut <= CycleTransform::numBins; cut += 7)
        {
            std::vector<float> limited (bins.size(), 0.0f);
            std::copy (bins.begin(), bins.begin() + 2 * cut, limited.begin());

            float expected[256];
            {
                const kerneltest::ScopedLevel use (KernelLevel::portable);
                CycleTransform::inverse (limited.data(), expected);
            }

            for (const auto level : kerneltest::availableLevels())
            {
                const kerneltest::ScopedLevel use (level);
                float out[256];
                CycleTransform::inverse (limited.data(), out);
                ASSERT_EQ (0, std::memcmp (out, expected, sizeof (out)))
                    << KernelLevel::name (level) << " range " << range << " cut " << cut;
            }
        }
    }
}

// A single bin gives its own cosine and sine: checks the sign of the imaginary
// part and the scaling independently of the framework.
TEST (CycleTransform, SingleBinsGiveTheirHarmonic)
{
    for (int k : { 0, 1, 5, 127, 128 })
    {
        std::vector<float> bins (2 * CycleTransform::numBins, 0.0f);
        bins[(size_t) (2 * k)] = 64.0f;
        bins[(size_t) (2 * k + 1)] = 32.0f;

        float out[256];
        CycleTransform::inverse (bins.data(), out);

        const bool edge = k == 0 || k == 128;
        for (int n = 0; n < 256; ++n)
        {
            const double angle = 2.0 * juce::MathConstants<double>::pi * k * n / 256.0;
            const double expected = edge ? 64.0 * std::cos (angle) / 256.0
                                         : 2.0 * (64.0 * std::cos (angle) - 32.0 * std::sin (angle)) / 256.0;
            ASSERT_NEAR (out[n], expected, 1.0e-6) << "bin " << k << " sample " << n;
        }
    }
}

// The band-limited frames of a table equal what the previous transform made of the
// same published spectra, for a spectral morph and a sample-wise one.
TEST (Wavetable, RenderedFramesEqualThePreviousTransform)
{
    for (int interpolation : { (int) TableBase::spectral, (int) TableBase::sampleWise })
    {
        Wavetable t;
        t.setSampleRate (48000.0f);

        // A third key between the sine and the ramp with a rough spectrum.
        auto* middle = dynamic_cast<WaveSource*> (t.addKeySource (100));
        ASSERT_NE (middle, nullptr);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 256; ++i)
            middle->getSamples()[i] = dist (rng);
        middle->updateSpectrumFromSamples();
        t.setInterpolationType (interpolation);
        t.rebuild();

        float out[512];
        for (int frame : { 0, 37, 100, 180, 255 })
        {
            for (float frequency : { 20.0f, 186.0f, 200.0f, 440.0f, 1000.0f, 5000.0f, 23000.0f, 30000.0f })
            {
                ASSERT_TRUE (t.renderFrame (frequency, frame, out));
                const auto expected = referenceCycle (t.getFrame (frame).getSpectrum(), t.firstRemovedBin (frequency));
                EXPECT_LT (worstDifference (expected, out), 1.0e-5f) << interpolation << " frame " << frame << " at " << frequency;
            }
        }

        AllocationCounter allocations;
        for (int frame = 0; frame < 256; ++frame)
            t.renderFrame (300.0f + (float) frame, frame, out);
        EXPECT_EQ (allocations.count(), 0u);
    }
}
