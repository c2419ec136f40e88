/*
 * Runs the patch manager, the program change handler and the audition note against a real message
 * loop and checks what reaches their listeners, in which order and on which thread. BasePatches
 * builds a small processor, its parameter tree and a manager over a scratch folder, and Recorders
 * write each notice into one shared log. A typical test makes a call, on this thread or on a
 * worker that is joined, and then pumps messages so that posted notices arrive. Without the
 * pumping, anything delivered asynchronously would be absent from the log.
 */
#include <gtest/gtest.h>
#include "StandInProcessor.h"
#include "Scratch.h"

#include "../../../support/AllocationCounter.h"
#include "MessagePump.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <thread>

using varnek::lyx::PatchManager;

namespace
{
    // The least processor that gives the manager a parameter tree.
    struct TinyProcessor : tvxtest::StandInProcessor
    {
        bool acceptsMidi() const override { return true; }
    };

    // Logs each notice as "name:what", with "@worker" added when it arrives off the message
    // thread, so one joined string checks order, receiver and thread together. With gui set, the
    // recorder asks for notices on the message thread only.
    struct Recorder : PatchManager::Listener
    {
        Recorder (juce::String n, juce::StringArray& l, bool gui = false) : name (std::move (n)), log (l), isGui (gui) {}

        void patchLoadStarting (PatchManager&) override { add ("load"); }
        void patchChanged (PatchManager&) override      { add ("changed"); }
        void currentPatchSaved (PatchManager&) override { add ("saved"); }
        bool receivesNoticesOnMessageThreadOnly() const override { return isGui; }

        void add (const juce::String& what)
        {
            // One lock for all recorders, since they append to the same array from different
            // threads. onNotice runs after the entry is logged and with the lock still held; a
            // CriticalSection may be entered again by the same thread.
            const juce::ScopedLock lock (guard);
            log.add (name + ":" + what + (juce::MessageManager::existsAndIsCurrentThread() ? "" : "@worker"));
            if (onNotice)
                onNotice();
        }

        juce::String name;
        juce::StringArray& log;
        bool isGui;
        std::function<void()> onNotice;
        static inline juce::CriticalSection guard;
    };

    class BasePatches : public ::testing::Test
    {
    protected:
        // The manager is created in the body, when the folder exists and the parameter tree is
        // complete.
        BasePatches()
        {
            folder.createDirectory();
            manager = std::make_unique<PatchManager> (tree, folder.getChildFile ("data.varnek"));
        }

        ~BasePatches() override
        {
            // The manager has to go before the folder that holds its data file. A test may already
            // have reset it, in which case this does nothing.
            manager.reset();
            folder.deleteRecursively();
        }

        // Returns a copy taken under the recorders' lock, so a check never reads the array while a
        // worker appends to it.
        juce::StringArray logged()
        {
            const juce::ScopedLock lock (Recorder::guard);
            return log;
        }

        // Builds a full patch state with one parameter. The gain is in the parameter's own units,
        // not normalised: 2.0 in the range 0 to 10 should later read as 0.2.
        static juce::ValueTree stateNamed (const juce::String& name, float gain)
        {
            auto state = varnek::lyx::createEmptyPatchTree();
            state.getChildWithName ("metadata").setProperty ("name", name, nullptr);
            state.getChildWithName ("parameter_data")
                .appendChild (juce::ValueTree ("PARAM", { { "id", "Gain" }, { "value", gain } }), nullptr);
            return state;
        }

        const juce::File folder = tvxtest::makeScratchFolder ("tvx-patch-manager-test");
        // The processor and the undo manager are declared before the parameter tree because it is
        // constructed from both and must be destroyed before them.
        TinyProcessor processor;
        juce::UndoManager undo;
        juce::AudioProcessorValueTreeState tree { processor, &undo, "parameter_data",
                                                  { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("Gain", 1), "Gain",
                                                                                                 juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f) } };
        std::unique_ptr<PatchManager> manager;
        juce::StringArray log;
    };
}

// A, B and C are added in that order, so C hears first. It removes B during the load notice,
// before B's turn, which leaves C and A for both rounds.
TEST_F (BasePatches, NoticesReachTheNewestListenerFirstAndSkipOnesRemovedMeanwhile)
{
    Recorder a ("A", log), b ("B", log), c ("C", log);
    manager->addListener (&a);
    manager->addListener (&b);
    manager->addListener (&b); // once only
    manager->addListener (&c);
    // Runs on each notice to C, so the second time B is no longer in the list. One removal must be
    // enough although B was added twice.
    c.onNotice = [&] { manager->removeListener (&b); };

    manager->loadPatchTree (stateNamed ("One", 2.0f));

    // patchChanged on the message thread has arrived before the call returns.
    EXPECT_EQ (logged().joinIntoString (","), "C:load,A:load,C:changed,A:changed");
    EXPECT_FLOAT_EQ (tree.getParameter ("Gain")->getValue(), 0.2f);
    EXPECT_EQ (manager->getCurrentPatchName(), "One");
    // The recorders are locals and die before the fixture's manager, so they are taken off its
    // list first.
    manager->removeListener (&a);
    manager->removeListener (&c);
}

TEST_F (BasePatches, LoadsOnAnotherThreadGiveOneChangedNoticeAndGuiListenersHearOnlyOnTheMessageThread)
{
    Recorder engine ("engine", log), gui ("gui", log, true);
    manager->addListener (&gui);
    manager->addListener (&engine);
    // A second handle on the current patch stays alive on this thread while the worker replaces
    // its content.
    const auto holder = manager->getCurrentPatch();

    std::thread host ([this]
    {
        for (int i = 1; i <= 3; ++i)
            manager->loadPatchTree (stateNamed ("Load " + juce::String (i), (float) i));
    });
    // This is the message thread, and it dispatches nothing while it waits. The log therefore
    // holds just the three notices given directly on the worker, with none for the gui listener
    // yet.
    host.join();

    EXPECT_EQ (logged().joinIntoString (","), "engine:load@worker,engine:load@worker,engine:load@worker");

    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([this] { return logged().size() == 6; }));
    // Six entries are expected: three from the worker and three from the message loop. Pumping on
    // after the sixth gives a surplus changed notice time to show up.
    tvxtest::pumpMessagesFor (30);
    EXPECT_EQ (logged().joinIntoString (","),
               "engine:load@worker,engine:load@worker,engine:load@worker,gui:load,engine:changed,gui:changed");
    EXPECT_EQ (manager->getCurrentPatchName(), "Load 3");

    manager->removeListener (&gui);
    manager->removeListener (&engine);
    (void) holder;
}

// A load puts new content into the same tree object, so a handle taken earlier follows it from
// "First" to "Second".
TEST_F (BasePatches, TheCurrentPatchKeepsItsIdentityAndAPendingNoticeDiesWithTheManager)
{
    Recorder listener ("L", log);
    manager->loadPatchTree (stateNamed ("First", 1.0f));
    auto held = manager->getCurrentPatch();
    manager->loadPatchTree (stateNamed ("Second", 1.0f));
    EXPECT_EQ (held.getChildWithName ("metadata")["name"].toString(), "Second");

    manager->addListener (&listener);
    std::thread host ([this] { manager->loadPatchTree (stateNamed ("Third", 1.0f)); });
    host.join();
    // The worker's load has left a changed notice waiting in the message queue. Destroying the
    // manager first means the pumping below must deliver nothing.
    manager.reset();

    tvxtest::pumpMessagesFor (30);
    EXPECT_EQ (logged().joinIntoString (","), "L:load@worker");
}

TEST_F (BasePatches, ParameterDataSkipsUnknownIdsAndValuesThatAreNoNumbers)
{
    juce::ValueTree data ("parameter_data");
    data.appendChild (juce::ValueTree ("PARAM", { { "id", "Nope" }, { "value", 3.0 } }), nullptr);
    data.appendChild (juce::ValueTree ("PARAM", { { "id", "Gain" }, { "value", "nan" } }), nullptr);
    manager->applyParameterData (data);
    // Neither the unknown id nor "nan" may touch Gain, which keeps its default of 5, or 0.5
    // normalised.
    EXPECT_FLOAT_EQ (tree.getParameter ("Gain")->getValue(), 0.5f);

    // A number given as text is accepted and limited to the range: 25 becomes 10, or 1.0
    // normalised. The two bad entries are still in the data and must not stop this one from being
    // applied.
    data.appendChild (juce::ValueTree ("PARAM", { { "id", "Gain" }, { "value", "25" } }), nullptr); // beyond the range
    manager->applyParameterData (data);
    EXPECT_FLOAT_EQ (tree.getParameter ("Gain")->getValue(), 1.0f);
}

TEST (ProgramChangeProcessor, TheLastProgramBeforeDeliveryWinsAndUnassignedSlotsDoNothing)
{
    auto props = std::make_shared<juce::ValueTree> ("LYX_Props");
    juce::ValueTree slots ("ProgChangeSlots");
    // Slot names count from 1 while program numbers count from 0, so program 5 uses child 5, which
    // is "Slot6".
    for (int n = 1; n <= 128; ++n)
        slots.appendChild (juce::ValueTree ("Slot" + juce::String (n), { { "assigned_patch", "Empty" }, { "path", "" } }), nullptr);
    props->appendChild (slots, nullptr);

    varnek::lyx::ProgramChangeProcessor changes (props);
    juce::StringArray delivered;
    changes.callback = [&] (juce::String path) { delivered.add (path.isEmpty() ? "<none>" : path); };

    slots.getChild (5).setProperty ("assigned_patch", "Six", nullptr);
    slots.getChild (5).setProperty ("path", "/p/six.xml", nullptr);
    slots.getChild (127).setProperty ("assigned_patch", "Last", nullptr);
    slots.getChild (127).setProperty ("path", "/p/last.xml", nullptr);

    // Each case sends its programs in one buffer and expects at most one delivery. { 5, 7 } ends
    // on an empty slot and delivers an empty path, whereas { 7 } alone delivers nothing.
    struct Case { std::vector<int> programs; const char* delivered; };
    const Case cases[] = {
        { { 5 },       "/p/six.xml" },
        { { 127 },     "/p/last.xml" },
        { { 7 },       "" },           // "Empty": no delivery at all
        { { 5, 7 },    "<none>" },     // the last chosen slot is empty
        { { 7, 5 },    "/p/six.xml" },
    };

    for (const auto& c : cases)
    {
        delivered.clear();
        juce::MidiBuffer midi;
        // All events share sample position 0, and MidiBuffer keeps events of equal time in the
        // order they were added. Channel 16 counts here because no active channel is passed.
        for (int p : c.programs)
            midi.addEvent (juce::MidiMessage::programChange (16, p), 0);
        changes.processMidi (midi);
        tvxtest::pumpMessagesFor (20);
        EXPECT_EQ (delivered.joinIntoString (","), juce::String (c.delivered));
    }

    // The audio thread's part allocates nothing once the message queue is warm.
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
        midi.addEvent (juce::MidiMessage::programChange (1, 7), 1);
        size_t allocations = 0;
        {
            // The buffer is filled before the counter starts, and the count is read before the
            // test macros run, so it covers processMidi alone.
            const AllocationCounter counter;
            changes.processMidi (midi);
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
        // Lets the pending delivery arrive now, so it cannot land in the log of the channel check
        // below.
        tvxtest::pumpMessagesFor (20);
    }

    // With one active channel, program changes of the others are not ours.
    for (int channel : { 3, 16 })
    {
        delivered.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (channel, 5), 0);
        // The second argument is the active channel, numbered from 1 like the channel of the
        // message: 3 gets through and 16 does not.
        changes.processMidi (midi, 3);
        tvxtest::pumpMessagesFor (20);
        EXPECT_EQ (delivered.size(), channel == 3 ? 1 : 0) << channel;
    }
}

TEST (AuditionProcessor, ANoteStartedWhileTheModeIsOffStillEnds)
{
    varnek::lyx::AuditionProcessor audition;
    EXPECT_EQ (audition.getAuditionLength(), 1000);
    audition.noteNumber = 64;
    audition.playAuditionNote();
    EXPECT_TRUE (audition.keyboardState.isNoteOn (1, 64));
    audition.noteNumber = 50; // changing the note while it sounds still ends the right one

    // The note ends by itself while messages are pumped. The wait stops as soon as it does, and
    // 3000 is just the upper limit.
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return ! audition.isNoteSounding(); }, 3000));
    // Checks 64, the number the note started with, and not the 50 set meanwhile. Ending 50 would
    // leave 64 sounding.
    EXPECT_FALSE (audition.keyboardState.isNoteOn (1, 64));
}

TEST_F (BasePatches, IconsAreDrawnIntoTheMiddleOfTheirImages)
{
    const int sizes[] = { 50, 50, 50, 50, 75 };
    for (int i = 0; i < 5; ++i)
    {
        const auto& icon = manager->icons[(size_t) i];
        // The column limits below are computed from sizes, so a wrong width has to stop the test
        // here.
        ASSERT_EQ (icon.getWidth(), sizes[i]) << i;
        EXPECT_EQ (icon.getHeight(), sizes[i]) << i;

        // Something is drawn, and nothing in the outer quarter of the width.
        int inside = 0, outside = 0;
        // Looks at columns, not rows. At 50 pixels, columns 11 to 37 count as inside (50 / 4 - 1 =
        // 11, 150 / 4 = 37); at 75 pixels, columns 17 to 56.
        for (int y = 0; y < icon.getHeight(); ++y)
            for (int x = 0; x < icon.getWidth(); ++x)
                if (icon.getPixelAt (x, y).getAlpha() > 0)
                    ++((x < sizes[i] / 4 - 1 || x > sizes[i] * 3 / 4) ? outside : inside);

        EXPECT_GT (inside, 0) << i;
        EXPECT_EQ (outside, 0) << i;
    }
}
