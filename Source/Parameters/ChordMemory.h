#pragma once

#include "Core/KeyboardDescriptor.h"

#include <juce_data_structures/juce_data_structures.h>

// The stored chord of the chord memory: the keyboard's note set, mirrored into the
// "chords" tree that is saved with the host state and with patches. One "key"
// {"note", "velocity", "aftertouch"} child per note in the order of adding; a note
// added again keeps its child (and the velocity it was first stored with).
//
// Message thread only: the audio thread works on plain descriptors of its own and
// hands chords over (ChordHandover), so no tree is touched while it plays.
class ChordMemory : public KeyboardDescriptor
{
public:
    ChordMemory() = default;

    // With an undo manager, clear() empties the tree through it (except while an
    // undo or redo runs); without one, clear() leaves the tree and clearAll() empties
    // it.
    explicit ChordMemory (juce::UndoManager* undoManager);

    juce::ValueTree& getTree() noexcept { return tree; }

    // Re-adds every child of the tree (used to rebuild the notes from a saved tree).
    // Children whose note lies outside 0..127 (a damaged file) are skipped.
    void restoreFromTree();

private:
    void noteAdded (int note, int velocity, int aftertouch) override;
    void noteRemoved (int note) override;
    void notesCleared() override;
    void mirrorCleared() override;

    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree tree { "chords" };
};
