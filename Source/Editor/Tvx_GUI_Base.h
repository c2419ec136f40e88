#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class Tarnovex3AudioProcessor;
class Tvx_Switch;

// Calls `function` for every descendant of `parent` that is a T, depth first and in
// child order: a child is visited before its own children, and they before its next
// sibling.
template <typename T>
void forEachChildOfType (juce::Component* parent, const std::function<void (T*)>& function)
{
    if (parent == nullptr)
        return;

    for (auto* child : parent->getChildren())
    {
        if (auto* typed = dynamic_cast<T*> (child))
            function (typed);

        forEachChildOfType<T> (child, function);
    }
}

// The base of the instrument area and of each of its panels. Every position of the
// instrument is a fixed number in the instrument area's own design space (2600 x 1200
// pixels, the background picture's); a panel converts those numbers into its own
// coordinates through the reference component (the instrument area), so a control sits
// at the same numbers wherever its panel lies.
class Tvx_GUI_Base : public juce::Component
{
public:
    static constexpr int numColumns = 22;
    static constexpr int numRows = 5;

    Tvx_GUI_Base (juce::AudioProcessorValueTreeState& state, juce::Component* reference);
    ~Tvx_GUI_Base() override;

    // Without a hit-test path the whole rectangle takes the mouse.
    bool hitTest (int x, int y) override;
    void setHitTestPath (const juce::Path& path) { hitTestPath = path; }

    // Design rectangles (in the reference component's space) in this component's space.
    juce::Rectangle<int> getDesignArea (int x, int y, int w, int h) const;
    // A knob's box about its dial centre, and a value display's about its centre.
    juce::Rectangle<int> getKnobArea (juce::Point<int> centre) const;
    juce::Rectangle<int> getDisplayArea (juce::Point<int> centre) const;
    // A switch or a button takes the size of one frame of its image, at (x, y).
    juce::Rectangle<int> getSwitchArea (const Tvx_Switch& s, int x, int y) const;
    juce::Rectangle<int> getButtonArea (const juce::Button& button, int x, int y) const;

    // The editor's scale reached this component: every popup display below it opens
    // its menus with items 50 design pixels high in screen pixels.
    void transformChanged (juce::AffineTransform t);

    int getColumn (int index) const { return columns[(size_t) index]; }
    int getRow (int index) const { return rows[(size_t) index]; }
    juce::Point<int> gridPoint (int column, int row) const { return { getColumn (column), getRow (row) }; }

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    Tarnovex3AudioProcessor* getProcessor() const noexcept { return processor; }
    juce::ValueTree* getPerInstanceSettings() const noexcept { return perInstanceSettings; }

protected:
    juce::AudioProcessorValueTreeState& valueTreeState;
    Tarnovex3AudioProcessor* processor = nullptr;
    juce::ValueTree* perInstanceSettings = nullptr;
    juce::Component* referenceComponent = nullptr;

    const std::array<int, numColumns> columns { 107, 217, 329, 441, 551, 663, 773, 885, 996, 1107, 1218,
                                                1329, 1440, 1551, 1662, 1774, 1885, 1996, 2159, 2270, 2380, 2491 };
    const std::array<int, numRows> rows { 109, 250, 391, 532, 672 };

    juce::Path hitTestPath;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_GUI_Base)
};

// The parameter of that id in the tree. A control asked to bind to an id the tree
// lacks is a programming error: it asserts in a debug build, and the control stays
// unbound and disabled (it draws, but takes no input) rather than failing later.
juce::RangedAudioParameter* Tvx_findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);
