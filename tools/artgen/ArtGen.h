#pragma once

#include "ArtStyle.h"
#include "Manifest.h"

#include <functional>
#include <map>

namespace art
{
    // The images made so far, by archive path.
    using ImageSet = std::map<juce::String, juce::Image>;

    // The manifest's entry for an image path; a path the manifest lacks is an error.
    const ArtManifest::Entry& entryFor (const juce::String& path);

    // One frame of the entry at this path, at the origin.
    juce::Rectangle<float> frameBounds (const juce::String& path);

    // Draws the strip at this path at its manifest size and frame count into the set.
    void addStrip (ImageSet& images, const juce::String& path, const FramePainter& paint, const FrameRegion& region = {});

    // The value texts a parameter shows for each of its whole values, lowest first.
    using ValueTexts = std::function<juce::StringArray (const juce::String& parameterId)>;

    void drawInstrumentArt (ImageSet& images, const ValueTexts& texts);
    void drawTableEditorArt (ImageSet& images);

    // Our maker's logos, mark and name side by side: the 400 x 152 one of the settings
    // window, alerts and browser, and the 360 x 82 one of the header.
    juce::Image drawLargeLogo();
    juce::Image drawHeaderLogo();

    // The desktop's icon of the Standalone, size x size pixels.
    juce::Image drawAppIcon (int size);
}
