/*
 * Draws and binds two image-based controls: a slider shown as one frame of a strip, and a
 * two-state button. The switch settles its range and number of positions in its constructor, from
 * a parameter or a plain count, before setUpGeometry divides the strip by that number; paint then
 * picks the frame through getFrameIndex. The button leaves its picture to ImageButton and gets its
 * parameter through attach, which can be called again to rebind it. Both own their attachment.
 */
#include "Tvx_Switch.h"

#include "Tvx_GUI_Base.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"

Tvx_Switch::Tvx_Switch (juce::Image stripImage, juce::String parameterId, juce::AudioProcessorValueTreeState& state)
    : MidiMappable_GUI_Base (this), strip (std::move (stripImage))
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderSnapsToMousePosition (true);

    if (auto* parameter = Tvx_findParameter (state, parameterId))
    {
        attachment = std::make_unique<varnek::gui::SliderAttachment> (parameter, *this, state.undoManager);
        range = parameter->getNormalisableRange();
        // Both ends count: a range of 0 to 3 gives 3 - 0 + 1 = 4 positions.
        numPositions = (int) (range.end - range.start + 1.0f);
    }
    else
    {
        // An unknown id leaves a disabled, unbound switch named after that id, whose single
        // position shows the whole strip.
        setName (parameterId);
        range = { 0.0f, 1.0f, 1.0f };
        numPositions = 1;
        setEnabled (false);
    }

    setUpGeometry();
}

Tvx_Switch::Tvx_Switch (juce::Image stripImage, int count)
    : MidiMappable_GUI_Base (this), strip (std::move (stripImage))
{
    numPositions = juce::jmax (0, count);
    // (A range needs two distinct ends; a switch of one position or none still gets one.)
    range = { 0.0f, (float) juce::jmax (1, count - 1), 1.0f };
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderSnapsToMousePosition (true);
    setRange (0.0, (double) juce::jmax (1, count - 1), 1.0);
    setValue (0.0, juce::dontSendNotification);
    setUpGeometry();
}

Tvx_Switch::~Tvx_Switch()
{
    // The attachment refers to this slider, so it goes while the switch is still whole.
    attachment.reset();
}

void Tvx_Switch::setUpGeometry()
{
    frameWidth = (float) strip.getWidth();
    // The division is in whole pixels: a strip 100 high with 3 positions gets frames of 33, and
    // its last row is never drawn.
    frameHeight = numPositions > 0 ? (float) (strip.getHeight() / numPositions) : 0.0f;
}

int Tvx_Switch::getFrameIndex() const
{
    if (numPositions <= 1 || range.end <= range.start)
        return 0;

    // Frames count from the range's start, not from zero: in a linear range of 1 to 4, the value 3
    // gives 2/3, times 3 is 2, the third frame.
    const float proportion = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) getValue()));
    // The small allowance keeps a value that lies exactly on a position from falling
    // one frame short through rounding of the division.
    return juce::jlimit (0, numPositions - 1, (int) (proportion * (float) (numPositions - 1) + 1.0e-4f));
}

void Tvx_Switch::paint (juce::Graphics& g)
{
    if (strip.isValid())
    {
        const int frame = getFrameIndex();
        g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, (int) ((float) frame * frameHeight), (int) frameWidth,
                     (int) frameHeight);

        if (isLearning())
            drawMidiMapping (g, getLocalBounds().toFloat(), (float) getHeight());
        return;
    }

    // Without positions there is nothing to draw, and the cell width below would divide by zero.
    if (numPositions <= 0)
        return;

    g.setColour (juce::Colour (0xff2b2929));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    const int cellWidth = getWidth() / numPositions;
    const int current = (int) getValue();
    for (int i = 0; i < numPositions; ++i)
    {
        auto cell = juce::Rectangle<int> (i * cellWidth, 0, cellWidth, getHeight()).getIntersection (getLocalBounds());
        // The last cell takes the pixels the division dropped: at width 100 with 3 cells it runs
        // from 66 to 100, not 99.
        if (i == numPositions - 1)
            cell = cell.withRight (getWidth());
        g.setColour (juce::Colour (i == current ? 0xff48f0ef : 0xfff5f5dc));
        g.drawText (i < labels.size() ? labels[i] : juce::String(), cell, juce::Justification::centred, true);
    }
}

double Tvx_Switch::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (inverted ? 1.0 - proportion : proportion);
}

double Tvx_Switch::valueToProportionOfLength (double value)
{
    // Mirrored after the base's mapping, where proportionOfLengthToValue mirrors before it, so the
    // two stay inverses: inverted over a linear 0 to 4, 0.25 gives 3, and 3 gives 0.75, then 0.25.
    const double p = juce::Slider::valueToProportionOfLength (value);
    return inverted ? 1.0 - p : p;
}

//==============================================================================
Tvx_Button::Tvx_Button (const juce::String& imagePath)
    : varnek::gui::ImageButton (DataArchive::getShared().getImage (imagePath)), MidiMappable_GUI_Base (this)
{
    setClickingTogglesState (true);
}

Tvx_Button::Tvx_Button (juce::Image off, juce::Image on)
    : varnek::gui::ImageButton (std::move (on), std::move (off)), MidiMappable_GUI_Base (this)
{
    setClickingTogglesState (true);
}

Tvx_Button::Tvx_Button (juce::Image strip, juce::String id, juce::AudioProcessorValueTreeState& state)
    : varnek::gui::ImageButton (std::move (strip)), MidiMappable_GUI_Base (this)
{
    // No parent is passed, so whoever creates the button must add it to a component.
    attach (nullptr, state, std::move (id));
}

Tvx_Button::~Tvx_Button()
{
    attachment.reset();
}

void Tvx_Button::attach (juce::Component* parent, juce::AudioProcessorValueTreeState& state, juce::String id)
{
    setClickingTogglesState (true);
    if (parent != nullptr)
        parent->addAndMakeVisible (this);

    setName (id);
    parameterId = id;

    // The old binding goes first: it must not see the new one's first value.
    attachment.reset();
    if (auto* parameter = Tvx_findParameter (state, id))
    {
        attachment = std::make_unique<Tvx_ButtonAttachment> (parameter, *this, state.undoManager);
        // An earlier attach with an unknown id may have disabled the button.
        setEnabled (true);
    }
    else
    {
        setEnabled (false);
    }
}

void Tvx_Button::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The picture goes first, so that the mapping lies on top of it.
    varnek::gui::ImageButton::paintButton (g, highlighted, down);

    if (isLearning())
        drawMidiMapping (g, getLocalBounds().toFloat(), (float) getHeight());
}

juce::Image Tvx_GUI_Helpers::getButtonImage (const char* fileName)
{
    return DataArchive::getShared().getImage (juce::String ("3D/buttons/") + fileName);
}
