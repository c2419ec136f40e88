#include "Tvx_GUI_Base.h"

#include "Tvx_Switch.h"

#include "PluginProcessor.h"
#include "VK_Shared_Lib/GUI/Displays.h"

Tvx_GUI_Base::Tvx_GUI_Base (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : valueTreeState (state),
      processor (dynamic_cast<Tarnovex3AudioProcessor*> (&state.processor)),
      referenceComponent (reference)
{
    if (processor != nullptr)
        perInstanceSettings = &processor->getPerInstanceSettings();
}

Tvx_GUI_Base::~Tvx_GUI_Base() = default;

bool Tvx_GUI_Base::hitTest (int x, int y)
{
    if (hitTestPath.isEmpty())
        return true;

    return hitTestPath.contains ((float) x, (float) y, 1.0f);
}

juce::Rectangle<int> Tvx_GUI_Base::getDesignArea (int x, int y, int w, int h) const
{
    const juce::Rectangle<int> area (x, y, w, h);
    if (referenceComponent == nullptr || referenceComponent == this)
        return area;

    return getLocalArea (referenceComponent, area);
}

juce::Rectangle<int> Tvx_GUI_Base::getKnobArea (juce::Point<int> c) const
{
    return getDesignArea (c.x - 45, c.y - 33, 90, 103);
}

juce::Rectangle<int> Tvx_GUI_Base::getDisplayArea (juce::Point<int> c) const
{
    return getDesignArea (c.x - 42, c.y - 34, 85, 62);
}

juce::Rectangle<int> Tvx_GUI_Base::getSwitchArea (const Tvx_Switch& s, int x, int y) const
{
    return getDesignArea (x, y, (int) s.getFrameWidth(), (int) s.getFrameHeight());
}

juce::Rectangle<int> Tvx_GUI_Base::getButtonArea (const juce::Button& button, int x, int y) const
{
    juce::Image image;
    if (auto* kit = dynamic_cast<const varnek::gui::ImageButton*> (&button))
        image = kit->getOffImage();
    else if (auto* plain = dynamic_cast<const juce::ImageButton*> (&button))
        image = const_cast<juce::ImageButton*> (plain)->getNormalImage();

    return getDesignArea (x, y, image.getWidth(), image.getHeight());
}

void Tvx_GUI_Base::transformChanged (juce::AffineTransform t)
{
    const auto itemHeight = (float) (int) juce::Point<float> (50.0f, 50.0f).transformedBy (t).y;
    forEachChildOfType<varnek::gui::PopupDisplay> (this, [itemHeight] (varnek::gui::PopupDisplay* display)
                                                   { display->standardItemHeight = itemHeight; });
}

juce::RangedAudioParameter* Tvx_findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    return parameter;
}
