#pragma once

#include <juce_core/juce_core.h>

// One user-defined frame of a table, pinned to a frame position 0..255. It tells
// its listeners (its table, the editor's frame views) whenever it changes.
class SourceBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sourceChanged() = 0;
    };

    SourceBase() = default;
    virtual ~SourceBase() = default;

    SourceBase (const SourceBase&) = delete;
    SourceBase& operator= (const SourceBase&) = delete;

    // Pointer to sample `index` of the 256-sample cycle.
    virtual float* getSampleData (int index) = 0;

    virtual void setPosition (int newPosition);
    int getPosition() const noexcept { return position; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    bool isListener (Listener* listener) const { return listeners.contains (listener); }

    // sourceChanged on every listener, last registered first.
    void notifyListeners();

    static constexpr int cycleLength = 256;

protected:
    int position = 0;

private:
    juce::Array<Listener*> listeners;
};
