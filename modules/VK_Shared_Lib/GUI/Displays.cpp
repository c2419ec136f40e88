/*
 * Draws and handles a value display, its menu-opening variant, an image button and a picture
 * scaled down for the screen. In a display, a press records where the gesture began, a drag or the
 * release turns it into a value clamped to the slider's range, and the change is announced
 * asynchronously. Painting reads that value back, renders it into an off-screen image and lays a
 * glow and the image on the component. The scaled picture keeps its reduced copy between paints
 * and rebuilds it when its source or its on-screen width changes.
 */
#include "Displays.h"

#include <cmath>

namespace varnek::gui
{
    Display::Display()
    {
        // With no text box from the slider, the number shows only through paint.
        setTextBoxStyle (NoTextBox, true, 0, 0);
        setMouseClickGrabsKeyboardFocus (false);
    }

    Display::~Display() = default;

    float Display::getTextHeight()
    {
        return (float) getHeight() * 0.5f;
    }

    void Display::mouseDown (const juce::MouseEvent& e)
    {
        if (! isInteractive)
            return;

        if (dragToChange)
        {
            // The drag is measured from these two values, not from the previous event, so rounding
            // in one step does not add up over a long drag.
            mouseDownPosition = e.position;
            valueAtMouseDown = (float) getValue();
        }
        else
        {
            isClicked = true;
            // The half is a whole number of pixels: with a height of 25 the limit is 12, so y =
            // 11.9 counts as upper and y = 12 as lower.
            clickedUpperHalf = e.position.y < (float) (getHeight() / 2);
        }
    }

    void Display::mouseDrag (const juce::MouseEvent& e)
    {
        if (! isInteractive || ! dragToChange)
            return;

        // Created on the first movement rather than on the press, so a press without a drag never
        // announces a drag to the slider's listeners.
        if (dragNotification == nullptr)
            dragNotification = std::make_unique<juce::Slider::ScopedDragNotification> (*this);

        lastDragPosition = e.position;
        // Up is positive. From 5, moving up 37 pixels gives 8.7, which is clamped and then cut to
        // 8.
        const double raw = (double) valueAtMouseDown + (double) (mouseDownPosition.y - e.position.y) / 10.0;
        const double value = std::trunc (juce::jlimit (getMinimum(), getMaximum(), raw));
        setValue (value, juce::sendNotificationAsync);
        repaint();
    }

    void Display::mouseUp (const juce::MouseEvent&)
    {
        if (isInteractive)
        {
            // The flag is cleared before use, so one press gives at most one step.
            const bool wasClicked = isClicked;
            isClicked = false;

            double value = getValue();
            if (! dragToChange && wasClicked && ! clickStepsDisabled)
                value += clickedUpperHalf ? 1.0 : -1.0;

            // In drag mode this sets the value the drag already reached; in click mode it keeps a
            // step at either end of the range from leaving it.
            setValue (juce::jlimit (getMinimum(), getMaximum(), value), juce::sendNotificationAsync);
            repaint();
        }

        // Outside the test above, so a drag still gets its end notification when the display stops
        // being interactive half-way.
        dragNotification.reset();
    }

    void Display::mouseDoubleClick (const juce::MouseEvent&)
    {
        // Never a reset to a default: a display shows a count or a choice.
        if (isInteractive && dragToChange)
            repaint();
    }

    void Display::paint (juce::Graphics& g)
    {
        if (getWidth() <= 0 || getHeight() <= 0)
            return;

        // A fresh transparent image for each paint follows size, colour and value changes without
        // any invalidation.
        cachedImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);

        {
            juce::Graphics ig (cachedImage);
            ig.fillAll (findColour (juce::Label::backgroundColourId));
            // Kept in the member, so getText returns what the last paint drew.
            text = juce::String (getValue(), 0);
            ig.setFont (font.withHeight (getTextHeight() * textScale));
            ig.setColour (findColour (juce::Label::textColourId));
            ig.drawText (text, getLocalBounds(), juce::Justification::centred, true);
        }

        // Tested only after the image is built, so the text and image are up to date even when
        // nothing is to be drawn.
        if (g.getClipBounds().isEmpty())
            return;

        // The glow goes under the text at 0.3; the effect also lays the image itself
        // at that opacity, so the image is drawn once more at full strength on top,
        // or the display would read at a third of its brightness.
        juce::GlowEffect glow;
        glow.setGlowProperties (glowRadius, glowColour);
        {
            juce::Graphics::ScopedSaveState state (g);
            glow.applyEffect (cachedImage, g, 0.8f, 0.3f);
        }
        g.setOpacity (1.0f);
        g.drawImageAt (cachedImage, 0, 0);
    }

    //==============================================================================
    juce::PopupMenu::Options PopupDisplay::getPopupOptions() const
    {
        const auto mouse = juce::Desktop::getMousePosition();
        // The target is a one-pixel area at the mouse, in screen coordinates, so the menu opens
        // there and not along the display's edge.
        return juce::PopupMenu::Options()
            .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 })
            .withStandardItemHeight ((int) standardItemHeight);
    }

    void PopupDisplay::showPopup (std::function<void (int)> resultCallback)
    {
        // getLookAndFeel walks up the parents and ends at the default look.
        menu.setLookAndFeel (&getLookAndFeel());
        // The menu outlives this call, so the callback moves into the lambda; whatever it captured
        // must still exist when the user chooses. An empty callback is accepted.
        menu.showMenuAsync (getPopupOptions(), [cb = std::move (resultCallback)] (int result)
        {
            if (cb)
                cb (result);
        });
    }

    //==============================================================================
    ImageButton::ImageButton (juce::Image on, juce::Image off) : juce::ImageButton (juce::String())
    {
        setMouseClickGrabsKeyboardFocus (false);
        setToggleImages (std::move (on), std::move (off));
    }

    ImageButton::ImageButton (juce::Image strip) : juce::ImageButton (juce::String())
    {
        setMouseClickGrabsKeyboardFocus (false);
        setImageStrip (std::move (strip));
    }

    void ImageButton::setToggleImages (juce::Image on, juce::Image off)
    {
        onImage = std::move (on);
        offImage = std::move (off);

        // White at zero alpha lays no tint over the images, and the final 0.0f makes transparent
        // pixels clickable too.
        const juce::Colour none = juce::Colours::white.withAlpha ((juce::uint8) 0);
        setImages (false, true, true,
                   offImage, 1.0f, none,
                   offImage, 1.0f, none,
                   onImage, 1.0f, none,
                   0.0f);
        repaint();
    }

    void ImageButton::setImageStrip (juce::Image strip)
    {
        // A strip 64 high gives off from rows 0 to 31 and on from rows 32 to 63; an odd last row
        // is left out.
        const int half = strip.getHeight() / 2;
        setToggleImages (strip.getClippedImage ({ 0, half, strip.getWidth(), half }),
                         strip.getClippedImage ({ 0, 0, strip.getWidth(), half }));
    }

    //==============================================================================
    juce::Image ReducedImageComponent::reduceForWidth (const juce::Image& image, int width)
    {
        // For a width of 120, a picture 1000 wide becomes 500, 250, then 125, where 125 < 240 ends
        // the loop. A width of zero or less, or a picture already small enough, returns the image
        // unchanged.
        auto result = image;
        while (width > 0 && result.getWidth() >= 2 * width && result.getHeight() >= 2)
        {
            // Drawn at exactly half its size, each pixel is interpolated half-way
            // between its four sources: their average.
            juce::Image half (juce::Image::ARGB, result.getWidth() / 2, result.getHeight() / 2, true);
            juce::Graphics g (half);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            // The scale comes from the real sizes, so an odd width such as 125 going to 62 still
            // takes in the whole picture.
            g.drawImageTransformed (result, juce::AffineTransform::scale ((float) half.getWidth() / (float) result.getWidth(),
                                                                            (float) half.getHeight() / (float) result.getHeight()));
            result = half;
        }
        return result;
    }

    void ReducedImageComponent::paint (juce::Graphics& g)
    {
        const auto& picture = getImage();
        if (! picture.isValid())
            return;

        const auto area = getImagePlacement().appliedTo (picture.getBounds().toFloat(), getLocalBounds().toFloat());
        const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // In physical pixels: an area 100 wide on a display scaled by 1.5 needs 150.
        const int width = juce::roundToInt (area.getWidth() * pixelScale);
        // Images compare by shared pixel data, so a new picture is noticed but pixels edited in
        // place are not. Holding reducedFrom keeps that data alive for the comparison.
        if (width != reducedWidth || ! reducedFrom.isValid() || reducedFrom != picture)
        {
            reduced = reduceForWidth (picture, width);
            reducedWidth = width;
            reducedFrom = picture;
        }

        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (reduced, area);
    }
}
