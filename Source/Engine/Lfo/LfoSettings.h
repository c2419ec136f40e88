#pragma once

class EngineRandom;
class LFOTable;

// The parameter block shared by every instance of one LFO number (the engine-wide
// LFO and its 128 per-voice LFOs). Written by Lfo::setParameter on the engine-wide
// LFO, read by all.
struct LfoSettings
{
    int shift = 0;                 // 1 for waveforms 3, 4, 5, 7: the phase runs at half speed
    int increment = 0;             // phase step per tick in force
    float rateModulation = 0.0f;   // LFO-rate modulation, 0 = none
    int introIncrement = 0;
    int syncValue = 0;             // "LFO1Sync" / "LFO2Sync" as set
    int syncMode = 0;              // internal mode 0..7
    bool retrigger = false;
    int waveform = 0;              // 12 = table shape, 10 = no cycle
    int nextCycleStart = 0;        // units of 32 host samples (event 676)
    int cycleLength = 0;           // units of 32 host samples (event 677); cleared every block
    float cycleLengthFloat = 0.0f;
    float cycleLengthReciprocal = 0.0f;
    float ratio = 0.0f;            // LFO cycles per sync cycle
    float ratioReciprocal = 0.0f;
    int syncedIncrement = 0;
    float syncedPeriod = 0.0f;     // sub-blocks per LFO cycle
    float syncedCyclesPerSubBlock = 0.0f;
    bool hasCycle = true;
    int freeIncrement = 0;
    int spreadEnabled = 0;         // -1 when per-voice rate spread applies
    int tablePosition = 0;
    LFOTable* table = nullptr;
    EngineRandom* random = nullptr; // the engine's; a free LFO starts at a random point
    int tableRate = 2;
    float freeTableRate = 2.0f;
    float controlRate = 44100.0f;  // the host sample rate

    static bool isSyncedMode (int mode) noexcept { return (mode & ~5) != 0; }
    bool isSynced() const noexcept { return isSyncedMode (syncMode); }

    // The engine clears the reported sync cycle at every block start.
    void clearSyncCycle() noexcept { cycleLength = 0; }

    // Back to the block of a new engine, keeping what binds it (table, random
    // sequence, control rate). The parameters are applied again after this, and
    // what they leave depends on the state they meet: a rate that arrives in a
    // synced mode sets the ratio, in a free mode the increment; a sync value that
    // arrives with the retrigger off draws a random start. Starting from a new
    // engine's block, the same parameters in the same order always leave the same
    // state. The rate modulation is the last value a voice wrote, read by the
    // engine-wide LFO before any voice writes it again: a new engine's is none.
    void restart() noexcept
    {
        auto* const boundTable = table;
        auto* const boundRandom = random;
        const float rate = controlRate;
        *this = LfoSettings {};
        table = boundTable;
        random = boundRandom;
        controlRate = rate;
    }
};
