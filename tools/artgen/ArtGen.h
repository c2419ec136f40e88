#pragma once

#include "ArtStyle.h"

#include <functional>
#include <map>

namespace art
{
    // The images made so far, by archive path.
    using ImageSet = std::map<juce::String, juce::Image>;

    // The value texts a parameter shows for each of its whole values, lowest first.
    using ValueTexts = std::function<juce::StringArray (const juce::String& parameterId)>;

    void drawInstrumentArt (ImageSet& images, const ValueTexts& texts);
    void drawTableEditorArt (ImageSet& images);

    // Our maker's logos: the 400 x 152 one of the settings window, alerts and browser,
    // and the 270 x 102 one of the header.
    juce::Image drawLargeLogo();
    juce::Image drawHeaderLogo();
}
