#pragma once

#include "Editor/TableEditor/WavetablePanel_LF.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tvxtest::gui
{
    // Stands in for the table editor around a page: named "TableEditor", the editor's
    // look, its design size, scaled by the window.
    struct TableEditorStandIn : juce::Component
    {
        TableEditorStandIn()
        {
            setName ("TableEditor");
            setLookAndFeel (&lf);
            setSize (1940, 1110);
        }

        ~TableEditorStandIn() override { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override
        {
            if (background.isValid())
                g.drawImage (background, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
            else
                g.fillAll (juce::Colour (0xff2b2929));
        }

        WavetablePanel_LF lf;
        juce::Image background;
    };
}
