#pragma once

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
}
