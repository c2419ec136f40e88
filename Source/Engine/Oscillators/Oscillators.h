#pragma once

#include "AlignedFloatBuffer.h"
#include "OscillatorSettings.h"
#include "VoiceBufferPointers.h"
#include "WaveMipMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The sound sources of all 128 voices: oscillator 1 and 2 (one row each) and the
// noise source, rendered one sub-block of 64 engine samples at a time. The engine
// runs at twice the host rate; control values (pitch, pulse width, table position)
// change only at sub-block boundaries.
//
// Every per-voice buffer has 64 samples of head room before the voice's pointer,
// where the engine keeps the part of the last sub-block that the host block did not
// consume.
class Oscillators
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numRows = 2;
    static constexpr int subBlockLength = 64;
    static constexpr int maskBytes = numVoices / 8;

    Oscillators() noexcept;
    virtual ~Oscillators();

    Oscillators (const Oscillators&) = delete;
    Oscillators& operator= (const Oscillators&) = delete;

    virtual void resetAllVoices() noexcept;
    virtual void setSampleRate (float hostRate);

    // Back to a new bank's state: every voice's noise from its own fixed seed (a
    // render of the same input is then the same every time and in every instance),
    // phases at zero.
    virtual void restart() noexcept;
    virtual void setNoiseSeed (int voice, uint32_t seed) noexcept;
    virtual void renderWhiteNoise (int voice, int from, int to) noexcept = 0;
    virtual void renderPinkNoise (int voice, int from, int to) noexcept = 0;
    virtual void renderPulseBlock (int row, int voice, int from, int to) noexcept = 0;
    virtual void renderPlainBlock (int row, int voice, int from, int to) noexcept = 0;

    // The row's sub-blocks from..to for the listed voices (ascending) when the row
    // plays no pulse: renderPlainBlock for each voice in turn, unless a bank can
    // render several voices together.
    virtual void renderPlainVoices (int row, const int* voices, int count, int from, int to) noexcept;

    // Wavetable rows are served by a subclass that owns the wavetable readers; a bank
    // of classic waves only has nothing to bind.
    virtual void bindWavetables (int /*row*/) noexcept {}

    // The band-limited tables of the classic waves, if this bank has them.
    virtual WaveMipMap* getMipMap() noexcept { return nullptr; }

    // Prepare path: sub-blocks per host block. Restarts the bank (see restart).
    void allocateBuffers (int capacity);
    void releaseBuffers() noexcept;
    void publishBufferPointers (VoiceBufferPointers* records) noexcept;

    // Prepare path: where the mixer keeps each voice's noise gain per sub-block (the
    // records' noiseGain), or null. White noise that the mixer scales by zero in
    // every sub-block of a render is not computed; its sequence only moves on, so
    // what it plays once its gain opens does not depend on how long it was muted.
    void setNoiseGainSource (const VoiceBufferPointers* records) noexcept { noiseGainSource = records; }

    // Moves the voice's noise sequence on by sub-blocks x 64 samples, as rendering
    // them would.
    void skipNoise (int voice, int subBlocks) noexcept;

    void setSettings (OscillatorSettings* s) noexcept;
    OscillatorSettings* getSettings() const noexcept { return settings; }

    // The per-block entry: renders the settings' segment list over numSubBlocks
    // sub-blocks for the voices set in the 16-byte active mask.
    void renderSegments (int numSubBlocks, const uint8_t* activeMask) noexcept;
    // Voices outside the mask are idle, and a pending phase reset (after a waveform
    // change) sets their phase to zero; a pass that renders only some of the
    // sounding voices says so (allVoices false) and leaves the others alone.
    void render (int from, int to, const uint8_t* activeMask, bool allVoices = true) noexcept;

    // Prepare path: takes the settings' waveform types at once, as the first block
    // would, so that their band-limited tables can be completed before rendering.
    void adoptSettingsTypes() noexcept;

    static bool isActive (const uint8_t* mask, int voice) noexcept { return ((mask[voice >> 3] >> (voice & 7)) & 1) != 0; }

    int getCapacity() const noexcept { return capacity; }
    int getStride() const noexcept { return stride; }
    int getCurrentType (int row) const noexcept { return currentType[(size_t) row]; }

    float* getOutput (int row, int voice) noexcept { return output[(size_t) row].get() + subBlockLength + voice * stride; }
    float* getNoiseOutput (int voice) noexcept { return noiseOutput.get() + subBlockLength + voice * stride; }
    int32_t* getPitch (int row, int voice) noexcept { return pitch[(size_t) row].data() + voice * capacity; }
    int32_t* getTablePosition (int row, int voice) noexcept { return tablePosition[(size_t) row].data() + voice * capacity; }
    int16_t* getPulseWidth (int row, int voice) noexcept { return pulseWidth[(size_t) row].data() + voice * capacity; }
    uint32_t getPhase (int row, int voice) const noexcept { return phase[(size_t) row][(size_t) voice]; }
    void setPhase (int row, int voice, uint32_t p) noexcept { phase[(size_t) row][(size_t) voice] = p; }
    uint32_t getNoiseState (int voice) const noexcept { return noiseState[(size_t) voice]; }

protected:
    bool noiseIsMuted (int voice, int from, int to) const noexcept;

    // The row's wave changed at a segment boundary.
    virtual void reconfigureRow (int /*row*/, int /*type*/) noexcept {}

    std::array<uint32_t, numVoices> noiseState {};
    const VoiceBufferPointers* noiseGainSource = nullptr;
    std::array<std::vector<int16_t>, numRows> pulseWidth;
    std::array<std::array<uint32_t, numVoices>, numRows> phase {};
    std::array<std::vector<int32_t>, numRows> pitch;
    std::array<std::vector<int32_t>, numRows> tablePosition;
    std::array<AlignedFloatBuffer, numRows> output;
    AlignedFloatBuffer noiseOutput;
    int capacity = 0;
    int stride = 0;
    OscillatorSettings* settings = nullptr;
    std::array<int, numRows> currentType { { -1, -1 } };
    int noiseType = -1;
};

// Classic waves from the band-limited tables, noise with an optional pink filter
// shared by the whole bank.
class OscillatorsFloat : public Oscillators
{
public:
    OscillatorsFloat();
    ~OscillatorsFloat() override;

    void resetAllVoices() noexcept override;
    void setSampleRate (float hostRate) override;
    void restart() noexcept override;
    void renderWhiteNoise (int voice, int from, int to) noexcept override;
    void renderPinkNoise (int voice, int from, int to) noexcept override;
    void renderPulseBlock (int row, int voice, int from, int to) noexcept override;
    void renderPlainBlock (int row, int voice, int from, int to) noexcept override;

    WaveMipMap* getMipMap() noexcept override { return mipMap.get(); }

    // 64 samples from out + position; position advances by 64, phase is updated.
    // width is in 1/65536 of a sample of the 256-sample cycle.
    virtual void pulseKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord, int32_t width) noexcept = 0;
    virtual void plainKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord) noexcept = 0;
    virtual void noiseKernel (int voice, int from, int to) noexcept = 0;

protected:
    void reconfigureRow (int row, int type) noexcept override;

    std::unique_ptr<WaveMipMap> mipMap;
    float g1 = 0, g2 = 0, g3 = 0;
    float a1 = 0, a2 = 0, a3 = 0;
    float y1 = 0, y2 = 0, y3 = 0;
};

// The portable kernels: fixed-point phase, 4-point Hermite interpolation.
class OscillatorsReference : public OscillatorsFloat
{
public:
    void pulseKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord, int32_t width) noexcept override;
    void plainKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord) noexcept override;
    void noiseKernel (int voice, int from, int to) noexcept override;
};

// The reference kernels' classic waves four samples at a time: the same phase words,
// table reads and interpolation, lane by lane, so the output is bit for bit that of the
// reference (without SSE2 the waves are the reference's). The noise runs its generator
// as four interleaved sequences that together give the reference's sequence.
class OscillatorsLanes : public OscillatorsReference
{
public:
    void pulseKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord, int32_t width) noexcept override;
    void plainKernel (float* out, int row, int32_t pitchWord, int& position, uint32_t& phaseWord) noexcept override;
    void noiseKernel (int voice, int from, int to) noexcept override;
};
