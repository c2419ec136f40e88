/*
 * Builds, for each of two rows, a set of wavetable levels from one 256-sample 8-bit cycle, longer
 * tables for low pitches and shorter ones for high. prepare lays out the levels for a sample rate
 * and allocates them through buildAll; reconfigure swaps a row's wave later. Both first fill the
 * tables with the held, unfiltered cycle, so the new wave is there at once, and then schedule a
 * rebuild. Repeated calls to advanceRebuild replace those tables with band-limited ones, one step
 * per call. The two rows share the spectra and the FFT scratch, so one row's rebuild has to finish
 * before the other's starts.
 */
#include "WaveMipMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace
{
    // A stored cycle with a rough, noisy spectrum.
    constexpr int8_t grittyCycle[WaveMipMap::cycleLength] = {
        -13, -19, 86, 62, 6, -19, 71, 49, -116, 32, -51, 11, 28, -51, 49, 0,
        62, 118, -45, 111, 62, -74, -45, 111, 62, 2, -45, -86, -45, 0, -45, -85,
        -45, 1, -81, -45, -86, -45, 4, -45, -85, -45, 5, 50, 56, 33, -61, 69,
        1, 62, 38, -45, 111, -45, 108, -55, 8, -39, -51, -70, 29, 62, 83, -45,
        121, 62, 38, -45, 111, 62, 16, -45, 108, -19, -94, 32, 17, -51, -124, 0,
        17, 10, 1, -43, 17, -77, 2, 14, 116, 33, 106, 96, 6, 32, 120, 60,
        -26, 7, 32, 19, 24, 3, -61, 37, 28, 62, -45, -45, 121, 58, -11, 96,
        -10, 16, -45, 122, -81, 24, 4, 26, -45, 121, 19, -39, -5, -45, 116, -54,
        -61, 0, 8, -55, 30, 122, 75, 58, -11, 96, 87, 62, -112, -45, 123, -19,
        81, 14, 120, 33, -118, 96, 62, 56, 6, 8, -45, 121, -42, 8, -19, -94,
        32, -8, 122, -26, 127, -45, 122, 33, -110, 96, 62, -8, 6, 8, -45, 121,
        -42, 8, -19, -94, 32, -8, 75, 62, -128, -45, 123, -19, 81, 58, -10, 96,
        -45, 120, -55, 8, -11, -59, -43, -27, -35, -27, -3, -27, -51, -60, 10, -51,
        23, 19, -51, 112, 16, -51, 68, 28, 33, 60, 32, -53, 118, 40, 19, -53,
        126, 32, 15, -51, 12, 4, -51, -125, 12, 33, 60, 32, -53, -74, -53, -2,
        24, 9, -51, -114, 19, -51, 23, 16, -51, -78, 14, -51, -48, 29, -51, -60
    };

    // Second half = bitwise NOT of the first half read backwards, which makes the
    // cycle odd-symmetric about its middle (up to the half step of 8-bit values).
    void mirrorSecondHalf (int8_t* cycle) noexcept
    {
        // Bitwise NOT gives -1 - v, which stays in range for every 8-bit value: -128 becomes 127,
        // where plain negation would overflow. A 0 at index 0 puts -1 at index 255.
        for (int k = 0; k < 128; ++k)
            cycle[255 - k] = (int8_t) ~cycle[k];
    }

    // Number of bits up to the highest set one: 0 gives 0, 1000 gives 10. The unsigned copy makes
    // the shift end at zero for negative input too.
    int bitLength (int32_t v) noexcept
    {
        int bits = 0;
        for (uint32_t u = (uint32_t) v; u != 0; u >>= 1)
            ++bits;
        return bits;
    }
}

WaveMipMap::WaveMipMap() = default;
WaveMipMap::~WaveMipMap() = default;

// Writes 256 signed samples for the type. An unknown type returns false and leaves the buffer as
// it was.
bool WaveMipMap::generateCycle (int waveType, int8_t* cycle) noexcept
{
    switch (waveType)
    {
        case 0: // Triangle
            for (int k = 0; k < 64; ++k)
                cycle[k] = (int8_t) (2 * k);
            for (int k = 64; k < 128; ++k)
                cycle[k] = (int8_t) (126 - 2 * (k - 64));
            mirrorSecondHalf (cycle);
            return true;

        case 1: case 3: case 4: // Sawtooth, and the two pulse types built from it
            for (int k = 0; k < 256; ++k)
                cycle[k] = (int8_t) (k - 128);
            return true;

        case 2: // Square
            for (int k = 0; k < 128; ++k)
                cycle[k] = -128;
            mirrorSecondHalf (cycle);
            return true;

        // Counts the set bits among bits 2 to 6 of k, so the level changes only every 4 samples.
        // Zero to five bits give -126 to 84 in steps of 42.
        case 5: // Full Organ: a staircase of drawbar-like steps
            for (int k = 0; k < 128; ++k)
            {
                int bits = 0;
                for (int b = 2; b <= 6; ++b)
                    bits += (k >> b) & 1;
                cycle[k] = (int8_t) (2 + 42 * bits - 128);
            }
            mirrorSecondHalf (cycle);
            return true;

        // v runs from 128 in steps of 3 up to 254 at k = 42; the next value, 257, wraps to 2 and
        // the step becomes 6. Wrapping before the next store keeps v - 128 within 8 bits.
        case 6: // Harpsichord: a ramp whose slope doubles on every wrap
        {
            int v = 128, d = 3;
            for (int k = 0; k < 128; ++k)
            {
                cycle[k] = (int8_t) (v - 128);
                v += d;
                if (v > 255)
                {
                    v -= 255;
                    d *= 2;
                }
            }
            mirrorSecondHalf (cycle);
            return true;
        }

        // The runs 128, 64, ... 1 add up to 255 samples, so the one at index 255 is written
        // separately after the loop.
        case 7: // Strong Lead: halving runs of low and high
        {
            int k = 0;
            bool high = false;
            for (int run = 128; run >= 1; run /= 2)
            {
                for (int r = 0; r < run; ++r)
                    cycle[k++] = high ? (int8_t) 127 : (int8_t) -128;
                high = ! high;
            }
            cycle[k] = -128;
            return true;
        }

        case 8: // Double Pulse
            for (int k = 0; k < 128; ++k)
                cycle[k] = k < 16 ? (int8_t) -128 : (k < 32 ? (int8_t) 127 : (int8_t) 0);
            mirrorSecondHalf (cycle);
            return true;

        case 9: // Gritty
            std::memcpy (cycle, grittyCycle, sizeof (grittyCycle));
            return true;

        default:
            return false;
    }
}

// The FFTs point into cosTable, so it must not be resized once they are made, and whoever copies
// an FFT has to keep this object alive.
struct WaveMipMap::Transforms
{
    std::vector<float> cosTable;
    std::vector<RealFFT> ffts; // sizes tableLength >> n; they own no work area and never run
};

std::shared_ptr<const WaveMipMap::Transforms> WaveMipMap::sharedTransforms (int tableLength, int count)
{
    // Taken only while preparing, never while rendering. A set lives as long as a
    // mip-map holds it; the entries of sets nobody holds any more are dropped here.
    static std::mutex lock;
    // Weak pointers let the map find a set in use without keeping it alive; the last mip-map to
    // let go frees it.
    static std::map<std::pair<int, int>, std::weak_ptr<const Transforms>> sets;

    const std::lock_guard<std::mutex> guard (lock);

    for (auto it = sets.begin(); it != sets.end();)
        it = it->second.expired() ? sets.erase (it) : std::next (it);

    auto& entry = sets[{ tableLength, count }];
    if (auto existing = entry.lock())
        return existing;

    auto made = std::make_shared<Transforms>();
    made->cosTable.resize ((size_t) tableLength);
    RealFFT::makeCosTable (made->cosTable.data(), tableLength);

    made->ffts.reserve ((size_t) count);
    // A null work area is enough here because these serve only as sources of shared tables;
    // prepare copies each one with its own scratch.
    for (int n = 0; n < count; ++n)
        made->ffts.emplace_back (tableLength >> n, made->cosTable.data(), tableLength, nullptr);

    entry = made;
    return made;
}

void WaveMipMap::prepare (float fs)
{
    // Written as a negation so that NaN is turned away along with zero and negative rates. An
    // unchanged rate keeps the tables and any rebuild in progress.
    if (! (fs > 0.0f) || fs == sampleRate)
        return;

    // The copies go before the set whose cosine table they point into.
    ffts.clear();
    transforms.reset();
    spectrumA.clear();
    upsampled.clear();
    spectrumB.clear();
    scratch.clear();
    sampleRate = fs;

    const float rateRatio = 44100.0f / fs;
    const double k = (double) rateRatio * 3110.366086 * 32768.0;
    const double logHalf = std::log (k / 2.0);
    const double logFull = std::log (k);

    // One octave in equal ratios, from k / 2 up to but not including k, rounded to the nearest
    // integer.
    for (int j = 0; j < finePitchSteps; ++j)
        finePitch[(size_t) j] = (int32_t) (std::exp (logHalf + j * (logFull - logHalf) / finePitchSteps) + 0.5);

    levelCount = 0;
    totalLength = 0;

    // Levels lie end to end in one buffer per row, each followed by its guard samples. In every
    // level length << shift is 2^24, so the same phase word addresses all of them.
    auto appendLevel = [this] (int shift, int length, int harmonicLimit)
    {
        auto& d = levelDescriptors[(size_t) levelCount];
        d.shift = shift;
        d.mask = length - 1;
        d.harmonicLimit = harmonicLimit;
        d.offset = totalLength;
        totalLength += length + guardSamples;
        return levelCount++;
    };

    auto incrementAtRange = [this] (int range) { return incrementFor ((4 * range + 120) * 65536); };

    int range = 0;
    int previousI = -1;

    for (; range < numRanges; ++range)
    {
        // The level is chosen so that one increment moves between one and two table samples. An
        // increment of 1000 has 10 bits, so i = 7: 32768 samples with shift 9, and 1000 / 512 is
        // about 1.95.
        const int i = 17 - bitLength (incrementAtRange (range));
        if (i <= 1)
            break;

        // Neighbouring ranges with the same i share one table. Range 0 can't get here, since i is
        // at least 2 and previousI starts at -1.
        if (i == previousI)
        {
            levelMap[(size_t) range] = levelMap[(size_t) range - 1];
        }
        else
        {
            levelMap[(size_t) range] = (uint8_t) appendLevel (16 - i, cycleLength << i, 256);
            previousI = i;
        }
    }

    zohCount = levelCount;

    // From here each range has its own level, as the harmonic limit depends on its increment. With
    // 2^24 phase units per cycle, 2^22 / increment keeps the top harmonic at or below a quarter of
    // the sampling rate: an increment of 65536 allows 64. The max avoids a division by zero.
    for (int t = 0; t < 3 && range < numRanges; ++t, ++range)
        levelMap[(size_t) range] = (uint8_t) appendLevel (15, 512, 4194304 / std::max (1, incrementAtRange (range)));

    for (; range < numRanges; ++range)
        levelMap[(size_t) range] = (uint8_t) appendLevel (16, 256, 4194304 / std::max (1, incrementAtRange (range)));

    // Two steps for each long level, then one for all 512-sample levels and one for all 256-sample
    // levels.
    stepsTotal = 2 * zohCount + 2;

    const int l0 = levelDescriptors[0].mask + 1;

    // Level 0 is the longest, so its length bounds every transform. Forward transforms run at no
    // more than half of it, which is why spectrumA and upsampled are half size.
    spectrumA.assign ((size_t) l0 / 2, 0.0f);
    upsampled.assign ((size_t) l0 / 2, 0.0f);
    spectrumB.assign ((size_t) l0, 0.0f);
    scratch.assign ((size_t) l0, 0.0f);

    // Sizes l0 >> n for n = 0 .. zohCount + 1.
    transforms = sharedTransforms (l0, zohCount + 2);
    ffts.reserve (transforms->ffts.size());
    for (const auto& shared : transforms->ffts)
        ffts.emplace_back (shared, scratch.data());

    buildAll();
}

void WaveMipMap::regenerateSource (int row) noexcept
{
    auto& cycle = source[(size_t) row];
    generateCycle (type[(size_t) row], cycle.data());

    // Scales by 1/128, so the samples span -1 to 0.9921875.
    for (int k = 0; k < cycleLength; ++k)
        sourceFloat[(size_t) row][(size_t) k] = (float) cycle[(size_t) k] * 0.0078125f;
}

// Restarts the row at step 0 even if it was partly rebuilt. With a rebuild already pending,
// currentRow stays, so the other row's shared spectra aren't overwritten halfway.
void WaveMipMap::schedule (int row) noexcept
{
    if (! pending)
    {
        pending = true;
        currentRow = row;
    }
    step[(size_t) row] = 0;
}

void WaveMipMap::reconfigure (int row, int newType, bool force) noexcept
{
    if (row < 0 || row >= numRows)
        return;

    if (! force && newType == type[(size_t) row])
        return;

    if (newType != typeKeep)
        type[(size_t) row] = newType;

    regenerateSource (row);

    // Before the first prepare there are no tables yet; prepare fills them from the
    // stored type.
    if (! levels[(size_t) row].isAllocated())
        return;

    fillRaw (row);
    schedule (row);
}

void WaveMipMap::buildAll()
{
    pending = false;
    busy = 0;
    currentRow = 0;

    for (int row = 0; row < numRows; ++row)
    {
        // stepsTotal means nothing left to do; schedule sets it back to 0 for rows that have a
        // wave.
        step[(size_t) row] = stepsTotal;
        levels[(size_t) row].allocate ((size_t) totalLength);

        // A row that never had a wave stays silent with nothing to rebuild.
        if (type[(size_t) row] < 0)
            continue;

        regenerateSource (row);
        fillRaw (row);
        schedule (row);
    }
}

// Repeats the start of the cycle past its end, so an interpolating read near the last sample needs
// no wrap. Call it after every change to the table.
void WaveMipMap::copyGuard (float* table, int length) noexcept
{
    for (int g = 0; g < guardSamples; ++g)
        table[length + g] = table[g];
}

void WaveMipMap::fillRaw (int row) noexcept
{
    const float* src = sourceFloat[(size_t) row].data();

    for (int l = 0; l < levelCount; ++l)
    {
        const auto& d = levelDescriptors[(size_t) l];
        const int length = d.mask + 1;
        float* table = levels[(size_t) row].get() + d.offset;
        const int repeat = length / cycleLength;

        // Every sample of the cycle held for `repeat` samples. It runs in the block
        // of a wave change, for every level of the row at once: filled a run at a
        // time, which the compiler turns into wide stores, rather than sample by
        // sample through a shifted index.
        if (repeat == 1)
            std::copy (src, src + cycleLength, table);
        else
            for (int j = 0; j < cycleLength; ++j)
                std::fill_n (table + j * repeat, repeat, src[j]);

        copyGuard (table, length);
    }
}

void WaveMipMap::buildLevelFromSpectrum (int row, int level, const RealFFT& fft, const float* spectrum, int gain) noexcept
{
    const auto& d = levelDescriptors[(size_t) level];
    const int length = d.mask + 1;
    float* table = levels[(size_t) row].get() + d.offset;

    fft.inverse (spectrum, table);

    // The inverse returns the signal times its size. A spectrum taken at half the level's length
    // has half the magnitude, so it needs gain 2; one taken at the same length needs 1.
    const float scale = (float) gain / (float) fft.getSize();
    for (int n = 0; n < length; ++n)
        table[n] *= scale;

    copyGuard (table, length);
}

void WaveMipMap::rebuildStep (int row, int& s) noexcept
{
    // Marking the row as done lets advanceRebuild move on instead of waiting for it.
    if (s < 0 || s >= stepsTotal || ! levels[(size_t) row].isAllocated())
    {
        s = stepsTotal;
        return;
    }

    const float* src = sourceFloat[(size_t) row].data();

    // Even steps compute a long level's spectrum and odd steps turn it into the table, so
    // spectrumB must survive between the two calls. For i = 7, len is 16384 and each source sample
    // is held 64 times.
    if (s < 2 * zohCount)
    {
        busy = 1;
        const int l = s / 2;
        const int i = 16 - levelDescriptors[(size_t) l].shift;
        const int len = cycleLength << (i - 1);
        const int half = len / 2;

        if ((s & 1) == 0)
        {
            const int repeat = 1 << (i - 1);
            for (int j = 0; j < cycleLength; ++j)
                for (int t = 0; t < repeat; ++t)
                    upsampled[(size_t) ((j << (i - 1)) + t)] = src[j];

            ffts[(size_t) l + 1].forward (spectrumA.data(), upsampled.data());

            // Into a spectrum of twice the length (the level's own), keeping only the
            // bins below a quarter of the level's sampling rate.
            std::fill (spectrumB.begin(), spectrumB.begin() + 2 * len, 0.0f);
            for (int k = 0; k < half; ++k)
                spectrumB[(size_t) k] = spectrumA[(size_t) k];
            // Imaginary parts start at half the transform size, so they move from offset half to
            // offset len. Bin 0 has none.
            for (int k = 1; k < half; ++k)
                spectrumB[(size_t) (len + k)] = spectrumA[(size_t) (half + k)];
        }
        else
        {
            buildLevelFromSpectrum (row, l, ffts[(size_t) l], spectrumB.data(), 2);
        }
    }
    else
    {
        const bool smallLevels = s == stepsTotal - 1;
        const int tableLength = smallLevels ? cycleLength : 2 * cycleLength;
        const int tableHalf = tableLength / 2;
        const RealFFT& inverseFft = ffts[(size_t) (smallLevels ? zohCount + 1 : zohCount)];

        busy = 1;
        // Done once, in the 512-sample step; the final step reuses spectrumA.
        if (! smallLevels)
            ffts[(size_t) zohCount + 1].forward (spectrumA.data(), src);

        for (int d = zohCount; d < levelCount; ++d)
        {
            if (levelDescriptors[(size_t) d].mask + 1 != tableLength)
                continue;

            // Bin 128 is the cycle's Nyquist bin and has no imaginary slot, so 127 is the highest
            // harmonic that can be copied.
            const int h = std::min (levelDescriptors[(size_t) d].harmonicLimit, 127);
            std::fill (spectrumB.begin(), spectrumB.begin() + tableLength, 0.0f);
            for (int k = 0; k <= h; ++k)
                spectrumB[(size_t) k] = spectrumA[(size_t) k];
            for (int k = 1; k <= h; ++k)
                spectrumB[(size_t) (tableHalf + k)] = spectrumA[(size_t) (cycleLength / 2 + k)];

            buildLevelFromSpectrum (row, d, inverseFft, spectrumB.data(), smallLevels ? 1 : 2);
        }

        // Only the last step clears busy, because until then the shared spectra still belong to
        // this row.
        if (smallLevels)
            busy = 0;
    }

    ++s;
}

void WaveMipMap::advanceRebuild() noexcept
{
    if (! pending)
        return;

    rebuildStep (currentRow, step[(size_t) currentRow]);

    // The other row gets its turn once this one has finished; pending drops only when neither has
    // steps left.
    const int other = 1 - currentRow;
    if (step[(size_t) other] < stepsTotal && busy == 0)
        currentRow = other;
    else if (step[(size_t) currentRow] == stepsTotal)
        pending = false;
}
