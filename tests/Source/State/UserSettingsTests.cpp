/*
 * Checks how the user settings travel between a processor and the shared user data file. A test
 * usually stores a prepared file or none, builds a processor that reads it, triggers a write by
 * saving state or by destroying the instance, and loads the file again to inspect it. The cases
 * cover defaults, stored and unknown keys, children that nobody here owns, and files that cannot
 * be read. All tests use the same file, so the fixture removes it before and after each one.
 */
#include "PluginProcessor.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include <gtest/gtest.h>

namespace
{
    class UserSettings : public ::testing::Test
    {
    protected:
        void SetUp() override { clear(); }
        void TearDown() override { clear(); }

        static void clear()
        {
            const auto folder = varnek::getUserDataFile().getParentDirectory();
            // The wildcard also matches the copies kept as data.varnek.unreadable and
            // data.varnek.unreadable-2, which would otherwise change the names and counts that
            // later tests expect.
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "data.varnek*"))
                f.deleteFile();
        }

        static juce::File dataFile() { return varnek::getUserDataFile(); }

        // ASSERT_TRUE leaves only this helper when it fails. The calling test records the failure
        // but carries on.
        static void store (const juce::ValueTree& root) { ASSERT_TRUE (varnek::saveGzippedValueTree (root, dataFile())); }

        // Builds the layout of the file: a root of type "user" holding a child that is also of
        // type "user", with the values as properties of the child. Values set on the root would be
        // in the wrong place.
        static juce::ValueTree storedRoot (std::initializer_list<std::pair<const char*, juce::var>> userValues)
        {
            juce::ValueTree root ("user");
            juce::ValueTree user ("user");
            for (const auto& [key, value] : userValues)
                user.setProperty (key, value, nullptr);
            root.appendChild (user, nullptr);
            return root;
        }

        // The controller number is the one thing that differs between two maps, so isEquivalentTo
        // can tell a map carried over (74) from one delivered by an owner (1).
        static juce::ValueTree midiMap (int cc)
        {
            juce::ValueTree map ("MIDICC");
            juce::ValueTree entry ("Mapping");
            entry.setProperty ("cc", cc, nullptr).setProperty ("id", "FilterFreq", nullptr);
            map.appendChild (entry, nullptr);
            return map;
        }

        // The state block is thrown away. What the tests want is the side effect that asking for
        // the state also writes the user data file.
        static void saveState (Tarnovex3AudioProcessor& processor)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
        }
    };

    // Joins the names in the order the tree holds them, so a comparison catches a missing, an
    // extra and a moved key.
    juce::String keysOf (const juce::ValueTree& tree)
    {
        juce::StringArray keys;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            keys.add (tree.getPropertyName (i).toString());
        return keys.joinIntoString (",");
    }
}

TEST_F (UserSettings, FirstRunHasTheDefaultsAndTheFirstSaveCreatesTheFile)
{
    Tarnovex3AudioProcessor processor;
    const auto& user = *processor.getUserSettings();

    EXPECT_EQ (keysOf (user), "pluginWidth,pluginHeight,tableEditorWidth,tableEditorHeight,lyxFontSize,activeMidiChannel,"
                              "TimeoutLength,allowTailOffOnTransportStop,macroAmountAdjustmentModifier,steppedVcoTuneModifier");
    EXPECT_EQ ((int) user["pluginWidth"], -1);
    EXPECT_EQ ((int) user["TimeoutLength"], 1);
    // The type is checked separately because a var holding the integer 1 would also convert to
    // true.
    EXPECT_TRUE (user["allowTailOffOnTransportStop"].isBool());
    EXPECT_TRUE ((bool) user["allowTailOffOnTransportStop"]);
    EXPECT_EQ ((int) user["macroAmountAdjustmentModifier"], 1);

    const auto& instance = processor.getPerInstanceSettings();
    EXPECT_EQ (keysOf (instance), "isBrowserVisible,reverbPreset,delayLock,chorusLock,reverbLock,arpLock,chordLock");

    // Building the processor and reading its settings must not create the file, so what is loaded
    // below comes from the state save.
    EXPECT_FALSE (dataFile().exists());
    saveState (processor);

    const auto root = varnek::loadGzippedValueTree (dataFile());
    ASSERT_TRUE (root.hasType ("user"));
    // The order of the children is part of the expectation: the settings, then the browser
    // properties, then the MIDI map.
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_EQ (root.getChild (0).getType().toString(), "user");
    EXPECT_EQ (root.getChild (1).getType().toString(), "LYX_Props");
    EXPECT_EQ (root.getChild (2).getType().toString(), "MIDICC");
    // In memory this key belongs to the per-instance settings, as the two key lists above show,
    // yet the file keeps it in the "user" child next to the user settings.
    EXPECT_TRUE (root.getChild (0)["isBrowserVisible"].isBool());
    EXPECT_FALSE ((bool) root.getChild (0)["isBrowserVisible"]);
    EXPECT_EQ ((int) root.getChild (0)["pluginHeight"], -1);
}

TEST_F (UserSettings, StoredValuesReplaceDefaultsAndUnknownKeysAreDropped)
{
    // Mixes two known user keys, a key that belongs to the per-instance settings and one that is
    // unknown. Only the first two may appear in the user settings, and pluginHeight, which is not
    // stored, must keep its default of -1.
    store (storedRoot ({ { "allowTailOffOnTransportStop", false }, { "pluginWidth", 1560 },
                         { "isBrowserVisible", true }, { "keyFromANewerBuild", 7 } }));

    Tarnovex3AudioProcessor processor;
    const auto& user = *processor.getUserSettings();
    EXPECT_FALSE ((bool) user["allowTailOffOnTransportStop"]);
    EXPECT_EQ ((int) user["pluginWidth"], 1560);
    EXPECT_EQ ((int) user["pluginHeight"], -1);
    EXPECT_FALSE (user.hasProperty ("isBrowserVisible"));
    EXPECT_FALSE (user.hasProperty ("keyFromANewerBuild"));
    // The stored value has to reach the synth during construction, not just the settings tree.
    EXPECT_FALSE (processor.getSynth().allowsTailOffOnTransportStop());
}

TEST_F (UserSettings, TheParameterDisplayTimeIsRestoredAsItWasSaved)
{
    {
        Tarnovex3AudioProcessor processor;
        // This key is not among the defaults listed in the first-run test, so it shows that a
        // known key without a default is restored instead of being dropped as unknown.
        processor.getUserSettings()->setProperty ("parameterDisplayTimerLength", 2500, nullptr);
        saveState (processor);
    }

    Tarnovex3AudioProcessor processor;
    EXPECT_EQ ((int) processor.getUserSettings()->getProperty ("parameterDisplayTimerLength"), 2500);
}

TEST_F (UserSettings, ChildrenWithoutAnOwnerHereAreCarriedOver)
{
    juce::ValueTree root ("user");
    root.appendChild (midiMap (74), nullptr);                         // no "user" child at all
    root.appendChild (juce::ValueTree ("FromANewerBuild"), nullptr);
    store (root);

    {
        Tarnovex3AudioProcessor processor;
        // With the hook cleared nobody supplies a MIDI map, so the stored one has to be written
        // back as it was read.
        processor.getStateHooks().getMidiCCMap = nullptr; // as a build without a MIDI-CC owner
        EXPECT_EQ ((int) (*processor.getUserSettings())["activeMidiChannel"], 0);
        processor.getUserSettings()->setProperty ("lyxFontSize", 3, nullptr);
    } // the destructor writes the file

    const auto written = varnek::loadGzippedValueTree (dataFile());
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ ((int) written.getChildWithName ("user")["lyxFontSize"], 3);
    EXPECT_TRUE (written.getChildWithName ("MIDICC").isEquivalentTo (midiMap (74)));
    EXPECT_TRUE (written.getChildWithName ("FromANewerBuild").isValid());
    // The map was the first child of the stored root. It is now third, because the settings and
    // the browser properties are written ahead of it.
    EXPECT_EQ (written.getChild (2).getType().toString(), "MIDICC");

    // Once an owner is plugged in, its content is what gets written.
    {
        Tarnovex3AudioProcessor processor;
        processor.getStateHooks().getMidiCCMap = [] { return midiMap (1); };
        saveState (processor);
    }
    EXPECT_TRUE (varnek::loadGzippedValueTree (dataFile()).getChildWithName ("MIDICC").isEquivalentTo (midiMap (1)));
}

TEST_F (UserSettings, AnUnreadableFileIsKeptBeforeItIsReplaced)
{
    // The explicit length counts the 33 characters without the terminating zero. The text begins
    // like a zlib header, so a look at the first two bytes is not enough to reject it.
    const juce::MemoryBlock garbage ("\x78\x9c garbage that is no zlib stream", 33);
    ASSERT_TRUE (dataFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (dataFile().replaceWithData (garbage.getData(), garbage.getSize()));

    {
        Tarnovex3AudioProcessor processor;
        // An unreadable file leaves the instance on its defaults instead of stopping it.
        EXPECT_EQ ((int) (*processor.getUserSettings())["pluginWidth"], -1);
        saveState (processor);
    }

    const auto kept = dataFile().getSiblingFile ("data.varnek.unreadable");
    juce::MemoryBlock keptBytes;
    ASSERT_TRUE (kept.loadFileAsData (keptBytes));
    // The copy must hold the original bytes exactly, so that the user can still try to recover
    // them.
    EXPECT_EQ (keptBytes, garbage);
    EXPECT_TRUE (varnek::loadGzippedValueTree (dataFile()).hasType ("user"));

    // Only one copy: later saves find a readable file.
    EXPECT_EQ (dataFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "data.varnek.unreadable*").size(), 1);

    // A readable tree that is not ours is kept the same way, and none of it is mixed in.
    juce::ValueTree foreign ("MD_LIB");
    // This file decompresses without trouble and is a proper tree, but its root type is not
    // "user", so it must not be taken for settings.
    foreign.appendChild (juce::ValueTree ("Patch"), nullptr);
    store (foreign);
    {
        Tarnovex3AudioProcessor processor;
        saveState (processor);
    }
    const auto written = varnek::loadGzippedValueTree (dataFile());
    EXPECT_EQ (written.getNumChildren(), 3);
    EXPECT_FALSE (written.getChildWithName ("Patch").isValid());
    // The name without a number is still taken by the garbage from above, so the second copy gets
    // "-2" and the first one survives.
    EXPECT_TRUE (varnek::loadGzippedValueTree (dataFile().getSiblingFile ("data.varnek.unreadable-2")).isEquivalentTo (foreign));
}

TEST_F (UserSettings, AFileThatWasUnreadableAtStartIsNotOverwrittenWithDefaults)
{
    ASSERT_TRUE (dataFile().getParentDirectory().createDirectory());
    // Has to be in place before the processor is built, because the instance decides at its start
    // that it could not read the file.
    ASSERT_TRUE (dataFile().replaceWithText ("locked or half-copied"));

    Tarnovex3AudioProcessor processor; // starts on defaults

    // Meanwhile the user's real file is back (restored, or written by another instance).
    store (storedRoot ({ { "pluginWidth", 1234 } }));

    saveState (processor);
    // The instance holds the default width of -1. Finding 1234 shows that its save left the
    // restored value alone.
    EXPECT_EQ ((int) varnek::loadGzippedValueTree (dataFile()).getChildWithName ("user")["pluginWidth"], 1234);
}

TEST_F (UserSettings, EveryStateSaveRewritesTheFile)
{
    // The first save creates the file. The second must replace it, which shows in TimeoutLength
    // going from its default of 1 to 4.
    Tarnovex3AudioProcessor processor;
    saveState (processor);
    ASSERT_TRUE (dataFile().existsAsFile());

    processor.getUserSettings()->setProperty ("TimeoutLength", 4, nullptr);
    saveState (processor);
    EXPECT_EQ ((int) varnek::loadGzippedValueTree (dataFile()).getChildWithName ("user")["TimeoutLength"], 4);

    // Another instance reads what the first one wrote.
    Tarnovex3AudioProcessor second;
    EXPECT_EQ ((int) (*second.getUserSettings())["TimeoutLength"], 4);
}
