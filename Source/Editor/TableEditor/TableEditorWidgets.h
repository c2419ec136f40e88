#pragma once

#include "../Tvx_Knob.h"
#include "../Tvx_Switch.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/KitSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small pieces the table editor's pages share: their switches and buttons (the
// instrument editor's Tvx_Switch_Non_CC and Tvx_Button_Non_CC, without MIDI learn),
// the search for the editor they sit in, and the conversion of the editor's design
// rectangles into a child's coordinates.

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
    // The table editor's bitmaps are large (over 200 MB decoded) and most sessions
    // never open it: they are held only while its window shows them.
    inline juce::Image getImage (const char* path) { return DataArchive::getShared().getImage (path, DataArchive::Retention::whileInUse); }

    // For the largest bitmaps (the position strips alone are over 100 MB decoded): the
    // window shows without them and they are drawn once decoded. `apply` gets the
    // bitmap at once when it is at hand, otherwise on a later message while `owner`
    // still exists; the owner is repainted then.
    template <typename Apply>
    void whenDecoded (const char* path, juce::Component& owner, Apply apply)
    {
        DataArchive::getShared().getImageLater (path, [safeOwner = juce::Component::SafePointer<juce::Component> (&owner),
                                                       apply = std::move (apply)] (const juce::Image& image) mutable
        {
            if (auto* c = safeOwner.getComponent())
            {
                apply (image);
                c->repaint();
            }
        });
    }

    // A page's knob takes the editor's knob strip and shows only with it, never for a
    // moment in the kit's plain look. Call it after the knob has been added.
    inline void showWithKnobStrip (Tvx_Knob& knob)
    {
        knob.setVisible (false);
        whenDecoded ("Wavetable-3D/waveform-editor-knob.png", knob, [&knob] (const juce::Image& strip)
        {
            if (strip.isValid())
                knob.setKnobImage (strip);
            knob.setVisible (true);
        });
    }
}
