/*
 * Lays out and draws the clock source and tempo controls of the footer. Attachments tie the button
 * and the tempo field to their parameters, while a separate listener on the clock parameter
 * switches the label's text and hides or shows the field. The look-and-feel draws the field from
 * the tempo parameter's own text, not from the slider's. It is a member that the component itself
 * uses, so the destructor has to let go of it first.
 */
#include "Tvx_PluginFooterComponent.h"

#include "VK_Shared_Lib/GUI/KitIcons.h"

namespace
{
    constexpr juce::uint32 iconColour = 0xffe8e2d8;
}

juce::MouseCursor Tvx_PluginFooterComponent::LF::getMouseCursorFor (juce::Component& c)
{
    // Labels are included because the clock label acts as a button too.
    if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
        || dynamic_cast<juce::Label*> (&c) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return HeaderComponent_LookAndFeel::getMouseCursorFor (c);
}

juce::String Tvx_PluginFooterComponent::LF::tempoText (const juce::RangedAudioParameter& tempo)
{
    // The cut comes before the letters go, so a shorter number can still lose its unit: "96bpm"
    // becomes "96b", then "96".
    return tempo.getText (tempo.getValue(), 1024).substring (0, 3).removeCharacters ("bpm");
}

void Tvx_PluginFooterComponent::LF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                      float, float, juce::Slider& slider)
{
    const auto colour = findColour (juce::Slider::textBoxTextColourId);
    // The arrows where the field takes their clicks.
    const auto bounds = juce::Rectangle<int> (x, y, width, height);
    const auto arrows = varnek::gui::NumericField::arrowStrip (bounds).toFloat();
    // The number gets what the arrow strip leaves, so right-aligned text ends where the arrows
    // begin.
    const auto area = bounds.withTrimmedRight (juce::roundToInt (arrows.getWidth())).toFloat();

    // A disabled field loses its arrows but still shows its number.
    if (slider.isEnabled())
    {
        g.setColour (colour);
        // Each arrow is 0.6 of the strip's width, at most 10, and 0.6 as high as it is wide: a
        // strip 10 wide gives 6 by 3.6, one 20 wide gives 10 by 6.
        const float aw = juce::jmin (arrows.getWidth() * 0.6f, 10.0f), ah = aw * 0.6f, cx = arrows.getCentreX();
        juce::Path up, down;
        up.addTriangle (cx - aw / 2, arrows.getCentreY() - 2, cx + aw / 2, arrows.getCentreY() - 2, cx, arrows.getCentreY() - 2 - ah);
        down.addTriangle (cx - aw / 2, arrows.getCentreY() + 2, cx + aw / 2, arrows.getCentreY() + 2, cx, arrows.getCentreY() + 2 + ah);
        g.fillPath (up);
        g.fillPath (down);
    }

    if (tempoParameter != nullptr)
    {
        g.setColour (colour);
        g.setFont (juce::Font ("Sintony", 0.8f * (float) height, juce::Font::plain));
        g.drawText (tempoText (*tempoParameter), area, juce::Justification::centredRight, false);
    }
}

Tvx_PluginFooterComponent::Tvx_PluginFooterComponent (juce::AudioProcessorValueTreeState& parameters)
    : PluginFooterComponent (parameters),
      clockButton (varnek::gui::KitIcons::clockIcon, juce::Colour (iconColour), juce::Colour (iconColour), juce::Colour (iconColour))
{
    // An unknown ID gives null here, and drawRotarySlider() then leaves the number out.
    footerLookAndFeel.tempoParameter = parameters.getParameter ("Tempo");
    footerLookAndFeel.setColour (juce::Slider::textBoxTextColourId, juce::Colour (iconColour));
    footerLookAndFeel.setColour (juce::Label::textColourId, juce::Colour (iconColour));

    if (auto* tempo = parameters.getParameter ("Tempo"))
        tempoAttachment = std::make_unique<juce::SliderParameterAttachment> (*tempo, tempoSlider, parameters.undoManager);

    if (auto* external = parameters.getParameter ("TempoExternal"))
        clockAttachment = std::make_unique<juce::ButtonParameterAttachment> (*external, clockButton, parameters.undoManager);

    setLookAndFeel (&footerLookAndFeel);
    tuningSlider.setVisible (false);
    tuningButton.setVisible (false);

    // Label and field follow the parameter rather than the button's click, so a change that comes
    // from elsewhere shows in the same way.
    clockListener.attach (parameters.getParameter ("TempoExternal"), [this] (float v)
    {
        const bool external = v != 0.0f;
        tempoSlider.setVisible (! external);
        clockLabel.setText (external ? "ext" : "int", juce::dontSendNotification);
        repaint();
    }, true);

    clockButton.setClickingTogglesState (true);
    clockButton.updateImages();
    clockButton.setTooltip ("Clock Source");
    addAndMakeVisible (clockButton);

    labelMouseListener.component = &clockLabel;
    // Going through the button changes its toggle state, and with it the attached parameter, just
    // as a click on the icon does.
    labelMouseListener.onMouseUp = [this] (const juce::MouseEvent&) { clockButton.triggerClick(); };
    clockLabel.addMouseListener (&labelMouseListener, false);
    clockLabel.setJustificationType (juce::Justification::centred);
    clockLabel.setTooltip ("Clock Source");
    addAndMakeVisible (clockLabel);

    tempoSlider.setInterceptsMouseClicks (true, true);
    tempoSlider.setEnabled (true);
    tempoSlider.setTooltip ("Clock Tempo");
}

Tvx_PluginFooterComponent::~Tvx_PluginFooterComponent()
{
    // The look-and-feel is destroyed before the base component, which must not be left pointing to
    // it.
    setLookAndFeel (nullptr);
    // The listener is declared after the label and so is destroyed first; the label must have
    // dropped it by then.
    clockLabel.removeMouseListener (&labelMouseListener);
    labelMouseListener.component = nullptr;
}

void Tvx_PluginFooterComponent::resized()
{
    PluginFooterComponent::resized();

    const int w = getWidth(), h = getHeight();
    const int pad = (int) (0.5 * h);
    int x = juce::jmin (w, pad);
    // Reads x afresh at each call. Widths are limited to this remainder, so in a narrow footer the
    // later parts shrink to nothing instead of passing the right edge.
    auto rest = [&] { return juce::jmax (0, w - x); };

    // With h = 40 and room enough, the button starts at 20, the label at 60, the tempo icon at 120
    // and the tempo field at 160, which is 80 wide.
    clockButton.setBounds (x, 5, juce::jmax (0, juce::jmin (w - x, h)), juce::jmax (0, h - 10));
    x += clockButton.getWidth();
    const int labelWidth = juce::jmin (rest(), h);
    clockLabel.setBounds (x, 0, labelWidth, h);
    clockLabel.setFont (juce::Font ((float) h));
    x += labelWidth;
    x += juce::jmin (rest(), pad);
    const int iconWidth = juce::jmax (0, juce::jmin (rest(), h));
    tempoIconArea = juce::Rectangle<int> (x, 8, iconWidth, juce::jmax (0, h - 16)).toFloat();
    x += iconWidth;
    tempoSlider.setBounds (x, 2, juce::jmax (0, juce::jmin (rest(), 2 * h)), juce::jmax (0, h - 4));
}

