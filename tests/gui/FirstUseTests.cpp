#include "GuiTestSupport.h"

#include "Editor/Tvx_PatchBrowser.h"
#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TarnovexBinaryData.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/Collections.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <gtest/gtest.h>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesUntil;

namespace
{
    using Editor = Tarnovex3AudioProcessorEditor;
    using FirstUse = DataRootTest;

    juce::String topAlertText (varnek::gui::AlertManager& alerts)
    {
        auto* top = alerts.getTopAlert();
        return top != nullptr ? top->getTitle() + ": " + top->getMessage() : juce::String();
    }
}

// A fresh machine: the data root holds only what an installation puts there (the
// data archive and the factory Init patch), no user folder of any kind. The editor
// opens, and the first patch saved from the header and the first collection
// imported both land in the user patch folder, which the plug-in made itself.
TEST_F (FirstUse, OnAFreshMachineTheFirstSaveFromTheHeaderAndTheFirstImportSucceed)
{
    ASSERT_TRUE (varnek::getFactoryPatchFolder().createDirectory());
    ASSERT_TRUE (varnek::getFactoryPatchFolder().getChildFile ("Init.xml").replaceWithData (TarnovexBinaryData::Init_xml,
                                                                                            (size_t) TarnovexBinaryData::Init_xmlSize));
    const auto userFolder = varnek::getUserPatchFolder();
    ASSERT_FALSE (userFolder.exists());

    Tarnovex3AudioProcessor processor;
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (1560, 787);
    ASSERT_TRUE (showOnDesktop (*editor));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.writesUserFiles(); }));

    auto& c = editor->getContainer();
    auto& b = c.patchBrowser;
    auto& alerts = b.alertManager;
    ASSERT_NE (b.browserFlows, nullptr);
    EXPECT_EQ (editor->getAlertManager().getNumAlerts(), 0) << topAlertText (editor->getAlertManager());

    // The save: the header's button opens the form, the bottom bar's Save asks where
    // (the chooser answers with the file it proposes).
    juce::Array<juce::File> asked;
    b.browserFlows->launchChooser = [&] (const varnek::lyx::BrowserFlows::ChooserRequest& request)
    {
        asked.add (request.initialFile);
        b.browserFlows->onSaveAsFileChosen (request.initialFile.withFileExtension ("xml"));
    };
    Mouse mouse;
    mouse.click (c.frame.header.saveButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return b.saveMenu.isShowing() && b.bottomBar.saveButton.isShowing(); }));
    b.saveMenu.nameField.setText ("First Light", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return b.saveMenu.saveInputs["name"].toString() == "First Light"; }));
    mouse.click (b.bottomBar.saveButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return asked.size() == 1; }, 5000)) << topAlertText (alerts);

    const auto saved = userFolder.getChildFile ("First Light.xml");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.getPatchManager().getCurrentPatchPath() == saved.getFullPathName(); }));
    EXPECT_EQ (alerts.getNumAlerts(), 0) << topAlertText (alerts);

    // The import: a collection a friend exported.
    auto patch = varnek::lyx::createEmptyPatchTree();
    patch.getChildWithName ("metadata").setProperty ("name", "Shared Bell", nullptr);
    patch.getChildWithName ("metadata").setProperty ("collection", "Friends", nullptr);
    patch.getChildWithName ("parameter_data").copyPropertiesAndChildrenFrom (processor.getPatchManager().copyParameterState(), nullptr);
    const auto elsewhere = root.getChildFile ("from a friend");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (varnek::lyx::writePatchFile (patch, elsewhere.getChildFile ("Shared Bell.xml")));
    const auto collection = elsewhere.getChildFile ("Friends.cpt2");
    ASSERT_TRUE (varnek::lyx::Collections::exportCollection ({ elsewhere.getChildFile ("Shared Bell.xml") }, collection));

    b.directoryMenu.importExportMenu.onImportFileChosen (collection);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getTopAlert() != nullptr && alerts.getTopAlert()->getTitle() == "SUCCESS"; }, 10000))
        << topAlertText (alerts);
    EXPECT_TRUE (alerts.getTopAlert()->getMessage().startsWith ("Imported 1 patches."));
    EXPECT_TRUE (userFolder.getChildFile ("Shared Bell.xml").existsAsFile());
    saveDesktopSnapshots ("first-use-import");

    editor.reset();
}
