/*
 * Paints the instrument editor's pictures in code and leaves them in an ImageSet keyed by image
 * path. drawInstrumentArt runs the group painters in turn; for the control strips each hands a
 * path and a frame painter to addStrip, which takes frame count and size from the manifest and has
 * renderStrip produce the strip. Within a painter the frame number selects the state to draw, and
 * frameBounds supplies the same manifest size as the drawing area. The background takes another
 * route: it is one opaque picture whose size and layout come from PanelPositions. The captions
 * need Fonts loaded beforehand, and a path the manifest lacks ends the run with an exception.
 */
#include "ArtGen.h"
#include "Manifest.h"

#include "Editor/PanelPositions.h"

#include <cmath>
#include <stdexcept>

namespace art
{
namespace
{
    using juce::Colour;
    using juce::Graphics;
    using juce::Rectangle;
    using Point = juce::Point<float>;

    //==============================================================================
    void drawKnobs (ImageSet& images)
    {
        // Both strips turn around this one point, so a frame of the pointer strip lands exactly on
        // the same frame of the knob strip. capRegion repeats the figures 45 and 33 as integers;
        // change them together.
        const Point centre { 45.0f, 33.0f };
        // The region reaches 22 px either way from the centre, x 23 to 67 and y 11 to 55. The
        // cap's radius of 20.4 leaves 1.6 px of room for soft edges; a larger cap needs a larger
        // region, because the rest of the frame stays transparent.
        const auto capRegion = [] (int) { return Rectangle<int> (45 - 22, 33 - 22, 44, 44); };

        addStrip (images, "3D/knobs/tarnovex3_knob_v4.png", [&] (Graphics& g, int frame)
        {
            // Dividing by 126 maps frame 0 to position 0, frame 63 to 0.5 and frame 126 to 1, so
            // the strip needs 127 frames to cover the full travel. The pointer strip below has to
            // use the same divisor to stay in step.
            drawKnobCap (g, centre, 20.4f, knobAngle ((float) frame / 126.0f));
        }, capRegion);

        // Only the bright tip, drawn over the knob while macros move it.
        addStrip (images, "3D/knobs/knob_pointer.png", [&] (Graphics& g, int frame)
        {
            const auto a = knobAngle ((float) frame / 126.0f);
            // The tip covers the outer part of the pointer, from radius 11.5 to 18.6. It is drawn
            // twice, first 4.4 px wide at 30 % as a glow and then 2.2 px wide in full colour on
            // top.
            const juce::Line<float> tip { onCircle (centre, 11.5f, a), onCircle (centre, 18.6f, a) };
            g.setColour (palette::cyan.withAlpha (0.3f));
            g.drawLine (tip, 4.4f);
            g.setColour (palette::cyan);
            g.drawLine (tip, 2.2f);
        }, capRegion);
    }

    //==============================================================================
    // A wheel seen from the front in its slot: ribs run across it and roll with the
    // value; a light marker line shows where the value stands.
    void drawWheel (Graphics& g, Rectangle<float> bounds, float position, bool centreDetent)
    {
        // Draws one wheel frame from back to front: slot, cylinder, ribs, marker, side shade and,
        // if asked for, the centre marks. The position from 0 to 1 becomes a rotation of -0.8 to
        // +0.8 radians that both ribs and marker follow, so they appear to move as one body.
        drawRecess (g, bounds.reduced (1.0f), 9.0f, Colour (0xff0c0c0c));

        const auto wheel = bounds.reduced (12.0f, 10.0f);
        const auto cy = wheel.getCentreY();
        const auto radius = wheel.getHeight() * 0.5f;

        // The cylinder: dark at the top and bottom where it turns away, lit above the middle.
        juce::ColourGradient body (Colour (0xff0f0f0f), wheel.getX(), wheel.getY(), Colour (0xff0f0f0f),
                                   wheel.getX(), wheel.getBottom(), false);
        body.addColour (0.30, Colour (0xff4a4846));
        body.addColour (0.45, Colour (0xff3a3937));
        body.addColour (0.75, Colour (0xff222120));
        g.setGradientFill (body);
        g.fillRoundedRectangle (wheel, 5.0f);

        // Ribs: evenly spaced in angle, so they bunch towards the edges.
        const auto rotation = (position - 0.5f) * 1.6f;
        // Ribs stand 10 degrees apart. The wheel turns by up to 0.8 radians, about 46 degrees, but
        // since the pattern repeats at each step only the remainder matters: at position 1 the
        // ribs are shifted by about 5.8 degrees.
        const auto step = juce::MathConstants<float>::pi / 18.0f;
        // Forty-one ribs span 200 degrees either way, more than the visible half turn, so no gap
        // opens at an edge whichever sign the fmod remainder has. The surplus is dropped by the
        // angle test below.
        for (int i = -20; i <= 20; ++i)
        {
            const auto a = (float) i * step + std::fmod (rotation, step);
            // Ribs beyond about 87 degrees are left out: there the surface is seen almost edge on,
            // and past 90 degrees the sine would fold them back onto the front.
            if (std::abs (a) >= juce::MathConstants<float>::halfPi * 0.97f)
                continue;

            // Projects the angle onto the flat picture, positive angles upwards. From 0 to 10
            // degrees a rib moves 0.17 of the radius, from 70 to 80 degrees only about 0.05, which
            // gives the round look. The cosine fades the ribs in the same measure.
            const auto y = cy - radius * std::sin (a);
            const auto shade = std::cos (a);
            g.setColour (Colour (0xff080808).withAlpha (0.7f * shade));
            g.fillRect (wheel.getX() + 1.0f, y, wheel.getWidth() - 2.0f, 1.3f);
            g.setColour (juce::Colours::white.withAlpha (0.10f * shade));
            g.fillRect (wheel.getX() + 1.0f, y + 1.3f, wheel.getWidth() - 2.0f, 0.8f);
        }

        // The marker: where the value stands.
        const auto markerAngle = rotation;
        // For positions 0 to 1 the angle stays within 0.8 radians, well inside this limit of about
        // 1.49, so the marker shows in each frame; the test matters only for positions outside
        // that range.
        if (std::abs (markerAngle) < juce::MathConstants<float>::halfPi * 0.95f)
        {
            // At the ends of the travel the marker stands sin 0.8, about 0.72 of the radius, from
            // the middle. Its opacity starts from a floor of 0.45, so it fades far less than the
            // ribs do: at the ends it still has about 0.83.
            const auto y = cy - radius * std::sin (markerAngle);
            const auto shade = 0.45f + 0.55f * std::cos (markerAngle);
            g.setColour (palette::pointer.withAlpha (shade));
            g.fillRoundedRectangle (wheel.getX() + 4.0f, y - 1.8f, wheel.getWidth() - 8.0f, 3.6f, 1.5f);
        }

        // Side edges of the slot throw a little shade onto the wheel.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), wheel.getX(), cy,
                                                 juce::Colours::transparentBlack, wheel.getX() + 8.0f, cy, false));
        // The side shade goes on after ribs and marker so that it darkens them too; painted
        // earlier, they would run at full strength right up to the slot's edge.
        g.fillRect (wheel);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), wheel.getRight(), cy,
                                                 juce::Colours::transparentBlack, wheel.getRight() - 8.0f, cy, false));
        g.fillRect (wheel);

        if (centreDetent)
        {
            // The two marks sit at mid height on the slot's left and right borders. The wheel is
            // inset equally at top and bottom, so the marker lies level with them at position 0.5.
            g.setColour (palette::captionDim);
            g.fillRect (bounds.getX() + 3.0f, bounds.getCentreY() - 0.75f, 5.0f, 1.5f);
            g.fillRect (bounds.getRight() - 8.0f, bounds.getCentreY() - 0.75f, 5.0f, 1.5f);
        }
    }

    void drawWheels (ImageSet& images)
    {
        addStrip (images, "3D/wheels/tarnovex3_wheel_bend.png", [] (Graphics& g, int frame)
        {
            // Frame 63 gives exactly 0.5, so the strip contains a frame in which the marker meets
            // the centre marks. As with the knobs, 127 frames cover the whole travel.
            drawWheel (g, frameBounds ("3D/wheels/tarnovex3_wheel_bend.png"), (float) frame / 126.0f, true);
        });
        addStrip (images, "3D/wheels/tarnovex3_wheel_mod.png", [] (Graphics& g, int frame)
        {
            drawWheel (g, frameBounds ("3D/wheels/tarnovex3_wheel_mod.png"), (float) frame / 126.0f, false);
        });
    }

    //==============================================================================
    void drawWhiteKey (Graphics& g, Rectangle<float> b, bool down)
    {
        // The key is inset by 1 px at each side to leave the gap to its neighbours. At the bottom
        // 1 px is left free, or 3 px while pressed, so the lower edge moves up by 2 px.
        auto key = b.reduced (1.0f, 0.0f).withTrimmedBottom (down ? 3.0f : 1.0f);

        // Ivory-grey face, darker when pressed; a lip along the bottom shows the
        // key's front edge, shorter while it is down.
        juce::ColourGradient face (down ? Colour (0xffb9b5ad) : Colour (0xffd9d5cc), key.getX(), key.getY(),
                                   down ? Colour (0xffa9a59d) : Colour (0xffcfcac0), key.getX(), key.getBottom(), false);
        g.setGradientFill (face);
        g.fillRoundedRectangle (key, 3.0f);

        const auto lipHeight = down ? 5.0f : 9.0f;
        // removeFromBottom returns the lip and shortens key by the same height. The face was
        // filled before this at full length, so the lip is painted over its lower end and no seam
        // shows between them.
        auto lip = key.removeFromBottom (lipHeight);
        g.setGradientFill (juce::ColourGradient (down ? Colour (0xff98948c) : Colour (0xffe9e6df), lip.getX(), lip.getY(),
                                                 down ? Colour (0xff7b776f) : Colour (0xffa9a49a), lip.getX(), lip.getBottom(), false));
        g.fillRoundedRectangle (lip, 2.5f);
        g.setColour (Colour (0x33000000));
        g.fillRect (lip.getX(), lip.getY(), lip.getWidth(), 1.0f);

        // The short shadow under the key slip, and the gaps between keys.
        g.setGradientFill (juce::ColourGradient (Colour (0x90000000), b.getX(), 0.0f, Colour (0x00000000), b.getX(),
                                                 down ? 26.0f : 16.0f, false));
        // The slip's shadow fades out over 16 px, or 26 px for a pressed key, which makes that key
        // look deeper. Gradient and height both count from y 0, so the area passed in has to start
        // there, as the one from frameBounds does.
        g.fillRect (b.withHeight (down ? 26.0f : 16.0f));
        g.setColour (Colour (0x55000000));
        // A dark line on the right edge and a light one just inside the left edge separate
        // neighbouring keys. The light line starts at y 16, where the resting key's shadow ends,
        // and stops 14 px above the bottom, clear of the lip.
        g.fillRect (b.getRight() - 1.0f, 0.0f, 1.0f, b.getHeight());
        g.setColour (Colour (0x30ffffff));
        g.fillRect (b.getX() + 1.0f, 16.0f, 1.0f, b.getHeight() - 30.0f);
    }

    void drawBlackKey (Graphics& g, Rectangle<float> b, bool down)
    {
        // Builds the key from a black body, a lighter top surface and a front lip between them.
        // Pressing shortens the body by 2 px and lengthens the top surface, so less of the front
        // is seen.
        const auto key = b.withTrimmedBottom (down ? 2.0f : 0.0f);
        g.setColour (Colour (0xff0b0b0b));
        g.fillRoundedRectangle (key, 2.5f);

        // Trimming 14 px, or 6 px when pressed, leaves the room the lip fills further down.
        auto top = key.reduced (3.0f, 0.0f).withTrimmedBottom (down ? 6.0f : 14.0f);
        g.setGradientFill (juce::ColourGradient (down ? Colour (0xff222222) : Colour (0xff3a3a3a), top.getX(), top.getY(),
                                                 down ? Colour (0xff181818) : Colour (0xff262626), top.getX(), top.getBottom(), false));
        g.fillRoundedRectangle (top, 2.0f);

        // Highlight along the upper-left bevel.
        g.setColour (juce::Colours::white.withAlpha (down ? 0.06f : 0.12f));
        g.fillRect (top.getX(), top.getY() + 10.0f, 1.2f, top.getHeight() - 14.0f);

        // Front lip, catching the light.
        auto lip = Rectangle<float> (key.getX() + 3.0f, top.getBottom(), key.getWidth() - 6.0f, key.getBottom() - top.getBottom() - 2.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a4a4a), lip.getX(), lip.getY(), Colour (0xff1a1a1a),
                                                 lip.getX(), lip.getBottom(), false));
        g.fillRoundedRectangle (lip, 2.0f);

        g.setGradientFill (juce::ColourGradient (Colour (0xa0000000), b.getX(), 0.0f, Colour (0x00000000), b.getX(), 12.0f, false));
        g.fillRect (key.withHeight (12.0f));
    }

    void drawKeys (ImageSet& images)
    {
        // A key's state is a separate image rather than a frame, so the painters ignore the frame
        // number. The path is written twice, once for the strip and once for its bounds; both have
        // to name the same image for the key to fill its frame.
        addStrip (images, "3D/keys/white_key_up.png", [] (Graphics& g, int) { drawWhiteKey (g, frameBounds ("3D/keys/white_key_up.png"), false); });
        addStrip (images, "3D/keys/white_key_down.png", [] (Graphics& g, int) { drawWhiteKey (g, frameBounds ("3D/keys/white_key_down.png"), true); });
        addStrip (images, "3D/keys/black_key_up.png", [] (Graphics& g, int) { drawBlackKey (g, frameBounds ("3D/keys/black_key_up.png"), false); });
        addStrip (images, "3D/keys/black_key_down.png", [] (Graphics& g, int) { drawBlackKey (g, frameBounds ("3D/keys/black_key_down.png"), true); });
    }

    //==============================================================================
    void drawLed (Graphics& g, Point centre, float radius, bool on)
    {
        // Gives the square around the centre for a given radius, so that ring and lens stay
        // concentric.
        const auto circle = [&] (float r) { return Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre); };
        // The ring runs from dark at the upper left to light at the lower right. With the light
        // coming from the upper left this reads as a sunken seat, the reverse of a raised cap.
        g.setGradientFill (juce::ColourGradient (Colour (0xff070707), centre.x - radius, centre.y - radius,
                                                 Colour (0xff4c4a48), centre.x + radius, centre.y + radius, false));
        g.fillEllipse (circle (radius));

        // The lens leaves a ring 1.3 px wide, so the radius has to be larger than 1.3. For the
        // strip in led.png, 6.6 gives a lens of 5.3.
        const auto lens = radius - 1.3f;
        if (on)
        {
            // The last argument makes the gradient radial: the first point is its centre and the
            // second sets how far it reaches. The bright centre is moved to the upper left,
            // towards the light.
            juce::ColourGradient glow (Colour (0xffffb27a), centre.x - lens * 0.3f, centre.y - lens * 0.35f,
                                       palette::accent.darker (0.25f), centre.x + lens, centre.y + lens, true);
            glow.addColour (0.45, palette::accent);
            g.setGradientFill (glow);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (Colour (0xff4a2a1c), centre.x - lens * 0.4f, centre.y - lens * 0.4f,
                                                     Colour (0xff1c110c), centre.x + lens, centre.y + lens, true));
        }
        g.fillEllipse (circle (lens));

        g.setColour (juce::Colours::white.withAlpha (on ? 0.55f : 0.18f));
        // A small reflection in the upper left of the lens, painted in both states and only weaker
        // when off, so an unlit lamp still looks like glass.
        g.fillEllipse (Rectangle<float> (lens * 0.7f, lens * 0.5f).withCentre (centre.translated (-lens * 0.3f, -lens * 0.42f)));
    }

    void drawLock (Graphics& g, Rectangle<float> b, bool locked)
    {
        const auto colour = locked ? palette::accent : palette::unlitText;
        // The upper 7.5 px are kept free for the shackle, and the other sides keep a small margin
        // for the soft edges.
        const auto body = Rectangle<float> (b.getX() + 1.5f, b.getY() + 7.5f, b.getWidth() - 3.0f, b.getHeight() - 8.5f);

        juce::Path shackle;
        const auto sx = body.getX() + 2.5f, sw = body.getWidth() - 5.0f;
        // An open lock has its whole shackle raised by 2.5 px; each height below subtracts this
        // same lift so that the shackle keeps its form.
        const auto lift = locked ? 0.0f : 2.5f;
        shackle.startNewSubPath (sx, body.getY() + 0.5f - lift);
        shackle.lineTo (sx, body.getY() - 2.5f - lift);
        // The arc runs from the left over the top to the right, joined to the leg already drawn.
        // It starts at half the height of its box, which meets the leg's end exactly when sw is 8,
        // that is for an icon 16 px wide; at other widths a straight piece links the two.
        shackle.addArc (sx, body.getY() - 6.5f - lift, sw, sw, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
        // Closed, the right leg goes down half a pixel into the body. Open, it ends 5.5 px above
        // it, and this gap is what tells the two states apart besides the colour.
        if (locked)
            shackle.lineTo (sx + sw, body.getY() + 0.5f);
        else
            shackle.lineTo (sx + sw, body.getY() - 3.0f - lift);

        g.setColour (colour);
        g.strokePath (shackle, juce::PathStrokeType (1.6f));
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.3f), body.getX(), body.getY(), colour.darker (0.5f),
                                                 body.getRight(), body.getBottom(), false));
        // The body is filled after the shackle so that it covers the foot of the legs.
        g.fillRoundedRectangle (body, 1.5f);
        // The keyhole has the same colour value as palette::panel, so it looks like an opening
        // through to the panel; change both together.
        g.setColour (Colour (0xff1f201f));
        g.fillEllipse (Rectangle<float> (2.2f, 2.2f).withCentre (body.getCentre().translated (0.0f, -0.6f)));
        g.fillRect (Rectangle<float> (1.0f, 2.6f).withCentre (body.getCentre().translated (0.0f, 1.2f)));
    }

    void drawOctaveLeds (Graphics& g, Rectangle<float> b, int selected)
    {
        drawCaption (g, "OCTAVE", { b.getX(), b.getY() + 1.0f, b.getWidth(), 20.0f }, 18.0f, palette::caption);
        // The labels stand in frame order, as the frame number arrives here as selected: frame 2
        // lights the middle lamp above 0. A number outside 0 to 4 would light none.
        const juce::StringArray labels { "-2", "-1", "0", "+1", "+2" };
        const auto cell = b.getWidth() / 5.0f;
        for (int i = 0; i < 5; ++i)
        {
            // Lamp and label share the centre of their cell. With a width of 100 the cells are 20
            // wide and their centres lie at 10, 30, 50, 70 and 90.
            const auto cx = b.getX() + cell * ((float) i + 0.5f);
            drawLed (g, { cx, b.getY() + 37.0f }, 6.0f, i == selected);
            drawCaption (g, labels[i], { cx - cell * 0.5f, b.getY() + 50.0f, cell, 22.0f }, 18.0f,
                         i == selected ? palette::caption : palette::captionDim);
        }
    }

    void drawMiscellany (ImageSet& images)
    {
        // The lamp is placed by fixed figures instead of frameBounds: centre 7 and radius 6.6
        // reach from 0.4 to 13.6, which suits a frame of 14 by 14 px.
        addStrip (images, "3D/misc/led.png", [] (Graphics& g, int frame) { drawLed (g, { 7.0f, 7.0f }, 6.6f, frame == 1); });
        addStrip (images, "3D/misc/lock_icon.png", [] (Graphics& g, int frame) { drawLock (g, frameBounds ("3D/misc/lock_icon.png"), frame == 1); });
        addStrip (images, "3D/misc/octave_select_led.png", [] (Graphics& g, int frame)
        {
            drawOctaveLeds (g, frameBounds ("3D/misc/octave_select_led.png"), frame);
        });
    }

    //==============================================================================
    // The small echo buttons carry a symbol rather than a word.
    void drawSymbolButton (Graphics& g, Rectangle<float> b, bool on, const juce::String& symbol)
    {
        // The button is drawn with an empty caption first, and the symbol is then painted over its
        // face.
        drawToggleButton (g, b, {}, on, 14.0f, 3.0f);
        const auto colour = on ? palette::cyan : palette::unlitText;
        // Trimming 4 px from the bottom while on moves the symbol's centre up by 2 px, away from
        // the foot of the face where a lit button glows.
        auto area = b.reduced (4.0f).withTrimmedBottom (on ? 4.0f : 0.0f);
        g.setColour (colour);

        if (symbol == "link")
        {
            const auto c = area.getCentre();
            // Two upright rings, each 11 px high, with centres 8 px apart. They overlap by 3 px
            // and so look like links of a chain.
            g.drawRoundedRectangle (Rectangle<float> (7.0f, 11.0f).withCentre (c.translated (0.0f, -4.0f)), 3.5f, 1.6f);
            g.drawRoundedRectangle (Rectangle<float> (7.0f, 11.0f).withCentre (c.translated (0.0f, 4.0f)), 3.5f, 1.6f);
        }
        else if (symbol == "cross")
        {
            const auto c = area.getCentre();
            juce::Path p;
            p.startNewSubPath (c.x - 5.0f, c.y - 7.0f); p.lineTo (c.x + 5.0f, c.y + 7.0f);
            p.startNewSubPath (c.x + 5.0f, c.y - 7.0f); p.lineTo (c.x - 5.0f, c.y + 7.0f);
            g.strokePath (p, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            // The path is emptied before it is used again, so that the fill below takes in the
            // arrowheads alone. These sit at the lower ends of the two diagonals and show which
            // way the lines cross over.
            p.clear();
            p.addTriangle (c.x + 5.5f, c.y + 7.5f, c.x + 1.5f, c.y + 6.5f, c.x + 4.5f, c.y + 3.5f);
            p.addTriangle (c.x - 5.5f, c.y + 7.5f, c.x - 1.5f, c.y + 6.5f, c.x - 4.5f, c.y + 3.5f);
            g.fillPath (p);
        }
        else // sync: a note
        {
            // This branch also catches any symbol text other than link and cross, so a new symbol
            // needs its own branch or it will appear as a note.
            const auto c = area.getCentre();
            g.fillEllipse (Rectangle<float> (6.0f, 4.6f).withCentre (c.translated (-1.5f, 5.0f)));
            // The stem starts 0.9 px right of the centre and the head reaches to 1.5 px, so the
            // two overlap and join without a gap. The flag starts at the top of the stem.
            g.fillRect (c.x + 0.9f, c.y - 7.0f, 1.5f, 12.0f);
            juce::Path flag;
            flag.startNewSubPath (c.x + 1.6f, c.y - 7.0f);
            flag.quadraticTo (c.x + 3.5f, c.y - 3.0f, c.x + 5.5f, c.y - 2.0f);
            g.strokePath (flag, juce::PathStrokeType (1.4f));
        }
    }

    void drawButtons (ImageSet& images)
    {
        // Each button carries two texts because a state may change the wording: the chord mode
        // reads CLASSIC in frame 0 and STACKED in frame 1. Where the wording stays, the same text
        // is given twice.
        struct Toggle { const char* path; const char* off; const char* on; float text; };
        const Toggle toggles[] = {
            { "3D/buttons/oct_mode_button_-1.png", "-1", "-1", 18.0f },
            { "3D/buttons/oct_mode_button_+1.png", "+1", "+1", 18.0f },
            { "3D/buttons/oct_mode_button_+2.png", "+2", "+2", 18.0f },
            { "3D/buttons/chord_button.png", "CHORD", "CHORD", 18.0f },
            { "3D/buttons/chord_mode_button.png", "CLASSIC", "STACKED", 18.0f },
            { "3D/buttons/hold_button.png", "HOLD", "HOLD", 19.0f },
            { "3D/buttons/retrigger_button.png", "RETRIG", "RETRIG", 18.0f },
            { "3D/buttons/sum-mult-button.png", "SUM", "SUM", 18.0f },
            { "3D/buttons/wt_edit_button_v2.png", "EDIT TABLE", "EDIT TABLE", 16.0f },
            { "3D/buttons/lfo_edit_button_v2.png", "EDIT SHAPE", "EDIT SHAPE", 16.0f },
        };

        // The painter refers to the loop's own entry instead of copying it. That holds because
        // addStrip stores a finished image and not the painter; a painter kept for later would
        // have to copy t.
        for (const auto& t : toggles)
            addStrip (images, t.path, [&] (Graphics& g, int frame)
            {
                drawToggleButton (g, frameBounds (t.path), frame == 1 ? t.on : t.off, frame == 1, t.text);
            });

        struct Segments { const char* path; juce::StringArray labels; float text; };
        // The frame number is passed on as the selected cell, so the order of the labels fixes the
        // order of the frames: in the noise strip, frame 0 lights WHITE and frame 1 PINK. Adding a
        // label also calls for one more frame in the manifest.
        const Segments switches[] = {
            { "3D/buttons/arp_mode_button.png", { "PITCH", "PLAY" }, 18.0f },
            { "3D/buttons/chorus_mode_button.png", { "1", "2", "3", "4" }, 18.0f },
            { "3D/buttons/env_1_2_button.png", { "ENV 1", "ENV 2" }, 18.0f },
            { "3D/buttons/noise_colour_button.png", { "WHITE", "PINK" }, 18.0f },
            { "3D/buttons/off-mild-wild-button.png", { "OFF", "MILD", "WILD" }, 17.0f },
            { "3D/buttons/ringmod_button.png", { "OFF", "HALF", "FULL" }, 17.0f },
            { "3D/buttons/user_wave_lfo_button.png", { "LFO 1", "LFO 2" }, 15.0f },
        };

        for (const auto& s : switches)
            addStrip (images, s.path, [&] (Graphics& g, int frame)
            {
                drawSegmentedSwitch (g, frameBounds (s.path), s.labels, frame, false, s.text);
            });

        const std::pair<const char*, const char*> symbols[] = {
            { "3D/buttons/delay_link_button.png", "link" },
            { "3D/buttons/delay_crossfeed_button.png", "cross" },
            { "3D/buttons/delay_sync_button.png", "sync" },
        };
        // path and symbol are structured bindings caught by reference, which standard C++ allows
        // in a lambda from C++20 on.
        for (const auto& [path, symbol] : symbols)
            addStrip (images, path, [&] (Graphics& g, int frame) { drawSymbolButton (g, frameBounds (path), frame == 1, symbol); });
    }

    //==============================================================================
    void drawDisplayFrame (Graphics& g, Rectangle<float> b, const juce::String& text, const juce::String& unit, bool menuMark)
    {
        // Draws a display from back to front: recess, sheen, optional list mark, then the text. A
        // unit splits the area into a large value above a small caption; without one the value has
        // the whole area to itself.
        drawRecess (g, b.reduced (0.5f), 6.0f, Colour (0xff161716));

        // A faint glass sheen over the upper half.
        auto glass = b.reduced (3.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.045f), glass.getX(), glass.getY(),
                                                 juce::Colours::transparentWhite, glass.getX(), glass.getCentreY(), false));
        g.fillRoundedRectangle (glass.withHeight (glass.getHeight() * 0.5f), 4.0f);

        if (menuMark)
        {
            // The corner that opens the list.
            juce::Path caret;
            // The mark is a triangle 7 px wide with its tip down, 11 px in from the right edge. It
            // is drawn before the text, so a long value passes over it.
            const auto x = b.getRight() - 11.0f, y = b.getY() + 8.0f;
            caret.addTriangle (x - 3.5f, y, x + 3.5f, y, x, y + 3.5f);
            g.setColour (palette::displayText.withAlpha (0.45f));
            g.fillPath (caret);
        }

        auto textArea = b.reduced (7.0f, 6.0f);
        if (unit.isNotEmpty())
        {
            // removeFromTop hands the upper 68 % to the value and leaves the remainder in textArea
            // for the unit. For a display 50 px high, 38 px remain inside the margins: 25.8 go to
            // the value, less 4 at its top, and 12.2 to the unit.
            drawValueText (g, text, textArea.removeFromTop (textArea.getHeight() * 0.68f).withTrimmedTop (4.0f), 22.0f, 12.0f, palette::displayText);
            // The unit moves up 3 px to sit closer to its value. Its minimum height is given
            // explicitly because the default of 12 would not let it shrink at all.
            drawCaption (g, unit, textArea.translated (0.0f, -3.0f), 12.0f, palette::displayText.withAlpha (0.6f), false, 9.0f);
        }
        else
        {
            drawValueText (g, text, textArea.withTrimmedTop (2.0f), 17.0f, 11.0f, palette::displayText);
        }
    }

    void drawDisplays (ImageSet& images, const ValueTexts& texts)
    {
        // Pairs the last part of an image name with the parameter whose value texts fill the
        // strip. The two need not resemble each other: the polyphony display takes its texts from
        // Function.
        struct Display { const char* name; const char* parameter; };
        const Display displays[] = {
            { "arp_mode", "Arpeggio" }, { "oct_mode", "ArpeggioOctDir" }, { "chord_key", "ChordKey" },
            { "velocity_dest", "VelocityDest" }, { "expression_dest", "ExpressionDest" }, { "pan_mode", "PanMode" },
            { "at_dest", "AftertouchDest" }, { "aux_mod_dest", "AuxModDestination" }, { "bend_up_down", "BendRangeUp" },
            { "filter_type", "FilterType" }, { "glide_type", "GlideType" }, { "lfo_1_2_waveform", "LFO1Waveform" },
            { "lfo_sync", "LFO1Sync" }, { "modwheel_dest", "ModWheelDest" }, { "osc_1_2_waveform", "Osc1Waveform" },
            { "polyphony", "Function" }, { "triggering", "Triggering" }, { "unison_mode", "UnisonMode" },
        };

        for (const auto& d : displays)
        {
            const juce::String path = juce::String ("3D/displays/tarnovex3_display_") + d.name + ".png";
            const auto values = texts (d.parameter);
            // Frame n shows value n, so the parameter must have exactly as many texts as the strip
            // has frames. A difference stops the run here, with the path and the count found,
            // before a strip is made whose pictures and values are out of step.
            if (values.size() != entryFor (path).frames)
                throw std::runtime_error ((path + ": the parameter " + d.parameter + " has " + juce::String (values.size())
                                           + " values").toStdString());

            // An empty unit makes drawDisplayFrame use the layout with a single text area; only
            // the bend range gets the split one.
            const juce::String unit = juce::String (d.name) == "bend_up_down" ? "SEMITONES" : "";
            addStrip (images, path, [&] (Graphics& g, int frame)
            {
                drawDisplayFrame (g, frameBounds (path), values[frame], unit, true);
            });
        }

        // The reverb's preset chooser is a setting, not a parameter: its texts are the
        // items of its menu.
        const juce::StringArray presets { "1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)", "5 (Huge)" };
        // The presets are indexed by frame, and no count is checked on this route, so the list and
        // the manifest's frame count for this image have to be kept equal by hand.
        addStrip (images, "3D/displays/tarnovex3_display_reverb_preset.png", [&] (Graphics& g, int frame)
        {
            drawDisplayFrame (g, frameBounds ("3D/displays/tarnovex3_display_reverb_preset.png"),
                              presets[frame], {}, true);
        });

        addStrip (images, "3D/displays/tarnovex3_display_macro.png", [] (Graphics& g, int frame)
        {
            const auto b = frameBounds ("3D/displays/tarnovex3_display_macro.png");
            // The macro display has its own small layout with tighter margins and no list mark.
            // Its text is the frame number itself, so frame 0 reads 0 and frame 64 reads 64.
            drawRecess (g, b.reduced (0.5f), 5.0f, Colour (0xff161716));
            drawValueText (g, juce::String (frame), b.reduced (4.0f, 2.0f).translated (0.0f, 0.5f), 17.0f, 12.0f, palette::displayText);
        });
    }

    //==============================================================================
    // The instrument's background: the window, every panel with its rim, titles and
    // captions, the knobs' shadows and scales, and the beds of wheels and keys.
    void drawPanel (Graphics& g, const PanelPositions::Panel& panel)
    {
        const auto b = Rectangle<float> ((float) panel.bounds.x, (float) panel.bounds.y, (float) panel.bounds.width,
                                         (float) panel.bounds.height);
        // Shadow, rim and face are stacked in this order, each covering the middle of the one
        // before, so that only their borders remain in view.
        drawSoftShadow (g, b, 10.0f, 9.0f, 0.55f, { 2.0f, 4.0f });

        // Rim: a few steps lighter than the panel, brighter on the upper left.
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a4b49), b.getX(), b.getY(), Colour (0xff2a2b2a),
                                                 b.getRight(), b.getBottom(), false));
        g.fillRoundedRectangle (b, 10.0f);

        // The face is 1.5 px smaller on each side and its corner radius 1 px less, which leaves
        // the rim as an even line around it.
        const auto face = b.reduced (1.5f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff232423), face.getX(), face.getY(), Colour (0xff1c1d1c),
                                                 face.getX(), face.getBottom(), false));
        g.fillRoundedRectangle (face, 9.0f);
    }

    void drawEngravedLine (Graphics& g, float x0, float y0, float x1, float y1)
    {
        g.setColour (Colour (0xff121312));
        g.drawLine (x0, y0, x1, y1, 1.2f);
        g.setColour (Colour (0xff343533));
        // The light line lies 1.2 px below a horizontal line or to the right of a vertical one,
        // which makes a groove lit from the upper left. Lines have to be exactly horizontal or
        // vertical: for a slanted one both offsets are zero and the light line would cover the
        // dark one.
        g.drawLine (x0 + (x0 == x1 ? 1.2f : 0.0f), y0 + (y0 == y1 ? 1.2f : 0.0f),
                    x1 + (x0 == x1 ? 1.2f : 0.0f), y1 + (y0 == y1 ? 1.2f : 0.0f), 1.0f);
    }

    void drawSections (Graphics& g, const PanelPositions::Panel& panel)
    {
        const auto& b = panel.bounds;
        for (int i = 0; i < panel.numSections; ++i)
        {
            const auto& s = panel.sections[i];
            // These two panels are picked out by their names; renaming them in the layout would
            // move their titles and add the rules beside them.
            const bool besideLed = juce::String (panel.name) == "Chorus" || juce::String (panel.name) == "Delay";
            // The title band is 26 px high and has three places: 28 px above the panel's lower
            // edge, 2 px above its upper edge for the panels named above, or else 8 px below the
            // upper edge.
            const auto y = panel.titleAtBottom ? (float) b.getBottom() - 28.0f : besideLed ? (float) b.y - 2.0f : (float) b.y + 8.0f;
            const auto area = Rectangle<float> ((float) s.x, y, (float) s.width, 26.0f);
            drawCaption (g, s.title, area, 22.0f, palette::caption);

            if (! panel.titleAtBottom && ! besideLed)
            {
                // Thin rules either side of the title.
                const auto textWidth = Fonts::condensed (22.0f).getStringWidthFloat (juce::String (s.title)) * 1.06f;
                const auto lineY = area.getCentreY() + 0.5f;
                const auto left = area.getCentreX() - textWidth * 0.5f - 8.0f;
                const auto right = area.getCentreX() + textWidth * 0.5f + 8.0f;
                // A rule is drawn only if it would be longer than 10 px. In a section 200 px wide
                // with a title of 100, left lies at 42, so the rule runs from 8 to 42; beside a
                // title of 170 it is left out.
                if (left - 12.0f > area.getX() + 6.0f)
                    drawEngravedLine (g, area.getX() + 8.0f, lineY, left, lineY);
                if (right + 12.0f < area.getRight() - 6.0f)
                    drawEngravedLine (g, right, lineY, area.getRight() - 8.0f, lineY);
            }

            // Between sections, an engraved divider.
            if (i > 0)
                drawEngravedLine (g, (float) s.x, (float) b.y + 14.0f, (float) s.x, (float) b.getBottom() - 14.0f);
        }
    }

    void drawKnobBed (Graphics& g, Point centre, const char* id)
    {
        // The cap's shadow, to the lower right.
        for (int i = 6; i >= 1; --i)
        {
            // Six discs with radii from 27.7 down to 21.7 are laid over each other at 9 % black.
            // The outermost edge gets one layer, while the middle gets all six, about 43 %, which
            // gives a soft border without a blur.
            const auto r = 20.5f + (float) i * 1.2f;
            g.setColour (juce::Colours::black.withAlpha (0.09f));
            g.fillEllipse (Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre.translated (1.6f, 2.6f)));
        }

        // The scale: a faint track over the travel and eleven ticks; the octave knob
        // uses the middle of its travel only, one tick per octave.
        const bool octave = juce::String (id) == "Osc2Octave";
        // The octave knob's six ticks lie 0.124 of the travel apart, at 0.19, 0.314 and so on up
        // to 0.81. Other knobs have eleven ticks, 0.1 apart from 0 to 1.
        const float from = octave ? 0.19f : 0.0f, to = octave ? 0.81f : 1.0f;
        const int ticks = octave ? 6 : 11;

        juce::Path track;
        // The track uses knobAngle just as the cap's pointer does, so scale and pointer agree. The
        // last argument begins a new line instead of joining the arc to an earlier point.
        track.addCentredArc (centre.x, centre.y, 26.5f, 26.5f, 0.0f, knobAngle (from), knobAngle (to), true);
        g.setColour (palette::caption.withAlpha (0.16f));
        g.strokePath (track, juce::PathStrokeType (1.3f));

        for (int i = 0; i < ticks; ++i)
        {
            // Dividing by one less than the number of ticks puts the first exactly on from and the
            // last exactly on to.
            const auto p = from + (to - from) * (float) i / (float) (ticks - 1);
            const bool end = i == 0 || i == ticks - 1;
            // Eleven ticks have a true middle one, number 5 at position 0.5. Six have none, so the
            // octave knob is left out here.
            const bool middle = ! octave && i == ticks / 2;
            const auto a = knobAngle (p);
            g.setColour (palette::caption.withAlpha (end ? 0.7f : middle ? 0.55f : 0.38f));
            // The ticks start at radius 24.5, inside the track at 26.5, and so cross it. Ends and
            // middle reach out to 30.5, the others to 29.
            g.drawLine ({ onCircle (centre, 24.5f, a), onCircle (centre, end || middle ? 30.5f : 29.0f, a) }, end ? 1.6f : 1.2f);
        }
    }

    // A quiet picture of what the envelope panel shapes: attack, decay, sustain,
    // release, drawn as a line over a faint baseline.
    void drawEnvelopeSketch (Graphics& g, Rectangle<float> area)
    {
        // Leaves 10 px free above the curve and 14 px below it, where the stage letters begin.
        // With the area used by the background, top is 86, bottom 172 and the sustain level about
        // 125.
        const auto x = area.getX(), w = area.getWidth(), top = area.getY() + 10.0f, bottom = area.getBottom() - 14.0f;
        const auto sustain = top + (bottom - top) * 0.45f;

        juce::Path shape;
        shape.startNewSubPath (x, bottom);
        shape.quadraticTo (x + w * 0.06f, top + 10.0f, x + w * 0.16f, top);
        shape.quadraticTo (x + w * 0.22f, sustain, x + w * 0.38f, sustain);
        shape.lineTo (x + w * 0.72f, sustain);
        shape.quadraticTo (x + w * 0.78f, bottom - 4.0f, x + w, bottom);

        // The fill works on a copy, because closing the outline itself would make the later stroke
        // run along the baseline and up the side as well.
        juce::Path fill (shape);
        fill.lineTo (x + w, bottom);
        fill.lineTo (x, bottom);
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient (palette::cyan.withAlpha (0.10f), x, top, palette::cyan.withAlpha (0.0f), x, bottom, false));
        g.fillPath (fill);

        g.setColour (Colour (0xff141514));
        g.drawLine (x, bottom + 1.0f, x + w, bottom + 1.0f, 1.0f);
        g.setColour (palette::cyan.withAlpha (0.45f));
        g.strokePath (shape, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const juce::StringArray stages { "A", "D", "S", "R" };
        // Each letter stands in the middle of its stage: the attack covers 0 to 0.16 of the width,
        // the decay 0.16 to 0.38, the sustain 0.38 to 0.72 and the release the rest. Moving a
        // corner of the curve means moving these too.
        const float centres[] = { 0.08f, 0.27f, 0.55f, 0.86f };
        for (int i = 0; i < 4; ++i)
            drawCaption (g, stages[i], { x + w * centres[i] - 20.0f, bottom + 1.0f, 40.0f, 18.0f }, 16.0f, palette::captionDim, true, 10.0f);
    }

    // Faint pictures in the empty corners of three panels: a stack of waveforms under
    // the oscillators, a vibrato over pitch modulation, a resonant low-pass curve under
    // the filter. They say what the panel does without competing with the controls.
    void strokeSketch (Graphics& g, const juce::Path& p)
    {
        // A wide stroke at 6 % under a thin one at 32 % gives the line a weak glow.
        g.setColour (palette::cyan.withAlpha (0.06f));
        g.strokePath (p, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (palette::cyan.withAlpha (0.32f));
        g.strokePath (p, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawWavetableSketch (Graphics& g, Rectangle<float> area)
    {
        const int layers = 7;
        // Counts down from the back layer to the front one, so that nearer waves are painted over
        // farther ones.
        for (int layer = layers - 1; layer >= 0; --layer)
        {
            const auto t = (float) layer / (float) (layers - 1);
            // Back layers move right by up to 22 px, and the width is cut by the same amount, so
            // the rearmost wave ends exactly at the area's right edge.
            const auto x = area.getX() + 22.0f * t, w = area.getWidth() - 22.0f;
            // The base lines spread over the height less 60 px, which leaves 30 px at either end
            // for swings of up to 22. In an area 240 high the seven layers lie 30 px apart.
            const auto base = area.getBottom() - 30.0f - (area.getHeight() - 60.0f) * t;
            juce::Path wave;
            for (int i = 0; i <= 60; ++i)
            {
                const auto u = (float) i / 60.0f;
                // From a sine at the front to a bright saw at the back.
                const auto sine = std::sin (juce::MathConstants<float>::twoPi * u);
                const auto saw = 1.0f - 2.0f * u;
                // Blends the two shapes by depth. In the middle layer t is 0.5; a quarter of the
                // way along, the sine is 1 and the saw 0.5, giving 0.5 + 0.225 = 0.725, or about
                // 16 px above the base line.
                const auto v = (1.0f - t) * sine + t * saw * 0.9f;
                const Point pt { x + u * w, base - v * 22.0f };
                if (i == 0) wave.startNewSubPath (pt); else wave.lineTo (pt);
            }
            g.setColour (palette::cyan.withAlpha (0.12f + 0.30f * (1.0f - t)));
            g.strokePath (wave, juce::PathStrokeType (layer == 0 ? 1.6f : 1.1f));
        }
    }

    void drawVibratoSketch (Graphics& g, Rectangle<float> area)
    {
        const auto cy = area.getCentreY();
        g.setColour (palette::caption.withAlpha (0.12f));
        // A dashed centre line: 4 px drawn, 4 px left free.
        for (float x = area.getX(); x < area.getRight(); x += 8.0f)
            g.fillRect (x, cy - 0.5f, 4.0f, 1.0f);

        juce::Path wave;
        for (int i = 0; i <= 80; ++i)
        {
            const auto u = (float) i / 80.0f;
            // The depth grows from 0.15 and reaches its limit of 1 at u = 0.53, so roughly the
            // second half swings at full height, 30 % of the area's height either way.
            const auto depth = juce::jmin (1.0f, 0.15f + u * 1.6f); // the vibrato fades in
            const Point pt { area.getX() + u * area.getWidth(),
                             cy - depth * area.getHeight() * 0.3f * std::sin (juce::MathConstants<float>::twoPi * 1.75f * u) };
            if (i == 0) wave.startNewSubPath (pt); else wave.lineTo (pt);
        }
        strokeSketch (g, wave);
    }

    void drawFilterSketch (Graphics& g, Rectangle<float> area)
    {
        const auto floor = area.getBottom(), top = area.getY();
        g.setColour (palette::caption.withAlpha (0.12f));
        g.fillRect (area.getX(), floor, area.getWidth(), 1.0f);
        g.fillRect (area.getX(), top + area.getHeight() * 0.45f, area.getWidth(), 1.0f);

        juce::Path curve;
        for (int i = 0; i <= 80; ++i)
        {
            const auto u = (float) i / 80.0f;
            const auto f = u / 0.55f; // cutoff at 55 % of the width
            const auto q = 3.2f;
            // The response of a second-order low-pass with resonance q. At f = 0 it is 1; at the
            // cutoff the first term vanishes and the result is q, 3.2 or about 10 dB. The two
            // terms are never zero together, so the division holds everywhere.
            const auto magnitude = 1.0f / std::sqrt ((1.0f - f * f) * (1.0f - f * f) + (f / q) * (f / q));
            const auto db = juce::jlimit (-40.0f, 12.0f, 20.0f * std::log10 (magnitude));
            // Puts 0 dB at 45 % of the height, on the faint line drawn above, and -40 dB on the
            // floor. In an area 180 high that is 81 px from the top, and the peak of about 10 dB
            // rises 25 px above it.
            const auto y = top + area.getHeight() * 0.45f - db / 40.0f * area.getHeight() * 0.55f;
            const Point pt { area.getX() + u * area.getWidth(), juce::jmin (floor, y) };
            if (i == 0) curve.startNewSubPath (pt); else curve.lineTo (pt);
        }
        strokeSketch (g, curve);
    }

    void drawBackground (ImageSet& images)
    {
        using namespace PanelPositions;

        // Stored directly instead of through addStrip, so the size comes from PanelPositions and
        // the manifest is not consulted. The picture has no alpha, so the painter must cover it
        // completely, which the first fill does. Later parts are painted over earlier ones:
        // panels, then sketches, then titles and control beds.
        images["3D/backgrounds/tarnovex3_background_lfo_sync_screen_version.jpg"] = renderOpaqueImage (instrumentWidth, instrumentHeight, [] (Graphics& g)
        {
            const auto all = Rectangle<float> (0.0f, 0.0f, (float) instrumentWidth, (float) instrumentHeight);
            g.setGradientFill (juce::ColourGradient (Colour (0xff302e2e), 0.0f, 0.0f, Colour (0xff252323), 0.0f, all.getBottom(), false));
            g.fillRect (all);

            // The keybed: cheeks and the key slip around the keys.
            {
                const auto keys = Rectangle<float> ((float) keyboard.x, (float) keyboard.y, (float) keyboard.width, (float) keyboard.height);
                // The bed extends 10 px past the keys at each side, 14 px above them for the slip
                // and 4 px below.
                const auto bed = keys.expanded (10.0f, 0.0f).withTop (keys.getY() - 14.0f).withBottom (keys.getBottom() + 4.0f);
                drawSoftShadow (g, bed, 8.0f, 9.0f, 0.6f, { 2.0f, 4.0f });
                g.setGradientFill (juce::ColourGradient (Colour (0xff3a3b39), bed.getX(), bed.getY(), Colour (0xff1a1b1a),
                                                         bed.getRight(), bed.getBottom(), false));
                g.fillRoundedRectangle (bed, 8.0f);
                g.setColour (Colour (0xff111211));
                g.fillRect (keys.expanded (1.0f, 0.0f).withTop (keys.getY() - 3.0f));
                // A thin felt line under the key slip.
                g.setColour (palette::accent.withAlpha (0.55f));
                // The felt takes the upper half of the 3 px strip that the dark ground leaves
                // above the keys.
                g.fillRect (keys.getX(), keys.getY() - 3.0f, keys.getWidth(), 1.5f);
            }

            // The wordmark in the free column beside the oscillators.
            {
                const auto plate = Rectangle<float> ((float) wordmarkPlate.x, (float) wordmarkPlate.y,
                                                     (float) wordmarkPlate.width, (float) wordmarkPlate.height);
                drawSoftShadow (g, plate, 10.0f, 9.0f, 0.55f, { 2.0f, 4.0f });
                g.setGradientFill (juce::ColourGradient (Colour (0xff4a4b49), plate.getX(), plate.getY(), Colour (0xff2a2b2a),
                                                         plate.getRight(), plate.getBottom(), false));
                g.fillRoundedRectangle (plate, 10.0f);
                g.setGradientFill (juce::ColourGradient (Colour (0xff262726), plate.getX(), plate.getY(), Colour (0xff1c1d1c),
                                                         plate.getRight(), plate.getBottom(), false));
                g.fillRoundedRectangle (plate.reduced (1.5f), 9.0f);

                // Restores the untransformed state at the end of this block. Without it the panels
                // and everything painted after them would be turned as well.
                juce::Graphics::ScopedSaveState save (g);
                g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, plate.getCentreX(), plate.getCentreY()));
                // A rectangle with the plate's sides swapped around the same centre: turned by a
                // quarter, it covers the plate exactly. The text reads upwards, so the top of this
                // rectangle is the plate's left side, and the trims below work across the plate.
                const auto turned = Rectangle<float> (plate.getHeight(), plate.getWidth()).withCentre (plate.getCentre());
                auto word = Fonts::condensed (50.0f, true);
                word.setExtraKerningFactor (0.12f);
                g.setFont (word);
                g.setColour (Colour (0xffe8e2d8));
                const auto wordWidth = word.getStringWidthFloat ("TARNOVEX");
                const auto digitWidth = word.getStringWidthFloat ("3");
                // Word and digit are drawn separately because their colours differ. They are
                // measured with the spacing already set, and the starting point centres both
                // together with the 6 px between them.
                const auto left = turned.getCentreX() - (wordWidth + digitWidth + 6.0f) * 0.5f;
                const auto line = turned.withTrimmedBottom (34.0f);
                // The box is 4 px wider than the measured word, so that rounding does not cut off
                // its last letter.
                g.drawText ("TARNOVEX", line.withX (left).withWidth (wordWidth + 4.0f), juce::Justification::centredLeft, false);
                g.setColour (palette::accent);
                g.drawText ("3", line.withX (left + wordWidth + 6.0f).withWidth (digitWidth + 4.0f), juce::Justification::centredLeft, false);
                auto sub = Fonts::condensed (15.0f, false);
                sub.setExtraKerningFactor (0.28f);
                g.setFont (sub);
                g.setColour (palette::captionDim);
                g.drawText ("WAVETABLE SYNTHESIZER", turned.withTrimmedTop (58.0f).withTrimmedBottom (8.0f), juce::Justification::centred, false);
            }

            // The panels are finished in a loop of their own, because sketches, labels and titles
            // lie on top of them; drawn together with the controls, a later panel's shadow could
            // fall on an earlier panel's contents.
            for (const auto& panel : panels)
                drawPanel (g, panel);

            // The four sketches have fixed places in the background's own pixels. They do not
            // follow the panel table, so they have to be moved by hand when the layout changes.
            drawEnvelopeSketch (g, { 1452.0f, 76.0f, 460.0f, 110.0f });
            drawWavetableSketch (g, { 66.0f, 500.0f, 86.0f, 240.0f });
            drawVibratoSketch (g, { 842.0f, 110.0f, 86.0f, 150.0f });
            drawFilterSketch (g, { 1172.0f, 500.0f, 92.0f, 180.0f });

            for (const auto& label : rowLabels)
            {
                const auto area = Rectangle<float> ((float) label.x, (float) label.y, (float) label.width, 22.0f);
                drawCaption (g, label.text, area, 18.0f, palette::captionDim);
                const auto textWidth = Fonts::condensed (18.0f).getStringWidthFloat (label.text) * 1.06f;
                const auto lineY = area.getCentreY() + 0.5f;
                // The lines run from the label's edges to 10 px from the text. Unlike in
                // drawSections there is no test for room, so a label must be more than 20 px wider
                // than its text.
                drawEngravedLine (g, area.getX(), lineY, area.getCentreX() - textWidth * 0.5f - 10.0f, lineY);
                drawEngravedLine (g, area.getCentreX() + textWidth * 0.5f + 10.0f, lineY, area.getRight(), lineY);
            }

            for (const auto& panel : panels)
            {
                drawSections (g, panel);

                for (int i = 0; i < panel.numControls; ++i)
                {
                    const auto& c = panel.controls[i];
                    const juce::String caption (c.caption);
                    // What the point means depends on the kind: the centre for knobs, the upper
                    // left corner for wheels and macro handles. For displays, displayArea works
                    // out the rectangle from it.
                    const auto cx = (float) c.x, cy = (float) c.y;

                    // Each kind is listed and there is no default, so that a compiler can warn
                    // when a new kind is added. This step paints just what lies beneath a control;
                    // the control's own picture comes from its strip.
                    switch (c.kind)
                    {
                        case Kind::knob:
                        case Kind::macroKnob:
                            drawKnobBed (g, { cx, cy }, c.id);
                            break;

                        case Kind::display:
                        {
                            const auto area = displayArea (c.x, c.y);
                            const auto r = Rectangle<float> ((float) area.x, (float) area.y, (float) area.width, (float) area.height);
                            // The shadow goes to the upper left here, against the default
                            // direction, because a display is set into the panel and its
                            // upper-left lip is the dark one.
                            drawSoftShadow (g, r, 6.0f, 3.0f, 0.35f, { -1.0f, -1.0f });
                            g.setColour (Colour (0xff3c3d3b));
                            g.drawRoundedRectangle (r.expanded (1.5f), 7.0f, 1.0f);
                            break;
                        }

                        case Kind::wheel:
                        {
                            const auto r = Rectangle<float> (cx, cy, (float) c.width, (float) c.height);
                            g.setColour (Colour (0xff121312));
                            g.fillRoundedRectangle (r.expanded (3.0f), 11.0f);
                            g.setColour (Colour (0xff3c3d3b));
                            // The light outline lies just outside the dark surround, so the slot
                            // looks let into the panel.
                            g.drawRoundedRectangle (r.expanded (3.5f), 11.5f, 1.0f);
                            break;
                        }

                        case Kind::macroHandle:
                        {
                            const auto r = Rectangle<float> (cx, cy, (float) c.width, (float) c.height).reduced (6.0f);
                            g.setColour (palette::caption.withAlpha (0.18f));
                            g.drawEllipse (r, 1.2f);
                            break;
                        }

                        // These kinds need nothing beneath them. They leave the switch like the
                        // others and still get their caption below.
                        case Kind::switchStrip:
                        case Kind::button:
                        case Kind::waveEdit:
                        case Kind::led:
                        case Kind::lock:
                        case Kind::macroDisplay:
                            break;
                    }

                    if (caption.isEmpty())
                        continue;

                    // Captions of knobs and displays are centred on the control's x, 55 px either
                    // way. A wheel's caption ends 5 px above it. For the rest x is taken as a left
                    // edge: the area's middle lies at cx + 50, which suits a control about 100 px
                    // wide.
                    Rectangle<float> captionArea;
                    if (c.kind == Kind::knob || c.kind == Kind::macroKnob)
                        captionArea = { cx - 55.0f, cy + (float) knobCaptionOffset, 110.0f, (float) captionHeight };
                    else if (c.kind == Kind::display)
                        captionArea = { cx - 55.0f, cy + (float) displayCaptionOffset, 110.0f, (float) captionHeight };
                    else if (c.kind == Kind::wheel)
                        captionArea = { cx, cy - 27.0f, (float) c.width, 22.0f };
                    else
                        captionArea = { cx - 5.0f, cy + 42.0f, 110.0f, 22.0f };

                    drawCaption (g, caption, captionArea, 18.0f, palette::caption);
                }
            }
        });
    }
}

// Searches the manifest from the start and returns a reference to the entry itself; the first
// match counts. There is no empty result to test for: an unknown path throws with the path in the
// message, so a misspelt name shows up on the first run.
const ArtManifest::Entry& entryFor (const juce::String& path)
{
    for (const auto& e : ArtManifest::entries)
        if (path == e.path)
            return e;
    throw std::runtime_error (("not in the manifest: " + path).toStdString());
}

// The origin is always 0, 0. Painters such as drawWhiteKey count on that where they use plain y
// values.
juce::Rectangle<float> frameBounds (const juce::String& path)
{
    const auto& e = entryFor (path);
    return { 0.0f, 0.0f, (float) e.width, (float) e.height };
}

// Frame count and size come from the manifest alone, so a painter cannot disagree with it about
// them. Adding the same path again replaces the earlier image.
void addStrip (ImageSet& images, const juce::String& path, const FramePainter& paint, const FrameRegion& region)
{
    const auto& e = entryFor (path);
    images[path] = renderStrip (e.frames, e.width, e.height, paint, region);
}

// Fonts::load has to succeed before this call, since captions are measured and drawn with these
// typefaces. The groups do not read each other's images, so their order is free. If one throws,
// the images finished until then stay in the set, which is then incomplete.
void drawInstrumentArt (ImageSet& images, const ValueTexts& texts)
{
    drawKnobs (images);
    drawWheels (images);
    drawKeys (images);
    drawMiscellany (images);
    drawButtons (images);
    drawDisplays (images, texts);
    drawBackground (images);
}
}
