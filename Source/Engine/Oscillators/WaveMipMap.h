#pragma once

#include "AlignedFloatBuffer.h"
#include "RealFFT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Band-limited tables of the classic oscillator waves, one set per oscillator row.
//
// Each row's 256-sample, 8-bit cycle is laid out as a series of levels, one per
// range of four semitones. Low pitches read oversampled copies that keep the
// stepped character of the 8-bit cycle; higher pitches read copies whose spectrum
// stops near the host Nyquist frequency. A wave change refills the row at once with
// the unfiltered cycle and then band-limits it one level (or one group of small
// levels) per host block, so a change never costs a whole rebuild in one block.
//
// Pitch words carry 65536 units per semitone; (n + 120) * 65536 is MIDI note n.
// The kernels run at twice the host rate given to prepare.
class WaveMipMap
{
public:
    static constexpr int numRows = 2;
    static constexpr int cycleLength = 256;
    static constexpr int guardSamples = 4;
    static constexpr int numRanges = 32;
    static constexpr int finePitchSteps = 384;
    static constexpr int maxLevels = 32;
    static constexpr int typeNone = -2;
    static constexpr int typeKeep = -1;
    static constexpr int32_t minPitch = 0;
    static constexpr int32_t maxPitch = 312 * 65536 - 1;

    struct LevelDescriptor
    {
        int shift = 0;         // 16 - log2 (length / 256)
        int mask = 0;          // table length - 1
        int harmonicLimit = 0; // highest harmonic kept (256 for the oversampled levels)
        int offset = 0;        // start of the table in the row buffer
    };

    WaveMipMap();
    virtual ~WaveMipMap();

    WaveMipMap (const WaveMipMap&) = delete;
    WaveMipMap& operator= (const WaveMipMap&) = delete;

    // Lays the levels out for host rate fs and refills both rows. Allocates: call only
    // while the engine is not rendering. Nothing happens when fs is already in force.
    void prepare (float fs);

    // Sets a row's wave (type -1 regenerates the stored one) and schedules its
    // band-limiting. Audio thread; never allocates.
    void reconfigure (int row, int type, bool force = false) noexcept;

    // One rebuild step; the engine calls it once per host block while a rebuild is
    // pending. Audio thread; never allocates.
    void advanceRebuild() noexcept;

    virtual void buildLevelFromSpectrum (int row, int level, const RealFFT& fft, const float* spectrum, int gain) noexcept;
    virtual void buildAll();
    virtual void fillRaw (int row) noexcept;

    void rebuildStep (int row, int& step) noexcept;

    // Phase increment (1/65536 sample of the 256-sample cycle per engine sample) and
    // level of a pitch word. The pitch is clamped to the range the tables cover.
    static int32_t clampPitch (int32_t pitch) noexcept
    {
        return pitch < minPitch ? minPitch : (pitch > maxPitch ? maxPitch : pitch);
    }

    int32_t incrementFor (int32_t pitch) const noexcept
    {
        const int32_t p = clampPitch (pitch);
        const int octave = (p >> 16) / 12;
        const int fine = (p >> 11) - finePitchSteps * octave;
        return finePitch[(size_t) fine] >> (25 - octave);
    }

    int levelIndexFor (int32_t pitch) const noexcept
    {
        int range = (clampPitch (pitch) >> 18) - 30;
        range = range < 0 ? 0 : (range > numRanges - 1 ? numRanges - 1 : range);
        return levelMap[(size_t) range];
    }

    const LevelDescriptor& getLevel (int level) const noexcept { return levelDescriptors[(size_t) level]; }
    const float* getLevelTable (int row, int level) const noexcept { return levels[(size_t) row].get() + levelDescriptors[(size_t) level].offset; }
    const float* getRowBuffer (int row) const noexcept { return levels[(size_t) row].get(); }

    int getLevelCount() const noexcept { return levelCount; }
    int getTotalLength() const noexcept { return totalLength; }
    int getZohCount() const noexcept { return zohCount; }
    int getStepsTotal() const noexcept { return stepsTotal; }
    int getStep (int row) const noexcept { return step[(size_t) row]; }
    int getType (int row) const noexcept { return type[(size_t) row]; }
    int getLevelMapEntry (int range) const noexcept { return levelMap[(size_t) range]; }
    bool isRebuildPending() const noexcept { return pending; }
    float getSampleRate() const noexcept { return sampleRate; }
    const int8_t* getSource (int row) const noexcept { return source[(size_t) row].data(); }

    // Writes the 256-sample cycle of a classic wave type (0..9). Returns false, and
    // leaves the cycle untouched, for any other type.
    static bool generateCycle (int waveType, int8_t* cycle) noexcept;

private:
    void regenerateSource (int row) noexcept;
    void schedule (int row) noexcept;
    void copyGuard (float* table, int length) noexcept;

    // The transforms' tables (the cosine table and each size's bit reversal and
    // twiddles) depend only on the longest level's length and on how many sizes there
    // are, which the rate decides: every mip-map of the process at one rate shares one
    // set (0.25 MB at 48 kHz, 1 MB at 192 kHz), and works in scratch of its own through
    // views of it.
    struct Transforms;
    static std::shared_ptr<const Transforms> sharedTransforms (int tableLength, int count);

    std::array<AlignedFloatBuffer, numRows> levels;
    std::shared_ptr<const Transforms> transforms;
    std::vector<RealFFT> ffts;
    std::vector<float> spectrumA, upsampled, spectrumB, scratch;

    bool pending = false;
    int stepsTotal = 0;
    std::array<int, numRows> step {};
    int zohCount = 0;
    int currentRow = 0;

    std::array<std::array<int8_t, cycleLength>, numRows> source {};
    std::array<std::array<float, cycleLength>, numRows> sourceFloat {};

    float sampleRate = 0.0f;
    int totalLength = 0;
    std::array<int, numRows> type { { typeNone, typeNone } };
    int busy = 0;

    std::array<LevelDescriptor, maxLevels> levelDescriptors {};
    int levelCount = 0;
    std::array<uint8_t, numRanges> levelMap {};
    std::array<int32_t, finePitchSteps> finePitch {};
};
