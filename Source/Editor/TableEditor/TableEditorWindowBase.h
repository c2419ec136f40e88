#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the instrument area asks of the table editor's window, a child component laid
// over it: it keeps the editor's grid settings while the window is closed and gives
// them back when it reopens. Closing only hides the window; the instrument area then
// deletes it once the click that closed it is over.
class Tvx_TableEditorWindowBase : public juce::Component
{
public:
    virtual juce::ValueTree getGUIState() = 0;
    virtual void setGUIState (const juce::ValueTree&) = 0;
    // Shows a page: 0 and 1 the oscillators, 2 and 3 the LFOs.
    virtual void showPage (int) {}

    void closeWindow() { setVisible (false); }
};
