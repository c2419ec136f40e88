#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace varnek
{
// Turns the three most used value-tree notifications into optional callbacks, so
// that an owner can react to tree changes without deriving from the listener.
//
// The owner sets the callbacks it needs, stores the address of the tree in `tree`
// and adds the listener to that tree; the destructor removes it again, so the tree
// must outlive the listener (or be detached first).
class ValueTreeListener : public juce::ValueTree::Listener
{
public:
    ValueTreeListener() = default;
    ~ValueTreeListener() override
    {
        if (tree != nullptr)
            tree->removeListener (this);
    }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        if (onPropertyChanged)
            onPropertyChanged (changed, property);
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        if (onChildAdded)
            onChildAdded (parent, child);
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override
    {
        if (onChildRemoved)
            onChildRemoved (parent, child, formerIndex);
    }

    // Stores the tree and starts listening to it (after leaving any earlier tree).
    void attachTo (juce::ValueTree& newTree)
    {
        if (tree != nullptr)
            tree->removeListener (this);

        tree = &newTree;
        tree->addListener (this);
    }

    // Brings the owner up to date with the attached tree as if every property had just
    // changed: the tree's own properties through this listener, in order (the list is
    // read again after each call, so a callback may add or remove properties), then,
    // with includeChildren, every descendant's properties depth first, as real change
    // notifications that reach all listeners of those trees and their ancestors.
    void replayProperties (bool includeChildren)
    {
        if (tree == nullptr)
            return;

        auto attached = *tree;
        for (int i = 0; i < attached.getNumProperties(); ++i)
            valueTreePropertyChanged (attached, attached.getPropertyName (i));

        if (includeChildren)
            replayChildren (attached);
    }

    std::function<void (juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;
    std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;
    std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;
    juce::ValueTree* tree = nullptr;

private:
    static void replayChildren (const juce::ValueTree& parent)
    {
        for (int c = 0; c < parent.getNumChildren(); ++c)
        {
            auto child = parent.getChild (c);
            for (int i = 0; i < child.getNumProperties(); ++i)
                child.sendPropertyChangeMessage (child.getPropertyName (i));

            replayChildren (child);
        }
    }

    JUCE_DECLARE_NON_COPYABLE (ValueTreeListener)
};
}
