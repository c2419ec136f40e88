/*
 * Shows one frame of a table as a curve over a grid, with a timeline above and a switch to a 3D
 * view. The grid part turns two division counts into cells and tracks the one under the pointer.
 * The base page binds a table and copies the current frame's samples into a buffer, while the view
 * page decides what is visible and draws the curve. Position changes from the bound parameter
 * arrive in setFramePosition(), which picks the frame, copies it and checks for a key there.
 * Changes only mark the curve dirty; the next paint rebuilds it.
 */
#include "TableComponentBase.h"

#include "TableStorage/TableState.h"

namespace
{
    // One picture for each division count 1, 2, 4, 8, 16 and 32, in step with the slider positions
    // 0 to 5.
    constexpr int divisionFrames = 6;
    const juce::Colour outlineColour { 0xff48f0ef };
}

//==============================================================================
GridComponent::GridComponent()
    : xDivisionSlider (TableEditorLayout::getImage ("Wavetable-3D/screen/x-division-buttons.png"), divisionFrames),
      yDivisionSlider (TableEditorLayout::getImage ("Wavetable-3D/screen/y-division-buttons.png"), divisionFrames)
{
    // Until a strip is handed over, its image is null with height 0 and paintGrid() skips it.
    TableEditorLayout::whenDecoded ("Wavetable-3D/screen/grids-x.png", *this, [this] (const juce::Image& strip) { verticalLines = strip; });
    TableEditorLayout::whenDecoded ("Wavetable-3D/screen/grids-y.png", *this, [this] (const juce::Image& strip) { horizontalLines = strip; });

    // Pairing each slider with its own count lets one handler serve both directions.
    const std::pair<Slider_Non_CC*, int*> sliders[] = { { &xDivisionSlider, &gridX }, { &yDivisionSlider, &gridY } };
    for (auto [slider, division] : sliders)
    {
        slider->setSliderStyle (slider == &xDivisionSlider ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
        slider->setRange (0.0, 5.0, 1.0);
        slider->setValue (1.0, juce::dontSendNotification);
        slider->setScrollWheelEnabled (false);
        slider->setSliderSnapsToMousePosition (true);
        addAndMakeVisible (*slider);

        // Structured bindings cannot be captured by name in C++17, hence the init captures. They
        // copy pointers to members, which stay valid after the loop ends.
        slider->onValueChange = [this, slider = slider, division = division]
        {
            *division = 1 << juce::jlimit (0, 5, (int) slider->getValue());
            // Written back without notification, or the handler would call itself again.
            slider->setValue (divisionToIndex (*division), juce::dontSendNotification);
            updateCells();
        };
    }
}

GridComponent::~GridComponent() = default;

int GridComponent::divisionToIndex (int division)
{
    // Rounds up to the next power of two: 5 gives index 3, which is 8 cells. Zero and negative
    // counts give 0, and anything above 32 gives 5.
    for (int i = 0; i < 6; ++i)
        if ((1 << i) >= division)
            return i;
    return 5;
}

void GridComponent::setDivisions (int newGridX, int newGridY)
{
    // Counts are normalised on the way in, so 12 becomes 16 and the fields hold only powers of two
    // from 1 to 32. The sliders follow silently, and updateCells() runs once for both.
    gridX = 1 << divisionToIndex (newGridX);
    gridY = 1 << divisionToIndex (newGridY);
    xDivisionSlider.setValue (divisionToIndex (gridX), juce::dontSendNotification);
    yDivisionSlider.setValue (divisionToIndex (gridY), juce::dontSendNotification);
    updateCells();
}

void GridComponent::updateCells()
{
    const auto area = gridArea.toFloat();
    cellWidth = area.getWidth() / (float) gridX;
    cellHeight = area.getHeight() / (float) gridY;

    // Cells are stored row by row from the top, at most 32 by 32. They are absolute rectangles, so
    // a change of gridArea or of a count needs a new call.
    cells.clear();
    float y = area.getY();
    for (int r = 0; r < gridY; ++r)
    {
        for (int c = 0; c < gridX; ++c)
            cells.push_back ({ area.getX() + (float) c * cellWidth, y, cellWidth, cellHeight });
        y += cellHeight;
    }

    // The tolerances scale with the cells: a cell 100 wide gives 35.
    snapToleranceX = 0.35f * cellWidth;
    snapToleranceY = 0.35f * cellHeight;
    // The brush cell is a copy from the old grid and may match no new cell, so it is dropped until
    // the pointer moves again.
    brushCell = {};
    repaint();
}

void GridComponent::updateBrush (juce::Point<float> p)
{
    brushCell = {};
    for (const auto& cell : cells)
    {
        // Left and top edges count, right and bottom do not, so a point on a shared edge belongs
        // to one cell. A point outside the grid leaves the brush cell empty.
        if (cell.getX() <= p.x && p.x < cell.getRight() && cell.getY() <= p.y && p.y < cell.getBottom())
        {
            brushCell = cell;
            break;
        }
    }
    repaint();
}

// Events may come from a child component, so the position is converted to this component's
// coordinates first.
void GridComponent::mouseMove (const juce::MouseEvent& e) { updateBrush (e.getEventRelativeTo (this).position); }
void GridComponent::mouseDrag (const juce::MouseEvent& e) { updateBrush (e.getEventRelativeTo (this).position); }

void GridComponent::mouseExit (const juce::MouseEvent& e)
{
    // Where the pointer went decides: into a child over the grid keeps the cell,
    // out of the area clears it.
    const auto p = e.getEventRelativeTo (this).position;
    // The far point lies in no cell, so the normal search clears the brush and repaints.
    updateBrush (getLocalBounds().toFloat().contains (p) ? p : juce::Point<float> (-1.0e6f, -1.0e6f));
}

void GridComponent::paintGrid (juce::Graphics& g)
{
    if (! editorShown || gridArea.isEmpty())
        return;

    const auto drawFrame = [&] (const juce::Image& strip, int index)
    {
        // The pictures are stacked top to bottom: in a strip 600 high each is 100, and index 3
        // starts at y 300.
        if (const int frameHeight = strip.getHeight() / divisionFrames; frameHeight > 0)
            g.drawImage (strip, gridArea.getX(), gridArea.getY(), gridArea.getWidth(), gridArea.getHeight(), 0,
                         index * frameHeight, strip.getWidth(), frameHeight);
    };

    drawFrame (verticalLines, divisionToIndex (gridX));
    drawFrame (horizontalLines, divisionToIndex (gridY));
}

//==============================================================================
TableComponentBase::TableComponentBase (juce::AudioProcessorValueTreeState* p)
    : timeline (p),
      viewSwitch (TableEditorLayout::getImage ("Wavetable-3D/screen/2d-3d-buttons.png"), 2),
      parameters (p),
      frameImage (TableEditorLayout::getImage ("Wavetable-3D/screen/waveform-editor-frame.png"))
{
    addAndMakeVisible (timeline);
    addAndMakeVisible (viewSwitch);
    // Added hidden, because the page opens in the flat view; setView() shows it.
    addChildComponent (visualiser);
    viewSwitch.setSliderStyle (juce::Slider::LinearHorizontal);
    visualiser.setBackgroundColour (juce::Colour (0x00ffffff));
}

TableComponentBase::~TableComponentBase()
{
    // Lets go of the parameter, so that a later value change does not call into a destroyed page.
    positionListener.attach (nullptr, {}, false);
}

void TableComponentBase::setTable (TableBase* newTable)
{
    // Stored first, since the calls below read it. The table is not owned here and may be null,
    // which also leaves the listener without a parameter.
    table = newTable;
    timeline.setTable (table);
    refreshFrame();
    updateFrameEditors();

    auto* parameter = table != nullptr && parameters != nullptr ? parameters->getParameter (table->getPositionParameterId())
                                                                : nullptr;
    positionListener.attach (parameter, [this] (float value) { setFramePosition (value); }, parameter != nullptr);

    if (parameter != nullptr)
        visualiser.attachTablePositionParameter (parameter);
}

void TableComponentBase::revert()
{
    // Nothing to go back to: the table keeps its keys and the editors stay bound.
    if (table == nullptr || ! TableState::getOwnState (*table).isValid())
        return;

    // The markers are cleared before setState() changes the keys, and updateFrameEditors() binds
    // the timeline again afterwards.
    clearFrameEditors();
    const auto saved = TableState::getOwnState (*table);
    TableState::setState (*table, saved);
    refreshFrame();
    updateFrameEditors();
}

void TableComponentBase::refreshFrame()
{
    if (table != nullptr)
    {
        // The curve is drawn from this copy, so an edit to the table shows only after another
        // call.
        const auto* samples = table->getFrame (currentFrame).getSamples();
        std::copy (samples, samples + TableBase::frameLength, frameBuffer.begin());
        frameLength = TableBase::frameLength;
    }

    outlineDirty = true;
    repaint();
}

void TableComponentBase::updateVisualiser()
{
    if (table != nullptr)
        visualiser.showTable (table->getType() == TableBase::lfoTableType, TableState::getState (*table));
}

juce::Rectangle<int> TableComponentBase::getKnobBounds (juce::Point<int> centre)
{
    // The box reaches further below the centre than above: centre (500, 300) gives x 418 to 583
    // and y 240 to 498 in design units.
    return TableEditorLayout::designToLocal (*this, juce::Rectangle<int> (centre.x - 82, centre.y - 60, 165, 258));
}

void TableComponentBase::paint (juce::Graphics& g)
{
    // The grid goes first so that the frame image lies over it.
    paintGrid (g);

    if (frameImage.isValid() && ! drawingArea.isEmpty())
        g.drawImage (frameImage, drawingArea.expanded (5.0f), juce::RectanglePlacement::stretchToFit);
}

void TableComponentBase::resized()
{
    using TableEditorLayout::designToLocal;

    timeline.setBounds (designToLocal (*this, juce::Rectangle<int> (327, 193, 1388, 165)));
    drawingArea = designToLocal (*this, juce::Rectangle<float> (327.0f, 378.0f, 1375.0f, 451.0f));
    // Rounded from the drawing area, so the grid, the visualiser and the curve share one place.
    gridArea = drawingArea.toNearestInt();
    visualiser.setBounds (gridArea);
    xDivisionSlider.setBounds (designToLocal (*this, juce::Rectangle<int> (416, 848, 251, 34)));
    yDivisionSlider.setBounds (designToLocal (*this, juce::Rectangle<int> (267, 551, 43, 195)));

    auto switchArea = designToLocal (*this, juce::Rectangle<int> (0, 848, 86, 34));
    // Aligned to the right edge of the drawing area: in design units 1702 less a width of 86 puts
    // it at 1616.
    viewSwitch.setBounds (switchArea.withX ((int) (drawingArea.getX() + drawingArea.getWidth()) - switchArea.getWidth()));

    outlineDirty = true;
    // Comes last because the cells are computed from the new gridArea.
    updateCells();
}

//==============================================================================
TableViewPage::TableViewPage (juce::AudioProcessorValueTreeState* p) : TableComponentBase (p)
{
    editorShown = false;
    viewSwitch.onValueChange = [this] { setView ((int) viewSwitch.getValue()); };
    // Moving a key can change the samples at the current position and whether a key sits there, so
    // both are brought up to date.
    timeline.onKeyMoved = [this]
    {
        refreshFrame();
        updateFrameEditors();
    };
}

void TableViewPage::setTable (TableBase* newTable)
{
    // The tools for adding frames are hidden for LFO tables only; with no table they stay.
    timeline.setAddFrameToolsShown (newTable == nullptr || newTable->getType() == TableBase::wavetableType);
    TableComponentBase::setTable (newTable);
}

void TableViewPage::setFramePosition (float position)
{
    // The fraction is cut off, so 12.9 shows frame 12, and the clamp keeps the index valid for
    // getFrame().
    currentFrame = juce::jlimit (0, TableBase::numFrames - 1, (int) position);
    timeline.setPosition (currentFrame);
    refreshFrame();
    updateEditorShown();
}

void TableViewPage::updateFrameEditors()
{
    timeline.setTable (table);
    timeline.setPosition (currentFrame);
    updateEditorShown();
    // The visualiser gets a fresh state only while it is shown; setView() supplies one when it
    // appears.
    if (view == 1)
        updateVisualiser();
}

void TableViewPage::clearFrameEditors()
{
    timeline.clearMarkers();
}

void TableViewPage::setView (int newView)
{
    view = newView;
    visualiser.setVisible (view == 1);
    if (view == 1)
        updateVisualiser();
    updateEditorShown();
}

void TableViewPage::updateEditorShown()
{
    // The grid belongs to frames that hold a key. Between keys it disappears, while the curve is
    // still drawn.
    bool keyHere = false;
    if (table != nullptr)
        for (auto* k : table->getKeySources())
            keyHere = keyHere || k->getPosition() == currentFrame;

    editorShown = view == 0 && keyHere;
    repaint();
}

void TableViewPage::rebuildOutline()
{
    outline.clear();
    // Returning here leaves the outline dirty, so a later paint tries again once there is an area.
    if (frameLength <= 0 || drawingArea.isEmpty())
        return;

    const bool lfo = table != nullptr && table->getType() == TableBase::lfoTableType;
    const auto a = drawingArea;
    for (int i = 0; i < frameLength; ++i)
    {
        const float s = frameBuffer[(size_t) i];
        // Maps samples to a height measured from the top. An LFO value of 0.25 on a 0 to 1 scale
        // gives 0.75; a wavetable value of 0.5 on a -1 to 1 scale gives 0.25. Values beyond the
        // scale stay on the edge.
        const float level = juce::jlimit (0.0f, 1.0f, lfo ? 1.0f - s : 1.0f - (s + 1.0f) / 2.0f);
        // Dividing by frameLength - 1 puts the last sample exactly on the right edge.
        const juce::Point<float> p { a.getX() + a.getWidth() * (float) i / (float) (frameLength - 1), a.getY() + a.getHeight() * level };
        if (i == 0)
            outline.startNewSubPath (p);
        else
            outline.lineTo (p);
    }
    outlineDirty = false;
}

void TableViewPage::paint (juce::Graphics& g)
{
    // The base paints first so that the curve ends up on top of the grid and frame.
    TableComponentBase::paint (g);

    if (view != 0)
        return;

    if (outlineDirty)
        rebuildOutline();

    g.setColour (outlineColour);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
