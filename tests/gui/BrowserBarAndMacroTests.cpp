/*
 * Builds the real macro knob row and bottom button bar of the patch browser and checks their
 * bounds, texts, visibility and the values they pass on. The macro tests follow two paths: a knob
 * drag that has to arrive in a parameter as one gesture, and a patch selection in the library that
 * has to change the label texts. The bar tests switch between its modes, move a simulated mouse
 * over it, and follow the audition note and switch into the processor and the property tree. Mouse
 * input needs the component in a window on the desktop, so showOnDesktop() comes before it. Where
 * a look and feel is set, it is taken off again before it is destroyed.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "Scratch.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/PatchBrowser/BottomBar.h"
#include "VK_Shared_Lib/PatchBrowser/MacroSection.h"

#include <gtest/gtest.h>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    struct TinyProcessor : tvxtest::StandInProcessor {};

    // Counts the gestures and value changes of one parameter.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        // The conditional picks the counter that the increment is applied to, so a gesture left
        // open shows up as begins and ends that differ.
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int begins = 0, ends = 0, changes = 0;
    };

    // Number 2 is left out so that one knob finds no parameter to attach to. The range of 0 to 100
    // makes an attached knob easy to tell from a free one by its maximum.
    juce::AudioProcessorValueTreeState::ParameterLayout macrosWithout2()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (int i : { 1, 3, 4 })
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("macro" + juce::String (i), 1),
                                                                     "Macro " + juce::String (i),
                                                                     juce::NormalisableRange<float> (0.0f, 100.0f), 0.0f));
        return layout;
    }

    using Window = tvxtest::gui::DarkWindow;
}

TEST (MacroSection, KnobsBindToTheirParametersAndATurnIsOneGesture)
{
    // The section is declared after the parameter tree, the look and feel and the window, so it is
    // destroyed before them, while everything it refers to still exists.
    TinyProcessor processor;
    juce::UndoManager undo;
    juce::AudioProcessorValueTreeState parameters (processor, &undo, "params", macrosWithout2());

    LookAndFeel lf;
    Window window;
    window.setSize (400, 100);
    // No library is passed, as this test only needs the knobs.
    MacroSection section (nullptr);
    // GUI_Base has a lookAndFeel member of its own beside JUCE's setting, so both are given the
    // same object.
    section.GUI_Base::lookAndFeel = &lf;
    section.setLookAndFeel (&lf);
    section.refresh();
    section.attachToParameters (parameters);
    section.setBounds (0, 0, 400, 100);
    window.addAndMakeVisible (section);

    // Items count from 0 and macros from 1, so i = 1 is macro 2, the one without a parameter.
    // Columns are 100 apart: for i = 2 the knob starts at x = 210 and is 80 high, and its label
    // starts at y = 77, overlapping the knob by 3 pixels.
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i + 1);
        auto& item = section.items[(size_t) i];
        EXPECT_EQ (item.attachment != nullptr, i != 1);
        EXPECT_EQ (item.knob.getName(), "Macro" + juce::String (i + 1));
        EXPECT_EQ (item.label.getText(), "MACRO " + juce::String (i + 1));
        EXPECT_EQ (item.knob.getBounds(), juce::Rectangle<int> (10 + 100 * i, 0, 80, 80));
        EXPECT_EQ (item.label.getBounds(), juce::Rectangle<int> (10 + 100 * i, 77, 80, 20));
    }
    EXPECT_EQ (section.items[1].knob.getMaximum(), 1.0) << "without its parameter the knob stays a 0..1 slider";
    EXPECT_EQ (section.items[0].knob.getMaximum(), 100.0);

    ASSERT_TRUE (tvxtest::gui::showOnDesktop (window));
    auto* macro3 = parameters.getParameter ("macro3");
    GestureCounter counter;
    // Added just before the drag and removed right after it, so the counts cover the drag and
    // nothing from the set-up.
    macro3->addListener (&counter);
    // The drag goes 50 pixels up, from y = 60 to y = 10, and stays inside the knob's 80 pixels.
    // How many value changes it makes is left open; there just has to be a single begin and a
    // single end around them.
    tvxtest::gui::Mouse().dragFromTo (section.items[2].knob, { 40.0f, 60.0f }, { 40.0f, 10.0f }, 8);
    macro3->removeListener (&counter);

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_GT (counter.changes, 0);
    // The parameter starts at its default of 0, so a value above that came from the drag.
    EXPECT_GT (macro3->getValue(), 0.0f);
    // The parameter tree takes the values up on its own timer.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return undo.canUndo(); }));
    section.setLookAndFeel (nullptr);
}

TEST (MacroSection, LabelsFollowTheSelectedPatch)
{
    auto folder = tvxtest::makeScratchFolder ("macro-labels");
    MDL_Manager library (folder.getChildFile ("library.mdl"), nullptr);
    MacroSection section (&library);

    // Only an entry whose file exists can be selected.
    const auto namedPath = folder.getChildFile ("Named.xml").getFullPathName();
    const auto plainPath = folder.getChildFile ("Plain.xml").getFullPathName();
    for (const auto& path : { namedPath, plainPath })
        ASSERT_TRUE (juce::File (path).create());
    // Labels 1 and 3 are given and 2 and 4 are missing, so one entry shows both the stored text
    // and the fallback.
    juce::ValueTree named ("Patch", { { "name", "Named" }, { "path", namedPath }, { "macro_label1", "Cutoff" },
                                      { "macro_label3", "Drive" } });
    juce::ValueTree plain ("Patch", { { "name", "Plain" }, { "path", plainPath } });
    library.addEntry (named);
    library.addEntry (plain);

    // Joins the texts into one string, so that a single comparison covers all labels and their
    // order.
    auto labels = [&]
    {
        juce::StringArray texts;
        for (auto& item : section.items)
            texts.add (item.label.getText());
        return texts.joinIntoString (", ");
    };

    // Capitals mark the state before a selection. Once a patch is selected, a label its entry
    // lacks reads "Macro 2" instead of "MACRO 2".
    EXPECT_EQ (labels(), "MACRO 1, MACRO 2, MACRO 3, MACRO 4");
    library.setSelectedPatch (namedPath);
    EXPECT_EQ (labels(), "Cutoff, Macro 2, Drive, Macro 4");

    // A notice about an entry that is not selected, or a removal, changes nothing.
    auto unselected = library.getLibrary().getChild (1);
    // This is the entry without labels. Had the section taken it up, the texts would have gone
    // back to "Macro 1" to "Macro 4", so the unchanged string shows that it was passed over.
    section.patchSelected (unselected);
    library.getLibrary().removeChild (unselected, nullptr);
    // The notice is sent after the entry has left the tree; the local handle keeps it readable.
    library.notifyPatchRemoved (unselected);
    EXPECT_EQ (labels(), "Cutoff, Macro 2, Drive, Macro 4");

    library.setSelectedPatch (namedPath);
    // An empty label has to count as a missing one: macro 1 falls back to "Macro 1", while the
    // stored "Drive" stays. The text is checked after the same path has been selected once more.
    library.getLibrary().getChild (0).setProperty ("macro_label1", "", nullptr);
    library.setSelectedPatch (namedPath);
    EXPECT_EQ (labels(), "Macro 1, Macro 2, Drive, Macro 4");
    folder.deleteRecursively();
}

TEST (BottomBar, LaysOutItsButtonsAndTheAuditionStrip)
{
    AuditionProcessor audition;
    BottomBar bar (audition, juce::AudioProcessor::wrapperType_LV2);
    bar.setSize (1000, 40);

    // Bounds are relative to the direct parent, so noteButton and auditionSwitch are measured
    // inside the strip, not the bar. Save has the same place as Prog Change, and Clear the same as
    // Random; this works as long as no mode shows both of a pair.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &bar.initPatchButton, { 12, 10, 76, 20 } }, { &bar.prevButton, { 100, 10, 37, 20 } },
        { &bar.nextButton, { 137, 10, 37, 20 } },     { &bar.closeButton, { 466, 10, 76, 20 } },
        { &bar.auditionStrip, { 674, 10, 114, 20 } }, { &bar.randomButton, { 812, 10, 76, 20 } },
        { &bar.progChangeButton, { 912, 10, 76, 20 } }, { &bar.saveButton, { 912, 10, 76, 20 } },
        { &bar.clearBoxesButton, { 812, 10, 76, 20 } },
        { &bar.auditionStrip.noteButton, { 90, 3, 24, 14 } }, { &bar.auditionStrip.auditionSwitch, { 73, 3, 14, 14 } },
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ (c->getBounds(), expected) << c->getName();

    EXPECT_EQ (bar.initPatchButton.getButtonText(), "Init Patch");
    EXPECT_EQ (bar.prevButton.getButtonText(), "Prev");
    EXPECT_EQ (bar.nextButton.getButtonText(), "Next");
    EXPECT_EQ (bar.closeButton.getButtonText(), "Close");
    EXPECT_EQ (bar.randomButton.getButtonText(), "Random");
    EXPECT_EQ (bar.progChangeButton.getButtonText(), "Prog Change");
}

TEST (BottomBar, ModesShowTheirButtonsAndVst3HasNoProgramChange)
{
    // shown lists the visible parts in the order of the parts table below, not by their position
    // on the bar.
    struct ModeCase { const char* mode; juce::AudioProcessor::WrapperType wrapper; const char* shown; };
    const ModeCase cases[] = {
        { "browse", juce::AudioProcessor::wrapperType_LV2, "Prev Next Init Random Audition ProgChange Close" },
        { "browse", juce::AudioProcessor::wrapperType_VST, "Prev Next Init Random Audition ProgChange Close" },
        { "browse", juce::AudioProcessor::wrapperType_Standalone, "Prev Next Init Random Audition ProgChange Close" },
        { "browse", juce::AudioProcessor::wrapperType_VST3, "Prev Next Init Random Audition Close" },
        { "save", juce::AudioProcessor::wrapperType_LV2, "Prev Next Init Close Save Clear" },
        { "save", juce::AudioProcessor::wrapperType_VST3, "Prev Next Init Close Save Clear" },
        { "directory", juce::AudioProcessor::wrapperType_LV2, "Close" },
    };

    for (const auto& c : cases)
    {
        AuditionProcessor audition;
        BottomBar bar (audition, c.wrapper);
        const juce::String mode (c.mode);
        // Each mode from another one, so nothing is left over from construction.
        bar.setDirectoryMode();
        bar.setSaveMode();
        bar.setBrowseMode();
        // The bar is in browse mode at this point, so the "browse" rows need no further call.
        if (mode == "save") bar.setSaveMode();
        if (mode == "directory") bar.setDirectoryMode();

        const std::pair<const char*, juce::Component*> parts[] = {
            { "Prev", &bar.prevButton }, { "Next", &bar.nextButton }, { "Init", &bar.initPatchButton },
            { "Random", &bar.randomButton }, { "Audition", &bar.auditionStrip }, { "ProgChange", &bar.progChangeButton },
            { "Close", &bar.closeButton }, { "Save", &bar.saveButton }, { "Clear", &bar.clearBoxesButton },
        };
        juce::StringArray shown;
        // A part counts as shown when it is visible and is also a child of the bar, so one that
        // was hidden by taking it out of its parent is left out as well.
        for (const auto& [name, component] : parts)
            if (component->isVisible() && component->getParentComponent() == &bar)
                shown.add (name);
        EXPECT_EQ (shown.joinIntoString (" "), c.shown) << c.mode << " " << (int) c.wrapper;
    }
}

TEST (BottomBar, SaveReadsQuickSaveWhileCtrlMovesOverIt)
{
    AuditionProcessor audition;
    Window window;
    window.setSize (1000, 40);
    BottomBar bar (audition, juce::AudioProcessor::wrapperType_LV2);
    bar.setBounds (0, 0, 1000, 40);
    window.addAndMakeVisible (bar);
    bar.setSaveMode();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (window));

    // The test presses no key itself: Ctrl comes in with the moves of the second mouse.
    tvxtest::gui::Mouse plain, ctrl (juce::ModifierKeys::ctrlModifier);
    // The moves over this button go to x = 10, 12, 14 and 16, so none repeats the position before
    // it.
    plain.move (bar.saveButton, { 10.0f, 10.0f });
    EXPECT_EQ (bar.saveButton.getButtonText(), "Save");

    ctrl.move (bar.saveButton, { 12.0f, 10.0f });
    EXPECT_EQ (bar.saveButton.getButtonText(), "Quick Save");
    // The caption and the flag have to change together, so both are checked after each step.
    EXPECT_TRUE (bar.saveButton.quickSaveMode);

    plain.move (bar.saveButton, { 14.0f, 10.0f });
    EXPECT_EQ (bar.saveButton.getButtonText(), "Save");
    EXPECT_FALSE (bar.saveButton.quickSaveMode);

    // Leaving restores ordinary saving, Ctrl or not.
    ctrl.move (bar.saveButton, { 16.0f, 10.0f });
    ctrl.move (bar.closeButton, { 10.0f, 10.0f });
    EXPECT_EQ (bar.saveButton.getButtonText(), "Save");
    EXPECT_FALSE (bar.saveButton.quickSaveMode);

    // Leave no Ctrl held for whatever runs next in this process.
    plain.move (bar.closeButton, { 12.0f, 10.0f });
}

TEST (BottomBar, TheNoteButtonChoosesTheAuditionNote)
{
    AuditionProcessor audition;
    Window window;
    window.setSize (1000, 40);
    BottomBar bar (audition, juce::AudioProcessor::wrapperType_LV2);
    bar.setBounds (0, 0, 1000, 40);
    window.addAndMakeVisible (bar);
    auto& note = bar.auditionStrip.noteButton;

    // JUCE returns 0 from a dismissed popup menu, so ids cannot start at 0. Note 60 therefore has
    // its tick on id 61.
    EXPECT_EQ (note.getValue(), 60.0);
    EXPECT_EQ (note.popup.currentItem, 61);

    // Eleven octaves, ids note + 1, the last one up to G.
    juce::StringArray octaves;
    // Note 60 lies in octave 60 / 12 - 1 = 4. Eleven full octaves would be 132 notes, but MIDI
    // ends at note 127, so the last octave stops after 8 notes, at id 128.
    for (juce::PopupMenu::MenuItemIterator it (note.popup.menu); it.next();)
    {
        const auto& item = it.getItem();
        octaves.add (item.text);
        // Has to be fatal, as the loop below dereferences the submenu.
        ASSERT_NE (item.subMenu, nullptr);
        juce::StringArray notes;
        for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            notes.add (sub.getItem().text + "=" + juce::String (sub.getItem().itemID));
        // The first, a middle and the last octave are compared note by note; the others are
        // covered by the list of octave names after the loop.
        const std::map<juce::String, juce::String> expected = {
            { "Octave -1", "C=1 C#=2 D=3 D#=4 E=5 F=6 F#=7 G=8 G#=9 A=10 A#=11 B=12" },
            { "Octave 4", "C=61 C#=62 D=63 D#=64 E=65 F=66 F#=67 G=68 G#=69 A=70 A#=71 B=72" },
            { "Octave 9", "C=121 C#=122 D=123 D#=124 E=125 F=126 F#=127 G=128" },
        };
        if (const auto found = expected.find (item.text); found != expected.end())
        {
            EXPECT_EQ (notes.joinIntoString (" "), found->second) << item.text;
        }
    }
    EXPECT_EQ (octaves.joinIntoString (","),
               "Octave -1,Octave 0,Octave 1,Octave 2,Octave 3,Octave 4,Octave 5,Octave 6,Octave 7,Octave 8,Octave 9");

    // A menu choice moves value, processor and tick; a dismissed menu changes nothing.
    note.onItemChosen (71);
    // Id 71 is note 70, which lies 10 semitones above the C at 60, hence "A#4".
    EXPECT_EQ (note.getValue(), 70.0);
    EXPECT_EQ (audition.noteNumber, 70);
    EXPECT_EQ (note.popup.currentItem, 71);
    EXPECT_EQ (note.getTextFromValue (note.getValue()), "A#4");
    // Taken as an id, 0 would mean note -1, so it has to be caught before the subtraction.
    note.onItemChosen (0);
    EXPECT_EQ (audition.noteNumber, 70);

    // A double-click returns to C4 and leaves the tick where the menu put it.
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (window));
    tvxtest::gui::Mouse().doubleClick (note, note.getLocalBounds().toFloat().getCentre());
    EXPECT_EQ (note.getValue(), 60.0);
    EXPECT_EQ (audition.noteNumber, 60);
    EXPECT_EQ (note.getTextFromValue (60.0), "C4");
    EXPECT_EQ (note.popup.currentItem, 71);
    // 128 is one above the highest note and has no name.
    EXPECT_EQ (note.getTextFromValue (128.0), "");
}

TEST (BottomBar, AStoredAuditionModeSwitchesAuditionOnWhenBound)
{
    // The third case leaves the property out and expects the same as a stored false.
    struct Case { bool stored; bool hasProperty; };
    for (const auto c : { Case { true, true }, Case { false, true }, Case { false, false } })
    {
        AuditionProcessor audition;
        BottomBar bar (audition, juce::AudioProcessor::wrapperType_LV2);
        auto props = std::make_shared<juce::ValueTree> ("GUIProperties");
        if (c.hasProperty)
            props->setProperty ("auditionModeActive", c.stored, nullptr);
        bar.setGuiProperties (props);
        // No message is handled between the binding and these checks, so the stored state has to
        // reach the processor and the switch within the call itself.
        EXPECT_EQ (audition.isAuditionModeActive(), c.stored);
        EXPECT_EQ (bar.auditionStrip.auditionSwitch.getToggleState(), c.stored);

        // The switch writes the tree; the tree drives the processor.
        bar.auditionStrip.auditionSwitch.triggerClick();
        // triggerClick() posts the click as a message, so the tree changes once messages are
        // handled. The result of the wait is ignored, because the next line checks the same
        // condition.
        pumpMessagesUntil ([&] { return (bool) props->getProperty ("auditionModeActive") != c.stored; });
        EXPECT_EQ ((bool) props->getProperty ("auditionModeActive"), ! c.stored);
        EXPECT_EQ (audition.isAuditionModeActive(), ! c.stored);
    }
}

TEST (BottomBar, Snapshots)
{
    AuditionProcessor audition;
    LookAndFeel lf;
    for (const juce::String mode : { "browse", "save", "directory" })
    {
        // A new bar for each mode, so no picture depends on the mode drawn before it.
        BottomBar bar (audition, juce::AudioProcessor::wrapperType_LV2);
        bar.GUI_Base::lookAndFeel = &lf;
        bar.setLookAndFeel (&lf);
        bar.propagateLookAndFeel (bar);
        bar.setSize (1000, 40);
        if (mode == "browse") bar.setBrowseMode();
        if (mode == "save") bar.setSaveMode();
        if (mode == "directory") bar.setDirectoryMode();
        tvxtest::gui::saveSnapshot (bar, "bottom-bar-" + mode);
        bar.setLookAndFeel (nullptr);
    }

    MacroSection section (nullptr);
    section.GUI_Base::lookAndFeel = &lf;
    section.setLookAndFeel (&lf);
    section.refresh();
    section.setSize (400, 100);
    // The entry is handed over directly, as this section has no library in which a patch could be
    // selected.
    section.showMacroLabels (juce::ValueTree ("Patch", { { "macro_label1", "Cutoff" }, { "macro_label3", "Drive" } }));
    // Without parameters the knobs run from 0 to 1, so these are fractions of the full turn.
    section.items[0].knob.setValue (0.7);
    section.items[2].knob.setValue (0.25);
    tvxtest::gui::saveSnapshot (section, "macro-section");
    section.setLookAndFeel (nullptr);
}
