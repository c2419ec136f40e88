#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varnek::gui
{
    // A value display: the slider's value as whole-number text with a soft glow. A
    // vertical drag changes the value (ten pixels per step), or, in click mode, a
    // click in the upper half raises it by one and in the lower half lowers it.
    // A double-click never resets it. Message thread only.
    class Display : public juce::Slider
    {
    public:
        Display();
        ~Display() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        // Height of the text before textScale; half the component height.
        virtual float getTextHeight();

        const juce::String& getText() const noexcept { return text; }

        bool isInteractive = true;
        bool dragToChange = true;
        bool clickStepsDisabled = false;
        float textScale = 1.0f;
        float glowRadius = 1.5f;
        juce::Font font;
        juce::Colour glowColour;

    protected:
        std::unique_ptr<juce::Slider::ScopedDragNotification> dragNotification;
        bool isClicked = false;
        bool clickedUpperHalf = false;
        juce::String text;
        juce::Point<float> mouseDownPosition, lastDragPosition;
        juce::Image cachedImage;
        float valueAtMouseDown = 0.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Display)
    };

    // A display whose owner fills a menu and opens it at the mouse.
    class PopupDisplay : public Display
    {
    public:
        PopupDisplay() = default;

        // Opens the menu asynchronously at the mouse position, in the look of the
        // nearest ancestor that has one, and passes the chosen item id to the
        // callback (0 when dismissed).
        virtual void showPopup (std::function<void (int)> resultCallback);

        // The options showPopup opens the menu with.
        juce::PopupMenu::Options getPopupOptions() const;

        juce::PopupMenu menu;
        float standardItemHeight = 30.0f;
    };

    // A picture much larger than the place it shows in (a logo): drawn there straight
    // from its full size, the framework's interpolation reads only a few of its pixels
    // and thin strokes break into dots. This one keeps a copy reduced to the size it
    // takes on screen, whatever scales the component: the picture is halved step by
    // step (each halving averages whole blocks of 2 x 2) to less than twice that size,
    // and the last step is an ordinary interpolated one.
    class ReducedImageComponent : public juce::ImageComponent
    {
    public:
        void paint (juce::Graphics&) override;

        // The picture reduced for a width on screen, as paint draws it.
        static juce::Image reduceForWidth (const juce::Image& image, int width);

    private:
        juce::Image reduced;
        int reducedWidth = 0;
        juce::Image reducedFrom;
    };

    // An image button with an off image and an on image (shown while pressed or
    // toggled on), from two images or from one strip of two frames stacked
    // vertically, off on top. A click does not take the keyboard focus.
    class ImageButton : public juce::ImageButton
    {
    public:
        ImageButton (juce::Image onImage, juce::Image offImage);
        explicit ImageButton (juce::Image strip);

        void setToggleImages (juce::Image onImage, juce::Image offImage);
        void setImageStrip (juce::Image strip);

        const juce::Image& getOnImage() const noexcept { return onImage; }
        const juce::Image& getOffImage() const noexcept { return offImage; }

    protected:
        juce::Image onImage, offImage;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
    };
}
