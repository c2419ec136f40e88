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

    std::function<void (juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;
    std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;
    std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;
    juce::ValueTree* tree = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (ValueTreeListener)
};
}
