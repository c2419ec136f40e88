#include "Engine/Oscillators/WaveMipMap.h"
#include "AllocationCounter.h"
#include "../Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
    struct LayoutCase
    {
        float rate;
        int totalLength;
        int zohCount;
        int level0Length;
    };

    std::vector<int> levelLengths (const WaveMipMap& m)
    {
        std::vector<int> lengths;
        for (int l = 0; l < m.getLevelCount(); ++l)
            lengths.push_back (m.getLevel (l).mask + 1);
        return lengths;
    }

    // Energy per harmonic of one 256-sample cycle taken from a table of any length.
    std::vector<double> harmonicMagnitudes (const float* table, int length)
    {
        std::vector<double> mags ((size_t) length / 2 + 1);
        for (int h = 0; h <= length / 2; ++h)
        {
            std::complex<double> acc;
            for (int n = 0; n < length; ++n)
                acc += (double) table[n] * std::polar (1.0, -2.0 * 3.14159265358979323846 * h * n / length);
            mags[(size_t) h] = std::abs (acc) / length;
        }
        return mags;
    }
}

TEST (WaveMipMap, LayoutAtEveryRate)
{
    const LayoutCase cases[] = {
        { 44100.0f, 37212, 5, 16384 },  { 48000.0f, 37212, 5, 16384 },
        { 88200.0f, 69204, 6, 32768 },  { 96000.0f, 69204, 6, 32768 },
        { 176400.0f, 133964, 7, 65536 }, { 192000.0f, 133964, 7, 65536 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        WaveMipMap m;
        m.prepare (c.rate);

        EXPECT_EQ (m.getTotalLength(), c.totalLength);
        EXPECT_EQ (m.getZohCount(), c.zohCount);
        EXPECT_EQ (m.getStepsTotal(), 2 * c.zohCount + 2);

        // Oversampled levels halve from level 0 down to 1024, then three of 512, then
        // 256-sample levels for the rest of the 32 ranges.
        const auto lengths = levelLengths (m);
        ASSERT_GE ((int) lengths.size(), c.zohCount + 3);
        for (int l = 0; l < c.zohCount; ++l)
        {
            EXPECT_EQ (lengths[(size_t) l], c.level0Length >> l);
            EXPECT_EQ (m.getLevel (l).shift, 16 - (int) std::log2 (lengths[(size_t) l] / 256));
            EXPECT_EQ (m.getLevel (l).harmonicLimit, 256);
        }
        EXPECT_EQ (lengths[(size_t) c.zohCount - 1], 1024);
        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (lengths[(size_t) (c.zohCount + t)], 512);
            EXPECT_EQ (m.getLevel (c.zohCount + t).shift, 15);
        }
        for (size_t l = (size_t) c.zohCount + 3; l < lengths.size(); ++l)
        {
            EXPECT_EQ (lengths[l], 256);
            EXPECT_EQ (m.getLevel ((int) l).shift, 16);
        }

        // Tables follow each other, each with its four guard samples.
        int offset = 0;
        for (int l = 0; l < m.getLevelCount(); ++l)
        {
            EXPECT_EQ (m.getLevel (l).offset, offset);
            offset += m.getLevel (l).mask + 1 + WaveMipMap::guardSamples;
        }
        EXPECT_EQ (offset, c.totalLength);

        // Every range maps to a level, monotonically, and the last ranges each have
        // their own.
        for (int r = 1; r < WaveMipMap::numRanges; ++r)
            EXPECT_LE (m.getLevelMapEntry (r - 1), m.getLevelMapEntry (r));
        EXPECT_EQ (m.getLevelMapEntry (31), m.getLevelCount() - 1);
    }
}

TEST (WaveMipMap, LevelMapAndHarmonicLimitsAt44And48k)
{
    const std::vector<int> expectedMap = { 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7,
                                           8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22 };
    const std::vector<int> limits441 = { 106, 84, 66, 53, 42, 33, 26, 21, 16, 13, 10, 8, 6, 5, 4, 3, 2, 2 };
    const std::vector<int> limits48 = { 115, 91, 72, 57, 45, 36, 28, 22, 18, 14, 11, 9, 7, 5, 4, 3, 2, 2 };

    for (const auto& [rate, limits] : { std::pair { 44100.0f, limits441 }, std::pair { 48000.0f, limits48 } })
    {
        SCOPED_TRACE (rate);
        WaveMipMap m;
        m.prepare (rate);
        ASSERT_EQ (m.getLevelCount(), 23);

        for (int r = 0; r < WaveMipMap::numRanges; ++r)
            EXPECT_EQ (m.getLevelMapEntry (r), expectedMap[(size_t) r]) << "range " << r;

        for (size_t i = 0; i < limits.size(); ++i)
            EXPECT_EQ (m.getLevel (5 + (int) i).harmonicLimit, limits[i]) << "level " << 5 + i;
    }
}

TEST (WaveMipMap, IncrementsAndLevelLookup)
{
    WaveMipMap m;
    m.prepare (44100.0f);

    // MIDI note 0 through a 256-sample cycle at 88.2 kHz.
    EXPECT_EQ (m.incrementFor (120 * 65536), 1555);

    // A4: 440 Hz at twice the prepared rate, within the increment's truncation.
    for (float rate : { 44100.0f, 48000.0f })
    {
        WaveMipMap mm;
        mm.prepare (rate);
        const double hz = mm.incrementFor (189 * 65536) * 2.0 * rate / (256.0 * 65536.0);
        EXPECT_LT (std::abs (1200.0 * std::log2 (hz / 440.0)), 0.1) << rate;
    }

    // Below and above the covered ranges the lookup holds the first and last level;
    // out-of-range pitch words are clamped rather than indexing outside the tables.
    EXPECT_EQ (m.levelIndexFor (0), m.getLevelMapEntry (0));
    EXPECT_EQ (m.levelIndexFor (119 * 65536), m.getLevelMapEntry (0));
    EXPECT_EQ (m.levelIndexFor (248 * 65536), m.getLevelMapEntry (31));
    EXPECT_EQ (m.levelIndexFor (-5 * 65536), m.getLevelMapEntry (0));
    EXPECT_EQ (m.levelIndexFor (400 * 65536), m.getLevelMapEntry (31));
    EXPECT_EQ (m.incrementFor (-1), m.incrementFor (0));
    EXPECT_EQ (m.incrementFor (330 * 65536), m.incrementFor (WaveMipMap::maxPitch));
    EXPECT_GT (m.incrementFor (WaveMipMap::maxPitch), 0);
}

TEST (WaveMipMap, SourceCycles)
{
    int8_t c[256];

    ASSERT_TRUE (WaveMipMap::generateCycle (0, c)); // triangle
    EXPECT_EQ (c[0], 0);
    EXPECT_EQ (c[63], 126);
    EXPECT_EQ (c[64], 126);
    EXPECT_EQ (c[127], 0);
    EXPECT_EQ (c[128], -1);
    EXPECT_EQ (c[191], -127);

    ASSERT_TRUE (WaveMipMap::generateCycle (2, c)); // square
    EXPECT_EQ (c[127], -128);
    EXPECT_EQ (c[128], 127);

    for (int t : { 1, 3, 4 })
    {
        ASSERT_TRUE (WaveMipMap::generateCycle (t, c));
        EXPECT_EQ (c[0], -128);
        EXPECT_EQ (c[255], 127);
    }

    ASSERT_TRUE (WaveMipMap::generateCycle (7, c)); // strong lead
    EXPECT_EQ (c[127], -128);
    EXPECT_EQ (c[128], 127);
    EXPECT_EQ (c[192], -128);
    EXPECT_EQ (c[254], 127);
    EXPECT_EQ (c[255], -128);

    ASSERT_TRUE (WaveMipMap::generateCycle (9, c));
    EXPECT_EQ (c[0], -13);
    EXPECT_EQ (c[255], -60);

    // Mirrored types: the second half is the first, reversed and inverted.
    for (int t : { 0, 2, 5, 6, 8 })
    {
        ASSERT_TRUE (WaveMipMap::generateCycle (t, c));
        for (int k = 0; k < 128; ++k)
            ASSERT_EQ (c[255 - k], -c[k] - 1) << "type " << t << " k " << k;
    }

    // The harpsichord ramp wraps and steepens but stays within 8 bits.
    ASSERT_TRUE (WaveMipMap::generateCycle (6, c));
    EXPECT_EQ (c[0], 0);
    EXPECT_EQ (c[1], 3);

    c[0] = 42;
    EXPECT_FALSE (WaveMipMap::generateCycle (10, c));
    EXPECT_EQ (c[0], 42);
}

TEST (WaveMipMap, RealFftMatchesDirectTransform)
{
    for (int n : { 256, 1024 })
    {
        std::vector<float> cosTable ((size_t) n * 4), scratch ((size_t) n), x ((size_t) n), spectrum ((size_t) n), back ((size_t) n);
        RealFFT::makeCosTable (cosTable.data(), n * 4);
        RealFFT fft (n, cosTable.data(), n * 4, scratch.data());

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (auto& v : x)
            v = dist (rng);

        fft.forward (spectrum.data(), x.data());

        for (int k = 0; k <= n / 2; ++k)
        {
            std::complex<double> acc;
            for (int t = 0; t < n; ++t)
                acc += (double) x[(size_t) t] * std::polar (1.0, -2.0 * 3.14159265358979323846 * k * t / n);

            EXPECT_NEAR (spectrum[(size_t) k], acc.real(), 1.0e-3 * n) << n << " bin " << k;
            if (k > 0 && k < n / 2)
            {
                EXPECT_NEAR (std::abs (spectrum[(size_t) (n / 2 + k)]), std::abs (acc.imag()), 1.0e-3 * n) << n << " bin " << k;
            }
        }

        fft.inverse (spectrum.data(), back.data());
        for (int t = 0; t < n; ++t)
            ASSERT_NEAR (back[(size_t) t], n * x[(size_t) t], 1.0e-3 * n) << n << " sample " << t;
    }
}

// The wide forms run the butterflies, and the passes around them, in registers: each
// must give the portable form's numbers bit for bit at every size the mip-maps use
// (and the small ones, whose stages are shorter than a register), for signals with
// signed zeros, denormals and large values as well as ordinary ones.
TEST (WaveMipMap, RealFftGivesTheSameBitsInEveryKernelForm)
{
    const int tableSize = 32768;
    std::vector<float> cosTable ((size_t) tableSize);
    RealFFT::makeCosTable (cosTable.data(), tableSize);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (int n = 4; n <= tableSize; n *= 2)
    {
        std::vector<float> x ((size_t) n);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float specials[] = { 0.0f, -0.0f, 1.0e-40f, -3.0e-39f, 1.0e6f, -2.5e5f };
            x[i] = i % 7 == 3 ? specials[(i / 7) % 6] : dist (rng);
        }

        std::vector<float> firstSpectrum, firstBack;

        for (auto level : kerneltest::availableLevels())
        {
            const kerneltest::ScopedLevel scoped (level);
            std::vector<float> scratch ((size_t) n), spectrum ((size_t) n, 99.0f), back ((size_t) n, 99.0f);
            RealFFT fft (n, cosTable.data(), tableSize, scratch.data());

            fft.forward (spectrum.data(), x.data());
            fft.inverse (spectrum.data(), back.data());

            if (firstSpectrum.empty())
            {
                firstSpectrum = spectrum;
                firstBack = back;
                continue;
            }

            ASSERT_EQ (0, std::memcmp (spectrum.data(), firstSpectrum.data(), sizeof (float) * (size_t) n))
                << "forward, size " << n << ", form " << KernelLevel::name (level);
            ASSERT_EQ (0, std::memcmp (back.data(), firstBack.data(), sizeof (float) * (size_t) n))
                << "inverse, size " << n << ", form " << KernelLevel::name (level);
        }
    }
}

TEST (WaveMipMap, RebuildRunsOneStepPerBlockAndBandLimits)
{
    WaveMipMap m;
    m.prepare (48000.0f);
    EXPECT_FALSE (m.isRebuildPending());

    {
        AllocationCounter allocations;
        m.reconfigure (0, 1);
        EXPECT_TRUE (m.isRebuildPending());

        // Right after the change every level holds the raw, stepped cycle, guard
        // samples included.
        for (int l = 0; l < m.getLevelCount(); ++l)
        {
            const int length = m.getLevel (l).mask + 1;
            const int repeat = length / 256;
            const float* raw = m.getLevelTable (0, l);
            for (int n = 0; n < length + WaveMipMap::guardSamples; ++n)
                ASSERT_EQ (raw[n], (float) (((n / repeat) & 255) - 128) / 128.0f) << "level " << l << " sample " << n;
        }

        int blocks = 0;
        while (m.isRebuildPending() && blocks < 100)
        {
            m.advanceRebuild();
            ++blocks;
        }
        EXPECT_EQ (blocks, m.getStepsTotal());
        EXPECT_EQ (allocations.count(), 0u);
    }

    // Each level's spectrum now stops at its limit: a quarter of the level's own rate
    // for the oversampled levels, the harmonic limit for the others.
    for (int l = 0; l < m.getLevelCount(); ++l)
    {
        const auto& d = m.getLevel (l);
        const int length = d.mask + 1;
        const float* table = m.getLevelTable (0, l);

        for (int g = 0; g < WaveMipMap::guardSamples; ++g)
            ASSERT_EQ (table[length + g], table[g]) << "level " << l;

        if (length > 2048)
            continue; // the direct transform below is too slow for the largest tables

        const auto mags = harmonicMagnitudes (table, length);
        const int limit = l < m.getZohCount() ? length / 4 - 1 : std::min (d.harmonicLimit, 127);
        EXPECT_GT (mags[1], 0.3) << "level " << l;
        for (int h = limit + 1; h <= length / 2; ++h)
            ASSERT_LT (mags[(size_t) h], 1.0e-5) << "level " << l << " harmonic " << h;
        if (limit >= 2)
        {
            EXPECT_GT (mags[(size_t) limit], 1.0e-4) << "level " << l;
        }
    }
}

TEST (WaveMipMap, RowsRebuildOneAfterTheOther)
{
    WaveMipMap m;
    m.prepare (44100.0f);
    EXPECT_EQ (m.getStepsTotal(), 12);

    m.reconfigure (0, 2);
    m.reconfigure (1, 0);

    int blocks = 0;
    while (m.isRebuildPending() && blocks < 100)
    {
        m.advanceRebuild();
        ++blocks;
        if (blocks <= 12)
        {
            EXPECT_EQ (m.getStep (1), 0) << "row 1 waits for row 0";
        }
    }
    EXPECT_EQ (blocks, 24);

    // The same type again is ignored; forced, it restarts the rebuild.
    m.reconfigure (0, 2);
    EXPECT_FALSE (m.isRebuildPending());
    m.reconfigure (0, 2, true);
    EXPECT_TRUE (m.isRebuildPending());

    // A row changed during its own rebuild starts again from the beginning.
    m.advanceRebuild();
    m.advanceRebuild();
    m.advanceRebuild();
    m.reconfigure (0, 5);
    EXPECT_EQ (m.getStep (0), 0);
    blocks = 0;
    while (m.isRebuildPending() && blocks < 100)
    {
        m.advanceRebuild();
        ++blocks;
    }
    EXPECT_EQ (blocks, 12);

    // Type -1 regenerates the stored type; wavetable types leave the cycle alone.
    EXPECT_EQ (m.getType (0), 5);
    m.reconfigure (0, -1);
    EXPECT_EQ (m.getType (0), 5);
    const int8_t before = m.getSource (0)[10];
    m.reconfigure (0, 10);
    EXPECT_EQ (m.getType (0), 10);
    EXPECT_EQ (m.getSource (0)[10], before);
}

TEST (WaveMipMap, PrepareOnlyRelaysOutOnARateChange)
{
    WaveMipMap m;
    m.prepare (44100.0f);
    m.reconfigure (0, 1);
    while (m.isRebuildPending())
        m.advanceRebuild();

    const float filtered = m.getLevelTable (0, 20)[3];
    m.prepare (44100.0f);
    EXPECT_FALSE (m.isRebuildPending());
    EXPECT_EQ (m.getLevelTable (0, 20)[3], filtered);

    m.prepare (96000.0f);
    EXPECT_EQ (m.getTotalLength(), 69204);
    EXPECT_TRUE (m.isRebuildPending()) << "the stored wave is rebuilt for the new rate";
    EXPECT_EQ (m.getLevelTable (0, m.getLevelCount() - 1)[3], (float) (3 - 128) / 128.0f);
    EXPECT_EQ (m.getType (1), WaveMipMap::typeNone);

    // A row that never had a wave stays silent.
    for (int n = 0; n < m.getTotalLength(); ++n)
        ASSERT_EQ (m.getRowBuffer (1)[n], 0.0f);
}

// Mip-maps at one rate share their transforms' tables; each works in its own scratch.
// One that outlives the mip-map that made the tables, or rebuilds on its own thread
// beside others, must build the same levels bit for bit as a mip-map alone.
TEST (WaveMipMap, MipMapsSharingTheirTransformsBuildTheSameLevels)
{
    auto rebuilt = [] (WaveMipMap& m, int type)
    {
        m.reconfigure (0, type);
        while (m.isRebuildPending())
            m.advanceRebuild();
        return std::vector<float> (m.getRowBuffer (0), m.getRowBuffer (0) + m.getTotalLength());
    };

    WaveMipMap alone;
    alone.prepare (96000.0f);
    const auto saw = rebuilt (alone, 1);
    const auto square = rebuilt (alone, 2);

    {
        auto first = std::make_unique<WaveMipMap>();
        first->prepare (96000.0f);
        WaveMipMap second;
        second.prepare (96000.0f);
        first.reset();

        EXPECT_EQ (rebuilt (second, 1), saw) << "after the mip-map that made the tables is gone";

        // A new rate builds other tables; the first set stays with those still holding it.
        WaveMipMap other;
        other.prepare (44100.0f);
        EXPECT_EQ (rebuilt (second, 2), square);
    }

    std::vector<std::unique_ptr<WaveMipMap>> maps;
    for (int i = 0; i < 4; ++i)
    {
        maps.push_back (std::make_unique<WaveMipMap>());
        maps.back()->prepare (96000.0f);
    }

    std::vector<std::vector<float>> results (maps.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < maps.size(); ++i)
        threads.emplace_back ([&, i] { results[i] = rebuilt (*maps[i], i % 2 == 0 ? 1 : 2); });
    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < maps.size(); ++i)
        EXPECT_EQ (results[i], i % 2 == 0 ? saw : square) << "mip-map " << i;
}
