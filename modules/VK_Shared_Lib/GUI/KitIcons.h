#pragma once

// The kit's icons as SVG text, every shape filled in pure black (#000000) so that
// DrawableButton and the footer can recolour them.
namespace varnek::gui::KitIcons
{
    extern const char* const booksIcon;          // browse: two upright books and a leaning one, 33 x 50
    extern const char* const trayIcon;           // save: an arrow down into an open tray, 50 x 43
    extern const char* const heartFilledIcon;    // favourite on, 50 x 45
    extern const char* const heartOutlineIcon;   // favourite off, 50 x 44
    extern const char* const triangleUpIcon;     // previous patch, 50 x 28
    extern const char* const triangleDownIcon;   // next patch, 50 x 28
    extern const char* const metronomeIcon;      // tempo, 35 x 50
    extern const char* const forkVibratingIcon;  // tuning on: a fork with four vibration strokes, 48 x 50
    extern const char* const forkIcon;           // tuning off: the bare fork, 48 x 50
    extern const char* const arrowLeftIcon;      // undo, 37 x 38
    extern const char* const arrowRightIcon;     // redo, 37 x 38
    extern const char* const clockIcon;          // clock source: a ring and two rounded hands, 50 x 50
    extern const char* const cogIcon;            // settings, 50 x 50
}
