/*
 * Checks a manager that maps MIDI controller numbers to parameters, or to named callbacks, and
 * keeps the map in a "MIDICC" value tree. The tests set a target through the tree or
 * resetLearnState, assign a controller to it, then send values with handleControllerMessage and
 * read the parameter back from ParameterHost. Learning goes through processMidiBuffer and needs
 * the message loop to run before a mapping appears, hence the pumping. Further tests cover the
 * stored file, undo, damaged data, allocations on the audio path and edits made while another
 * thread sends controllers.
 */
#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"
#include "StandInProcessor.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include "AllocationCounter.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // A parameter whose range follows a mode chosen elsewhere, swapped whole through
    // one atomic pointer as the product's parameters do.
    class ModalRangeParameter : public juce::RangedAudioParameter
    {
    public:
        // Registers with the ID "Modal", by which the tests look it up in the host's tree and cast
        // it back to this type.
        ModalRangeParameter() : juce::RangedAudioParameter (juce::ParameterID { "Modal", 1 }, "Modal") {}

        enum Mode { twoState, symmetric, plain };
        // The mode is used as an index, so the order of Mode must match the order of ranges. The
        // stored value is left alone; a change of mode replaces the range and nothing else.
        void setMode (Mode m) { current.store (&ranges[(size_t) m]); }

        // The reference stays valid after a later setMode, because it refers to an element of a
        // constant array that lives as long as the parameter.
        const juce::NormalisableRange<float>& getNormalisableRange() const override { return *current.load(); }
        float getValue() const override { return value; }
        // Keeps the normalised value as given, with no trip through the range, which is why the
        // tests can compare it with EXPECT_EQ.
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return 0.0f; }
        float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }

    private:
        // Must be declared before current, which takes the address of its first element during
        // construction. The order is twoState (0 to 1 in steps of 1), symmetric (-24 to 24), plain
        // (0 to 24).
        const std::array<juce::NormalisableRange<float>, 3> ranges { { { 0.0f, 1.0f, 1.0f }, { -24.0f, 24.0f }, { 0.0f, 24.0f } } };
        std::atomic<const juce::NormalisableRange<float>*> current { &ranges[0] };
        float value = 0.0f;
    };

    // A processor with one parameter of each mapping kind: a plain range, a two-state
    // switch and a range symmetric about zero.
    class ParameterHost : public tvxtest::StandInProcessor
    {
    public:
        ParameterHost() : tree (*this, &undoManager, "parameter_data", createLayout()) {}

        // Static because the constructor calls it in its initialiser list, before the object is
        // complete.
        static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Cutoff", 1 }, "Cutoff",
                                                                    juce::NormalisableRange<float> (20.0f, 20000.0f), 1000.0f));
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Level", 1 }, "Level",
                                                                    juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
            layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "Switch", 1 }, "Switch", false));
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Pan", 1 }, "Pan",
                                                                    juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f));
            layout.add (std::make_unique<ModalRangeParameter>());
            return layout;
        }

        // Returns the 0 to 1 value, not the real one. The id must be in the layout, as
        // getParameter returns null for an unknown one.
        float normalised (const char* id) { return tree.getParameter (id)->getValue(); }

        const juce::String getName() const override { return "ParameterHost"; }
        using juce::AudioProcessor::processBlock;
        bool acceptsMidi() const override { return true; }

        // Declared before tree, which receives its address, so that it is built first and
        // destroyed last.
        juce::UndoManager undoManager;
        juce::AudioProcessorValueTreeState tree;
    };

    // The controller is a var rather than an int, so that a test can also build a damaged entry
    // such as "abc".
    juce::ValueTree mapping (const juce::String& id, const juce::var& cc)
    {
        juce::ValueTree m ("MAPPING");
        m.setProperty ("id", id, nullptr);
        m.setProperty ("cc", cc, nullptr);
        return m;
    }

    // Puts the messages at positions 0, 1, 2 and so on, so the buffer plays them back in the order
    // of the list. They share channel 1 and the value 100.
    juce::MidiBuffer controllers (std::initializer_list<int> numbers)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (int n : numbers)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, n, 100), position++);
        return midi;
    }

    class MidiCCManagerTest : public ::testing::Test
    {
    protected:
        // Deleted before and after each test, so that a map stored by one test is not loaded by
        // the next.
        void SetUp() override { dataFile().deleteFile(); }
        void TearDown() override { dataFile().deleteFile(); }

        static juce::File dataFile() { return varnek::getUserDataFile(); }

        // Writes the map as a child of the root beside two empty siblings. An invalid tree, as
        // from store ({}), leaves the map out and gives a readable file without one. A failed
        // ASSERT in here leaves this helper but does not stop the calling test.
        static void store (const juce::ValueTree& midiCC)
        {
            juce::ValueTree root ("user");
            root.appendChild (juce::ValueTree ("user"), nullptr);
            root.appendChild (juce::ValueTree ("LYX_Props"), nullptr);
            if (midiCC.isValid())
                root.appendChild (midiCC, nullptr);
            ASSERT_TRUE (varnek::saveGzippedValueTree (root, dataFile()));
        }

        // Learns the controllers in turn and returns once the last one is mapped, then turns
        // learning off so that later messages move parameters again. The list must not be empty,
        // because its last element is read.
        void learn (varnek::MidiCCManager& manager, const juce::String& target, std::initializer_list<int> numbers)
        {
            auto& tree = manager.getMidiCCTree();
            tree.setProperty ("param", target, nullptr);
            tree.setProperty ("learn", true, nullptr);
            manager.processMidiBuffer (controllers (numbers));
            const int last = *(numbers.end() - 1);
            // The mapping is made from the message loop, so it has to be pumped. Waiting for the
            // last number matters: with { 20, 21 }, controller 20 may be mapped for a moment
            // first.
            EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager.getMappedController (target) == last; }));
            tree.setProperty ("learn", false, nullptr);
        }

        ParameterHost host;
    };
}

TEST_F (MidiCCManagerTest, StartsFromTheStoredMapOrFromTheDefaultTarget)
{
    // No file, or a path that names no file: no mappings, the default target.
    for (const juce::String& path : { juce::String(), juce::String ("relative/data.varnek"),
                                     dataFile().getFullPathName(), dataFile().getParentDirectory().getFullPathName() })
    {
        SCOPED_TRACE (path);
        // Makes the fourth path a directory that exists. The third names a file that does not,
        // since SetUp deleted it.
        dataFile().getParentDirectory().createDirectory();
        varnek::MidiCCManager manager (host.tree, path, "Cutoff");
        EXPECT_EQ (manager.getMidiCCTree().getType().toString(), "MIDICC");
        EXPECT_EQ (manager.getMidiCCTree()["param"].toString(), "Cutoff");
        EXPECT_FALSE ((bool) manager.getMidiCCTree()["learn"]);
        EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 0);
    }

    // A stored map comes back whole; learning never survives a restart, a stored
    // sensitivity does.
    juce::ValueTree stored ("MIDICC");
    stored.setProperty ("learn", true, nullptr).setProperty ("param", "Level", nullptr).setProperty ("modWheelSensitivity", 1, nullptr);
    stored.appendChild (mapping ("Cutoff", 20), nullptr);
    store (stored);
    {
        varnek::MidiCCManager manager (host.tree, dataFile().getFullPathName(), "Cutoff");
        EXPECT_EQ (manager.getMidiCCTree()["param"].toString(), "Level");
        EXPECT_FALSE ((bool) manager.getMidiCCTree()["learn"]);
        EXPECT_FALSE (manager.isLearning());
        // The file holds learn = true, so the flag has to be cleared without leaving the learn
        // timer running.
        EXPECT_FALSE (manager.isTimerRunning());
        EXPECT_EQ (manager.getMappedController ("Cutoff"), 20);
        EXPECT_FLOAT_EQ (manager.getModWheelSensitivity(), 0.25f);

        // Shows that the loaded map works at once, with no edit to the tree: 127 is full scale,
        // giving 1.0.
        manager.handleControllerMessage (1, 20, 127);
        EXPECT_FLOAT_EQ (host.normalised ("Cutoff"), 1.0f);
    }

    // A readable file without a map: the default target.
    store ({});
    {
        varnek::MidiCCManager manager (host.tree, dataFile().getFullPathName(), "Cutoff");
        EXPECT_EQ (manager.getMidiCCTree()["param"].toString(), "Cutoff");
    }
}

TEST_F (MidiCCManagerTest, AnUnreadableFileStartsEmptyAndLearnsNothingUntilAControlIsPicked)
{
    ASSERT_TRUE (dataFile().getParentDirectory().createDirectory());
    // 13 is the number of bytes without the terminating zero: two escapes and eleven characters.
    const juce::MemoryBlock garbage ("\x78\x9c not a tree", 13);
    ASSERT_TRUE (dataFile().replaceWithData (garbage.getData(), garbage.getSize()));

    varnek::MidiCCManager manager (host.tree, dataFile().getFullPathName(), "Cutoff");
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 0);
    // Unlike a missing file, an unreadable one sets no default target, although "Cutoff" was
    // passed in. The assignController call below therefore has nothing to map and must add no
    // child.
    EXPECT_FALSE (manager.getMidiCCTree().hasProperty ("param"));

    manager.assignController (20);
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 0);

    // The file is never written by the manager.
    juce::MemoryBlock after;
    ASSERT_TRUE (dataFile().loadFileAsData (after));
    EXPECT_EQ (after, garbage);
}

TEST_F (MidiCCManagerTest, TheLearnTimerRunsOnlyWhileLearningAndTheLastControllerWins)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    auto& tree = manager.getMidiCCTree();
    EXPECT_FALSE (manager.isTimerRunning());

    tree.setProperty ("learn", true, nullptr);
    EXPECT_TRUE (manager.isLearning());
    EXPECT_TRUE (manager.isTimerRunning());
    EXPECT_EQ (manager.getTimerInterval(), 1);

    // Controllers moved while learning move nothing.
    const float before = host.normalised ("Cutoff");
    manager.handleControllerMessage (1, 20, 127);
    EXPECT_EQ (host.normalised ("Cutoff"), before);

    // Two controllers in one block, then a third later: each is assigned in turn.
    manager.processMidiBuffer (controllers ({ 20, 21 }));
    // 20 is assigned first and 21 replaces it, because both arrive while "Cutoff" is the target.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager.getMappedController ("Cutoff") == 21; }));
    manager.processMidiBuffer (controllers ({ 33 }));
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager.getMappedController ("Cutoff") == 33; }));

    // Learning stays on after an assignment; one mapping per target.
    EXPECT_TRUE (manager.isLearning());
    EXPECT_EQ (tree.getNumChildren(), 1);

    // Other messages are not learnt.
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 100), 1);
    manager.processMidiBuffer (notes);
    // Gives the 1 ms timer many chances to run, so that a wrongly learnt message would show up in
    // the check below.
    tvxtest::pumpMessagesFor (20);
    EXPECT_EQ (manager.getMappedController ("Cutoff"), 33);

    tree.setProperty ("learn", false, nullptr);
    EXPECT_FALSE (manager.isLearning());
    EXPECT_FALSE (manager.isTimerRunning());

    // Messages queued after learning ended are never assigned, not even by the next learn.
    manager.processMidiBuffer (controllers ({ 50 }));
    tree.setProperty ("learn", true, nullptr);
    tvxtest::pumpMessagesFor (20);
    EXPECT_EQ (manager.getMappedController ("Cutoff"), 33);
    tree.setProperty ("learn", false, nullptr);

    // With learning off, the learnt controller moves its parameter: value 0 takes "Cutoff" to the
    // bottom of its range.
    manager.handleControllerMessage (1, 33, 0);
    EXPECT_FLOAT_EQ (host.normalised ("Cutoff"), 0.0f);
}

TEST_F (MidiCCManagerTest, AFloodOfControllersWhileLearningStillEndsOnTheLastOne)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    manager.getMidiCCTree().setProperty ("learn", true, nullptr);

    juce::MidiBuffer flood;
    // Sends three times the queue's size in one block, so it cannot all wait at once. The numbers
    // stay within 0 to 99, so 117 can come from the final message alone.
    for (int i = 0; i < varnek::MidiCCManager::learnQueueSize * 3; ++i)
        flood.addEvent (juce::MidiMessage::controllerEvent (1, i % 100, 1), i);
    flood.addEvent (juce::MidiMessage::controllerEvent (1, 117, 1), 100000);
    manager.processMidiBuffer (flood);

    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager.getMappedController ("Cutoff") == 117; }));
    // Keeps the loop running after 117 has appeared, to catch an older controller that is assigned
    // late and overwrites it.
    tvxtest::pumpMessagesFor (10);
    EXPECT_EQ (manager.getMappedController ("Cutoff"), 117);
}

TEST_F (MidiCCManagerTest, ControllerValuesMapByTheParameterKind)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    for (auto* id : { "Cutoff", "Switch", "Pan" })
    {
        // resetLearnState chooses the target that the next assignController call maps. All three
        // targets get controller 7, so one message moves three parameters.
        manager.resetLearnState (id);
        manager.assignController (7);
    }

    struct Case { int value; float cutoff, toggle, pan; };
    // The switch turns on from 64 upwards. For "Pan", 64 must give 0.5 and not 64/127, about
    // 0.504, so that a centred knob gives a true zero; its neighbours 63 and 65 keep the plain
    // division by 127.
    const Case cases[] = {
        { 0,   0.0f,            0.0f, 0.0f },
        { 63,  63.0f / 127.0f,  0.0f, 63.0f / 127.0f },
        { 64,  64.0f / 127.0f,  1.0f, 0.5f },   // the middle of a symmetric range is exact
        { 65,  65.0f / 127.0f,  1.0f, 65.0f / 127.0f },
        { 127, 1.0f,            1.0f, 1.0f },
        { 300, 1.0f,            1.0f, 1.0f },   // out-of-range values are limited
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        manager.handleControllerMessage (3, 7, c.value); // any channel
        EXPECT_FLOAT_EQ (host.normalised ("Cutoff"), c.cutoff);
        EXPECT_EQ (host.normalised ("Switch"), c.toggle);
        EXPECT_EQ (host.normalised ("Pan"), c.pan);
    }

    // Other controllers and impossible controller numbers move nothing.
    for (int controller : { 8, -1, 128, 1000 })
        manager.handleControllerMessage (1, controller, 0);
    EXPECT_FLOAT_EQ (host.normalised ("Cutoff"), 1.0f);
}

TEST_F (MidiCCManagerTest, TheKindFollowsTheRangeInForceAtEachMessage)
{
    // The map is made once, under the first range; the range then changes with no
    // change to the map and no message-thread turn in between.
    varnek::MidiCCManager manager (host.tree, {}, "Modal");
    // No resetLearnState is needed here, as the constructor was given "Modal" as the default
    // target.
    manager.assignController (9);
    auto& modal = dynamic_cast<ModalRangeParameter&> (*host.tree.getParameter ("Modal"));

    struct Case { ModalRangeParameter::Mode mode; int value; float expected; };
    // The same value 64 gives 1.0, 0.5 or 64/127 depending on the range. Returning to twoState at
    // the end shows that the kind is not kept from an earlier message.
    const Case cases[] = {
        { ModalRangeParameter::twoState,  63, 0.0f },
        { ModalRangeParameter::twoState,  64, 1.0f },
        { ModalRangeParameter::symmetric, 64, 0.5f },
        { ModalRangeParameter::symmetric, 63, 63.0f / 127.0f },
        { ModalRangeParameter::plain,     64, 64.0f / 127.0f },
        { ModalRangeParameter::twoState,  63, 0.0f },   // and back again
        { ModalRangeParameter::twoState,  64, 1.0f },
    };

    std::size_t allocations = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.mode) + " " + juce::String (c.value));
        modal.setMode (c.mode);
        {
            // Lives in its own scope around the one call, so that the strings built for
            // SCOPED_TRACE are not counted.
            AllocationCounter counter;
            manager.handleControllerMessage (1, 9, c.value);
            allocations += counter.count();
        }
        EXPECT_EQ (host.normalised ("Modal"), c.expected);
    }
    EXPECT_EQ (allocations, 0u);
}

TEST_F (MidiCCManagerTest, MappingsAreUndoableAndReportedToTheGui)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    auto& undo = host.undoManager;

    learn (manager, "Cutoff", { 20, 21 });
    EXPECT_EQ (manager.getMappedController ("Cutoff"), 21);
    learn (manager, "Level", { 22 });
    // -1 stands both for a parameter without a mapping and for a target that does not exist.
    EXPECT_EQ (manager.getMappedController ("Pan"), -1);
    EXPECT_EQ (manager.getMappedController ("NoSuchTarget"), -1);

    // Removing one mapping: one undo step, and a missing one changes nothing.
    manager.removeMapping ("Cutoff");
    EXPECT_EQ (manager.getMappedController ("Cutoff"), -1);
    manager.removeMapping ("Cutoff");
    // One undo must bring back the mapping for 21. The second removeMapping found nothing and must
    // not have left a step of its own, and the removal must be a step apart from the learning
    // before it.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (manager.getMappedController ("Cutoff"), 21);
    // Checks the map in use and not just the tree: the restored mapping has to move the parameter
    // again.
    manager.handleControllerMessage (1, 21, 0);
    EXPECT_FLOAT_EQ (host.normalised ("Cutoff"), 0.0f);

    // "Clear MIDI CC Mappings": everything in one step, and back in one step.
    manager.clearAllMappings();
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 0);
    manager.handleControllerMessage (1, 22, 127);
    // 0.5 is the default of "Level". It has not moved so far, because controllers received while
    // learning change no parameter.
    EXPECT_FLOAT_EQ (host.normalised ("Level"), 0.5f);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (manager.getMappedController ("Cutoff"), 21);
    EXPECT_EQ (manager.getMappedController ("Level"), 22);
    manager.handleControllerMessage (1, 22, 127);
    EXPECT_FLOAT_EQ (host.normalised ("Level"), 1.0f);
}

TEST_F (MidiCCManagerTest, DamagedMappingsAndUnknownTargetsAreSkippedQuietly)
{
    juce::ValueTree stored ("MIDICC");
    stored.appendChild (mapping ("NoSuchParameter", 5), nullptr);
    // The one sound entry. It shares controller 5 with three faulty ones, which must not stop it
    // from working.
    stored.appendChild (mapping ("Level", 5), nullptr);
    stored.appendChild (mapping ("Cutoff", 500), nullptr);
    stored.appendChild (mapping ("Pan", "abc"), nullptr);
    stored.appendChild (mapping ("", 5), nullptr);
    stored.appendChild (juce::ValueTree ("SOMETHING_ELSE").setProperty ("id", "Switch", nullptr).setProperty ("cc", 5, nullptr), nullptr);
    store (stored);

    varnek::MidiCCManager manager (host.tree, dataFile().getFullPathName(), "Cutoff");
    EXPECT_EQ (manager.getMidiCCTree().getNumChildren(), 6); // the user's data stays as it was
    EXPECT_TRUE (manager.getUnresolvedIds().contains ("NoSuchParameter"));

    const float cutoff = host.normalised ("Cutoff");
    ::testing::internal::CaptureStderr();
    manager.handleControllerMessage (1, 5, 127);
    // The numbers that the damaged entries would become if they were masked or converted: 500 &
    // 127 is 116, and "abc" read as an integer is 0.
    for (int cc : { 500 & 127, 0 })
        manager.handleControllerMessage (1, cc, 127);
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");

    EXPECT_FLOAT_EQ (host.normalised ("Level"), 1.0f);
    EXPECT_EQ (host.normalised ("Cutoff"), cutoff);
    EXPECT_EQ (host.normalised ("Switch"), 0.0f);
    EXPECT_EQ (manager.getMappedController ("Cutoff"), -1);
}

TEST_F (MidiCCManagerTest, ModWheelSensitivityFollowsItsSetting)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    auto& tree = manager.getMidiCCTree();
    EXPECT_FLOAT_EQ (manager.getModWheelSensitivity(), 1.0f);

    struct Case { juce::var setting; float factor; };
    // The order matters at the end: "garbage" follows 1 and is expected to keep its 0.25. Falling
    // back to the default would give 1.0, and reading the text as the integer 0 would give 0.1.
    // Numbers outside 0 to 3 do give 1.0.
    for (const Case& c : { Case { 0, 0.1f }, Case { 1, 0.25f }, Case { 3, 0.0f }, Case { 2, 1.0f },
                           Case { 7, 1.0f }, Case { -1, 1.0f }, Case { 1, 0.25f }, Case { "garbage", 0.25f } })
    {
        tree.setProperty ("modWheelSensitivity", c.setting, nullptr);
        EXPECT_FLOAT_EQ (manager.getModWheelSensitivity(), c.factor) << c.setting.toString();
    }
}

TEST_F (MidiCCManagerTest, TheAudioPathNeitherAllocatesNorLocksOutTheMessageThread)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    for (auto* id : { "Cutoff", "Switch", "Pan", "Level" })
    {
        manager.resetLearnState (id);
        manager.assignController (juce::String (id) == "Level" ? 9 : 7);
    }

    // Built before counting starts, as filling a buffer allocates. 7 drives three parameters, 9
    // drives "Level", and 10 is unmapped.
    const auto block = controllers ({ 7, 9, 10 });
    manager.handleControllerMessage (1, 7, 1); // the framework's first notifications may set things up

    {
        AllocationCounter counter;
        for (int value = 0; value < 128; ++value)
        {
            manager.handleControllerMessage (1, 7, value);
            manager.handleControllerMessage (1, 9, value);
            manager.processMidiBuffer (block);
        }
        EXPECT_EQ (counter.count(), 0u);
    }

    // Repeats the check on the learning path, where the controllers are queued. The switch itself
    // stays outside the counter's scope.
    manager.getMidiCCTree().setProperty ("learn", true, nullptr);
    {
        AllocationCounter counter;
        manager.processMidiBuffer (block);
        EXPECT_EQ (counter.count(), 0u);
    }
    manager.getMidiCCTree().setProperty ("learn", false, nullptr);
}

TEST_F (MidiCCManagerTest, TheAudioThreadMapsSafelyWhileTheMessageThreadEditsTheMap)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    manager.resetLearnState ("Level");
    manager.assignController (7);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    // Uses manager, stop and rounds by reference, so it must be joined before they go out of
    // scope. Avoid an ASSERT between here and the join: returning early would destroy a running
    // thread and end the program.
    std::thread audio ([&]
    {
        int value = 0;
        while (! stop.load())
        {
            manager.handleControllerMessage (1, 7, value);
            manager.handleControllerMessage (1, 8, 127 - value);
            value = (value + 1) & 127;
            ++rounds;
        }
    });

    // Wait until the audio side runs, then edit the map many times under its feet.
    while (rounds.load() == 0)
        std::this_thread::yield();

    // Mixes the kinds of edit: a change of target, an assignment, a clear on each third round, and
    // a mapping appended straight to the tree and then removed. Controller 7 gains and loses its
    // mapping while the other thread is sending it.
    for (int i = 0; i < 2000; ++i)
    {
        manager.resetLearnState (i % 2 == 0 ? "Cutoff" : "Pan");
        manager.assignController (8);
        if (i % 3 == 0)
            manager.clearAllMappings();
        manager.getMidiCCTree().appendChild (mapping ("Level", 7), nullptr);
        manager.removeMapping ("Level");
    }

    stop = true;
    audio.join();
    EXPECT_GT (rounds.load(), 0);

    // The last map is in force.
    manager.clearAllMappings();
    manager.resetLearnState ("Level");
    manager.assignController (7);
    manager.handleControllerMessage (1, 7, 127);
    EXPECT_FLOAT_EQ (host.normalised ("Level"), 1.0f);
}

TEST_F (MidiCCManagerTest, CallsToOtherTargetsRunOnTheMessageThreadAllAtOnce)
{
    varnek::MidiCCManager manager (host.tree, {}, "Cutoff");
    std::vector<float> received;
    // The callback holds a reference to received, which is destroyed before manager; the target is
    // removed before the test ends.
    manager.setNonParameterTarget ("Tempo Nudge", [&received] (float v) { received.push_back (v); });
    manager.resetLearnState ("Tempo Nudge");
    manager.assignController (30);
    EXPECT_TRUE (manager.getUnresolvedIds().isEmpty());

    // Several posts before one drain: every waiting call runs, oldest first.
    for (int value : { 0, 127, 64 })
        manager.handleControllerMessage (1, 30, value);
    // Nothing runs inside handleControllerMessage, even though this is the message thread: the
    // calls wait for the loop.
    EXPECT_TRUE (received.empty());
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return received.size() == 3; }));
    EXPECT_EQ (received, (std::vector<float> { 0.0f, 1.0f, 64.0f / 127.0f }));

    // At most 8191 calls wait at once; the rest are dropped.
    received.clear();
    // The loop is not pumped in between, so nothing drains while the queue fills. One place fewer
    // than callQueueSize can be used, and the surplus posts are lost without blocking.
    for (int i = 0; i < varnek::MidiCCManager::callQueueSize + 100; ++i)
        manager.handleControllerMessage (1, 30, 1);
    manager.runQueuedCalls();
    EXPECT_EQ ((int) received.size(), varnek::MidiCCManager::callQueueSize - 1);

    // A removed target receives nothing, not even calls already waiting.
    received.clear();
    manager.handleControllerMessage (1, 30, 5);
    manager.removeNonParameterTarget ("Tempo Nudge");
    // One call was posted before the removal and this one after it. The mapping itself remains in
    // the tree, so its id counts as unresolved again.
    manager.handleControllerMessage (1, 30, 6);
    tvxtest::pumpMessagesFor (30);
    EXPECT_TRUE (received.empty());
    EXPECT_TRUE (manager.getUnresolvedIds().contains ("Tempo Nudge"));
}
