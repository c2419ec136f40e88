#pragma once

// The drawing kit of the artwork generator: palette, fonts, the 2x render-and-reduce
// loop and the few shapes every image is made of (caps, keys, wells, lit cells).
// One light from the upper left throughout: highlights on upper-left edges, shadows
// to the lower right.

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace art
{
    namespace palette
    {
        const juce::Colour window { 0xff2b2929 };
        const juce::Colour panel { 0xff1f201f };
        const juce::Colour rim { 0xff3b3c3a };
        const juce::Colour accent { 0xfffe5000 };
        const juce::Colour cyan { 0xff48f0ef };
        const juce::Colour displayText { 0xfff8ee9b };
        const juce::Colour caption { 0xd9e8e2d8 }; // 85 % opacity
        const juce::Colour captionDim { 0x8ce8e2d8 };
        const juce::Colour unlitText { 0xff9b958c };
        const juce::Colour pointer { 0xfff6f2ea };
    }

    //==============================================================================
    // The typefaces the captions and values are drawn with, read straight from
    // Debian's font files.
    struct Fonts
    {
        // Loads Roboto Condensed and Lato from the given folders; false when a file
        // is missing or unreadable.
        static bool load (const juce::File& robotoFolder, const juce::File& latoFolder, juce::String& error);
        // Lets the typefaces go before the framework shuts down.
        static void release();

        // Captions, titles and button texts: the condensed family in capitals.
        static juce::Font condensed (float height, bool bold = true);
        // Values and body text.
        static juce::Font body (float height, bool bold = false);
    };

    //==============================================================================
    // A frame painter draws one frame in its own design pixels (0, 0, width, height).
    using FramePainter = std::function<void (juce::Graphics&, int frame)>;
    // The part of a frame a painter touches; everything else stays transparent.
    using FrameRegion = std::function<juce::Rectangle<int> (int frame)>;

    // Renders every frame at twice the size and reduces it with a 2 x 2 box filter
    // into a vertical strip, frame 0 on top.
    juce::Image renderStrip (int frames, int width, int height, const FramePainter& paint,
                             const FrameRegion& region = {});

    juce::Image renderStrip (juce::Image::PixelFormat format, int frames, int width, int height, const FramePainter& paint,
                             const FrameRegion& region);

    // An image drawn at twice its size and reduced, as renderStrip with one frame.
    juce::Image renderImage (int width, int height, const std::function<void (juce::Graphics&)>& paint);
    // The same for a picture that covers itself entirely (a background): no alpha.
    juce::Image renderOpaqueImage (int width, int height, const std::function<void (juce::Graphics&)>& paint);

    //==============================================================================
    // Text in capitals with slight letter spacing, centred in the area, shrunk (never
    // below minimumHeight) until it fits on one line.
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                      juce::Colour colour, bool bold = true, float minimumHeight = 12.0f);

    // A value text centred in the area: one line when it fits, else two lines split at
    // the best space, shrinking from height down to minimumHeight; never clipped.
    void drawValueText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                        float minimumHeight, juce::Colour colour);

    // A soft shadow of a rounded rectangle, cast to the lower right.
    void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float spread, float opacity,
                         juce::Point<float> offset = { 1.5f, 2.5f });

    // A window cut into the surface: dark inside, shadowed on its upper-left lip and
    // catching the light on its lower-right lip.
    void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour inside);

    // A raised key face with a 1 px bevel; pressed keys sit lower and darker.
    void drawKeyFace (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool pressed, float brightness = 1.0f);

    // The look of a button's lit state: a cyan glow line at the foot of the face.
    void drawLitBar (juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour);

    // A segmented switch: one cell per position, the selected one pressed and lit.
    void drawSegmentedSwitch (juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& labels,
                              int selected, bool vertical, float textHeight);

    // A two-state button with a caption (or a custom symbol).
    void drawToggleButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, bool on,
                           float textHeight, float corner = 4.0f);

    // A knob cap of the given radius whose pointer stands at angle (radians, 0 up,
    // clockwise), with a fine chamfer and a soft radial shading.
    void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);

    // Angle of a knob's pointer for position 0..1 over its 270 degree travel.
    float knobAngle (float position) noexcept;
    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle) noexcept;
}
