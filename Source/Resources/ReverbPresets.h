#pragma once

// The reverb's built-in presets, embedded as the files "01 Reverb - Slapback.xml"
// to "05 Reverb - Fucking Large.xml": XML texts with root "savedParams" and one
// "PARAM" {"id", "value"} per reverb parameter, values in the parameters' own units.
namespace ReverbPresets
{
    constexpr int count = 5;

    // The file names the presets are embedded under, "01 Reverb - Slapback.xml" onwards.
    extern const char* const fileNames[count];

    // The editor's labels, "1 (Slapback)" onwards.
    extern const char* const labels[count];

    // The preset's zero-terminated UTF-8 text, read from the embedded files; null
    // for an index outside 0..count-1 or a file the module does not carry.
    const char* getText (int index) noexcept;
}
