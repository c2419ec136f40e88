#include <gtest/gtest.h>

#include "CleanDataRoot.h"
#include "ScopedHome.h"
#include "Scratch.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/PatchBrowser/PatchList.h"
#include "TableStorage/TableState.h"

#include <map>

using varnek::lyx::PatchManager;
using FileResult = PatchManager::FileResult;

using tvxtest::cleanDataRoot;

namespace
{
    // Turns each notice into a short text, so that a whole sequence can be compared as one joined
    // string. The fixture's hooks add "macros" and "tables" to the same list.
    struct Recorder : PatchManager::Listener
    {
        juce::StringArray events;

        void patchLoadStarting (PatchManager&) override     { events.add ("load"); }
        void patchChanged (PatchManager& m) override         { events.add ("changed:" + m.getCurrentPatchName()); }
        void currentPatchSaved (PatchManager&) override      { events.add ("saved"); }
    };

    // Records the order in which parameters hear of new values.
    struct ParameterOrder : juce::AudioProcessorParameter::Listener
    {
        juce::StringArray ids;
        // Notices carry only an index. The names map, filled by the test before it starts
        // listening, turns that into an id.
        void parameterValueChanged (int index, float) override { ids.add (names[index]); }
        void parameterGestureChanged (int, bool) override {}
        std::map<int, juce::String> names;
    };

    juce::ValueTree key (int note)
    {
        return juce::ValueTree ("key", { { "note", note }, { "velocity", 100 }, { "aftertouch", 0 } });
    }

    // With the last argument true, JUCE adds the notes queued by noteOn and noteOff calls to the
    // buffer and empties the queue. A second call therefore returns only what was played since the
    // first.
    juce::MidiBuffer drain (juce::MidiKeyboardState& state)
    {
        juce::MidiBuffer midi;
        state.processNextMidiBuffer (midi, 0, 512, true);
        return midi;
    }

    // Gives texts such as "on 60 v64 c1" and "off 60" in buffer order. Other message types are
    // left out.
    juce::StringArray describe (const juce::MidiBuffer& midi)
    {
        juce::StringArray out;
        for (const auto m : midi)
        {
            const auto message = m.getMessage();
            if (message.isNoteOn())
                out.add ("on " + juce::String (message.getNoteNumber()) + " v" + juce::String (message.getVelocity())
                         + " c" + juce::String (message.getChannel()));
            else if (message.isNoteOff())
                out.add ("off " + juce::String (message.getNoteNumber()));
        }
        return out;
    }
}

// No processor exists until start() is called, so a test can decide what lies on disk first. Files
// written before start() are picked up when the library is built; files written afterwards need
// rescan(). The helpers that reach into the processor may be used only after start().
class ProductPatches : public ::testing::Test
{
protected:
    ProductPatches()
    {
        cleanDataRoot();
        factory.createDirectory();
        user.createDirectory();
    }

    ~ProductPatches() override
    {
        // Some tests never call start(), or reset the processor themselves, so there may be no
        // manager to detach from.
        if (processor != nullptr)
            manager().removeListener (&recorder);

        processor.reset();
        cleanDataRoot();
    }

    // Builds the processor over whatever the folders hold now, with stand-ins for the
    // parts that own macro and table state.
    void start (bool withStandIns = true)
    {
        processor = std::make_unique<Tarnovex3AudioProcessor>();
        // Added after construction, so the load made while the processor starts up is not in the
        // recorder's list.
        manager().addListener (&recorder);
        // The program change timing and the audio blocks further down count on this rate of 48000
        // and this block size of 512.
        processor->prepareToPlay (48000.0, 512);
        if (! withStandIns)
            return;

        auto& hooks = processor->getStateHooks();
        // The hooks read and write the fixture's two trees. With them in place a test can see
        // exactly what was handed over and when, but the product's own macros and tables no longer
        // follow a load; tests that need those call start (false).
        hooks.getMacroData = [this] { return macros; };
        // A copy is kept, so later changes to the tree that was handed in cannot alter what the
        // test compares.
        hooks.setMacroData = [this] (const juce::ValueTree& t) { macros = t.createCopy(); recorder.events.add ("macros"); };
        hooks.createWavetableData = [this] { return tables; };
        hooks.restoreWavetableData = [this] (const juce::ValueTree& t) { tables = t.createCopy(); recorder.events.add ("tables"); };
    }

    Tvx_PatchManager& manager() { return processor->getPatchManager(); }
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->getTreeState().getParameter (id); }
    float value (const char* id) { return parameter (id).getValue(); }

    // The real value a patch stores for a normalised value: linear between the range
    // ends, whatever law the host range follows.
    float stored (const char* id, float normalised)
    {
        auto& p = parameter (id);
        // A parameter that brings its own law for stored values is asked first; the others use the
        // conversion of their range.
        if (auto* law = dynamic_cast<varnek::StoredValueLaw*> (&p))
            return law->toStoredValue (normalised);
        return p.convertFrom0to1 (normalised);
    }

    // The normalised value a patch value of `normalised` ends at (stepped parameters snap).
    float snapped (const char* id, float normalised)
    {
        auto& p = parameter (id);
        if (auto* law = dynamic_cast<varnek::StoredValueLaw*> (&p))
            return law->fromStoredValue (law->toStoredValue (normalised));
        return p.convertTo0to1 (p.convertFrom0to1 (normalised));
    }

    // A patch file of collection "Coll" with the given parameters (normalised values,
    // written as the real values a patch holds).
    juce::File writePatch (const juce::File& folder, const juce::String& name,
                           std::initializer_list<std::pair<const char*, float>> values = {},
                           std::function<void (juce::ValueTree&)> edit = {})
    {
        auto patch = varnek::lyx::createEmptyPatchTree();
        auto metadata = patch.getChildWithName ("metadata");
        metadata.setProperty ("name", name, nullptr);
        metadata.setProperty ("collection", "Coll", nullptr);

        for (const auto& [id, normalised] : values)
        {
            // The conversion needs live parameters. Before start() there are none, so the numbers
            // are written unchanged and the caller must give real values.
            const float real = processor != nullptr ? stored (id, normalised) : normalised;
            patch.getChildWithName ("parameter_data")
                .appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", real } }), nullptr);
        }

        // The edit runs after the name, collection and parameters are in place, so it can add to
        // them or replace them before the file is written.
        if (edit)
            edit (patch);

        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".xml");
        EXPECT_TRUE (varnek::lyx::writePatchFile (patch, file));
        return file;
    }

    void rescan() { manager().rescanLibrary (nullptr); }

    // Builds what the save dialog would hand over. "types0" ends up in the metadata as the list
    // "Bass,", and the four macro labels become the names of the macros in the written file.
    juce::ValueTree saveForm (const juce::String& name)
    {
        juce::ValueTree inputs ("inputs");
        inputs.setProperty ("name", name, nullptr);
        inputs.setProperty ("author", "Me", nullptr);
        inputs.setProperty ("collection", "Coll", nullptr);
        inputs.setProperty ("types0", "Bass", nullptr);
        for (int i = 1; i <= 4; ++i)
            inputs.setProperty ("macro_label" + juce::String (i), juce::StringArray { "Bass", "Cut", "Wide", "Drive" }[i - 1], nullptr);
        return inputs;
    }

    const juce::File factory = varnek::getFactoryPatchFolder();
    const juce::File user = varnek::getUserPatchFolder();
    const juce::File coll = varnek::getUserPatchFolder().getChildFile ("Coll");
    Recorder recorder;
    juce::ValueTree macros, tables;
    std::unique_ptr<Tarnovex3AudioProcessor> processor;
};

//==============================================================================
TEST_F (ProductPatches, ConstructionBuildsTheLibraryFromPatchFilesOnlyThenRescansWithOlderFormats)
{
    writePatch (factory, "Factory One");
    writePatch (coll, "User One");
    // An older-format file that is present before the processor is built. It must be missing from
    // legacyFiles after start() and found by the rescan that follows.
    ASSERT_TRUE (coll.getChildFile ("Old.fxp").replaceWithText ("CcnK"));

    start();
    auto& library = *manager().library;
    EXPECT_EQ (library.getLibrary().getNumChildren(), 2);
    EXPECT_TRUE (library.getLibraryFile().existsAsFile());
    EXPECT_TRUE (library.legacyFiles.isEmpty());
    EXPECT_EQ (manager().getInitPatchFile().getFullPathName(), factory.getFullPathName() + "/Init.xml");

    // The rescan lists the older file separately, so the library count stays at 2 while
    // legacyFiles grows to 1.
    rescan();
    EXPECT_EQ (library.legacyFiles.size(), 1);
    EXPECT_EQ (library.getLibrary().getNumChildren(), 2);

    // A library file that no longer reads is rebuilt from the folders.
    manager().removeListener (&recorder);
    processor.reset();
    // The library file must exist but not be readable. Both patches have to come back from the
    // folders, which proves that the damaged file is not simply read as an empty library.
    ASSERT_TRUE (varnek::getMetadataLibraryFile().replaceWithText ("damaged"));
    start();
    EXPECT_EQ (manager().library->getLibrary().getNumChildren(), 2);
}

TEST_F (ProductPatches, StartUpSelectsTheFirstAlphaPatchElseInitElseWarns)
{
    // Without any patch on disk the built-in initial patch (also named "Init") plays,
    // and the warning is still raised.
    struct Case { bool alpha, init; const char* expected; };
    const Case cases[] = { { true, true, "Featured" }, { false, true, "Init" }, { false, false, "Init" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // Each case needs folders without the patches of the case before, or "Featured" from the
        // first case would be found in the second.
        cleanDataRoot();
        // "Plain" has alpha "2" and is present in all three cases. It must not be chosen at
        // start-up, which shows that having some alpha value is not enough.
        writePatch (factory, "Plain", {}, [] (juce::ValueTree& p) { p.getChildWithName ("metadata").setProperty ("alpha", "2", nullptr); });
        if (c.alpha)
            writePatch (factory, "Featured", {}, [] (juce::ValueTree& p) { p.getChildWithName ("metadata").setProperty ("alpha", "1", nullptr); });
        if (c.init)
            writePatch (factory, "Init");

        // Built after the files are written, because the choice is made during construction. It
        // has no recorder and ends with the case.
        Tarnovex3AudioProcessor instance;
        auto& patches = instance.getPatchManager();
        EXPECT_EQ (patches.getCurrentPatchName(), juce::String (c.expected));

        const auto alert = patches.takePendingAlert();
        // The pair holds the title first and the text second. In the third case neither patch
        // exists and the text must be filled; in the first two it must be empty.
        EXPECT_EQ (alert.second.isNotEmpty(), ! c.init && ! c.alpha);
        if (alert.second.isNotEmpty())
        {
            EXPECT_EQ (alert.first, "WARNING");
            EXPECT_TRUE (alert.second.startsWith ("Could not find Init patch in the factory directory."));
        }
    }
}

TEST_F (ProductPatches, LoadingSetsEachParameterOnceModesFirstAndSkipsLockedAndPerformanceInputs)
{
    start();
    // One ordinary parameter, one that will be locked, two performance inputs and one mode. The
    // mode is listed last here, so finding it ahead of FilterFreq later cannot come from the
    // file's order.
    const auto file = writePatch (coll, "Lead", { { "FilterFreq", 0.25f }, { "DelayFeedbackLeft", 0.9f }, { "PitchBend", 1.0f },
                                                  { "ModWheelInput", 1.0f }, { "AuxModDestination", 0.5f } });
    rescan();

    // Values away from the defaults, so that a reset can be seen. A parameter already at its
    // default would send no notice and could not show the order.
    parameter ("AmpAttack").setValueNotifyingHost (0.77f);
    parameter ("FilterType").setValueNotifyingHost (1.0f);
    parameter ("DelayFeedbackLeft").setValueNotifyingHost (0.33f);
    parameter ("macro1").setValueNotifyingHost (0.6f);
    // The lock is set after the delay value, since a locked parameter refuses direct changes too.
    processor->getPerInstanceSettings().setProperty ("delayLock", true, nullptr);
    const float lockedBefore = value ("DelayFeedbackLeft");

    // Listening starts only now, so the setup changes above are not counted as part of the load.
    ParameterOrder order;
    for (auto* p : processor->getParameters())
    {
        order.names[p->getParameterIndex()] = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        p->addListener (&order);
    }

    manager().selectPatchInLibrary (file.getFullPathName());

    for (auto* p : processor->getParameters())
        p->removeListener (&order);

    EXPECT_EQ (manager().getCurrentPatchPath(), file.getFullPathName());
    EXPECT_NEAR (value ("FilterFreq"), snapped ("FilterFreq", 0.25f), 1.0e-5f);
    EXPECT_FLOAT_EQ (value ("AmpAttack"), parameter ("AmpAttack").getDefaultValue());  // not named: its default
    EXPECT_FLOAT_EQ (value ("FilterType"), parameter ("FilterType").convertTo0to1 (0.0f));
    EXPECT_FLOAT_EQ (value ("DelayFeedbackLeft"), lockedBefore);
    EXPECT_FLOAT_EQ (value ("PitchBend"), parameter ("PitchBend").getDefaultValue());
    EXPECT_FLOAT_EQ (value ("ModWheelInput"), parameter ("ModWheelInput").getDefaultValue());
    EXPECT_FLOAT_EQ (value ("macro1"), 0.6f); // macros are not reset

    // Each parameter is heard of once at most, with the value it keeps: the ones the
    // patch does not name went to their defaults, and the mode parameters lead the
    // patch's own list.
    for (int i = 0; i < order.ids.size(); ++i)
        EXPECT_EQ (order.ids.indexOf (order.ids[i]), i) << order.ids[i];

    EXPECT_TRUE (order.ids.contains ("AmpAttack"));
    EXPECT_FALSE (order.ids.contains ("macro1"));
    EXPECT_FALSE (order.ids.contains ("DelayFeedbackLeft")); // locked: it keeps its value, so nothing to tell
    const int modes = order.ids.indexOf ("AuxModDestination");
    ASSERT_GE (modes, 0);
    // FilterType is not in the patch: it goes from 1.0 back to its default, yet it is reported
    // here with the modes and not among the other defaults.
    EXPECT_EQ (order.ids[modes + 1], "FilterType");
    EXPECT_EQ (order.ids[modes + 2], "FilterFreq"); // then the patch's own list, in its order
}

// The filter separation's range starts where the filter type says. A startup patch
// whose type is the one the instance was built with changes no mode, and its
// separation must still be read in that type's range.
TEST_F (ProductPatches, TheStartupPatchsSeparationIsReadInItsFilterTypesRange)
{
    // Written before start(), so both zeros go into the file as real values.
    writePatch (factory, "Init", { { "FilterType", 0.0f }, { "FilterSep", 0.0f } });
    start();

    auto& sep = parameter ("FilterSep");
    // Converted back to the real value. A normalised reading would hide the problem, because the
    // same position stands for another separation when the range starts elsewhere.
    EXPECT_FLOAT_EQ (sep.convertFrom0to1 (sep.getValue()), 0.0f) << sep.getCurrentValueAsText();
    EXPECT_EQ (manager().getCurrentPatchPath(), factory.getChildFile ("Init.xml").getFullPathName());
}

TEST_F (ProductPatches, AFileLoadRestoresMacrosAndChordsBeforeParametersThenTablesThenNotifies)
{
    start();
    juce::ValueTree storedTables ("wavetable_data");
    storedTables.appendChild (juce::ValueTree ("Table", { { "interpolation-type", "1" } }), nullptr);

    const auto withAll = writePatch (coll, "Full", { { "FilterFreq", 0.5f } }, [&] (juce::ValueTree& p)
    {
        juce::ValueTree chords ("chords");
        chords.appendChild (key (60), nullptr);
        chords.appendChild (key (64), nullptr);
        // Index 2 makes "chords" the third child, the same place a save gives it.
        p.addChild (chords, 2, nullptr);
        p.appendChild (storedTables.createCopy(), nullptr);
    });
    const auto bare = writePatch (coll, "Bare");
    rescan();

    // Adds "params" at the first change only, so that the recorder shows where the parameter step
    // falls between the other steps instead of one entry per notice.
    struct FirstChange : juce::AudioProcessorParameter::Listener
    {
        Recorder* recorder = nullptr;
        void parameterValueChanged (int, float) override { if (! recorder->events.contains ("params")) recorder->events.add ("params"); }
        void parameterGestureChanged (int, bool) override {}
    } first;
    first.recorder = &recorder;
    parameter ("FilterFreq").addListener (&first);

    recorder.events.clear();
    manager().selectPatchInLibrary (withAll.getFullPathName());
    parameter ("FilterFreq").removeListener (&first);

    // One string for the whole order: the start notice, the macros, the first parameter change,
    // the tables, and last the notice that the patch has changed. By then a listener can read the
    // finished state.
    EXPECT_EQ (recorder.events.joinIntoString (","), "load,macros,params,tables,changed:Full");
    EXPECT_TRUE (tables.isEquivalentTo (storedTables));
    // The order string does not show chords, so the note count stands for them: 60 and 64.
    EXPECT_EQ (processor->getTreeState().chordMemory.getNumNotes(), 2);

    // Without "chords" the chord memory empties, unless it is locked; without
    // "wavetable_data" the tables are not touched.
    recorder.events.clear();
    // With the lock on, loading a patch without chords must leave the two notes alone.
    processor->getPerInstanceSettings().setProperty ("chordLock", true, nullptr);
    manager().selectPatchInLibrary (bare.getFullPathName());
    EXPECT_EQ (processor->getTreeState().chordMemory.getNumNotes(), 2);
    EXPECT_FALSE (recorder.events.contains ("tables"));

    processor->getPerInstanceSettings().setProperty ("chordLock", false, nullptr);
    // Full is loaded again first, so Bare is a new load and there is a chord for it to clear.
    manager().selectPatchInLibrary (withAll.getFullPathName());
    manager().selectPatchInLibrary (bare.getFullPathName());
    EXPECT_EQ (processor->getTreeState().chordMemory.getNumNotes(), 0);
}

TEST_F (ProductPatches, APatchLoadByAnyPathIsOneUndoStepThatPutsTheWholePatchBack)
{
    start();
    auto& undo = processor->getUndoManager();

    // The real macro manager, whose mapping edits take part in the history; the
    // tables are the stand-in's.
    auto& macroManager = processor->getMacroManager();
    auto& hooks = processor->getStateHooks();
    // Only the macro pair is put back on the real manager. The macros then no longer write
    // "macros" to the recorder, which is why the expected string below has no such entry.
    hooks.getMacroData = [&macroManager] { return macroManager.getState(); };
    hooks.setMacroData = [&macroManager] (const juce::ValueTree& t) { macroManager.setState (t); };

    auto marked = [] (const char* mark, const char* macroTarget)
    {
        // Returns an edit for writePatch that gives a patch its own table mark, macro name and
        // macro target. The captures are by value because the returned function runs after this
        // call has ended.
        return [=] (juce::ValueTree& p)
        {
            p.appendChild (juce::ValueTree ("wavetable_data", {}, { juce::ValueTree ("Table", { { "mark", mark } }) }), nullptr);
            juce::ValueTree mapping ("Mapping", { { "id", macroTarget }, { "amount", 0.25 } });
            p.getOrCreateChildWithName ("macro_data", nullptr)
                .appendChild (juce::ValueTree ("macro1", { { "name", mark } }, { mapping }), nullptr);
        };
    };
    const auto a = writePatch (coll, "A", { { "FilterFreq", 0.2f }, { "AmpAttack", 0.6f } }, marked ("A", "FilterQ"));
    const auto b = writePatch (coll, "B", { { "FilterFreq", 0.8f }, { "FilterQ", 0.7f } }, marked ("B", "Volume"));
    rescan();

    // The browser's patch list, rows "A", "B".
    auto guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
    varnek::lyx::PatchLibrary_PatchList list ("Patch_VT", guiProperties, "patchLBState", &manager(), manager().library.get(), nullptr);
    // Rows are added by hand and then sorted, so that row 0 is "A" and row 1 is "B". The paths
    // below select by these positions.
    for (const auto& entry : manager().library->getLibrary())
        list.addPatch (entry, -1);
    list.sortPatches (1);

    // Child 5 is the slot that program number 5 loads, counted from zero as in the MIDI message
    // sent below.
    auto slot = manager().getBrowserProperties()->getChildWithName ("ProgChangeSlots").getChild (5);
    slot.setProperty ("assigned_patch", "B", nullptr);
    slot.setProperty ("path", b.getFullPathName(), nullptr);

    // Everything a load replaces: name, path, every parameter, the tables and macros.
    auto whole = [&]
    {
        juce::StringArray values;
        for (auto* p : processor->getParameters())
            values.add (juce::String (p->getValue(), 6));
        return manager().getCurrentPatchName() + " | " + manager().getCurrentPatchPath() + " | " + values.joinIntoString (" ")
               + " | " + tables.toXmlString() + macroManager.getState().toXmlString();
    };

    auto clicks = [&list] (int count)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list,
                                 &list, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), count, false);
    };
    // The list calls this on a double click. An empty function is enough here, since only the
    // loads are counted.
    list.onPatchDoubleClicked = [] {};

    struct Path { const char* what; std::function<void()> loadB; };
    const Path paths[] = {
        { "browser click", [&] { list.selectRow (1); } },
        { "header arrow", [&] { list.selectNext (false); } },
        { "double-click", [&]
          {
              // As the list box delivers one: the first press selects, then the click,
              // then the double-click.
              list.selectRow (1);
              list.listBoxItemClicked (1, clicks (1));
              list.listBoxItemDoubleClicked (1, clicks (2));
          } },
        { "program change", [&]
          {
              // The audio call only notes the program change; the load happens on the message
              // thread, so this path has to pump messages until B is there.
              juce::AudioBuffer<float> buffer (2, 512);
              juce::MidiBuffer midi;
              midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
              processor->processBlock (buffer, midi);
              EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager().getCurrentPatchName() == "B"; }));
          } },
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.what);
        // Each path starts from A with an empty history, so the steps counted below come from this
        // round alone.
        manager().selectPatchInLibrary (a.getFullPathName());
        undo.clearUndoHistory();

        // An edit of A as a knob makes one, recorded when the tree takes the value.
        undo.beginNewTransaction();
        parameter ("FilterFreq").setValueNotifyingHost (0.5f);
        (void) processor->getTreeState().copyState();
        const auto editedA = whole();

        recorder.events.clear();
        path.loadB();
        // Exactly one load per path. The double click sends three calls to the list, and they too
        // must add up to a single entry here.
        EXPECT_EQ (recorder.events.joinIntoString (","), "load,tables,changed:B"); // one load
        const auto loadedB = whole();
        ASSERT_TRUE (loadedB.startsWith ("B | "));

        // Whatever the tree flushes later belongs to the load already.
        (void) processor->getTreeState().copyState();
        tvxtest::pumpMessagesFor (150);

        ASSERT_TRUE (undo.undo());
        EXPECT_EQ (whole(), editedA);
        ASSERT_TRUE (undo.redo());
        EXPECT_EQ (whole(), loadedB);

        // The step before the load is the edit (through the tree's real value), and
        // nothing before it.
        ASSERT_TRUE (undo.undo());
        ASSERT_TRUE (undo.undo());
        // Back at the 0.2 stored in A. The tolerance is wider here because the value has passed
        // through the tree's real value on the way.
        EXPECT_NEAR (value ("FilterFreq"), snapped ("FilterFreq", 0.2f), 1.0e-3f);
        // Two undos emptied the history, so a load adds one step and not several.
        EXPECT_FALSE (undo.canUndo());
    }

    // A file loaded outside the library makes no step, so no older step may lead back
    // across it: the history goes.
    undo.beginNewTransaction();
    // A step is made on purpose first, since the check needs a history that the load can clear.
    parameter ("FilterFreq").setValueNotifyingHost (0.5f);
    (void) processor->getTreeState().copyState();
    ASSERT_TRUE (undo.canUndo());
    ASSERT_TRUE (manager().loadPatchFile (b.getFullPathName()));
    EXPECT_FALSE (undo.canUndo());
}

// The musician's case with the product's own macros, chords and tables: A plays a
// drawn wavetable with a stored chord and another filter type, B is Init with its
// cutoff at 2000 Hz. Load A, type a cutoff, the header's next arrow loads B, Undo,
// quick save: the file written is A as edited, whole, and B's file is untouched.
TEST_F (ProductPatches, UndoingALoadThenQuickSavingNeverWritesAMixOfTwoPatches)
{
    start (false);
    auto& undo = processor->getUndoManager();
    auto& tableSet = processor->getSynth().getEngineVoice().getTables();
    auto& chords = processor->getTreeState().chordMemory;

    // B's tables are Init's; A's oscillator table gains a drawn key and plays it
    // sample by sample.
    const auto initTables = TableState::createWavetableData (tableSet);
    auto& osc1 = tableSet.getWavetable (0);
    osc1.addKeySource (128);
    osc1.setInterpolationType (TableBase::sampleWise);
    const auto drawnTables = TableState::createWavetableData (tableSet);
    // The call returns how many tables it restored; fewer than numTables would mean that a drawn
    // table is still in place.
    ASSERT_EQ (TableState::restoreWavetableData (tableSet, initTables), TableSet::numTables);
    ASSERT_FALSE (drawnTables.isEquivalentTo (initTables));

    const auto a = writePatch (coll, "A", { { "Osc1Waveform", 1.0f }, { "FilterType", 0.6f }, { "FilterSep", 0.3f }, { "ChordMemory", 1.0f } },
                               [&] (juce::ValueTree& p)
                               {
                                   juce::ValueTree stored ("chords");
                                   stored.appendChild (key (60), nullptr);
                                   stored.appendChild (key (63), nullptr);
                                   stored.appendChild (key (67), nullptr);
                                   p.addChild (stored, 2, nullptr);
                                   p.appendChild (drawnTables.createCopy(), nullptr);
                               });
    const auto b = writePatch (coll, "B", {}, [&] (juce::ValueTree& p) { p.appendChild (initTables.createCopy(), nullptr); });
    rescan();
    {
        // writePatch takes normalised values, so the real cutoff of 2000 is added to the finished
        // file. The path stays the same, and the library entry made by the rescan still leads to
        // it.
        auto patchB = varnek::lyx::readPatchFile (b);
        patchB.getChildWithName ("parameter_data")
            .appendChild (juce::ValueTree ("PARAM", { { "id", "FilterFreq" }, { "value", 2000.0 } }), nullptr);
        ASSERT_TRUE (varnek::lyx::writePatchFile (patchB, b));
    }
    // Kept as text, so that any later write to B, even one with the same values, can be noticed.
    const auto fileB = b.loadFileAsString();

    auto guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
    varnek::lyx::PatchLibrary_PatchList list ("Patch_VT", guiProperties, "patchLBState", &manager(), manager().library.get(), nullptr);
    for (const auto& entry : manager().library->getLibrary())
        list.addPatch (entry, -1);
    list.sortPatches (1);

    // What a save writes of the sound: every value, the chord, the tables.
    auto sound = [&]
    {
        juce::StringArray values;
        for (auto* p : processor->getParameters())
            values.add (juce::String (p->getValue(), 6));
        return manager().getCurrentPatchName() + " | " + values.joinIntoString (" ") + " | " + chords.getTree().toXmlString()
               + TableState::createWavetableData (tableSet).toXmlString();
    };

    manager().selectPatchInLibrary (a.getFullPathName());
    undo.clearUndoHistory();
    // Confirms that A is complete before anything is undone: three notes and the drawn table are
    // live.
    ASSERT_EQ (chords.getNumNotes(), 3);
    ASSERT_TRUE (TableState::createWavetableData (tableSet).isEquivalentTo (drawnTables));

    // The cutoff typed: one step of its own.
    undo.beginNewTransaction();
    auto& cutoff = parameter ("FilterFreq");
    auto* law = dynamic_cast<varnek::StoredValueLaw*> (&cutoff);
    // 3000 is a real value in the patch's terms. It goes through the parameter's own law where
    // there is one, so that the saved file can be compared with 3000 directly.
    cutoff.setValueNotifyingHost (law != nullptr ? law->fromStoredValue (3000.0f) : cutoff.convertTo0to1 (3000.0f));
    (void) processor->getTreeState().copyState();
    const auto editedA = sound();

    // The header arrow moves one row down, from A in row 0 to B in row 1.
    list.selectNext (false);
    ASSERT_EQ (manager().getCurrentPatchName(), "B");
    const auto loadedB = sound();
    // B stores no chord, so A's three notes must be gone. If they stayed, the undo would appear to
    // restore them without doing so.
    EXPECT_EQ (chords.getNumNotes(), 0);
    (void) processor->getTreeState().copyState();
    tvxtest::pumpMessagesFor (150);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (sound(), editedA);
    // The path counts as much as the sound: a quick save goes by the current patch, and a path
    // left at B would put A's sound into B's file.
    EXPECT_EQ (manager().getCurrentPatchPath(), a.getFullPathName());

    // The quick save writes A as edited, the chord and the drawn table included.
    auto inputs = saveForm ("A");
    // True asks for an overwrite, so A's existing file is replaced and not reported as a name that
    // is taken.
    ASSERT_EQ (manager().savePatch (inputs, coll.getFullPathName(), true), FileResult::done);
    EXPECT_EQ (b.loadFileAsString(), fileB) << "B's file is untouched";
    const auto written = varnek::lyx::readPatchFile (a);
    EXPECT_TRUE (written.getChildWithName ("wavetable_data").isEquivalentTo (drawnTables));
    EXPECT_EQ (written.getChildWithName ("chords").getNumChildren(), 3);
    // The file holds real values, so the typed cutoff is found as about 3000 and not as a fraction
    // of the range.
    for (const auto& child : written.getChildWithName ("parameter_data"))
        if (child["id"].toString() == "FilterFreq")
            EXPECT_NEAR ((float) child["value"], 3000.0f, 1.0f);

    // Loaded again, the saved A is the sound the undo gave back.
    manager().selectPatchInLibrary (b.getFullPathName());
    manager().selectPatchInLibrary (a.getFullPathName());
    EXPECT_EQ (sound(), editedA);

    // Redo puts B back whole, as it was when the load was undone: a table drawn and a
    // chord played in after the load (neither is a step of its own) are not lost.
    manager().selectPatchInLibrary (a.getFullPathName());
    undo.clearUndoHistory();
    list.selectRow (list.findRowByPath (b.getFullPathName()));
    ASSERT_EQ (manager().getCurrentPatchName(), "B");
    EXPECT_EQ (sound(), loadedB);
    // Changes made after the load that are no undo steps themselves: one more key in the first
    // table and a chord of one note.
    tableSet.getWavetable (0).addKeySource (64);
    {
        juce::ValueTree played ("chords");
        played.appendChild (key (72), nullptr);
        processor->getTreeState().loadChords (played);
    }
    const auto drawnB = sound();
    ASSERT_NE (drawnB, loadedB);
    // This undo leaves B while it holds the later changes. They have to be kept with the load's
    // step, or redo could only give back B as it was in its file.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (sound(), editedA);
    // The same test in the other direction: A is changed after the undo, in a different table, and
    // the next redo must keep that state for the undo that follows.
    tableSet.getWavetable (1).addKeySource (32);
    const auto drawnA = sound();
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (sound(), drawnB);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (sound(), drawnA);
}

// A host that hands every parameter notice back to the processor in its next audio
// block, as Ardour's VST3 host does: each value is set the way JUCE's VST3 wrapper
// sets a host's value (told on only when it differs), and values it sets itself are
// not reported back to it.
struct EchoingHost : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Notices caused by the host's own values are dropped. Otherwise each value handed back
        // would be queued again for the next block.
        if (handingBack)
            return;

        heard.push_back ({ index, value });
        // The queue is emptied by each block, so a separate count per parameter remains for the
        // test to read.
        ++timesHeard[index];
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void runBlock (juce::AudioProcessor& processor)
    {
        // The flag returns to false when the function ends, so it also covers notices sent during
        // processBlock.
        const juce::ScopedValueSetter<bool> echoing (handingBack, true);
        // The queue is taken out and left empty before the loop, so the vector being walked cannot
        // change while listeners run.
        for (const auto& [index, value] : std::exchange (heard, {}))
        {
            auto* parameter = processor.getParameters()[index];
            // Values that already match are not sent again. If the processor has since moved to
            // another value, the older one is put back, and this is how a load that reports
            // passing values would be spoiled.
            if (parameter->getValue() != value)
            {
                parameter->setValue (value);
                parameter->sendValueChangedMessageToListeners (value);
            }
        }

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    std::vector<std::pair<int, float>> heard;
    std::map<int, int> timesHeard;
    bool handingBack = false;
};

TEST_F (ProductPatches, EveryFactoryPatchLoadsExactlyUnderAHostThatHandsEveryNoticeBack)
{
    // Every factory patch in turn, after Init and back to it: each patch is loaded
    // over another.
    juce::Array<juce::File> patches;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (TVX_FACTORY_PATCH_DIR), false, "*.xml"))
        if (entry.getFile().getFileName() != "Init.xml")
            patches.add (entry.getFile());
    // A directory gives its files in no fixed order; sorting makes each run go through the same
    // pairs.
    patches.sort();
    ASSERT_GT (patches.size(), 10);

    for (const auto& file : patches)
        ASSERT_TRUE (file.copyFileTo (factory.getChildFile (file.getFileName())));
    ASSERT_TRUE (juce::File (TVX_FACTORY_PATCH_DIR).getChildFile ("Init.xml").copyFileTo (factory.getChildFile ("Init.xml")));

    start (false);
    EchoingHost host;
    processor->addListener (&host);
    // Brings the processor to the first patch of the order. The block after it hands back the
    // notices of this load, so the first pair starts with an empty queue.
    manager().selectPatchInLibrary (factory.getChildFile ("Init.xml").getFullPathName());
    host.runBlock (*processor);

    // With two patches P and Q the order would be Init, P, Q, Init, which makes three loads, each
    // over a different patch.
    juce::Array<juce::File> order { factory.getChildFile ("Init.xml") };
    for (const auto& file : patches)
        order.add (factory.getChildFile (file.getFileName()));
    order.add (factory.getChildFile ("Init.xml"));

    for (int i = 1; i < order.size(); ++i)
    {
        const auto& from = order[i - 1];
        const auto& to = order[i];
        SCOPED_TRACE ((from.getFileNameWithoutExtension() + " to " + to.getFileNameWithoutExtension()).toStdString());

        // Confirms the starting patch, since a failed load in the round before would make this
        // pair test something else.
        ASSERT_EQ (manager().getCurrentPatchPath(), from.getFullPathName());
        host.timesHeard.clear();

        manager().selectPatchInLibrary (to.getFullPathName());
        ASSERT_EQ (manager().getCurrentPatchPath(), to.getFullPathName());
        // One notice at most for each parameter. With two, the host could hand back the earlier
        // value after the load has settled on the later one.
        for (const auto& [index, times] : host.timesHeard)
            EXPECT_LE (times, 1) << processor->getParameters()[index]->getName (64);

        // The block after the load gets every notice back.
        host.runBlock (*processor);

        const auto file = varnek::lyx::readPatchFile (to).getChildWithName ("parameter_data");
        // Read after the block, when the echoed values have had their chance to do damage. The
        // state holds real values, as the file does, so the two can be compared directly.
        const auto state = manager().copyParameterState();
        ASSERT_GT (file.getNumChildren(), 0);
        for (const auto& param : file)
        {
            const auto id = param["id"].toString();
            const auto now = state.getChildWithProperty ("id", id);
            // An id that is unknown to the state, or belongs to a parameter that patches do not
            // carry, has no value to compare.
            if (! now.isValid() || ! dynamic_cast<TarnovexParameter*> (processor->getTreeState().getParameter (id))->inPatches)
                continue;

            const float expected = (float) param["value"];
            // The tolerance grows with the value: 0.001 for numbers up to 1, and 16 for a value of
            // 16000. A fixed limit would be too tight for large values or too loose for small
            // ones.
            EXPECT_NEAR ((float) now["value"], expected, 1.0e-3f * juce::jmax (1.0f, std::abs (expected))) << id;
        }
    }

    // The host is a local object and the processor lives on in the fixture, so it has to be
    // detached before it disappears.
    processor->removeListener (&host);
}

TEST_F (ProductPatches, AFileThatDoesNotParseChangesNothing)
{
    start();
    const auto good = writePatch (coll, "Good", { { "FilterFreq", 0.3f } });
    rescan();
    manager().selectPatchInLibrary (good.getFullPathName());
    // Audition is on because a load then plays a note. This gives one more sign of a load that was
    // begun, apart from values and notices.
    manager().audition.setAuditionModeActive (true);
    // Throws away what the good load and the switch may have queued, so that the loop starts with
    // an empty keyboard queue.
    drain (manager().audition.keyboardState);

    const auto broken = coll.getChildFile ("Broken.xml");
    ASSERT_TRUE (broken.replaceWithText ("<patch><metadata name=\"x\"><parameter_data>"));
    const auto notXml = coll.getChildFile ("Text.xml");
    ASSERT_TRUE (notXml.replaceWithText ("just some words"));
    const auto cut = coll.getChildFile ("Cut.xml"); // a write that stopped before the end
    // The good file without its last closing tag. Metadata and parameters are still there to be
    // read, so a reader that takes what it finds would load half a patch.
    ASSERT_TRUE (cut.replaceWithText (good.loadFileAsString().upToLastOccurrenceOf ("</patch>", false, false)));

    // The fourth file is not created at all; a missing file must be turned down in the same way as
    // a damaged one.
    for (const auto& file : { broken, notXml, cut, coll.getChildFile ("Missing.xml") })
    {
        SCOPED_TRACE (file.getFileName());
        recorder.events.clear();
        const float before = value ("FilterFreq");

        EXPECT_FALSE (manager().loadPatchFile (file.getFullPathName()));
        EXPECT_EQ (manager().getCurrentPatchPath(), good.getFullPathName());
        EXPECT_EQ (manager().getCurrentPatchName(), "Good");
        EXPECT_FLOAT_EQ (value ("FilterFreq"), before);
        // Not even the start notice may be sent, so the file has to be read and accepted before
        // listeners are told of a load.
        EXPECT_TRUE (recorder.events.isEmpty());
        EXPECT_TRUE (describe (drain (manager().audition.keyboardState)).isEmpty());
    }

    manager().audition.setAuditionModeActive (false);
}

//==============================================================================
TEST_F (ProductPatches, SaveAsWritesTheFileAndLoadsItBackWithoutASavedNotice)
{
    start();
    parameter ("FilterFreq").setValueNotifyingHost (0.42f);
    const float saved = value ("FilterFreq");

    ASSERT_EQ (manager().savePatch (saveForm ("My Lead"), coll.getFullPathName(), false), FileResult::done);

    const auto file = coll.getChildFile ("My Lead.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (manager().getCurrentPatchPath(), file.getFullPathName());
    // The first "changed" comes from the save, when the new file becomes the current patch; the
    // rest is the new file being loaded like any other. "saved" does not appear, because the file
    // is not the one that was current before.
    EXPECT_EQ (recorder.events.joinIntoString (","), "changed:My Lead,load,macros,changed:My Lead");
    EXPECT_TRUE (manager().library->findEntryByPath (file.getFullPathName()).isValid());

    const auto written = varnek::lyx::readPatchFile (file);
    const auto metadata = written.getChildWithName ("metadata");
    // The type fields of the form are joined into one list, with a comma after each entry.
    EXPECT_EQ (metadata["types"].toString(), "Bass,");
    // The labels belong to the form only. In the file they are the names in "macro_data", and the
    // path is not stored, as it would be wrong once the file is moved.
    EXPECT_FALSE (metadata.hasProperty ("macro_label1"));
    EXPECT_FALSE (metadata.hasProperty ("path"));
    EXPECT_FALSE (written.getChildWithName ("chords").isValid()); // "ChordMemory" is off
    const juce::StringArray names { "Bass", "Cut", "Wide", "Drive" };
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ (written.getChildWithName ("macro_data").getChildWithName ("macro" + juce::String (i))["name"].toString(), names[i - 1]);

    // The live macros took the names from the reloaded file.
    EXPECT_EQ (macros.getChildWithName ("macro3")["name"].toString(), "Wide");
    EXPECT_NEAR (value ("FilterFreq"), saved, 1.0e-6f);
}

TEST_F (ProductPatches, SavingOverTheCurrentFileSendsTheSavedNoticeAndOnlyAnOverwriteKeepsAlpha)
{
    // savedNotice depends on whether the target is the current file, alphaKept on whether the save
    // was an overwrite. The second case sets them apart: the same file, but not an overwrite.
    struct Case { bool overwrite; const char* name; bool savedNotice; bool alphaKept; };
    const Case cases[] = {
        { true,  "Mine",  true,  true },   // quick save
        { false, "Mine",  true,  false },  // save as, same name
        { false, "Other", false, false },  // save as, new name
    };

    start();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.overwrite ? " overwrite" : ""));
        // Mine is written again for each case, because the saves before may have removed its alpha
        // value.
        const auto mine = writePatch (coll, "Mine", {}, [] (juce::ValueTree& p) { p.getChildWithName ("metadata").setProperty ("alpha", "3", nullptr); });
        coll.getChildFile ("Other.xml").deleteFile();
        rescan();
        manager().selectPatchInLibrary (mine.getFullPathName());
        recorder.events.clear();

        auto inputs = saveForm (c.name);
        // The form offers alpha in all three cases, so its absence from the file is a decision of
        // the save and not a missing input.
        inputs.setProperty ("alpha", "3", nullptr);
        ASSERT_EQ (manager().savePatch (inputs, coll.getFullPathName(), c.overwrite), FileResult::done);

        const auto target = coll.getChildFile (juce::String (c.name) + ".xml");
        EXPECT_EQ (recorder.events.contains ("saved"), c.savedNotice);
        // The notice must be the last event, so that a listener hears of it after the patch has
        // settled.
        EXPECT_EQ (recorder.events[recorder.events.size() - 1] == "saved", c.savedNotice);
        EXPECT_EQ (varnek::lyx::readPatchFile (target).getChildWithName ("metadata").hasProperty ("alpha"), c.alphaKept);
        EXPECT_EQ (manager().getCurrentPatchPath(), target.getFullPathName());
        EXPECT_TRUE (mine.existsAsFile() || c.overwrite); // a quick save may trash the old file before replacing it
        // Saving as "Mine" replaces the one entry, while "Other" adds a second.
        EXPECT_EQ (manager().library->getLibrary().getNumChildren(), juce::String (c.name) == "Mine" ? 1 : 2);
    }
}

TEST_F (ProductPatches, SavingWithChordMemoryOnPutsTheChordThirdAndTheTablesLast)
{
    start();
    juce::ValueTree chords ("chords");
    chords.appendChild (key (67), nullptr);
    processor->getTreeState().loadChords (chords);
    // The chord is written only while this switch is on; the save test before this one leaves it
    // off and finds no "chords" in the file.
    parameter ("ChordMemory").setValueNotifyingHost (1.0f);
    tables = juce::ValueTree ("wavetable_data");
    tables.appendChild (juce::ValueTree ("Table", { { "interpolation-type", 2 } }), nullptr);

    ASSERT_EQ (manager().savePatch (saveForm ("Chordy"), coll.getFullPathName(), false), FileResult::done);
    const auto written = varnek::lyx::readPatchFile (coll.getChildFile ("Chordy.xml"));
    // Five children: the two that come before the chord, then "chords" at index 2, "macro_data" at
    // 3 and "wavetable_data" at 4.
    ASSERT_EQ (written.getNumChildren(), 5);
    EXPECT_TRUE (written.getChild (2).hasType ("chords"));
    EXPECT_EQ (written.getChild (2).getChild (0)["note"].toString(), "67");
    EXPECT_TRUE (written.getChild (3).hasType ("macro_data"));
    EXPECT_TRUE (written.getChild (4).hasType ("wavetable_data"));
}

TEST_F (ProductPatches, SaveNamesAreMadeSafeAndNeverReplaceAnotherFileOrLeaveAPartialOne)
{
    start();
    const auto other = writePatch (coll, "Taken");
    const auto takenText = other.loadFileAsString();
    rescan();

    struct Case { const char* name; FileResult result; const char* fileName; };
    // Separators and the dots that climb out of the folder are dropped, so "a/b\\c" becomes
    // "abc.xml". CON is a reserved device name on Windows and gets an underscore. A name of spaces
    // and dots leaves nothing to use, and a taken name is refused unless an overwrite is asked
    // for.
    const Case cases[] = {
        { "../../Evil",  FileResult::done,         "Evil.xml" },
        { "a/b\\c",      FileResult::done,         "abc.xml" },
        { "CON",         FileResult::done,         "CON_.xml" },
        { " ... ",       FileResult::unusableName, nullptr },
        { "",            FileResult::unusableName, nullptr },
        { "Taken",       FileResult::fileExists,   "Taken.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Path and library size are read anew for each case, since a save that succeeded in an
        // earlier case has changed both.
        const auto path = manager().getCurrentPatchPath();
        const int entries = manager().library->getLibrary().getNumChildren();

        EXPECT_EQ (manager().savePatch (saveForm (c.name), coll.getFullPathName(), false), c.result);

        if (c.result == FileResult::done)
        {
            EXPECT_TRUE (coll.getChildFile (c.fileName).existsAsFile());
            EXPECT_EQ (manager().getCurrentPatchPath(), coll.getChildFile (c.fileName).getFullPathName());
        }
        else
        {
            // A refused save has to leave the manager where it was, or the next quick save would
            // go to a file that was never written.
            EXPECT_EQ (manager().getCurrentPatchPath(), path);
            EXPECT_EQ (manager().library->getLibrary().getNumChildren(), entries);
        }
    }

    EXPECT_EQ (other.loadFileAsString(), takenText);
    EXPECT_FALSE (user.getChildFile ("Evil.xml").exists());

    // Only patch files: no temporary file is left beside them.
    for (const auto& file : coll.findChildFiles (juce::File::findFiles, false, "*"))
        EXPECT_TRUE (file.hasFileExtension (".xml") && ! file.getFileName().startsWith (".")) << file.getFileName();
}

TEST_F (ProductPatches, AFailedSaveChangesNeitherTheCurrentPatchNorTheLibrary)
{
    start();
    const auto good = writePatch (coll, "Good");
    rescan();
    manager().selectPatchInLibrary (good.getFullPathName());
    recorder.events.clear();

    // A collection folder that cannot be made: a file holds its name. And a patch
    // name that is taken by a folder.
    const auto blocked = user.getChildFile ("Blocked");
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    ASSERT_TRUE (coll.getChildFile ("Folder.xml").createDirectory());

    EXPECT_EQ (manager().savePatch (saveForm ("New"), blocked.getFullPathName(), false), FileResult::writeFailed);
    // Even with an overwrite allowed, a folder called "Folder.xml" cannot be replaced by a file,
    // so this reaches the failure at the last step of writing.
    EXPECT_EQ (manager().savePatch (saveForm ("Folder"), coll.getFullPathName(), true), FileResult::writeFailed);

    EXPECT_EQ (manager().getCurrentPatchPath(), good.getFullPathName());
    EXPECT_EQ (manager().getCurrentPatchName(), "Good");
    EXPECT_EQ (manager().library->getLibrary().getNumChildren(), 1);
    // No notices at all: current patch and library may be changed only after the file has been
    // written.
    EXPECT_TRUE (recorder.events.isEmpty());
    EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
}

//==============================================================================
TEST_F (ProductPatches, RenameWritesTheNewFileBeforeRemovingTheOldAndRefusesToOverwrite)
{
    start();
    const auto lead = writePatch (coll, "Lead");
    const auto pad = writePatch (coll, "Pad");
    const auto padText = pad.loadFileAsString();
    rescan();
    manager().selectPatchInLibrary (lead.getFullPathName());
    // The new name is taken from this entry; the folder and the old path are passed separately.
    // The entry therefore already carries the wanted name when the rename is called.
    auto entry = manager().library->findEntryByPath (lead.getFullPathName());

    // Same name: nothing happens. Another patch's name: refused, both files kept.
    entry.setProperty ("name", "Lead", nullptr);
    EXPECT_EQ (manager().renamePatchFile (entry, coll.getFullPathName(), lead.getFullPathName()), FileResult::done);
    EXPECT_TRUE (lead.existsAsFile());
    entry.setProperty ("name", "Pad", nullptr);
    // Pad's text is compared below as well, because a file that was overwritten would still exist.
    EXPECT_EQ (manager().renamePatchFile (entry, coll.getFullPathName(), lead.getFullPathName()), FileResult::fileExists);
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_EQ (pad.loadFileAsString(), padText);

    // A name that would climb out of the folder stays inside it.
    entry.setProperty ("name", "../Solo", nullptr);
    EXPECT_EQ (manager().renamePatchFile (entry, coll.getFullPathName(), lead.getFullPathName()), FileResult::done);
    const auto solo = coll.getChildFile ("Solo.xml");
    EXPECT_FALSE (lead.existsAsFile());
    ASSERT_TRUE (solo.existsAsFile());
    // The patch keeps the name as it was typed, and only the file name is made usable. A patch's
    // name and its file name can therefore differ.
    EXPECT_EQ (varnek::lyx::readPatchFile (solo).getChildWithName ("metadata")["name"].toString(), "../Solo");
    // Library entry and current path both move to the new file; if either still named the old one,
    // a later save or rename would look for a file that is gone.
    EXPECT_EQ (entry["path"].toString(), solo.getFullPathName());
    EXPECT_EQ (manager().getCurrentPatchPath(), solo.getFullPathName());

    // A source that does not parse is left alone.
    const auto broken = coll.getChildFile ("Broken.xml");
    // The file exists, but no patch can be read from it. The result is the same as for a missing
    // source, and the file must not be removed.
    ASSERT_TRUE (broken.replaceWithText ("no markup at all"));
    entry.setProperty ("name", "Fixed", nullptr);
    EXPECT_EQ (manager().renamePatchFile (entry, coll.getFullPathName(), broken.getFullPathName()), FileResult::sourceMissing);
    EXPECT_TRUE (broken.existsAsFile());
    EXPECT_FALSE (coll.getChildFile ("Fixed.xml").exists());
}

// The installed factory folder is every user's and the next install replaces it: no
// rename and no collection change writes, moves or removes a file there, whoever
// asks and even where the process could write it (as root).
TEST_F (ProductPatches, NoRenameOrCollectionChangeTouchesAnInstalledPatch)
{
    start();
    const auto installed = writePatch (factory, "Factory Lead");
    const auto text = installed.loadFileAsString();
    rescan();
    // A copy, so that the edits in the cases do not change the library itself. The cases share it,
    // which is why the third one sets the name back.
    auto entry = manager().library->findEntryByPath (installed.getFullPathName()).createCopy();
    ASSERT_TRUE (entry.isValid());

    struct Case { const char* what; std::function<FileResult()> act; };
    const Case cases[] = {
        { "renamed to a new file", [&]
          {
              entry.setProperty ("name", "Renamed Lead", nullptr);
              return manager().renamePatchFile (entry, factory.getFullPathName(), installed.getFullPathName());
          } },
        { "renamed in its own file", [&]
          {
              // Only the case of one letter differs. On a file system that ignores case this names
              // the patch's own file, which could otherwise pass as a rewrite in place.
              entry.setProperty ("name", "Factory lead", nullptr);
              return manager().renamePatchFile (entry, factory.getFullPathName(), installed.getFullPathName());
          } },
        { "moved to another collection", [&]
          {
              entry.setProperty ("name", "Factory Lead", nullptr);
              entry.setProperty ("collection", "Mine", nullptr);
              return manager().movePatchToCollection (entry, factory.getFullPathName());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.act(), FileResult::installedPatch);
        EXPECT_EQ (installed.loadFileAsString(), text);
        // Counts files and folders at all depths: one means that no new file, temporary file or
        // collection folder was made.
        EXPECT_EQ (factory.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
    }
}

TEST_F (ProductPatches, MovingToACollectionRewritesTheCollectionInPlace)
{
    start();
    const auto lead = writePatch (coll, "Lead");
    rescan();
    auto entry = manager().library->findEntryByPath (lead.getFullPathName());
    entry.setProperty ("collection", "Renamed", nullptr);

    // The collection lives in the metadata, so the file keeps its place and only its text changes.
    EXPECT_EQ (manager().movePatchToCollection (entry, coll.getFullPathName()), FileResult::done);
    EXPECT_EQ (varnek::lyx::readPatchFile (lead).getChildWithName ("metadata")["collection"].toString(), "Renamed");
}

TEST_F (ProductPatches, APatchWhoseFileNameIsNotItsNameIsRewrittenInItsOwnFile)
{
    // "Lead Old.xml" holds the patch "Lead"; "Lead.xml" must neither appear nor be
    // written over, whichever operation rewrites the patch.
    struct Case { const char* what; std::function<FileResult (Tvx_PatchManager&, juce::ValueTree, const juce::File&)> run;
                  const char* property; const char* expected; };
    const Case cases[] = {
        { "quick save onto its own file",
          [this] (Tvx_PatchManager& m, juce::ValueTree, const juce::File& f)
          {
              auto form = saveForm ("Lead");
              form.setProperty ("author", "Someone Else", nullptr);
              return m.savePatchToFile (form, f, true);
          }, "author", "Someone Else" },
        { "collection rename in place",
          [] (Tvx_PatchManager& m, juce::ValueTree entry, const juce::File& f)
          {
              entry.setProperty ("collection", "Renamed", nullptr);
              return m.movePatchToCollection (entry, f.getParentDirectory().getFullPathName());
          }, "collection", "Renamed" },
        { "rename onto its own file name",
          [] (Tvx_PatchManager& m, juce::ValueTree entry, const juce::File& f)
          {
              entry.setProperty ("name", "Lead Old", nullptr);
              return m.renamePatchFile (entry, f.getParentDirectory().getFullPathName(), f.getFullPathName());
          }, "name", "Lead Old" },
    };

    // An overwrite sends the old file to the trash: a trash of the test's own.
    const auto home = tvxtest::makeScratchFolder ("tvx-own-file-home");
    // Has to be in place before the saves below. It holds until the end of the test, so the
    // trashed files land in the scratch folder.
    const tvxtest::ScopedHome scopedHome (home);
    start();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        coll.deleteRecursively();
        // A second patch called "Lead" in a folder below. It shares the name but not the path, so
        // an operation that finds its patch by name could hit the wrong one.
        const auto other = writePatch (coll.getChildFile ("Other"), "Lead", {},
                                       [] (juce::ValueTree& p) { p.getChildWithName ("metadata").setProperty ("collection", "Elsewhere", nullptr); });
        const auto otherText = other.loadFileAsString();
        // writePatch names the file after the patch, so the mismatch is made by hand: read
        // "Lead.xml", delete it, and write the same patch as "Lead Old.xml".
        auto patch = varnek::lyx::readPatchFile (writePatch (coll, "Lead"));
        coll.getChildFile ("Lead.xml").deleteFile();
        const auto own = coll.getChildFile ("Lead Old.xml");
        ASSERT_TRUE (varnek::lyx::writePatchFile (patch, own));
        rescan();
        manager().selectPatchInLibrary (own.getFullPathName());
        auto entry = manager().library->findEntryByPath (own.getFullPathName()).createCopy();
        ASSERT_TRUE (entry.isValid());

        EXPECT_EQ (c.run (manager(), entry, own), FileResult::done);
        EXPECT_EQ (varnek::lyx::readPatchFile (own).getChildWithName ("metadata")[c.property].toString(), c.expected);
        EXPECT_FALSE (coll.getChildFile ("Lead.xml").exists());
        // Exactly one patch file directly in the collection: the old one was rewritten, not
        // doubled. The search does not go into "Other".
        EXPECT_EQ (coll.findChildFiles (juce::File::findFiles, false, "*.xml").size(), 1);
        EXPECT_EQ (other.loadFileAsString(), otherText);
    }
    home.deleteRecursively();
}

//==============================================================================
TEST_F (ProductPatches, ProgramChangesLoadTheirSlotsPatchOnTheMessageThread)
{
    start();
    const auto one = writePatch (coll, "One");
    const auto two = writePatch (coll, "Two");
    rescan();

    auto slots = manager().getBrowserProperties()->getChildWithName ("ProgChangeSlots");
    // A slot needs both properties: the name marks it as taken and the path says what to load.
    auto assign = [&] (int program, const juce::File& file)
    {
        slots.getChild (program).setProperty ("assigned_patch", file.getFileNameWithoutExtension(), nullptr);
        slots.getChild (program).setProperty ("path", file.getFullPathName(), nullptr);
    };
    assign (5, one);
    assign (6, two);

    auto play = [&] (std::initializer_list<std::pair<int, int>> programs) // (channel, program)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        int time = 0;
        // Each message gets its own sample position, so the order in the list is also the order
        // within the block.
        for (const auto& [channel, program] : programs)
            midi.addEvent (juce::MidiMessage::programChange (channel, program), time++);
        processor->processBlock (buffer, midi);
    };

    struct Case { std::initializer_list<std::pair<int, int>> programs; const char* loaded; };
    const Case cases[] = {
        { { { 10, 5 } },            "One" },  // channel 10, program 5: Slot6
        { { { 1, 5 }, { 2, 6 } },   "Two" },  // two in one block: the second
        { { { 1, 5 }, { 1, 9 } },   "" },     // the last one's slot is empty
        { { { 1, 6 } },             "" },     // the current patch is not reloaded
        { { { 4, 5 } },             "" },     // not the active channel (set below)
    };

    for (const auto& c : cases)
    {
        // The first case needs a different patch in place, since a program change to the current
        // patch loads nothing. The second starts from One, which the first has loaded.
        if (juce::String (c.loaded) == "One")
            manager().selectPatchInLibrary (two.getFullPathName());

        // The case with channel 4 makes channel 3 the active one just before playing, so its
        // program change has to be ignored.
        if (c.programs.begin()->first == 4)
            processor->getUserSettings()->setProperty ("activeMidiChannel", 3, nullptr);

        recorder.events.clear();
        play (c.programs);
        EXPECT_TRUE (recorder.events.isEmpty()); // nothing loads on the audio call itself

        const juce::String expected (c.loaded);
        if (expected.isNotEmpty())
            EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager().getCurrentPatchName() == expected; }));
        else
            tvxtest::pumpMessagesFor (50);

        // The full event list proves a single load. With two program changes in one block, a load
        // of One before Two would add its own entries.
        EXPECT_EQ (recorder.events.joinIntoString (","), expected.isEmpty() ? "" : "load,macros,changed:" + expected) << expected;
    }

    processor->getUserSettings()->setProperty ("activeMidiChannel", 0, nullptr);
}

TEST_F (ProductPatches, ProgramChangesStayInTheBufferAndSlotsAreReadOnlyAfterDelivery)
{
    start();
    const auto one = writePatch (coll, "One");
    rescan();
    auto slots = manager().getBrowserProperties()->getChildWithName ("ProgChangeSlots");
    slots.getChild (0).setProperty ("assigned_patch", "One", nullptr);
    slots.getChild (0).setProperty ("path", one.getFullPathName(), nullptr);
    EXPECT_TRUE (manager().programChange.isSlotAssigned (0));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (3, 0), 7);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 9);
    // MidiBuffer copies its bytes on assignment, so the raw data can be compared after the call.
    const auto before = midi;
    manager().processProgramChangeMidi (midi);
    EXPECT_EQ (midi.data, before.data);

    // The browser re-points the slot before the message thread delivers: the path
    // in force at delivery is the one loaded.
    const auto two = writePatch (coll, "Two");
    rescan();
    slots.getChild (0).setProperty ("path", two.getFullPathName(), nullptr);
    // Delivers in this thread without a message loop, so the moment between the audio call and the
    // load is under the test's control.
    manager().programChange.deliverPending();
    EXPECT_EQ (manager().getCurrentPatchName(), "Two");

    // Freeing the slot stops it at once.
    slots.getChild (0).setProperty ("assigned_patch", "Empty", nullptr);
    EXPECT_FALSE (manager().programChange.isSlotAssigned (0));
}

// In real time the notes after a program change wait for its patch, but never longer
// than the bound: with the message thread stalled (not run here), a note struck with
// the change is held silent, then plays with the patch in force once half a second of
// audio has passed, and the load still comes when the message thread runs again.
TEST_F (ProductPatches, NotesHeldForAProgramChangeWaitNoLongerThanTheBound)
{
    start();
    const auto one = writePatch (coll, "One");
    rescan();
    auto slot = manager().getBrowserProperties()->getChildWithName ("ProgChangeSlots").getChild (0);
    slot.setProperty ("assigned_patch", "One", nullptr);
    slot.setProperty ("path", one.getFullPathName(), nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 0), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    // The bound in samples at the prepared rate. Half a second at 48000 gives 24000.
    const int bound = (int) (ProgramChangeGate::maxWaitSeconds * 48000.0);
    int firstSound = -1;
    // Runs 9600 samples, or 200 ms, past the bound, so a note that comes late is still found and
    // reported by its position.
    for (int position = 0; position < bound + 9600; position += 512)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        // Program change and note go in with the first block only. Sending them again would start
        // a new wait.
        midi.clear();
        // Positions are block starts. With a bound of 24000 the block at 23552 is too early, and
        // the one at 24064 lies between the bound and one block beyond it.
        if (firstSound < 0 && buffer.getMagnitude (0, 0, 512) > 1.0e-4f)
            firstSound = position;
    }

    // Proves that no messages were handled during the loop. If the patch had been loaded, the note
    // would have been let go for that reason and not by the bound.
    EXPECT_TRUE (manager().programChange.isDeliveryPending()) << "the message thread ran";
    EXPECT_GE (firstSound, bound) << "the note did not wait for the patch";
    EXPECT_LE (firstSound, bound + 512) << "the note waited past the bound (and a block), or never sounded";
    // The note was released without its patch, but the request itself is still waiting and is
    // carried out once messages run.
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager().getCurrentPatchName() == "One"; }));
}

//==============================================================================
TEST_F (ProductPatches, AuditionPlaysNoteSixtyForASecondAfterEachLoad)
{
    start();
    const auto a = writePatch (coll, "A");
    const auto b = writePatch (coll, "B");
    rescan();
    auto& audition = manager().audition;
    audition.setAuditionModeActive (true);
    // Empties the queue, so the list below starts with the first load.
    drain (audition.keyboardState);

    juce::StringArray seen;
    manager().selectPatchInLibrary (a.getFullPathName());
    seen.addArray (describe (drain (audition.keyboardState)));
    const auto started = juce::Time::getMillisecondCounter();
    manager().selectPatchInLibrary (b.getFullPathName());
    seen.addArray (describe (drain (audition.keyboardState)));
    // The second load comes while the first note still sounds, so it must end that note before
    // starting its own: on, off, on.
    EXPECT_EQ (seen.joinIntoString (","), "on 60 v64 c1,off 60,on 60 v64 c1");

    // The condition drains the queue each time it is asked, and it is met by the fourth entry. The
    // limit of 3000 ms leaves room above the one second the note should last.
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { seen.addArray (describe (drain (audition.keyboardState))); return seen.size() == 4; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 500u); // held, not cut short (timers may fire a little early)
    EXPECT_EQ (seen[3], "off 60");
    EXPECT_FALSE (audition.isNoteSounding());

    // Switching audition off ends a sounding note at once; no timed note-off follows.
    manager().selectPatchInLibrary (a.getFullPathName());
    drain (audition.keyboardState);
    audition.setAuditionModeActive (false);
    EXPECT_EQ (describe (drain (audition.keyboardState)).joinIntoString (","), "off 60");
    // Waits longer than a note's second, so a timer left over from the ended note would show
    // itself as a second "off 60".
    tvxtest::pumpMessagesFor (1100);
    EXPECT_TRUE (describe (drain (audition.keyboardState)).isEmpty());

    // With audition off, loads play nothing.
    manager().selectPatchInLibrary (b.getFullPathName());
    EXPECT_TRUE (describe (drain (audition.keyboardState)).isEmpty());
}

TEST_F (ProductPatches, TheAuditionNoteReachesTheBlocksMidi)
{
    start();
    const auto a = writePatch (coll, "A");
    rescan();
    manager().audition.setAuditionModeActive (true);
    manager().selectPatchInLibrary (a.getFullPathName());

    // The processor merges it into the block before the synthesiser's pass; the
    // keyboard state holds it from then on.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // Only a processed block marks the note as held in the keyboard state. Starting it merely
    // queues it, as drain() relies on.
    EXPECT_TRUE (manager().audition.keyboardState.isNoteOn (1, 60));
    // The block has already taken the note from the queue, so it cannot be played a second time.
    EXPECT_TRUE (describe (drain (manager().audition.keyboardState)).isEmpty());
    manager().audition.setAuditionModeActive (false);
}

//==============================================================================
TEST_F (ProductPatches, AHostStateNamingADeletedFileRestoresValuesAndLeavesNoPath)
{
    start();
    const auto lead = writePatch (coll, "Lead", { { "FilterFreq", 0.65f } });
    rescan();
    manager().selectPatchInLibrary (lead.getFullPathName());

    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    // Deleted after the state was taken: the state still names the file, but its values have to
    // come from the state itself.
    ASSERT_TRUE (lead.deleteFile());

    // Moves the cutoff away from the saved value, so that the check below can only pass if the
    // state puts it back.
    parameter ("FilterFreq").setValueNotifyingHost (0.1f);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_NEAR (value ("FilterFreq"), snapped ("FilterFreq", 0.65f), 1.0e-5f);
    // An empty path keeps a later save from aiming at a file that no longer exists, while the name
    // is still shown.
    EXPECT_TRUE (manager().getCurrentPatchPath().isEmpty());
    EXPECT_EQ (manager().getCurrentPatchName(), "Lead");
}

TEST_F (ProductPatches, TheUserDataFileKeepsTheBrowserPropertiesAndFolderList)
{
    start();
    const auto extra = user.getSiblingFile ("Extra Patches");
    // A third folder, beside the user folder. The list counts from zero, so it is stored as
    // "Dir2".
    manager().directories.add (extra);
    manager().getBrowserProperties()->getChildWithName ("PatchSortState").setProperty ("id", 2, nullptr);
    processor->saveUserSettings();

    // Reads the file directly, so this half of the test does not depend on the manager's own
    // loading.
    const auto stored = varnek::loadGzippedValueTree (varnek::getUserDataFile()).getChildWithName ("LYX_Props");
    EXPECT_EQ (stored.getChildWithName ("PatchSortState")["id"].toString(), "2");
    EXPECT_EQ (stored.getChildWithName ("GlobalDirectoryList")["Dir2"].toString(), extra.getFullPathName());

    manager().removeListener (&recorder);
    processor.reset();
    // The data files are left in place, and the new processor has to read the folder list and the
    // sort state from them.
    start();
    EXPECT_EQ (manager().directories.size(), 3);
    EXPECT_EQ (manager().directories[2], extra);
    EXPECT_EQ ((int) manager().getBrowserProperties()->getChildWithName ("PatchSortState")["id"], 2);
}

//==============================================================================
// What the host-level render comparison rests on: a saved patch, loaded again after
// another one, gives back every value, the macro assignments and the tables.
TEST_F (ProductPatches, ASavedPatchLoadedAfterInitGivesBackEveryValueMacroAndTable)
{
    start();
    const auto init = writePatch (factory, "Init");
    rescan();

    // A fixed seed gives the same values in each run, so a failure can be repeated.
    juce::Random random (17);
    for (auto* p : processor->getParameters())
        if (auto* product = dynamic_cast<TarnovexParameter*> (p); product == nullptr || product->inPatches)
        {
            // Where a control lands: stepped parameters on one of their steps.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
        }

    macros = juce::ValueTree ("macro_data");
    for (int i = 1; i <= 4; ++i)
    {
        juce::ValueTree macro ("macro" + juce::String (i), { { "name", "M" + juce::String (i) } });
        macro.appendChild (juce::ValueTree ("Mapping", { { "id", "FilterFreq" }, { "amount", "-0.25" } }), nullptr);
        macros.appendChild (macro, nullptr);
    }
    tables = juce::ValueTree ("wavetable_data");
    tables.appendChild (juce::ValueTree ("Table", { { "interpolation-type", "1" } }), nullptr);

    auto texts = [this]
    {
        juce::StringArray out;
        for (auto* p : processor->getParameters())
            out.add (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID() + "=" + p->getCurrentValueAsText());
        return out;
    };
    // Texts and values are both kept: the texts name the parameter that differs, and the values
    // catch differences smaller than the display shows.
    const auto before = texts();
    std::vector<float> values;
    for (auto* p : processor->getParameters())
        values.push_back (p->getValue());
    const auto macrosBefore = macros.createCopy();
    const auto tablesBefore = tables.createCopy();

    auto inputs = saveForm ("Round Trip");
    // The save writes these labels as macro names. They replace the labels from saveForm, so the
    // macros are saved with the names they were given above.
    for (int i = 1; i <= 4; ++i)
        inputs.setProperty ("macro_label" + juce::String (i), "M" + juce::String (i), nullptr);
    ASSERT_EQ (manager().savePatch (inputs, coll.getFullPathName(), false), FileResult::done);

    manager().selectPatchInLibrary (init.getFullPathName());
    // The Init file written here holds no "wavetable_data", so loading it leaves the tables
    // untouched. They are emptied by hand, or the last check would pass without a reload.
    tables = juce::ValueTree ("wavetable_data");
    EXPECT_NE (texts(), before);

    manager().selectPatchInLibrary (coll.getChildFile ("Round Trip.xml").getFullPathName());
    EXPECT_EQ (texts(), before);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (processor->getParameters()[(int) i]->getValue(), values[i], 1.0e-6f) << before[(int) i];
    EXPECT_TRUE (macros.isEquivalentTo (macrosBefore));
    EXPECT_TRUE (tables.isEquivalentTo (tablesBefore));
}

TEST_F (ProductPatches, TheMacroManagersMappingsAndNamesTravelWithThePatch)
{
    start (false);
    const auto init = writePatch (factory, "Init");
    rescan();

    auto& macroManager = processor->getMacroManager();
    parameter ("FilterFreq").setValueNotifyingHost (0.8f); // room for a downward amount
    macroManager.getMacro ("macro2")->addMapping ("FilterFreq");
    macroManager.getMacro ("macro2")->setMappingAmount ("FilterFreq", -0.5f);

    ASSERT_EQ (manager().savePatch (saveForm ("Mapped"), coll.getFullPathName(), false), FileResult::done);
    // The name "Cut" is the second label of the save form; the live macro takes it when the saved
    // file is loaded back.
    EXPECT_EQ (macroManager.getMacro ("macro2")->getMappings()["name"].toString(), "Cut");

    manager().selectPatchInLibrary (init.getFullPathName());
    // Init names no mapping, so loading it must remove the one from the saved patch and also
    // return the macro to its plain name.
    EXPECT_FALSE (macroManager.getMacro ("macro2")->getMapping ("FilterFreq").isValid());
    EXPECT_EQ (macroManager.getMacro ("macro2")->getMappings()["name"].toString(), "Macro 2");

    manager().selectPatchInLibrary (coll.getChildFile ("Mapped.xml").getFullPathName());
    const auto mapping = macroManager.getMacro ("macro2")->getMapping ("FilterFreq");
    ASSERT_TRUE (mapping.isValid());
    // The sign must survive too: the amount is -0.5, a downward movement.
    EXPECT_FLOAT_EQ ((float) mapping["amount"], -0.5f);
    EXPECT_EQ (macroManager.getMacro ("macro2")->getMappings()["name"].toString(), "Cut");
}
