/*
 * Ties callbacks and a drop shadow to the components they serve: destructors detach the listeners
 * and stop the timer, and the shadow is redrawn from the watched component's bounds when that
 * moves or resizes.
 */
#include "SmallUtilities.h"

namespace varnek
{
MouseListener::~MouseListener()
{
    // A plain pointer: the component must outlive this listener, or the owner must null it first.
    if (component != nullptr)
        component->removeMouseListener (this);
}

Timer::~Timer()
{
    callback = nullptr;
    stopTimer();
}

void Timer::timerCallback()
{
    if (! callback || callback())
        stopTimer();
}
}

namespace varnek::gui
{
ShadowImageComponent::ShadowImageComponent (juce::Component* watchedComponent)
    : juce::ImageComponent (juce::String()), watched (watchedComponent)
{
    setImagePlacement (juce::RectanglePlacement::centred);
    setInterceptsMouseClicks (false, false);

    // No shadow is drawn until the watched component next moves or resizes.
    if (watched != nullptr)
        watched->addComponentListener (this);
}

ShadowImageComponent::~ShadowImageComponent()
{
    if (watched != nullptr)
        watched->removeComponentListener (this);

    shadowImage = {};
}

void ShadowImageComponent::componentMovedOrResized (juce::Component& component, bool, bool)
{
    auto* parent = component.getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0 || parent->getHeight() <= 0)
        return;

    shadowImage = juce::Image (juce::Image::ARGB, parent->getWidth(), parent->getHeight(), true);
    {
        juce::Graphics g (shadowImage);
        const auto b = component.getBounds();
        // Bounds and image share the parent's coordinates: x 50, width 100 becomes x 40, width
        // 120.
        const juce::Rectangle<int> area (b.getX() - widening, b.getY(), juce::jmax (0, b.getWidth() + 2 * widening), b.getHeight());
        juce::DropShadow (juce::Colour (0xff000000), radius, offset).drawForRectangle (g, area);
    }

    setImage (shadowImage);
}

void ShadowImageComponent::componentVisibilityChanged (juce::Component& component)
{
    setVisible (component.isVisible());
}

void ShadowImageComponent::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    // Keeps the destructor from touching a deleted component.
    watched = nullptr;
}
}
