#pragma once

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/KitSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small pieces the table editor's pages share: their switches and buttons (the
// instrument editor's, without MIDI learn), the search for the editor they sit in,
// and the conversion of the editor's design rectangles into a child's coordinates.

// A film-strip switch that cannot be MIDI-learnt: values 0 .. count - 1 in steps of
// 1, frame = value, frame height = strip height / count.
class Tvx_Switch_Non_CC : public varnek::gui::FilmStripImage
{
public:
    Tvx_Switch_Non_CC (juce::Image stripImage, int positionCount)
        : FilmStripImage (std::move (stripImage), positionCount)
    {
        setRange (0.0, (double) juce::jmax (1, positionCount) - 1.0, 1.0);
        setSliderStyle (LinearVertical);
        setSliderSnapsToMousePosition (true);
        setScrollWheelEnabled (false);
        setDoubleClickReturnValue (false, 0.0);
    }

    void setMidiCCManager (varnek::MidiCCManager&) override {}
};

namespace Tvx_GUI_Helpers
{
    // The editor's image button without MIDI learn: a two-frame strip gives the off
    // image (top) and the on image (bottom, shown while pressed or toggled on).
    class Tvx_Button_Non_CC : public varnek::gui::ImageButton
    {
    public:
        using varnek::gui::ImageButton::ImageButton;
    };
}

// The nearest ancestor named "TableEditor", or null.
inline juce::Component* findTableEditorAncestor (juce::Component* c)
{
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (p->getName() == "TableEditor")
            return p;
    return nullptr;
}

namespace TableEditorLayout
{
    // A rectangle given in the table editor's design coordinates, in the coordinates
    // of `c`: through the nearest "TableEditor" ancestor, else the top-level
    // component, so a page lays out the same inside and outside the editor.
    inline juce::Rectangle<float> designToLocal (juce::Component& c, juce::Rectangle<float> design)
    {
        auto* reference = findTableEditorAncestor (&c);
        if (reference == nullptr)
            reference = c.getTopLevelComponent();
        return reference == &c ? design : c.getLocalArea (reference, design);
    }

    inline juce::Rectangle<int> designToLocal (juce::Component& c, juce::Rectangle<int> design)
    {
        return designToLocal (c, design.toFloat()).toNearestInt();
    }

    // A bitmap of the data archive; a null image when it is missing.
    inline juce::Image getImage (const char* path) { return DataArchive::getShared().getImage (path); }
}
