/*
 * Paints images at double size and averages them down to their final size, and supplies the shared
 * drawing parts that painters call from within. A painter gets a canvas scaled so that it can work
 * in final-size coordinates; the rendering code stacks the reduced frames into one vertical strip.
 * The larger controls are layered from the smaller parts: a switch or toggle is a recess, then key
 * faces, a lit bar and a caption, in that painting order. Text depends on typefaces held in one
 * shared static object, so the fonts must be loaded before anything with text is drawn, and can be
 * released once drawing is over.
 */
#include "ArtStyle.h"

#include <cmath>
#include <cstdio>

namespace art
{
    namespace
    {
        // Reference-counted handles to the four loaded typefaces; a handle is null before loading,
        // after a failed load and after release.
        struct LoadedFaces
        {
            juce::Typeface::Ptr condensed, condensedBold, body, bodyBold;
        };

        // The single store behind loading, releasing and both font getters, created on first use.
        // It has no locking, which suits single-threaded drawing.
        LoadedFaces& faces()
        {
            static LoadedFaces f;
            return f;
        }

        // Returns null and fills in the error on failure; on success the error text is left as it
        // was, so an earlier failure's message survives. An empty file counts as unreadable.
        juce::Typeface::Ptr loadFace (const juce::File& file, juce::String& error)
        {
            juce::MemoryBlock data;
            if (! file.loadFileAsData (data) || data.getSize() == 0)
            {
                error = "cannot read the font " + file.getFullPathName();
                return {};
            }

            // The typeface is built from the file's bytes, so the font need not be installed on
            // the system. Bytes that are not a usable font give null.
            auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
            if (face == nullptr)
                error = "cannot use the font " + file.getFullPathName();
            return face;
        }

        // Sum of a 2 x 2 block of premultiplied pixels, one channel at a time.
        void reduceInto (const juce::Image& big, juce::Image& target, int targetX, int targetY)
        {
            const juce::Image::BitmapData src (big, juce::Image::BitmapData::readOnly);
            // A window onto just the target rectangle, so x and y below count from that
            // rectangle's corner and the rest of the strip stays untouched.
            juce::Image::BitmapData dst (target, targetX, targetY, big.getWidth() / 2, big.getHeight() / 2,
                                         juce::Image::BitmapData::writeOnly);
            // Bytes are averaged by position, so both images need the same pixel format;
            // renderStrip creates them with one format.
            jassert (src.pixelStride == dst.pixelStride);
            const int stride = src.pixelStride;

            for (int y = 0; y < dst.height; ++y)
            {
                // Target row y comes from source rows 2y and 2y + 1. The source is exactly twice
                // the target's height, so the second row exists.
                const auto* row0 = src.getLinePointer (2 * y);
                const auto* row1 = src.getLinePointer (2 * y + 1);
                auto* out = dst.getLinePointer (y);

                for (int x = 0; x < dst.width; ++x)
                {
                    const auto* a = row0 + 2 * stride * x;
                    const auto* b = row1 + 2 * stride * x;
                    // The + 2 rounds to nearest: 255, 255, 0, 0 gives 512 / 4 = 128. Four times
                    // 255 gives 1022 / 4 = 255, so the cast can't overflow. Averaging
                    // premultiplied values keeps transparent pixels from tinting the edges.
                    for (int c = 0; c < stride; ++c)
                        out[stride * x + c] = (juce::uint8) ((a[c] + a[c + stride] + b[c] + b[c + stride] + 2) / 4);
                }
            }
        }

        // The spacing is a fraction of the font height, so letters keep their proportions when a
        // caption shrinks.
        juce::Font withSpacing (juce::Font font, float spacing)
        {
            font.setExtraKerningFactor (spacing);
            return font;
        }
    }

    // Tries the four files even after one fails, so the error names the last one that failed. True
    // only when the four typefaces are there.
    bool Fonts::load (const juce::File& robotoFolder, const juce::File& latoFolder, juce::String& error)
    {
        auto& f = faces();
        f.condensed = loadFace (robotoFolder.getChildFile ("RobotoCondensed-Regular.ttf"), error);
        f.condensedBold = loadFace (robotoFolder.getChildFile ("RobotoCondensed-Bold.ttf"), error);
        f.body = loadFace (latoFolder.getChildFile ("Lato-Regular.ttf"), error);
        f.bodyBold = loadFace (latoFolder.getChildFile ("Lato-Bold.ttf"), error);
        return f.condensed != nullptr && f.condensedBold != nullptr && f.body != nullptr && f.bodyBold != nullptr;
    }

    void Fonts::release()
    {
        // Assigning an empty set drops these references; a Font still alive elsewhere keeps its
        // typeface until it goes too.
        faces() = {};
    }

    juce::Font Fonts::condensed (float height, bool bold)
    {
        // Bold picks a separate typeface file rather than a style flag on the regular one.
        return juce::Font (bold ? faces().condensedBold : faces().condensed).withHeight (height);
    }

    juce::Font Fonts::body (float height, bool bold)
    {
        return juce::Font (bold ? faces().bodyBold : faces().body).withHeight (height);
    }

    //==============================================================================
    juce::Image renderStrip (int frames, int width, int height, const FramePainter& paint, const FrameRegion& region)
    {
        // With an alpha channel, whatever the painter leaves out stays transparent.
        return renderStrip (juce::Image::ARGB, frames, width, height, paint, region);
    }

    // Frame n occupies the rows from n * height on. Frames are rendered one by one on their own
    // canvas, so nothing painted in one can spill into the next.
    juce::Image renderStrip (juce::Image::PixelFormat format, int frames, int width, int height, const FramePainter& paint,
                             const FrameRegion& region)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Reports from its destructor, after the last frame is done. The timing goes to stderr,
        // only when ARTGEN_TIMING is set, and has no effect on the pixels.
        struct Report
        {
            double started; int frames, width, height;
            ~Report()
            {
                if (juce::SystemStats::getEnvironmentVariable ("ARTGEN_TIMING", {}).isNotEmpty())
                    std::fprintf (stderr, "%d x %d x %d: %.0f ms\n", frames, width, height, juce::Time::getMillisecondCounterHiRes() - started);
            }
        } report { started, frames, width, height };

        // Cleared on creation, because skipped frames and the parts outside a region are not
        // written later. A software image keeps the drawing off the platform's native renderer.
        juce::Image strip (format, width, height * frames, true, juce::SoftwareImageType());

        for (int frame = 0; frame < frames; ++frame)
        {
            // The region limits the work to the part of a frame that has content. It is clipped to
            // the frame, since a larger one would write into the neighbouring frames or past the
            // strip. Without a region function the whole frame is drawn.
            auto area = region ? region (frame).getIntersection ({ 0, 0, width, height })
                               : juce::Rectangle<int> (0, 0, width, height);
            // The painter isn't called for such a frame; it stays blank in the strip.
            if (area.isEmpty())
                continue;

            juce::Image big (format, area.getWidth() * 2, area.getHeight() * 2, true, juce::SoftwareImageType());
            {
                // The inner scope ends the Graphics object before the pixels are read back.
                juce::Graphics g (big);
                // Moves the region's corner to the origin first, then doubles. With a region at
                // (8, 2), the painter's point (10, 4) becomes (2, 2) and lands on pixel (4, 4).
                g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (2.0f));
                paint (g, frame);
            }
            // For frame 3 of height 40 with a region starting at y = 5, the target row is 3 * 40 +
            // 5 = 125.
            reduceInto (big, strip, area.getX(), frame * height + area.getY());
        }

        return strip;
    }

    juce::Image renderImage (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        return renderStrip (1, width, height, [&] (juce::Graphics& g, int) { paint (g); });
    }

    juce::Image renderOpaqueImage (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        // Without alpha the canvas starts black, so the painter should cover the full area. The
        // empty region means the whole image.
        return renderStrip (juce::Image::RGB, 1, width, height, [&] (juce::Graphics& g, int) { paint (g); }, {});
    }

    //==============================================================================
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                      juce::Colour colour, bool bold, float minimumHeight)
    {
        const auto upper = text.toUpperCase();
        auto font = withSpacing (Fonts::condensed (height, bold), 0.06f);

        // Shrinks in half-unit steps, measuring with the spacing included: from 10 with a minimum
        // of 9 it tries 10, 9.5 and 9. At the minimum it stops, even if the text is still too
        // wide.
        while (font.getHeight() > minimumHeight && font.getStringWidthFloat (upper) > area.getWidth())
            font = withSpacing (Fonts::condensed (font.getHeight() - 0.5f, bold), 0.06f);

        g.setColour (colour);
        g.setFont (font);
        g.drawText (upper, area, juce::Justification::centred, false);
    }

    // At a given size one line is tried first, then two, and only then a smaller size, so two
    // larger lines win over one smaller line.
    void drawValueText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                        float minimumHeight, juce::Colour colour)
    {
        g.setColour (colour);

        for (float h = height; h >= minimumHeight; h -= 0.5f)
        {
            auto font = Fonts::body (h, true);
            if (font.getStringWidthFloat (text) <= area.getWidth())
            {
                g.setFont (font);
                g.drawText (text, area, juce::Justification::centred, false);
                return;
            }

            // Two lines, split at the space that balances them best.
            if (2.1f * h > area.getHeight())
                continue;

            // Stays -1 when the text has no space, which rules out the two-line layout.
            int bestSplit = -1;
            float bestWidth = 1.0e9f;
            for (int i = 0; i < text.length(); ++i)
            {
                if (text[i] != ' ')
                    continue;

                // A split is as wide as its wider line; the space itself is dropped. If one split
                // gives lines of 20 and 70 and another 50 and 40, the second wins with 50 against
                // 70. On a tie the earlier split stays.
                const auto w = juce::jmax (font.getStringWidthFloat (text.substring (0, i)),
                                           font.getStringWidthFloat (text.substring (i + 1)));
                if (w < bestWidth)
                {
                    bestWidth = w;
                    bestSplit = i;
                }
            }

            if (bestSplit >= 0 && bestWidth <= area.getWidth())
            {
                g.setFont (font);
                // Two lines at 1.05 times the height need the 2.1 * h tested above: 21 units at a
                // height of 10.
                const auto lineHeight = h * 1.05f;
                auto lines = area.withSizeKeepingCentre (area.getWidth(), 2.0f * lineHeight);
                g.drawText (text.substring (0, bestSplit), lines.removeFromTop (lineHeight), juce::Justification::centred, false);
                g.drawText (text.substring (bestSplit + 1), lines, juce::Justification::centred, false);
                return;
            }
        }

        // Still too long: squeeze it horizontally rather than cut it.
        auto font = Fonts::body (minimumHeight, true);
        // The lower bound of 1 avoids dividing by zero for empty text. The cap at 1.0 below keeps
        // short text from being stretched, which matters if the loop never ran because the minimum
        // exceeds the height.
        const auto scale = area.getWidth() / juce::jmax (1.0f, font.getStringWidthFloat (text));
        g.setFont (font.withHorizontalScale (juce::jmin (1.0f, scale)));
        g.drawText (text, area, juce::Justification::centred, false);
    }

    void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float spread, float opacity,
                         juce::Point<float> offset)
    {
        // Concentric rounded rings of falling opacity: a deterministic blur. The
        // casting shape covers the middle, so only the rings around it are filled.
        const int steps = 8;
        // The middle is left unfilled, so the caller must paint its shape over it afterwards, or
        // the hole shows.
        const auto inner = area.reduced (juce::jmin (area.getWidth(), area.getHeight()) * 0.25f);
        for (int i = steps; i >= 1; --i)
        {
            // Runs from 1 at the outermost ring down to 1/8. The rings overlap, so the darkness
            // builds up towards the shape.
            const auto t = (float) i / (float) steps;
            const auto grow = spread * t;
            juce::Path ring;
            ring.addRoundedRectangle (area.translated (offset.x, offset.y).expanded (grow), corner + grow);
            ring.addRectangle (inner);
            // Even-odd filling turns the inner rectangle into a hole.
            ring.setUsingNonZeroWinding (false);
            // With opacity 0.45 the innermost ring gets 0.45 * 0.875 * 0.25, about 0.098, and the
            // outermost almost nothing. The eight alphas add up to roughly 0.875 * opacity.
            g.setColour (juce::Colours::black.withAlpha (opacity * (1.0f - t) * (2.0f / (float) steps) + 0.0001f));
            g.fillPath (ring);
        }
    }

    void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour inside)
    {
        // The lip: light on the lower right, shadow on the upper left.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0b0b0b), area.getX(), area.getY(),
                                                 juce::Colour (0xff4a4947), area.getRight(), area.getBottom(), false));
        g.fillRoundedRectangle (area, corner);

        // The lip was filled over the full area; covering all but 1.2 units of it leaves the
        // visible edge.
        const auto inner = area.reduced (1.2f);
        g.setGradientFill (juce::ColourGradient (inside.darker (0.35f), inner.getX(), inner.getY(),
                                                 inside, inner.getX(), inner.getY() + inner.getHeight() * 0.45f, false));
        // The inner corner is one smaller to follow the outer curve, and is held at zero for
        // corners below 1.
        g.fillRoundedRectangle (inner, juce::jmax (0.0f, corner - 1.0f));

        // Inner shadow along the top edge.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.55f), inner.getX(), inner.getY(),
                                                 juce::Colours::transparentBlack, inner.getX(), inner.getY() + 5.0f, false));
        g.fillRoundedRectangle (inner, juce::jmax (0.0f, corner - 1.0f));
    }

    // The brightness scales the face's two colours only; the rim keeps its own.
    void drawKeyFace (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool pressed, float brightness)
    {
        const auto top = juce::Colour (0xff4b4a48).withMultipliedBrightness (brightness);
        const auto bottom = juce::Colour (0xff2c2b2a).withMultipliedBrightness (brightness);

        // Rim: bright upper-left, dark lower-right (reversed while pressed).
        g.setGradientFill (juce::ColourGradient (pressed ? juce::Colour (0xff111111) : juce::Colour (0xff6c6a66),
                                                 area.getX(), area.getY(),
                                                 pressed ? juce::Colour (0xff3c3b39) : juce::Colour (0xff101010),
                                                 area.getRight(), area.getBottom(), false));
        g.fillRoundedRectangle (area, corner);

        const auto face = area.reduced (1.0f);
        // Pressing swaps the shading: the top becomes the darker end, so the key seems to tilt
        // inward.
        g.setGradientFill (juce::ColourGradient (pressed ? bottom.darker (0.2f) : top, face.getX(), face.getY(),
                                                 pressed ? bottom.brighter (0.05f) : bottom, face.getX(), face.getBottom(), false));
        g.fillRoundedRectangle (face, juce::jmax (0.0f, corner - 1.0f));
    }

    void drawLitBar (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour)
    {
        // Centred, 60 % of the face's width: on a face 50 wide it starts at 10 and is 30 long. It
        // ends 2.5 above the bottom edge, which leaves room for the glow.
        const auto bar = juce::Rectangle<float> (face.getX() + face.getWidth() * 0.2f, face.getBottom() - 4.5f,
                                                 face.getWidth() * 0.6f, 2.0f);
        g.setColour (colour.withAlpha (0.25f));
        g.fillRoundedRectangle (bar.expanded (1.5f, 1.0f), 2.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (bar, 1.0f);
    }

    // Label 0 is the leftmost cell, or the bottom one when vertical, so values rise upwards. A
    // selected index outside the labels lights no cell.
    void drawSegmentedSwitch (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                              int selected, bool vertical, float textHeight)
    {
        drawRecess (g, area, 4.0f, juce::Colour (0xff141514));

        const auto inner = area.reduced (2.0f);
        // At least one cell, so the division below is valid; an empty list gives one blank key.
        const int n = juce::jmax (1, labels.size());
        for (int i = 0; i < n; ++i)
        {
            const auto cellLength = (vertical ? inner.getHeight() : inner.getWidth()) / (float) n;
            // With an inner height of 90 and three labels, vertical cell 0 covers 60 to 90 from
            // the top and cell 2 covers 0 to 30.
            auto cell = vertical ? juce::Rectangle<float> (inner.getX(), inner.getBottom() - cellLength * (float) (i + 1), inner.getWidth(), cellLength)
                                 : juce::Rectangle<float> (inner.getX() + cellLength * (float) i, inner.getY(), cellLength, inner.getHeight());
            cell = cell.reduced (0.75f);
            const bool lit = i == selected;

            drawKeyFace (g, cell, 3.0f, lit, lit ? 1.25f : 1.0f);
            // Short cells have no room for the lit bar: their text and face carry the state.
            const bool withBar = cell.getHeight() >= 30.0f;
            if (lit && withBar)
                drawLitBar (g, cell.reduced (1.0f), palette::cyan);

            auto textArea = cell.reduced (2.0f, 1.0f);
            // Lifts the caption's centre a little, away from the bar.
            if (withBar)
                textArea = textArea.withTrimmedBottom (2.0f);
            drawCaption (g, labels[i], textArea, textHeight, lit ? palette::cyan : palette::unlitText, true, 9.0f);
        }
    }

    void drawToggleButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, bool on,
                           float textHeight, float corner)
    {
        // The recess's corner is one larger than the key's, so the two curves run alongside each
        // other.
        drawRecess (g, area, corner + 1.0f, juce::Colour (0xff141514));
        const auto face = area.reduced (2.0f);
        drawKeyFace (g, face, corner, on, on ? 1.25f : 1.0f);
        if (on && face.getHeight() >= 30.0f)
            drawLitBar (g, face.reduced (1.0f), palette::cyan);

        // Uses the same height limit of 30 as the bar, so the caption moves up only on keys tall
        // enough for one, lit or not; it stays put when the state changes.
        auto textArea = face.reduced (2.0f, 1.0f).withTrimmedBottom (face.getHeight() >= 30.0f ? 2.0f : 0.0f);
        drawCaption (g, caption, textArea, textHeight, on ? palette::cyan : palette::unlitText, true, 9.0f);
    }

    // Clockwise from straight up, in radians, for positions 0 to 1: 0 gives 225 degrees (lower
    // left), 0.5 gives 360 (straight up) and 1 gives 495, the same as 135 (lower right).
    float knobAngle (float position) noexcept
    {
        return juce::degreesToRadians (225.0f + 270.0f * position);
    }

    // Angle 0 is up and angles grow clockwise; the cosine is subtracted because y grows downwards.
    // Around (50, 50) with radius 10, angle 0 gives (50, 40) and a quarter turn gives (60, 50).
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle) noexcept
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    // Paints discs from the largest to the smallest, each leaving a ring of the one before. Only
    // the knurling and the pointer follow the angle; the gradients stay fixed, so the light
    // doesn't turn with the knob.
    void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
    {
        const auto circle = [&] (float r) { return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre); };

        // Skirt with its chamfer: lit on the upper left, dark on the lower right.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6864), centre.x - radius * 0.7f, centre.y - radius * 0.7f,
                                                 juce::Colour (0xff0e0e0e), centre.x + radius * 0.7f, centre.y + radius * 0.7f, false));
        g.fillEllipse (circle (radius));

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff262625), centre.x, centre.y - radius,
                                                 juce::Colour (0xff161616), centre.x, centre.y + radius, false));
        g.fillEllipse (circle (radius - 1.0f));

        // Fine knurling on the skirt: evenly spaced, barely there.
        const auto skirtInner = radius * 0.80f;
        for (int i = 0; i < 36; ++i)
        {
            // 36 lines, 10 degrees apart. Adding the knob's angle makes them turn with the
            // pointer.
            const auto a = juce::MathConstants<float>::twoPi * (float) i / 36.0f + angle;
            g.setColour (juce::Colours::white.withAlpha (0.045f));
            g.drawLine ({ onCircle (centre, skirtInner + 0.6f, a), onCircle (centre, radius - 1.6f, a) }, 0.6f);
        }

        // Top face: a gentle radial gradient with the light up and to the left.
        const auto top = radius * 0.78f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151515), centre.x + top * 0.6f, centre.y + top * 0.6f,
                                                 juce::Colour (0xff5a5855), centre.x - top * 0.7f, centre.y - top * 0.7f, false));
        // Slightly larger than the face drawn next, which leaves a thin 0.8 rim around it.
        g.fillEllipse (circle (top + 0.8f));

        juce::ColourGradient face (juce::Colour (0xff474543), centre.x - top * 0.35f, centre.y - top * 0.45f,
                                   juce::Colour (0xff1d1d1c), centre.x + top * 0.9f, centre.y + top * 0.9f, true);
        face.addColour (0.55, juce::Colour (0xff2f2e2d));
        g.setGradientFill (face);
        g.fillEllipse (circle (top));

        // Pointer: a bright line from near the centre to the rim, with a dark edge so
        // it reads on every background.
        const auto from = onCircle (centre, radius * 0.30f, angle);
        const auto to = onCircle (centre, radius * 0.93f, angle);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // Drawn first and wider, so it shows on both sides of the bright line: at radius 20 it is
        // 3.4 wide against 2.0. The lower bounds keep both lines visible on small knobs.
        g.drawLine ({ from, to }, juce::jmax (1.6f, radius * 0.17f));
        g.setColour (palette::pointer);
        g.drawLine ({ from, to }, juce::jmax (1.0f, radius * 0.1f));
    }
}
