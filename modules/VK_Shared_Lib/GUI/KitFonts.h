#pragma once

#include <juce_graphics/juce_graphics.h>

namespace varnek::gui
{
    // The kit's two typefaces, always asked for by name: "Oswald" for headings,
    // buttons and labels, "Sintony" for body text, menus and messages. Both are
    // carried inside the program (Roboto Condensed and Lato, renamed; see
    // Fonts/README.md) and made known to the platform's font list on first use, so
    // a font of either name renders with the bundled face whatever look-and-feel
    // draws it, the process default included.
    constexpr const char* oswaldTypefaceName = "Oswald";
    constexpr const char* sintonyTypefaceName = "Sintony";

    // "Oswald" and "Sintony" at the framework's default height (14), no style flags.
    juce::Font getOswaldFont();
    juce::Font getSintonyFont();

    // A kit font of the given name and height, no style flags.
    juce::Font makeKitFont (const char* typefaceName, float height);

    // Makes the bundled faces known under their names (regular and bold). Safe to
    // call often and from any thread; the work is done once per process. Returns
    // false when the faces could not be placed where the font list reads them; text
    // then falls back to the platform's substitute.
    bool registerBundledFonts();

    // The bundled face for a name and boldness, straight from the embedded data (not
    // through the font list); null for other names. Tests compare against it.
    juce::Typeface::Ptr createBundledTypeface (const juce::String& typefaceName, bool bold);
}
