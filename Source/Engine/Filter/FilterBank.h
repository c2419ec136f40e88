#pragma once

#include "DualFilterStandard.h"
#include "FilterTables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The dual filters of all 128 voices: 64 pair objects (voices 2j and 2j + 1), the
// coefficient table they share, the per-voice control words written at control rate,
// the per-voice output buffers, and the filter-type segments of the current block.
//
// Use from the voice engine:
//   setSampleRate (host rate)     whenever the rate changes
//   prepare (sub-blocks)          when the largest block changes (allocates)
//   setInput (voice, mixer out)   after prepare, for every voice
//   per block: clearTypeSegments, changeType at parameter events, closeTypeSegments,
//              control words through getControlWords, then process.
// Everything but construction, setSampleRate and prepare runs on the audio thread and
// allocates nothing.
class FilterBank
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numPairs = numVoices / 2;
    static constexpr int subBlockLength = 64; // engine samples
    static constexpr int headRoom = 64;       // samples before position 0 of every buffer

    struct TypeSegment
    {
        int32_t type;
        int32_t end; // sub-block at which the type stops applying
    };

    FilterBank();
    ~FilterBank();

    FilterBank (const FilterBank&) = delete;
    FilterBank& operator= (const FilterBank&) = delete;

    // Recomputes the frequency coefficients for the host rate (the stages run at four
    // times that rate).
    void setSampleRate (double hostRate) noexcept;

    // Sizes the type list, the control words and the outputs for blocks of up to
    // maxSubBlocks sub-blocks. Output buffers come back cleared.
    void prepare (int maxSubBlocks);


    // The mixer output of a voice at its sample 0 (with 64 samples of head room before).
    void setInput (int voice, const float* mixerOutput) noexcept { io[(size_t) voice].input = mixerOutput; }

    // Sample 0 of a voice's filtered signal; samples -64..-1 are valid head room.
    const float* getOutput (int voice) const noexcept { return io[(size_t) voice].output; }

    // One control word per sub-block of the block: bits 0..7 stage-0 frequency byte,
    // 8..15 stage-0 damping byte, 16..23 stage-1 frequency byte, 24..31 stage-1
    // damping byte.
    uint32_t* getControlWords (int voice) noexcept { return controlWords.get() + (size_t) voice * (size_t) controlWordStride; }

    // The word for a low and a high cutoff byte and a resonance byte (255 = strongest).
    static constexpr uint32_t packControlWord (int lowFrequency, int highFrequency, int resonance) noexcept
    {
        return (uint32_t) (255 - resonance) * 0x01000100u
             + ((uint32_t) highFrequency << 16) + (uint32_t) lowFrequency;
    }

    // --- filter-type segments --------------------------------------------------------

    // Start of a block's event pass: no segments.
    void clearTypeSegments() noexcept { segmentCount = 0; }

    // A FilterType event in sub-block `subBlock`: the old type ends there. Two changes in
    // one sub-block leave one segment ending there, with the type from before the first.
    void changeType (int newType, int subBlock) noexcept;

    // End of the event pass: the current type runs to the end of the block.
    void closeTypeSegments (int subBlocks) noexcept;

    int getNumTypeSegments() const noexcept { return segmentCount; }
    TypeSegment getTypeSegment (int index) const noexcept { return typeSegments[(size_t) index]; }
    int getCurrentType() const noexcept { return currentType; }

    // --- rendering -------------------------------------------------------------------

    // Filters every active voice (activeVoices: 16 bytes, bit v in byte v / 8) over the
    // 2n engine samples of the host block starting at position -carry: the carried
    // samples first, then the new ones.
    void process (const uint8_t* activeVoices, int carry, int span) noexcept;

    DualFilter& getFilter (int pair) noexcept { return *filters[(size_t) pair]; }
    const float* getFrequencyCoefficients() const noexcept { return frequencyCoefficients.data(); }

    // --- routing values, set by the parameter events and read by the control rate ----
    int16_t envelopeAmount = 0;     // EnvToFilter x 1.27
    int16_t lfoAmount = 0;          // LFOtoFilter x 1.27
    uint8_t currentFrequency = 0;   // ramped FilterFreq byte
    uint8_t currentResonance = 0;   // ramped FilterQ byte
    int16_t currentSeparation = 0;  // ramped FilterSep value
    int16_t keyTracking = 0;        // KbdPitchToFilter x 256
    int16_t lfoSource = 0;          // LFOtoFilterSource / 25: 0 only LFO 1 .. 4 only LFO 2
    int16_t envelopeSource = 0;     // FilterEnvSource: 0 "Env 1", 1 "Env 2"

private:
    void appendSegment (int type, int end) noexcept;

    std::vector<TypeSegment> typeSegments;
    int segmentCount = 0;
    int capacity = 0;

    int currentType = FilterType::passThrough;

    std::array<std::unique_ptr<DualFilterStandard>, numPairs> filters;
    std::array<float, FilterTables::size> frequencyCoefficients {};

    std::unique_ptr<uint32_t[]> controlWords;
    int controlWordStride = 0;

    std::unique_ptr<float[]> outputs;
    int outputStride = 0;

    std::array<FilterIO, numVoices> io {};
};
