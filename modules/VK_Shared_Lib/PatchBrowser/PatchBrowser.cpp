/*
 * Builds the default state tree that a first browser starts from and draws the two frame lines of
 * the plain layout. The tree is made without an undo manager, so filling it leaves no undo steps.
 */
#include "PatchBrowser.h"

namespace varnek::lyx
{
juce::ValueTree createDefaultGuiProperties()
{
    juce::ValueTree tree ("GUIProperties");
    // An array with the single index 0: each list starts with its first row selected.
    const juce::Array<juce::var> firstRow { 0 };
    tree.setProperty ("addCollectionVisible", false, nullptr);
    tree.setProperty ("saveMenuVisible", false, nullptr);
    tree.setProperty ("searchBarText", "", nullptr);
    tree.setProperty ("showProgChange", false, nullptr);
    for (const char* key : { "colLBState", "catLBState", "typLBState", "timLBState", "patchLBState", "colEditLBState",
                             "catEditLBState", "typEditLBState", "timEditLBState" })
        tree.setProperty (key, firstRow, nullptr);
    tree.setProperty ("auditionModeActive", false, nullptr);

    juce::ValueTree inputs ("IVT_State");
    inputs.setProperty ("name", "Untitled", nullptr);
    inputs.setProperty ("author", "", nullptr);
    inputs.setProperty ("collection", "User", nullptr);
    inputs.setProperty ("category", "", nullptr);
    for (int i = 0; i < 10; ++i)
        inputs.setProperty ("types" + juce::String (i), "", nullptr);
    for (int i = 0; i < 10; ++i)
        inputs.setProperty ("timbres" + juce::String (i), "", nullptr);
    for (int i = 1; i <= 4; ++i)
        inputs.setProperty ("macro_label" + juce::String (i), "Macro " + juce::String (i), nullptr);
    tree.appendChild (inputs, nullptr);
    return tree;
}

void BrowserBorder::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ListBox::outlineColourId));
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The lines follow the rows that PatchBrowser::resized lays out: at a height of 600 they lie
    // at 120, under the header, and at 540, over the bottom bar.
    g.drawLine (0.0f, h * 0.2f, w, h * 0.2f, 2.0f);
    g.drawLine (0.0f, h * 0.9f, w, h * 0.9f, 2.0f);
}
}
