#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::gui
{
    // The editor's chrome: a header bar at the top, a footer bar at the bottom and a
    // soft shadow under the header. It lies over the whole editor but takes only the
    // clicks on its two bars; every other click reaches the panels below.
    template <typename HeaderType, typename FooterType>
    class PluginFrameComponent : public juce::Component
    {
    public:
        explicit PluginFrameComponent (juce::AudioProcessorValueTreeState& parameters)
            : header (parameters), footer (parameters)
        {
            addAndMakeVisible (header);
            addAndMakeVisible (footer);
        }

        ~PluginFrameComponent() override
        {
            // A menu still open may be drawn with a bar's look-and-feel, which goes now.
            juce::PopupMenu::dismissAllActiveMenus();
            shadowImage = {};
        }

        static constexpr int defaultHeaderHeight = 73, defaultFooterHeight = 40;
        virtual int getHeaderHeight() const { return defaultHeaderHeight; }
        virtual int getFooterHeight() const { return defaultFooterHeight; }

        bool hitTest (int x, int y) override
        {
            return header.getBounds().contains (x, y) || footer.getBounds().contains (x, y);
        }

        void paint (juce::Graphics& g) override
        {
            if (shadowImage.isValid())
                g.drawImageAt (shadowImage, 0, 0);
        }

        void resized() override
        {
            const int w = getWidth(), h = getHeight();
            const int headerHeight = juce::jmin (h, getHeaderHeight());
            const int footerHeight = juce::jmin (h, getFooterHeight());
            header.setBounds (0, 0, w, headerHeight);
            footer.setBounds (0, h - footerHeight, w, footerHeight);

            if (isVisible() && w > 0 && h > 0)
            {
                // Only the band the shadow reaches below the header: a picture of the
                // whole frame would be empty below it, yet cost its size at every paint.
                const int shadowHeight = juce::jlimit (1, h, headerHeight + shadowOffset + shadowRadius + 1);
                juce::Image image (juce::Image::ARGB, w, shadowHeight, true);
                juce::Graphics g (image);
                juce::DropShadow (shadowColour, shadowRadius, { 0, shadowOffset })
                    .drawForRectangle (g, { -10, 0, header.getWidth() + 20, header.getHeight() });
                shadowImage = image;
            }
        }

        HeaderType header;
        FooterType footer;
        int shadowRadius = 35;
        static constexpr int shadowOffset = 5;
        juce::Colour shadowColour { 0xff000000 };
        juce::Image shadowImage;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginFrameComponent)
    };
}
