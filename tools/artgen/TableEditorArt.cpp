/*
 * Paints the table editor's pictures: buttons, screen overlays, faders, knob, the backgrounds of
 * its two pages, and the logo. drawTableEditorArt fills the caller's ImageSet, keyed by file path,
 * while the two logo functions return their image directly. Pictures with several states go
 * through addStrip with a lambda that paints one frame from its index; single pictures come from
 * renderImage or renderOpaqueImage. Three strips also pass a function giving a rectangle for a
 * frame. That rectangle has to enclose what the painter draws there, so the geometry of the two
 * must change together.
 */
#include "ArtGen.h"
#include "Manifest.h"

#include <cmath>

namespace art
{
namespace
{
    using juce::Colour;
    using juce::Graphics;
    using juce::Rectangle;
    using Point = juce::Point<float>;

    // The palette's eleven brush shapes, as the generator of the table editor makes them.
    float brushShape (int shape, float t)
    {
        const auto pi = juce::MathConstants<float>::pi;
        // t runs through one period from 0 to 1, and the results stay within -1 to 1. An index
        // outside 0 to 9 ends in the default and gives a flat line, which is how the palette's
        // last cell, index 10, gets its picture.
        switch (shape)
        {
            case 0: return std::sin (2.0f * pi * t);
            case 1: return t < 0.5f ? 1.0f : -1.0f;
            // Three straight pieces that meet at the quarter points: 0 up to 1 at t = 0.25, down
            // through 0 at 0.5 to -1 at 0.75, and back to 0 at the end.
            case 2: return t < 0.25f ? 4.0f * t : t < 0.75f ? 2.0f - 4.0f * t : 4.0f * t - 4.0f;
            case 3: return std::sin (t * 91.0f) * std::cos (t * 37.0f + 1.0f) * 0.9f; // a fixed picture of noise
            case 4: return -1.0f + 2.0f * t;
            case 5: return 1.0f - 2.0f * t;
            // Cases 6 to 9 are quarter sines stretched to the full range. 6 and 9 rise from -1 to
            // 1, 7 and 8 fall from 1 to -1. 6 and 8 move fastest at the start, 7 and 9 at the end:
            // at t = 0.5, case 6 is already at 0.41 and case 9 still at -0.41.
            case 6: return 2.0f * std::sin (0.5f * pi * t) - 1.0f;
            case 7: return 2.0f * std::sin (0.5f * pi + 0.5f * pi * t) - 1.0f;
            case 8: return (std::sin (pi + 0.5f * pi * t) + 1.0f) * 2.0f - 1.0f;
            case 9: return (std::sin (1.5f * pi + 0.5f * pi * t) + 1.0f) * 2.0f - 1.0f;
            default: return 0.0f;
        }
    }

    void drawShape (Graphics& g, Rectangle<float> area, int shape, Colour colour)
    {
        juce::Path p;
        const int n = 96;
        // The loop includes n, so 97 points make 96 segments and the last one lands on the right
        // edge. A jump becomes a steep line one segment wide: the square is 1 at i = 47 and -1 at
        // i = 48.
        for (int i = 0; i <= n; ++i)
        {
            const auto t = (float) i / (float) n;
            // Only the shape's argument is capped at 0.999, which keeps the last sample inside the
            // period; the x position below uses the full t. The rising ramp therefore ends at
            // 0.998 on the right edge.
            const auto v = juce::jlimit (-1.0f, 1.0f, brushShape (shape, juce::jmin (t, 0.999f)));
            // Screen y grows downwards, so the value is subtracted: 1 touches the top of the area,
            // -1 the bottom. The stroke is 2 px wide and reaches 1 px beyond, so callers leave a
            // margin.
            const Point pt { area.getX() + t * area.getWidth(), area.getCentreY() - v * area.getHeight() * 0.5f };
            if (i == 0) p.startNewSubPath (pt); else p.lineTo (pt);
        }
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The cells of the brush palette at its size of 124 x 645.
    Rectangle<float> paletteCell (int index)
    {
        const float w = 124.0f, half = 62.0f;
        // Rows start every 93 px and are 74 high, which leaves 19 px between them. The sixth row
        // is split into two pairs, 37 and 31 high, that touch at y = 502. Cells 4 to 9 lie two to
        // a row; the default, used for index 10, takes the full width again.
        switch (index)
        {
            case 0: case 1: case 2: case 3: return { 0.0f, 93.0f * (float) index, w, 74.0f };
            case 4: return { 0.0f, 372.0f, half, 74.0f };
            case 5: return { half, 372.0f, w - half, 74.0f };
            case 6: return { 0.0f, 465.0f, half, 37.0f };
            case 7: return { half, 465.0f, w - half, 37.0f };
            case 8: return { 0.0f, 502.0f, half, 31.0f };
            case 9: return { half, 502.0f, w - half, 31.0f };
            default: return { 0.0f, 552.0f, w, 74.0f };
        }
    }

    void drawBigKnob (Graphics& g, int frame)
    {
        const Point c { 82.0f, 60.0f };
        // Frames run from 0 to 126, so there are 127 of them and frame 63 is exactly the middle.
        // The lit arc and the cap both take their angle from p, which keeps the end of the arc and
        // the cap in step.
        const auto p = (float) frame / 126.0f;

        // Travel track with the value lit in cyan, then the cap.
        juce::Path track;
        track.addCentredArc (c.x, c.y, 52.0f, 52.0f, 0.0f, knobAngle (0.0f), knobAngle (1.0f), true);
        g.setColour (Colour (0xff111211));
        g.strokePath (track, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // At p = 0 the arc would have no length, so frame 0 shows the bare track.
        if (p > 0.0f)
        {
            juce::Path lit;
            lit.addCentredArc (c.x, c.y, 52.0f, 52.0f, 0.0f, knobAngle (0.0f), knobAngle (p), true);
            // The glow goes down first, 7.5 px wide and faint, and so shows on both sides of the
            // solid 3.5 px line painted over it.
            g.setColour (palette::cyan.withAlpha (0.25f));
            g.strokePath (lit, juce::PathStrokeType (7.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (palette::cyan);
            g.strokePath (lit, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The shadow is built from six discs with radii from 50.8 down to 44.3, shifted right and
        // down. Their 8 % black adds up towards the middle: one disc at the rim, about 39 % where
        // all six overlap. It must come after the track, on which it falls, and before the cap,
        // which covers its centre.
        for (int i = 6; i >= 1; --i)
        {
            const auto r = 43.0f + (float) i * 1.3f;
            g.setColour (juce::Colours::black.withAlpha (0.08f));
            g.fillEllipse (Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c.translated (2.0f, 3.5f)));
        }
        drawKnobCap (g, c, 44.0f, knobAngle (p));
    }

    void drawPointer (Graphics& g, float x)
    {
        // A slim needle with a cyan head over the timeline.
        juce::Path head;
        head.addTriangle (x - 8.0f, 2.0f, x + 8.0f, 2.0f, x, 13.0f);
        g.setColour (palette::cyan.withAlpha (0.25f));
        g.fillRect (x - 3.0f, 2.0f, 6.0f, 36.0f);
        g.setColour (palette::cyan);
        g.fillPath (head);
        // The needle starts at y = 10, above the head's tip at 13, so the two overlap and no gap
        // shows between them.
        g.fillRect (x - 1.0f, 10.0f, 2.0f, 28.0f);
    }

    // Tall enough to hold the key thumbnail drawn in it (rows 12 to 48).
    void drawWindow (Graphics& g, float centreX)
    {
        const auto w = Rectangle<float> (centreX - 54.0f, 1.0f, 108.0f, 50.0f);
        g.setColour (palette::cyan.withAlpha (0.12f));
        g.fillRoundedRectangle (w, 5.0f);
        g.setColour (palette::cyan.withAlpha (0.85f));
        // A stroke is centred on its outline, so pulling the 1.5 px line in by half its width
        // keeps its outer edge on the box.
        g.drawRoundedRectangle (w.reduced (0.75f), 5.0f, 1.5f);
    }

    void drawHeaderButtons (ImageSet& images)
    {
        const std::pair<const char*, const char*> pages[] = {
            { "Wavetable-3D/buttons/button-page-selection-osc1.png", "OSC 1" },
            { "Wavetable-3D/buttons/button-page-selection-osc2.png", "OSC 2" },
            { "Wavetable-3D/buttons/button-page-selection-lfo1.png", "LFO 1" },
            { "Wavetable-3D/buttons/button-page-selection-lfo2.png", "LFO 2" },
            { "Wavetable-3D/buttons/button-save.png", "SAVE" },
            { "Wavetable-3D/buttons/button-revert.png", "REVERT" },
            { "Wavetable-3D/buttons/button-get-osc1.png", "GET OSC 1" },
            { "Wavetable-3D/buttons/button-get-osc2.png", "GET OSC 2" },
            { "Wavetable-3D/buttons/button-get-lfo1.png", "GET LFO 1" },
            { "Wavetable-3D/buttons/button-get-lfo2.png", "GET LFO 2" },
        };

        // Structured bindings are copied into named captures because a lambda cannot portably
        // capture them directly before C++20. The copies are pointers to string literals, so they
        // stay valid after the array is gone.
        for (const auto& [path, text] : pages)
            addStrip (images, path, [path = path, text = text] (Graphics& g, int frame)
            {
                drawToggleButton (g, frameBounds (path).reduced (3.0f), text, frame == 1, 24.0f, 6.0f);
            });

        addStrip (images, "Wavetable-3D/buttons/button-morph-mode.png", [] (Graphics& g, int frame)
        {
            // The order is reversed here: frame 0 passes index 1, CROSSFADE, and the other frame
            // passes index 0, SPECTRAL. The switches in drawScreenParts pass their frame number
            // unchanged.
            drawSegmentedSwitch (g, frameBounds ("Wavetable-3D/buttons/button-morph-mode.png").reduced (2.0f),
                                 { "SPECTRAL", "CROSSFADE" }, frame == 0 ? 1 : 0, true, 18.0f);
        });

        addStrip (images, "Wavetable-3D/buttons/button-waveform.png", [] (Graphics& g, int frame)
        {
            // Each frame holds the whole palette, with the cell whose index equals the frame
            // number lit.
            for (int i = 0; i < 11; ++i)
            {
                const auto cell = paletteCell (i).reduced (1.5f);
                const bool lit = i == frame;
                drawKeyFace (g, cell, 5.0f, lit, lit ? 1.2f : 1.0f);
                if (lit)
                {
                    g.setColour (palette::cyan.withAlpha (0.8f));
                    g.drawRoundedRectangle (cell.reduced (1.0f), 5.0f, 1.5f);
                }
                // The inset is a share of the cell, so the curve scales with it: a full cell of
                // 121 x 71 after its margin leaves about 82 x 40 for the curve, and a small one of
                // 59 x 28 leaves about 40 x 16.
                drawShape (g, cell.reduced (cell.getWidth() * 0.16f, cell.getHeight() * 0.22f), i,
                           lit ? palette::cyan : palette::unlitText);
            }
        });
    }

    void drawScreenParts (ImageSet& images)
    {
        addStrip (images, "Wavetable-3D/screen/2d-3d-buttons.png", [] (Graphics& g, int frame)
        {
            drawSegmentedSwitch (g, frameBounds ("Wavetable-3D/screen/2d-3d-buttons.png"), { "2D", "3D" }, frame, false, 18.0f);
        });

        // The labels are the powers of two that the grid strips below derive from their frame
        // number, so label k and grid frame k must stay paired. The lambdas hold their own copy of
        // the list.
        const juce::StringArray divisions { "1", "2", "4", "8", "16", "32" };
        addStrip (images, "Wavetable-3D/screen/x-division-buttons.png", [divisions] (Graphics& g, int frame)
        {
            drawSegmentedSwitch (g, frameBounds ("Wavetable-3D/screen/x-division-buttons.png"), divisions, frame, false, 17.0f);
        });
        addStrip (images, "Wavetable-3D/screen/y-division-buttons.png", [divisions] (Graphics& g, int frame)
        {
            drawSegmentedSwitch (g, frameBounds ("Wavetable-3D/screen/y-division-buttons.png"), divisions, frame, true, 16.0f);
        });

        // Grid lines: frame k divides the area into 2^k parts; the middle line of the
        // vertical grid (zero) is brighter.
        addStrip (images, "Wavetable-3D/screen/grids-x.png", [] (Graphics& g, int frame)
        {
            const auto b = frameBounds ("Wavetable-3D/screen/grids-x.png");
            // Frame 0 gives one part and no line. Frame 3 gives 8 parts and 7 lines, of which i =
            // 4 passes the test for the middle and gets twice the opacity.
            const int parts = 1 << frame;
            for (int i = 1; i < parts; ++i)
            {
                const auto x = b.getWidth() * (float) i / (float) parts;
                g.setColour (palette::cyan.withAlpha (i * 2 == parts ? 0.22f : 0.11f));
                g.fillRect (x - 0.5f, 0.0f, 1.0f, b.getHeight());
            }
        });
        addStrip (images, "Wavetable-3D/screen/grids-y.png", [] (Graphics& g, int frame)
        {
            const auto b = frameBounds ("Wavetable-3D/screen/grids-y.png");
            const int parts = 1 << frame;
            for (int i = 1; i < parts; ++i)
            {
                const auto y = b.getHeight() * (float) i / (float) parts;
                g.setColour (palette::cyan.withAlpha (i * 2 == parts ? 0.22f : 0.11f));
                g.fillRect (0.0f, y - 0.5f, b.getWidth(), 1.0f);
            }
            // Zero line, always there.
            g.setColour (palette::caption.withAlpha (0.25f));
            // Frame 0 has no division lines, so this line is all it shows.
            g.fillRect (0.0f, b.getCentreY() - 0.5f, b.getWidth(), 1.0f);
        });

        {
            // A bezel 5 px wide around the drawing area, open in the middle.
            images["Wavetable-3D/screen/waveform-editor-frame.png"] = renderImage (1385, 461, [] (Graphics& g)
            {
                const Rectangle<float> outer (0.0f, 0.0f, 1385.0f, 461.0f);
                juce::Path ring;
                ring.addRoundedRectangle (outer, 7.0f);
                ring.addRoundedRectangle (outer.reduced (5.0f), 3.0f);
                // With the even-odd rule the inner rectangle becomes a hole. Under non-zero
                // winding, two outlines running the same way would fill the opening as well.
                ring.setUsingNonZeroWinding (false);
                g.setGradientFill (juce::ColourGradient (Colour (0xff0c0c0c), 0.0f, 0.0f, Colour (0xff4a4947), outer.getRight(),
                                                         outer.getBottom(), false));
                g.fillPath (ring);
                g.setColour (palette::cyan.withAlpha (0.35f));
                g.drawRoundedRectangle (outer.reduced (5.0f), 3.0f, 1.0f);
            });
        }

        for (const auto* path : { "Wavetable-3D/screen/harmonic-fader-blue.png", "Wavetable-3D/screen/harmonic-fader-greyed-out.png" })
        {
            // The path alone decides between the two looks, and the test is case-sensitive, so
            // renaming the file can change its colours.
            const bool blue = juce::String (path).contains ("blue");
            addStrip (images, path, [blue, path] (Graphics& g, int frame)
            {
                const auto b = frameBounds (path).reduced (4.0f, 2.0f);
                drawRecess (g, b, 3.0f, Colour (0xff121312));
                const auto inner = b.reduced (3.0f);
                const auto level = (float) frame / 126.0f;
                // withTop keeps the bottom edge in place, so the bar grows upwards from the
                // bottom: frame 63 of 126 fills half the height.
                const auto fill = inner.withTop (inner.getBottom() - inner.getHeight() * level);
                const auto colour = blue ? palette::cyan : Colour (0xff6a6864);
                // The gradient starts at the top of the fill, not of the fader, so the brightest
                // part follows the level.
                g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.85f), fill.getX(), fill.getY(),
                                                         colour.withAlpha (0.25f), fill.getX(), inner.getBottom(), false));
                g.fillRect (fill);
                g.setColour (blue ? palette::displayText : Colour (0xff9a958c));
                // The mark straddles the level by 1 px each way. It remains visible at frame 0,
                // where the fill has no height, and the 3 px left around the inner area give it
                // room at both ends.
                g.fillRect (inner.getX(), fill.getY() - 1.0f, inner.getWidth(), 2.0f);
            });
        }

        addStrip (images, "Wavetable-3D/screen/position-pointer-fluid-blue.png", [] (Graphics& g, int frame)
        {
            // The 256 positions keep 30 px clear at each end of a width of 1330: frame 0 stands at
            // x = 30, frame 255 at 1300.
            drawPointer (g, 30.0f + (1330.0f - 60.0f) * (float) frame / 255.0f);
        }, [] (int frame)
        {
            // Same formula as in the painter, but cut to a whole pixel, which can put the
            // rectangle up to 1 px too far left. The head reaches 8 px from the centre and the
            // rectangle 12, so the spare 4 px absorb that. At frame 128 the pointer is at 667.5
            // and the rectangle is centred on 667.
            const auto x = 30 + (int) ((1330.0f - 60.0f) * (float) frame / 255.0f);
            return Rectangle<int> (x - 12, 0, 24, 40);
        });

        addStrip (images, "Wavetable-3D/screen/position-window-fluid-blue.png", [] (Graphics& g, int frame)
        {
            // The margin of 58 is half the 116 px rectangle below, so at the last frame, x = 1331,
            // the rectangle ends exactly at 1389. The window itself reaches 54 px either side.
            drawWindow (g, 58.0f + (1389.0f - 116.0f) * (float) frame / 255.0f);
        }, [] (int frame)
        {
            const auto x = 58 + (int) ((1389.0f - 116.0f) * (float) frame / 255.0f);
            return Rectangle<int> (x - 58, 0, 116, 52);
        });

        images["Wavetable-3D/screen/wavetable-position-bar.png"] = renderImage (1344, 15, [] (Graphics& g)
        {
            const Rectangle<float> b (0.0f, 0.0f, 1344.0f, 15.0f);
            // A corner radius of 4.5 is half the height of 9, which makes the ends of the groove
            // round.
            drawRecess (g, b.withSizeKeepingCentre (b.getWidth(), 9.0f), 4.5f, Colour (0xff121312));
            // Seventeen ticks bound 16 steps of about 83 px, with 7 px free at both ends. Every
            // fourth is brighter, the first and last included.
            for (int i = 0; i <= 16; ++i)
            {
                const auto x = 7.0f + (b.getWidth() - 14.0f) * (float) i / 16.0f;
                g.setColour (palette::caption.withAlpha (i % 4 == 0 ? 0.45f : 0.2f));
                g.fillRect (x - 0.5f, 4.0f, 1.0f, 7.0f);
            }
        });

        for (const auto* path : { "Wavetable-3D/screen/Position_Pointer_Plus.png", "Wavetable-3D/screen/Position_Pointer_Minus.png" })
        {
            const bool plus = juce::String (path).contains ("Plus");
            images[path] = renderImage (29, 27, [plus] (Graphics& g)
            {
                const auto c = Point { 14.5f, 13.5f };
                // A 24 px square with a corner radius of 12 is a circle.
                drawKeyFace (g, Rectangle<float> (24.0f, 24.0f).withCentre (c), 12.0f, false);
                g.setColour (palette::cyan);
                g.fillRect (Rectangle<float> (12.0f, 2.4f).withCentre (c));
                // Both pictures share the horizontal bar; the upright one turns the minus into a
                // plus.
                if (plus)
                    g.fillRect (Rectangle<float> (2.4f, 12.0f).withCentre (c));
            });
        }

        // The rectangle is the same for all frames, a square of 124 px around the knob's centre at
        // (82, 60). The widest thing drawn is the glow, with an outer radius of 52 + 3.75 = 55.75
        // px, so the 62 px on each side enclose it. Moving the centre or widening the track in
        // drawBigKnob means changing this too.
        addStrip (images, "Wavetable-3D/waveform-editor-knob.png", [] (Graphics& g, int frame) { drawBigKnob (g, frame); },
             [] (int) { return Rectangle<int> (82 - 62, 60 - 62, 124, 124); });
    }

    void drawTableBackground (ImageSet& images, const char* path, bool oscillatorPage)
    {
        images[path] = renderOpaqueImage (1960, 1130, [oscillatorPage] (Graphics& g)
        {
            const Rectangle<float> all (0.0f, 0.0f, 1960.0f, 1130.0f);
            g.setGradientFill (juce::ColourGradient (Colour (0xff302e2e), 0.0f, 0.0f, Colour (0xff252323), 0.0f, all.getBottom(), false));
            // The whole area is filled before anything else, so no pixel is left unpainted around
            // the plates.
            g.fillRect (all);

            // Each plate is painted as shadow, a lighter shape, then a darker one 1.5 px smaller,
            // which leaves the lighter one showing as a thin bevelled rim.
            const auto plate = [&] (Rectangle<float> r)
            {
                drawSoftShadow (g, r, 10.0f, 9.0f, 0.55f, { 2.0f, 4.0f });
                g.setGradientFill (juce::ColourGradient (Colour (0xff4a4b49), r.getX(), r.getY(), Colour (0xff2a2b2a),
                                                         r.getRight(), r.getBottom(), false));
                g.fillRoundedRectangle (r, 10.0f);
                g.setGradientFill (juce::ColourGradient (Colour (0xff232423), r.getX(), r.getY(), Colour (0xff1c1d1c),
                                                         r.getX(), r.getBottom(), false));
                g.fillRoundedRectangle (r.reduced (1.5f), 9.0f);
            };

            // Header, the left column of knobs, the main screen, and on oscillator
            // pages the brush column, docked at the right edge.
            plate ({ 20.0f, 40.0f, 1900.0f, 112.0f });
            plate ({ 20.0f, 168.0f, 222.0f, 940.0f });
            plate ({ 252.0f, 168.0f, 1488.0f, 940.0f });
            // This plate ends at x = 1990, 30 px beyond the picture, so its right edge and rounded
            // corners are cut off and it seems to run on past the border.
            if (oscillatorPage)
                plate ({ 1790.0f, 160.0f, 200.0f, 948.0f });

            // The name field of the current table.
            drawRecess (g, { 904.0f, 65.0f, 391.0f, 67.0f }, 6.0f, Colour (0xff141514));

            // The screen: timeline and drawing area sit in dark glass.
            drawRecess (g, { 316.0f, 186.0f, 1410.0f, 184.0f }, 6.0f, Colour (0xff121312));
            // The timeline's recess ends at y = 370 and this one starts at 368, so it must be
            // drawn second to cover the 2 px they share.
            drawRecess (g, { 316.0f, 368.0f, 1410.0f, 472.0f }, 6.0f, Colour (0xff101110));

            auto caption = [&] (const char* text, Rectangle<float> area) { drawCaption (g, text, area, 20.0f, palette::caption); };

            {
                auto word = Fonts::condensed (30.0f, true);
                word.setExtraKerningFactor (0.1f);
                g.setFont (word);
                g.setColour (Colour (0xffe8e2d8));
                g.drawText ("TABLE EDITOR", Rectangle<float> (40.0f, 66.0f, 190.0f, 36.0f), juce::Justification::centredLeft, false);
                drawCaption (g, oscillatorPage ? "OSCILLATOR WAVETABLES" : "LFO SHAPES", { 40.0f, 102.0f, 190.0f, 20.0f }, 14.0f,
                             palette::captionDim, false, 10.0f);
            }
            const char* knobNames[3] = { "POSITION", oscillatorPage ? "LFO > TABLE" : "RATE", oscillatorPage ? "OSC MIX" : "INTRO" };
            const float knobY[3] = { 341.0f, 597.0f, 864.0f };
            // Each caption begins 64 px below its entry in knobY, so the first stands at y = 405.
            // Names and heights are matched by index.
            for (int i = 0; i < 3; ++i)
                caption (knobNames[i], { 40.0f, knobY[i] + 64.0f, 168.0f, 24.0f });

            caption ("GRID", { 322.0f, 850.0f, 90.0f, 30.0f });
            caption ("VIEW", { 1520.0f, 850.0f, 90.0f, 30.0f });

            if (oscillatorPage)
            {
                caption ("MORPH", { 1815.0f, 256.0f, 124.0f, 26.0f });
                caption ("BRUSH", { 1815.0f, 302.0f, 124.0f, 26.0f });
                // This recess lies in the lower part of the main plate and ends at y = 1106, 2 px
                // above the plate's own end. LFO pages leave that area plain.
                drawRecess (g, { 318.0f, 892.0f, 1396.0f, 214.0f }, 6.0f, Colour (0xff121312));
            }
        });
    }
}

void drawTableEditorArt (ImageSet& images)
{
    drawHeaderButtons (images);
    drawScreenParts (images);
    // The flag picks the oscillator page with its brush column and its own captions; the call
    // below paints the LFO page.
    drawTableBackground (images, "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg", true);
    drawTableBackground (images, "Wavetable-3D/backgrounds/waveform-editor-background-lfo-cropped.jpg", false);
}

//==============================================================================
namespace
{
    // The maker's mark: "VK" in the condensed face with an orange dot, and the name
    // beside it, both filling the picture's height as far as its width allows; light
    // on transparent, for dark surroundings. Side by side, the name is drawn at two
    // thirds of the mark's height: beneath it, it would get a sixth of the picture
    // and be unreadable wherever the picture is shown small.
    // Centred, or from the left edge (a header's slot, where the text beside it is).
    juce::Image drawLogoBesideName (int width, int height, Colour ink, float nameAlpha, bool centred)
    {
        return renderImage (width, height, [width, height, ink, nameAlpha, centred] (Graphics& g)
        {
            const auto w = (float) width, h = (float) height;
            auto layout = [] (float markHeight)
            {
                auto mark = Fonts::condensed (markHeight, true);
                mark.setExtraKerningFactor (0.04f);
                auto name = Fonts::condensed (markHeight * 0.66f, false);
                name.setExtraKerningFactor (0.12f);
                return std::pair<juce::Font, juce::Font> (mark, name);
            };
            // The widths of the parts, for a mark of a given height.
            auto widths = [&] (float markHeight)
            {
                const auto [mark, name] = layout (markHeight);
                // These shares of the mark's height are repeated where the dot and the name are
                // placed below. If the two sets differ, the row is no longer centred and may
                // outgrow the picture.
                const auto gap = markHeight * 0.04f, dot = markHeight * 0.17f, space = markHeight * 0.22f;
                return mark.getStringWidthFloat ("VK") + gap + dot + space + name.getStringWidthFloat ("VARNEK");
            };
            // As high as the picture, unless the row is then wider than it (less a margin).
            auto markHeight = h;
            const auto room = w * 0.96f;
            // All parts of the row scale with the mark's height, so a single multiplication fits
            // it: a row twice as wide as the room gets half the height. A row that already fits
            // keeps the full height.
            if (const auto full = widths (markHeight); full > room)
                markHeight *= room / full;
            const auto [mark, name] = layout (markHeight);
            const auto x0 = centred ? (w - widths (markHeight)) * 0.5f : markHeight * 0.04f;
            // Zero when the mark fills the picture's height; otherwise the space left over is
            // shared equally above and below.
            const auto top = (h - markHeight) * 0.5f;

            g.setFont (mark);
            g.setColour (ink);
            const auto markWidth = mark.getStringWidthFloat ("VK");
            // The extra 4 px keep rounding from cutting off the last letter. The dot is placed
            // from markWidth, not from this box, so they do not move it.
            g.drawText ("VK", Rectangle<float> (x0, top, markWidth + 4.0f, markHeight), juce::Justification::centredLeft, false);
            g.setColour (palette::accent);
            const auto dot = markHeight * 0.17f;
            // The dot's lower edge, not its centre, sits at 70 % of the mark's height, hence the
            // subtraction of its diameter.
            g.fillEllipse (x0 + markWidth + markHeight * 0.04f, top + markHeight * 0.70f - dot, dot, dot);

            g.setFont (name);
            g.setColour (ink.withAlpha (nameAlpha));
            const auto nameX = x0 + markWidth + markHeight * 0.04f + dot + markHeight * 0.22f;
            // The text is centred vertically in a box 6 % shorter than the mark's, which lifts the
            // name by 3 % of the mark's height, about 2.5 px for a mark 82 px high.
            g.drawText ("VARNEK", Rectangle<float> (nameX, top, w - nameX, markHeight * 0.94f), juce::Justification::centredLeft, false);
        });
    }
}

// Shown in slots about 2.6 times as wide as high (the browser's corner, an alert's,
// the settings dialogue's).
juce::Image drawLargeLogo() { return drawLogoBesideName (400, 152, Colour (0xffe8e2d8), 0.9f, true); }

// The header's slot is wide and low (180 x 41 at the design size): the picture has
// its shape, so the name stands at two thirds of the slot's height.
juce::Image drawHeaderLogo() { return drawLogoBesideName (360, 82, Colour (0xffb3aea6), 0.9f, false); }
}
