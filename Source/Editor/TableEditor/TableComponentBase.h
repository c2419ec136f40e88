#pragma once

#include "TableEditorWidgets.h"
#include "Visualiser.h"
#include "WavetableFrameTimeline.h"

#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <array>
#include <vector>

// The drawing area's snapping grid: gridX x gridY cells chosen with two film-strip
// sliders (1, 2, 4, 8, 16 or 32 divisions each way), the cell under the mouse as
// the brush, and the grid lines drawn while a key-frame editor shows.
class GridComponent : public juce::Component
{
public:
    // The kit's film-strip slider, which cannot be MIDI-learnt.
    class Slider_Non_CC : public varnek::gui::FilmStripImage
    {
    public:
        using FilmStripImage::FilmStripImage;
        void setMidiCCManager (varnek::MidiCCManager&) override {}
    };

    GridComponent();
    ~GridComponent() override;

    // 1, 2, 4, 8, 16, 32 -> 0 .. 5.
    static int divisionToIndex (int division);

    // Recomputes the cells from the grid area and the divisions, empties the brush.
    void updateCells();
    // Stored divisions: the sliders follow without notification, then the cells.
    void setDivisions (int newGridX, int newGridY);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    // The pointer leaving the drawing area takes the brush with it.
    void mouseExit (const juce::MouseEvent&) override;

    int getGridX() const noexcept { return gridX; }
    int getGridY() const noexcept { return gridY; }
    juce::Rectangle<float> getBrushCell() const noexcept { return brushCell; }
    const std::vector<juce::Rectangle<float>>& getCells() const noexcept { return cells; }
    float getCellWidth() const noexcept { return cellWidth; }
    float getCellHeight() const noexcept { return cellHeight; }
    float getSnapToleranceX() const noexcept { return snapToleranceX; }
    float getSnapToleranceY() const noexcept { return snapToleranceY; }
    bool isEditorShown() const noexcept { return editorShown; }

    Slider_Non_CC xDivisionSlider, yDivisionSlider;

protected:
    void paintGrid (juce::Graphics&);
    void updateBrush (juce::Point<float>);

    juce::Rectangle<float> brushCell;
    std::vector<juce::Rectangle<float>> cells;
    float cellWidth = 0, cellHeight = 0, snapToleranceX = 0, snapToleranceY = 0;
    juce::Rectangle<int> gridArea;
    bool editorShown = true;
    juce::Image verticalLines, horizontalLines;
    int gridX = 2, gridY = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridComponent)
};

// What every table page shares: the grid, the frame timeline, the 2D/3D switch, the
// 3D view, the current frame's samples, the binding to one of the voice engine's
// tables and to its position parameter, and revert. Rectangles are the table
// editor's design coordinates, converted through the nearest "TableEditor".
class TableComponentBase : public GridComponent,
                           public juce::ChangeListener
{
public:
    explicit TableComponentBase (juce::AudioProcessorValueTreeState* parameters);
    ~TableComponentBase() override;

    // Makes frame (int)position the page's current frame.
    virtual void setFramePosition (float position) = 0;
    // Rebuilds the key-frame editors (and the timeline's markers) from the table.
    virtual void updateFrameEditors() = 0;
    // Deletes the key-frame editors and the timeline's markers.
    virtual void clearFrameEditors() = 0;
    // Binds the page to a table of the voice engine.
    virtual void setTable (TableBase* table);
    // Restores the table's own state (last loaded or saved). A table that never had
    // one is left as it is, its editors bound.
    virtual void revert();

    // Copies the current frame's 256 samples into the frame buffer.
    void refreshFrame();
    void updateVisualiser();
    // A knob's rectangle for a centre given in design coordinates.
    juce::Rectangle<int> getKnobBounds (juce::Point<int> centre);

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshFrame(); }
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override { resized(); }

    TableBase* getTable() const noexcept { return table; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    int getView() const noexcept { return view; }
    const std::array<float, TableBase::frameLength>& getFrameBuffer() const noexcept { return frameBuffer; }
    juce::Rectangle<float> getDrawingArea() const noexcept { return drawingArea; }

    WavetableFrameTimeline timeline;
    Tvx_Switch_Non_CC viewSwitch;
    Visualiser visualiser;

protected:
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::array<float, TableBase::frameLength> frameBuffer {};
    juce::Rectangle<float> drawingArea;
    int frameLength = 0;
    int currentFrame = 0;
    TableBase* table = nullptr;
    varnek::AsyncAudioParameterListener positionListener;
    bool outlineDirty = true;
    juce::Path outline;
    int view = 0;
    juce::Image frameImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableComponentBase)
};

// A page with no key-frame editors of its own: it shows the current frame as an
// outline on the grid, the timeline and the 3D view, for any of the four tables.
// The grid shows in 2D on a frame that holds a key, where the key-frame editors of
// the oscillator and LFO pages appear.
class TableViewPage : public TableComponentBase
{
public:
    explicit TableViewPage (juce::AudioProcessorValueTreeState* parameters);

    // On an LFO table the timeline has no add-frame tools.
    void setTable (TableBase* table) override;
    void setFramePosition (float position) override;
    void updateFrameEditors() override;
    void clearFrameEditors() override;

    void paint (juce::Graphics&) override;

private:
    void setView (int newView);
    void updateEditorShown();
    void rebuildOutline();
};
