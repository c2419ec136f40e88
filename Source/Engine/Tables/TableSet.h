#pragma once

#include "LFOTable.h"
#include "Wavetable.h"

#include <array>

// The voice engine's tables: wavetables 0 and 1 for oscillators 1 and 2, LFO
// tables 0 and 1 for LFOs 1 and 2. Table index order (getTable) is oscillator 1,
// oscillator 2, LFO 1, LFO 2: the order in which their states are saved.
class TableSet
{
public:
    static constexpr int numTables = 4;

    TableSet();

    Wavetable& getWavetable (int index) noexcept { return wavetables[(size_t) (index & 1)]; }
    LFOTable& getLfoTable (int index) noexcept { return lfoTables[(size_t) (index & 1)]; }
    TableBase* getTable (int index) const noexcept { return index >= 0 && index < numTables ? tables[(size_t) index] : nullptr; }

    // Stores the rate in the set and in both wavetables, whose band limit follows it.
    void setSampleRate (float rate) noexcept;
    float getSampleRate() const noexcept { return sampleRate; }

private:
    std::array<Wavetable, 2> wavetables;
    std::array<LFOTable, 2> lfoTables;
    std::array<TableBase*, numTables> tables;
    float sampleRate = 48000.0f;
};
