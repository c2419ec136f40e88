#pragma once

#include "Engine/Tables/Wavetable.h"

#include <juce_core/juce_core.h>

#include <array>

// A WAV file becomes a nine-key wavetable: its first 2,304 samples are cut into nine
// cycles of 256 that become the keys at frames 0, 32, ..., 224 and 255, and the
// table interpolates between them. Only the first channel is used; the file's
// sample rate does not matter. Message thread only.
namespace WavImport
{
    constexpr int numKeys = 9;
    constexpr int cycleLength = 256;
    constexpr int samplesNeeded = numKeys * cycleLength; // 2304

    // Key k sits at frame 32 k, the last one at 255 (not 256).
    constexpr int keyPosition (int k) noexcept { return k == numKeys - 1 ? 255 : 32 * k; }

    struct Result
    {
        bool imported = false;
        juce::String error;     // for the page to show when nothing was imported
    };

    // Reads exactly the first 2,304 samples of the first channel, whatever length the
    // file claims (a huge or damaged length allocates nothing); non-finite samples
    // read as 0. An error, and `samples` untouched, when the file is not a readable
    // WAV file or is shorter.
    Result readCycles (const juce::File& file, std::array<float, samplesNeeded>& samples);

    // Replaces the table's keys by the file's nine cycles, keeping its interpolation
    // type and its own tree: the name, category and notes stay, and a revert returns
    // to the table the import replaced. The table's listeners hear `tableReplaced`
    // once. A refused file leaves the table as it was. Every view bound to the old
    // keys must have let go of them first.
    Result importFile (Wavetable& table, const juce::File& file);
}
