#include "Oscillators.h"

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

void Oscillators::setSettings (OscillatorSettings* s) noexcept
{
    settings = s;
    if (s != nullptr)
        s->oscillators = this;
}

void Oscillators::allocateBuffers (int newCapacity)
{
    releaseBuffers();

    for (int v = 0; v < numVoices; ++v)
    {
        const auto r1 = (uint32_t) std::rand();
        const auto r2 = (uint32_t) std::rand();
        setNoiseSeed (v, (r1 << 16) + r2);
        phase[0][(size_t) v] = 0;
        phase[1][(size_t) v] = 0;
    }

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
            renderWhiteNoise (v, from, to);
        else if (noiseType == 1)
            renderPinkNoise (v, from, to);
    }

    for (int row = 0; row < numRows; ++row)
    {
        const int type = currentType[(size_t) row];
        const bool pulse = type == 3 || type == 4;

        for (int v = 0; v < numVoices; ++v)
        {
            if (isActive (activeMask, v))
            {
                if (pulse)
                    renderPulseBlock (row, v, from, to);
                else
                    renderPlainBlock (row, v, from, to);
            }
            else if (allVoices && settings != nullptr && settings->isPhaseResetMarked (row, v))
            {
                phase[(size_t) row][(size_t) v] = 0;
                settings->clearPhaseResetMark (row, v);
            }
        }
    }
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

    inline float hermite (float x0, float x1, float x2, float x3, float f) noexcept
    {
        const float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
        const float c1 = 0.5f * (x2 - x0);
        const float c2 = (x0 - x1) + (c1 - c3);
        return ((c2 + c3 * f) * f + c1) * f + x1;
    }

    constexpr float phaseFractionScale = 1.0f / 65536.0f;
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

    phaseWord = (ph + (32768u >> k.shift) + 65536u) >> k.s;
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

    phaseWord = (ph + (32768u >> k.shift) + 65536u) >> k.s;
    position += subBlockLength;
}

void OscillatorsReference::noiseKernel (int voice, int from, int to) noexcept
{
    float* out = getNoiseOutput (voice);
    uint32_t s = noiseState[(size_t) voice];

    for (int n = from * subBlockLength; n < to * subBlockLength; ++n)
    {
        // Sign from bit 31, magnitude 0.5..1 with 15 random mantissa bits.
        const uint32_t bits = (s & 0xBF7FFF00u) | 0x3F000000u;
        float sample;
        std::memcpy (&sample, &bits, sizeof (sample));
        out[n] = sample;
        s = s * 1234567u + 890123u;
    }

    noiseState[(size_t) voice] = s;
}
