#pragma once

// Typing on the virtual display through the XTest extension, into whichever window
// has the keyboard focus. In a file of its own: Xlib's macros clash with JUCE's names.
namespace xkeyboard
{
    // Types the printable ASCII text, holding shift where a character needs it.
    void type (const char* text);

    // One press and release of the named key ("Return", "Escape", "BackSpace"), with
    // control held when asked (control+a selects a text box's whole text).
    void tap (const char* keyName, bool withControl = false);
}
