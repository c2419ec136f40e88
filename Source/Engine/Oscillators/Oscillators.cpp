/*
 * Renders the oscillator rows and the noise of the voices into buffers that are allocated here and
 * handed to the voice records as raw pointers. renderSegments cuts a host block where the source
 * types change and passes each stretch to render, which does the noise first and then the rows.
 * The block methods call a kernel that works on one sub-block for a row, or on the whole stretch
 * for noise. Phase words and noise states are kept per voice and carry the sound from one call to
 * the next. The lanes kernels use a wide form where there is one and fall back otherwise.
 */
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
    // With state 0 in each voice, all of them start the same noise sequence; setNoiseSeed or
    // restart sets them apart again.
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
    // A fixed start value makes each restart hand out the same seeds. This sequence runs through
    // all 2^32 values before it repeats, so no two voices share a seed.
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
    // The link goes both ways: the bank reads types and segments from the settings, and the
    // settings call the bank to bind wavetables or change its rate.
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

    // capacity counts sub-blocks, while stride counts samples and includes one spare sub-block per
    // voice: a capacity of 16 gives a stride of 17 * subBlockLength. A negative request counts as
    // 0.
    capacity = std::max (0, newCapacity);
    stride = (capacity + 1) * subBlockLength;

    for (int row = 0; row < numRows; ++row)
    {
        // 512 is the scaled form of pulse width 50, as setPulseWidth computes it.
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
        // Swapping with an empty temporary gives the memory back; clear() would keep it reserved.
        std::vector<int16_t>().swap (pulseWidth[(size_t) row]);
        std::vector<int32_t>().swap (pitch[(size_t) row]);
        std::vector<int32_t>().swap (tablePosition[(size_t) row]);
        output[(size_t) row].release();
    }

    noiseOutput.release();
    capacity = 0;
    stride = 0;
}

// The records receive raw pointers into buffers that allocateBuffers and releaseBuffers free, so
// this has to run again after each allocation. Without capacity the records are left as they are.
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

// Plays the closed stretches in order. With ends 5 and 16 and 16 sub-blocks, the first types cover
// 0 to 4 and the second 5 to 15. Sub-blocks past the last recorded end are not rendered, so the
// running stretch must be closed at the end of the block before this call.
void Oscillators::renderSegments (int numSubBlocks, const uint8_t* activeMask) noexcept
{
    if (settings == nullptr)
        return;

    int start = 0;

    for (int n = 0; n < settings->segmentCount; ++n)
    {
        const auto& segment = settings->segments[(size_t) n];
        const int end = std::min (segment.end, numSubBlocks);
        // A type change at time 0 closes a stretch with end 0. It is skipped before its types are
        // looked at, so the row is not reconfigured for a stretch without length.
        if (end <= start)
            continue;

        const int types[numRows] = { segment.osc1Type, segment.osc2Type };
        for (int row = 0; row < numRows; ++row)
        {
            // Reconfiguring is limited to a real change of type. It also marks the row's phase in
            // all voices for a reset, because the old phases belong to the previous wave.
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

// Brings the rows to the types now in the settings without rendering and without the segment list.
// A later stretch with the same types then finds nothing to reconfigure. The noise type is not
// taken over here.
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

// Gains are read one per sub-block over from..to, with to excluded. A single value other than 0
// makes the noise audible, and so does a missing gain source or gain array, since silence cannot
// be shown then.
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
    // The buffers have room for capacity sub-blocks, so a longer request is cut to that. With
    // capacity 0 the range is empty and nothing is touched.
    to = std::min (to, capacity);
    if (from >= to)
        return;

    for (int v = 0; v < numVoices; ++v)
    {
        if (! isActive (activeMask, v))
            continue;

        // Noise types other than 0 and 1 leave both the noise buffer and the noise state as they
        // are.
        if (noiseType == 0)
        {
            // A muted voice writes no samples, but its state still moves on by the length of the
            // stretch, so the noise is the same once the gain opens as if it had been rendered
            // throughout. Pink noise has no such shortcut: OscillatorsFloat runs one filter
            // history through the voices, and leaving one out would change those after it.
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
        // Types 3 and 4 are the ones that read the pulse widths; the rest take the plain path.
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
                // Clearing the mark along with the phase makes the reset happen once. Marks of
                // active voices, and of idle ones when allVoices is false, stay set.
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
    // A pole at exp(-w / fs) puts the corner of a one-pole low-pass near w / (2 * pi) Hz, here
    // about 16.5, 265 and 3945 Hz for samples arriving at hostRate.
    a1 = std::exp (-103.67256f / hostRate);
    a2 = std::exp (-1665.0442f / hostRate);
    a3 = std::exp (-24787.166f / hostRate);
    // The factor 1 - a cancels the gain of the pole at 0 Hz, so the three stages have gains of 4,
    // 0.76 and 0.232 there whatever the rate. Their weighted sum falls more gently than a single
    // stage, which approximates pink noise.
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
    // The white noise is filtered in place, so x[n] may be overwritten only after all three stages
    // have read it. Because the history is shared, a voice's result depends on the voices rendered
    // before it.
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
    // position and ph go to the kernel by reference. Each call moves position on by one sub-block
    // and stores the new phase word, so the next sub-block continues without a jump.
    int position = from * subBlockLength;
    float* out = getOutput (row, voice);
    const int32_t* pitches = getPitch (row, voice);
    const int16_t* widths = getPulseWidth (row, voice);
    uint32_t& ph = phase[(size_t) row][(size_t) voice];

    // The shift brings the width to the scale of the phase word: 512 becomes 512 << 14 = 8388608.
    // At a level with shift 12 the kernel turns that into 8388608 >> 12 = 2048 table entries.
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
    // What a kernel needs for one sub-block at one pitch. The running phase is in 16.16 format,
    // with the table index in the upper half and the fraction in the lower. The stored phase word
    // has only shift fraction bits, and s is the left shift that takes it to the running format.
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
        // Level, table and increment all come from the same clamped pitch, so they fit one
        // another.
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
        // Adds back the 65536 that the kernels take off at the start, plus half a unit of the
        // phase word, then drops the s low bits. With shift 12, s is 4: word 4096 starts at 65536
        // - 65536 = 0, and with no increment it returns as (0 + 8 + 65536) >> 4 = 4096.
        return (ph + (32768u >> k.shift) + 65536u) >> k.s;
    }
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
    constexpr uint32_t noiseKeptBits = 0xBF7FFF00u, noiseExponentBits = 0x3F000000u;

    inline float noiseSample (uint32_t s) noexcept
    {
        // The exponent is fixed, so no sample falls between -0.5 and 0.5: state 0 gives 0x3F000000
        // = 0.5, and 0xFFFFFFFF gives 0xBF7FFF00, about -0.99998. Copying the bytes reinterprets
        // the bits without breaking the aliasing rules.
        const uint32_t bits = (s & noiseKeptBits) | noiseExponentBits;
        float sample;
        std::memcpy (&sample, &bits, sizeof (sample));
        return sample;
    }

    // The sequence moved on by 0 .. lanes - 1 steps, one lane each: the wide forms'
    // lanes a step apart.
    template <int lanes>
    struct NoiseLaneJumps
    {
        int32_t multiplier[(size_t) lanes], increment[(size_t) lanes];

        constexpr NoiseLaneJumps() noexcept : multiplier(), increment()
        {
            // Lane 0 gets (1, 0), so from one state x in all lanes, lane n comes to hold the state
            // n steps after x.
            for (int n = 0; n < lanes; ++n)
            {
                const auto j = noiseJump (n);
                multiplier[n] = (int32_t) j.multiplier;
                increment[n] = (int32_t) j.increment;
            }
        }
    };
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
    // A row without a table yields silence. position still moves on, so the next sub-block lands
    // in its own place, while the phase word stays where it was.
    if (mipMap->getRowBuffer (row) == nullptr)
    {
        std::memset (out + position, 0, sizeof (float) * subBlockLength);
        position += subBlockLength;
        return;
    }

    const auto k = setUpKernel (*mipMap, row, pitchWord);
    // Starting one entry early makes x[0] the entry before the phase's own and x[1] the entry at
    // the phase, which gives the interpolation a neighbour on each side.
    uint32_t ph = (phaseWord << k.s) - 65536u;
    float* dest = out + position;

    for (int n = 0; n < subBlockLength; ++n)
    {
        const float f = (float) (ph & 0xFFFFu) * phaseFractionScale;
        // Only the first index is masked. At index mask the read reaches mask + 3, so the table
        // must continue three entries past its cycle.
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
    // The width is on the scale of the phase word, so the level's shift turns it into whole table
    // entries; the fraction is dropped.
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
        // Hermite interpolation is linear in its samples, so one call on the four differences does
        // the work of interpolating both reads and subtracting them. Both reads share the fraction
        // f, since they lie a whole number of entries apart.
        dest[n] = hermite (a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3], f);
        ph += k.increment;
    }

    phaseWord = phaseWordAfter (ph, k);
    position += subBlockLength;
}

void Oscillators::skipNoise (int voice, int subBlocks) noexcept
{
    // Reaches the state that rendering the same sub-blocks would leave, with one multiplication
    // per sub-block instead of one per sample.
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
        // The sample is taken before the step, so the stored state is that of the next sample to
        // write, and a new seed shapes the first sample itself.
        out[n] = noiseSample (s);
        s = nextNoiseState (s);
    }

    noiseState[(size_t) voice] = s;
}

namespace
{
    using SubBlockForm = void (*) (float*, uint32_t, uint32_t, const float*, uint32_t, uint32_t) noexcept;

    // The sub-block form at the level in use; none for the portable level.
    template <bool pulse>
    SubBlockForm chooseSubBlockForm() noexcept
    {
        return KernelLevel::choose<SubBlockForm> (nullptr, sse2Form::interpolateSubBlock<pulse>,
                                                  avx2Form::interpolateSubBlock<pulse>, avx512Form::interpolateSubBlock<pulse>);
    }

    // One sub-block of a classic wave through a wide form: the row's table and the
    // phase set up for the pitch, the form writing the samples (for a pulse, the table
    // minus itself shifted by the width), the phase word moved on after them. False,
    // with nothing written, while the row has no table (the reference form writes its
    // silence).
    bool runWideSubBlock (SubBlockForm interpolate, const WaveMipMap& mipMap, int row, int32_t pitchWord, int32_t width,
                          float* out, int& position, uint32_t& phaseWord) noexcept
    {
        if (interpolate == nullptr || mipMap.getRowBuffer (row) == nullptr)
            return false;

        const auto k = setUpKernel (mipMap, row, pitchWord);
        const uint32_t w = (uint32_t) (width >> k.shift);
        const uint32_t ph = (phaseWord << k.s) - 65536u;
        interpolate (out + position, ph, k.increment, k.table, k.mask, w);

        // The form receives the phase by value, so the end phase is worked out here. Modulo 2^32,
        // one product of length and increment equals adding the increment once per sample.
        phaseWord = phaseWordAfter (ph + (uint32_t) Oscillators::subBlockLength * k.increment, k);
        position += Oscillators::subBlockLength;
        return true;
    }
}

void OscillatorsLanes::plainKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord) noexcept
{
    // When the wide path returns false it has moved neither position nor phaseWord, so the
    // reference kernel can do the whole sub-block from the same start. The plain form is given a
    // width of 0.
    if (! runWideSubBlock (chooseSubBlockForm<false>(), *mipMap, row, pitchWord, 0, out, position, phaseWord))
        OscillatorsReference::plainKernel (out, row, pitchWord, position, phaseWord);
}

void OscillatorsLanes::pulseKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord, int32_t width) noexcept
{
    if (! runWideSubBlock (chooseSubBlockForm<true>(), *mipMap, row, pitchWord, width, out, position, phaseWord))
        OscillatorsReference::pulseKernel (out, row, pitchWord, position, phaseWord, width);
}

void OscillatorsLanes::noiseKernel (int voice, int from, int to) noexcept
{
    // The portable form takes four steps of the sequence in one (arithmetic modulo
    // 2^32): four states a step apart advance independently, so the multiplications
    // overlap instead of waiting on one another. The wide forms do the same in lanes.
    constexpr uint32_t squared = noiseMultiplier * noiseMultiplier;
    constexpr uint32_t multiplier4 = squared * squared;
    // Four steps in a row give s * m^4 + c * (1 + m + m^2 + m^3), the same pair that noiseJump (4)
    // yields.
    constexpr uint32_t increment4 = noiseIncrement * (1u + noiseMultiplier + squared + squared * noiseMultiplier);
    static_assert (subBlockLength % 4 == 0, "sub-blocks run in steps of four samples");

    float* out = getNoiseOutput (voice);

    using NoiseForm = uint32_t (*) (float*, int, int, uint32_t) noexcept;
    if (const auto wide = KernelLevel::choose<NoiseForm> (nullptr, sse2Form::noise, avx2Form::noise, avx512Form::noise))
    {
        // The wide forms take sample positions, not sub-blocks, and return the state to carry on
        // from.
        noiseState[(size_t) voice] = wide (out, from * subBlockLength, to * subBlockLength, noiseState[(size_t) voice]);
        return;
    }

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
        // Each state jumps over the samples the other three have written: s0 goes from sample n to
        // n + 4.
        s0 = s0 * multiplier4 + increment4;
        s1 = s1 * multiplier4 + increment4;
        s2 = s2 * multiplier4 + increment4;
        s3 = s3 * multiplier4 + increment4;
    }

    // After the loop s0 belongs to the first sample not yet written, the same state the reference
    // form stores. s1 to s3 lie one to three steps further on and are dropped.
    noiseState[(size_t) voice] = s0;
}
