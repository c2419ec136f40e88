#include "Tvx_PatchBrowser.h"

void Tvx_PatchBrowser::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), corner = 3.0f;
    g.fillAll (juce::Colour (dimColour));
    g.setColour (juce::Colour (rimColour));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (5.0f, 5.0f, juce::jmax (0.0f, w - 10.0f), juce::jmax (0.0f, h - 10.0f), corner);
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (10.0f, 10.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, h - 20.0f));
}

void Tvx_PatchBrowser::paintOverChildren (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ListBox::outlineColourId));
    for (auto* child : { (juce::Component*) &patchLibrary, (juce::Component*) &bottomBar })
    {
        const auto b = child->getBounds().toFloat();
        g.drawLine (b.getX(), b.getY(), b.getRight(), b.getY(), 2.0f);
    }
}

void Tvx_PatchBrowser::resized()
{
    const int W = juce::jmax (0, getWidth() - 20), H = juce::jmax (0, getHeight() - 20);
    const int top = juce::jmin (H, 250);
    const int rest = H - top, bottom = juce::jmin (rest, 120);
    patchLibrary.setBounds (10, top + 10, W, rest - bottom);
    bottomBar.setBounds (10, top + 10 + rest - bottom, W, bottom);
    const int lw = juce::jmin (W, 320);
    logo.setBounds (70, 70, juce::jmax (0, lw - 120), juce::jmax (0, top - 120));
    const int mw = juce::jmin (W - lw, 800);
    macroSection.setBounds (lw + 40, 30, juce::jmax (0, mw - 60), juce::jmax (0, top - 40));
    metadataDisplay.setBounds (lw + mw + 30, 30, juce::jmax (0, W - lw - mw - 40), juce::jmax (0, top - 40));
    saveMenu.setBounds (patchLibrary.getBounds());
    directoryMenu.setBounds (patchLibrary.getBounds());
}
