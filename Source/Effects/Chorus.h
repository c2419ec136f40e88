#pragma once

#include "Effects/TwoPoleFilter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The first stage of the effects chain, at the engine's doubled rate. Each input
// channel is highpassed into one shared ring; two or four modulated taps read it
// with 16.16 fixed-point positions and cubic interpolation and are summed crosswise
// into the outputs; a lowpassed copy of the input joins the dry signal as the level
// rises. Level changes ramp over 100 ms, and once a ramp to level 0 has finished the
// chorus reports itself inactive so the chain stops running it.
class Chorus
{
public:
    static constexpr int ringFrames = 65536;
    static constexpr int chunkHostSamples = 128;

    Chorus();
    virtual ~Chorus();

    // in and out: interleaved stereo at the doubled rate, two frames per host
    // sample. Returns 1 while the chorus is level-active.
    virtual int process (const float* in, float* out, int hostSamples) noexcept;
    virtual void processInChunks (const float* in, float* out, int hostSamples) noexcept;
    virtual void clear() noexcept;
    virtual void setLevel (int percent) noexcept;
    // Ends a level ramp at its target at once.
    void finishLevelRamp() noexcept;
    virtual void setSampleRate (float hostRate) noexcept;
    virtual void setDepth (float ms) noexcept = 0;
    virtual void setRate (float hz) noexcept;
    virtual void levelRampFinished() noexcept {}
    virtual void processChunk (const float* in, float* out, int hostSamples) noexcept = 0;
    virtual void updateBaseDelay() noexcept = 0;
    virtual void updateFilters() noexcept;

    // "ChorusMode" 1..4: filter corners, number of taps, smoothed tap positions.
    void setMode (int newMode) noexcept;

    // The idle path (see Effects). The largest magnitude in the `frames` ring frames
    // written last.
    float recentPeak (int frames) const noexcept;
    std::size_t bytes() const noexcept { return sizeof (*this) + (std::size_t) ringFrames * 2 * sizeof (float); }
    // Moves on by hostSamples of silence without computing them: the ring takes the
    // zeros the write pass would give (near enough: what is left of the tail, below
    // the idle threshold) until the whole ring holds them, the taps move and turn
    // exactly as the read pass moves them, a level ramp steps its gains as the passes
    // step them and ends where it would, and the filters come to rest.
    void skip (int hostSamples) noexcept;

    int getMode() const noexcept { return mode; }
    int getLevel() const noexcept { return level; }
    bool isLevelActive() const noexcept { return levelActive != 0; }
    float getDryGain() const noexcept { return dryGain; }
    float getWetGain() const noexcept { return wetGain; }
    float getLowGain() const noexcept { return lowGain; }

    // "ChorusState"; set and read by the effects chain.
    bool enabled = false;

protected:
    // Frames of [right, left]: the right input first.
    std::unique_ptr<float[]> ring;
    uint16_t writeIndex = 1;
    float dryGain = 1.0f, dryGainStep = 0.0f;
    int mode = 1;
    std::array<TwoPoleFilter, 2> outputHighpass {}; // [0] tap to the right output, [1] tap to the left
    std::array<TwoPoleFilter, 2> inputHighpass {};  // [0] left input, [1] right input
    std::array<float, 2> lowpassState {};            // [0] left, [1] right
    float lowpassCoefficient = 0.0f;
    // The smoothed position is c x state while the state itself settles near P / c,
    // some 5000 times P: in single precision it would stall a quarter of a frame
    // away from its target, so it is kept in double precision.
    struct Smoother { double state = 0.0, coefficient = 0.0; };
    std::array<Smoother, 4> positionSmoothers {};
    float lowGain = 0.0f, lowGainStep = 0.0f;
    float rateHz = 0.0f;
    float lfoFactor = 0.0f;
    float depthMs = 0.0f;
    float wetGain = 0.0f, wetGainStep = 0.0f;
    float depthFrames = 1.0f;
    int level = 0;
    float hostRate = 44100.0f;
    int levelActive = 0;
    int rampRemaining = 0;
    int rampLength = 32;
    float rampStep = 1.0f / 32.0f;
    float crossWeight = 0.5f;
    float lowGainScale = 1.0f;
    float inputHighpassHz = 180.0f, inputHighpassQ = 0.5f;
    float outputHighpassHz = 280.0f, outputHighpassQ = 0.5f;
    float lowpassHz = 3000.0f;
    float baseDelayMs = 9.5f;

    // Where the current level ramp ends, so a finished ramp lands exactly there.
    float dryTarget = 1.0f, wetTarget = 0.0f, lowTarget = 0.0f;

    // Zeros written by skip() since the write pass last wrote, up to the ring's length.
    int zerosBehind = 0;

    // What the read pass does to the tap positions over one chunk of `frames`
    // frames, without reading: skip() keeps the taps where processing would leave them.
    virtual void moveTaps (int frames) noexcept = 0;

private:
    void skipInChunks (int hostSamples) noexcept;

    // Runs `piece (from, count)` over hostSamples, cut where a level ramp ends: the
    // ramp is finished there, and the chunks after it start again from that sample.
    // Rendering and skipping cut alike, so a skipped ramp ends where a rendered one does.
    template <typename Piece>
    void acrossRampEnd (int hostSamples, Piece&& piece) noexcept
    {
        const int r = rampRemaining;

        if (r == 0)
        {
            piece (0, hostSamples);
        }
        else if (hostSamples < r)
        {
            piece (0, hostSamples);
            rampRemaining -= hostSamples;
        }
        else
        {
            piece (0, r);
            finishLevelRamp();
            piece (r, hostSamples - r);
        }
    }
};

// Tap positions as 16.16 fixed point on the 65,536-frame ring. The A taps (P0, P1)
// and the B taps (P2, P3) move as mirror pairs around the base delay, B 1.21 times
// as fast as A; a pair turns when its rising tap passes the upper bound.
class ChorusIntIndex : public Chorus
{
public:
    void setDepth (float ms) noexcept override;
    void setRate (float hz) noexcept override;
    void updateBaseDelay() noexcept override;
    void clear() noexcept override;

    // Effective delay of tap t in frames at the doubled rate.
    double getTapDelayFrames (int tap) const noexcept { return (double) tapPosition[(size_t) tap] / 65536.0 + 1.0; }

protected:
    void updateIncrements() noexcept;
    void moveTaps (int frames) noexcept override;
    void turnPairs (int numTaps) noexcept;

    int32_t baseDelay = 0;
    int32_t upperBound = 0;
    std::array<int32_t, 4> tapPosition {};
    std::array<int32_t, 4> tapIncrement {};
};

// The processing kernel.
class ChorusIntReference : public ChorusIntIndex
{
public:
    int process (const float* in, float* out, int hostSamples) noexcept override;
    void processChunk (const float* in, float* out, int hostSamples) noexcept override;

private:
    void readTap (int tap, uint16_t firstWrite, int frames, bool smoothed) noexcept;
    // readTap four frames at a time for every tap of the mode; the same numbers.
    void readTapsSse2 (int numTaps, uint16_t firstWrite, int frames, bool smoothed) noexcept;
    // The inputs into the ring and the dry values; the taps and the dry values into
    // the outputs. Their wide forms run the two channels side by side.
    void writePass (const float* in, int frames) noexcept;
    void writePassSse2 (const float* in, int frames) noexcept;
    void outputPass (float* out, int frames) noexcept;
    void outputPassSse2 (float* out, int frames) noexcept;

    static constexpr int chunkFrames = 2 * chunkHostSamples;
    // [tap][frame]
    std::array<float, 4 * chunkFrames> tapValues {};
    std::array<float, 2 * chunkFrames> dryValues {};
    // The wide form's scratch: each frame's wet gain, and with smoothed positions
    // each tap's smoothed offset ([tap][frame]).
    std::array<float, chunkFrames> frameGains {};
    std::array<int32_t, 4 * chunkFrames> smoothedOffsets {};
};
