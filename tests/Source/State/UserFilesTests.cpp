/*
 * Checks when a plug-in instance may create files below its data root. Each test starts from the
 * empty root of the base fixture, drives a processor as a host would, and then looks at the disk.
 * Scanning must write nothing, preparing or saving state must create the library, the user data
 * file and the folders, and a changed setting must be saved even if the instance is never
 * prepared. The last test waits for browser changes to arrive in the file while the instance is
 * still alive.
 */
#include "EmptyDataRoot.h"
#include "PluginProcessor.h"
#include "MessagePump.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
    class EmptyDataRoot : public tvxtest::EmptyDataRootTest
    {
    protected:
        juce::StringArray entriesBelowRoot() const
        {
            // Searches recursively and includes folders, so an empty folder left behind is
            // reported too. Relative, sorted paths make a failure message readable and independent
            // of the search order.
            juce::StringArray names;
            for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true))
                names.add (f.getRelativePathFrom (root));
            names.sort (false);
            return names;
        }
    };

    // What a host does when it only scans a plug-in: builds it, reads what it is and
    // what it offers, and deletes it. JUCE's LV2 description step also builds the
    // editor, off screen, to ask for its size.
    void scan (Tarnovex3AudioProcessor& processor)
    {
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            (void) editor->getWidth();
            (void) editor->isResizable();
            // Must come before the unique_ptr deletes the editor at the end of this scope. The
            // processor remembers its active editor, and JUCE expects to be told before that
            // editor goes away.
            processor.editorBeingDeleted (editor.get()); // as a host's wrapper does
        }
        for (auto* p : processor.getParameters())
        {
            (void) p->getName (64);
            (void) p->getCurrentValueAsText();
            (void) p->getDefaultValue();
        }
        (void) processor.getName();
        (void) processor.getNumPrograms();
        (void) processor.getProgramName (0);
        (void) processor.getTailLengthSeconds();
    }
}

TEST_F (EmptyDataRoot, AScannedInstanceLeavesNothingBehind)
{
    {
        // The inner scope destroys the processor before the root is listed, so anything its
        // destructor writes would be caught as well.
        Tarnovex3AudioProcessor processor;
        scan (processor);
        EXPECT_FALSE (processor.writesUserFiles());
    }
    EXPECT_EQ (entriesBelowRoot().joinIntoString (", "), "");
}

TEST_F (EmptyDataRoot, AnInstancePutToUseWritesTheLibraryAndTheUserDataFile)
{
    struct Case
    {
        const char* use;
        std::function<void (Tarnovex3AudioProcessor&)> act;
    };
    const Case cases[] = {
        { "prepared", [] (Tarnovex3AudioProcessor& p) { p.prepareToPlay (48000.0, 512); p.releaseResources(); } },
        { "state saved", [] (Tarnovex3AudioProcessor& p) { juce::MemoryBlock block; p.getStateInformation (block); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.use);
        // Each case needs a root without the files of the case before it, otherwise the checks for
        // existing files would pass on leftovers.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory());

        Tarnovex3AudioProcessor processor;
        scan (processor);
        // Shows that building and scanning did not create the library, so its presence further
        // down is the effect of the case's own action.
        ASSERT_FALSE (varnek::getMetadataLibraryFile().exists());

        c.act (processor);
        EXPECT_TRUE (processor.writesUserFiles());
        EXPECT_TRUE (varnek::getMetadataLibraryFile().existsAsFile());
        EXPECT_TRUE (varnek::getUserDataFile().existsAsFile());
        EXPECT_TRUE (varnek::getMetadataLibraryFile().isAChildOf (root));

        // The folders the first save, import and table save write into.
        EXPECT_TRUE (varnek::getUserPatchFolder().getChildFile ("User").isDirectory());
        EXPECT_TRUE (varnek::getPersonalTableFolder().isDirectory());
        EXPECT_TRUE (varnek::getPersonalTableFolder().isAChildOf (root));
    }
}

TEST_F (EmptyDataRoot, ASettingChangedOnAnUnpreparedInstanceIsStillSaved)
{
    {
        Tarnovex3AudioProcessor processor;
        // No prepareToPlay and no state save happen here. The file is looked for after the scope
        // ends, so the write may come as late as the destructor, while the library must stay
        // absent.
        processor.getUserSettings()->setProperty ("lyxFontSize", 2, nullptr);
    }
    EXPECT_TRUE (varnek::getUserDataFile().existsAsFile());
    EXPECT_FALSE (varnek::getMetadataLibraryFile().exists());
}

// The browser's settings reach the user data file soon after each change, while the
// instance lives on: a crash or a killed host loses none of them.
TEST_F (EmptyDataRoot, BrowserSettingsReachTheUserDataFileSoonAfterEachChange)
{
    Tarnovex3AudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.releaseResources();
    auto& manager = processor.getPatchManager();
    auto props = manager.getBrowserProperties();
    const auto added = root.getChildFile ("More Patches");

    const auto stored = [] (const char* child)
    {
        // Reads the file afresh on each call. A child that is not there gives an invalid tree
        // whose properties are void, so the comparisons below turn out false instead of failing.
        return varnek::loadGzippedValueTree (varnek::getUserDataFile()).getChildWithName ("LYX_Props").getChildWithName (child);
    };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> isStored;
    };
    // The slot and the save location are changed in the properties tree itself. The folder list is
    // changed in the manager's own array, followed by another getBrowserProperties call, and is
    // then expected under Dir2.
    const Case cases[] = {
        { "a program-change slot",
          [&] { props->getChildWithName ("ProgChangeSlots").getChild (4).setProperty ("path", "/patches/Lead.xml", nullptr); },
          [&] { return stored ("ProgChangeSlots").getChild (4)["path"].toString() == "/patches/Lead.xml"; } },
        { "the folder list",
          [&] { manager.directories.add (added); manager.getBrowserProperties(); },
          [&] { return stored ("GlobalDirectoryList")["Dir2"].toString() == added.getFullPathName(); } },
        { "the save location",
          [&] { props->getChildWithName ("LastDirectorySaved").setProperty ("state", added.getFullPathName(), nullptr); },
          [&] { return stored ("LastDirectorySaved")["state"].toString() == added.getFullPathName(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The value must be missing beforehand, or the wait below would succeed at once without
        // proving that this change was written.
        ASSERT_FALSE (c.isStored());
        c.change();
        // The processor is still alive here, so the write cannot come from its destructor. The
        // messages have to be pumped because the test itself occupies the message thread.
        EXPECT_TRUE (tvxtest::pumpMessagesUntil (c.isStored));
    }
}
