/*
 * Ties the rows of the position table to a panel's child components and lays them out from it. A
 * panel adds and names its children, then calls bindRows, which pairs each row with the child of
 * the matching name; resized later walks those pairs. Table coordinates belong to the reference
 * component, so each box is converted to this component's own space before it is applied.
 */
#include "Tvx_GUI_Base.h"

#include "Tvx_Switch.h"

#include "PluginProcessor.h"
#include "VK_Shared_Lib/GUI/Displays.h"

Tvx_GUI_Base::Tvx_GUI_Base (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : valueTreeState (state),
      processor (dynamic_cast<Tarnovex3AudioProcessor*> (&state.processor)),
      referenceComponent (reference)
{
    // With any other processor type the cast gives null and the settings pointer is not assigned
    // here, which is why Tvx_GUI checks it before use.
    if (processor != nullptr)
        perInstanceSettings = &processor->getPerInstanceSettings();
}

Tvx_GUI_Base::~Tvx_GUI_Base() = default;

bool Tvx_GUI_Base::hitTest (int x, int y)
{
    // Without a path the whole rectangle takes the mouse; with one, only points inside the shape
    // do.
    if (hitTestPath.isEmpty())
        return true;

    return hitTestPath.contains ((float) x, (float) y, 1.0f);
}

juce::Rectangle<int> Tvx_GUI_Base::getDesignArea (int x, int y, int w, int h) const
{
    const juce::Rectangle<int> area (x, y, w, h);
    // Tvx_GUI passes itself as the reference, so its coordinates are local already.
    if (referenceComponent == nullptr || referenceComponent == this)
        return area;

    // The result depends on where this panel sits at the time of the call: with the panel at 100,
    // 50 in the reference, a box at 130, 90 lands at 30, 40.
    return getLocalArea (referenceComponent, area);
}

namespace
{
    juce::Rectangle<int> toRectangle (const PanelPositions::Box& b) { return { b.x, b.y, b.width, b.height }; }

    // One frame of the control's image: a switch's strip has one per position, a
    // button's off image is one.
    juce::Rectangle<int> frameAt (const juce::Component& control, int x, int y)
    {
        if (auto* s = dynamic_cast<const Tvx_Switch*> (&control))
            return { x, y, (int) s->getFrameWidth(), (int) s->getFrameHeight() };

        juce::Image image;
        if (auto* kit = dynamic_cast<const varnek::gui::ImageButton*> (&control))
            image = kit->getOffImage();
        else if (auto* plain = dynamic_cast<const juce::ImageButton*> (&control))
            image = const_cast<juce::ImageButton*> (plain)->getNormalImage();
        // A control that is neither a switch nor an image button, or has no picture yet, leaves
        // the image null and gets an empty box at x, y.
        return { x, y, image.getWidth(), image.getHeight() };
    }
}

juce::Rectangle<int> Tvx_GUI_Base::getKnobArea (juce::Point<int> c) const
{
    const auto b = PanelPositions::knobArea (c.x, c.y);
    return getDesignArea (b.x, b.y, b.width, b.height);
}

juce::Rectangle<int> Tvx_GUI_Base::getDisplayArea (juce::Point<int> c) const
{
    const auto b = PanelPositions::displayArea (c.x, c.y);
    return getDesignArea (b.x, b.y, b.width, b.height);
}

juce::Rectangle<int> Tvx_GUI_Base::getSwitchArea (const Tvx_Switch& s, int x, int y) const
{
    const auto b = frameAt (s, x, y);
    return getDesignArea (b.getX(), b.getY(), b.getWidth(), b.getHeight());
}

juce::Rectangle<int> Tvx_GUI_Base::getButtonArea (const juce::Button& button, int x, int y) const
{
    const auto b = frameAt (button, x, y);
    return getDesignArea (b.getX(), b.getY(), b.getWidth(), b.getHeight());
}

juce::Rectangle<int> Tvx_GUI_Base::getDesignBounds (const PanelPositions::Control& row, const juce::Component& control)
{
    using Kind = PanelPositions::Kind;
    // The first four kinds take their size from the control's own artwork, so they need the
    // control itself; the others take theirs from the table alone. Listing every kind without a
    // default lets the compiler warn when a new one is not handled.
    switch (row.kind)
    {
        case Kind::switchStrip:
        case Kind::button:
        case Kind::led:
        case Kind::lock:
            return frameAt (control, row.x, row.y);
        case Kind::knob:
        case Kind::display:
        case Kind::waveEdit:
        case Kind::wheel:
        case Kind::macroKnob:
        case Kind::macroHandle:
        case Kind::macroDisplay:
            break;
    }
    return toRectangle (PanelPositions::areaOf (row));
}

juce::String Tvx_GUI_Base::getControlName (const PanelPositions::Control& row)
{
    using Kind = PanelPositions::Kind;
    const juce::String id (row.id);
    // The suffix keeps rows that share an id apart: "Abc" as a waveEdit row looks for a child
    // named "AbcEdit", as a knob row for plain "Abc". Children must be named to match.
    switch (row.kind)
    {
        case Kind::waveEdit:     return id + "Edit";
        case Kind::macroHandle:  return id + "Handle";
        case Kind::macroDisplay: return id + "Display";
        case Kind::knob:
        case Kind::display:
        case Kind::switchStrip:
        case Kind::button:
        case Kind::wheel:
        case Kind::led:
        case Kind::lock:
        case Kind::macroKnob:
            break;
    }
    return id;
}

juce::String Tvx_GUI_Base::getPanelName (const PanelPositions::Panel& panel)
{
    // Tvx_GUI builds its list of places with this same function, so a panel's component name and
    // its place agree.
    return juce::String ("Tvx_") + panel.name + "_Panel";
}

void Tvx_GUI_Base::bindRow (const PanelPositions::Control& row, juce::Component& control)
{
    // Only the addresses are kept, so both the row and the control must outlive every later
    // resized call.
    boundRows.emplace_back (&row, &control);
}

void Tvx_GUI_Base::bindRows (const char* panelName)
{
    const auto* table = PanelPositions::findPanel (panelName);
    jassert (table != nullptr);
    // In a release build an unknown panel name leaves the component unnamed and without bound
    // rows.
    if (table == nullptr)
        return;

    const auto& panel = *table;
    setName (getPanelName (panel));
    for (int i = 0; i < panel.numControls; ++i)
    {
        const auto& row = panel.controls[i];
        const auto name = getControlName (row);
        auto* control = [&]() -> juce::Component*
        {
            // Searches direct children only and takes the first match, so a control nested deeper
            // or added after this call is not found.
            for (auto* child : getChildren())
                if (child->getName() == name)
                    return child;
            return nullptr;
        }();

        // Every row has its control: a row without one is a layout that no longer
        // matches its panel.
        jassert (control != nullptr);
        if (control != nullptr)
            bindRow (row, *control);
    }
}

void Tvx_GUI_Base::resized()
{
    // Sizes are worked out anew each time, so a control whose picture has changed gets its new
    // size at the next layout.
    for (const auto& [row, control] : boundRows)
    {
        const auto b = getDesignBounds (*row, *control);
        control->setBounds (getDesignArea (b.getX(), b.getY(), b.getWidth(), b.getHeight()));
    }
}

void Tvx_GUI_Base::transformChanged (juce::AffineTransform t)
{
    // The height of a 50-pixel item after the transform, cut to whole pixels: a plain scale of
    // 0.75 gives 37.5, stored as 37.
    const auto itemHeight = (float) (int) juce::Point<float> (50.0f, 50.0f).transformedBy (t).y;
    forEachChildOfType<varnek::gui::PopupDisplay> (this, [itemHeight] (varnek::gui::PopupDisplay* display)
                                                   { display->standardItemHeight = itemHeight; });
}

// An unknown id stops a debug build at the assertion and returns null in release, so callers still
// have to allow for null.
juce::RangedAudioParameter* Tvx_findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    return parameter;
}
