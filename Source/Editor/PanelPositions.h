/*
 * Holds the instrument's layout as constexpr tables, with small functions that turn a row into a
 * rectangle. A Panel row gives a frame and points to its array of Control rows and, where it has
 * titles, of Section rows. Readers go from panels, or from findPanel by name, to the controls and
 * then through areaOf, which reads the kind to decide what the numbers mean. Control and section
 * coordinates count from the instrument's corner, not the panel's, so moving a panel means
 * changing its bounds and the rows it points to.
 */
#pragma once

#include <string_view>

// Where everything of the instrument sits, in design pixels of the 2600 x 1200
// instrument area (the editor's panel component coordinates): the one table of the
// layout. The instrument area places its panels and the keyboard from it, every panel
// places its controls from it, the artwork generator draws the background's panel
// frames, titles and captions from it, and the tests check the editor against it, so
// none of them can drift apart. Plain data, without JUCE, so the generator reads it
// as the editor does.
//
// Knobs and displays are placed by their centre, switches, buttons, LEDs and locks by
// their top-left corner (they take the size of one frame of their image), panels,
// wheels, edit buttons and the macros' handles and displays by a rectangle.
namespace PanelPositions
{
    // A rectangle whose right and bottom edges lie just outside it: Osc's { 56, 29, 215, 746 }
    // covers x 56 to 270, and getRight gives 271. Sizes are expected to be zero or more, as the
    // tests below do not check for negative ones.
    struct Box
    {
        int x = 0, y = 0, width = 0, height = 0;

        constexpr int getRight() const noexcept { return x + width; }
        constexpr int getBottom() const noexcept { return y + height; }
        constexpr bool contains (const Box& b) const noexcept
        {
            // Shared edges count as inside, so a box contains itself. A box without size is
            // contained as soon as its corner lies inside or on the edge.
            return x <= b.x && y <= b.y && b.getRight() <= getRight() && b.getBottom() <= getBottom();
        }
        constexpr bool intersects (const Box& b) const noexcept
        {
            // The strict comparisons let neighbours touch: Filter_LFO ends at 942 + 447 = 1389,
            // where Env begins, and 1389 < 1389 is false, so the two do not intersect.
            return x < b.getRight() && b.x < getRight() && y < b.getBottom() && b.y < getBottom();
        }
    };

    // The rightmost panel edge is Reverb's, 2104 + 447 = 2551, and the lowest edge is the
    // keyboard's, 833 + 361 = 1194, so the layout has 49 pixels to spare across and 6 down.
    constexpr int instrumentWidth = 2600;
    constexpr int instrumentHeight = 1200;

    // The grid the knobs and displays sit on.
    inline constexpr int columns[] = { 107, 217, 329, 441, 551, 663, 773, 885, 996, 1107, 1218,
                                       1329, 1440, 1551, 1662, 1774, 1885, 1996, 2159, 2270, 2380, 2491 };
    // Rows are 141 apart, the last one 140. The tables below write these numbers out and do not
    // index the two arrays, so changing an entry here moves no control by itself. Volume, ChordKey
    // and the macro knobs sit off the grid.
    inline constexpr int rows[] = { 109, 250, 391, 532, 672 };

    // A knob's box around its centre: the cap's centre is 45 across and 33 down.
    constexpr Box knobArea (int x, int y) noexcept { return { x - 45, y - 33, 90, 103 }; }
    // Measured from the cap's centre: the cap of a knob at 107, 250 spans x 86 to 128 and leaves
    // 12 pixels of the knob's box free above it (33 - 21).
    constexpr int knobCapRadius = 21;
    // A display's box around its centre.
    constexpr Box displayArea (int x, int y) noexcept { return { x - 42, y - 34, 85, 62 }; }

    // The kind decides how a Control's x and y are read, and areaOf holds that rule in code. A new
    // kind needs its own case there: without one it falls to the last return, which for a row with
    // no width and height is an empty box at x, y.
    enum class Kind
    {
        knob,       // centre; "tarnovex3_knob_v4"
        display,    // centre; a value display strip
        switchStrip,// corner; a multi-position strip
        button,     // corner; a two-frame button
        waveEdit,   // rectangle; the edit button under a waveform display
        wheel,      // rectangle
        led,        // corner; the effect's on/off LED
        lock,       // corner; the panel's lock button
        macroKnob,  // centre; a macro knob
        macroHandle,// rectangle; a macro's drag handle
        macroDisplay// rectangle; a macro's value display
    };

    // One placed control. An id may occur in several rows: Osc1Waveform has a display and an edit
    // button, and macro1 has a knob, a handle and a value display, so a lookup needs the kind as
    // well as the id. The strings are literals, so the pointers stay valid for the whole run and
    // nobody frees them.
    struct Control
    {
        const char* id;       // the parameter (or setting) it is bound to
        Kind kind;
        int x, y;             // centre or corner, as the kind says
        int width, height;    // only for rectangles; 0 otherwise
        const char* caption;  // what the background prints under it; empty for none
        const char* image;    // the strip, relative to "3D/"
    };

    // A label over a row of controls, between two rules: from x over width at y.
    struct RowLabel
    {
        const char* text;
        int x, y, width;
    };

    // The labels lie between rows of knobs. Knob boxes centred at y 250 end at 320 and those at
    // 391 end at 461, so 322 and 462 start just under them. From 1500 to 1940 a label spans the
    // boxes of the columns 1551 to 1885 (1506 to 1930) and leaves out column 1440 with EnvToFilter
    // and FilterDelay.
    inline constexpr RowLabel rowLabels[] = {
        { "AMPLIFIER ENVELOPE", 1500, 322, 440 },
        { "FILTER ENVELOPE", 1500, 462, 440 },
    };

    // A titled part of a panel: the title is printed over [x, x + width).
    struct Section
    {
        const char* title;
        // Where a panel has several sections, one starts where the one before it ends: OSC 1
        // covers 56 to 161 and OSC 2 starts at 162.
        int x, width;
    };

    // A panel owns nothing: controls and sections point into the constexpr arrays of this header,
    // which differ in length, so each pointer travels with its count. To place a control inside
    // its panel, subtract the corner of the bounds: PulseWidth1 at 107, 250 is at 51, 221 within
    // Osc.
    struct Panel
    {
        const char* name;
        Box bounds;
        const Control* controls;
        int numControls;
        // Null, with numSections 0, for a panel without titles, so loop by the count and do not
        // read the first entry unasked.
        const Section* sections;
        int numSections;
        bool titleAtBottom;   // the title sits by the LED or lock at the foot
    };

    // Captions sit this far below a knob's or display's centre (the top of the text box).
    constexpr int knobCaptionOffset = 37;
    // A display's box ends 28 below its centre (62 - 34), so the text box starts 9 below the
    // image. For a waveform display at y 109 the caption runs from 146 to 168, just above the edit
    // button at 171.
    constexpr int displayCaptionOffset = 37;
    // With the offset this fixes where small switches can go: under a knob at y 391 the caption
    // ends at 391 + 37 + 22 = 450, the y of the LFO and envelope source switches placed there.
    constexpr int captionHeight = 22;

    // Shared by the knobs and the macro knobs, so one change here swaps the image of them all.
    inline constexpr const char* knobStrip = "knobs/tarnovex3_knob_v4.png";

    //==============================================================================
    inline constexpr Control oscControls[] = {
        { "Osc1Waveform",        Kind::display,     107, 109, 0, 0, "WAVEFORM", "displays/tarnovex3_display_osc_1_2_waveform.png" },
        { "Osc1Waveform",        Kind::waveEdit,     63, 171, 88, 29, "", "buttons/wt_edit_button_v2.png" },
        { "Osc2Waveform",        Kind::display,     217, 109, 0, 0, "WAVEFORM", "displays/tarnovex3_display_osc_1_2_waveform.png" },
        { "Osc2Waveform",        Kind::waveEdit,    174, 171, 88, 29, "", "buttons/wt_edit_button_v2.png" },
        { "PulseWidth1",         Kind::knob,        107, 250, 0, 0, "PW / POS", knobStrip },
        { "PulseWidth2",         Kind::knob,        217, 250, 0, 0, "PW / POS", knobStrip },
        { "LFOToTable1Position", Kind::knob,        107, 391, 0, 0, "LFO > TABLE", knobStrip },
        { "LFOToTable1Source",   Kind::switchStrip,  57, 450, 0, 0, "", "buttons/user_wave_lfo_button.png" },
        { "LFOToTable2Position", Kind::knob,        217, 391, 0, 0, "LFO > TABLE", knobStrip },
        { "LFOToTable2Source",   Kind::switchStrip, 169, 450, 0, 0, "", "buttons/user_wave_lfo_button.png" },
        { "Osc2Octave",          Kind::knob,        217, 532, 0, 0, "OCTAVE", knobStrip },
        { "Osc2Detune",          Kind::knob,        217, 672, 0, 0, "DETUNE", knobStrip },
    };
    // The two sections share the panel's full width, 106 + 109 = 215, and split at 162, halfway
    // between the columns 107 and 217.
    inline constexpr Section oscSections[] = { { "OSC 1", 56, 106 }, { "OSC 2", 162, 109 } };

    // The rows do not follow the order on the panel, so find one by id and kind and not by index.
    // The ids of the two AMOUNT knobs are the first that amountIdsFor gives for "ModWheel" and
    // "Aftertouch", the amounts of destination 0.
    inline constexpr Control modGlideMixControls[] = {
        { "BendRangeUp",           Kind::display,     551, 391, 0, 0, "BEND UP", "displays/tarnovex3_display_bend_up_down.png" },
        { "BendRangeDown",         Kind::display,     551, 532, 0, 0, "BEND DOWN", "displays/tarnovex3_display_bend_up_down.png" },
        { "GlideType",             Kind::display,     551, 109, 0, 0, "GLIDE TYPE", "displays/tarnovex3_display_glide_type.png" },
        { "GlideTime",             Kind::knob,        551, 250, 0, 0, "GLIDE TIME", knobStrip },
        { "OscMix",                Kind::knob,        663, 109, 0, 0, "OSC 1 / 2", knobStrip },
        { "NoiseMix",              Kind::knob,        663, 250, 0, 0, "NOISE", knobStrip },
        { "RingModulation",        Kind::switchStrip, 613, 382, 0, 0, "RING MOD", "buttons/ringmod_button.png" },
        { "NoiseType",             Kind::switchStrip, 613, 331, 0, 0, "", "buttons/noise_colour_button.png" },
        { "ModWheelDest",          Kind::display,     441, 109, 0, 0, "MOD WHEEL", "displays/tarnovex3_display_modwheel_dest.png" },
        { "ModWheelDriveAmount",   Kind::knob,        441, 250, 0, 0, "AMOUNT", knobStrip },
        { "AftertouchDest",        Kind::display,     441, 391, 0, 0, "AFTERTOUCH", "displays/tarnovex3_display_at_dest.png" },
        { "AftertouchDriveAmount", Kind::knob,        441, 532, 0, 0, "AMOUNT", knobStrip },
    };
    // 112 + 110 + 109 = 331, the panel's width, so changing one width means shifting the sections
    // after it.
    inline constexpr Section modGlideMixSections[] = { { "MODULATION", 384, 112 }, { "GLIDE", 496, 110 }, { "MIXER", 606, 109 } };

    // The switches and buttons go with the knob above them: AuxModEnvSource at y 310 follows the
    // caption of AuxModEnvelope, which ends at 250 + 59 = 309, and PitchModSum at 591 follows that
    // of LFOtoPitch, which ends at 532 + 59.
    inline constexpr Control auxPitchModControls[] = {
        { "AuxModDestination", Kind::display,     773, 109, 0, 0, "DESTINATION", "displays/tarnovex3_display_aux_mod_dest.png" },
        { "AuxModEnvelope",    Kind::knob,        773, 250, 0, 0, "ENVELOPE", knobStrip },
        { "AuxModAmount",      Kind::knob,        773, 391, 0, 0, "LFO AMOUNT", knobStrip },
        { "FiltEnvToPitch",    Kind::knob,        885, 391, 0, 0, "ENVELOPE", knobStrip },
        { "LFOtoPitch",        Kind::knob,        885, 532, 0, 0, "LFO AMOUNT", knobStrip },
        { "AuxModLfoMix",      Kind::knob,        773, 532, 0, 0, "LFO 1 / 2", knobStrip },
        { "LFOtoPitchSource",  Kind::knob,        885, 672, 0, 0, "LFO 1 / 2", knobStrip },
        { "AuxModEnvSource",   Kind::switchStrip, 725, 310, 0, 0, "", "buttons/env_1_2_button.png" },
        { "PitchEnvSource",    Kind::switchStrip, 835, 450, 0, 0, "", "buttons/env_1_2_button.png" },
        { "AuxModSum",         Kind::button,      725, 450, 0, 0, "", "buttons/sum-mult-button.png" },
        { "PitchModSum",       Kind::button,      835, 591, 0, 0, "", "buttons/sum-mult-button.png" },
    };
    inline constexpr Section auxPitchModSections[] = { { "AUX MOD", 721, 108 }, { "PITCH MOD", 829, 110 } };

    // The LFO 2 rows repeat the LFO 1 rows 111 pixels to the right, with an edit button one pixel
    // wider, so move both sets together. The sync displays leave the caption empty: one there
    // would run from y 709 to 731, past the top of the retrigger button at 724.
    inline constexpr Control filterLfoControls[] = {
        { "LFO1Waveform",      Kind::display,  996, 109, 0, 0, "WAVEFORM", "displays/tarnovex3_display_lfo_1_2_waveform.png" },
        { "LFO1Waveform",      Kind::waveEdit, 952, 171, 88, 29, "", "buttons/lfo_edit_button_v2.png" },
        { "LFO1TablePosition", Kind::knob,     996, 250, 0, 0, "TABLE POS", knobStrip },
        { "LFO1Rate",          Kind::knob,     996, 391, 0, 0, "RATE", knobStrip },
        { "LFO1Intro",         Kind::knob,     996, 532, 0, 0, "INTRO", knobStrip },
        { "LFO1Sync",          Kind::display,  996, 672, 0, 0, "", "displays/tarnovex3_display_lfo_sync.png" },
        { "LFO1Retrigger",     Kind::button,   982, 724, 0, 0, "", "buttons/retrigger_button.png" },
        { "LFO2Waveform",      Kind::display, 1107, 109, 0, 0, "WAVEFORM", "displays/tarnovex3_display_lfo_1_2_waveform.png" },
        { "LFO2Waveform",      Kind::waveEdit,1063, 171, 89, 29, "", "buttons/lfo_edit_button_v2.png" },
        { "LFO2TablePosition", Kind::knob,    1107, 250, 0, 0, "TABLE POS", knobStrip },
        { "LFO2Rate",          Kind::knob,    1107, 391, 0, 0, "RATE", knobStrip },
        { "LFO2Intro",         Kind::knob,    1107, 532, 0, 0, "INTRO", knobStrip },
        { "LFO2Sync",          Kind::display, 1107, 672, 0, 0, "", "displays/tarnovex3_display_lfo_sync.png" },
        { "LFO2Retrigger",     Kind::button,  1093, 724, 0, 0, "", "buttons/retrigger_button.png" },
        { "LFOtoFilterSource", Kind::knob,    1218, 109, 0, 0, "LFO 1 / 2", knobStrip },
        { "LFOtoFilter",       Kind::knob,    1218, 250, 0, 0, "LFO AMOUNT", knobStrip },
        { "FilterSep",         Kind::knob,    1218, 391, 0, 0, "SEPARATION", knobStrip },
        { "FilterType",        Kind::display, 1329, 109, 0, 0, "TYPE", "displays/tarnovex3_display_filter_type.png" },
        { "FilterQ",           Kind::knob,    1329, 250, 0, 0, "RESONANCE", knobStrip },
        { "FilterFreq",        Kind::knob,    1329, 391, 0, 0, "CUTOFF", knobStrip },
        { "KbdPitchToFilter",  Kind::knob,    1329, 532, 0, 0, "KEY TRACK", knobStrip },
        { "FilterDrive",       Kind::knob,    1329, 672, 0, 0, "DRIVE", knobStrip },
    };
    // FILTER is wider because it spans two columns, 1218 and 1329; it ends at 1162 + 227 = 1389,
    // the panel's right edge.
    inline constexpr Section filterLfoSections[] = { { "LFO 1", 942, 110 }, { "LFO 2", 1052, 110 }, { "FILTER", 1162, 227 } };

    // The attack to release knobs of both envelopes use the same four columns, and rowLabels is
    // placed to fit them, so a change to those columns or rows has to be carried over there.
    inline constexpr Control envControls[] = {
        { "Triggering",      Kind::display,     1551, 250, 0, 0, "TRIGGER", "displays/tarnovex3_display_triggering.png" },
        { "EnvRepeatRate",   Kind::knob,        1662, 250, 0, 0, "REPEAT RATE", knobStrip },
        { "GateTime",        Kind::knob,        1774, 250, 0, 0, "GATE TIME", knobStrip },
        { "Function",        Kind::display,     1885, 250, 0, 0, "VOICES", "displays/tarnovex3_display_polyphony.png" },
        { "EnvToFilter",     Kind::knob,        1440, 391, 0, 0, "ENV > FILTER", knobStrip },
        { "AmpAttack",       Kind::knob,        1551, 391, 0, 0, "ATTACK", knobStrip },
        { "AmpDecay",        Kind::knob,        1662, 391, 0, 0, "DECAY", knobStrip },
        { "AmpSustain",      Kind::knob,        1774, 391, 0, 0, "SUSTAIN", knobStrip },
        { "AmpRelease",      Kind::knob,        1885, 391, 0, 0, "RELEASE", knobStrip },
        { "FilterDelay",     Kind::knob,        1440, 532, 0, 0, "DELAY", knobStrip },
        { "FilterAttack",    Kind::knob,        1551, 532, 0, 0, "ATTACK", knobStrip },
        { "FilterDecay",     Kind::knob,        1662, 532, 0, 0, "DECAY", knobStrip },
        { "FilterSustain",   Kind::knob,        1774, 532, 0, 0, "SUSTAIN", knobStrip },
        { "FilterRelease",   Kind::knob,        1885, 532, 0, 0, "RELEASE", knobStrip },
        { "UnisonMode",      Kind::display,     1996, 109, 0, 0, "UNISON", "displays/tarnovex3_display_unison_mode.png" },
        { "UnisonDetune",    Kind::knob,        1996, 250, 0, 0, "DETUNE", knobStrip },
        { "UnisonSpread",    Kind::knob,        1996, 391, 0, 0, "SPREAD", knobStrip },
        { "GlideSpread",     Kind::switchStrip, 1950, 521, 0, 0, "GLIDE SPREAD", "buttons/off-mild-wild-button.png" },
        { "FilterEnvSource", Kind::switchStrip, 1391, 450, 0, 0, "", "buttons/env_1_2_button.png" },
    };
    // VOICING starts at 1942, two pixels after the row labels end (1500 + 440 = 1940), so longer
    // labels would run into it.
    inline constexpr Section envSections[] = { { "ENVELOPES", 1389, 553 }, { "VOICING", 1942, 111 } };

    // Three pairs on one row, the display on the left and its knob on the right. The captions end
    // at 672 + 59 = 731, well inside the panel, which ends at 783.
    inline constexpr Control expressionControls[] = {
        { "VelocityDest",        Kind::display, 1440, 672, 0, 0, "VELOCITY", "displays/tarnovex3_display_velocity_dest.png" },
        { "VelocityDriveAmount", Kind::knob,    1551, 672, 0, 0, "AMOUNT", knobStrip },
        { "ExpressionDest",      Kind::display, 1662, 672, 0, 0, "EXPRESSION", "displays/tarnovex3_display_expression_dest.png" },
        { "ExpressionDriveAmount", Kind::knob,  1774, 672, 0, 0, "AMOUNT", knobStrip },
        { "PanMode",             Kind::display, 1885, 672, 0, 0, "PAN MODE", "displays/tarnovex3_display_pan_mode.png" },
        { "PanSpread",           Kind::knob,    1996, 672, 0, 0, "PAN SPREAD", knobStrip },
    };

    // ChorusMode starts at y 170, just under the caption of ChorusDepth, which ends at 168. Its
    // frame can be at most 47 high before it reaches the box of ChorusRate, which starts at 250 -
    // 33 = 217.
    inline constexpr Control chorusControls[] = {
        { "ChorusDepth", Kind::knob,        2159, 109, 0, 0, "DEPTH", knobStrip },
        { "ChorusRate",  Kind::knob,        2159, 250, 0, 0, "RATE", knobStrip },
        { "ChorusLevel", Kind::knob,        2159, 391, 0, 0, "LEVEL", knobStrip },
        { "ChorusMode",  Kind::switchStrip, 2113, 170, 0, 0, "", "buttons/chorus_mode_button.png" },
        { "ChorusState", Kind::led,         2105,  33, 0, 0, "", "misc/led.png" },
        { "chorusLock",  Kind::lock,        2198,  33, 0, 0, "", "misc/lock_icon.png" },
    };
    // The title takes what the LED and the lock leave: it runs from 2124 to 2188, between the
    // LED's corner at 2105 and the lock's at 2198.
    inline constexpr Section chorusSections[] = { { "CHORUS", 2124, 64 } };

    // The three buttons start at y 179, the bottom of the knob boxes centred at 109 (109 - 33 +
    // 103), and stand 23 apart, so a frame wider than 23 would reach into the next button.
    inline constexpr Control delayControls[] = {
        { "DelayHighpass",      Kind::knob,   2270, 109, 0, 0, "HIGH PASS", knobStrip },
        { "DelayLowpass",       Kind::knob,   2270, 250, 0, 0, "LOW PASS", knobStrip },
        { "DelayDucking",       Kind::knob,   2270, 391, 0, 0, "DUCKING", knobStrip },
        { "DelayLengthLeft",    Kind::knob,   2380, 109, 0, 0, "TIME L", knobStrip },
        { "DelayLengthRight",   Kind::knob,   2491, 109, 0, 0, "TIME R", knobStrip },
        { "DelayFeedbackLeft",  Kind::knob,   2380, 250, 0, 0, "FEEDBACK L", knobStrip },
        { "DelayFeedbackRight", Kind::knob,   2491, 250, 0, 0, "FEEDBACK R", knobStrip },
        { "DelayMixLeft",       Kind::knob,   2380, 391, 0, 0, "MIX L", knobStrip },
        { "DelayMixRight",      Kind::knob,   2491, 391, 0, 0, "MIX R", knobStrip },
        { "DelaySync",          Kind::button, 2402, 179, 0, 0, "", "buttons/delay_sync_button.png" },
        { "DelayFeedbackMode",  Kind::button, 2425, 179, 0, 0, "", "buttons/delay_crossfeed_button.png" },
        { "DelayLink",          Kind::button, 2448, 179, 0, 0, "", "buttons/delay_link_button.png" },
        { "DelayState",         Kind::led,    2220,  33, 0, 0, "", "misc/led.png" },
        { "delayLock",          Kind::lock,   2519,  34, 0, 0, "", "misc/lock_icon.png" },
    };
    // Ends at 2234 + 285 = 2519, exactly where the lock begins.
    inline constexpr Section delaySections[] = { { "ECHO", 2234, 285 } };

    // The LED and the lock are at y 764, below the lowest captions (672 + 59 = 731), which goes
    // with titleAtBottom being true for this panel.
    inline constexpr Control reverbControls[] = {
        { "ReverbPredelay",  Kind::knob,    2159, 532, 0, 0, "PRE-DELAY", knobStrip },
        { "ReverbSize",      Kind::knob,    2270, 532, 0, 0, "SIZE", knobStrip },
        { "ReverbDecay",     Kind::knob,    2380, 532, 0, 0, "DECAY", knobStrip },
        { "reverbPreset",    Kind::display, 2491, 532, 0, 0, "PRESET", "displays/tarnovex3_display_reverb_preset.png" },
        { "ReverbModFreq",   Kind::knob,    2159, 672, 0, 0, "MOD RATE", knobStrip },
        { "ReverbModDepth",  Kind::knob,    2270, 672, 0, 0, "MOD DEPTH", knobStrip },
        { "ReverbDamping",   Kind::knob,    2380, 672, 0, 0, "DAMPING", knobStrip },
        { "ReverbMix",       Kind::knob,    2491, 672, 0, 0, "MIX", knobStrip },
        { "ReverbState",     Kind::led,     2106, 764, 0, 0, "", "misc/led.png" },
        { "reverbLock",      Kind::lock,    2525, 764, 0, 0, "", "misc/lock_icon.png" },
    };
    inline constexpr Section reverbSections[] = { { "REVERB", 2122, 120 } };

    // The three octave buttons start at y 593, two pixels under the caption of the OCTAVES display
    // (532 + 59 = 591), and stand 25 apart.
    inline constexpr Control arpControls[] = {
        { "Arpeggio",       Kind::display,     329, 391, 0, 0, "ARPEGGIO", "displays/tarnovex3_display_arp_mode.png" },
        { "ArpeggioOrder",  Kind::switchStrip, 280, 450, 0, 0, "", "buttons/arp_mode_button.png" },
        { "ArpeggioOctDir", Kind::display,     329, 532, 0, 0, "OCTAVES", "displays/tarnovex3_display_oct_mode.png" },
        { "ArpeggioOctM1",  Kind::button,      290, 593, 0, 0, "", "buttons/oct_mode_button_-1.png" },
        { "ArpeggioOctP1",  Kind::button,      315, 593, 0, 0, "", "buttons/oct_mode_button_+1.png" },
        { "ArpeggioOctP2",  Kind::button,      340, 593, 0, 0, "", "buttons/oct_mode_button_+2.png" },
        { "ArpeggioRate",   Kind::knob,        329, 672, 0, 0, "RATE", knobStrip },
        { "arpLock",        Kind::lock,        367, 765, 0, 0, "", "misc/lock_icon.png" },
    };
    inline constexpr Section arpSections[] = { { "ARP", 281, 80 } };

    // ChordKey's box is { 510, 666, 85, 62 } and its caption ends at 700 + 59 = 759, six pixels
    // above the lock at 765, so there is little room to move it down.
    inline constexpr Control chordControls[] = {
        { "ChordMemory", Kind::button,  392, 639, 0, 0, "", "buttons/chord_button.png" },
        { "ChordMode",   Kind::button,  392, 683, 0, 0, "", "buttons/chord_mode_button.png" },
        { "ChordKey",    Kind::display, 552, 700, 0, 0, "KEY", "displays/tarnovex3_display_chord_key.png" },
        { "chordLock",   Kind::lock,    585, 765, 0, 0, "", "misc/lock_icon.png" },
    };
    inline constexpr Section chordSections[] = { { "CHORD", 393, 180 } };

    // The wheels carry their own rectangles, with 9 pixels between them (65 + 79 = 144, then 153).
    // MasterOctave at y 1011 clears the caption of Volume, which ends at 940 + 59 = 999.
    inline constexpr Control performanceControls[] = {
        { "Volume",        Kind::knob,        316,  940, 0, 0, "VOLUME", knobStrip },
        { "KeyboardHold",  Kind::button,      276, 1096, 0, 0, "", "buttons/hold_button.png" },
        { "MasterOctave",  Kind::switchStrip, 270, 1011, 0, 0, "", "misc/octave_select_led.png" },
        { "PitchBend",     Kind::wheel,        65,  907, 79, 224, "BEND", "wheels/tarnovex3_wheel_bend.png" },
        { "ModWheelInput", Kind::wheel,       153,  907, 79, 224, "MOD", "wheels/tarnovex3_wheel_mod.png" },
    };

    // The four macros repeat one pattern, 219 apart across and 141 down. From the knob's centre
    // the handle lies at +69, -34 and the value display at +52, +39: macro4 at 2393, 1059 gives
    // 2462, 1025 and 2445, 1098. Keep these offsets when moving a macro.
    inline constexpr Control macroControls[] = {
        { "macro1", Kind::macroKnob,    2174,  918, 0, 0, "MACRO 1", knobStrip },
        { "macro1", Kind::macroHandle,  2243,  884, 50, 50, "", "" },
        { "macro1", Kind::macroDisplay, 2226,  957, 71, 27, "", "displays/tarnovex3_display_macro.png" },
        { "macro2", Kind::macroKnob,    2393,  918, 0, 0, "MACRO 2", knobStrip },
        { "macro2", Kind::macroHandle,  2462,  884, 50, 50, "", "" },
        { "macro2", Kind::macroDisplay, 2445,  957, 71, 27, "", "displays/tarnovex3_display_macro.png" },
        { "macro3", Kind::macroKnob,    2174, 1059, 0, 0, "MACRO 3", knobStrip },
        { "macro3", Kind::macroHandle,  2243, 1025, 50, 50, "", "" },
        { "macro3", Kind::macroDisplay, 2226, 1098, 71, 27, "", "displays/tarnovex3_display_macro.png" },
        { "macro4", Kind::macroKnob,    2393, 1059, 0, 0, "MACRO 4", knobStrip },
        { "macro4", Kind::macroHandle,  2462, 1025, 50, 50, "", "" },
        { "macro4", Kind::macroDisplay, 2445, 1098, 71, 27, "", "displays/tarnovex3_display_macro.png" },
    };

    // The on-screen keyboard's rectangle; its keys are drawn by the keyboard itself.
    inline constexpr Box keyboard { 432, 833, 1643, 361 };
    // This count follows from the two notes below: 48 to 96, both included, is four octaves and
    // the closing C, so 4 x 7 + 1 = 29 white keys among 49 keys. Change the three together. Equal
    // white keys over 1643 pixels come to about 56.7 each, not a whole number.
    constexpr int keyboardWhiteKeys = 29;
    constexpr int keyboardLowestNote = 48;
    constexpr int keyboardHighestNote = 96;

    // The plate with the wordmark, in the free column beside the oscillators.
    inline constexpr Box wordmarkPlate { 277, 29, 103, 306 };

    // Takes the array by reference, so the length is part of its type and a plain pointer does not
    // compile. The counts in panels thus follow when rows are added or removed: arpControls has
    // eight rows and gives 8.
    template <typename T, unsigned long n> constexpr int countOf (const T (&)[n]) noexcept { return (int) n; }

    // The thirteen panels, in the order the panel component builds them.
    inline constexpr Panel panels[] = {
        { "Osc",           { 56, 29, 215, 746 },    oscControls, countOf (oscControls), oscSections, countOf (oscSections), false },
        { "Mod_Glide_Mix", { 384, 29, 331, 586 },   modGlideMixControls, countOf (modGlideMixControls), modGlideMixSections, countOf (modGlideMixSections), false },
        { "Aux_Pitch_Mod", { 721, 29, 218, 755 },   auxPitchModControls, countOf (auxPitchModControls), auxPitchModSections, countOf (auxPitchModSections), false },
        { "Filter_LFO",    { 942, 29, 447, 754 },   filterLfoControls, countOf (filterLfoControls), filterLfoSections, countOf (filterLfoSections), false },
        { "Env",           { 1389, 29, 664, 587 },  envControls, countOf (envControls), envSections, countOf (envSections), false },
        { "Expression",    { 1390, 620, 661, 163 }, expressionControls, countOf (expressionControls), nullptr, 0, false },
        { "Delay",         { 2217, 32, 329, 444 },  delayControls, countOf (delayControls), delaySections, countOf (delaySections), false },
        { "Chorus",        { 2103, 31, 110, 445 },  chorusControls, countOf (chorusControls), chorusSections, countOf (chorusSections), false },
        { "Arp",           { 275, 339, 107, 445 },  arpControls, countOf (arpControls), arpSections, countOf (arpSections), true },
        { "Chord",         { 387, 621, 217, 164 },  chordControls, countOf (chordControls), chordSections, countOf (chordSections), true },
        { "Reverb",        { 2104, 477, 447, 305 }, reverbControls, countOf (reverbControls), reverbSections, countOf (reverbSections), true },
        { "Macro",         { 2101, 866, 446, 282 }, macroControls, countOf (macroControls), nullptr, 0, false },
        { "Performance",   { 48, 863, 356, 287 },   performanceControls, countOf (performanceControls), nullptr, 0, false },
    };

    // The panels from back to front as the instrument area stacks them; the keyboard
    // lies in front of them all.
    inline constexpr const char* backToFront[] = { "Chorus", "Reverb", "Delay", "Osc", "Arp", "Chord", "Mod_Glide_Mix",
                                                   "Aux_Pitch_Mod", "Filter_LFO", "Env", "Expression", "Macro", "Performance" };

    // The panel of that name, or null.
    constexpr const Panel* findPanel (std::string_view name) noexcept
    {
        // The string_view on the left makes this a comparison of characters, not of pointers. The
        // match is exact, case included: "Env" gives &panels[4], "env" gives null. Names in
        // backToFront must be spelled as in panels to be found here.
        for (const auto& panel : panels)
            if (name == panel.name)
                return &panel;
        // No panel matched, so callers must test the result before using it.
        return nullptr;
    }

    // A knob's or display's box about its centre; the row's own rectangle for the kinds
    // placed by one. Switches, buttons, LEDs and locks take their image's size, which
    // the table does not hold: for them this is the corner with no size.
    constexpr Box areaOf (const Control& c) noexcept
    {
        // There is no default case, so a compiler that warns about unhandled enumerators can point
        // to a kind left out here.
        switch (c.kind)
        {
            case Kind::knob:
            // PulseWidth1 at 107, 250 gives { 62, 217, 90, 103 }. The box reaches further down
            // than up and so takes in the caption, which runs from y 287 to 309 while the box ends
            // at 320.
            case Kind::macroKnob:   return knobArea (c.x, c.y);
            case Kind::display:     return displayArea (c.x, c.y);
            case Kind::switchStrip:
            case Kind::button:
            case Kind::led:
            // DelaySync gives { 2402, 179, 0, 0 }. A caller that needs the real extent has to add
            // the size of one image frame itself.
            case Kind::lock:        return { c.x, c.y, 0, 0 };
            case Kind::waveEdit:
            case Kind::wheel:
            case Kind::macroHandle:
            case Kind::macroDisplay: break;
        }
        // The edit button of Osc1Waveform comes back as written, { 63, 171, 88, 29 }; a rectangle
        // row left at 0, 0 would give an empty box.
        return { c.x, c.y, c.width, c.height };
    }
}
