/*
 * Builds, lays out and drives the browser's button strip. A click on the audition switch only
 * writes auditionModeActive into the GUI property tree; the tree's change notification then runs
 * applyAuditionMode, which hands the state to the audition processor and back to the switch, so a
 * change made elsewhere takes the same path. The note button writes straight into the processor's
 * noteNumber. The mode methods change visibility alone, and resized places the buttons without
 * regard to the mode.
 */
#include "BottomBar.h"

namespace varnek::lyx
{
namespace
{
    const juce::Identifier auditionModeActiveId ("auditionModeActive");
}

//==============================================================================
void DraggableButton::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);

    if (event.mods.isPopupMenu())
    {
        // The callback holds a SafePointer, which turns null when the button is deleted, so an
        // answer arriving after that is dropped.
        juce::Component::SafePointer<DraggableButton> self (this);
        popup.showPopupMenu ([self] (int id)
        {
            if (self != nullptr && self->onItemChosen)
                self->onItemChosen (id);
        });
    }
}

juce::String DraggableButton::getTextFromValue (double value)
{
    return valueToText ? valueToText (value) : juce::Slider::getTextFromValue (value);
}

void DraggableButton::paint (juce::Graphics& g)
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    const bool over = isMouseOver (true), down = isMouseButtonDown();
    // The button background routine reads only a button's size and colours.
    juce::TextButton shape;
    shape.setSize (getWidth(), getHeight());
    GUI_Base::lookAndFeel->drawTextButtonBackground (g, shape, over, down);

    const int w = getWidth(), h = getHeight();
    // The text height is 80 percent of the button, times the font scale, but no more than the
    // button's height: 30 pixels give 24 at scale 1, and at scale 1.5 the 36 is held at 30. The
    // lower limit of 0.1 keeps a button of no height from asking for an empty font.
    const auto font = GUI_Base::lookAndFeel->getTitleFont().withHeight (
        juce::jmax (0.1f, juce::jmin ((float) h, (float) (int) (0.8f * (float) h) * GUI_Base::lookAndFeel->fontScale)));
    g.setFont (font);

    const auto colourId = down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    auto colour = findColour (colourId);
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    g.setColour (enabled ? colour : colour.withMultipliedAlpha (0.5f));

    // For a button of 60 by 30 with a 24 pixel font, yInset is 4 and xInset is the smaller of 2 +
    // 7 and 14, so 9, which leaves 42 pixels for the text.
    const int yInset = juce::jmin (4, juce::roundToInt ((float) h * 0.3f));
    const int xInset = juce::jmin (2 + juce::jmin (w, h) / 4, juce::roundToInt (font.getHeight() * 0.6f));
    if (w - 2 * xInset > 0)
        g.drawFittedText (getTextFromValue (getValue()), xInset, yInset, w - 2 * xInset, h - 2 * yInset,
                          juce::Justification::centred, 2);
}

//==============================================================================
void AltButton::mouseMove (const juce::MouseEvent& event)
{
    // isCommandDown means the Command key on macOS and Ctrl elsewhere. The state is sampled on
    // mouse moves only, so pressing the key over a resting mouse changes nothing yet.
    quickSaveMode = event.mods.isCommandDown();
    setButtonText (quickSaveMode ? "Quick Save" : "Save");
    juce::TextButton::mouseMove (event);
}

void AltButton::mouseExit (const juce::MouseEvent& event)
{
    quickSaveMode = false;
    setButtonText ("Save");
    juce::TextButton::mouseExit (event);
}

//==============================================================================
juce::String BottomBar::AuditionComponent::noteName (int note)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return {};
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

BottomBar::AuditionComponent::AuditionComponent (AuditionProcessor& processor)
    : audition (processor)
{
    addAndMakeVisible (auditionSwitch);
    auditionSwitch.setClickingTogglesState (true);

    noteButton.setRange (0.0, 127.0, 1.0);
    noteButton.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    noteButton.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    noteButton.setVelocityBasedMode (false);
    // Dragging is not velocity based, but with these settings holding Shift switches to velocity
    // mode for the drag.
    noteButton.setVelocityModeParameters (1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
    noteButton.setDoubleClickReturnValue (true, 60.0);
    addAndMakeVisible (noteButton);

    noteButton.popup.owner = this;
    // The eleventh submenu, "Octave 9", ends at note 127 and so has 8 entries instead of 12.
    for (int octave = 0; octave < 11; ++octave)
    {
        juce::PopupMenu sub;
        // Ids are the note plus 1, because a popup menu reports 0 when it is dismissed: note 60
        // gets id 61 in "Octave 4".
        for (int note = 12 * octave; note < 12 * octave + 12 && note < 128; ++note)
            sub.addItem (note + 1, juce::MidiMessage::getMidiNoteName (note, true, false, 4));
        // An ASCII hyphen: the menu font has no typographic minus.
        noteButton.popup.menu.addSubMenu ("Octave " + juce::String (octave - 1), sub);
    }

    noteButton.onItemChosen = [this] (int id)
    {
        if (id <= 0)
            return;
        noteButton.popup.currentItem = id;
        // setValue notifies only when the value differs, so noteNumber is also written directly
        // below.
        noteButton.setValue (id - 1, juce::sendNotificationSync);
        audition.noteNumber = id - 1;
    };
    noteButton.valueToText = [] (double value) { return noteName ((int) value); };
    noteButton.onValueChange = [this] { audition.noteNumber = (int) noteButton.getValue(); };
    // Run once by hand so that the slider, the popup's currentItem and the processor's note agree
    // from the start. It has to follow the assignment above, since calling an empty std::function
    // throws.
    noteButton.onItemChosen (audition.noteNumber + 1);
}

void BottomBar::AuditionComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (GUI_Base::lookAndFeel != nullptr)
    {
        // getTextButtonFont takes a button, so one that is never shown lends it the strip's size.
        juce::TextButton sized;
        sized.setSize (w, h);
        g.setFont (GUI_Base::lookAndFeel->getTextButtonFont (sized, h));
    }
    g.setColour (juce::Colour (0xffffffff));
    g.drawFittedText ("Audition", 0, 0, juce::jmin (w, (int) (0.5f * (float) w)), h, juce::Justification::centredRight, 1);
}

void BottomBar::AuditionComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Space is handed out from the right edge, and only the half not used by the label. For 200 by
    // 40, r is 6 and rh 28; the note button takes 49 of the free 100 pixels (x 151), the gap 7,
    // and the switch 28 (x 116). Each width is capped by what is still free, so in a narrow strip
    // the switch shrinks first.
    const int r = (int) (0.15f * (float) h), rh = h - 2 * r;
    int free = w - juce::jmin (w, (int) (0.5f * (float) w));
    int right = w;

    const int noteW = juce::jmin (free, (int) (1.75f * (float) rh));
    noteButton.setBounds (right - noteW, r, noteW, rh);
    right -= noteW;
    free -= noteW;

    const int gap = juce::jmin (free, (int) (0.25f * (float) rh));
    right -= gap;
    free -= gap;

    const int side = juce::jmin (free, rh);
    auditionSwitch.setBounds (right - side, r, side, rh);
}

//==============================================================================
BottomBar::BottomBar (AuditionProcessor& audition, juce::AudioProcessor::WrapperType wrapper)
    : auditionStrip (audition),
      hasProgChange (wrapper != juce::AudioProcessor::wrapperType_VST3)
{
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (initPatchButton);
    addAndMakeVisible (randomButton);
    addAndMakeVisible (auditionStrip);
    if (hasProgChange)
    {
        progChangeButton.setButtonText ("Prog Change");
        addAndMakeVisible (progChangeButton);
    }
    addAndMakeVisible (closeButton);
    // Both save buttons start out visible as well, on the places of progChangeButton and
    // randomButton, so a mode method has to run before the bar shows one consistent set.
    addAndMakeVisible (saveButton);
    addAndMakeVisible (clearBoxesButton);

    auditionStrip.auditionSwitch.onClick = [this]
    {
        if (guiProperties != nullptr)
            guiProperties->setProperty (auditionModeActiveId, auditionStrip.auditionSwitch.getToggleState(), nullptr);
    };
}

BottomBar::~BottomBar()
{
    if (guiProperties != nullptr)
        guiProperties->removeListener (this);
}

void BottomBar::setGuiProperties (std::shared_ptr<juce::ValueTree> tree)
{
    // The old tree must be left while the pointer still refers to it; being shared, it can live on
    // after this bar lets go.
    if (guiProperties != nullptr)
        guiProperties->removeListener (this);

    guiProperties = std::move (tree);
    if (guiProperties == nullptr)
        return;

    guiProperties->addListener (this);
    // A tree without the property leaves the switch and the processor as they are.
    if (guiProperties->hasProperty (auditionModeActiveId))
        applyAuditionMode();
}

void BottomBar::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener also hears changes in child trees, so a property of the same name further down
    // has to be told apart by its tree.
    if (tree == *guiProperties && property == auditionModeActiveId)
        applyAuditionMode();
}

void BottomBar::applyAuditionMode()
{
    const bool active = (bool) guiProperties->getProperty (auditionModeActiveId, false);
    auditionStrip.audition.setAuditionModeActive (active);
    // Sent without notification, so following the tree does not act as a click and write the tree
    // again.
    auditionStrip.auditionSwitch.setToggleState (active, juce::dontSendNotification);
}

void BottomBar::setBrowseMode()
{
    for (auto* c : std::initializer_list<juce::Component*> { &randomButton, &auditionStrip, &initPatchButton, &nextButton, &prevButton })
        c->setVisible (true);
    // In a VST3 host this stays hidden, as the button was never added to the bar there.
    progChangeButton.setVisible (hasProgChange);
    saveButton.setVisible (false);
    clearBoxesButton.setVisible (false);
}

void BottomBar::setSaveMode()
{
    for (auto* c : std::initializer_list<juce::Component*> { &randomButton, &auditionStrip, &progChangeButton })
        c->setVisible (false);
    for (auto* c : std::initializer_list<juce::Component*> { &saveButton, &clearBoxesButton, &initPatchButton, &nextButton, &prevButton })
        c->setVisible (true);
}

void BottomBar::setDirectoryMode()
{
    // closeButton appears in none of the mode lists, so it stays visible in this mode too.
    for (auto* c : std::initializer_list<juce::Component*> { &randomButton, &auditionStrip, &progChangeButton, &saveButton,
                                                             &clearBoxesButton, &initPatchButton, &nextButton, &prevButton })
        c->setVisible (false);
}

void BottomBar::paint (juce::Graphics& g)
{
    const auto base = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Each colour channel drops to 80 percent, 100 becoming 80, while alpha is kept.
    const auto darker = juce::Colour ((juce::uint8) (int) (base.getRed() * 0.8f), (juce::uint8) (int) (base.getGreen() * 0.8f),
                                      (juce::uint8) (int) (base.getBlue() * 0.8f), base.getAlpha());
    g.setColour (darker);
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
}

void BottomBar::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const int W = getWidth();
    // At a width of 1000, u is 100, m 12, bw 76, p 37 and s 280: prevButton starts at 100,
    // nextButton at 137 and closeButton at 466.
    const int u = (int) (0.1f * w), m = (int) (0.0125f * w), bw = u - 2 * m, p = (int) (0.0375f * w), s = (int) (0.28f * w);
    const int y = (int) (0.25f * h), bh = getHeight() - 2 * y;

    // Widths are capped by what is left of the bar to the right of x.
    auto place = [&] (juce::Component& c, int x, int width)
    {
        // An x beyond the bar's right edge makes W - x negative, which becomes a width of 0.
        c.setBounds (x, y, juce::jmax (0, juce::jmin (width, W - x)), bh);
    };

    place (initPatchButton, m, bw);
    place (prevButton, u, p);
    place (nextButton, u + p, p);
    place (closeButton, u + 2 * p + s + m, bw);
    place (progChangeButton, W - u + m, bw);
    place (randomButton, W - 2 * u + m, bw);
    // The strip reaches half a button further left than its column. At a width of 1000 it starts
    // at 674 instead of 712 and is 114 wide, so it still ends at 788.
    const int stripX = (int) ((float) (W - 3 * u + m) - 0.5f * (float) bw);
    place (auditionStrip, stripX, bw + (W - 3 * u + m - stripX));
    // These pairs can share a place because no mode method shows both buttons of a pair. The
    // bounds are copied, so the originals have to be placed first.
    saveButton.setBounds (progChangeButton.getBounds());
    clearBoxesButton.setBounds (randomButton.getBounds());
}
}
