#pragma once

#include "Engine/Tables/TableBase.h"

class FrameCache;

#include <array>

class Oscillator
{
public:
    virtual ~Oscillator() = default;
    virtual void setSampleRate (float rate) noexcept = 0;
    virtual void setFrequency (float frequency) noexcept = 0;
    virtual float tick() noexcept = 0;
    virtual void updateIncrement() noexcept = 0;
    virtual void advance() noexcept = 0;
};

// Plays one frame of a table: the LFOs' table shape and the audio oscillators'
// wavetable type. The frame is rendered into a cycle buffer only when something
// that changes it changes (the table, the frame, the table's rebuild flag for this
// reader, or, for a wavetable, the number of harmonics kept at the frequency), and
// read with 4-point cubic interpolation.
class WavetableOscillator : public Oscillator
{
public:
    WavetableOscillator();

    void setSampleRate (float rate) noexcept override;
    void setFrequency (float frequency) noexcept override;
    float tick() noexcept override;
    void updateIncrement() noexcept override;

    // numSamples ticks into out, the same values tick() gives one by one.
    void renderBlock (float* out, int numSamples) noexcept;

    // Whether renderBlocks reads `count` readers side by side in the current kernel
    // form; otherwise it only renders them one after the other, and a caller that
    // has to change its order of work to batch them gains nothing.
    static bool readsSideBySide (int count) noexcept;

    // The most readers read side by side at once; renderBlocks takes any number,
    // this many at a time.
    static constexpr int maximumSideBySide = 16;

    // renderBlock of each of `count` readers, numSamples into outs[r] for reader r:
    // the same samples and phases as rendering them one by one. The readers must be
    // distinct; their buffers and the outputs must not overlap.
    static void renderBlocks (WavetableOscillator* const* readers, float* const* outs, int count, int numSamples) noexcept;
    void advance() noexcept override;

    // Binds a table and renders the current frame at once.
    void setTable (TableBase* newTable) noexcept;
    TableBase* getTable() const noexcept { return table; }

    // Frame index 0..255 (clamped); renders at once when it changes.
    void setFrame (int frameIndex) noexcept;
    int getFrame() const noexcept { return frame; }

    // Frame index 0..255 (clamped) without rendering: the next setFrequency renders
    // it, whatever the frequency. For readers that always set the frequency before
    // they play, so a frame that is replaced before it is heard (a voice that is
    // not playing, a frame and a harmonic count changing together) costs nothing.
    void selectFrame (int frameIndex) noexcept;

    // The table position and its offset; the frame is clamp (position + offset).
    int position = 0;
    int offset = 0;

    void setReaderIndex (int index) noexcept { readerIndex = index; }
    int getReaderIndex() const noexcept { return readerIndex; }

    float getPhase() const noexcept { return phase; }
    void setPhase (float p) noexcept { phase = p; }
    float getIncrement() const noexcept { return increment; }
    float getFrequency() const noexcept { return frequency; }
    float getSampleRate() const noexcept { return sampleRate; }
    const float* getBuffer() const noexcept { return buffer.data(); }

    // 2^(i / 1200) for i cents, 0..99.
    float getCentsFactor (int cents) const noexcept { return centsTable[(size_t) juce::jlimit (0, 99, cents)]; }

    // Cycles shared with the other readers of the table (null: none). The reader
    // then renders only from the thread that owns the cache.
    void setFrameCache (FrameCache* c) noexcept { cache = c; }

    // Renders the current frame now (the table must be bound).
    void renderFrame() noexcept;

    // How many times the frame was rendered (tests).
    int getRenderCount() const noexcept { return renderCount; }

private:
    // renderFrame with the table's render key for the frequency, worked out already.
    void renderFrame (int renderKey) noexcept;

    // getCentsFactor's values, one table for every reader.
    static const std::array<float, 100> centsTable;

    // The scalars first, together: a frequency update reads them for every voice
    // in every sub-block, the cycle behind them only when it plays.
    float sampleRate = -1.0f;
    float phase = 0.0f;
    float increment = 0.0f;
    int frame = 0;
    TableBase* table = nullptr;
    float frequency = 440.0f;
    int readerIndex = -1;

    FrameCache* cache = nullptr;
    int renderedKey = -1; // the table's render key of the cycle in the buffer

    // The lowest and highest frequencies seen to give keyOfRange at the table's
    // sample rate keyRate (an empty range when keyLow > keyHigh): the key of any
    // frequency between them is keyOfRange too, as the key never rises with the
    // frequency. A vibrato then costs no division per update.
    float keyLow = 1.0f, keyHigh = 0.0f, keyRate = 0.0f;
    int keyOfRange = -1;
    int renderKeyOf (float f) noexcept;
    bool framePending = false; // frame differs from the cycle in the buffer
    int renderCount = 0;

    // The cycle in [0, 256), then a guard that repeats its first samples so that a
    // sample's four neighbours are contiguous.
    static constexpr int guardLength = 3;
    std::array<float, TableBase::renderBufferLength> buffer {};
};
