/*
 * Turns text and key names into fake key events that go to the window with the focus. Both entry
 * points open one connection, find the key symbol and leave the rest to tapSymbol, which wraps the
 * key in an optional modifier. Without a display they do nothing, and a symbol without a key on
 * the current map is skipped silently.
 */
#include "XKeyboard.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

namespace xkeyboard
{
    namespace
    {
        struct Connection
        {
            Connection() : display (XOpenDisplay (nullptr)) {}
            ~Connection() { if (display != nullptr) XCloseDisplay (display); }
            Display* display;
        };

        void press (Display* d, KeySym symbol, bool down)
        {
            const KeyCode code = XKeysymToKeycode (d, symbol);
            if (code != 0)
                XTestFakeKeyEvent (d, code, down ? True : False, CurrentTime);
        }

        // Whether the keyboard map gives the symbol only on its shifted level.
        bool needsShift (Display* d, KeySym symbol)
        {
            // For 'A' the key's level 0 gives 'a' and level 1 gives 'A', so shift is needed; for
            // 'a' level 0 matches already.
            const KeyCode code = XKeysymToKeycode (d, symbol);
            return code != 0 && XkbKeycodeToKeysym (d, code, 0, 0) != symbol
                             && XkbKeycodeToKeysym (d, code, 0, 1) == symbol;
        }

        // The modifier goes down first and comes up last, so that it covers the whole stroke and
        // is not left held for the next one.
        void tapSymbol (Display* d, KeySym symbol, KeySym modifier)
        {
            if (modifier != NoSymbol)
                press (d, modifier, true);
            press (d, symbol, true);
            press (d, symbol, false);
            if (modifier != NoSymbol)
                press (d, modifier, false);
            XSync (d, False);
        }
    }

    void type (const char* text)
    {
        Connection c;
        if (c.display == nullptr)
            return;

        for (const char* p = text; *p != 0; ++p)
        {
            // Latin-1 characters have key symbols of their own code.
            const auto symbol = (KeySym) (unsigned char) *p;
            tapSymbol (c.display, symbol, needsShift (c.display, symbol) ? XK_Shift_L : NoSymbol);
        }
    }

    void tap (const char* keyName, bool withControl)
    {
        Connection c;
        if (c.display == nullptr)
            return;

        const KeySym symbol = XStringToKeysym (keyName);
        if (symbol != NoSymbol)
            tapSymbol (c.display, symbol, withControl ? XK_Control_L : NoSymbol);
    }
}
