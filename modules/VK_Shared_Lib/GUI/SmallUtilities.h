#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnek
{
    // A mouse listener whose callbacks are function objects, so an owner attaches
    // behaviour to a component without subclassing it. The owner sets the callbacks,
    // stores the component and adds the listener to it; the destructor detaches it.
    class MouseListener : public juce::MouseListener
    {
    public:
        ~MouseListener() override;

        std::function<void (const juce::MouseEvent&)> onMouseMove, onMouseEnter, onMouseExit, onMouseDown,
                                                      onMouseDrag, onMouseUp, onMouseDoubleClick;
        std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onMouseWheelMove;
        std::function<void (const juce::MouseEvent&, float)> onMouseMagnify;

        juce::Component* component = nullptr;

        void mouseMove (const juce::MouseEvent& e) override        { if (onMouseMove) onMouseMove (e); }
        void mouseEnter (const juce::MouseEvent& e) override       { if (onMouseEnter) onMouseEnter (e); }
        void mouseExit (const juce::MouseEvent& e) override        { if (onMouseExit) onMouseExit (e); }
        void mouseDown (const juce::MouseEvent& e) override        { if (onMouseDown) onMouseDown (e); }
        void mouseDrag (const juce::MouseEvent& e) override        { if (onMouseDrag) onMouseDrag (e); }
        void mouseUp (const juce::MouseEvent& e) override          { if (onMouseUp) onMouseUp (e); }
        void mouseDoubleClick (const juce::MouseEvent& e) override { if (onMouseDoubleClick) onMouseDoubleClick (e); }
        void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
        {
            if (onMouseWheelMove)
                onMouseWheelMove (e, w);
        }
        void mouseMagnify (const juce::MouseEvent& e, float scale) override
        {
            if (onMouseMagnify)
                onMouseMagnify (e, scale);
        }
    };

    // A timer whose callback decides when to stop: it keeps running while the
    // callback returns false, and stops when it returns true or there is none.
    class Timer : public juce::Timer
    {
    public:
        ~Timer() override;

        std::function<bool()> callback;

        void timerCallback() override;
    };
}

namespace varnek::gui
{
    // A drop shadow under another component: placed by the owner in the watched
    // component's parent, behind it and covering the parent. It follows the watched
    // component's bounds and visibility and never takes a click.
    class ShadowImageComponent : public juce::ImageComponent, private juce::ComponentListener
    {
    public:
        explicit ShadowImageComponent (juce::Component* watchedComponent);
        ~ShadowImageComponent() override;

        bool hitTest (int, int) override { return false; }

        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentVisibilityChanged (juce::Component&) override;

        static constexpr int radius = 35;
        static constexpr int widening = 10;
        static inline const juce::Point<int> offset { 0, 5 };

    protected:
        juce::Component* watched = nullptr;
        juce::Image shadowImage;

    private:
        void componentBeingDeleted (juce::Component&) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShadowImageComponent)
    };
}
