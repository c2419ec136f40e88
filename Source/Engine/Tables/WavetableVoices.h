#pragma once

#include "WavetableOscillator.h"
#include "FrameCache.h"
#include "Wavetable.h"

#include <array>
#include <cstdint>

// The wavetable source type of the oscillator bank: one table reader per voice and
// oscillator row, reading the voice engine's wavetable of that row. The bank
// forwards its wavetable calls here: bindWavetables, setTablePosition, its sample
// rate, and the rendering of a sub-block of a voice whose row plays the wavetable
// type.
//
// Reader index of voice v: 2v for oscillator 1, 2v + 1 for oscillator 2.
class WavetableVoices
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numRows = 2;
    static constexpr int subBlockLength = 64;

    struct Voice
    {
        int basePosition = 0;   // the row's Osc1/Osc2WavetablePosition
        int positionOffset = 0; // the last modulation offset applied
        WavetableOscillator oscillator; // its cycle last, away from the values read per sub-block
    };

    WavetableVoices (Wavetable& oscillator1Table, Wavetable& oscillator2Table);

    // Host rate fs: the readers run at the engine rate 2 fs; every reader is bound
    // to its row's table and its base position returns to 0.
    void setSampleRate (float hostRate) noexcept;

    // Every reader back to the start of its cycle.
    void restart() noexcept;

    // Points every reader of the row at the row's table (rendering its frame).
    void bindWavetables (int row) noexcept;

    // The row's base position (0..255) for every voice; each voice renders its new
    // frame when it next plays.
    void setTablePosition (int row, int position) noexcept;

    // One sub-block (64 engine samples) of voice v's row into out, at pitch word P
    // (65536 units per semitone, (n + 120) * 65536 sounds MIDI note n) with table
    // position offset d (frames, added to the base position).
    void renderSubBlock (int row, int voice, int32_t pitchWord, int32_t positionOffset, float* out) noexcept;

    // renderSubBlock in two halves, for several voices of a row at once: first each
    // voice's reader takes its frame and frequency (prepareSubBlock, voice by voice),
    // then readSubBlocks reads one sub-block of all of them into outs[i] for
    // voices[i], side by side where the kernel form can.
    void prepareSubBlock (int row, int voice, int32_t pitchWord, int32_t positionOffset) noexcept;
    void readSubBlocks (int row, const int* voiceIndices, int count, float* const* outs) noexcept;

    // The reader's frequency for a pitch word.
    static float frequencyOf (int32_t pitchWord, const WavetableOscillator& oscillator) noexcept;

    Voice& getVoice (int row, int voice) noexcept { return voices[(size_t) (row & 1)][(size_t) (voice & 127)]; }

private:
    std::array<Wavetable*, numRows> tables;
    std::array<std::array<Voice, numVoices>, numRows> voices;
    std::array<FrameCache, numRows> caches;
};
