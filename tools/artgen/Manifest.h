/*
 * Fixes a compile-time table of image paths and frame geometry, with no functions and no mutable
 * state. Each row is plain data that code including the header can walk in a loop or use in
 * constant expressions. Frame sizes are stored and strip sizes are not, so a reader has to derive
 * the full image height by multiplying. Drawing and checking both depend on these numbers, so a
 * changed row changes what is drawn and what is expected together.
 */
#pragma once

// Every bitmap of the data archive: its entry path, its frame count and the size of
// one frame in pixels. Strips are vertical, lowest value on top, so an image is
// width x (frames * height). The generator draws exactly these; the archive test
// checks the built archive against the same list.
namespace ArtManifest
{
    // An aggregate with no constructor, filled by position, so the order of the fields is part of
    // the table's format. The last three are all int: reordering them, or swapping two numbers in
    // a row, still compiles and silently describes a different image. Numbers left off the end of
    // a row become zero, which gives an image with no area.
    struct Entry
    {
        // Points at a string literal, which lives for the whole program, so nothing has to be
        // copied or freed. Paths are relative and use forward slashes. Hyphens, underscores and
        // capitals vary from row to row, so a path must be copied exactly and not normalised.
        const char* path;
        // Is 1 for a plain image and at least 2 for a strip; the largest here is 256. Counting
        // from zero, frame n starts at pixel row n * height, so frame 3 of a strip with 103-pixel
        // frames starts at row 309, and the last valid index is frames - 1.
        int frames;
        // The same for one frame and for the whole strip, because frames are stacked only
        // downwards.
        int width;
        // Covers one frame, not the file. The 127-frame knob of height 103 is an image 90 x 13081,
        // and the tallest strip, waveform-editor-knob.png, reaches 127 * 258 = 32766 rows.
        int height;
    };

    // Being inline, the array can be defined in a header and still be one object across all source
    // files that include it. Its length comes from the initialiser, so a new row needs no count
    // updated; loop over the array itself or use std::size. The three .jpg rows are single-frame
    // backgrounds, and every multi-frame strip is a .png. No path occurs twice, which keeps one
    // size per archive entry.
    inline constexpr Entry entries[] = {
        // The instrument
        { "3D/backgrounds/tarnovex3_background_lfo_sync_screen_version.jpg", 1, 2600, 1200 },
        { "3D/knobs/tarnovex3_knob_v4.png", 127, 90, 103 },
        { "3D/knobs/knob_pointer.png", 127, 90, 103 },
        { "3D/wheels/tarnovex3_wheel_bend.png", 127, 79, 224 },
        { "3D/wheels/tarnovex3_wheel_mod.png", 127, 79, 224 },
        { "3D/keys/white_key_up.png", 1, 56, 361 },
        { "3D/keys/white_key_down.png", 1, 56, 361 },
        { "3D/keys/black_key_up.png", 1, 35, 238 },
        { "3D/keys/black_key_down.png", 1, 35, 238 },
        { "3D/misc/led.png", 2, 14, 14 },
        { "3D/misc/lock_icon.png", 2, 14, 18 },
        { "3D/misc/octave_select_led.png", 5, 120, 80 },
        { "3D/buttons/arp_mode_button.png", 2, 96, 44 },
        { "3D/buttons/oct_mode_button_-1.png", 2, 24, 40 },
        { "3D/buttons/oct_mode_button_+1.png", 2, 24, 40 },
        { "3D/buttons/oct_mode_button_+2.png", 2, 24, 40 },
        { "3D/buttons/chord_button.png", 2, 110, 40 },
        { "3D/buttons/chord_mode_button.png", 2, 110, 40 },
        { "3D/buttons/hold_button.png", 2, 110, 44 },
        { "3D/buttons/chorus_mode_button.png", 4, 92, 40 },
        { "3D/buttons/delay_link_button.png", 2, 22, 36 },
        { "3D/buttons/delay_crossfeed_button.png", 2, 22, 36 },
        { "3D/buttons/delay_sync_button.png", 2, 22, 36 },
        { "3D/buttons/env_1_2_button.png", 2, 100, 40 },
        { "3D/buttons/retrigger_button.png", 2, 100, 40 },
        { "3D/buttons/noise_colour_button.png", 2, 100, 40 },
        { "3D/buttons/sum-mult-button.png", 2, 100, 40 },
        { "3D/buttons/off-mild-wild-button.png", 3, 100, 40 },
        { "3D/buttons/ringmod_button.png", 3, 100, 40 },
        { "3D/buttons/user_wave_lfo_button.png", 2, 102, 25 },
        { "3D/buttons/wt_edit_button_v2.png", 2, 88, 29 },
        { "3D/buttons/lfo_edit_button_v2.png", 2, 88, 29 },
        { "3D/displays/tarnovex3_display_arp_mode.png", 5, 85, 62 },
        { "3D/displays/tarnovex3_display_oct_mode.png", 4, 85, 62 },
        { "3D/displays/tarnovex3_display_chord_key.png", 49, 85, 62 },
        { "3D/displays/tarnovex3_display_velocity_dest.png", 17, 85, 62 },
        { "3D/displays/tarnovex3_display_expression_dest.png", 13, 85, 62 },
        { "3D/displays/tarnovex3_display_pan_mode.png", 5, 85, 62 },
        { "3D/displays/tarnovex3_display_at_dest.png", 13, 85, 62 },
        { "3D/displays/tarnovex3_display_aux_mod_dest.png", 9, 85, 62 },
        { "3D/displays/tarnovex3_display_bend_up_down.png", 25, 85, 62 },
        { "3D/displays/tarnovex3_display_filter_type.png", 9, 85, 62 },
        { "3D/displays/tarnovex3_display_glide_type.png", 6, 85, 62 },
        { "3D/displays/tarnovex3_display_lfo_1_2_waveform.png", 13, 85, 62 },
        { "3D/displays/tarnovex3_display_lfo_sync.png", 4, 85, 62 },
        { "3D/displays/tarnovex3_display_modwheel_dest.png", 13, 85, 62 },
        { "3D/displays/tarnovex3_display_osc_1_2_waveform.png", 11, 85, 62 },
        { "3D/displays/tarnovex3_display_polyphony.png", 6, 85, 62 },
        { "3D/displays/tarnovex3_display_triggering.png", 5, 85, 62 },
        { "3D/displays/tarnovex3_display_unison_mode.png", 9, 85, 62 },
        { "3D/displays/tarnovex3_display_reverb_preset.png", 5, 85, 62 },
        { "3D/displays/tarnovex3_display_macro.png", 33, 71, 27 },

        // The table editor
        { "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg", 1, 1960, 1130 },
        { "Wavetable-3D/backgrounds/waveform-editor-background-lfo-cropped.jpg", 1, 1960, 1130 },
        { "Wavetable-3D/buttons/button-page-selection-osc1.png", 2, 168, 66 },
        { "Wavetable-3D/buttons/button-page-selection-osc2.png", 2, 168, 66 },
        { "Wavetable-3D/buttons/button-page-selection-lfo1.png", 2, 168, 66 },
        { "Wavetable-3D/buttons/button-page-selection-lfo2.png", 2, 168, 66 },
        { "Wavetable-3D/buttons/button-save.png", 2, 66, 66 },
        { "Wavetable-3D/buttons/button-revert.png", 2, 137, 69 },
        { "Wavetable-3D/buttons/button-get-osc1.png", 2, 166, 69 },
        { "Wavetable-3D/buttons/button-get-osc2.png", 2, 166, 69 },
        { "Wavetable-3D/buttons/button-get-lfo1.png", 2, 166, 69 },
        { "Wavetable-3D/buttons/button-get-lfo2.png", 2, 166, 69 },
        { "Wavetable-3D/buttons/button-morph-mode.png", 2, 124, 85 },
        { "Wavetable-3D/buttons/button-waveform.png", 11, 124, 645 },
        { "Wavetable-3D/screen/2d-3d-buttons.png", 2, 86, 34 },
        { "Wavetable-3D/screen/grids-x.png", 6, 1375, 451 },
        { "Wavetable-3D/screen/grids-y.png", 6, 1375, 451 },
        { "Wavetable-3D/screen/x-division-buttons.png", 6, 251, 34 },
        { "Wavetable-3D/screen/y-division-buttons.png", 6, 43, 195 },
        { "Wavetable-3D/screen/waveform-editor-frame.png", 1, 1385, 461 },
        { "Wavetable-3D/screen/harmonic-fader-blue.png", 127, 27, 178 },
        { "Wavetable-3D/screen/harmonic-fader-greyed-out.png", 127, 27, 178 },
        { "Wavetable-3D/screen/position-pointer-fluid-blue.png", 256, 1330, 40 },
        { "Wavetable-3D/screen/wavetable-position-bar.png", 1, 1344, 15 },
        { "Wavetable-3D/screen/position-window-fluid-blue.png", 256, 1389, 52 },
        { "Wavetable-3D/screen/Position_Pointer_Plus.png", 1, 29, 27 },
        { "Wavetable-3D/screen/Position_Pointer_Minus.png", 1, 29, 27 },
        { "Wavetable-3D/waveform-editor-knob.png", 127, 165, 258 },

        // The maker's logo as the kit's alerts draw it (the product embeds it too)
        { "Logos/VK-logo-white-orange-dot.png", 1, 400, 152 },
    };
}
