#pragma once

#include "Effects/IdleLines.h"
#include "Effects/LineBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// A delay line read at a fractional delay with 4-point cubic interpolation.
class ReverbDelayLine
{
public:
    void setSampleRate (float rate, float maxSeconds);
    void clear() noexcept;
    float tick (float input, float delaySeconds) noexcept;

    // The line as a read sees it: the store, the write head in it, and the address
    // ring a read's position is worked out on (see Reverb.cpp).
    struct View
    {
        const float* b;
        int capacity, writeIndex;
        int addressCapacity, addressIndex;
        float rate, maxDelay;
    };

    // For the tank's block form: the line to read from, and a stretch of samples
    // written at once where the next sample goes.
    View view() const noexcept;
    int getCapacity() const noexcept { return capacity; }
    void write (const float* input, int n) noexcept;

    // The idle path: the largest magnitude among the last n samples written, and n
    // samples of silence written without computing them (zeros only over what may hold
    // sound, then only the index moves). markWritten (n) after n frames of real writes.
    float recentPeak (int n) const noexcept;
    void skip (int n) noexcept;
    void markWritten (int n) noexcept { contents.written (n, capacity); }
    std::size_t bytes() const noexcept { return buffer.size() * sizeof (float); }

private:
    void advanceAddress (int n) noexcept;

    LineBuffer buffer;
    int capacity = 0;
    int writeIndex = 0;
    float sampleRate = 0.0f;
    int maxDelaySamples = 0;
    // A one-second ring's length and index, moving with writeIndex.
    int addressCapacity = 1;
    int addressIndex = 0;
    IdleLines::Contents contents;
};

// A whole-sample delay of up to one second in front of a tank.
class PredelayLine
{
public:
    void setup (float rate);
    void clear() noexcept;
    void setDelay (int samples) noexcept;
    void process (const float* in, float* out, int n) noexcept;

    // As ReverbDelayLine's.
    float recentPeak (int n) const noexcept;
    void skip (int n) noexcept;
    void markWritten (int n) noexcept { contents.written (n, capacity); }
    std::size_t bytes() const noexcept { return buffer.size() * sizeof (float); }

private:
    LineBuffer buffer;
    int capacity = 1;
    int writeIndex = 0;
    float sampleRate = 0.0f;
    int delaySamples = 0;
    int maxDelaySamples = 0;
    IdleLines::Contents contents;
};

// One channel's feedback delay network: eight modulated lines mixed through an
// 8 x 8 Hadamard matrix, with damping on line 0.
class ReverbTank
{
public:
    static constexpr int numLines = 8;

    // What the parameters can reach: "ReverbSize" 0..2 stretches the lines' base
    // delays by up to 19, "ReverbModDepth" swings them by up to 1 ms, and the two
    // tanks sit half a millisecond either side of the base.
    static constexpr float maximumSize = 2.0f;
    static constexpr float maximumModulationDepthMs = 1.0f;
    static constexpr float stereoOffsetSeconds = 0.0005f;

    // The longest delay line k can be asked for, in seconds.
    static float longestDelaySeconds (int line) noexcept;

    void setSampleRate (float rate);
    void clear() noexcept;
    void process (float* inOut, float size, const float* feedbackGains, const float* lfoValues,
                  float damping, float stereoOffset, int n) noexcept;

    // The longest stretch the block form reads ahead.
    static constexpr int maxStretch = 128;

    // The idle path (see ReverbUnit).
    float recentPeak (int n) const noexcept;
    void skip (int n) noexcept;
    void markWritten (int n) noexcept;
    int longestLine() const noexcept;
    std::size_t bytes() const noexcept;

private:
    void processSamples (float* inOut, float stretch, const float* feedbackGains, const float* lfoValues,
                         float stereoOffset, int from, int to) noexcept;
    bool processStretch (float* inOut, float stretch, const float* feedbackGains, const float* lfoValues,
                         float stereoOffset, int n) noexcept;
    void damp() noexcept;

    std::array<ReverbDelayLine, numLines> lines;

    struct DampingFilter
    {
        float state = 0.0f, coefficient = 0.0f, lastFrequency = -1.0f, radiansPerHz = 0.0f;

        void setFrequency (float hz) noexcept
        {
            if (hz != lastFrequency)
            {
                lastFrequency = hz;
                coefficient = 1.0f - std::exp (-hz * radiansPerHz);
            }
        }
    };

    DampingFilter lowpass, highpass;
    std::array<float, numLines> lineInputs {};
    std::array<float, numLines> outputs {};
    std::array<float, numLines> previousOutputs {};
    // How far a size stretches the lines: 1 while the longest base delay times ten
    // fits in a second, which it does.
    static constexpr float sizeScale = 1.0f;
};

// The two tanks, their predelays and the shared modulation LFO.
class ReverbCore
{
public:
    static constexpr int lfoTableSize = 2048;

    ReverbCore();

    void setSampleRate (float rate);
    void setMaximumBlock (int samples);
    int getMaximumBlock() const noexcept { return maximumBlock; }
    void clear() noexcept;

    void process (const float* inL, const float* inR, float predelaySeconds, float size, float decay,
                  float modulationHz, float modulationDepthMs, float damping,
                  float* wetL, float* wetR, int n) noexcept;

    void renderLfo (float hz, float* out, int n) noexcept;

    // The idle path (see ReverbUnit).
    float recentPeak (int n) const noexcept;
    void skip (float modulationHz, int n) noexcept;
    int longestLine() const noexcept { return std::max (tanks[0].longestLine(), (int) sampleRate + 1); }
    std::size_t bytes() const noexcept;

private:
    // One sample's step of the modulation's phase; renderLfo and skip share it.
    void stepLfoPhase (float increment) noexcept
    {
        lfoPhase += increment;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;
        else if (lfoPhase < 0.0f)
            lfoPhase += 1.0f;

        // A frequency beyond the rate must not leave the phase outside 0..1.
        if (! (lfoPhase >= 0.0f && lfoPhase < 1.0f))
            lfoPhase = 0.0f;
    }

    // n such steps, to the same bits, without taking them one by one where that can
    // be avoided (skip's stretches of silence).
    void advanceLfoPhase (float increment, int n) noexcept;

    std::array<ReverbTank, 2> tanks;
    float lfoPhase = 0.0f;
    float inverseRate = 1.0f / 48000.0f;
    float sampleRate = 48000.0f;
    std::array<float, lfoTableSize> sineTable {};
    std::array<PredelayLine, 2> predelays;
    int maximumBlock = 16384;
    std::vector<float> feedbackGains, lfoValues;
};

// The reverb of the effects chain, at the host rate, in place on the two output
// channels. Its seven values come from parameter events (the built-in presets set
// the seven parameters, in the parameter layer).
class ReverbUnit
{
public:
    explicit ReverbUnit (float rate);

    void setSampleRate (float rate);
    void prepare (int maximumSamples);
    void clear() noexcept;
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    // The tail is to go: the wet signal fades out over fadeSeconds, then the lines
    // are cleared (a tail cut off at once is a click). Processing must go on until
    // isFadingOut() is false; finishFadeOut() clears at once where it does not.
    static constexpr float fadeSeconds = 0.02f;
    void fadeOutThenClear() noexcept;
    bool isFadingOut() const noexcept { return fadeRemaining > 0; }
    void finishFadeOut() noexcept;

    // The idle path (see Effects). The largest magnitude written into any line or
    // predelay by the last n samples; the samples a line holds (n quiet samples at
    // least that many mean a quiet reverb); n samples of silence passed over: the
    // lines take the zeros processing would write (near enough: what is left of the
    // tail, below the idle threshold), the damping comes to rest and the modulation
    // moves on exactly as processing moves it.
    float recentPeak (int n) const noexcept { return core.recentPeak (n); }
    int longestLine() const noexcept { return core.longestLine(); }
    void skip (int n) noexcept;
    std::size_t bytes() const noexcept;

    float size = 0.0f, predelay = 0.0f, decay = 0.0f, modulationFrequency = 0.0f,
          modulationDepth = 0.0f, damping = 0.0f, mix = 0.0f;

private:
    ReverbCore core;
    juce::AudioBuffer<float> dryBuffer, wetBuffer;
    int fadeLength = 960, fadeRemaining = 0;
};
