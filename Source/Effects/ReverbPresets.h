#pragma once

// The reverb's built-in presets: XML texts with root "savedParams" and one "PARAM"
// {"id", "value"} per reverb parameter, values in the parameters' own units.
namespace ReverbPresets
{
    constexpr int count = 5;

    // The file names the presets are known by, "01 Reverb - Slapback.xml" onwards.
    extern const char* const fileNames[count];

    // The editor's labels, "1 (Slapback)" onwards.
    extern const char* const labels[count];

    // Zero-terminated UTF-8 texts.
    extern const char* const texts[count];
}
