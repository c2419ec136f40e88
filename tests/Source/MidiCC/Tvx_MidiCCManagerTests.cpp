/*
 * Checks that controllers learnt by the MIDI-CC manager move the product's parameters, survive
 * into a new instance and follow undo and redo. The tests wrap a real parameter tree and manager
 * in a small host, feed it blocks of one message, then read back parameter values, texts and the
 * mapping tree. Learning from MIDI finishes on the message loop, so those tests pump messages
 * before they look for a mapping, while a mapped value can be read as soon as the block returns.
 * Hosts share one user data file on disk: each writes it when destroyed, and the next one starts
 * from it.
 */
#include "MidiCC/Tvx_MidiCCManager.h"
#include "StandInProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "Settings/UserDataFile.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include "AllocationCounter.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    // Stands in for the plug-in's processor: the product's parameter tree and MIDI-CC
    // manager, wired the way the processor and the synthesiser use the manager. Each
    // block first hands the MIDI to the manager for learning, then the MIDI pass hands
    // every controller message over unless learning is on. Destroying it stores the
    // map as the "MIDICC" child of the user data file, as the processor does.
    class MidiLearnHost : public tvxtest::StandInProcessor
    {
    public:
        MidiLearnHost()
            : treeState (*this, &undoManager, "parameter_data"),
              midiCCManager (treeState, varnek::getUserDataFile().getFullPathName(), "FilterFreq")
        {
        }

        // The body runs before the members are destroyed, so the manager's tree is still valid
        // while it is being saved.
        ~MidiLearnHost() override
        {
            // As the processor stores its user settings: the map goes in as it is.
            UserDataFile file (varnek::getUserDataFile());
            file.load();
            file.save (juce::ValueTree ("user"), {}, midiCCManager.getMidiCCTree());
        }

        void prepareToPlay (double sampleRate, int) override
        {
            // The rate passes through float on its way in. 44100 fits a float exactly, so the test
            // can compare it with ==; a rate such as 44100.1 would come back slightly changed.
            midiCCManager.setCollectorRate ((double) (float) sampleRate);
        }

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            buffer.clear();
            midiCCManager.processMidiBuffer (midi);

            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                if (message.isController() && ! midiCCManager.isLearning())
                    midiCCManager.handleControllerMessage (message.getChannel(), message.getControllerNumber(),
                                                           message.getControllerValue());
            }
        }

        // Plays one stereo block of 64 samples holding a single controller event on channel 1, at
        // sample 3. It runs on the calling thread, so a mapped parameter has moved by the time it
        // returns.
        void send (int controller, int value)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 3);
            processBlock (buffer, midi);
        }

        // The looked-up parameter is used without a null check, so the id must exist in the tree.
        float normalised (const char* id) { return treeState.getParameter (id)->getValue(); }
        juce::String text (const char* id) { return treeState.getTarnovexParameter (id)->getValueText(); }

        void startLearning (const juce::String& id)
        {
            // The target is named before learning goes on, so learning never starts with the
            // previous target. Passing no undo manager keeps both writes out of the undo history
            // that the delay test steps through.
            midiCCManager.getMidiCCTree().setProperty ("param", id, nullptr);
            midiCCManager.getMidiCCTree().setProperty ("learn", true, nullptr);
        }

        void stopLearning() { midiCCManager.getMidiCCTree().setProperty ("learn", false, nullptr); }

        const juce::String getName() const override { return "MidiLearnHost"; }
        using juce::AudioProcessor::processBlock;
        bool acceptsMidi() const override { return true; }

        // Declaration order matters: the tree takes the undo manager's address and the MIDI-CC
        // manager takes the tree, so each must be built after what it uses and destroyed before
        // it.
        juce::UndoManager undoManager;
        Tvx_ValueTreeState treeState;
        Tvx_MidiCCManager midiCCManager;
    };

    class TvxMidiCCManagerTest : public ::testing::Test
    {
    protected:
        // A map left by an earlier host would break the checks that a fresh user has no mappings.
        // Hosts are locals of the test bodies, so they have written the file before TearDown
        // deletes it.
        void SetUp() override { varnek::getUserDataFile().deleteFile(); }
        void TearDown() override { varnek::getUserDataFile().deleteFile(); }

        // Lists the mappings as "id=cc" in tree order, so comparing the joined text checks their
        // order as well as their content.
        static juce::StringArray mappedIds (const varnek::MidiCCManager& manager)
        {
            juce::StringArray ids;
            for (const auto& m : manager.getMidiCCTree())
                ids.add (m["id"].toString() + "=" + m["cc"].toString());
            return ids;
        }
    };
}

TEST_F (TvxMidiCCManagerTest, LearntControllerDrivesFilterFreqAndSurvivesANewInstance)
{
    {
        MidiLearnHost host;
        host.prepareToPlay (44100.0, 64);
        EXPECT_EQ (host.midiCCManager.getCollectorRate(), 44100.0);

        // A fresh user: the learn target is the filter frequency, nothing is mapped.
        EXPECT_EQ (host.midiCCManager.getMidiCCTree()["param"].toString(), "FilterFreq");
        EXPECT_EQ (host.midiCCManager.getMidiCCTree().getNumChildren(), 0);

        host.startLearning ("FilterFreq");
        const float before = host.normalised ("FilterFreq");
        host.send (20, 5);
        // The mapping appears after the block has returned, so the test waits for it here.
        ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return host.midiCCManager.getMappedController ("FilterFreq") == 20; }));
        EXPECT_EQ (host.normalised ("FilterFreq"), before); // learning moved nothing
        host.stopLearning();

        host.send (20, 0);
        EXPECT_EQ (host.text ("FilterFreq"), "16");
        host.send (20, 127);
        EXPECT_EQ (host.text ("FilterFreq"), "16000");
        host.send (20, 64);
        EXPECT_FLOAT_EQ (host.normalised ("FilterFreq"), 64.0f / 127.0f);
        // Controller 21 has no mapping. Had its 0 reached the filter, the position would have
        // dropped from 64/127 to 0.
        host.send (21, 0);
        EXPECT_FLOAT_EQ (host.normalised ("FilterFreq"), 64.0f / 127.0f);

        // Still learning when the instance goes: the next one starts idle.
        host.midiCCManager.getMidiCCTree().setProperty ("learn", true, nullptr);
    }

    // The inner scope has ended, so the host's destructor has written the file. Reading it without
    // a manager checks the stored layout itself.
    const auto stored = varnek::loadGzippedValueTree (varnek::getUserDataFile());
    EXPECT_TRUE (stored.hasType ("user"));
    EXPECT_EQ (stored.getChildWithName ("MIDICC").getChildWithName ("MAPPING")["cc"].toString(), "20");

    MidiLearnHost next;
    EXPECT_FALSE (next.midiCCManager.isLearning());
    EXPECT_EQ (next.midiCCManager.getMappedController ("FilterFreq"), 20);
    next.send (20, 0);
    EXPECT_EQ (next.text ("FilterFreq"), "16");
}

TEST_F (TvxMidiCCManagerTest, DelayLengthsLearnAndForgetTogetherInOneUndoStep)
{
    MidiLearnHost host;
    auto& manager = host.midiCCManager;

    host.startLearning ("DelayLengthLeft");
    // Starts a transaction of its own for the mappings about to be learnt, so one undo takes the
    // count from 2 to 0 and one redo brings both back.
    host.undoManager.beginNewTransaction();
    host.send (20, 10);
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager.getMidiCCTree().getNumChildren() == 2; }));

    // Further messages of the same controller add no undo step.
    host.send (20, 11);
    host.send (20, 12);
    // Gives any learning work still queued by the two repeats a chance to run before the mappings
    // are compared.
    tvxtest::pumpMessagesFor (10);
    host.stopLearning();
    EXPECT_EQ (mappedIds (manager).joinIntoString (","), "DelayLengthLeft=20,DelayLengthLeftSync=20");

    ASSERT_TRUE (host.undoManager.undo());
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 0);
    ASSERT_TRUE (host.undoManager.redo());
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 2);

    // One controller moves both lengths, whichever the sync switch shows.
    host.send (20, 127);
    EXPECT_FLOAT_EQ (host.normalised ("DelayLengthLeft"), 1.0f);
    EXPECT_FLOAT_EQ (host.normalised ("DelayLengthLeftSync"), 1.0f);

    // Learning the synced right length binds its partner as well.
    manager.resetLearnState ("DelayLengthRightSync");
    // Assigning directly needs no pumping: the partner's mapping is checked straight after the
    // call.
    manager.assignController (30);
    EXPECT_EQ (manager.getMappedController ("DelayLengthRight"), 30);

    // Removing either one of a pair removes both, in one step.
    manager.removeMapping ("DelayLengthRightSync");
    EXPECT_EQ (manager.getMappedController ("DelayLengthRight"), -1);
    EXPECT_EQ (manager.getMappedController ("DelayLengthRightSync"), -1);
    manager.removeMapping ("DelayLengthLeft");
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 0);

    // Undo goes backwards through the removals: the left pair, removed last, returns first, and
    // the right pair with the second undo. The test opens no transaction between the removals, so
    // each call must form its own step.
    ASSERT_TRUE (host.undoManager.undo());
    EXPECT_EQ (mappedIds (manager).joinIntoString (","), "DelayLengthLeft=20,DelayLengthLeftSync=20");
    ASSERT_TRUE (host.undoManager.undo());
    EXPECT_EQ (manager.getMappedController ("DelayLengthRight"), 30);
    EXPECT_EQ (manager.getMappedController ("DelayLengthRightSync"), 30);
}

TEST_F (TvxMidiCCManagerTest, DelayLengthPartners)
{
    struct Case { const char* id; bool isDelayLength; const char* partner; };
    // The lower-case id shows that the match is case-sensitive.
    for (const auto& c : { Case { "DelayLengthLeft", true, "DelayLengthLeftSync" },
                           Case { "DelayLengthRight", true, "DelayLengthRightSync" },
                           Case { "DelayLengthLeftSync", true, "DelayLengthLeft" },
                           Case { "DelayLengthRightSync", true, "DelayLengthRight" },
                           Case { "DelayMixLeft", false, "" },
                           Case { "delaylengthleft", false, "" },
                           Case { "", false, "" } })
    {
        EXPECT_EQ (Tvx_MidiCCManager::isDelayLengthParameter (c.id), c.isDelayLength) << c.id;
        EXPECT_EQ (Tvx_MidiCCManager::getDelayLengthPartner (c.id), c.partner) << c.id;
    }
}

TEST_F (TvxMidiCCManagerTest, ProductParametersMapByTheirKind)
{
    MidiLearnHost host;
    auto& manager = host.midiCCManager;
    // One controller is bound to four parameters, so each message below moves them all.
    for (auto* id : { "ChorusState", "FilterSep", "FilterFreq", "macro1" })
    {
        manager.resetLearnState (id);
        manager.assignController (7);
    }

    // 63/127 is about 0.496, just under half, so the switch stays off; 64/127, about 0.504, turns
    // it on.
    host.send (7, 63);
    EXPECT_EQ (host.normalised ("ChorusState"), 0.0f);
    EXPECT_FLOAT_EQ (host.normalised ("FilterFreq"), 63.0f / 127.0f);
    EXPECT_NEAR (host.normalised ("macro1"), 63.0f / 127.0f, 0.001f); // the macros step in thousandths

    host.send (7, 64);
    EXPECT_EQ (host.normalised ("ChorusState"), 1.0f);
    // The separation lands on exactly 0.5 rather than 64/127, as it moves in steps, unlike the
    // filter frequency.
    EXPECT_EQ (host.normalised ("FilterSep"), 0.5f);
    EXPECT_EQ (host.text ("FilterSep"), host.treeState.getTarnovexParameter ("FilterSep")->getText (0.5f, 32));

    host.send (7, 127);
    EXPECT_EQ (host.normalised ("FilterSep"), 1.0f);
    host.send (7, 0);
    EXPECT_EQ (host.normalised ("FilterSep"), 0.0f);

    // Moving the product's parameters from the audio thread allocates nothing.
    AllocationCounter counter;
    // The manager is called directly because send() builds audio and MIDI buffers, whose own
    // allocations would be counted.
    for (int value = 0; value < 128; ++value)
        manager.handleControllerMessage (1, 7, value);
    EXPECT_EQ (counter.count(), 0u);
    // The loop ends on 127, so a full-scale position shows the messages really moved the parameter
    // while nothing was allocated.
    EXPECT_EQ (host.normalised ("FilterFreq"), 1.0f);
}
