/*
 * Draws four rotary knobs with a label under each, and names the labels after the patch that the
 * library reports as selected. Construction yields plain 0..1 sliders; attachToParameters binds
 * them later, and from then on the attachments carry values between knob and parameter. Library
 * notices reach the labels through patchSelected and showMacroLabels. Layout ends in refresh,
 * because the label font depends on the label height.
 */
#include "MacroSection.h"

namespace varnek::lyx
{
MacroSection::MacroSection (MDL_Manager* lib)
    : library (lib)
{
    if (library != nullptr)
        library->addListener (this);

    for (int i = 0; i < 4; ++i)
    {
        auto& item = items[(size_t) i];
        const auto digit = juce::String (i + 1);
        addAndMakeVisible (item.knob);
        item.knob.setName ("Macro" + digit);
        item.knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        item.knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        item.knob.setRange (0.0, 1.0);
        item.knob.setComponentID (digit);
        addAndMakeVisible (item.label);
        item.label.setText ("MACRO " + digit, juce::dontSendNotification);
        item.label.setJustificationType (juce::Justification::centred);
        item.label.setComponentID (digit);
    }
}

MacroSection::~MacroSection()
{
    if (library != nullptr)
        library->removeListener (this);

    // The attachments observe the knobs: they go first.
    for (auto& item : items)
        item.attachment.reset();
}

void MacroSection::attachToParameters (juce::AudioProcessorValueTreeState& parameters)
{
    for (int i = 0; i < 4; ++i)
    {
        auto& item = items[(size_t) i];
        // The old attachment goes before the new one is built; a plain assignment would build the
        // new one first and leave two on the same knob for a moment.
        item.attachment.reset();
        if (auto* parameter = parameters.getParameter ("macro" + juce::String (i + 1)))
            item.attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, item.knob, parameters.undoManager);
    }
}

void MacroSection::refresh()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    // The title font, no taller than the label: a small section keeps whole names.
    auto font = GUI_Base::lookAndFeel->getTitleFont();
    const int labelH = items[0].label.getHeight();
    // Before the first layout the height is 0 and the title font keeps its own size. After it, a
    // 20 px label holds the font to at most 17 px.
    if (labelH > 0)
        font = font.withHeight (juce::jmin (font.getHeight(), 0.85f * (float) labelH));
    for (auto& item : items)
        item.label.setFont (font);
}

void MacroSection::MacroLabel::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (getFont());
    g.drawFittedText (getText(), getLocalBounds(), getJustificationType(), 1, 0.8f);
}

void MacroSection::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    // The browser marks this section opaque, so nothing behind it is drawn and the fill has to
    // cover the whole area.
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
}

void MacroSection::resized()
{
    const double w = getWidth(), h = getHeight();
    const int knob = (int) (0.8 * h), labelH = (int) (0.2 * h);

    for (int i = 0; i < 4; ++i)
    {
        // Centres fall on odd eighths of the width: 50, 150, 250 and 350 for a width of 400.
        // Truncating before the multiplication keeps the spacing equal.
        const int cx = (2 * i + 1) * (int) (0.125 * w);
        // Size comes before centre, since setCentrePosition works from the current size.
        items[(size_t) i].knob.setSize (knob, knob);
        items[(size_t) i].knob.setCentrePosition (cx, (int) (0.4 * h));
        items[(size_t) i].label.setSize (knob, labelH);
        items[(size_t) i].label.setCentrePosition (cx, (int) (0.875 * h));
    }

    refresh();
}

void MacroSection::patchSelected (juce::ValueTree& entry)
{
    if ((bool) entry.getProperty ("selected", false))
        showMacroLabels (entry);
}

void MacroSection::showMacroLabels (const juce::ValueTree& entry)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto digit = juce::String (i + 1);
        const auto text = entry.getProperty ("macro_label" + digit).toString();
        items[(size_t) i].label.setText (text.isNotEmpty() ? text : "Macro " + digit, juce::dontSendNotification);
    }
}
}
