#pragma once

#include <cstdint>

// The filter types of the FilterType parameter, plus the pass-through that a voice
// engine holds until its first FilterType event arrives.
namespace FilterType
{
    enum : int
    {
        lowPass = 0,        // "Low Pass":  stage-0 lowpass into stage-1 lowpass
        bandPass,           // "Bnd Pass":  stage-0 highpass into stage-1 lowpass
        highPass,           // "Hi Pass":   stage-0 highpass into stage-1 highpass
        lowPass2Pole,       // "LP 2 Pole": stage-0 lowpass + stage-1 lowpass
        bandPass2Pole,      // "BP 2 Pole": stage-0 bandpass + stage-1 bandpass
        highPass2Pole,      // "HP 2 Pole": stage-0 highpass + stage-1 highpass
        lowPassBandPass,    // "LP // BP":  stage-0 lowpass + stage-1 bandpass
        lowPassHighPass,    // "LP // HP":  stage-0 lowpass + stage-1 highpass
        bandPassHighPass,   // "BP // HP":  stage-0 bandpass + stage-1 highpass
        passThrough,        // copies the input
        numTypes
    };

    // The first three types run the stages one after the other, the others side by side.
    constexpr bool isSerial (int type) noexcept { return type >= 0 && type < 3; }
}

// One voice's signal path through the filter bank: the mixer output it reads and the
// buffer it writes. Both point at sample 0 of the block; samples -64..-1 are the
// head room that holds the samples carried over from the previous block.
struct FilterIO
{
    const float* input = nullptr;
    float* output = nullptr;
};

// The filters of one pair of voices (2j and 2j + 1), whose states sit together.
class DualFilter
{
public:
    virtual ~DualFilter() = default;

    // Resets both voices of the pair for a type.
    virtual void resetPair (int type) noexcept = 0;

    // Resets the stages of one voice (0 or 1 of the pair) for a type.
    virtual void resetVoice (int voice, int type) noexcept = 0;

    // Filters the voices of the pair selected by pairState (bit 0 the even voice,
    // bit 1 the odd one). io and controlWords each point at the pair's two entries;
    // the words begin at the first sub-block of this call. The samples start at
    // (pointer - inputOffset): first carriedCount samples that finish the sub-block the
    // previous block began, then newCount samples of new sub-blocks.
    virtual void process (const FilterIO* io, const uint32_t* const* controlWords, int pairState,
                          int inputOffset, int carriedCount, int newCount, int type) noexcept = 0;

    // The frequency coefficients for the current rate, 256 entries, owned by the bank.
    virtual void setFrequencyTable (const float* table) noexcept { frequencyTable = table; }

    // Bit 0 (even voice) or bit 1 (odd voice) set: that voice was not processed in the
    // previous block, so its coefficients restart from the tables. The bank sets it to
    // the complement of the pair's activity after every type segment.
    int inactiveVoices = 0;

protected:
    const float* frequencyTable = nullptr;
};
