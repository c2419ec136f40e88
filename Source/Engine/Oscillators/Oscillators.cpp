#include "Oscillators.h"

#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

//==============================================================================
Oscillators::Oscillators() noexcept = default;

Oscillators::~Oscillators()
{
    releaseBuffers();
}

void Oscillators::resetAllVoices() noexcept
{
    noiseState.fill (0);
    for (auto& row : phase)
        row.fill (0);
}

void Oscillators::setSampleRate (float) {}

void Oscillators::setNoiseSeed (int voice, uint32_t seed) noexcept
{
    noiseState[(size_t) voice] = seed;
}

void Oscillators::restart() noexcept
{
    uint32_t seed = 0x2545F491u;
    for (int v = 0; v < numVoices; ++v)
    {
        seed = seed * 1664525u + 1013904223u;
        setNoiseSeed (v, seed);
    }

    for (auto& row : phase)
        row.fill (0);
}

void Oscillators::setSettings (OscillatorSettings* s) noexcept
{
    settings = s;
    if (s != nullptr)
        s->oscillators = this;
}

void Oscillators::allocateBuffers (int newCapacity)
{
    releaseBuffers();

    // Drawing nothing from the engine's random sequence here: a prepare that keeps
    // the buffers must leave the sequence where one that replaces them does.
    restart();

    capacity = std::max (0, newCapacity);
    stride = (capacity + 1) * subBlockLength;

    for (int row = 0; row < numRows; ++row)
    {
        pulseWidth[(size_t) row].assign ((size_t) (numVoices * capacity), 512);
        pitch[(size_t) row].assign ((size_t) (numVoices * capacity), 0);
        tablePosition[(size_t) row].assign ((size_t) (numVoices * capacity), 0);
        output[(size_t) row].allocate ((size_t) (numVoices * stride));
    }

    noiseOutput.allocate ((size_t) (numVoices * stride));
}

void Oscillators::releaseBuffers() noexcept
{
    for (int row = 0; row < numRows; ++row)
    {
        std::vector<int16_t>().swap (pulseWidth[(size_t) row]);
        std::vector<int32_t>().swap (pitch[(size_t) row]);
        std::vector<int32_t>().swap (tablePosition[(size_t) row]);
        output[(size_t) row].release();
    }

    noiseOutput.release();
    capacity = 0;
    stride = 0;
}

void Oscillators::publishBufferPointers (VoiceBufferPointers* records) noexcept
{
    if (capacity == 0)
        return;

    auto* self = this;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& r = records[v];
        r.pulseWidth1 = self->getPulseWidth (0, v);
        r.pulseWidth2 = self->getPulseWidth (1, v);
        r.pitch1 = self->getPitch (0, v);
        r.tablePosition1 = self->getTablePosition (0, v);
        r.pitch2 = self->getPitch (1, v);
        r.tablePosition2 = self->getTablePosition (1, v);
        r.output1 = self->getOutput (0, v);
        r.output2 = self->getOutput (1, v);
        r.noiseOutput = self->getNoiseOutput (v);
    }
}

void Oscillators::renderSegments (int numSubBlocks, const uint8_t* activeMask) noexcept
{
    if (settings == nullptr)
        return;

    int start = 0;

    for (int n = 0; n < settings->segmentCount; ++n)
    {
        const auto& segment = settings->segments[(size_t) n];
        const int end = std::min (segment.end, numSubBlocks);
        if (end <= start)
            continue;

        const int types[numRows] = { segment.osc1Type, segment.osc2Type };
        for (int row = 0; row < numRows; ++row)
        {
            if (types[row] != currentType[(size_t) row])
            {
                reconfigureRow (row, types[row]);
                currentType[(size_t) row] = types[row];
                settings->markAllForPhaseReset (row);
            }
        }

        noiseType = segment.noiseType;
        render (start, end, activeMask);
        start = end;
    }
}

void Oscillators::adoptSettingsTypes() noexcept
{
    if (settings == nullptr)
        return;

    for (int row = 0; row < numRows; ++row)
    {
        const int type = settings->waveType[(size_t) row];
        if (type != currentType[(size_t) row])
        {
            reconfigureRow (row, type);
            currentType[(size_t) row] = type;
            settings->markAllForPhaseReset (row);
        }
    }
}

bool Oscillators::noiseIsMuted (int voice, int from, int to) const noexcept
{
    if (noiseGainSource == nullptr)
        return false;

    const float* gains = noiseGainSource[voice].noiseGain;
    if (gains == nullptr)
        return false;

    for (int i = from; i < to; ++i)
        if (gains[i] != 0.0f)
            return false;
    return true;
}

void Oscillators::render (int from, int to, const uint8_t* activeMask, bool allVoices) noexcept
{
    to = std::min (to, capacity);
    if (from >= to)
        return;

    for (int v = 0; v < numVoices; ++v)
    {
        if (! isActive (activeMask, v))
            continue;

        if (noiseType == 0)
        {
            if (noiseIsMuted (v, from, to))
                skipNoise (v, to - from);
            else
                renderWhiteNoise (v, from, to);
        }
        else if (noiseType == 1)
            renderPinkNoise (v, from, to);
    }

    for (int row = 0; row < numRows; ++row)
    {
        const int type = currentType[(size_t) row];
        const bool pulse = type == 3 || type == 4;

        // The sounding voices of a plain row are rendered together after the loop;
        // nothing an idle voice's reset touches is theirs.
        std::array<int, numVoices> plain;
        int numPlain = 0;

        for (int v = 0; v < numVoices; ++v)
        {
            if (isActive (activeMask, v))
            {
                if (pulse)
                    renderPulseBlock (row, v, from, to);
                else
                    plain[(size_t) numPlain++] = v;
            }
            else if (allVoices && settings != nullptr && settings->isPhaseResetMarked (row, v))
            {
                phase[(size_t) row][(size_t) v] = 0;
                settings->clearPhaseResetMark (row, v);
            }
        }

        if (numPlain > 0)
            renderPlainVoices (row, plain.data(), numPlain, from, to);
    }
}

void Oscillators::renderPlainVoices (int row, const int* voices, int count, int from, int to) noexcept
{
    for (int i = 0; i < count; ++i)
        renderPlainBlock (row, voices[i], from, to);
}

//==============================================================================
OscillatorsFloat::OscillatorsFloat()
    : mipMap (std::make_unique<WaveMipMap>())
{
}

OscillatorsFloat::~OscillatorsFloat() = default;

void OscillatorsFloat::resetAllVoices() noexcept
{
    Oscillators::resetAllVoices();
    y1 = y2 = y3 = 0.0f;
}

void OscillatorsFloat::setSampleRate (float hostRate)
{
    a1 = std::exp (-103.67256f / hostRate);
    a2 = std::exp (-1665.0442f / hostRate);
    a3 = std::exp (-24787.166f / hostRate);
    g1 = (1.0f - a1) * 4.0f;
    g2 = (1.0f - a2) * 4.0f * 0.19f;
    g3 = (1.0f - a3) * 4.0f * 0.058f;
    y1 = y2 = y3 = 0.0f;
}

void OscillatorsFloat::reconfigureRow (int row, int type) noexcept
{
    mipMap->reconfigure (row, type);
}

void OscillatorsFloat::renderWhiteNoise (int voice, int from, int to) noexcept
{
    noiseKernel (voice, from, to);
}

void OscillatorsFloat::restart() noexcept
{
    Oscillators::restart();
    y1 = y2 = y3 = 0.0f;
}

void OscillatorsFloat::renderPinkNoise (int voice, int from, int to) noexcept
{
    noiseKernel (voice, from, to);

    // One filter history for the whole bank: consecutive voices continue it.
    float* x = getNoiseOutput (voice);
    for (int n = from * subBlockLength; n < to * subBlockLength; ++n)
    {
        y1 = g1 * x[n] + a1 * y1;
        y2 = g2 * x[n] + a2 * y2;
        y3 = g3 * x[n] + a3 * y3;
        x[n] = (y2 + y1) + y3;
    }

    // A non-finite state would silence every voice's pink noise for good.
    if (! std::isfinite (y1 + y2 + y3))
        y1 = y2 = y3 = 0.0f;
}

void OscillatorsFloat::renderPulseBlock (int row, int voice, int from, int to) noexcept
{
    int position = from * subBlockLength;
    float* out = getOutput (row, voice);
    const int32_t* pitches = getPitch (row, voice);
    const int16_t* widths = getPulseWidth (row, voice);
    uint32_t& ph = phase[(size_t) row][(size_t) voice];

    for (int i = from; i < to; ++i)
        pulseKernel (out, row, pitches[i], position, ph, (int32_t) widths[i] << 14);
}

void OscillatorsFloat::renderPlainBlock (int row, int voice, int from, int to) noexcept
{
    int position = from * subBlockLength;
    float* out = getOutput (row, voice);
    const int32_t* pitches = getPitch (row, voice);
    uint32_t& ph = phase[(size_t) row][(size_t) voice];

    for (int i = from; i < to; ++i)
        plainKernel (out, row, pitches[i], position, ph);
}

//==============================================================================
namespace
{
    struct KernelSetup
    {
        const float* table;
        uint32_t mask;
        int shift;
        int s;
        uint32_t increment;
    };

    KernelSetup setUpKernel (const WaveMipMap& mipMap, int row, int32_t pitchWord) noexcept
    {
        // Clamped first: a high note plus octave, detune and bend would otherwise
        // ask for a negative shift.
        const int32_t p = WaveMipMap::clampPitch (pitchWord);
        const int level = mipMap.levelIndexFor (p);
        const auto& d = mipMap.getLevel (level);

        KernelSetup k;
        k.table = mipMap.getLevelTable (row, level);
        k.mask = (uint32_t) d.mask;
        k.shift = d.shift;
        k.s = 16 - d.shift;
        k.increment = (uint32_t) mipMap.incrementFor (p) << k.s;
        return k;
    }

    constexpr float phaseFractionScale = 1.0f / 65536.0f;

    // The final phase word of a sub-block from the running phase after it.
    inline uint32_t phaseWordAfter (uint32_t ph, const KernelSetup& k) noexcept
    {
        return (ph + (32768u >> k.shift) + 65536u) >> k.s;
    }
}

#define TVX_KERNEL_BODY "Engine/Oscillators/OscillatorKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
    // The baseline's copy serves the plain form and the SSE2 form alike.
    using sse2Form::hermite;
}

void OscillatorsReference::plainKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord) noexcept
{
    if (mipMap->getRowBuffer (row) == nullptr)
    {
        std::memset (out + position, 0, sizeof (float) * subBlockLength);
        position += subBlockLength;
        return;
    }

    const auto k = setUpKernel (*mipMap, row, pitchWord);
    uint32_t ph = (phaseWord << k.s) - 65536u;
    float* dest = out + position;

    for (int n = 0; n < subBlockLength; ++n)
    {
        const float f = (float) (ph & 0xFFFFu) * phaseFractionScale;
        const float* x = k.table + ((ph >> 16) & k.mask);
        dest[n] = hermite (x[0], x[1], x[2], x[3], f);
        ph += k.increment;
    }

    phaseWord = phaseWordAfter (ph, k);
    position += subBlockLength;
}

void OscillatorsReference::pulseKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord, int32_t width) noexcept
{
    if (mipMap->getRowBuffer (row) == nullptr)
    {
        std::memset (out + position, 0, sizeof (float) * subBlockLength);
        position += subBlockLength;
        return;
    }

    const auto k = setUpKernel (*mipMap, row, pitchWord);
    const uint32_t w = (uint32_t) (width >> k.shift);
    uint32_t ph = (phaseWord << k.s) - 65536u;
    float* dest = out + position;

    for (int n = 0; n < subBlockLength; ++n)
    {
        const float f = (float) (ph & 0xFFFFu) * phaseFractionScale;
        const uint32_t i = (ph >> 16) & k.mask;
        const uint32_t j = (i + w) & k.mask;
        const float* a = k.table + i;
        const float* b = k.table + j;
        dest[n] = hermite (a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3], f);
        ph += k.increment;
    }

    phaseWord = phaseWordAfter (ph, k);
    position += subBlockLength;
}

namespace
{
    // The noise generator: a linear congruential sequence.
    constexpr uint32_t noiseMultiplier = 1234567u;
    constexpr uint32_t noiseIncrement = 890123u;

    constexpr uint32_t nextNoiseState (uint32_t s) noexcept { return s * noiseMultiplier + noiseIncrement; }

    // The sequence moved on by one sub-block at once: state x becomes
    // x * multiplier + increment.
    struct NoiseJump { uint32_t multiplier, increment; };

    constexpr NoiseJump noiseJump (int steps) noexcept
    {
        NoiseJump j { 1u, 0u };
        for (int n = 0; n < steps; ++n)
            j = { j.multiplier * noiseMultiplier, j.increment * noiseMultiplier + noiseIncrement };
        return j;
    }

    constexpr NoiseJump subBlockNoiseJump = noiseJump (Oscillators::subBlockLength);

    // Sign from bit 31, magnitude 0.5..1 with 15 random mantissa bits.
    inline float noiseSample (uint32_t s) noexcept
    {
        const uint32_t bits = (s & 0xBF7FFF00u) | 0x3F000000u;
        float sample;
        std::memcpy (&sample, &bits, sizeof (sample));
        return sample;
    }
}

void Oscillators::skipNoise (int voice, int subBlocks) noexcept
{
    uint32_t s = noiseState[(size_t) voice];
    for (int i = 0; i < subBlocks; ++i)
        s = s * subBlockNoiseJump.multiplier + subBlockNoiseJump.increment;
    noiseState[(size_t) voice] = s;
}

void OscillatorsReference::noiseKernel (int voice, int from, int to) noexcept
{
    float* out = getNoiseOutput (voice);
    uint32_t s = noiseState[(size_t) voice];

    for (int n = from * subBlockLength; n < to * subBlockLength; ++n)
    {
        out[n] = noiseSample (s);
        s = nextNoiseState (s);
    }

    noiseState[(size_t) voice] = s;
}

//==============================================================================
#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
#include "Engine/Kernels/Avx2Lanes.h"
namespace
{
namespace avx2Kernel
{
    // The noise sequence eight steps at a time: eight states a step apart, each moved
    // on eight steps per round (the same arithmetic modulo 2^32 as the plain form's).
    // Writes out[begin..end) (a multiple of eight long) and returns the state after.
    uint32_t noise (float* out, int begin, int end, uint32_t state) noexcept
    {
        constexpr NoiseJump eight = noiseJump (8);
        alignas (32) uint32_t first[8];
        for (auto& x : first)
        {
            x = state;
            state = nextNoiseState (state);
        }

        __m256i s = _mm256_load_si256 (reinterpret_cast<const __m256i*> (first));
        const __m256i multiplier = _mm256_set1_epi32 ((int) eight.multiplier);
        const __m256i increment = _mm256_set1_epi32 ((int) eight.increment);
        const __m256i keep = _mm256_set1_epi32 ((int) 0xBF7FFF00u);
        const __m256i exponent = _mm256_set1_epi32 (0x3F000000);

        for (int n = begin; n < end; n += 8)
        {
            const __m256i bits = _mm256_or_si256 (_mm256_and_si256 (s, keep), exponent);
            _mm256_storeu_ps (out + n, _mm256_castsi256_ps (bits));
            s = _mm256_add_epi32 (_mm256_mullo_epi32 (s, multiplier), increment);
        }

        return (uint32_t) _mm_cvtsi128_si32 (_mm256_castsi256_si128 (s));
    }
}
}
TVX_KERNELS_AVX2_END
#endif

//==============================================================================
#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
#include "Engine/Kernels/Avx512Lanes.h"
namespace
{
namespace avx512Kernel
{
    using avx512Lanes::quarters;
    using avx512Lanes::transposeEachQuarter;

    static_assert (Oscillators::subBlockLength % 16 == 0, "the sixteen-lane form runs in steps of sixteen samples");

    // Sixteen samples' table points come from one window of 32 consecutive points when
    // the last sample starts at most 28 points after the first (it reads three more)
    // and the window does not run past the end of the table (the table's wrap is left
    // to the general path). Up to a little under two points per sample: all but the
    // top two or three semitones of each octave's level, below the highest octaves.
    constexpr uint32_t windowLength = 32;
    constexpr uint32_t maxWindowReach = windowLength - 4;

    // The largest increment whose sixteen samples always fit one window, whatever the
    // fraction of the first sample's phase; and whose eight samples do.
    constexpr uint32_t maxWindowIncrement = (maxWindowReach << 16) / 15;
    static_assert (0xFFFFu + 15u * maxWindowIncrement < ((maxWindowReach + 1u) << 16), "the window holds sixteen samples' points");
    constexpr uint32_t maxHalfWindowIncrement = (maxWindowReach << 16) / 7;
    static_assert (0xFFFFu + 7u * maxHalfWindowIncrement < ((maxWindowReach + 1u) << 16), "the window holds eight samples' points");

    template <bool pulse>
    struct Points
    {
        const float* table;
        uint32_t mask, width;

        // The four table points from index a; for a pulse, minus those a width on.
        __m128 at (uint32_t a) const noexcept
        {
            const __m128 x = _mm_loadu_ps (table + a);
            return pulse ? _mm_sub_ps (x, _mm_loadu_ps (table + ((a + width) & mask))) : x;
        }

        // `count` points from index a (the rest of the 32 lanes zero): the first sixteen in
        // `low`, the others in `high`; for a pulse, minus those a width on. The masked
        // loads read no further than the scalar form does.
        void window (uint32_t a, uint32_t count, __m512& low, __m512& high) const noexcept
        {
            const auto need = (uint32_t) ((1ull << count) - 1u);
            low = _mm512_maskz_loadu_ps ((__mmask16) need, table + a);
            high = _mm512_maskz_loadu_ps ((__mmask16) (need >> 16), table + a + 16);

            if (pulse)
            {
                const uint32_t b = (a + width) & mask;
                low = _mm512_sub_ps (low, _mm512_maskz_loadu_ps ((__mmask16) need, table + b));
                high = _mm512_sub_ps (high, _mm512_maskz_loadu_ps ((__mmask16) (need >> 16), table + b + 16));
            }
        }

        // All 32 points from index a, for a pulse minus those a width on.
        void fullWindow (uint32_t a, __m512& low, __m512& high) const noexcept
        {
            low = _mm512_loadu_ps (table + a);
            high = _mm512_loadu_ps (table + a + 16);

            if (pulse)
            {
                const uint32_t b = (a + width) & mask;
                low = _mm512_sub_ps (low, _mm512_loadu_ps (table + b));
                high = _mm512_sub_ps (high, _mm512_loadu_ps (table + b + 16));
            }
        }

        // Whether the window of `reach` + 4 points from index a stays inside the table
        // (for a pulse, the shifted one too), so no sample's index wraps.
        bool windowFits (uint32_t a, uint32_t reach) const noexcept
        {
            return a + reach <= mask && (! pulse || ((a + width) & mask) + reach <= mask);
        }
    };

    // The fractions of sixteen phases, as the scalar form computes them.
    inline __m512 fractions (__m512i phases) noexcept
    {
        const __m512i low = _mm512_and_si512 (phases, _mm512_set1_epi32 (0xFFFF));
        return _mm512_mul_ps (_mm512_cvtepi32_ps (low), _mm512_set1_ps (phaseFractionScale));
    }

    // Each of sixteen samples' offset, in points, from the first sample's: exact while
    // they fit a window.
    inline __m512i offsetsFrom (__m512i phases, uint32_t firstPhase) noexcept
    {
        return _mm512_srli_epi32 (_mm512_sub_epi32 (phases, _mm512_set1_epi32 ((int) (firstPhase & 0xFFFF0000u))), 16);
    }

    // Each sample's four points from a window: lane n's points start offset[n] points
    // into the 32 points of low and high.
    inline void fromWindow (__m512 low, __m512 high, __m512i offset, __m512& x0, __m512& x1, __m512& x2, __m512& x3) noexcept
    {
        const __m512i one = _mm512_set1_epi32 (1);
        const __m512i offset1 = _mm512_add_epi32 (offset, one);
        const __m512i offset2 = _mm512_add_epi32 (offset1, one);
        const __m512i offset3 = _mm512_add_epi32 (offset2, one);
        x0 = _mm512_permutex2var_ps (low, offset, high);
        x1 = _mm512_permutex2var_ps (low, offset1, high);
        x2 = _mm512_permutex2var_ps (low, offset2, high);
        x3 = _mm512_permutex2var_ps (low, offset3, high);
    }

    // One sub-block of four-point interpolation, sixteen samples at a time. Where the
    // sixteen samples' points lie in one window of the table, two loads and four
    // permutes put every sample's four points in place; elsewhere (high pitches, a
    // wrap of the table) sample 4q + r's points are loaded into quarter q of register
    // r and each quarter transposed, as the four-lane form does. Whichever way, every
    // sample's points are the same table values the scalar form reads. A sub-block
    // whose every window is sure to fit, as most are, skips the checks group by group;
    // so does one whose every eight samples' window is (up to four points per sample):
    // the two halves of each group are permuted from their own windows and blended.
    template <bool pulse>
    void interpolateSubBlock (float* dest, uint32_t ph, uint32_t increment, const Points<pulse>& points) noexcept
    {
        const __m512i lane = _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        __m512i phases = _mm512_add_epi32 (_mm512_set1_epi32 ((int) ph), _mm512_mullo_epi32 (lane, _mm512_set1_epi32 ((int) increment)));
        const __m512i step = _mm512_set1_epi32 ((int) (16u * increment));
        const uint32_t mask = points.mask;

        // The common case first: every group of sixteen fits a window, and the whole
        // 32 points of the last group's window lie inside the table, so no group needs
        // its own checks or masks.
        const auto lastReach = (uint32_t) (((uint64_t) (ph & 0xFFFFu) + (uint64_t) (Oscillators::subBlockLength - 16) * increment) >> 16);
        if (increment <= maxWindowIncrement && points.windowFits ((ph >> 16) & mask, lastReach + maxWindowReach))
        {
            for (int n = 0; n < Oscillators::subBlockLength; n += 16)
            {
                __m512 low, high, x0, x1, x2, x3;
                points.fullWindow ((ph >> 16) & mask, low, high);

                fromWindow (low, high, offsetsFrom (phases, ph), x0, x1, x2, x3);
                avx512Form::hermite<avx512Lanes::Lanes> (x0, x1, x2, x3, fractions (phases)).store (dest + n);
                phases = _mm512_add_epi32 (phases, step);
                ph += 16u * increment;
            }
            return;
        }

        // Up to four points per sample, each eight samples have a window of their own:
        // when every one is sure to fit, the halves are permuted from their windows and
        // blended.
        const auto lastHalfReach = (uint32_t) (((uint64_t) (ph & 0xFFFFu) + (uint64_t) (Oscillators::subBlockLength - 8) * increment) >> 16);
        if (increment <= maxHalfWindowIncrement && points.windowFits ((ph >> 16) & mask, lastHalfReach + maxWindowReach))
        {
            constexpr __mmask16 upperHalf = 0xFF00;
            for (int n = 0; n < Oscillators::subBlockLength; n += 16)
            {
                const uint32_t ph8 = ph + 8u * increment;
                __m512 lowA, highA, lowB, highB, x0, x1, x2, x3, y0, y1, y2, y3;
                points.fullWindow ((ph >> 16) & mask, lowA, highA);
                points.fullWindow ((ph8 >> 16) & mask, lowB, highB);

                const __m512i base = _mm512_mask_blend_epi32 (upperHalf, _mm512_set1_epi32 ((int) (ph & 0xFFFF0000u)),
                                                              _mm512_set1_epi32 ((int) (ph8 & 0xFFFF0000u)));
                const __m512i offset = _mm512_srli_epi32 (_mm512_sub_epi32 (phases, base), 16);
                fromWindow (lowA, highA, offset, x0, x1, x2, x3);
                fromWindow (lowB, highB, offset, y0, y1, y2, y3);
                x0 = _mm512_mask_blend_ps (upperHalf, x0, y0);
                x1 = _mm512_mask_blend_ps (upperHalf, x1, y1);
                x2 = _mm512_mask_blend_ps (upperHalf, x2, y2);
                x3 = _mm512_mask_blend_ps (upperHalf, x3, y3);

                avx512Form::hermite<avx512Lanes::Lanes> (x0, x1, x2, x3, fractions (phases)).store (dest + n);
                phases = _mm512_add_epi32 (phases, step);
                ph += 16u * increment;
            }
            return;
        }

        for (int n = 0; n < Oscillators::subBlockLength; n += 16)
        {
            __m512 x0, x1, x2, x3;

            // How many points the last sample starts after the first.
            const auto reach = (uint32_t) (((uint64_t) (ph & 0xFFFFu) + 15u * (uint64_t) increment) >> 16);
            const uint32_t first = (ph >> 16) & mask;

            if (reach <= maxWindowReach && points.windowFits (first, reach))
            {
                __m512 low, high;
                points.window (first, reach + 4u, low, high);

                fromWindow (low, high, offsetsFrom (phases, ph), x0, x1, x2, x3);
            }
            else
            {
                const auto at = [&] (uint32_t k) noexcept { return points.at (((ph + k * increment) >> 16) & mask); };
                x0 = quarters (at (0), at (4), at (8), at (12));
                x1 = quarters (at (1), at (5), at (9), at (13));
                x2 = quarters (at (2), at (6), at (10), at (14));
                x3 = quarters (at (3), at (7), at (11), at (15));
                transposeEachQuarter (x0, x1, x2, x3);
            }

            avx512Form::hermite<avx512Lanes::Lanes> (x0, x1, x2, x3, fractions (phases)).store (dest + n);
            phases = _mm512_add_epi32 (phases, step);
            ph += 16u * increment;
        }
    }

    // The sequence moved on by 0..15 steps, for sixteen lanes a step apart.
    struct NoiseLaneJumps
    {
        uint32_t multiplier[16], increment[16];

        constexpr NoiseLaneJumps() noexcept : multiplier(), increment()
        {
            for (int n = 0; n < 16; ++n)
            {
                const auto j = noiseJump (n);
                multiplier[n] = j.multiplier;
                increment[n] = j.increment;
            }
        }
    };

    alignas (64) constexpr NoiseLaneJumps laneJumps {};

    // The noise sequence sixty-four steps at a time: four registers of sixteen states a
    // step apart, each register sixteen steps after the one before, every one moved on
    // sixty-four steps per round (the same arithmetic modulo 2^32 as the plain form's;
    // four independent chains, so the multiplications overlap). Writes out[begin..end)
    // (a multiple of 64 long) and returns the state after.
    uint32_t noise (float* out, int begin, int end, uint32_t state) noexcept
    {
        constexpr NoiseJump sixteen = noiseJump (16);
        constexpr NoiseJump sixtyFour = noiseJump (64);

        const __m512i start = _mm512_set1_epi32 ((int) state);
        const __m512i laneMultiplier = _mm512_load_si512 (laneJumps.multiplier);
        const __m512i laneIncrement = _mm512_load_si512 (laneJumps.increment);
        const __m512i multiplier16 = _mm512_set1_epi32 ((int) sixteen.multiplier);
        const __m512i increment16 = _mm512_set1_epi32 ((int) sixteen.increment);

        __m512i s0 = _mm512_add_epi32 (_mm512_mullo_epi32 (start, laneMultiplier), laneIncrement);
        __m512i s1 = _mm512_add_epi32 (_mm512_mullo_epi32 (s0, multiplier16), increment16);
        __m512i s2 = _mm512_add_epi32 (_mm512_mullo_epi32 (s1, multiplier16), increment16);
        __m512i s3 = _mm512_add_epi32 (_mm512_mullo_epi32 (s2, multiplier16), increment16);

        const __m512i multiplier = _mm512_set1_epi32 ((int) sixtyFour.multiplier);
        const __m512i increment = _mm512_set1_epi32 ((int) sixtyFour.increment);
        const __m512i keep = _mm512_set1_epi32 ((int) 0xBF7FFF00u);
        const __m512i exponent = _mm512_set1_epi32 (0x3F000000);

        const auto sample = [&] (__m512i s) noexcept { return _mm512_castsi512_ps (_mm512_or_si512 (_mm512_and_si512 (s, keep), exponent)); };
        const auto next = [&] (__m512i s) noexcept { return _mm512_add_epi32 (_mm512_mullo_epi32 (s, multiplier), increment); };

        for (int n = begin; n < end; n += 64)
        {
            _mm512_storeu_ps (out + n, sample (s0));
            _mm512_storeu_ps (out + n + 16, sample (s1));
            _mm512_storeu_ps (out + n + 32, sample (s2));
            _mm512_storeu_ps (out + n + 48, sample (s3));
            s0 = next (s0);
            s1 = next (s1);
            s2 = next (s2);
            s3 = next (s3);
        }

        return (uint32_t) _mm_cvtsi128_si32 (_mm512_castsi512_si128 (s0));
    }
}
}
TVX_KERNELS_AVX512_END
#endif

namespace
{
    // The four- or eight-lane sub-block form at the level in use; none for the
    // portable level. (The AVX-512 level runs its own sixteen-lane form before.)
    template <bool pulse>
    auto chooseSubBlockForm() noexcept
    {
        using SubBlock = void (*) (float*, uint32_t, uint32_t, const float*, uint32_t, uint32_t) noexcept;
        return KernelLevel::choose<SubBlock> (nullptr, sse2Form::interpolateSubBlock<pulse>,
                                              avx2Form::interpolateSubBlock<pulse>, avx2Form::interpolateSubBlock<pulse>);
    }

    // One sub-block of a classic wave through a wide form: the row's table and the
    // phase set up for the pitch, `interpolate (out, phase, setup, width)` writing the
    // samples, the phase word moved on after them. False, with nothing written, while
    // the row has no table (the reference form writes its silence).
    template <typename Interpolate>
    bool runWideSubBlock (const WaveMipMap& mipMap, int row, int32_t pitchWord, int32_t width, int length,
                          float* out, int& position, uint32_t& phaseWord, Interpolate&& interpolate) noexcept
    {
        if (mipMap.getRowBuffer (row) == nullptr)
            return false;

        const auto k = setUpKernel (mipMap, row, pitchWord);
        const uint32_t w = (uint32_t) (width >> k.shift);
        const uint32_t ph = (phaseWord << k.s) - 65536u;
        interpolate (out + position, ph, k, w);

        phaseWord = phaseWordAfter (ph + (uint32_t) length * k.increment, k);
        position += length;
        return true;
    }
}

void OscillatorsLanes::plainKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord) noexcept
{
    [[maybe_unused]] const auto level = KernelLevel::current();
    auto run = [&] (auto&& interpolate) noexcept
    {
        return runWideSubBlock (*mipMap, row, pitchWord, 0, subBlockLength, out, position, phaseWord, interpolate);
    };

#if TVX_KERNELS_AVX512
    if (level >= KernelLevel::avx512 && run ([] (float* o, uint32_t ph, const KernelSetup& k, uint32_t) noexcept
        {
            avx512Kernel::interpolateSubBlock (o, ph, k.increment, avx512Kernel::Points<false> { k.table, k.mask, 0 });
        }))
        return;
#endif

    const auto wide = chooseSubBlockForm<false>();
    if (wide != nullptr && run ([wide] (float* o, uint32_t ph, const KernelSetup& k, uint32_t) noexcept
        {
            wide (o, ph, k.increment, k.table, k.mask, 0);
        }))
        return;

    OscillatorsReference::plainKernel (out, row, pitchWord, position, phaseWord);
}

void OscillatorsLanes::pulseKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord, int32_t width) noexcept
{
    [[maybe_unused]] const auto level = KernelLevel::current();
    auto run = [&] (auto&& interpolate) noexcept
    {
        return runWideSubBlock (*mipMap, row, pitchWord, width, subBlockLength, out, position, phaseWord, interpolate);
    };

#if TVX_KERNELS_AVX512
    if (level >= KernelLevel::avx512 && run ([] (float* o, uint32_t ph, const KernelSetup& k, uint32_t w) noexcept
        {
            avx512Kernel::interpolateSubBlock (o, ph, k.increment, avx512Kernel::Points<true> { k.table, k.mask, w });
        }))
        return;
#endif

    // A pulse: the table minus itself shifted by the width.
    const auto wide = chooseSubBlockForm<true>();
    if (wide != nullptr && run ([wide] (float* o, uint32_t ph, const KernelSetup& k, uint32_t w) noexcept
        {
            wide (o, ph, k.increment, k.table, k.mask, w);
        }))
        return;

    OscillatorsReference::pulseKernel (out, row, pitchWord, position, phaseWord, width);
}

void OscillatorsLanes::noiseKernel (int voice, int from, int to) noexcept
{
    // Four steps of the sequence in one (arithmetic modulo 2^32): four states a step
    // apart advance independently, so the multiplications overlap instead of waiting
    // on one another.
    constexpr uint32_t squared = noiseMultiplier * noiseMultiplier;
    constexpr uint32_t multiplier4 = squared * squared;
    constexpr uint32_t increment4 = noiseIncrement * (1u + noiseMultiplier + squared + squared * noiseMultiplier);
    static_assert (subBlockLength % 4 == 0, "sub-blocks run in steps of four samples");

    float* out = getNoiseOutput (voice);

#if TVX_KERNELS_AVX512
    static_assert (subBlockLength % 64 == 0, "the sixteen-lane form runs in steps of sixty-four samples");
    if (KernelLevel::current() >= KernelLevel::avx512)
    {
        noiseState[(size_t) voice] = avx512Kernel::noise (out, from * subBlockLength, to * subBlockLength, noiseState[(size_t) voice]);
        return;
    }
#endif

#if TVX_KERNELS_AVX2
    static_assert (subBlockLength % 8 == 0, "the wide form runs in steps of eight samples");
    if (KernelLevel::current() >= KernelLevel::avx2)
    {
        noiseState[(size_t) voice] = avx2Kernel::noise (out, from * subBlockLength, to * subBlockLength, noiseState[(size_t) voice]);
        return;
    }
#endif

    uint32_t s0 = noiseState[(size_t) voice];
    uint32_t s1 = nextNoiseState (s0);
    uint32_t s2 = nextNoiseState (s1);
    uint32_t s3 = nextNoiseState (s2);

    for (int n = from * subBlockLength; n < to * subBlockLength; n += 4)
    {
        out[n]     = noiseSample (s0);
        out[n + 1] = noiseSample (s1);
        out[n + 2] = noiseSample (s2);
        out[n + 3] = noiseSample (s3);
        s0 = s0 * multiplier4 + increment4;
        s1 = s1 * multiplier4 + increment4;
        s2 = s2 * multiplier4 + increment4;
        s3 = s3 * multiplier4 + increment4;
    }

    noiseState[(size_t) voice] = s0;
}
