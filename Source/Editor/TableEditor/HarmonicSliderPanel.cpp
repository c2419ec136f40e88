/*
 * Turns mouse sweeps over a row of faders into edits of a wavetable key's spectrum. An empty
 * overlay takes the pointer events, and the container passes them on to the fader under the
 * pointer, whose value callback ends in faderChanged. That method and setFrame share the current
 * frame number and a local copy of its spectrum. setFrame has to run before an edit, because it
 * fills that copy and the edit writes the whole copy back into the key.
 */
#include "HarmonicSliderPanel.h"

#include <cmath>

DragDistributionContainer::DragDistributionContainer()
{
    overlay.setAlwaysOnTop (true);
    overlay.setInterceptsMouseClicks (true, false);
    addAndMakeVisible (overlay);
    overlay.addMouseListener (this, true);
}

DragDistributionContainer::~DragDistributionContainer()
{
    overlay.removeMouseListener (this);
}

// p is in the container's coordinates. Where no child lies under it, such as a gap between faders,
// the child holding the gesture is returned, or null when no gesture is running.
juce::Component* DragDistributionContainer::targetAt (juce::Point<float> p) const
{
    for (auto* c : getChildren())
        if (c != &overlay && c->getBounds().toFloat().contains (p))
            return c;
    return current.getComponent();
}

// The event is converted twice: to the container's coordinates, in which targetAt compares child
// bounds, and then to those of the child that receives it.
#define TVX_FORWARD(method)                                                  \
    void DragDistributionContainer::method (const juce::MouseEvent& e)       \
    {                                                                        \
        const auto local = e.getEventRelativeTo (this);                      \
        if (auto* t = targetAt (local.position))                             \
            t->method (local.getEventRelativeTo (t));                        \
    }

TVX_FORWARD (mouseMove)
TVX_FORWARD (mouseEnter)
TVX_FORWARD (mouseExit)
TVX_FORWARD (mouseDoubleClick)
#undef TVX_FORWARD

void DragDistributionContainer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& d)
{
    const auto local = e.getEventRelativeTo (this);
    if (auto* t = targetAt (local.position))
        t->mouseWheelMove (local.getEventRelativeTo (t), d);
}

void DragDistributionContainer::mouseDown (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    current = targetAt (local.position);
    if (auto* t = current.getComponent())
        t->mouseDown (local.getEventRelativeTo (t));
}

void DragDistributionContainer::mouseDrag (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    auto* under = targetAt (local.position);

    // The old child gets its release before the new one gets its press, so each sees a complete
    // gesture. The press also makes the new fader jump to the pointer at once.
    if (under != nullptr && under != current.getComponent() && ! e.mods.isShiftDown())
    {
        if (auto* old = current.getComponent())
        {
            old->mouseUp (local.getEventRelativeTo (old));
            old->mouseExit (local.getEventRelativeTo (old));
        }
        current = under;
        under->mouseEnter (local.getEventRelativeTo (under));
        under->mouseDown (local.getEventRelativeTo (under));
    }

    // current is a SafePointer, so a child deleted during the gesture reads as null here.
    if (auto* t = current.getComponent())
        t->mouseDrag (local.getEventRelativeTo (t));
}

void DragDistributionContainer::mouseUp (const juce::MouseEvent& e)
{
    const auto local = e.getEventRelativeTo (this);
    if (auto* t = targetAt (local.position))
        t->mouseUp (local.getEventRelativeTo (t));
    // From here on targetAt finds nothing outside the children, so a later press in a gap starts
    // no gesture.
    current = nullptr;
}

void DragDistributionContainer::resized()
{
    overlay.setBounds (getLocalBounds());
}

//==============================================================================
HarmonicSlider::HarmonicSlider()
{
    setSliderStyle (LinearVertical);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setVelocityBasedMode (false);
    // The false stops modifier keys from switching the slider into velocity mode during a drag,
    // which matters because the container gives Shift its own meaning.
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::noModifiers);
    setSliderSnapsToMousePosition (true);
    setScrollWheelEnabled (false);
}


void HarmonicSliderLF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider& s)
{
    const auto& strip = s.isEnabled() ? blue : greyed;
    const int frameHeight = strip.getHeight() / frames;
    if (! strip.isValid() || frameHeight <= 0)
        return;

    // The cast truncates: 0.5 gives frame 63, 0.99 gives 124, and only the full value 1.0 reaches
    // the last frame, 126.
    const int frame = juce::jlimit (0, frames - 1, (int) (126.0 * s.valueToProportionOfLength (s.getValue())));
    g.drawImage (strip, 0, 0, s.getWidth(), s.getHeight(), 0, frame * frameHeight, strip.getWidth(), frameHeight);
}

//==============================================================================
HarmonicSliderPanel::HarmonicSliderPanel (juce::AudioProcessorValueTreeState*)
{
    // Faders are indexed by harmonic number, starting at 1, which is why the array has one slot
    // more than there are harmonics.
    for (int h = 1; h <= numHarmonics; ++h)
    {
        auto& f = faders[(size_t) h];
        f.harmonic = h;
        f.setLookAndFeel (&lf);
        f.setColour (juce::Slider::thumbColourId, juce::Colour (thumbColour));
        f.onValueChange = [this, h] { faderChanged (h); };
        addAndMakeVisible (f);
    }
    overlay.toFront (false);

    // Until a callback has stored its strip the image is invalid, and drawLinearSlider returns
    // without drawing.
    TableEditorLayout::whenDecoded (HarmonicSliderLF::bluePath, *this, [this] (const juce::Image& strip) { lf.blue = strip; });
    TableEditorLayout::whenDecoded (HarmonicSliderLF::greyedPath, *this, [this] (const juce::Image& strip) { lf.greyed = strip; });
}

HarmonicSliderPanel::~HarmonicSliderPanel()
{
    // JUCE expects no component to refer to a LookAndFeel when it is destroyed, so the faders let
    // go of lf first.
    for (auto& f : faders)
        f.setLookAndFeel (nullptr);
}

float HarmonicSliderPanel::valueToMagnitude (double value)
{
    // For example, 0.8 becomes -20 dB and a magnitude of 25.6, while 1.0 gives 256.
    const double dB = value * 100.0 - 100.0;
    return dB > -100.0 ? (float) (256.0 * std::pow (10.0, dB * 0.05)) : 0.0f;
}

double HarmonicSliderPanel::magnitudeToValue (float magnitude)
{
    const double a = (double) magnitude / 256.0;
    // Zero is handled apart because its logarithm is not finite. Magnitudes above 256 clamp to
    // value 1, and those below -100 dB to 0.
    const double dB = a > 0.0 ? juce::jlimit (-100.0, 0.0, 20.0 * std::log10 (a)) : -100.0;
    return (dB + 100.0) / 100.0;
}

void HarmonicSliderPanel::loadSpectrum (const float* source)
{
    std::copy (source, source + WaveSource::blockLength, spectrum.begin());
    // Harmonic h lies at floats 2h and 2h + 1, so the last fader reads 96 and 97. Notifications
    // stay off, since otherwise merely showing a frame would run faderChanged and overwrite the
    // key's phases.
    for (int h = 1; h <= numHarmonics; ++h)
        faders[(size_t) h].setValue (magnitudeToValue (std::hypot (spectrum[(size_t) (2 * h)], spectrum[(size_t) (2 * h + 1)])),
                                     juce::dontSendNotification);
    repaint();
}

WaveSource* HarmonicSliderPanel::keyAtCurrentFrame() const
{
    if (table != nullptr)
        for (int i = 0; i < table->getNumKeySources(); ++i)
            if (auto* key = table->getWaveKey (i); key != nullptr && key->getPosition() == currentFrame)
                return key;
    return nullptr;
}

void HarmonicSliderPanel::setFrame (int n)
{
    currentFrame = juce::jlimit (0, TableBase::numFrames - 1, n);
    if (table != nullptr)
        loadSpectrum (table->getFrame (currentFrame).getSpectrum());

    const bool nowGreyed = keyAtCurrentFrame() == nullptr;
    if (nowGreyed != greyed)
    {
        greyed = nowGreyed;
        for (int h = 1; h <= numHarmonics; ++h)
        {
            faders[(size_t) h].setEnabled (! greyed);
            faders[(size_t) h].setColour (juce::Slider::thumbColourId, juce::Colour (greyed ? greyedThumbColour : thumbColour));
        }
        repaint();
    }
}

void HarmonicSliderPanel::faderChanged (int h)
{
    // Disabled faders do not move, but a value set from code must not reach a
    // frame that has no key of its own either.
    auto* key = keyAtCurrentFrame();
    if (key == nullptr)
        return;

    // The phase the harmonic had is replaced. At 3 pi / 2 the real part is practically zero, so
    // value 0.8 stores about (0, -25.6).
    const auto bin = std::polar (valueToMagnitude (faders[(size_t) h].getValue()), editPhase);
    spectrum[(size_t) (2 * h)] = bin.real();
    spectrum[(size_t) (2 * h + 1)] = bin.imag();

    // The samples must be derived from the new spectrum before the table is rebuilt from its keys,
    // and listeners hear of the edit last. A key was found, so table is not null here.
    std::copy (spectrum.begin(), spectrum.end(), key->getSpectrum());
    key->updateSamplesFromSpectrum();
    table->rebuild();
    sendChangeMessage();
}

void HarmonicSliderPanel::resized()
{
    DragDistributionContainer::resized();
    int x = 0;
    const int w = getWidth();
    for (int h = 1; h <= numHarmonics; ++h)
    {
        // Faders are 27 pixels wide with 8 more after each fourth, so the fifth starts at 116. In
        // a narrow panel the last ones shrink to what is left, down to zero.
        const int width = juce::jmin (w - x, 27);
        faders[(size_t) h].setBounds (x, 0, juce::jmax (0, width), juce::jmin (getHeight(), 178));
        x += juce::jmax (0, width);
        if (h % 4 == 0)
            x += juce::jmax (0, juce::jmin (w - x, 8));
    }
}
