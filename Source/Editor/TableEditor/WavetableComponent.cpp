/*
 * Runs the page for one oscillator table: it shows the current frame, stamps brush shapes into key
 * frames, and adds, removes or imports keys. Changes to the set of keys go through
 * updateFrameEditors(), which throws away the per-key editors and timeline markers and makes new
 * ones, since both refer to the keys. View 0 shows the editor of the key at the current frame, or
 * an outline between keys; view 1 shows the visualiser. A change reported from another thread only
 * raises keysStale and queues an update for the message thread.
 */
#include "WavetableComponent.h"

#include "TableStorage/WavImport.h"

namespace
{
    const juce::Colour accent { 0xff48f0ef };
    constexpr int flatShape = WaveshapePalette::flat;

    juce::Colour darker (juce::Colour c, float by)
    {
        return juce::Colour::fromRGBA ((juce::uint8) (c.getRed() / by), (juce::uint8) (c.getGreen() / by),
                                       (juce::uint8) (c.getBlue() / by), c.getAlpha());
    }
}

//==============================================================================
MorphModeSwitch::MorphModeSwitch()
    : Tvx_Switch_Non_CC (TableEditorLayout::getImage ("Wavetable-3D/buttons/button-morph-mode.png"), 2)
{
}

void MorphModeSwitch::mouseDown (const juce::MouseEvent& e)
{
    // The upper half picks 0 and the lower half 1. The notification is synchronous, so
    // onValueChange has run by the time the click returns.
    setValue (e.position.y < (float) getHeight() * 0.5f ? 0.0 : 1.0, juce::sendNotificationSync);
}

//==============================================================================
WavetableComponent::WavetableComponent (juce::AudioProcessorValueTreeState* p)
    : TableComponentBase (p),
      harmonics (p)
{
    addAndMakeVisible (harmonics);
    addAndMakeVisible (palette);
    addAndMakeVisible (morphSwitch);
    addChildComponent (dropMessage);
    dropMessage.setJustificationType (juce::Justification::centred);
    dropMessage.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    dropMessage.setColour (juce::Label::backgroundColourId, juce::Colour (0xcc1a1818));
    dropMessage.setInterceptsMouseClicks (false, false);
    harmonics.addChangeListener (this);

    morphSwitch.onValueChange = [this]
    {
        if (wavetable == nullptr)
            return;
        wavetable->setInterpolationType ((int) morphSwitch.getValue());
        wavetable->rebuild();
        refreshFrame();
        harmonics.setFrame (currentFrame);
        if (view == 1)
            updateVisualiser();
    };

    viewSwitch.onValueChange = [this] { setView ((int) viewSwitch.getValue()); };
    timeline.onPlus = [this] { addKeyFrame (currentFrame); };
    timeline.onMinus = [this] { removeKeyFrame (currentFrame); };
    timeline.addFrameSlider.onAdd = [this] (int frame) { addKeyFrame (frame); };
    timeline.onKeyMoved = [this]
    {
        refreshFrame();
        updateFrameEditors();
    };
}

WavetableComponent::~WavetableComponent()
{
    // A queued update must not reach a page that is being destroyed, so it is dropped before the
    // members go.
    cancelPendingUpdate();
    if (wavetable != nullptr)
        wavetable->removeListener (this);
    harmonics.removeChangeListener (this);
    for (auto& c : controls)
        c.reset();
    clearFrameEditors();
}

void WavetableComponent::setTable (TableBase* newTable)
{
    if (wavetable != nullptr)
        wavetable->removeListener (this);

    // A table of another kind becomes null here, and the page then works without one. The listener
    // had to leave the old table above, while the pointer still named it.
    wavetable = dynamic_cast<Wavetable*> (newTable);
    harmonics.setTable (wavetable);
    if (wavetable != nullptr)
        wavetable->addListener (this);

    TableComponentBase::setTable (wavetable);
    // Comes after the pointer is set because the control ids are chosen from the table's position
    // parameter.
    createPageControls();
}

void WavetableComponent::createPageControls()
{
    // Without a table, or with any position id but the second oscillator's, the first set of ids
    // is used.
    const bool first = wavetable == nullptr || wavetable->getPositionParameterId() != "Osc2WavetablePosition";
    const juce::String positionId = wavetable != nullptr ? wavetable->getPositionParameterId() : juce::String ("Osc1WavetablePosition");

    // The order is fixed: index 2 becomes a switch and the others knobs below, and resized() hands
    // out its places by the same index.
    controlIds = { positionId, first ? "LFOToTable1Position" : "LFOToTable2Position",
                   first ? "LFOToTable1Source" : "LFOToTable2Source", "OscMix" };
    for (auto& c : controls)
        c.reset();
    if (parameters == nullptr)
        return;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        if (parameters->getParameter (controlIds[i]) == nullptr)
            continue;
        if (i == 2)
        {
            controls[i] = std::make_unique<Tvx_GUI_Helpers::LFO_Source_Switch> (controlIds[i], *parameters);
            continue;
        }
        auto knob = std::make_unique<Tvx_Knob> (controlIds[i], *parameters);
        knob->disableMacros();
        controls[i] = std::move (knob);
    }

    for (auto& c : controls)
        if (c != nullptr)
            addAndMakeVisible (*c);
    for (auto& c : controls)
        if (auto* knob = dynamic_cast<Tvx_Knob*> (c.get()))
            TableEditorLayout::showWithKnobStrip (*knob);
    resized();
}

void WavetableComponent::tableChangedFromAnyThread()
{
    // A state restore on the host's thread tells us too: what is on screen may
    // refer to keys that are gone, so nothing draws from them until the message
    // thread has rebuilt the page.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
    {
        tableChanged();
        return;
    }

    // Raised before the update is queued: the frame editors hold a reference to this flag and draw
    // nothing while it is up. updateFrameEditors() lowers it once the old editors are gone.
    keysStale = true;
    triggerAsyncUpdate();
}

void WavetableComponent::tableChanged()
{
    updateFrameEditors();
    refreshFrame();
    if (view == 1)
        updateVisualiser();
}

void WavetableComponent::updateFrameEditors()
{
    // The editor's transform is lifted for the rebuild and put back at the end; a return added in
    // between would leave the editor unscaled.
    auto* editor = findTableEditorAncestor (this);
    const auto saved = editor != nullptr ? editor->getTransform() : juce::AffineTransform();
    if (editor != nullptr)
        editor->setTransform ({});

    clearFrameEditors();
    keysStale = false;

    if (wavetable != nullptr)
    {
        for (int i = 0; i < wavetable->getNumKeySources(); ++i)
        {
            auto* editorView = frameEditors.add (new WaveSourceEditor (wavetable->shareWaveKey (i), keysStale));
            // The page gets the editor's mouse events this way, with the editor as eventComponent,
            // which is how mouseDown() knows what to stamp.
            editorView->addMouseListener (this, false);
            addChildComponent (editorView);
        }

        timeline.setTable (wavetable);
        // Silent, because a notification would run onValueChange and rebuild the table from here.
        morphSwitch.setValue (wavetable->getInterpolationType(), juce::dontSendNotification);
    }

    setFramePosition ((float) currentFrame);

    const auto& markers = timeline.getMarkers();
    // The first and last markers get no removal by double-click. The frame is copied into the
    // handler, and it stays right after a key has moved because onKeyMoved comes through here
    // again and makes new handlers.
    for (int i = 1; i < markers.size() - 1; ++i)
    {
        const int frame = markers[i]->getKeySource().getPosition();
        markers[i]->onDoubleClick = [safe = juce::Component::SafePointer<WavetableComponent> (this), frame]
        {
            if (auto* page = safe.getComponent())
                page->removeKeyFrame (frame);
        };
    }

    if (view == 1)
        updateVisualiser();
    resized();

    if (editor != nullptr)
        editor->setTransform (saved);
}

void WavetableComponent::clearFrameEditors()
{
    for (auto* e : frameEditors)
    {
        e->removeMouseListener (this);
        removeChildComponent (e);
    }
    frameEditors.clear();
    timeline.clearMarkers();
    editorShown = false;
}

void WavetableComponent::setFramePosition (float position)
{
    // Fractions are cut and the range is held: 12.7 gives 12, -3 gives 0, and a position past the
    // end gives the last frame.
    currentFrame = juce::jlimit (0, TableBase::numFrames - 1, (int) position);
    refreshFrame();
    showEditorsForCurrentFrame();
    if (view == 1)
        visualiser.repaint();

    harmonics.setFrame (currentFrame);
    timeline.setPosition (currentFrame);
}

void WavetableComponent::showEditorsForCurrentFrame()
{
    editorShown = false;
    for (auto* e : frameEditors)
    {
        // An editor shows only when its key sits exactly on the current frame; elsewhere paint()
        // falls back to the outline, which is marked below for rebuilding.
        const bool show = view == 0 && e->getSource().getPosition() == currentFrame;
        e->setVisible (show);
        editorShown = editorShown || show;
    }
    outlineDirty = true;
    repaint();
}

void WavetableComponent::setView (int newView)
{
    view = newView;
    visualiser.setVisible (view == 1);
    if (view == 1)
        updateVisualiser();
    showEditorsForCurrentFrame();
}

void WavetableComponent::removeKeyFrame (int frame)
{
    // The editor goes before its key, so no view on the page still draws the key or takes clicks
    // for it while it is removed.
    for (int i = 0; i < frameEditors.size(); ++i)
    {
        if (frameEditors[i]->getSource().getPosition() == frame)
        {
            frameEditors[i]->removeMouseListener (this);
            removeChildComponent (frameEditors[i]);
            frameEditors.remove (i);
            break;
        }
    }

    // The markers watch the keys too: they go before the key does.
    timeline.clearMarkers();
    if (wavetable != nullptr)
        wavetable->removeKeySource (frame);
    updateFrameEditors();
}

void WavetableComponent::addKeyFrame (int frame)
{
    if (wavetable == nullptr)
        return;

    frame = juce::jlimit (0, TableBase::numFrames - 1, frame);
    wavetable->addKeySource (frame);
    currentFrame = frame;
    updateFrameEditors();
}

WaveSourceEditor* WavetableComponent::getShownEditor() const
{
    for (auto* e : frameEditors)
        if (e->isVisible())
            return e;
    return nullptr;
}

void WavetableComponent::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the page itself arrive here too and fail this cast.
    auto* editor = dynamic_cast<WaveSourceEditor*> (e.eventComponent);
    if (editor == nullptr || view != 0 || ! editor->isVisible())
        return;

    updateBrush (e.getEventRelativeTo (this).position);
    stampShape (*editor);
}

void WavetableComponent::mouseDrag (const juce::MouseEvent& e)
{
    GridComponent::mouseDrag (e);

    if (auto* editor = dynamic_cast<WaveSourceEditor*> (e.eventComponent); editor != nullptr && view == 0 && editor->isVisible())
        stampShape (*editor);
}

void WavetableComponent::stampShape (WaveSourceEditor& editor)
{
    const auto area = drawingArea;
    // Past the grid there is no cell to stamp into.
    if (wavetable == nullptr || view != 0 || brushCell.isEmpty() || area.isEmpty())
        return;

    const int n = TableBase::frameLength / juce::jmax (1, gridX);
    const int shape = palette.getSelectedShape();
    const float centreY = shape == flatShape ? area.getCentreY() : brushCell.getCentreY();

    // Turns the cell's left edge into a sample index, moved up to an even one. Take a frameLength
    // of 256 and three columns: n is 85, and a cell starting at two thirds of the width gives 171,
    // then 172. The limit of 256 - 85 puts it back to 171, so the run ends exactly at the frame's
    // end.
    int start = juce::roundToInt ((brushCell.getX() - area.getX()) / area.getWidth() * 256.0f);
    if (start % 2 != 0)
        ++start;
    start = juce::jlimit (0, TableBase::frameLength - n, start);

    const float* s = palette.generate (n);
    if (s == nullptr)
        return;

    // Maps the cell's height in the area to -1..1. With gridY 4 and an area 400 high, the top
    // cell's centre lies 150 above the middle, so the offset is 0.75, and s / 4 + 0.75 spans 0.5
    // to 1, just that cell.
    const float offset = -2.0f * (centreY - area.getCentreY()) / area.getHeight();
    auto& key = editor.getSource();
    auto* samples = key.getSamples();
    for (int k = 0; k < n; ++k)
        samples[start + k] = shape == flatShape ? 0.0f : juce::jlimit (-1.0f, 1.0f, s[k] / (float) gridY + offset);

    // The order matters: the spectrum is made from the stamped samples, the table is rebuilt with
    // the changed key, and only then is the current frame's spectrum handed to the harmonics.
    key.updateSpectrumFromSamples();
    wavetable->rebuild();
    refreshFrame();
    harmonics.loadSpectrum (wavetable->getFrame (currentFrame).getSpectrum());
    editor.repaint();
}

void WavetableComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (wavetable == nullptr || files.isEmpty())
        return;

    // The import deletes the keys the editors and markers watch.
    clearFrameEditors();
    const auto result = WavImport::importFile (*wavetable, juce::File (files[0]));

    // A refused file leaves the table as it was; its editors come back either way.
    updateFrameEditors();
    refreshFrame();
    if (view == 1)
        updateVisualiser();

    dropMessage.setText (result.imported ? juce::String() : result.error, juce::dontSendNotification);
    dropMessage.setVisible (! result.imported);
    if (! result.imported)
    {
        // The rebuilt editors were added above the message, so it has to be raised over them.
        dropMessage.toFront (false);
        juce::Timer::callAfterDelay (4000, [safe = juce::Component::SafePointer<juce::Label> (&dropMessage)]
        {
            if (auto* l = safe.getComponent())
                l->setVisible (false);
        });
    }
}

void WavetableComponent::rebuildFrameOutline()
{
    outline.clear();
    // Lowered before the early return too, so an empty outline isn't rebuilt at each paint.
    outlineDirty = false;
    if (view != 0 || drawingArea.isEmpty())
        return;

    const auto level = WaveSourceEditor::levels (frameBuffer.data());
    const auto a = drawingArea;
    outline.startNewSubPath (a.getX(), a.getCentreY());
    for (int i = 0; i < 256; ++i)
        outline.lineTo (a.getX() + (float) i / 256.0f * a.getWidth(), a.getY() + level[(size_t) i] * a.getHeight());
    // Left open, unlike the editor's path, because it is only stroked.
    outline.lineTo (a.getRight(), a.getCentreY());
}

void WavetableComponent::paint (juce::Graphics& g)
{
    TableComponentBase::paint (g);

    if (editorShown && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! brushCell.isEmpty())
    {
        const auto grey = juce::Colour (0xffd3d3d3);
        const auto light = juce::Colour::fromRGB ((juce::uint8) (255 - (255 - grey.getRed()) / 1.4f),
                                                  (juce::uint8) (255 - (255 - grey.getGreen()) / 1.4f),
                                                  (juce::uint8) (255 - (255 - grey.getBlue()) / 1.4f));
        auto cell = brushCell;
        // The flat shape ignores the row when it is stamped, so the whole column is marked.
        if (palette.getSelectedShape() == flatShape)
            cell = cell.withY (drawingArea.getY()).withHeight (drawingArea.getHeight());
        g.setColour (light.withAlpha (0.3f));
        g.fillRect (cell);
    }

    if (outlineDirty)
        rebuildFrameOutline();

    if (getShownEditor() == nullptr && ! outline.isEmpty())
    {
        g.setColour (darker (accent, 1.4f));
        g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void WavetableComponent::resized()
{
    using TableEditorLayout::designToLocal;
    // The base is laid out first, and the frame editors and the message then take drawingArea as
    // it stands.
    TableComponentBase::resized();

    for (auto* e : frameEditors)
        e->setBounds (drawingArea.toNearestInt());

    harmonics.setBounds (designToLocal (*this, juce::Rectangle<int> (323, 898, 1386, 206)));
    palette.setBounds (designToLocal (*this, juce::Rectangle<int> (1815, 334, 124, 645)));
    morphSwitch.setBounds (designToLocal (*this, juce::Rectangle<int> (1815, 168, 124, 85)));
    dropMessage.setBounds (drawingArea.toNearestInt().withSizeKeepingCentre (700, 60));

    {
        const juce::Rectangle<int> places[] = { getKnobBounds ({ 124, 341 }), getKnobBounds ({ 124, 597 }),
                                                designToLocal (*this, juce::Rectangle<int> (40, 710, 175, 43)),
                                                getKnobBounds ({ 124, 864 }) };
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i] != nullptr)
                controls[i]->setBounds (places[i]);
    }
}
