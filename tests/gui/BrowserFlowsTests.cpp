/*
 * Drives the patch browser's save, rename, mark, import, rescan and convert flows against real
 * files and checks what reached the disk, the library, the lists, the form and the loaded patch.
 * The fixture writes a few patches; start() then builds the manager, the two panels and the flows
 * on top of them, and closeAll() takes them down, flows first and manager after the panels. A test
 * that needs other files calls fresh(), writes them and only then calls start(), so that the first
 * scan finds them. Alerts are answered through their buttons, the file chooser is replaced by a
 * list of recorded requests, and background jobs are waited for by running the message loop. Many
 * tests compare filesOnDisk() from before and after an action to show that no other file was
 * touched.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "ScopedHome.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/PatchBrowser/BrowserFlows.h"
#include "VK_Shared_Lib/PatchBrowser/PatchLibrary.h"
#include "VK_Shared_Lib/PatchBrowser/SaveMenu.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;
using FileResult = PatchManager::FileResult;

namespace
{
    // JUCE looks for a DragAndDropContainer among the parents of a dragged component, so the
    // component that holds both panels is one.
    struct Host : juce::Component, juce::DragAndDropContainer
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b2b)); }
    };

    // Files named "Old ..." are presets of the older format; converting one writes a
    // patch of its name into the folder and sets the old file aside, as a real
    // conversion leaves it out of the next scan.
    struct ConvertingManager : PatchManager
    {
        ConvertingManager (juce::AudioProcessorValueTreeState& p, juce::File data) : PatchManager (p, data)
        {
            // The name alone decides. The tests write these files as ordinary patches with
            // write(), so the content gives no hint that a file is old.
            legacyFilePredicate = [] (juce::File f) { return f.getFileName().startsWith ("Old "); };
        }

        // Takes the legacy files that the last scan left in the library. "Old Bass.xml" becomes a
        // patch named "Bass" in "Converted Old Bass.xml"; with that prefix the new file no longer
        // starts with "Old " and is not taken for a legacy file by the rebuild.
        void convertLegacyPatches (varnek::gui::AlertThreadJob* job, juce::String folder) override
        {
            // Recorded so that a test can check which folder the panel passed on.
            convertedInto = folder;
            for (const auto& file : library->legacyFiles)
            {
                auto patch = createEmptyPatchTree();
                patch.getChildWithName ("metadata").setProperty ("name", file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("Old ", false, false), nullptr);
                patch.getChildWithName ("metadata").setProperty ("collection", "Converted", nullptr);
                writePatchFile (patch, juce::File (folder).getChildFile ("Converted " + file.getFileName()));
                file.moveFileTo (file.withFileExtension (".bak"));
            }
            // Runs after the loop and within the same job, so the converted patches are in the
            // library by the time the job ends.
            library->rebuildLibrary (job, scanFiles, legacyFilePredicate);
        }

        juce::String convertedInto;
    };

    class BrowserFlowsTest : public tvxtest::gui::DataRootTest
    {
    protected:
        void SetUp() override
        {
            // The base class goes first, as writeFixture() needs the root folder that comes from
            // it.
            DataRootTest::SetUp();
            writeFixture();
        }

        void TearDown() override
        {
            // The panels and the manager have to be gone before the base class does its own
            // clean-up, so this order is the reverse of SetUp().
            closeAll();
            DataRootTest::TearDown();
        }

        // The patches every test starts from, and a home folder of the test's own
        // (where an overwrite's old file goes to the trash).
        void writeFixture()
        {
            factory = varnek::getFactoryPatchFolder();
            user = varnek::getUserPatchFolder();
            ASSERT_TRUE (factory.createDirectory());
            ASSERT_TRUE (root.getChildFile ("test-home").createDirectory());
            // Held by pointer, because fresh() has to end one home folder and begin another within
            // a single test.
            home = std::make_unique<tvxtest::ScopedHome> (root.getChildFile ("test-home"));

            write (factory, "Init", "Factory");
            // One, Three and Lead share the collection Alpha, Two is alone in Beta, and One is the
            // patch with an alpha mark. Tests below rely on these names, on the three patches in
            // Alpha and on the author "Me", so a patch added here changes their expected lists.
            write (user.getChildFile ("Alpha"), "One", "Alpha", [] (juce::ValueTree& m) { m.setProperty ("alpha", 1, nullptr); });
            write (user.getChildFile ("Alpha"), "Three", "Alpha");
            write (user.getChildFile ("Beta"), "Two", "Beta");
            // A patch whose file name is not its name.
            write (user.getChildFile ("Alpha"), "Lead", "Alpha", {}, "Lead Old");
        }

        void closeAll()
        {
            // The flows go first, as they were built on the manager, the alerts and both panels.
            flows.reset();
            // start() made the menu a listener of the library, so it has to be taken off while
            // both still exist. The null checks let closeAll() run before the first start() and
            // twice in a row, as happens when fresh() is called right after SetUp().
            if (menu != nullptr && manager != nullptr)
                manager->library->removeListener (menu.get());
            panel.reset();
            menu.reset();
            // Another parent deletes the alerts still up; start() sets the host again.
            alerts.setParent (&spareParent);
            host.removeFromDesktop();
            // Lets messages that are still queued run before the manager is destroyed.
            pumpMessagesFor (20);
            manager.reset();
            home.reset();
            // A new tree instead of an emptied one, so nothing that a panel stored is carried into
            // the next case.
            guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
            chooser.clear();
            saveMenuHidden = 0;
        }

        // A case of a table that needs its own files: everything as SetUp left it.
        void fresh()
        {
            closeAll();
            // Lists the top level only and deletes each entry with all it holds. The data archive
            // is spared, and so is a folder that contains it, which is what the second condition
            // asks.
            for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false))
                if (f != varnek::getDataArchiveFile() && ! varnek::getDataArchiveFile().isAChildOf (f))
                    f.deleteRecursively();
            writeFixture();
        }

        // Fills an empty patch tree and writes it as a file. edit runs after the standard
        // properties are set, so it can add to them or replace them. Without fileName the file is
        // named after the patch; "Lead" with "Lead Old" ends up in "Lead Old.xml".
        juce::File write (const juce::File& folder, const juce::String& name, const juce::String& collection,
                          std::function<void (juce::ValueTree&)> edit = {}, juce::String fileName = {})
        {
            auto patch = createEmptyPatchTree();
            auto metadata = patch.getChildWithName ("metadata");
            metadata.setProperty ("name", name, nullptr);
            metadata.setProperty ("collection", collection, nullptr);
            metadata.setProperty ("author", "Me", nullptr);
            if (edit)
                edit (metadata);
            folder.createDirectory();
            const auto file = folder.getChildFile ((fileName.isNotEmpty() ? fileName : name) + ".xml");
            // Not fatal, because gtest's ASSERT macros need a function that returns void.
            EXPECT_TRUE (writePatchFile (patch, file));
            return file;
        }

        // Builds the manager, the two panels the flows drive and the flows.
        void start (bool converting = false)
        {
            // closeAll() does not delete the data file, so a start() after it, without fresh() in
            // between, works like a restart of the plugin.
            if (converting)
                manager = std::make_unique<ConvertingManager> (parameters, root.getChildFile ("data.varnek"));
            else
                manager = std::make_unique<PatchManager> (parameters, root.getChildFile ("data.varnek"));
            manager->startWritingFiles();
            library = manager->library.get();

            host.setSize (1400, 640);
            alerts.setParent (&host);

            panel = std::make_unique<PatchLibrary> (*manager, guiProperties, alerts);
            menu = std::make_unique<SaveMenu> (guiProperties, *manager, alerts);
            // The form gets its library and its place among the library's listeners by hand;
            // closeAll() has to undo the latter.
            menu->library = library;
            library->addListener (menu.get());
            // The casts bring both pointers to one type, which the braced list needs.
            for (auto* c : { static_cast<GUI_Base*> (panel.get()), static_cast<GUI_Base*> (menu.get()) })
                c->lookAndFeel = &lf;
            panel->setLookAndFeel (&lf);
            panel->propagateLookAndFeel (*panel);
            menu->setLookAndFeel (&lf);
            menu->propagateLookAndFeel (*menu);
            panel->setBounds (0, 0, 1400, 320);
            menu->setBounds (0, 320, 1400, 320);
            host.addAndMakeVisible (*panel);
            host.addAndMakeVisible (*menu);
            // The hook is set after the panel was built, so it covers later refreshes; the direct
            // call below fills the form's lists the first time.
            panel->onLibraryRefreshed = [this] { menu->refreshTagLists(); };
            menu->refreshTagLists();
            // Tests start with a usable save folder. One that wants a save as to be refused has to
            // take it away.
            menu->saveDirectory = user;

            BrowserFlows::Hooks hooks;
            // Counting the calls lets a test tell a finished save from a refused one.
            hooks.hideSaveMenu = [this] { ++saveMenuHidden; };
            flows = std::make_unique<BrowserFlows> (*manager, alerts, *menu, *panel, hooks);
            // Requests are only stored. A test plays the user's answer itself by passing a file to
            // onSaveAsFileChosen().
            flows->launchChooser = [this] (const BrowserFlows::ChooserRequest& r) { chooser.push_back (r); };

            // A fatal failure here ends start() but not the test that called it.
            ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
        }

        // Goes by the patch's name, so it still finds the entry after its file has moved. Gives an
        // empty string if no entry has the name; with several, the first one wins.
        juce::String pathOf (const juce::String& name) const
        {
            for (const auto& entry : library->getLibrary())
                if (entry["name"].toString() == name)
                    return entry["path"].toString();
            return {};
        }

        // Types into a form field as the user would; the form takes it up asynchronously.
        void type (TextBar& field, const juce::String& text, const char* property)
        {
            // true makes the field send its change notice, as typing would.
            field.setText (text, true);
            // The form drops slashes, so the wait compares with the text without them: "../../Out"
            // arrives as "....Out". Waiting for the unchanged text would run into the time limit.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return menu->saveInputs[property].toString() == text.removeCharacters ("/"); }));
        }

        juce::ValueTree entryOf (const juce::String& name) const { return library->findEntryByPath (pathOf (name)); }

        void select (const juce::String& name)
        {
            library->setSelectedPatch (pathOf (name));
            // The patch is loaded some messages after the selection, so the helper returns once
            // the manager names it as current.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCurrentPatchPath() == pathOf (name); }));
        }

        // A snapshot once the form's fields have taken up their last text (they learn
        // it a message later).
        void snap (const juce::String& name)
        {
            // A field whose isEmpty flag disagrees with its text has not caught up yet. The result
            // of the wait is not used, so a picture is taken in any case.
            pumpMessagesUntil ([&]
            {
                for (auto* f : { &menu->nameField, &menu->authorField, &menu->notesField, &menu->macro1Field,
                                 &menu->macro2Field, &menu->macro3Field, &menu->macro4Field })
                    if (f->isEmpty != f->getText().isEmpty())
                        return false;
                return true;
            });
            tvxtest::gui::saveSnapshot (host, name);
        }

        // Every file under the data root with its text: what "no user file lost" compares.
        std::map<juce::String, juce::String> filesOnDisk() const
        {
            // Keyed by full path, so comparing two maps finds a changed, a new and a vanished file
            // alike. It covers "*.xml" files below the user and factory folders; directories,
            // other file types and files elsewhere under the root do not show up.
            std::map<juce::String, juce::String> files;
            for (const auto& f : user.findChildFiles (juce::File::findFiles, true, "*.xml"))
                files[f.getFullPathName()] = f.loadFileAsString();
            for (const auto& f : factory.findChildFiles (juce::File::findFiles, true, "*.xml"))
                files[f.getFullPathName()] = f.loadFileAsString();
            return files;
        }

        // Null when no alert is up, and also when the top one is of another kind. Tests that look
        // for a progress alert therefore ask alerts.getTopAlert() directly.
        varnek::gui::AlertWithButtons* topAlert() const
        {
            return dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert());
        }

        // Joined in button order, as in "Yes|No", so one comparison checks the number, the order
        // and the texts.
        juce::String buttonsOf (const varnek::gui::AlertWithButtons& alert) const
        {
            juce::StringArray texts;
            for (int i = 0; i < alert.getNumButtons(); ++i)
                texts.add (alert.getButton (i)->getButtonText());
            return texts.joinIntoString ("|");
        }

        void answer (const juce::String& text)
        {
            auto* alert = topAlert();
            ASSERT_NE (alert, nullptr);
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getButtonText() == text)
                {
                    // The count alone is not enough to see that the alert has closed: an answer
                    // that opens a new alert leaves the number as it was, and then the changed top
                    // alert ends the wait. After the click the old pointer is only compared, not
                    // dereferenced, as the alert may already be deleted.
                    const int before = alerts.getNumAlerts();
                    mouse.click (*alert->getButton (i));
                    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() < before || alerts.getTopAlert() != alert; }));
                    return;
                }
            // Reached when no caption matched; the click branch returns before it.
            FAIL() << "no button " << text << " on " << alert->getTitle();
        }

        // Presses a button of the top alert without handling any message meanwhile, and
        // returns the title of the alert on top then: a progress alert the answer
        // started is seen before its job can end.
        juce::String answerAndSeeNext (const juce::String& text)
        {
            auto* alert = topAlert();
            if (alert == nullptr)
                return "(no alert)";
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getButtonText() == text)
                {
                    // Calls the handler directly instead of clicking, so no message runs before
                    // the next line looks at the top alert. If the button or the alert is missing,
                    // a text in brackets is returned, which then shows up in the caller's failed
                    // comparison.
                    alert->getButton (i)->onClick();
                    return alerts.getTopAlert() != nullptr ? alerts.getTopAlert()->getTitle() : juce::String ("(none)");
                }
            return "(no button " + text + ")";
        }

        // Waits until every progress alert has finished; what its completion shows is up then.
        bool waitForJobs()
        {
            // Looks through all alerts and not just the top one, as a progress alert may lie below
            // another. The last argument gives jobs a time limit of their own in place of the
            // default; the caller has to check the result.
            return pumpMessagesUntil ([&]
            {
                for (int i = 0; i < alerts.getNumAlerts(); ++i)
                    if (dynamic_cast<varnek::gui::AlertWithThread*> (alerts.getAlert (i)) != nullptr)
                        return false;
                return true;
            }, 60000);
        }

        juce::String selectedCollectionRows() const
        {
            juce::StringArray rows;
            for (int i = 0; i < panel->collectionList.getNumRows(); ++i)
                if (panel->collectionList.isRowSelected (i))
                    rows.add (panel->collectionList.getRowTree (i)["ListData"].toString());
            return rows.joinIntoString (",");
        }

        juce::String patchRows() const
        {
            juce::StringArray rows;
            for (const auto& row : panel->patchList.listTree)
                rows.add (row["ListData"].toString());
            // Sorted here, so the checks do not depend on the order the list happens to show.
            rows.sort (true);
            return rows.joinIntoString (",");
        }

        // Has to stay ahead of parameters, which refers into it: members are initialised in the
        // order of their declaration.
        tvxtest::gui::OneParameterTree withParameters;
        juce::AudioProcessorValueTreeState& parameters = withParameters.parameters;
        // Declared ahead of the host and the panels, so it is destroyed after them.
        LookAndFeel lf;
        juce::File factory, user;
        std::unique_ptr<tvxtest::ScopedHome> home;
        // Takes the alerts over from the host in closeAll(). Declared ahead of alerts, so it
        // outlives them.
        juce::Component spareParent;
        std::unique_ptr<PatchManager> manager;
        // Points at the library owned by the manager, so it may be used only between start() and
        // closeAll().
        MDL_Manager* library = nullptr;
        varnek::gui::AlertManager alerts;
        std::shared_ptr<juce::ValueTree> guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
        Host host;
        std::unique_ptr<PatchLibrary> panel;
        std::unique_ptr<SaveMenu> menu;
        std::unique_ptr<BrowserFlows> flows;
        std::vector<BrowserFlows::ChooserRequest> chooser;
        int saveMenuHidden = 0;
        tvxtest::gui::Mouse mouse;
    };
}

//==============================================================================
TEST_F (BrowserFlowsTest, InitResetsTheFormAndLoadsTheInitPatchOrWarnsWhenItIsMissing)
{
    struct Case { bool initPresent; bool expected; };
    for (const auto& c : { Case { true, true }, Case { false, false } })
    {
        SCOPED_TRACE (c.initPresent ? "Init present" : "Init missing");
        fresh();
        // Deleted before start(), so the first scan does not find the patch at all.
        if (! c.initPresent)
            factory.getChildFile ("Init.xml").deleteFile();
        start();
        select ("One");
        const auto before = manager->getCurrentPatchPath();
        // One carries the alpha mark. With it in the form beforehand, its absence later shows a
        // real reset and not a form that was empty to begin with.
        ASSERT_EQ (menu->saveInputs["alpha"].toString(), "1");

        EXPECT_EQ (flows->loadInitPatch(), c.expected);
        pumpMessagesFor (20);

        if (c.initPresent)
        {
            EXPECT_EQ (alerts.getNumAlerts(), 0);
            EXPECT_EQ (manager->getCurrentPatchPath(), factory.getChildFile ("Init.xml").getFullPathName());
            EXPECT_TRUE (menu->nameField.getText().isEmpty());
            EXPECT_FALSE (menu->saveInputs.hasProperty ("alpha"));
            // The form keeps this mark as the text "0", not as a number or a bool, so the type is
            // checked as well as the value.
            EXPECT_TRUE (menu->saveInputs["favourite"].isString());
            EXPECT_EQ (menu->saveInputs["favourite"].toString(), "0");
            // Each tag list has to end with NO TAG as its one ticked row. A tick left over from
            // One, such as its collection Alpha, would show up in the joined text.
            for (auto* list : { &menu->collectionList, &menu->categoryList, &menu->typeList, &menu->timbreList })
            {
                juce::StringArray ticked;
                for (const auto& row : list->listTree)
                    if ((bool) row["selected"])
                        ticked.add (row["ListData"].toString());
                EXPECT_EQ (ticked.joinIntoString (","), "NO TAG");
            }
            EXPECT_EQ (selectedCollectionRows(), "ALL");
        }
        else
        {
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_EQ (topAlert()->getTitle(), "WARNING");
            EXPECT_EQ (topAlert()->getMessage(), PatchManager::initPatchMissingMessage);
            EXPECT_EQ (buttonsOf (*topAlert()), "Close");
            // A missing Init patch must leave both the loaded patch and the form as they were, so
            // the alpha mark is still there.
            EXPECT_EQ (manager->getCurrentPatchPath(), before);
            EXPECT_EQ (menu->saveInputs["alpha"].toString(), "1");
        }
    }
}

//==============================================================================
TEST_F (BrowserFlowsTest, QuickSaveRefusesWhatWouldWriteTheWrongFileAndWritesNothing)
{
    struct Case { const char* what; const char* current; const char* formName; const char* formCollection;
                  const char* title; const char* message; const char* buttons; };
    // The messages show which check comes into play. With One loaded, the name "Three" is reported
    // as taken, while the unused name "Other" is reported as not matching the current patch. The
    // last row passes all checks and stops only at the confirmation.
    const Case cases[] = {
        { "no current file: a save as, here into no folder", nullptr, "One", "Alpha", "WARNING", "Invalid save location!", "Close" },
        { "a duplicate elsewhere", "One", "Three", "Alpha", "WARNING",
          "A patch with name 'Three' already exists in the Collection 'Alpha'.\nPlease choose another name", "Close" },
        { "another form name", "One", "Other", "Alpha", "WARNING",
          "Could not overwrite file.\nThe current patch 'One' does not match 'Other'\nIf you want to create a new patch, "
          "press Save without the Ctrl key.", "Close" },
        { "a cleared name", "One", "", "Alpha", "WARNING",
          "Could not overwrite file.\nThe current patch 'One' does not match ' '\nIf you want to create a new patch, "
          "press Save without the Ctrl key.", "Close" },
        { "the current patch", "One", "One", "Alpha", "WARNING",
          "This action will overwrite the currently selected patch. Do you want to continue?\nSelect OK & Hide to not "
          "show this message again when this plugin is reopened.", "OK|OK & Hide|Cancel" },
    };

    start();
    int shot = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.current != nullptr)
            select (c.current);
        else
        {
            manager->loadPatchTree (createEmptyPatchTree()); // a host state without a file
            ASSERT_TRUE (manager->getCurrentPatchPath().isEmpty());
            // Without a current file the quick save goes on as a save as, and the empty folder
            // makes that one stop with an alert.
            menu->saveDirectory = juce::File();
        }
        type (menu->nameField, c.formName, "name");
        // Set on the form's tree directly, as the collection is picked from a list and not typed
        // into a field.
        menu->saveInputs.setProperty ("collection", c.formCollection, nullptr);
        const auto before = filesOnDisk();

        flows->doQuickSave();
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getTitle(), c.title);
        EXPECT_EQ (topAlert()->getMessage(), c.message);
        EXPECT_EQ (buttonsOf (*topAlert()), c.buttons);
        if (shot++ < 2 || c.current != nullptr)
            snap ("BrowserFlows-quicksave-" + juce::String (shot));
        // Takes the last caption, which is "Close" for the refusals and "Cancel" out of "OK|OK &
        // Hide|Cancel". In every row this is the answer that saves nothing.
        answer (juce::StringArray::fromTokens (c.buttons, "|", {})[juce::StringArray::fromTokens (c.buttons, "|", {}).size() - 1]);
        EXPECT_EQ (alerts.getNumAlerts(), 0);
        EXPECT_EQ (filesOnDisk(), before);
        // The first row took the save folder away; the rows after it need it back.
        menu->saveDirectory = user;
    }
}

TEST_F (BrowserFlowsTest, QuickSaveOverwritesTheCurrentPatchsOwnFileAfterTheConfirmation)
{
    // switchAfter is the stored state of the question: true means it is asked again next time.
    // Only "OK & Hide" turns it off; "Cancel" and "OK" leave it on.
    struct Case { const char* patch; const char* button; bool written; bool switchAfter; };
    const Case cases[] = {
        { "One", "Cancel", false, true },
        { "One", "OK", true, true },
        // The file name is not the patch's name: its own file is written, no second one.
        { "Lead", "OK", true, true },
        { "Three", "OK & Hide", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.patch) + " / " + c.button);
        fresh();
        start();
        select (c.patch);
        const auto file = manager->getCurrentPatchFile();
        auto others = filesOnDisk();
        // The patch's own file is taken out of both maps, and the rest has to be equal. For Lead,
        // whose file is "Lead Old.xml", a save that went by the patch's name would leave a new
        // "Lead.xml" in the second map.
        others.erase (file.getFullPathName());

        type (menu->authorField, "Someone Else", "author");
        flows->doQuickSave();
        answer (c.button);
        pumpMessagesFor (20);

        // "Me" is the author that write() gives every patch, so it stands for a file that was not
        // written.
        EXPECT_EQ (readPatchFile (file).getChildWithName ("metadata")["author"].toString(), c.written ? "Someone Else" : "Me");
        auto after = filesOnDisk();
        after.erase (file.getFullPathName());
        EXPECT_EQ (after, others) << "another patch's file was written, or a second file appeared";
        // The library entry has to agree with the file right after the save, without a rescan.
        EXPECT_EQ (library->findEntryByPath (file.getFullPathName())["author"].toString(), c.written ? "Someone Else" : "Me");
        const auto sw = manager->getBrowserProperties()->getChildWithName ("QsConfimationState");
        // A missing child would read as false, so the rows that expect true also show that the
        // state is really there.
        EXPECT_EQ ((bool) sw["state"], c.switchAfter);

        // "OK & Hide" lasts: a browser built later (same stored properties) does not ask.
        if (! c.switchAfter)
        {
            flows = std::make_unique<BrowserFlows> (*manager, alerts, *menu, *panel);
            type (menu->authorField, "Third", "author");
            flows->doQuickSave();
            // No alert means there is nothing to answer: the file has to be written by the time
            // doQuickSave() returns.
            EXPECT_EQ (alerts.getNumAlerts(), 0);
            EXPECT_EQ (readPatchFile (file).getChildWithName ("metadata")["author"].toString(), "Third");
        }
    }
}

// A quick save of an installed factory patch, or a save of the form that still names
// it, never writes into the installed folder, even where this process can (as root,
// or a user-writable install: the test's factory folder is writable). The edits
// become the user's own patch, saved as any new one, into the user's folder and
// default collection; the chooser's answer cannot aim them back at the installed file.
TEST_F (BrowserFlowsTest, SavingAFactoryPatchMakesAUserPatchAndLeavesTheInstalledFileAlone)
{
    struct Case { const char* what; bool quick; bool confirmationHidden; };
    const Case cases[] = {
        { "quick save", true, false },
        { "quick save with the confirmation hidden", true, true },
        { "save of the form naming it", false, false },
    };

    // Reads the bytes of every file in the installed folder, not just "*.xml" as filesOnDisk()
    // does, so a stray file of any kind would show too.
    const auto installedFiles = [this]
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& f : factory.findChildFiles (juce::File::findFiles, true))
            f.loadFileAsData (files[f.getFullPathName()]);
        return files;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fresh();
        // Put in a sub-folder, so that the whole tree below the installed folder has to be
        // recognised and not just its top level. Written before start(), so the first scan lists
        // it.
        const auto bass = write (factory.getChildFile ("Basses"), "Factory Bass", "Factory");
        start();
        // The same state that "OK & Hide" leaves behind. With it no question would stand between a
        // quick save and the installed file, so the redirection must not depend on the
        // confirmation.
        if (c.confirmationHidden)
            manager->getBrowserProperties()->getOrCreateChildWithName ("QsConfimationState", nullptr)
                .setProperty ("state", false, nullptr);
        select ("Factory Bass");
        ASSERT_EQ (menu->saveInputs["collection"].toString(), "Factory");
        type (menu->authorField, "Someone Else", "author");
        const auto installed = installedFiles();

        // Both ways of saving have to lead to the same place, so all the expectations below hold
        // for either.
        c.quick ? flows->doQuickSave() : flows->doSaveAs();
        EXPECT_EQ (alerts.getNumAlerts(), 0);
        ASSERT_EQ (chooser.size(), 1u) << "a save as, not an overwrite";
        const auto mine = user.getChildFile ("Factory Bass.xml");
        // The proposed file lies directly in the user folder, not in "Basses", and has no
        // extension yet.
        EXPECT_EQ (chooser[0].initialFile, mine.withFileExtension ({}));
        // The form changes before the chooser is answered: its collection has already gone from
        // "Factory" to the default one, so the file saved later carries the new collection.
        EXPECT_EQ (menu->saveInputs["collection"].toString(), PatchManager::defaultCollection);
        EXPECT_TRUE (menu->collectionList.isRowSelected (0)) << "the library has no \"User\" row: NO TAG";

        // Aimed back at the installed file, the save is refused.
        flows->onSaveAsFileChosen (bass);
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getTitle(), "ERROR");
        EXPECT_TRUE (topAlert()->getMessage().contains ("Factory patches cannot be changed")) << topAlert()->getMessage();
        answer ("Close");
        EXPECT_TRUE (installedFiles() == installed);

        // The refusal leaves the flow usable. The same form goes through with another file,
        // without a second doSaveAs().
        flows->onSaveAsFileChosen (mine);
        EXPECT_EQ (alerts.getNumAlerts(), 0);
        EXPECT_TRUE (installedFiles() == installed) << "the installed folder was written";
        const auto saved = readPatchFile (mine).getChildWithName ("metadata");
        EXPECT_EQ (saved["name"].toString(), "Factory Bass");
        EXPECT_EQ (saved["author"].toString(), "Someone Else");
        EXPECT_EQ (saved["collection"].toString(), PatchManager::defaultCollection);
        EXPECT_EQ (manager->getCurrentPatchPath(), mine.getFullPathName());
        EXPECT_TRUE (library->findEntryByPath (mine.getFullPathName()).isValid());
        // Both entries may stand side by side under one name, as their collections differ.
        EXPECT_TRUE (library->findEntryByPath (bass.getFullPathName()).isValid());

        // The copy is the user's own: a quick save writes it in place.
        type (menu->authorField, "Third", "author");
        flows->doQuickSave();
        // With the question hidden there is no alert, and answer() would fail for lack of one.
        if (! c.confirmationHidden)
            answer ("OK");
        EXPECT_EQ (readPatchFile (mine).getChildWithName ("metadata")["author"].toString(), "Third");
        EXPECT_TRUE (installedFiles() == installed);
    }
}

//==============================================================================
TEST_F (BrowserFlowsTest, SaveAsChecksTheFolderAndTheNameBeforeOfferingTheChooser)
{
    struct Case { const char* what; int folder; const char* name; const char* collection; const char* message; };
    // folder: 0 the user folder, 1 none, 2 a folder that does not exist
    const Case cases[] = {
        { "no folder", 1, "New", "Alpha", "Invalid save location!" },
        { "missing folder", 2, "New", "Alpha", "Invalid save location!" },
        { "another patch's name", 0, "Three", "Alpha",
          "A patch with name 'Three' already exists in the Collection 'Alpha'.\nPlease choose another name" },
        { "the current patch", 0, "One", "Alpha",
          "This patch already exists. To overwrite a patch, please Ctrl-click on the save button/icon to Quick Save" },
        { "a new name", 0, "New", "Alpha", nullptr },
        { "a name that would leave the folder", 0, "../../Out", "Alpha", nullptr },
    };

    start();
    // With One loaded, its own name is told apart from that of another patch: "One" leads to the
    // hint about the quick save, "Three" to the message about a name that is taken.
    select ("One");
    int shot = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chooser.clear();
        // "Nowhere" is not created, so this row has a folder that is named but missing, unlike the
        // empty file of the row before it.
        menu->saveDirectory = c.folder == 0 ? user : c.folder == 1 ? juce::File() : root.getChildFile ("Nowhere");
        type (menu->nameField, c.name, "name");
        menu->saveInputs.setProperty ("collection", c.collection, nullptr);
        const auto before = filesOnDisk();

        flows->doSaveAs();
        if (c.message != nullptr)
        {
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_EQ (topAlert()->getMessage(), c.message);
            // A refused save must not get as far as asking for a file.
            EXPECT_TRUE (chooser.empty());
            snap ("BrowserFlows-saveas-" + juce::String (++shot));
            answer ("Close");
        }
        else
        {
            EXPECT_EQ (alerts.getNumAlerts(), 0);
            ASSERT_EQ (chooser.size(), 1u);
            EXPECT_EQ (chooser[0].title, "Save Patch");
            EXPECT_EQ (chooser[0].pattern, "*.xml");
            // For "../../Out" too, the proposed file has to lie directly in the user folder. Its
            // name is whatever makeSafeFileName() makes of the text.
            EXPECT_EQ (chooser[0].initialFile.getParentDirectory(), user);
            EXPECT_EQ (chooser[0].initialFile.getFileName(), makeSafeFileName (c.name));
        }
        // Offering the chooser writes nothing yet; this holds for the refused and the accepted
        // rows alike.
        EXPECT_EQ (filesOnDisk(), before);
    }
}

TEST_F (BrowserFlowsTest, TheChosenFileNamesTheNewPatchAndAFolderOutsideThePatchFoldersIsOffered)
{
    // name is the chosen file name without its last extension: "Lead.old.xml" gives "Lead.old".
    // "Keys" has no extension and is saved as "Keys.xml".
    struct Case { const char* chosen; int folder; const char* name; bool offered; };
    // folder: 0 a new collection folder under the user folder, 1 the factory folder, 2 outside
    const Case cases[] = {
        { "Bass.xml", 0, "Bass", false },
        { "Lead.old.xml", 0, "Lead.old", false },
        { "Keys", 0, "Keys", false },
        { "Pluck.xml", 1, "Pluck", false },
        { "Far.xml", 2, "Far", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        fresh();
        start();
        // The form still holds One's data, so the new name in the written file can only come from
        // the chosen file.
        select ("One");
        const auto folder = c.folder == 0 ? user.getChildFile ("Alpha").getChildFile ("Sub")
                          : c.folder == 1 ? factory : root.getChildFile ("Elsewhere");
        ASSERT_TRUE (folder.createDirectory());
        const auto before = filesOnDisk();

        flows->onSaveAsFileChosen (folder.getChildFile (c.chosen));

        EXPECT_EQ (menu->saveInputs["name"].toString(), c.name);
        EXPECT_EQ (menu->saveDirectory, folder);
        const auto file = folder.getChildFile (juce::String (c.name) + ".xml");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (readPatchFile (file).getChildWithName ("metadata")["name"].toString(), c.name);
        // Only the files that existed before are compared, as the save adds one to the folder.
        for (const auto& [path, text] : before)
            EXPECT_EQ (juce::File (path).loadFileAsString(), text) << path;
        EXPECT_EQ (saveMenuHidden, 1);

        if (! c.offered)
        {
            // Inside a known patch folder the new entry is in the library at once, with no
            // question and no rescan.
            EXPECT_EQ (alerts.getNumAlerts(), 0);
            EXPECT_TRUE (library->findEntryByPath (file.getFullPathName()).isValid());
        }
        else
        {
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_EQ (topAlert()->getMessage(), "Could not find the directory for your newly saved patch. Would you like "
                                                 "to add this directory now?\n This process will rescan all patches.");
            EXPECT_EQ (buttonsOf (*topAlert()), "Yes|No");
            snap ("BrowserFlows-add-directory");
            answer ("Yes");
            EXPECT_TRUE (manager->directories.contains (folder));
            ASSERT_TRUE (waitForJobs());
            EXPECT_TRUE (library->findEntryByPath (file.getFullPathName()).isValid());
            // The save hid the form once, and adding the folder with its rescan hides it a second
            // time.
            EXPECT_EQ (saveMenuHidden, 2);
        }
    }
}

TEST_F (BrowserFlowsTest, SaveAsOfAChosenNameThatCannotBeUsedOrIsTakenWritesNothing)
{
    struct Case { const char* chosen; const char* title; const char* message; };
    const Case cases[] = {
        { " .xml", "WARNING", BrowserFlows::invalidNameMessage },
        // The chooser confirmed replacing Three.xml, but it is another patch of the collection.
        { "Three.xml", "WARNING", "A patch with name 'Three' already exists in the Collection 'Alpha'.\nPlease choose another name" },
    };

    start();
    // The form stays on One and its collection Alpha for both rows; that is the collection in
    // which "Three" clashes.
    select ("One");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        const auto before = filesOnDisk();
        flows->onSaveAsFileChosen (user.getChildFile ("Alpha").getChildFile (c.chosen));
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getTitle(), c.title);
        EXPECT_EQ (topAlert()->getMessage(), c.message);
        answer ("Close");
        EXPECT_EQ (filesOnDisk(), before);
        // Still 0: after a refusal the form stays open, so the user can try another name.
        EXPECT_EQ (saveMenuHidden, 0);
    }
}

TEST_F (BrowserFlowsTest, AFailedSaveShowsAnErrorAndLeavesTheLibraryAndFilesAlone)
{
    start();
    select ("One");
    // A folder in place of the file the save would write.
    ASSERT_TRUE (user.getChildFile ("Alpha").getChildFile ("Blocked.xml").createDirectory());
    type (menu->nameField, "Blocked", "name");
    // filesOnDisk() collects files only, so the folder named "Blocked.xml" is not in the map.
    const auto before = filesOnDisk();
    const auto entries = library->getLibrary().getNumChildren();

    flows->onSaveAsFileChosen (user.getChildFile ("Alpha").getChildFile ("Blocked.xml"));

    ASSERT_NE (topAlert(), nullptr);
    EXPECT_EQ (topAlert()->getTitle(), "ERROR");
    EXPECT_TRUE (topAlert()->getMessage().contains (user.getChildFile ("Alpha").getChildFile ("Blocked.xml").getFullPathName()));
    snap ("BrowserFlows-save-error");
    EXPECT_EQ (filesOnDisk(), before);
    // A save that failed must not leave an entry behind for a file that was never written.
    EXPECT_EQ (library->getLibrary().getNumChildren(), entries);
    EXPECT_EQ (saveMenuHidden, 0);
}

//==============================================================================
TEST_F (BrowserFlowsTest, MarksReachTheFileTheEntryTheRowAndOnlyTheCurrentPatch)
{
    start();
    select ("One");
    auto current = manager->getCurrentPatch().getChildWithName ("metadata");
    ASSERT_EQ (current["alpha"].toString(), "1");

    // Alpha off on the current patch: everywhere.
    ASSERT_TRUE (flows->setPatchAlphaState (-1, panel->patchList.findEntryByPath (pathOf ("One"))));
    // -1 takes the property away instead of storing a zero. The file, the library entry, the form,
    // the row and the loaded patch each keep a mark of their own, so each is asked in turn.
    EXPECT_FALSE (readPatchFile (juce::File (pathOf ("One"))).getChildWithName ("metadata").hasProperty ("alpha"));
    EXPECT_FALSE (entryOf ("One").hasProperty ("alpha"));
    EXPECT_FALSE (menu->saveInputs.hasProperty ("alpha"));
    EXPECT_FALSE (panel->patchList.findEntryByPath (pathOf ("One")).hasProperty ("alpha"));
    EXPECT_FALSE (manager->getCurrentPatch().getChildWithName ("metadata").hasProperty ("alpha"));

    // A favourite on another patch: its file, entry and row; not the current patch, not the form.
    const auto formFavourite = menu->saveInputs["favourite"];
    ASSERT_TRUE (flows->setPatchFavState (true, entryOf ("Three")));
    // Values read back from XML are text, so the mark goes through getIntValue(): "1" becomes 1
    // and then true.
    EXPECT_TRUE ((bool) juce::var (readPatchFile (juce::File (pathOf ("Three"))).getChildWithName ("metadata")["favourite"].toString().getIntValue()));
    EXPECT_TRUE ((bool) entryOf ("Three")["favourite"]);
    EXPECT_TRUE ((bool) panel->patchList.findEntryByPath (pathOf ("Three"))["favourite"]);
    EXPECT_FALSE (manager->getCurrentPatch().getChildWithName ("metadata")["favourite"].toString().getIntValue() != 0);
    EXPECT_EQ (menu->saveInputs["favourite"], formFavourite);

    // The current patch as favourite: its metadata too.
    ASSERT_TRUE (flows->setPatchFavState (true, entryOf ("One")));
    EXPECT_TRUE ((bool) manager->getCurrentPatch().getChildWithName ("metadata")["favourite"]);
    EXPECT_TRUE ((bool) menu->saveInputs["favourite"]);
}

TEST_F (BrowserFlowsTest, AMarkOnAFileThatIsGoneOrUnreadableChangesNothing)
{
    struct Case { const char* what; bool unreadable; bool alert; };
    for (const auto& c : { Case { "file gone", false, false }, Case { "file unreadable", true, true } })
    {
        SCOPED_TRACE (c.what);
        fresh();
        start();
        // Fetched before the file is damaged, because the library may drop the entry of a missing
        // file. The handle keeps it readable for the check below.
        auto entry = entryOf ("Three");
        const auto file = juce::File (pathOf ("Three"));
        // The text breaks off in the middle of a tag, so the file exists but cannot be parsed.
        if (c.unreadable)
            ASSERT_TRUE (file.replaceWithText ("<patch><meta"));
        else
            ASSERT_TRUE (file.deleteFile());
        // Taken after the damage, so it describes the broken state, which has to stay as it is.
        const auto before = filesOnDisk();

        EXPECT_FALSE (flows->setPatchFavState (true, entry));
        EXPECT_FALSE ((bool) entry["favourite"]);
        EXPECT_EQ (filesOnDisk(), before);
        // A missing file is reported through manager->showAlert, a hook this test leaves alone, so
        // only the unreadable one puts up an alert here.
        EXPECT_EQ (alerts.getNumAlerts(), c.alert ? 1 : 0);
        if (c.alert)
        {
            EXPECT_EQ (topAlert()->getTitle(), "ERROR");
        }
    }
}

// Favourites of the installed factory patches are each user's own: kept in a record
// beside the user's library and never written into the installed folder (as root
// every file is writable, so the folder is known by its place), shown and sorted as
// a file's mark is, kept through a rescan and a restart, and not seen by a second
// user. A factory file that carries the flag keeps working; renaming or changing a
// factory patch otherwise is refused.
TEST_F (BrowserFlowsTest, FactoryFavouritesAreKeptPerUserAndNeverWrittenIntoTheInstalledFolder)
{
    const auto bass = write (factory.getChildFile ("Basses"), "Factory Bass", "Factory");
    // One factory patch without a mark and one with a mark in its file, so the user's record has
    // to show that it can both add a mark and take one away.
    write (factory, "Marked Lead", "Factory", [] (juce::ValueTree& m) { m.setProperty ("favourite", "1", nullptr); });
    start();
    // Connects the row to the flows. Without it, setting the property on a row below would not get
    // as far as setPatchFavState().
    panel->onFavouriteChanged = [this] (bool favourite, juce::ValueTree& row) { flows->setPatchFavState (favourite, row); };
    const auto installedBefore = filesOnDisk();
    const auto favourite = [this] (const char* name) { return (bool) entryOf (name)["favourite"]; };
    ASSERT_TRUE (favourite ("Marked Lead"));

    // The row's heart, as a click sets it, and the current patch's heart.
    select ("Factory Bass");
    auto row = panel->patchList.findEntryByPath (bass.getFullPathName());
    row.setProperty ("favourite", true, nullptr);
    EXPECT_EQ (alerts.getNumAlerts(), 0);
    EXPECT_TRUE (favourite ("Factory Bass"));
    EXPECT_TRUE ((bool) row["favourite"]);
    EXPECT_TRUE ((bool) manager->getCurrentPatch().getChildWithName ("metadata")["favourite"]);
    // The file says yes and the user says no. The file cannot be changed, so the record has to
    // keep a "no" as well as a "yes".
    ASSERT_TRUE (flows->setPatchFavState (false, entryOf ("Marked Lead")));
    EXPECT_FALSE (favourite ("Marked Lead"));
    EXPECT_EQ (filesOnDisk(), installedBefore) << "nothing written into the installed folder";
    const auto record = library->getPersonalFavourites().getFile();
    EXPECT_TRUE (record.existsAsFile());
    EXPECT_EQ (record.getParentDirectory(), library->getLibraryFile().getParentDirectory());

    // Favourites first, as for marks stored in files.
    panel->getFilter().setSortState (3);
    // Two rows are needed for a comparison. The second one must not be a favourite: Factory Bass
    // is the only one left after the mark of Marked Lead was taken off.
    ASSERT_GT (panel->patchList.listTree.getNumChildren(), 1);
    EXPECT_EQ (panel->patchList.listTree.getChild (0)["ListData"].toString(), "Factory Bass");
    EXPECT_FALSE ((bool) panel->patchList.listTree.getChild (1)["favourite"]);

    // Neither renamed nor otherwise changed in place.
    flows->renamePatch (bass.getFullPathName(), bass.getSiblingFile ("Renamed.xml").getFullPathName());
    ASSERT_NE (topAlert(), nullptr);
    EXPECT_EQ (topAlert()->getTitle(), "ERROR");
    EXPECT_TRUE (topAlert()->getMessage().startsWith ("Could not rename the patch.\nFactory patches cannot be renamed"));
    snap ("BrowserFlows-factory-rename-refused");
    answer ("Close");
    // The personal record covers favourites only. An alpha mark would have to go into the
    // installed file, so it is refused and the call returns false.
    EXPECT_FALSE (flows->setPatchAlphaState (1, entryOf ("Factory Bass")));
    ASSERT_NE (topAlert(), nullptr);
    EXPECT_TRUE (topAlert()->getMessage().startsWith ("Could not change the patch.\nFactory patches cannot be changed."));
    answer ("Close");
    EXPECT_EQ (filesOnDisk(), installedBefore);

    // A rescan and a restart show the user's marks again.
    juce::Array<juce::File> scanned;
    // Called without a job, so the rebuild is complete when it returns and nothing has to be
    // waited for.
    library->rebuildLibrary (nullptr, scanned, {});
    EXPECT_TRUE (favourite ("Factory Bass"));
    EXPECT_FALSE (favourite ("Marked Lead"));
    // closeAll() and start() without fresh() in between make the restart: the patches and the
    // stored library stay on disk.
    closeAll();
    start();
    EXPECT_TRUE (favourite ("Factory Bass")) << "from the stored library";
    EXPECT_FALSE (favourite ("Marked Lead"));

    // A second user of the machine: the same installed patches, a data folder of their own.
    PatchManager second (parameters, root.getChildFile ("Second User").getChildFile ("data.varnek"));
    // Looks in the second manager's library. That manager reads the same installed patches but has
    // its data file in another folder, so the first user's record must have no effect on it.
    const auto secondEntry = [&] (const char* name) { return second.library->getLibrary().getChildWithProperty ("name", name); };
    ASSERT_TRUE (secondEntry ("Factory Bass").isValid());
    EXPECT_FALSE ((bool) secondEntry ("Factory Bass")["favourite"]);
    EXPECT_TRUE ((bool) secondEntry ("Marked Lead")["favourite"]) << "the file's own mark";
    EXPECT_EQ (filesOnDisk(), installedBefore);
}

// A folder the user cannot write (another user's, a read-only disk) keeps its
// favourites in the user's record as the installed folder does. Root writes
// anywhere, so only an ordinary user can see this case.
TEST_F (BrowserFlowsTest, FavouritesOfAReadOnlyFolderAreKeptPerUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "as root every folder is writable; the installed folder's case covers root";

    const auto shared = root.getChildFile ("Shared Patches");
    const auto file = write (shared, "Shared Pad", "Shared");
    // 0555 and 0444 take the right to write from the folder and the file. The end of the test
    // gives the folder its right back, as files in a read-only folder cannot be deleted.
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0555), 0);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    const auto text = file.loadFileAsString();
    start();
    // The folder lies outside the patch folders, so it has to be added and scanned before its
    // patch has an entry to mark.
    manager->directories.add (shared);
    juce::Array<juce::File> scanned;
    library->rebuildLibrary (nullptr, scanned, {});

    ASSERT_TRUE (flows->setPatchFavState (true, entryOf ("Shared Pad")));
    EXPECT_EQ (alerts.getNumAlerts(), 0);
    EXPECT_TRUE ((bool) entryOf ("Shared Pad")["favourite"]);
    EXPECT_EQ (file.loadFileAsString(), text);
    // The file still holds no mark, so one that is there after this rebuild has come from the
    // user's record.
    library->rebuildLibrary (nullptr, scanned, {});
    EXPECT_TRUE ((bool) entryOf ("Shared Pad")["favourite"]);
    ::chmod (shared.getFullPathName().toRawUTF8(), 0755);
}

// A heart or alpha click sets the row's mark before the file is written; a refusal
// must put it back, and a file that has gone is said to be missing and its row
// leaves the list. Choosing such a row loads nothing and keeps the playing patch.
TEST_F (BrowserFlowsTest, ARefusedMarkOrAMissingFileLeavesNoRowThatLies)
{
    // The two marks are set off by writing the row's property, the choice by selecting the row, so
    // every case starts from the list and not from a direct call of the flows.
    enum class Act { favourite, alpha, choose };
    struct Case { const char* what; Act act; bool fileGone; };
    const Case cases[] = {
        { "heart, file unreadable", Act::favourite, false },
        { "alpha, file unreadable", Act::alpha, false },
        { "heart, file gone", Act::favourite, true },
        { "alpha, file gone", Act::alpha, true },
        { "row chosen, file gone", Act::choose, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fresh();
        start();
        // The manager reports through this hook and the flows through alerts. Keeping them apart
        // shows which of the two spoke and that the other stayed silent, so the user is not told
        // twice.
        juce::StringArray managerAlerts;
        manager->showAlert = [&] (const juce::String& title, const juce::String& message) { managerAlerts.add (title + ": " + message); };
        panel->onFavouriteChanged = [this] (bool favourite, juce::ValueTree& row) { flows->setPatchFavState (favourite, row); };
        panel->onAlphaChanged = [this] (int alpha, juce::ValueTree& row) { flows->setPatchAlphaState (alpha, row); };
        select ("One");

        const auto path = pathOf ("Three");
        const auto file = juce::File (path);
        if (c.fileGone)
            ASSERT_TRUE (file.deleteFile());
        else
            ASSERT_TRUE (file.replaceWithText ("<patch><meta"));
        const auto before = filesOnDisk();

        // Kept in a local, so the marks can still be read if the list drops the row.
        auto row = panel->patchList.findEntryByPath (path);
        ASSERT_TRUE (row.isValid());
        if (c.act == Act::favourite)
            row.setProperty ("favourite", true, nullptr);
        else if (c.act == Act::alpha)
            row.setProperty ("alpha", 1, nullptr);
        else
            panel->patchList.selectRow (panel->patchList.findRowByPath (path));
        pumpMessagesFor (20);

        EXPECT_EQ (filesOnDisk(), before);
        EXPECT_EQ (manager->getCurrentPatchPath(), pathOf ("One")) << "the playing patch stays";
        if (c.fileGone)
        {
            EXPECT_FALSE (library->findEntryByPath (path).isValid());
            // -1 is the answer for a path that is not in the list.
            EXPECT_EQ (panel->patchList.findRowByPath (path), -1);
            ASSERT_EQ (managerAlerts.size(), 1);
            EXPECT_TRUE (managerAlerts[0].startsWith (juce::String ("ERROR: ") + PatchManager::patchFileMissingMessage));
            EXPECT_TRUE (managerAlerts[0].endsWith (file.getFullPathName()));
            EXPECT_EQ (alerts.getNumAlerts(), 0);
        }
        else
        {
            EXPECT_FALSE ((bool) row["favourite"]);
            EXPECT_FALSE (row.hasProperty ("alpha"));
            // Putting the mark back changes the row's property again, which must not count as a
            // second click; otherwise there would be two alerts.
            ASSERT_EQ (alerts.getNumAlerts(), 1) << "one refusal, said once";
            EXPECT_TRUE (topAlert()->getMessage().startsWith ("Could not change the patch."));
            EXPECT_TRUE (managerAlerts.isEmpty());
        }
    }
}

//==============================================================================
TEST_F (BrowserFlowsTest, RenamingAPatchRefusesTakenAndUnusableNamesAndKeepsItsFile)
{
    // Either message is set, and the rename has to be refused, or expectedFile is set, and it has
    // to go through.
    struct Case { const char* patch; const char* newFile; const char* message; const char* expectedFile; };
    const Case cases[] = {
        { "One", "Three.xml", "A patch with name 'Three' already exists in the Collection 'Alpha'.\nPlease choose another name", nullptr },
        { "One", "   .xml", BrowserFlows::invalidNameMessage, nullptr },
        { "One", "Solo.xml", nullptr, "Solo.xml" },
        // Onto its own file: the file keeps its name and takes the new one inside.
        { "Lead", "Lead Old.xml", nullptr, "Lead Old.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.newFile);
        fresh();
        start();
        const auto oldPath = pathOf (c.patch);
        const auto newPath = user.getChildFile ("Alpha").getChildFile (c.newFile).getFullPathName();
        const auto before = filesOnDisk();

        flows->renamePatch (oldPath, newPath);
        pumpMessagesFor (20);

        if (c.message != nullptr)
        {
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_EQ (topAlert()->getMessage(), c.message);
            EXPECT_EQ (filesOnDisk(), before);
            // After a refusal the library still leads from the old name to the old path.
            EXPECT_EQ (pathOf (c.patch), oldPath);
        }
        else
        {
            // The new name comes from the file name: "Solo.xml" gives "Solo". In the last row the
            // path stays the same while the patch's name goes from "Lead" to "Lead Old".
            const auto name = juce::File (newPath).getFileNameWithoutExtension();
            const auto file = user.getChildFile ("Alpha").getChildFile (c.expectedFile);
            EXPECT_EQ (alerts.getNumAlerts(), 0);
            ASSERT_TRUE (file.existsAsFile());
            EXPECT_EQ (readPatchFile (file).getChildWithName ("metadata")["name"].toString(), name);
            EXPECT_EQ (pathOf (name), file.getFullPathName());
            EXPECT_TRUE (pathOf (c.patch).isEmpty() || juce::String (c.patch) == name);
            // The test selects nothing itself, so it is the rename that has to make the patch the
            // current one. The wait allows for loading by way of messages.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return manager->getCurrentPatchPath() == file.getFullPathName(); }));
            // The same number of files as before: the old file must not stay behind beside the new
            // one.
            EXPECT_EQ (filesOnDisk().size(), before.size());
        }
    }
}

//==============================================================================
TEST_F (BrowserFlowsTest, RenamingACollectionRewritesItsPatchesInPlaceUnderAProgressAlert)
{
    // patchesOfNew is empty for the row in which no patch has the old collection; the patch list
    // is not checked then.
    struct Case { const char* from; const char* to; const char* selected; const char* collections; const char* patchesOfNew; };
    const Case cases[] = {
        { "Nope", "Gamma", "ALL", "ALL,Alpha,Beta,Factory", "" },
        { "Alpha", "Gamma", "Gamma", "ALL,Beta,Factory,Gamma", "Lead,One,Three" },
        // Onto an existing collection: the two merge.
        { "Alpha", "Beta", "Beta", "ALL,Beta,Factory", "Lead,One,Three,Two" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.to);
        fresh();
        start();
        // One belongs to Alpha, so renaming Alpha also concerns the patch that is loaded and shown
        // in the form.
        select ("One");
        const auto before = filesOnDisk();

        bool sawProgress = false;
        // The new name is the first argument and the old one the second. Both have the same type,
        // so swapped arguments would still compile.
        flows->renameCollection (juce::Identifier (c.to), juce::Identifier (c.from));
        // Looked at before any message is handled, so the alert cannot have closed yet. It appears
        // even if no patch has the old collection.
        if (auto* a = alerts.getTopAlert())
            sawProgress = a->getTitle() == "RENAMING...";
        EXPECT_TRUE (sawProgress);
        ASSERT_TRUE (waitForJobs());
        EXPECT_EQ (alerts.getNumAlerts(), 0);

        // Same files in the same places; only the collection inside changed.
        const auto after = filesOnDisk();
        ASSERT_EQ (after.size(), before.size());
        for (const auto& [path, text] : after)
        {
            ASSERT_EQ (before.count (path), 1u) << path;
            const auto metadata = readPatchFile (juce::File (path)).getChildWithName ("metadata");
            // The map still holds each file's old text. Parsing it gives the collection the file
            // had, so patches of all collections are checked, including those that must not
            // change.
            const auto beforeCollection = valueTreeFromXml (*parseXmlText (before.at (path))).getChildWithName ("metadata")["collection"].toString();
            EXPECT_EQ (metadata["collection"].toString(), beforeCollection == c.from ? juce::String (c.to) : beforeCollection) << path;
        }

        juce::StringArray collections;
        for (const auto& row : panel->collectionList.listTree)
            collections.add (row["ListData"].toString());
        // The old collection has to vanish from the list once it has no patches, and after a merge
        // Beta must be there just once.
        EXPECT_EQ (collections.joinIntoString (","), c.collections);
        EXPECT_EQ (selectedCollectionRows(), c.selected);
        if (juce::String (c.patchesOfNew).isNotEmpty())
        {
            EXPECT_EQ (patchRows(), c.patchesOfNew);
        }

        // The loaded patch and the form follow, so a quick save keeps the new collection.
        const auto expectedCurrent = juce::String (c.from) == "Alpha" ? c.to : "Alpha";
        // The two rows that rename Alpha take the loaded patch along; the row with "Nope" leaves
        // it in Alpha.
        EXPECT_EQ (manager->getCurrentPatch().getChildWithName ("metadata")["collection"].toString(), expectedCurrent);
        EXPECT_EQ (menu->saveInputs["collection"].toString(), expectedCurrent);
    }
}

TEST_F (BrowserFlowsTest, ACollectionNameThatCannotBeAFolderIsRefused)
{
    start();
    const auto before = filesOnDisk();
    for (const char* name : { "", "   ", "/" })
    {
        SCOPED_TRACE (name);
        // A JUCE Identifier must not be empty, so the empty name is handed over as a single blank.
        // The new name comes first here too.
        flows->renameCollection (juce::Identifier (juce::String (name).isEmpty() ? juce::String (" ") : juce::String (name)), juce::Identifier ("Alpha"));
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getMessage(), BrowserFlows::invalidNameMessage);
        answer ("Close");
    }
    EXPECT_EQ (filesOnDisk(), before);
    EXPECT_EQ (entryOf ("One")["collection"].toString(), "Alpha");
}

TEST_F (BrowserFlowsTest, AStoppedCollectionRenameLeavesTheRestInTheOldCollection)
{
    start();
    // The three patches of Alpha are worked on as copies, so the library can be checked for being
    // left alone.
    std::vector<juce::ValueTree> entries;
    for (const auto& entry : library->getLibrary())
        if (entry["collection"].toString() == "Alpha")
            entries.push_back (entry.createCopy());
    ASSERT_EQ (entries.size(), 3u);

    // Asks the job to stop when the rename changes the collection of the one copy it listens to.
    // This places the stop at a known patch, with no dependence on timing.
    struct StopAfter : juce::ValueTree::Listener
    {
        varnek::gui::AlertThreadJob* job = nullptr;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override
        {
            if (p == juce::Identifier ("collection"))
                job->signalThreadShouldExit();
        }
    };

    // stopAt is an index and visited a count. With stopAt 1 the entries 0 and 1 are renamed,
    // visited is 2, and entry 2 stays in Alpha: the patch at hand is finished and the next one is
    // not begun. -1 sets no listener, so all 3 are done.
    struct Case { int stopAt; size_t visited; };
    for (const auto& c : { Case { -1, 3 }, Case { 1, 2 }, Case { 0, 1 } })
    {
        SCOPED_TRACE (c.stopAt);
        auto copies = entries;
        // Copying the vector copies handles to the same trees. createCopy() gives each case
        // entries of its own, so the new collection does not carry over.
        for (auto& e : copies)
            e = e.createCopy();
        // The job's own work is empty. The rename is called directly on this thread and uses the
        // job only to learn whether it should stop.
        varnek::gui::AlertThreadJob job ([] (varnek::gui::AlertThreadJob*) {}, {});
        StopAfter stopper;
        stopper.job = &job;
        if (c.stopAt >= 0)
            copies[(size_t) c.stopAt].addListener (&stopper);

        const auto results = BrowserFlows::renameCollectionFiles (*manager, copies, "Gamma", &job);
        // Has to be fatal, as the loop below uses i < visited as an index into the results.
        ASSERT_EQ (results.size(), c.visited);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto path = entries[i]["path"].toString();
            EXPECT_EQ (readPatchFile (juce::File (path)).getChildWithName ("metadata")["collection"].toString(),
                       i < c.visited ? "Gamma" : "Alpha") << path;
            if (i < c.visited)
            {
                EXPECT_EQ (results[i], FileResult::done);
            }
            // Back for the next case.
            auto tree = readPatchFile (juce::File (path));
            // The files are shared by all cases, so each one has to put the old collection back
            // before the next starts.
            tree.getChildWithName ("metadata").setProperty ("collection", "Alpha", nullptr);
            ASSERT_TRUE (writePatchFile (tree, juce::File (path)));
        }
        // The live library was not touched from the rename's work.
        EXPECT_EQ (entryOf ("One")["collection"].toString(), "Alpha");
        // The listener is a local of this pass, so it must be taken off before it is destroyed.
        if (c.stopAt >= 0)
            copies[(size_t) c.stopAt].removeListener (&stopper);
    }
}

//==============================================================================
TEST_F (BrowserFlowsTest, TheImportReportCountsAndRescansWhenClosed)
{
    struct Case { int imported, invalid, duplicates; const char* title; const char* message; };
    // The title depends on whether anything was imported. The lines on invalid and duplicate
    // patches come as a pair: the last row shows "0 duplicate" because there are 3 invalid ones,
    // and with both at 0 the whole part is left out.
    const Case cases[] = {
        { 12, 2, 1, "SUCCESS", "Imported 12 patches.\n2 invalid patches found.\n1 duplicate patches found.\n"
                               "Invalid and Duplicate patches have not been imported." },
        { 0, 0, 0, "WARNING", "No valid patches found.\n" },
        { 1234, 0, 0, "SUCCESS", "Imported 1234 patches.\n" },
        { 0, 3, 0, "WARNING", "No valid patches found.\n3 invalid patches found.\n0 duplicate patches found.\n"
                              "Invalid and Duplicate patches have not been imported." },
    };

    start();
    // arrivals gives each row a new patch name, so no row finds its file already listed by the row
    // before.
    int shot = 0, arrivals = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        flows->showImportAlert (c.imported, c.invalid, c.duplicates);
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getTitle(), c.title);
        EXPECT_EQ (topAlert()->getMessage(), c.message);
        EXPECT_EQ (buttonsOf (*topAlert()), "Close");
        if (shot < 2)
            snap ("BrowserFlows-import-" + juce::String (++shot));

        // A patch that arrived meanwhile is listed once the report is closed.
        const auto arrived = write (user.getChildFile ("Imported"), "Arrived " + juce::String (++arrivals), "Imported");
        // Written past the library, so there is no entry until the report's "Close" starts a
        // rescan.
        EXPECT_FALSE (library->findEntryByPath (arrived.getFullPathName()).isValid());
        EXPECT_EQ (answerAndSeeNext ("Close"), "REFRESHING...");
        ASSERT_TRUE (waitForJobs());
        EXPECT_TRUE (library->findEntryByPath (arrived.getFullPathName()).isValid());
    }
}

//==============================================================================
TEST_F (BrowserFlowsTest, ACleanRescanShowsNothingAfterItsProgress)
{
    start();
    panel->refreshFromPatchFiles();
    ASSERT_NE (alerts.getTopAlert(), nullptr);
    EXPECT_EQ (alerts.getTopAlert()->getTitle(), "REFRESHING...");
    ASSERT_TRUE (waitForJobs());
    // The fixture has no unreadable, clashing or legacy file, so there is nothing to report.
    EXPECT_EQ (alerts.getNumAlerts(), 0);
}

TEST_F (BrowserFlowsTest, LegacyPresetsAreOfferedAndConvertedOnlyOnYes)
{
    struct Case { const char* button; bool converted; };
    for (const auto& c : { Case { "Yes", true }, Case { "No", false } })
    {
        SCOPED_TRACE (c.button);
        fresh();
        write (user.getChildFile ("Legacy"), "Old Bass", "Legacy");
        write (user.getChildFile ("Legacy"), "Old Keys", "Legacy");
        // An unreadable file is added to show the order of the reports: the question about the
        // legacy files comes first, and this one has to wait for the answer.
        ASSERT_TRUE (user.getChildFile ("Broken.xml").replaceWithText ("not a patch"));
        // true builds a ConvertingManager, which the cast further down relies on.
        start (true);
        const auto saveFolder = user.getChildFile ("Converted");
        ASSERT_TRUE (saveFolder.createDirectory());
        // The lambda keeps its own copy of the folder, because the panel lives on after this pass
        // of the loop, until fresh() or TearDown() closes it.
        panel->getSaveDirectory = [saveFolder] { return saveFolder; };

        panel->refreshFromPatchFiles();
        ASSERT_TRUE (waitForJobs());
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getMessage(), "2 legacy patches/banks detected.\n Would you like to convert them to be "
                                             "compatible with this instrument?\n(These will be saved into your default "
                                             "save location).");
        EXPECT_EQ (buttonsOf (*topAlert()), "Yes|No");
        EXPECT_EQ (alerts.getNumAlerts(), 1) << "the invalid-file report waits for the answer";
        if (c.converted)
            snap ("BrowserFlows-legacy");

        const auto next = answerAndSeeNext (c.button);
        if (c.converted)
        {
            EXPECT_EQ (next, "CONVERTING...");
            ASSERT_TRUE (waitForJobs());
            EXPECT_EQ (static_cast<ConvertingManager&> (*manager).convertedInto, saveFolder.getFullPathName());
            EXPECT_TRUE (pathOf ("Bass").isNotEmpty());
            // The conversion's completion ends with the report of unreadable files.
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_TRUE (topAlert()->getMessage().startsWith ("1 invalid patch(es) detected."));
        }
        else
        {
            // Gives anything that might still follow the answer time to appear. After "No" even
            // the report on Broken.xml is left out, so no alert is expected.
            pumpMessagesFor (50);
            EXPECT_EQ (alerts.getNumAlerts(), 0);
            EXPECT_TRUE (pathOf ("Bass").isEmpty());
        }
    }
}

namespace
{
    // The names a report lists after its header, in the scan's order (which the file
    // system decides): "a, b, " or, cut short, "a, ..., k, ...".
    void expectNameList (const juce::String& message, const juce::String& header, const juce::StringArray& allowed,
                         int listed, bool cutShort)
    {
        // Fatal, because the rest of the function cuts the message at the header's length.
        ASSERT_TRUE (message.startsWith (header)) << message;
        auto rest = message.substring (header.length());
        if (cutShort)
        {
            ASSERT_TRUE (rest.endsWith (", ...")) << message;
            // Takes off the "..." but leaves the ", " before it, so both forms end with a
            // separator and one loop can read them.
            rest = rest.dropLastCharacters (3);
        }
        juce::StringArray names;
        while (rest.isNotEmpty())
        {
            const int comma = rest.indexOf (", ");
            // -1 would mean a name without its separator and 0 an empty name; both are wrong. For
            // "a, b, " the loop takes "a", goes on with "b, " and ends on an empty rest.
            ASSERT_GT (comma, 0) << "every name ends with \", \": " << message;
            names.add (rest.substring (0, comma));
            rest = rest.substring (comma + 2);
        }
        EXPECT_EQ (names.size(), listed) << message;
        for (const auto& name : names)
            EXPECT_TRUE (allowed.contains (name)) << name;
        auto unique = names;
        // If the list without repeats is shorter, a file was named twice. Together with the check
        // against the allowed names this makes the count trustworthy.
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), names.size()) << message;
    }
}

TEST_F (BrowserFlowsTest, UnreadableAndClashingFilesAreReportedByNameInvalidOnTop)
{
    // Up to 11 names are listed. 11 files are therefore shown in full, while 12 give 11 names and
    // a closing ", ...".
    struct Case { int invalid; int duplicates; int invalidListed; bool cutShort; };
    const Case cases[] = {
        { 1, 0, 1, false },
        { 3, 0, 3, false },
        { 12, 0, 11, true },
        { 11, 3, 11, false },
        { 0, 1, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.invalid) + " invalid, " + juce::String (c.duplicates) + " duplicates");
        fresh();
        auto bad = user.getChildFile ("Bad");
        bad.createDirectory();
        juce::StringArray badNames;
        for (int i = 0; i < c.invalid; ++i)
        {
            // "Bad.One.xml" is shown as "Bad.One".
            badNames.add (i == 0 ? juce::String ("Bad.One") : "Bad " + juce::String (i));
            ASSERT_TRUE (bad.getChildFile (badNames[i] + ".xml").replaceWithText ("garbage " + juce::String (i)));
        }
        // Each copy repeats the name and collection of a fixture patch, Two in Beta and the others
        // in Alpha, so each makes exactly one clash.
        const char* clashing[] = { "One", "Three", "Two" };
        juce::StringArray clashNames;
        for (int i = 0; i < c.duplicates; ++i)
        {
            clashNames.add (clashing[i]);
            write (user.getChildFile ("Copies"), clashing[i], juce::String (clashing[i]) == "Two" ? "Beta" : "Alpha");
        }
        start();
        const auto before = filesOnDisk();

        panel->refreshFromPatchFiles();
        ASSERT_TRUE (waitForJobs());
        // One alert for each kind of problem, not for each file. Both are up at once, so the one
        // on top, about invalid files, has to be answered before the other can be read.
        ASSERT_EQ (alerts.getNumAlerts(), (c.invalid > 0 ? 1 : 0) + (c.duplicates > 0 ? 1 : 0));

        if (c.invalid > 0)
        {
            expectNameList (topAlert()->getMessage(), juce::String (c.invalid) + " invalid patch(es) detected.\nWould you "
                            "like to move these files to trash?\n\n", badNames, c.invalidListed, c.cutShort);
            EXPECT_EQ (buttonsOf (*topAlert()), "Yes|No");
            if (c.duplicates > 0 || c.cutShort)
                snap ("BrowserFlows-invalid-files-" + juce::String (c.invalid));
            answer ("No");
        }
        if (c.duplicates > 0)
        {
            ASSERT_NE (topAlert(), nullptr);
            expectNameList (topAlert()->getMessage(), juce::String (c.duplicates) + " patch(es) with identical Name and "
                            "Collection detected.\nOnly one version of these patches will be available. Consider renaming "
                            "the patches or saving them into unique collections.\n\n", clashNames, c.duplicates, false);
            EXPECT_EQ (buttonsOf (*topAlert()), "Close");
            if (c.invalid > 0)
                snap ("BrowserFlows-duplicates");
            answer ("Close");
        }
        EXPECT_EQ (alerts.getNumAlerts(), 0);
        EXPECT_EQ (filesOnDisk(), before) << "\"No\" and \"Close\" touch no file";
    }
}

TEST_F (BrowserFlowsTest, MovingUnreadableFilesToTheTrashChecksEachAndNamesThoseThatStayed)
{
    struct Case { const char* what; bool trashUsable; };
    for (const auto& c : { Case { "trash usable", true }, Case { "no trash can be made", false } })
    {
        SCOPED_TRACE (c.what);
        fresh();
        // A plain file in place of the home folder keeps the trash folders from being created
        // below it. This also works for root, whom a read-only folder would not stop.
        const auto trashHome = root.getChildFile ("home");
        if (c.trashUsable)
            ASSERT_TRUE (trashHome.createDirectory());
        else
            ASSERT_TRUE (trashHome.replaceWithText ("a file where the home folder should be"));
        // Set on top of the home that writeFixture() made. As a local it ends with each pass,
        // before closeAll() drops the outer one, so the two are undone in reverse order.
        tvxtest::ScopedHome scopedHome (trashHome);

        const auto badOne = user.getChildFile ("Bad One.xml"), badTwo = user.getChildFile ("Bad Two.xml");
        ASSERT_TRUE (badOne.replaceWithText ("garbage"));
        ASSERT_TRUE (badTwo.replaceWithText ("more garbage"));
        start();
        panel->refreshFromPatchFiles();
        ASSERT_TRUE (waitForJobs());
        ASSERT_NE (topAlert(), nullptr);
        answer ("Yes");

        // The two values have to differ: with a usable trash the file is gone from its place,
        // without one it is still there.
        EXPECT_NE (badOne.existsAsFile(), c.trashUsable);
        EXPECT_NE (badTwo.existsAsFile(), c.trashUsable);
        if (c.trashUsable)
        {
            // The place where the desktop trash of Linux systems keeps its files, seen from the
            // home folder.
            EXPECT_TRUE (trashHome.getChildFile (".local/share/Trash/files/Bad One.xml").existsAsFile());
            EXPECT_EQ (alerts.getNumAlerts(), 0);
        }
        else
        {
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_EQ (topAlert()->getTitle(), "ERROR");
            EXPECT_TRUE (topAlert()->getMessage().startsWith ("2 file(s) could not be moved to the trash"));
            EXPECT_TRUE (topAlert()->getMessage().contains (badOne.getFullPathName()));
            EXPECT_TRUE (topAlert()->getMessage().contains (badTwo.getFullPathName()));
            snap ("BrowserFlows-trash-error");
            answer ("Close");
        }
    }
}

//==============================================================================
// Whatever makes the form refill its tag lists from the library, the tags it had
// ticked are ticked again, and a quick save right after writes every one of them.
TEST_F (BrowserFlowsTest, AQuickSaveAfterALibraryEventWritesEveryTickedTag)
{
    struct Event { const char* name; std::function<void()> happen; };
    const Event events[] = {
        { "library refreshed", [this] { panel->refreshFromPatchFiles(); ASSERT_TRUE (waitForJobs()); } },
        { "import report closed", [this]
          {
              flows->showImportAlert (1, 0, 0);
              answer ("Close");
              ASSERT_TRUE (waitForJobs());
          } },
        { "collection renamed", [this]
          {
              // Beta becomes Gamma: a collection other than that of the loaded patch is renamed,
              // yet the form's lists are refilled all the same.
              flows->renameCollection (juce::Identifier ("Gamma"), juce::Identifier ("Beta"));
              ASSERT_TRUE (waitForJobs());
          } },
        // The form's fields are emptied then: the name is typed again to save.
        { "patch removed", [this]
          {
              ASSERT_TRUE (library->removePatch (pathOf ("Two"), true, false));
              type (menu->nameField, "Tagged", "name");
          } },
    };

    for (const int count : { 1, 3, 10 })
        for (const auto& event : events)
        {
            SCOPED_TRACE (juce::String (event.name) + ", " + juce::String (count) + " tags");
            fresh();
            // Tags of other patches sort before, between and after the patch's own.
            juce::StringArray types, timbres;
            for (int i = 0; i < count; ++i)
            {
                // Two digits leave a known gap for the tag "Type 05a" of the other patch, which
                // sorts between "Type 05" and "Type 06".
                types.add ("Type " + juce::String (i).paddedLeft ('0', 2));
                timbres.add ("Timbre " + juce::String (i).paddedLeft ('0', 2));
            }
            // Tags are stored as one text in which every tag, the last one too, is followed by a
            // comma: "Type 00,Type 01,".
            const auto tags = [] (const juce::StringArray& a) { return a.joinIntoString (",") + ","; };
            write (user.getChildFile ("Alpha"), "Tagged", "Alpha", [&] (juce::ValueTree& m)
            {
                m.setProperty ("types", tags (types), nullptr);
                m.setProperty ("timbres", tags (timbres), nullptr);
            });
            write (user.getChildFile ("Beta"), "Others", "Beta", [] (juce::ValueTree& m)
            {
                m.setProperty ("types", "Analog,Type 05a,Zither,", nullptr);
                m.setProperty ("timbres", "Bright,Timbre 00a,Warm,", nullptr);
            });
            start();
            menu->resetTagsOnSelection = true;
            select ("Tagged");
            // The starting point has to be right, since an event that keeps ticks proves nothing
            // if they were not set before it.
            ASSERT_EQ (menu->typeList.getNumSelectedRows(), count);

            event.happen();
            // An ASSERT inside one of the event lambdas leaves only that lambda, so the test has
            // to look for the failure itself and stop.
            if (::testing::Test::HasFatalFailure())
                return;

            const auto file = manager->getCurrentPatchFile();
            flows->doQuickSave();
            answer ("OK");
            pumpMessagesFor (20);
            const auto saved = readPatchFile (file).getChildWithName ("metadata");
            // Compares the whole text, so a lost, an added and a misplaced tag all show. Ticks
            // restored by row number instead of by name could land on tags of the other patch,
            // such as "Analog", which sorts before "Type 00".
            EXPECT_EQ (saved["types"].toString(), tags (types));
            EXPECT_EQ (saved["timbres"].toString(), tags (timbres));
            EXPECT_EQ (saved["collection"].toString(), "Alpha");
        }
}

// A patch's notes may be longer than the form lets anyone type: a save keeps them
// whole; what is typed or pasted is still held to the limit.
TEST_F (BrowserFlowsTest, NotesFilledInFromAPatchAreSavedWholeAndTypingKeepsTheLimit)
{
    struct Case { int patchNotes; const char* edit; int savedLength; };
    const Case cases[] = {
        { 150, "", 150 },
        { 246, "", 246 },
        { 1000, "", 1000 },
        // Typing into full notes adds nothing; nothing is cut either.
        { 246, "typed", 246 },
        // Replaced by a paste: the paste is held to the limit.
        { 246, "pasted", 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.patchNotes) + " characters, " + c.edit);
        fresh();
        // Makes a text of exactly patchNotes characters. The phrase has 9, so for 150 it is
        // repeated 150 / 9 + 1 = 17 times, giving 153, then cut to 149 and closed with a full
        // stop. The full stop also keeps the text from ending in a blank, which the cut at 149
        // would leave.
        auto words = juce::String::repeatedString ("slow pad ", c.patchNotes / 9 + 1).substring (0, c.patchNotes - 1) + ".";
        write (user.getChildFile ("Alpha"), "Noted", "Alpha", [&] (juce::ValueTree& m) { m.setProperty ("notes", words, nullptr); });
        start();
        select ("Noted");
        auto& notes = menu->notesField;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return menu->saveInputs["notes"].toString() == words; }));
        EXPECT_EQ (notes.getText(), words);
        // The limit is 200. 246 characters count as over it, and the counter says "246/200": the
        // length is shown as it is and the text is not cut.
        EXPECT_EQ (notes.isOverLimit(), c.patchNotes > 200);
        EXPECT_EQ (notes.getCounterText(), juce::String (c.patchNotes) + "/200");

        if (juce::String (c.edit) == "typed")
        {
            // The caret goes to the end, so a character that was let in would make the saved text
            // 247 long.
            notes.setCaretPosition (notes.getTotalNumChars());
            notes.insertTextAtCaret ("x");
        }
        else if (juce::String (c.edit) == "pasted")
        {
            notes.selectAll();
            // With everything selected, the paste replaces the 246 characters and has the full
            // limit to itself: 200 of the 300 are kept.
            notes.insertTextAtCaret (juce::String::repeatedString ("y", 300));
            ASSERT_TRUE (pumpMessagesUntil ([&] { return menu->saveInputs["notes"].toString().length() == 200; }));
        }
        // In the "typed" case no change is expected, so there is nothing to wait for; this gives
        // an unwanted one the time to arrive.
        pumpMessagesFor (20);

        const auto file = manager->getCurrentPatchFile();
        flows->doQuickSave();
        answer ("OK");
        pumpMessagesFor (20);
        const auto saved = readPatchFile (file).getChildWithName ("metadata")["notes"].toString();
        EXPECT_EQ (saved.length(), c.savedLength);
        // Equal lengths could still hide a changed text, so the content is compared too. The
        // pasted case, 200 against 246, is left out, as its text is a new one.
        if (c.savedLength == c.patchNotes)
        {
            EXPECT_EQ (saved, words);
        }
    }
}
