#pragma once

#include "PanelPositions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>
#include <vector>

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
// instrument is a fixed number of the position table (PanelPositions.h) in the
// instrument area's own design space (2600 x 1200 pixels, the background picture's);
// a panel converts those numbers into its own coordinates through the reference
// component (the instrument area), so a control sits at the same numbers wherever its
// panel lies. A panel binds each of its rows of the table to the control that shows
// it, and resized() puts every bound control where its row says.
class Tvx_GUI_Base : public juce::Component
{
public:
    static constexpr int numColumns = PanelPositions::countOf (PanelPositions::columns);
    static constexpr int numRows = PanelPositions::countOf (PanelPositions::rows);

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

    // The design rectangle a row of the table gives the control that shows it: the
    // row's area, or for a switch, button, LED or lock its corner and the size of one
    // frame of the control's image.
    static juce::Rectangle<int> getDesignBounds (const PanelPositions::Control& row, const juce::Component& control);
    // The name of the control that shows a row: its id, and for an edit button
    // "<id>Edit", for a macro's handle and display "<id>Handle" and "<id>Display".
    static juce::String getControlName (const PanelPositions::Control& row);
    // The name of a panel's component, "Tvx_<name>_Panel", by which the instrument
    // area places it.
    static juce::String getPanelName (const PanelPositions::Panel& panel);

    // Puts every bound control where its row says.
    void resized() override;

    // The editor's scale reached this component: every popup display below it opens
    // its menus with items 50 design pixels high in screen pixels.
    void transformChanged (juce::AffineTransform t);

    int getColumn (int index) const { return PanelPositions::columns[index]; }
    int getRow (int index) const { return PanelPositions::rows[index]; }
    juce::Point<int> gridPoint (int column, int row) const { return { getColumn (column), getRow (row) }; }

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    Tarnovex3AudioProcessor* getProcessor() const noexcept { return processor; }
    juce::ValueTree* getPerInstanceSettings() const noexcept { return perInstanceSettings; }

    // The controls bound to rows of the table, in the order they were bound.
    const std::vector<std::pair<const PanelPositions::Control*, juce::Component*>>& getBoundRows() const noexcept { return boundRows; }

protected:
    // Binds a row of the table to the control that shows it.
    void bindRow (const PanelPositions::Control& row, juce::Component& control);
    // Names this component after the table's panel of that name and binds each row of
    // the panel to the child named after the row. Called once the children are made,
    // before anything binds a control to another parameter (which renames it).
    void bindRows (const char* panelName);

    juce::AudioProcessorValueTreeState& valueTreeState;
    Tarnovex3AudioProcessor* processor = nullptr;
    juce::ValueTree* perInstanceSettings = nullptr;
    juce::Component* referenceComponent = nullptr;

    juce::Path hitTestPath;

private:
    std::vector<std::pair<const PanelPositions::Control*, juce::Component*>> boundRows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_GUI_Base)
};

// The parameter of that id in the tree. A control asked to bind to an id the tree
// lacks is a programming error: it asserts in a debug build, and the control stays
// unbound and disabled (it draws, but takes no input) rather than failing later.
juce::RangedAudioParameter* Tvx_findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id);
