/*
 * Draws and drives a timeline of table frames 0..255, where the markers are full-width sliders
 * stacked over one shared area, each answering the mouse only inside its own small window. During
 * a drag only the marker's slider value changes; the release moves the key in the table and posts
 * a change message, on which the timeline sets the position slider and then calls the page's
 * handler. Binding a table deletes the old markers before it builds new ones. Layout must follow,
 * because the hit areas are cached and the plus and minus buttons are placed from the slider's
 * bounds.
 */
#include "WavetableFrameTimeline.h"

#include "Engine/Tables/LineSource.h"
#include "Engine/Tables/WaveSource.h"

#include <algorithm>

namespace
{
    const char* const windowStripPath = "Wavetable-3D/screen/position-window-fluid-blue.png";
    constexpr int windowFrames = 256;
    const juce::Colour thumbnailColour { 0xff83babe };

    // Shared by the markers and the add-frame slider, so that equal values fall on equal x
    // positions in both.
    void setUpFrameSlider (juce::Slider& s)
    {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s.setRange (0.0, 255.0, 1.0);
        // With snapping on, a press anywhere in a window would jump the key to the mouse instead
        // of dragging it from where it is.
        s.setSliderSnapsToMousePosition (false);
        // A drag of 1330 pixels covers the whole range, so one frame takes a little over 5 pixels.
        s.setMouseDragSensitivity (FramePositionSlider::dragPixels);
        s.setScrollWheelEnabled (false);
    }

    // Frame (int)(255 x proportion) of the window strip at the top left.
    void drawWindowFrame (juce::Graphics& g, const juce::Image& strip, juce::Slider& slider)
    {
        // The strip is set later through a callback; until then a marker shows only its thumbnail.
        if (! strip.isValid())
            return;

        // The strip holds its 256 pictures stacked vertically, so the frame number times this
        // height gives the source row.
        const int frameHeight = strip.getHeight() / windowFrames;
        const auto proportion = juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (slider.getValue()));
        const int frame = juce::jlimit (0, windowFrames - 1, (int) (255.0 * proportion));
        g.drawImage (strip, 0, 0, strip.getWidth(), frameHeight, 0, frame * frameHeight, strip.getWidth(), frameHeight);
    }

    // The result is cached by its callers and has to be computed again whenever the value or the
    // bounds change. It starts 58 pixels left of the value's position: a value at x 500 is hit
    // from 442 up to 558.
    juce::Rectangle<int> hitAreaFor (juce::Slider& s)
    {
        return { (int) s.getPositionOfValue (s.getValue()) - FramePositionSlider::hitWidth / 2, s.getY(),
                 FramePositionSlider::hitWidth, FramePositionSlider::hitHeight };
    }
}

//==============================================================================
TransportSlider::TransportSlider()
{
    setSliderStyle (LinearHorizontal);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setRange (0.0, 255.0, 1.0);
    setScrollWheelEnabled (false);
}

TransportSlider::~TransportSlider()
{
    attachment.reset();
}

void TransportSlider::attach (juce::RangedAudioParameter* parameter, juce::UndoManager* undoManager)
{
    // Dropped before the new one is built; a plain assignment would leave both bound to this
    // slider for a moment.
    attachment.reset();
    if (parameter != nullptr)
        attachment = std::make_unique<varnek::gui::SliderAttachment> (parameter, *this, undoManager);
}

//==============================================================================
FramePositionSlider::LookAndFeel::LookAndFeel (SourceBase& k) : key (k)
{
}

void FramePositionSlider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int, int y, int, int, float sliderPos, float,
                                                         float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
        return;

    drawWindowFrame (g, window, slider);

    // The baseline lies 18 pixels below the top, half of the 36 pixel height, so a level of 0.5, a
    // wave's zero, falls exactly on it.
    const float left = sliderPos - 50.0f, top = (float) y + 12.0f, base = (float) y + 30.0f;
    // Computed at each paint, so an edited key shows its new shape at the next repaint.
    const auto levels = thumbnailLevels (key);

    juce::Path path;
    path.startNewSubPath (left, base);
    for (int i = 0; i < SourceBase::cycleLength; ++i)
        path.lineTo (left + 100.0f * (float) i / 256.0f, top + 36.0f * levels[(size_t) i]);
    // The last sample ends at 255/256 of the width; this point completes the 100 pixels and
    // returns to the baseline.
    path.lineTo (left + 100.0f, base);

    g.setColour (thumbnailColour);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

// The initialisers rely on the declaration order in the class: sharedKey before key, which refers
// into it, and key before lf, which keeps that reference.
FramePositionSlider::FramePositionSlider (std::shared_ptr<SourceBase> k, TableBase& t)
    : sharedKey (std::move (k)), key (*sharedKey), table (t), lf (key)
{
    setUpFrameSlider (*this);
    setBroughtToFrontOnMouseClick (true);
    setLookAndFeel (&lf);
    // Without notification valueChanged() does not run, so no collision check is made and the hit
    // area stays empty until the timeline lays the marker out.
    setValue (key.getPosition(), juce::dontSendNotification);
    TableEditorLayout::whenDecoded (windowStripPath, *this, [this] (const juce::Image& strip) { lf.setWindowStrip (strip); });
}

FramePositionSlider::~FramePositionSlider()
{
    // lf is a member and is destroyed before the Slider base, which must not keep a pointer to it.
    setLookAndFeel (nullptr);
}

int FramePositionSlider::resolveCollision (int frame, const std::vector<int>& taken)
{
    const auto isTaken = [&taken] (int f) { return std::find (taken.begin(), taken.end(), f) != taken.end(); };

    // The end keys count as taken too: with one at 0, an inner marker dragged to 0 goes on to the
    // search below and lands on 1 if that is free.
    if (! isTaken (frame))
        return frame;

    // With 100 and 101 taken, a drag to 100 gives 102.
    for (int f = juce::jmax (1, frame + 1); f <= 254; ++f)
        if (! isTaken (f))
            return f;

    // Reached when nothing is free above. A taken 255 skips the upward loop altogether and starts
    // here at 254.
    for (int f = juce::jmin (254, frame - 1); f >= 1; --f)
        if (! isTaken (f))
            return f;

    // Only when all of 1..254 are taken does the requested frame come back unchanged.
    return frame;
}

std::array<float, SourceBase::cycleLength> FramePositionSlider::thumbnailLevels (SourceBase& source)
{
    std::array<float, SourceBase::cycleLength> levels {};
    // Points into the key's own samples, so everything below only reads from it.
    const float* s = source.getSampleData (0);

    if (dynamic_cast<LineSource*> (&source) != nullptr)
    {
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = 1.0f - s[i];
        return levels;
    }

    const auto [lo, hi] = std::minmax_element (s, s + SourceBase::cycleLength);
    const float low = *lo, high = *hi;
    // One sample outside the range rescales the whole cycle. For samples from -2 to 2, a value of
    // 1 becomes 3 * 2 / 4 - 1 = 0.5 and so level 0.25.
    const bool outside = low < -1.0f || high > 1.0f;

    for (size_t i = 0; i < levels.size(); ++i)
    {
        float v = s[i];
        if (outside)
            v = high > low ? (v - low) * 2.0f / (high - low) - 1.0f : 0.0f;
        levels[i] = juce::jlimit (0.0f, 1.0f, 1.0f - (v + 1.0f) / 2.0f);
    }

    return levels;
}

void FramePositionSlider::valueChanged()
{
    // The marker's own key is left out, or its present frame would count as taken and push it
    // away.
    std::vector<int> taken;
    for (auto* other : table.getKeySources())
        if (other != &key)
            taken.push_back (other->getPosition());

    const int v = (int) getValue();
    const int target = resolveCollision (v, taken);
    // Set silently, so that the correction does not enter this method again.
    if (target != v)
        setValue (target, juce::dontSendNotification);

    updateHitArea();
}

void FramePositionSlider::updateHitArea()
{
    hitArea = hitAreaFor (*this);
}

// Markers fixed at the ends ignore the drag but still take the press and the release.
void FramePositionSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (draggable && isEnabled())
        juce::Slider::mouseDrag (e);
}

void FramePositionSlider::mouseUp (const juce::MouseEvent& e)
{
    // A key the table no longer holds is left alone.
    table.moveKeySource (key, (int) getValue());

    // Sent after the move, so listeners find the key in its new place. Delivery is asynchronous,
    // so the timeline's callback cannot run before the base call below. A plain click sends it
    // too, which brings the position slider to this key.
    sendChangeMessage();
    juce::Slider::mouseUp (e);
}

void FramePositionSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The handler may delete this marker: nothing of it is touched afterwards.
    if (auto handler = onDoubleClick)
        handler();
}

// All markers have the same bounds; a point outside this window has to fall through to the markers
// and the add-frame slider beneath.
bool FramePositionSlider::hitTest (int x, int y)
{
    return hitArea.contains (x, y);
}

//==============================================================================
void AddFrameSlider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* owner = dynamic_cast<AddFrameSlider*> (&slider);
    if (style != juce::Slider::LinearHorizontal || owner == nullptr || ! owner->isHovering())
        return;

    g.setOpacity (0.4f);
    drawWindowFrame (g, window, slider);
}

AddFrameSlider::AddFrameSlider()
{
    setUpFrameSlider (*this);
    setLookAndFeel (&lf);
    TableEditorLayout::whenDecoded (windowStripPath, *this, [this] (const juce::Image& strip) { lf.setWindowStrip (strip); });
}

AddFrameSlider::~AddFrameSlider()
{
    setLookAndFeel (nullptr);
}

void AddFrameSlider::updateHitArea()
{
    hitArea = hitAreaFor (*this);
}

void AddFrameSlider::mouseMove (const juce::MouseEvent& e)
{
    // Before the first layout the width is zero and the division below would fail.
    if (getWidth() <= 0)
        return;

    // Events also arrive from the timeline, to which this slider listens, so the position is
    // converted first. At a width of 510, x 100 gives 100 / 510 * 255 = frame 50.
    const auto x = e.getEventRelativeTo (this).position.x;
    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (double) x / (double) getWidth())),
              juce::sendNotificationAsync);
    repaint();
}

void AddFrameSlider::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void AddFrameSlider::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void AddFrameSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (hover && onAdd)
    {
        // The frame is read and the hover window cleared before the handler runs, so the new
        // marker does not appear under a leftover window.
        const int frame = (int) getValue();
        hover = false;
        repaint();
        // The handler may rebuild the timeline; this slider stays.
        onAdd (frame);
        return;
    }

    hover = false;
    repaint();
}

bool AddFrameSlider::hitTest (int x, int y)
{
    return hitArea.contains (x, y);
}

//==============================================================================
WavetableFrameTimeline::WavetableFrameTimeline (juce::AudioProcessorValueTreeState* p)
    : plusButton (TableEditorLayout::getImage ("Wavetable-3D/screen/Position_Pointer_Plus.png"),
                  TableEditorLayout::getImage ("Wavetable-3D/screen/Position_Pointer_Plus.png")),
      minusButton (TableEditorLayout::getImage ("Wavetable-3D/screen/Position_Pointer_Minus.png"),
                   TableEditorLayout::getImage ("Wavetable-3D/screen/Position_Pointer_Minus.png")),
      parameters (p)
{
    // The order of adding is the stacking order: position slider, buttons, add-frame slider, and
    // later the markers on top.
    addAndMakeVisible (positionSlider);
    for (auto* b : { &plusButton, &minusButton })
    {
        b->setSize (29, 27);
        b->setClickingTogglesState (false);   // momentary: each click is one step
        addChildComponent (*b);
    }
    addAndMakeVisible (addFrameSlider);
    // Passes on the timeline's own mouse events but not those of its children, so the hover window
    // goes away when the mouse moves onto a marker.
    addMouseListener (&addFrameSlider, false);

    plusButton.onClick = [this] { if (onPlus) onPlus(); };
    minusButton.onClick = [this] { if (onMinus) onMinus(); };
    // setPosition() sets the same value again, which a Slider ignores, so this does not loop.
    positionSlider.onValueChange = [this] { setPosition ((int) positionSlider.getValue()); };
}

WavetableFrameTimeline::~WavetableFrameTimeline()
{
    removeMouseListener (&addFrameSlider);
    clearMarkers();
}

void WavetableFrameTimeline::setAddFrameToolsShown (bool shouldBeShown)
{
    if (shouldBeShown == areAddFrameToolsShown())
        return;

    // While the tools are out, the timeline's mouse events must not go on driving the detached
    // slider.
    removeMouseListener (&addFrameSlider);

    if (shouldBeShown)
    {
        // Back in their places: above the position slider, below the markers.
        addChildComponent (plusButton, 1);
        addChildComponent (minusButton, 2);
        addAndMakeVisible (addFrameSlider, 3);
        addMouseListener (&addFrameSlider, false);
    }
    else
    {
        removeChildComponent (&addFrameSlider);
        removeChildComponent (&plusButton);
        removeChildComponent (&minusButton);
    }

    resized();
}

void WavetableFrameTimeline::setTable (TableBase* newTable)
{
    // The markers hold references to the old table, so they go before the pointer changes.
    clearMarkers();
    table = newTable;

    juce::RangedAudioParameter* parameter = nullptr;

    if (table != nullptr)
    {
        const int count = table->getNumKeySources();
        for (int i = 0; i < count; ++i)
            if (auto key = table->shareKeySource (i))
                initFrameSelector (std::move (key));

        // The first and last keys hold the table's ends.
        for (auto* m : markers)
            if (&m->getKeySource() == table->getKeySource (0) || &m->getKeySource() == table->getKeySource (count - 1))
                m->setDraggable (false);

        if (parameters != nullptr)
            parameter = parameters->getParameter (table->getPositionParameterId());
    }

    // Without a table or parameters this passes null, which unbinds the slider.
    positionSlider.attach (parameter, parameters != nullptr ? parameters->undoManager : nullptr);
    resized();
}

void WavetableFrameTimeline::initFrameSelector (std::shared_ptr<SourceBase> shared)
{
    // Taken before the pointer is moved from; the marker then keeps the key alive, so the
    // reference stays valid.
    const auto& key = *shared;
    auto* marker = new FramePositionSlider (std::move (shared), *table);
    marker->addChangeListener (this);

    int index = 0;
    // Keeps the list sorted by frame, with equal frames in order of arrival: a key at 100 added to
    // 0, 100, 255 gets index 2.
    while (index < markers.size() && markers[index]->getKeySource().getPosition() <= key.getPosition())
        ++index;

    markers.insert (index, marker);
    addAndMakeVisible (marker);
    resized();
}

void WavetableFrameTimeline::clearMarkers()
{
    for (auto* m : markers)
    {
        m->removeChangeListener (this);
        removeChildComponent (m);
    }
    markers.clear (true);
}

// Compares the key's frame, not the slider's value; the two can differ while a marker is being
// dragged.
FramePositionSlider* WavetableFrameTimeline::findMarker (int frame) const
{
    for (auto* m : markers)
        if (m->getKeySource().getPosition() == frame)
            return m;
    return nullptr;
}

bool WavetableFrameTimeline::keyAt (int frame) const
{
    if (table == nullptr)
        return false;
    for (auto* k : table->getKeySources())
        if (k->getPosition() == frame)
            return true;
    return false;
}

// The pointer travels between insets of one thumb radius. With x 100, width 1000, radius 10 and
// value 51, it is at 100 + 10 + 0.2 * 980 = 306.
int WavetableFrameTimeline::getPointerX() const
{
    auto& s = const_cast<TransportSlider&> (positionSlider);
    const int r = s.getLookAndFeel().getSliderThumbRadius (s);
    const auto proportion = juce::jlimit (0.0, 1.0, s.valueToProportionOfLength (s.getValue()));
    return s.getX() + r + (int) (proportion * juce::jmax (0, s.getWidth() - 2 * r));
}

void WavetableFrameTimeline::setPosition (int frame)
{
    positionSlider.setValue (frame, juce::sendNotificationAsync);

    // No key is added or removed at the ends, and with the tools taken out there is no button to
    // place.
    if (frame <= 0 || frame >= 255 || plusButton.getParentComponent() != this)
    {
        plusButton.setVisible (false);
        minusButton.setVisible (false);
        return;
    }

    const int pointerX = getPointerX();
    const int h = positionSlider.getHeight(), h2 = (int) (0.5 * h);
    // For a height of 65 this is 65 - 32 + 16 - 8 = 41 pixels below the slider's top.
    const int centreY = positionSlider.getY() + h - h2 + h2 / 2 - 8;
    // For the 29 pixel wide button this is 15, so its centre lies 45 pixels from the pointer, left
    // for minus and right for plus.
    const int m = (plusButton.getWidth() + 1) / 2;

    if (keyAt (frame))
    {
        plusButton.setVisible (false);
        minusButton.setCentrePosition (pointerX - m - 30, centreY);
        minusButton.setVisible (true);
        if (auto* marker = findMarker (frame))
            marker->toFront (false);
    }
    else
    {
        plusButton.setCentrePosition (pointerX + m + 30, centreY);
        plusButton.setVisible (true);
        minusButton.setVisible (false);
    }
}

void WavetableFrameTimeline::resized()
{
    if (table == nullptr)
        return;

    positionSlider.setBounds (TableEditorLayout::designToLocal (*this, juce::Rectangle<int> (358, 301, 1330, 65)));
    const auto markerArea = TableEditorLayout::designToLocal (*this, juce::Rectangle<int> (328, 197, 1389, 104));
    addFrameSlider.setBounds (markerArea);
    addFrameSlider.updateHitArea();

    for (auto* m : markers)
    {
        // Bounds first: the hit area is derived from them.
        m->setBounds (markerArea);
        m->updateHitArea();
    }

    // Places the buttons again for the new bounds, even though the value has not changed.
    setPosition ((int) positionSlider.getValue());
}

void WavetableFrameTimeline::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A marker deleted since it sent its message is not in the list any more.
    for (auto* m : markers)
    {
        // Only the address is compared; the source is not dereferenced, as it may be gone.
        if (m == source)
        {
            // Synchronous, so the position has already changed when onKeyMoved runs. The return
            // after it keeps the loop off a marker list the handler may have rebuilt.
            positionSlider.setValue (m->getValue(), juce::sendNotificationSync);
            if (onKeyMoved)
                onKeyMoved();
            return;
        }
    }
}
