#pragma once

#include "TableComponentBase.h"

#include "../Tvx_Knob.h"
#include "Engine/Tables/LFOTable.h"

#include <atomic>
#include <memory>
#include <vector>

class LineSourceEditor;

// One handle of a line shape: a 20 x 20 dot centred on its point, which follows the
// point's "x" and "y".
class LineSourcePoint : public juce::Component, private juce::ValueTree::Listener
{
public:
    explicit LineSourcePoint (LineSourceEditor& owner);
    ~LineSourcePoint() override;

    void bind (juce::ValueTree pointTree, LineSource* source);
    void updatePosition();
    void setY (float y);
    void setPower (float power);
    void setXY (float x, float y);

    float getX() const { return (float) (double) tree.getProperty ("x", 0.0); }
    float getY() const { return (float) (double) tree.getProperty ("y", 0.0); }
    float getPower() const { return (float) (double) tree.getProperty ("power", 0.0); }
    const juce::ValueTree& getTree() const noexcept { return tree; }

    void paint (juce::Graphics&) override;

    static constexpr int size = 20;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    LineSourceEditor& editor;
    LineSource* source = nullptr;
    juce::ValueTree tree;
};

// Edits one key shape of an LFO table: the points' handles are dragged (never past
// a neighbour, at least one table frame from it), a drag between handles bends the
// segment under the press, a double-click adds a point or removes the handle's.
// The end points stay: their handles are hidden.
class LineSourceEditor : public juce::Component,
                         public juce::ChangeBroadcaster,
                         private juce::ValueTree::Listener,
                         private SourceBase::Listener
{
public:
    explicit LineSourceEditor (juce::AudioProcessorValueTreeState* parameters);
    ~LineSourceEditor() override;

    // The editor shares the key, so a key replaced behind its back (a state restore
    // on another thread) stays valid until the page rebuilds its editors.
    void bindSource (std::shared_ptr<LineSource> source);
    LineSource* getSource() const noexcept { return source.get(); }
    const std::vector<std::unique_ptr<LineSourcePoint>>& getPoints() const noexcept { return points; }

    // The shape is drawn and edited in the plot: the editor less half a handle on
    // every side, so that a handle on the plot's edge shows whole. The page lays the
    // plot over its drawing area.
    static constexpr int margin = LineSourcePoint::size / 2;
    juce::Rectangle<int> getPlotArea() const { return getLocalBounds().reduced (margin); }

    // Pointer gestures, in the plot's pixels.
    void movePoint (int index, juce::Point<float> position, bool snap);
    void bendSegment (int index, juce::Point<float> position);
    int findSegment (juce::Point<float> position) const;

    // Ctrl-drag snapping to a grid (cell size and snap distances); none by default.
    struct Grid { float cellWidth = 0, cellHeight = 0, snapX = 0, snapY = 0; };
    void setGrid (const Grid* g) noexcept { grid = g; }

    void renderShape();
    const juce::Path& getFillPath() const noexcept { return fillPath; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr float maximumPower = 20.0f;
    static constexpr float bendPerHeight = 9.0f;

private:
    void sourceChanged() override { renderShape(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    int indexOfHandle (const juce::Component* c) const;
    juce::Point<float> toPlot (juce::Point<float> local) const { return local - getPlotArea().getPosition().toFloat(); }
    juce::Point<float> toLocal (const juce::MouseEvent& e) { return toPlot (e.getEventRelativeTo (this).position); }
    float plotWidth() const { return (float) getPlotArea().getWidth(); }
    float plotHeight() const { return (float) getPlotArea().getHeight(); }

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::shared_ptr<LineSource> source;
    juce::ValueTree sourceTree;
    juce::Point<float> lastPointer;
    int draggedPoint = 0;
    bool pressOnHandle = false;
    std::vector<std::unique_ptr<LineSourcePoint>> points;
    const Grid* grid = nullptr;
    juce::Path fillPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineSourceEditor)
};

// The LFO table page: one line editor per key shape, shown while the 2D view stands
// on its frame; keys are moved on the timeline but neither added nor removed here.
// While it shows, a white dot follows the LFO's play position along the outline.
class LFOTableComponent : public TableComponentBase,
                          private juce::Timer
{
public:
    explicit LFOTableComponent (juce::AudioProcessorValueTreeState* parameters);
    ~LFOTableComponent() override;

    void setTable (TableBase* table) override;
    void setFramePosition (float position) override;
    void updateFrameEditors() override;
    void clearFrameEditors() override;

    // The engine's published play position of this page's LFO (0 .. 256).
    void setPositionSource (const std::atomic<float>* source) noexcept { positionSource = source; }
    // The dot is polled at 30 Hz while the page shows in 2D.
    void setDotShown (bool shown);
    bool isDotShown() const noexcept { return dotShown; }
    juce::Point<float> getDotCentre() const noexcept { return dotCentre; }
    void pollPosition() { timerCallback(); }

    const juce::OwnedArray<LineSourceEditor>& getLineEditors() const noexcept { return lineEditors; }
    LineSourceEditor* getShownEditor() const;
    Tvx_Knob* getKnob (int index) const { return index >= 0 && index < 3 ? knobs[(size_t) index].get() : nullptr; }
    const juce::Path& getOutline() { if (outlineDirty) rebuildFrameOutline(); return outline; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override { setDotShown (dotShown); }

    static constexpr int dotHz = 30;

private:
    void timerCallback() override;
    void createPageControls();
    void setView (int newView);
    void showEditorsForCurrentFrame();
    void rebuildFrameOutline();

    juce::OwnedArray<LineSourceEditor> lineEditors;
    const std::atomic<float>* positionSource = nullptr;
    float lastPosition = -1.0f;
    bool dotPending = false, dotShown = false;
    juce::Point<float> dotCentre;
    juce::Path dotPath;
    std::array<std::unique_ptr<Tvx_Knob>, 3> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOTableComponent)
};
