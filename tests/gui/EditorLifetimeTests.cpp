#include "GuiTestSupport.h"

#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/PatchBrowser/BrowserWidgets.h"

#include <atomic>
#include <thread>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

class EditorLifetime : public DataRootTest {};

// Editors opened and closed while another thread automates: each leaves the
// processor, the patch manager, the keyboard and the trees as it found them, and
// what then changes reaches no part of a closed editor.
TEST_F (EditorLifetime, AClosedEditorLeavesNothingRegistered)
{
    Tarnovex3AudioProcessor processor;
    auto& parameters = processor.getTreeState();
    auto* macro1 = dynamic_cast<varnek::MacroProcessorParameter*> (parameters.getParameter ("macro1"));
    ASSERT_NE (macro1, nullptr);

    struct Counts
    {
        int patchListeners, keyboardListeners, settingsRefs, userRefs, midiRefs, mappingRefs, stateRefs;
        bool operator== (const Counts& o) const
        {
            return std::tie (patchListeners, keyboardListeners, settingsRefs, userRefs, midiRefs, mappingRefs, stateRefs)
                == std::tie (o.patchListeners, o.keyboardListeners, o.settingsRefs, o.userRefs, o.midiRefs, o.mappingRefs, o.stateRefs);
        }
    };
    auto count = [&]
    {
        auto user = processor.getUserSettings();
        return Counts { processor.getPatchManager().getNumListeners(), processor.getKeyboardState().getNumListeners(),
                        processor.getPerInstanceSettings().getReferenceCount(),
                        user != nullptr ? user->getReferenceCount() : 0,
                        processor.getMidiCCManager().getMidiCCTree().getReferenceCount(),
                        macro1->getMappings().getReferenceCount(), parameters.state.getReferenceCount() };
    };

    const auto before = count();

    auto* cutoff = parameters.getParameter ("FilterFreq");
    std::atomic<bool> running { true };
    std::thread automation ([&]
    {
        for (int i = 0; running.load(); ++i)
        {
            cutoff->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int cycle = 0; cycle < 5; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (showOnDesktop (*editor));
        pumpMessagesFor (20);
        processor.editorBeingDeleted (editor.get());
        editor->removeFromDesktop();
        editor.reset();
        pumpMessagesFor (10);
        const auto after = count();
        EXPECT_TRUE (after == before) << "cycle " << cycle << ": patch listeners " << after.patchListeners << " (was "
                                      << before.patchListeners << "), keyboard " << after.keyboardListeners << " ("
                                      << before.keyboardListeners << "), settings references " << after.settingsRefs
                                      << " (" << before.settingsRefs << "), mapping references " << after.mappingRefs
                                      << " (" << before.mappingRefs << ")";
    }

    running = false;
    automation.join();

    // What an open editor hears, with none open: every parameter, every instance
    // setting, a macro mapping, a patch load, learn mode.
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (1.0f - p->getValue());
    auto& settings = processor.getPerInstanceSettings();
    for (int i = 0; i < settings.getNumProperties(); ++i)
        settings.sendPropertyChangeMessage (settings.getPropertyName (i));
    macro1->addMapping ("FilterFreq");
    macro1->setMappingAmount ("FilterFreq", 0.5f);
    processor.getPatchManager().loadPatchTree (varnek::lyx::createEmptyPatchTree());
    processor.getMidiCCManager().getMidiCCTree().setProperty ("learn", true, nullptr);
    processor.getMidiCCManager().getMidiCCTree().setProperty ("learn", false, nullptr);
    pumpMessagesFor (100);
    EXPECT_EQ (processor.getPatchManager().getNumListeners(), before.patchListeners);
    EXPECT_EQ (processor.getKeyboardState().getNumListeners(), before.keyboardListeners);
}

// The instrument's decoded bitmaps are shared by every open editor in the process: a
// second instance's editor opened beside the first decodes nothing and shows the very
// same pixels. They go with the last editor, although the instances live on (their
// audio side never held them), and the next editor decodes them anew.
TEST_F (EditorLifetime, OpenEditorsShareTheDecodedBitmapsAndTheLastOneFreesThem)
{
    if (! hasDataArchive())
        GTEST_SKIP() << "no data archive in this build";

    auto open = [] (Tarnovex3AudioProcessor& processor)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_NE (editor, nullptr);
        if (editor != nullptr)
        {
            EXPECT_TRUE (showOnDesktop (*editor));
        }
        return editor;
    };
    auto close = [] (Tarnovex3AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor->removeFromDesktop();
        editor.reset();
        pumpMessagesFor (10);
    };

    // The editor's workers may still be decoding bitmaps no panel asked for yet:
    // asking for each one waits for it, so the count holds still afterwards.
    auto finishDecoding = []
    {
        auto& archive = DataArchive::getShared();
        ASSERT_NE (archive.getArchive(), nullptr);
        for (const auto& entry : archive.getArchive()->getEntries())
            if (! entry.isFolder && entry.path.startsWith ("3D/"))
                archive.getImage (entry.path);
    };

    Tarnovex3AudioProcessor first, second;
    const int atStart = DataArchive::getDecodeCount();
    auto firstEditor = open (first);
    ASSERT_NE (firstEditor, nullptr);
    finishDecoding();
    const int afterFirstEditor = DataArchive::getDecodeCount();
    ASSERT_GT (afterFirstEditor, atStart);
    const auto background = DataArchive::getShared().getImage (Tvx_GUI::backgroundPath);
    ASSERT_TRUE (background.isValid());

    auto secondEditor = open (second);
    ASSERT_NE (secondEditor, nullptr);
    finishDecoding();
    EXPECT_EQ (DataArchive::getDecodeCount(), afterFirstEditor) << "another instance's editor";
    EXPECT_EQ (DataArchive::getShared().getImage (Tvx_GUI::backgroundPath).getPixelData(), background.getPixelData());

    close (first, firstEditor);
    EXPECT_EQ (DataArchive::getShared().getImage (Tvx_GUI::backgroundPath).getPixelData(), background.getPixelData())
        << "kept while an editor is open";
    EXPECT_EQ (DataArchive::getDecodeCount(), afterFirstEditor);

    close (second, secondEditor);
    EXPECT_EQ (background.getPixelData()->getReferenceCount(), 1) << "freed with the last editor: only this test holds it";

    auto third = open (first);
    ASSERT_NE (third, nullptr);
    finishDecoding();
    EXPECT_GT (DataArchive::getDecodeCount(), afterFirstEditor) << "the next editor decodes them anew";
    close (first, third);
}

// An editor deleted after its window went (a host that takes the editor off the
// desktop before deleting it, as JUCE's VST3 wrapper does on Windows) while one of
// the browser's text fields has the keyboard: the search field, or the save form's
// name or notes. Nothing of the editor moves the keyboard while it is taken down;
// JUCE asserts when a component off the screen is given the keyboard, which the test
// command catches in the output.
TEST_F (EditorLifetime, AnEditorOffTheDesktopIsDeletedWhileABrowserFieldHasTheKeyboard)
{
    installTolerantXErrorHandler();

    // Each field as the browser builds it: the search bar, and the save form's name
    // and notes, known by their placeholders.
    struct Field
    {
        const char* name;
        std::function<bool (varnek::lyx::TextBar&)> is;
    };
    const Field fields[] = {
        { "search", [] (varnek::lyx::TextBar& f) { return dynamic_cast<varnek::lyx::SearchBar*> (&f) != nullptr; } },
        { "save name", [] (varnek::lyx::TextBar& f) { return f.placeholder == " Add Patch Name"; } },
        { "save notes", [] (varnek::lyx::TextBar& f) { return f.placeholder == " Add Notes"; } },
    };

    for (const auto& wanted : fields)
    {
        SCOPED_TRACE (wanted.name);
        Tarnovex3AudioProcessor processor;
        processor.getPerInstanceSettings().setProperty (varnek::IDs::isBrowserVisible, true, nullptr);
        std::unique_ptr<Tarnovex3AudioProcessorEditor> editor (
            dynamic_cast<Tarnovex3AudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->isShowing(); }));

        auto& browser = editor->getContainer().patchBrowser;
        if (juce::String (wanted.name).startsWith ("save"))
            browser.showSaveMenu();

        varnek::lyx::TextBar* field = nullptr;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* bar = dynamic_cast<varnek::lyx::TextBar*> (&c); bar != nullptr && field == nullptr && bar->isShowing() && wanted.is (*bar))
                field = bar;
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (browser);
        ASSERT_NE (field, nullptr);

        field->grabKeyboardFocus();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return field->hasKeyboardFocus (false); }));

        processor.editorBeingDeleted (editor.get());
        editor->removeFromDesktop();
        editor.reset();
        pumpMessagesFor (50);
        EXPECT_FALSE ((bool) processor.getPerInstanceSettings().getProperty (varnek::IDs::isBrowserVisible))
            << "the next editor opens without the browser";
    }
}
