#pragma once

#include "Engine/Tables/TableSet.h"

#include <juce_data_structures/juce_data_structures.h>

// The tables' state as value trees: what is saved with the host state, in patches
// ("wavetable_data") and in table files, and what the table editor edits. The
// engine's tables hold plain keys; the trees are made and read here.
//
// A table's state: its own tree's type and properties (a plain "Table" when it was
// never given one), "interpolation-type", and one child per key in list order:
//   "WaveSource" {"position", "data"}: data is standard base64 of the 2048-byte
//       sample block (512 little-endian floats, the first 256 the cycle);
//   "LineSource" {"position"} with "Point" {"x", "y", "power"} children in
//       ascending "x".
//
// Writers only (the message thread, or the thread that restores a state); never the
// audio thread.
namespace TableState
{
    // Replaces the table with a state tree. A tree that does not describe a usable
    // table (fewer than two or more than 256 keys, keys not reaching frames 0 and
    // 255, keys of the other table kind, undecodable data, a line key with fewer
    // than two points or a non-finite coordinate) is refused: the table stays as it
    // was and false is returned. The tree becomes the table's own state, shared.
    bool setState (TableBase& table, const juce::ValueTree& tree);

    // A new tree of the table's state (see above).
    juce::ValueTree getState (const TableBase& table);

    // The tree last given to setState or setOwnState (shared, not copied: a change
    // to it is a change to the table's own state); invalid when none was given.
    juce::ValueTree getOwnState (const TableBase& table);

    // Makes a tree the table's own state (its metadata, and what a revert restores)
    // without touching the keys: after a save the saved table becomes the revert
    // point, and an import keeps the one it replaced. An invalid tree clears it.
    void setOwnState (TableBase& table, const juce::ValueTree& tree);

    // "wavetable_data": the four table states in table order.
    juce::ValueTree createWavetableData (const TableSet& tables);

    // Child i goes to table i; children beyond the fourth are ignored, and a child
    // that a table refuses leaves that table as it was. Returns how many tables
    // took their child.
    int restoreWavetableData (TableSet& tables, const juce::ValueTree& data);

    // A key's state: a new "WaveSource" tree for a cycle key; for a line key its
    // point tree, shared (see getLineTree).
    juce::ValueTree getKeyState (SourceBase& key);

    // Checks a "WaveSource" tree's data without applying it; decodes into block
    // when given (a stored NaN or infinity reads as 0). False when "data" is not
    // valid base64 or does not hold at least the whole cycle.
    bool decodeWaveKey (const juce::ValueTree& tree, int& positionOut,
                        std::array<float, WaveSource::blockLength>* block);

    // Sets a cycle key from a "WaveSource" tree; its listeners are not told. False,
    // leaving the key as it was, when decodeWaveKey refuses the tree.
    bool setWaveKeyState (WaveSource& key, const juce::ValueTree& tree);

    // The line key's points as the tree the editor edits, kept with the key from
    // its first use on (shared, not copied). Any change to the tree (a point added,
    // removed or moved, "position") reaches the key, which renders and tells its
    // table; the key's own edits land in the tree.
    juce::ValueTree getLineTree (LineSource& key);
}
