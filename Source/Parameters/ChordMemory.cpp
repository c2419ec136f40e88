/*
 * Keeps the "chords" tree in step with the keyboard's note set. The overridden hooks write note
 * changes into the tree, while restoreFromTree goes the other way and feeds saved children back
 * through addNote.
 */
#include "ChordMemory.h"

namespace
{
    const juce::Identifier keyType ("key");
    const juce::Identifier noteId ("note");
    const juce::Identifier velocityId ("velocity");
    const juce::Identifier aftertouchId ("aftertouch");
}

ChordMemory::ChordMemory (juce::UndoManager* um) : undoManager (um) {}

void ChordMemory::restoreFromTree()
{
    // Iterate over a copy: adding notes never adds children that are already there,
    // but the tree must not change under the loop.
    const auto children = tree.createCopy();
    for (const auto& child : children)
    {
        const int note = (int) child.getProperty (noteId, 0);
        if (note >= 0 && note <= 127)
            addNote (note, (int) child.getProperty (velocityId, 0), (int) child.getProperty (aftertouchId, 0));
    }
}

void ChordMemory::noteAdded (int note, int velocity, int aftertouch)
{
    // Also what lets restoreFromTree replay the tree's own children without doubling them.
    if (tree.getChildWithProperty (noteId, note).isValid())
        return;

    juce::ValueTree key (keyType);
    // The key is not part of the tree yet, so its properties need no undo record; appending it is
    // the one action to undo.
    key.setProperty (noteId, note, nullptr);
    key.setProperty (velocityId, velocity, nullptr);
    key.setProperty (aftertouchId, aftertouch, nullptr);
    tree.appendChild (key, undoManager);
}

void ChordMemory::noteRemoved (int note)
{
    const auto child = tree.getChildWithProperty (noteId, note);
    if (child.isValid())
        tree.removeChild (child, undoManager);
}

void ChordMemory::notesCleared()
{
    // An UndoManager takes no new actions while it is undoing or redoing, and the running step
    // restores the tree itself.
    if (undoManager != nullptr && ! undoManager->isPerformingUndoRedo())
    {
        tree.removeAllChildren (undoManager);
        tree.removeAllProperties (undoManager);
    }
}

void ChordMemory::mirrorCleared()
{
    // Passing no undo manager makes this removal permanent; the tree's own properties stay.
    tree.removeAllChildren (nullptr);
}
