/*
 * Edits the line shapes of an LFO table and draws the current frame with a moving dot. A gesture
 * on a handle or between handles changes properties of the source's value tree; the handles follow
 * the tree, and the source's change callback redraws the shape and broadcasts it. The page owns
 * one editor per key and shows those whose key sits on the current frame while the 2D view is
 * active. Moving a key on the timeline discards the editors and builds them again, so pointers to
 * them must not be kept across updateFrameEditors.
 */
#include "LFOTableComponent.h"

#include "TableStorage/TableState.h"

#include <algorithm>

namespace
{
    const juce::Colour accent { 0xff48f0ef };

    // Each channel times 1 / (1 + by), alpha kept.
    juce::Colour darkened (juce::Colour c, float by)
    {
        // The casts truncate: with by = 0.75 the factor is about 0.571, and the accent's 72, 240,
        // 239 become 41, 137, 136.
        const float f = 1.0f / (1.0f + by);
        return juce::Colour::fromRGBA ((juce::uint8) (c.getRed() * f), (juce::uint8) (c.getGreen() * f),
                                       (juce::uint8) (c.getBlue() * f), c.getAlpha());
    }

    const juce::Identifier xId ("x"), yId ("y"), powerId ("power");
}

//==============================================================================
LineSourcePoint::LineSourcePoint (LineSourceEditor& owner) : editor (owner)
{
    setSize (size, size);
    setRepaintsOnMouseActivity (false);
}

LineSourcePoint::~LineSourcePoint()
{
    tree.removeListener (this);
}

void LineSourcePoint::bind (juce::ValueTree pointTree, LineSource* s)
{
    // The listener comes off before the tree is replaced, so the handle follows one point at a
    // time.
    tree.removeListener (this);
    tree = std::move (pointTree);
    source = s;
    tree.addListener (this);
    updatePosition();
}

void LineSourcePoint::updatePosition()
{
    const auto plot = editor.getPlotArea();
    const int w = plot.getWidth(), h = plot.getHeight();
    const int cx = juce::jlimit (0, w, juce::roundToInt ((float) w * getX()));
    // Stored y counts downwards from the top of the plot, as pixels do: y = 0.25 in a plot 200
    // high gives 200 - 150 = 50.
    const int cy = juce::jlimit (0, h, h - juce::roundToInt ((float) h * (1.0f - getY())));
    setCentrePosition (plot.getX() + cx, plot.getY() + cy);
}

void LineSourcePoint::setY (float y)
{
    tree.setProperty (yId, (double) y, nullptr);
    updatePosition();
}

void LineSourcePoint::setPower (float power)
{
    // The power shapes the segment to the right of this point and leaves the handle where it is,
    // so no position update follows.
    tree.setProperty (powerId, (double) power, nullptr);
}

void LineSourcePoint::setXY (float x, float y)
{
    // The source renders on each property change; "x" goes first, so the render
    // that counts is the one after "y".
    tree.setProperty (xId, (double) x, nullptr);
    tree.setProperty (yId, (double) y, nullptr);
    updatePosition();
}

void LineSourcePoint::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Tree equality means the same underlying node, not equal contents, so two points with
    // identical values are still told apart.
    if (changed == tree && (property == xId || property == yId))
        updatePosition();
}

void LineSourcePoint::paint (juce::Graphics& g)
{
    g.setColour (accent);
    g.fillEllipse (getLocalBounds().toFloat());
    g.setColour (accent.withAlpha (0.6f));
    g.fillEllipse (getLocalBounds().toFloat().reduced (2.0f));
}

//==============================================================================
LineSourceEditor::LineSourceEditor (juce::AudioProcessorValueTreeState* p) : parameters (p)
{
    points.reserve (56);
}

LineSourceEditor::~LineSourceEditor()
{
    // The source and its tree can outlive this editor, so both listeners must be removed before it
    // goes.
    if (source != nullptr)
        source->removeListener (this);
    sourceTree.removeListener (this);
    points.clear();
}

void LineSourceEditor::bindSource (std::shared_ptr<LineSource> s)
{
    if (source != nullptr)
        source->removeListener (this);
    sourceTree.removeListener (this);
    // The old handles hold a raw pointer to the old source, so they go before the shared pointer
    // is replaced and may release it.
    points.clear();

    source = std::move (s);
    if (source == nullptr)
        return;

    source->addListener (this);
    sourceTree = TableState::getLineTree (*source);
    sourceTree.addListener (this);

    // Points already in the tree take the same path as ones added later, so sorting and hiding of
    // the ends happen in one place.
    for (auto child : sourceTree)
        valueTreeChildAdded (sourceTree, child);

    renderShape();
}

void LineSourceEditor::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A tree listener also hears about changes deeper down, so anything that is not a point
    // directly under the source's tree is ignored.
    if (parent != sourceTree || ! child.hasType ("Point"))
        return;

    auto point = std::make_unique<LineSourcePoint> (*this);
    addAndMakeVisible (*point);
    point->bind (child, source.get());
    // Presses on a handle reach the editor through this listener, with the handle as
    // eventComponent. That is how indexOfHandle tells them from presses on the plot.
    point->addMouseListener (this, false);

    const float x = point->getX();
    // The handles stay sorted by x, which the segment search and the drag limits rely on. A point
    // with the same x as an existing one goes after it: adding 0.5 to 0, 0.5, 1 puts it at index
    // 2.
    auto at = std::upper_bound (points.begin(), points.end(), x,
                                [] (float value, const std::unique_ptr<LineSourcePoint>& p) { return value < p->getX(); });
    points.insert (at, std::move (point));

    // The end points can be neither dragged nor removed.
    for (size_t i = 0; i < points.size(); ++i)
        points[i]->setVisible (i != 0 && i + 1 != points.size());
}

void LineSourceEditor::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != sourceTree)
        return;

    for (auto it = points.begin(); it != points.end(); ++it)
    {
        if ((*it)->getTree() == child)
        {
            (*it)->removeMouseListener (this);
            // The handle leaves the component hierarchy before the erase deletes it.
            removeChildComponent (it->get());
            points.erase (it);
            break;
        }
    }

    // Indices have shifted, so the hidden ends are worked out again. If an end point was removed,
    // its neighbour is now the end and disappears from view.
    for (size_t i = 0; i < points.size(); ++i)
        points[i]->setVisible (i != 0 && i + 1 != points.size());
}

int LineSourceEditor::indexOfHandle (const juce::Component* c) const
{
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].get() == c)
            return (int) i;
    return -1;
}

void LineSourceEditor::renderShape()
{
    fillPath.clear();
    // Without a source or any plot area the path stays empty and paint draws nothing, but
    // listeners are still told below.
    if (source != nullptr && plotWidth() > 0 && plotHeight() > 0)
    {
        const float w = plotWidth(), h = plotHeight();
        const auto* s = source->getSamples();
        // The path starts and ends at half height, so the fill lies between the curve and the
        // centre line. A sample of 1 is drawn at the top edge and 0 at the bottom.
        fillPath.startNewSubPath (0.0f, (float) juce::roundToInt (h / 2.0f));
        for (int i = 0; i < SourceBase::cycleLength; ++i)
            fillPath.lineTo ((float) juce::roundToInt ((float) i / 256.0f * w),
                             (float) juce::roundToInt ((1.0f - s[i]) * h));
        fillPath.lineTo (w, (float) juce::roundToInt (h / 2.0f));
        fillPath.closeSubPath();
        // The points above are in plot pixels; this shifts them into the editor's coordinates,
        // which paint uses.
        fillPath.applyTransform (juce::AffineTransform::translation (getPlotArea().getPosition().toFloat()));
    }
    sendChangeMessage();
    repaint();
}

int LineSourceEditor::findSegment (juce::Point<float> position) const
{
    if (plotWidth() <= 0)
        return 0;
    const float a = position.x / plotWidth();
    // Both ends count as inside, and the first match wins: with points at 0, 0.5 and 1, a press at
    // exactly 0.5 picks segment 0. A position outside the points also yields 0.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i]->getX() <= a && a <= points[i + 1]->getX())
            return (int) i;
    return 0;
}

void LineSourceEditor::bendSegment (int i, juce::Point<float> position)
{
    // A shape without a segment has nothing to bend.
    if (points.size() < 2 || plotHeight() <= 0 || i < 0 || i + 1 >= (int) points.size())
        return;

    // The change is measured from the previous event, not from the press, so lastPointer has to be
    // updated after each drag step.
    float c = (position.y - lastPointer.y) / plotHeight();
    // The sign flips when the segment climbs on screen from left to right. Moving up 20 pixels in
    // a plot 200 high gives c = -0.1, which adds 0.9 to the power of a falling segment and takes
    // 0.9 from a climbing one.
    if (points[(size_t) i]->getY() > points[(size_t) i + 1]->getY())
        c = -c;

    const float power = juce::jlimit (-maximumPower, maximumPower, points[(size_t) i]->getPower() - bendPerHeight * c);
    points[(size_t) i]->setPower (power);
}

void LineSourceEditor::movePoint (int i, juce::Point<float> position, bool snap)
{
    const int count = (int) points.size();
    // The two end points are refused here, whatever the caller passes, as is a plot without area,
    // which would lead to a division by zero.
    if (i <= 0 || i >= count - 1 || plotWidth() <= 0 || plotHeight() <= 0)
        return;

    float px = position.x, py = position.y;
    if (snap && grid != nullptr)
    {
        if (grid->cellWidth > 0)
        {
            // Only the grid line at or before the pointer is tried. With cells of 32 and a snap
            // distance of 6, 69 snaps to 64, while 62 is 30 past its line and stays.
            const float line = std::floor (px / grid->cellWidth) * grid->cellWidth;
            if (px - line <= grid->snapX)
                px = line;
        }
        if (grid->cellHeight > 0)
        {
            const float line = std::floor (py / grid->cellHeight) * grid->cellHeight;
            if (py - line <= grid->snapY)
                py = line;
        }
    }

    const float w = plotWidth(), h = plotHeight();
    const float step = w / 256.0f;
    // Neighbours are read from their handles' centres, in whole pixels relative to the plot.
    auto centreX = [this] (int k) { return (float) (points[(size_t) k]->getBounds().getCentreX() - getPlotArea().getX()); };

    float low, high;
    // Next to an end point the limit comes from the plot's edge, otherwise from the neighbour's
    // handle. In a plot 512 wide the step is 2, so between neighbours at 100 and 200 the point may
    // move from 102 to 198.
    if (i == 1)
    {
        low = step;
        high = count > 2 ? centreX (2) - step : w - step;
        // The only inner point has both plot edges as its limits.
        if (count == 3)
            high = w - step;
    }
    else if (i == count - 2)
    {
        low = centreX (i - 1) + step;
        high = w - step;
    }
    else
    {
        low = centreX (i - 1) + step;
        high = centreX (i + 1) - step;
    }

    const float y = juce::jlimit (0.0f, h, py) / h;
    // Neighbours this close leave no room sideways, so only the height changes. With a step of 2
    // and neighbours at 100 and 105 the range is 102 to 103. This also keeps a reversed range from
    // reaching jlimit below.
    if (high - low < step)
    {
        points[(size_t) i]->setY (y);
        return;
    }

    points[(size_t) i]->setXY (juce::jlimit (low, high, px) / w, y);
}

void LineSourceEditor::mouseDown (const juce::MouseEvent& e)
{
    const int handle = indexOfHandle (e.eventComponent);
    // The choice between moving a point and bending a segment is made at the press and holds for
    // the whole drag.
    pressOnHandle = handle >= 0;
    if (pressOnHandle)
        draggedPoint = handle;
    lastPointer = toLocal (e);
}

void LineSourceEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = toLocal (e);
    // The segment is looked up from the press position each time, so the same one keeps bending
    // when the pointer crosses into another.
    if (pressOnHandle)
        movePoint (draggedPoint, p, e.mods.isCtrlDown());
    else
        bendSegment (findSegment (toPlot (e.getEventRelativeTo (this).mouseDownPosition)), p);
    lastPointer = p;
}

void LineSourceEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (source == nullptr || plotWidth() <= 0 || plotHeight() <= 0)
        return;

    const int handle = indexOfHandle (e.eventComponent);
    // Only inner points can be removed; a double-click on an end handle falls through and does
    // nothing.
    if (handle > 0 && handle < (int) points.size() - 1)
    {
        // Removing the child deletes the handle this event came from: only once the
        // event is done with it.
        auto child = points[(size_t) handle]->getTree();
        juce::Component::SafePointer<LineSourceEditor> safe (this);
        juce::MessageManager::callAsync ([safe, child]() mutable
        {
            // By the time the message runs, the editor may be gone, bound to another source, or
            // the point already removed. The captured tree keeps the node alive, and its parent
            // shows whether it still belongs here.
            if (safe != nullptr && child.getParent() == safe->sourceTree)
            {
                safe->sourceTree.removeChild (child, nullptr);
                safe->renderShape();
            }
        });
        return;
    }

    if (handle < 0)
    {
        // The position is clamped because the editor is larger than the plot by a margin on each
        // side, where a click would give values outside 0 to 1.
        const auto p = toLocal (e);
        source->addPoint (juce::jlimit (0.0f, 1.0f, p.x / plotWidth()),
                          juce::jlimit (0.0f, 1.0f, p.y / plotHeight()), 1.0f);
    }
}

void LineSourceEditor::paint (juce::Graphics& g)
{
    if (fillPath.isEmpty())
        return;

    const auto plot = getPlotArea().toFloat();
    juce::ColourGradient gradient (accent.withMultipliedAlpha (0.5f), 0.0f, plot.getY(),
                                   accent.withMultipliedAlpha (0.5f), 0.0f, plot.getBottom(), false);
    // The darker colour sits at half height, so the fill is brightest towards the top and bottom
    // edges.
    gradient.addColour (0.5, darkened (accent, 0.75f).withMultipliedAlpha (0.5f));
    g.setGradientFill (gradient);
    g.fillPath (fillPath);
}

void LineSourceEditor::resized()
{
    // Only the handles follow the new size. The points stay as stored: the drag
    // limits belong to the point a user drags, and a shape only looked at (at any
    // size, on any page) must save exactly as it was loaded.
    for (auto& p : points)
        p->updatePosition();

    // The path is stored in pixels, so a new size needs a new path.
    renderShape();
}

//==============================================================================
LFOTableComponent::LFOTableComponent (juce::AudioProcessorValueTreeState* p) : TableComponentBase (p)
{
    viewSwitch.onValueChange = [this] { setView ((int) viewSwitch.getValue()); };
    // Keys are moved on this page, never added or removed.
    timeline.setAddFrameToolsShown (false);
    timeline.onKeyMoved = [this]
    {
        refreshFrame();
        updateFrameEditors();
    };
}

LFOTableComponent::~LFOTableComponent()
{
    // Polling stops and the editors are detached while this class's members still exist, so no
    // callback can reach a half-destroyed page.
    stopTimer();
    for (auto& k : knobs)
        k.reset();
    clearFrameEditors();
}

void LFOTableComponent::setTable (TableBase* newTable)
{
    // The base takes the new table first, since createPageControls reads its position parameter to
    // choose the LFO.
    TableComponentBase::setTable (newTable);
    timeline.setAddFrameToolsShown (false);
    createPageControls();
}

void LFOTableComponent::createPageControls()
{
    if (parameters == nullptr)
        return;

    // Without a table the page falls back to the first LFO; any other position parameter than
    // LFO1TablePosition selects the second LFO's rate and intro.
    const juce::String positionId = table != nullptr ? table->getPositionParameterId() : juce::String ("LFO1TablePosition");
    const bool first = positionId == "LFO1TablePosition";
    const juce::String ids[] = { positionId, first ? "LFO1Rate" : "LFO2Rate", first ? "LFO1Intro" : "LFO2Intro" };

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        if (parameters->getParameter (ids[i]) == nullptr)
            continue;
        knobs[i] = std::make_unique<Tvx_Knob> (ids[i], *parameters);
        knobs[i]->disableMacros();
        addAndMakeVisible (*knobs[i]);
        TableEditorLayout::showWithKnobStrip (*knobs[i]);
    }
    resized();
}

void LFOTableComponent::updateFrameEditors()
{
    clearFrameEditors();

    // With no table, or one of another kind, the cast gives null and the page simply has no
    // editors.
    if (auto* lfoTable = dynamic_cast<LFOTable*> (table))
    {
        for (int i = 0; i < lfoTable->getNumKeySources(); ++i)
        {
            auto key = lfoTable->shareLineKey (i);
            if (key == nullptr)
                continue;
            auto* editor = lineEditors.add (new LineSourceEditor (parameters));
            editor->bindSource (std::move (key));
            editor->addChangeListener (this);
            // Editors are added hidden; showEditorsForCurrentFrame below decides which one
            // appears.
            addChildComponent (editor);
        }
    }

    timeline.setTable (table);
    timeline.setPosition (currentFrame);
    showEditorsForCurrentFrame();
    if (view == 1)
        updateVisualiser();
    // The new editors have no bounds yet, and this call gives them theirs.
    resized();
}

void LFOTableComponent::clearFrameEditors()
{
    for (auto* editor : lineEditors)
    {
        // The editors are detached from the page before clear deletes them.
        editor->removeChangeListener (this);
        removeChildComponent (editor);
    }
    lineEditors.clear();
    timeline.clearMarkers();
    editorShown = false;
}

void LFOTableComponent::showEditorsForCurrentFrame()
{
    bool any = false;
    for (auto* editor : lineEditors)
    {
        // Views other than 0 hide all the editors, even one whose key sits on the current frame.
        const bool here = view == 0 && editor->getSource() != nullptr
                       && editor->getSource()->getPosition() == currentFrame;
        editor->setVisible (here);
        any = any || here;
    }
    editorShown = any;
}

LineSourceEditor* LFOTableComponent::getShownEditor() const
{
    for (auto* editor : lineEditors)
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void LFOTableComponent::setFramePosition (float position)
{
    // The fraction is dropped, so 12.9 shows frame 12. The frame must be set before the calls
    // below, because the choice of editor depends on it.
    currentFrame = juce::jlimit (0, TableBase::numFrames - 1, (int) position);
    timeline.setPosition (currentFrame);
    refreshFrame();
    showEditorsForCurrentFrame();
    repaint();
}

void LFOTableComponent::setView (int newView)
{
    view = newView;
    showEditorsForCurrentFrame();
    visualiser.setVisible (view == 1);
    updateVisualiser();
    outlineDirty = true;
    // Passing the unchanged wish makes the timer start or stop to suit the new view.
    setDotShown (dotShown);
    repaint();
}

void LFOTableComponent::setDotShown (bool shown)
{
    dotShown = shown;
    // dotShown keeps the wish even while the page is hidden or in 3D, and visibilityChanged and
    // setView call this again. Setting a position source does not, so it should be set before the
    // dot is turned on.
    if (dotShown && view == 0 && isVisible() && positionSource != nullptr)
    {
        if (! isTimerRunning())
            startTimerHz (dotHz);
    }
    else
    {
        stopTimer();
        // One last repaint erases a dot already drawn, and the position of -1 keeps
        // paintOverChildren from drawing another.
        if (dotPending || lastPosition >= 0.0f)
            repaint();
        dotPending = false;
        lastPosition = -1.0f;
    }
}

void LFOTableComponent::timerCallback()
{
    if (positionSource == nullptr)
        return;
    // Positions run to 256, so 128 becomes 0.5. Relaxed order is enough because no other data is
    // read on the strength of this value.
    const float p = positionSource->load (std::memory_order_relaxed) / 256.0f;
    if (p != lastPosition)
    {
        lastPosition = p;
        dotPending = true;
        repaint();
    }
}

void LFOTableComponent::rebuildFrameOutline()
{
    outline.clear();
    dotPath.clear();
    outlineDirty = false;
    const auto a = drawingArea;
    if (a.isEmpty() || frameLength <= 0)
        return;

    outline.startNewSubPath (a.getX(), a.getY() + a.getHeight() / 2.0f);
    for (int i = 0; i < 255; ++i)
        outline.lineTo (a.getX() + (float) i / 256.0f * a.getWidth(),
                        juce::jlimit (0.0f, 1.0f, 1.0f - frameBuffer[(size_t) i]) * a.getHeight() + a.getY());
    // The dot's path is copied before the outline is closed, so the dot follows the curve and
    // never the closing edge along the centre.
    dotPath = outline;
    outline.lineTo (a.getRight(), a.getY() + a.getHeight() / 2.0f);
    outline.closeSubPath();
}

void LFOTableComponent::paint (juce::Graphics& g)
{
    TableComponentBase::paint (g);
    if (view != 0)
        return;

    if (outlineDirty)
        rebuildFrameOutline();
    if (! outline.isEmpty())
    {
        g.setColour (darkened (accent, 0.4f));
        g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void LFOTableComponent::paintOverChildren (juce::Graphics& g)
{
    // The dot stays drawn between polls; a poll that found it moved asked for this.
    if (! dotShown || lastPosition < 0.0f || view != 0)
        return;

    if (outlineDirty)
        rebuildFrameOutline();
    // The position is a share of the curve's length, not of its width: 0.25 on a path 800 long
    // puts the dot 200 along it. Both calls use the same tolerance so that the length and the walk
    // agree.
    const float length = dotPath.getLength (juce::AffineTransform(), 0.36f);
    if (length > 0.0f)
    {
        dotCentre = dotPath.getPointAlongPath (juce::jlimit (0.0f, 1.0f, lastPosition) * length, juce::AffineTransform(), 0.36f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (dotCentre));
    }
    dotPending = false;
}

void LFOTableComponent::resized()
{
    TableComponentBase::resized();
    for (auto* editor : lineEditors)
        editor->setBounds (drawingArea.toNearestInt().expanded (LineSourceEditor::margin));

    // A knob is null when its parameter does not exist or before the controls have been created.
    if (knobs[0] != nullptr)
        knobs[0]->setBounds (getKnobBounds ({ 124, 341 }));
    if (knobs[1] != nullptr)
        knobs[1]->setBounds (getKnobBounds ({ 124, 597 }));
    if (knobs[2] != nullptr)
        knobs[2]->setBounds (getKnobBounds ({ 124, 864 }));
}
