/*
 * Tests how the processor's state is saved to a chunk and restored from it: a four-byte mark, a
 * length, XML text and a closing zero. An Instance wraps a real processor whose chord, macro and
 * table hooks lead to plain trees, while its Recorder listens to the settings and the patch
 * manager and logs what a restore touches, in order. Chunks come from save, from frame around
 * hand-written text, or from a good chunk damaged on purpose. They go in through load, or straight
 * into StateChunk::read, whose tree sanitise then filters.
 */
#include "PluginProcessor.h"
#include "Settings/StateChunk.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Parameters that patches and states do not carry: they follow the performer.
    bool isStoredInState (const juce::String& id)
    {
        return id != "PitchBend" && id != "ModWheelInput";
    }

    // Gives every table its own index and tag, such as "init0" to "init3", so a test can tell
    // which tables arrived and in what order.
    juce::ValueTree makeTables (int count, const juce::String& tag)
    {
        juce::ValueTree tables ("wavetable_data");
        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree table ("table");
            table.setProperty ("interpolation-type", i, nullptr);
            table.setProperty ("tag", tag + juce::String (i), nullptr);
            table.appendChild (juce::ValueTree ("WaveSource"), nullptr);
            tables.appendChild (table, nullptr);
        }
        return tables;
    }

    // Builds four macros with one mapping each; the amount is the only thing that differs between
    // two calls, so it shows whose macros a tree holds.
    juce::ValueTree makeMacros (float amount)
    {
        juce::ValueTree macros ("macro_data");
        for (auto* id : { "macro1", "macro2", "macro3", "macro4" })
        {
            juce::ValueTree macro (id);
            juce::ValueTree mapping ("Mapping");
            mapping.setProperty ("id", "FilterFreq", nullptr);
            mapping.setProperty ("amount", amount, nullptr);
            macro.appendChild (mapping, nullptr);
            macros.appendChild (macro, nullptr);
        }
        return macros;
    }

    // Records the order in which a restore touches the instance.
    struct Recorder : public juce::ValueTree::Listener, public varnek::lyx::PatchManager::Listener
    {
        // One shared log for settings changes, patch loads and the two restore hooks, so their
        // relative order can be compared as a single list.
        juce::StringArray events;
        // Not owned. It must be set before the recorder is added to the patch manager, because
        // patchLoadStarting reads through it unchecked.
        juce::ValueTree* settings = nullptr;
        // The delay lock as it stood when the patch load began, which the event order alone would
        // not show.
        bool delayLockAtLoad = false;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            // A ValueTree reports a property only when its value or type changes, so settings that
            // are restored to what they already were leave no entry.
            events.add (property.toString());
        }

        void patchLoadStarting (varnek::lyx::PatchManager&) override
        {
            events.add ("patch");
            delayLockAtLoad = (bool) settings->getProperty ("delayLock");
        }
    };

    // A processor with stand-ins for the parts that own chord, macro and table state.
    struct Instance
    {
        // Installs the hooks first and the listeners last, so building the processor itself leaves
        // nothing in the log. The hooks and listeners hold the address of this object, so an
        // Instance must stay where it was built.
        Instance()
        {
            auto& hooks = processor.getStateHooks();
            hooks.getChords = [this] { return chords; };
            hooks.getMacroData = [this] { return macros; };
            hooks.setMacroData = [this] (const juce::ValueTree& t) { macros = t.createCopy(); recorder.events.add ("macros"); ++restores; };
            hooks.createWavetableData = [this] { return tables; };
            hooks.restoreWavetableData = [this] (const juce::ValueTree& t) { tables = t.createCopy(); recorder.events.add ("tables"); ++restores; };

            recorder.settings = &processor.getPerInstanceSettings();
            processor.getPerInstanceSettings().addListener (&recorder);
            processor.getPatchManager().addListener (&recorder);
        }

        // The recorder is declared after the processor and so is destroyed before it; without
        // these calls the processor would be left with pointers to a dead listener.
        ~Instance()
        {
            processor.getPatchManager().removeListener (&recorder);
            processor.getPerInstanceSettings().removeListener (&recorder);
        }

        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        void load (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }

        // What the user sees of each parameter: a stepped parameter may hold any
        // normalised value inside its step, and a restore gives the step's own.
        std::map<juce::String, juce::String> parameterTexts()
        {
            std::map<juce::String, juce::String> texts;
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    texts[ranged->getParameterID()] = ranged->getCurrentValueAsText();
            return texts;
        }

        // The raw normalised values, for tests where nothing at all may move; parameterTexts would
        // miss a shift inside one step.
        std::map<juce::String, float> parameterValues()
        {
            std::map<juce::String, float> values;
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    values[ranged->getParameterID()] = ranged->getValue();
            return values;
        }

        Tarnovex3AudioProcessor processor;
        Recorder recorder;
        juce::ValueTree chords { "chords" };
        juce::ValueTree macros = makeMacros (0.0f);
        juce::ValueTree tables = makeTables (4, "init");
        // Counts calls of both restore hooks, so a refused chunk can be shown to reach neither.
        int restores = 0;
    };

    // Parses a chunk back into its tree without a processor, so a test can look at what was
    // written rather than at what a restore makes of it.
    juce::ValueTree childrenOf (const juce::MemoryBlock& block)
    {
        return StateChunk::read (block.getData(), (int) block.getSize());
    }

    // Wraps text in a well-formed chunk, so that a refusal is due to the text and not to the
    // framing. "STATE" gives 4 + 4 + 5 + 1 = 14 bytes, with 5 in the length field.
    juce::MemoryBlock frame (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        // writeInt stores the low byte first, so the bytes come out as 56 43 32 21, which reads
        // "VC2!".
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }
}

TEST (StateChunk, FramingAndChildOrder)
{
    Instance instance;
    const auto block = instance.save();

    // Nine bytes are framing: four of mark, four of length and one closing zero. More than that
    // means there is text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
    // The length counts the text alone, without the header and without the closing zero.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4)), block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto state = childrenOf (block);
    ASSERT_TRUE (state.hasType ("STATE"));

    // Chord memory off (or absent): no "chords" child.
    const juce::StringArray expected { "metadata", "parameter_data", "macro_data", "PerInstanceSettings", "wavetable_data" };
    ASSERT_EQ (state.getNumChildren(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (state.getChild (i).getType().toString(), expected[i]);

    // The path property is written even though no patch file was opened here.
    EXPECT_TRUE (state.getChild (0).hasProperty ("path"));
    EXPECT_EQ (state.getChildWithName ("wavetable_data").getNumChildren(), 4);
}

TEST (StateChunk, ChordsAreWrittenOnlyWhileChordMemoryIsOn)
{
    Instance instance;
    auto* chordMemory = instance.processor.getTreeState().getParameter ("ChordMemory");
    ASSERT_NE (chordMemory, nullptr);

    juce::ValueTree key ("key");
    key.setProperty ("note", 60, nullptr).setProperty ("velocity", 100, nullptr).setProperty ("aftertouch", 0, nullptr);
    // The key stays in the tree for the whole test, so the missing child further down is due to
    // the switch and not to an empty chord.
    instance.chords.appendChild (key, nullptr);

    chordMemory->setValueNotifyingHost (1.0f);
    auto state = childrenOf (instance.save());
    // With chord memory on, the chords sit third, between parameter_data and macro_data.
    EXPECT_EQ (state.getChild (2).getType().toString(), "chords");
    EXPECT_EQ (state.getChild (2).getNumChildren(), 1);

    chordMemory->setValueNotifyingHost (0.0f);
    state = childrenOf (instance.save());
    EXPECT_FALSE (state.getChildWithName ("chords").isValid());
}

TEST (StateChunk, ASavedStateRestoresIntoAFreshInstance)
{
    Instance source;
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    juce::Random random (11);
    for (auto* p : source.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (isStoredInState (ranged->getParameterID()))
                ranged->setValueNotifyingHost (random.nextFloat());

    auto& settings = source.processor.getPerInstanceSettings();
    settings.setProperty ("reverbPreset", 3, nullptr);
    settings.setProperty ("arpLock", true, nullptr);
    settings.setProperty ("isBrowserVisible", true, nullptr);
    // A setting under a name that no other test here uses; it has to come through the round trip
    // as it is.
    settings.setProperty ("fromNewerBuild", "kept", nullptr);
    source.macros = makeMacros (0.75f);
    source.tables = makeTables (4, "drawn");

    const auto block = source.save();

    // Starts out with amount 0 and "init" tables, unlike the source, so the equality checks below
    // cannot pass without a real restore.
    Instance target;
    target.load (block);

    const auto expected = source.parameterTexts();
    // Compares texts instead of raw values. The two parameters that follow the performer are left
    // out, since a state does not carry them.
    for (const auto& [id, text] : target.parameterTexts())
    {
        if (isStoredInState (id))
        {
            EXPECT_EQ (text, expected.at (id)) << id;
        }
    }

    const auto& restored = target.processor.getPerInstanceSettings();
    EXPECT_EQ ((int) restored["reverbPreset"], 3);
    // XML attributes are plain text, so a restore has to turn "3" back into an int and the lock
    // into a bool; the casts alone would hide a string left in their place.
    EXPECT_TRUE (restored["reverbPreset"].isInt());
    EXPECT_TRUE (restored["arpLock"].isBool());
    EXPECT_TRUE ((bool) restored["arpLock"]);
    EXPECT_TRUE ((bool) restored["isBrowserVisible"]);
    EXPECT_EQ (restored["fromNewerBuild"].toString(), "kept");
    EXPECT_TRUE (target.macros.isEquivalentTo (source.macros));
    EXPECT_TRUE (target.tables.isEquivalentTo (source.tables));

    // Saved again, the restored instance writes the same chunk.
    EXPECT_EQ (target.save(), block);
}

// Fixes the sequence of a restore: reverb preset, patch, remaining settings, macros, tables. A
// lock set before the patch would already be in force while the patch loads.
TEST (StateChunk, RestoreOrderPutsThePresetFirstAndTheLocksAfterThePatch)
{
    Instance source;
    source.processor.getPerInstanceSettings().setProperty ("reverbPreset", 2, nullptr);
    source.processor.getPerInstanceSettings().setProperty ("delayLock", true, nullptr);
    const auto block = source.save();

    Instance target;
    target.load (block);

    const juce::StringArray expected { "reverbPreset", "patch", "delayLock", "macros", "tables" };
    EXPECT_EQ (target.recorder.events.joinIntoString (","), expected.joinIntoString (","));
    // The source saved the lock as on, so false here means the load began before the lock was
    // restored.
    EXPECT_FALSE (target.recorder.delayLockAtLoad);

    // The same preset again is not re-applied.
    target.recorder.events.clear();
    target.load (block);
    EXPECT_FALSE (target.recorder.events.contains ("reverbPreset"));
}

TEST (StateChunk, RefusedChunksLeaveTheInstanceUntouched)
{
    Instance source;
    const auto good = source.save();

    juce::String deep;
    // Opened 100000 times and never closed, which would exhaust the stack of a parser that
    // recurses without a depth limit.
    for (int i = 0; i < 100000; ++i) deep << "<a>";

    // Overwrites only the length field at offset 4 and leaves mark and text as they were, so the
    // length is the single thing wrong.
    const auto withLength = [&good] (juce::int32 length)
    {
        auto copy = good;
        std::memcpy (juce::addBytesToPointer (copy.getData(), 4), &length, 4);
        return copy;
    };

    // Keeps the first size bytes. The length field still promises the full text, so cut (9) holds
    // the header and one character of a much longer document.
    const auto cut = [&good] (size_t size) { return juce::MemoryBlock (good.getData(), size); };

    struct Case { const char* what; juce::MemoryBlock bytes; };
    // The cases go from broken framing to sound framing around bad text. "another magic" has the
    // right length, 8 for "<STATE/>", and differs only in its mark; "patch file" is complete XML
    // with the wrong root; the entity cases are complete documents refused for what they declare.
    const Case cases[] = {
        { "empty",               {} },
        { "magic only",          cut (4) },
        { "header only",         cut (8) },
        { "cut after a byte",    cut (9) },
        { "cut at a quarter",    cut (good.getSize() / 4) },
        { "cut in half",         cut (good.getSize() / 2) },
        { "cut before the end",  cut (good.getSize() - 3) },
        { "zero length",         withLength (0) },
        { "negative length",     withLength (-5) },
        { "short length",        withLength (40) },
        { "another magic",       juce::MemoryBlock ("VC3!\x08\0\0\0<STATE/>\0", 17) },
        { "garbage",             juce::MemoryBlock ("\x56\x43\x32\x21\x08\0\0\0\xff\xfe\x00\x01\x02\x03\x04\x05\0", 17) },
        { "not XML",             frame ("this is no XML at all") },
        { "patch file",          frame ("<?xml version=\"1.0\"?><patch><parameter_data/></patch>") },
        { "bare tree form",      frame ("STATE") },
        { "deep nesting",        frame ("<STATE>" + deep) },
        { "entity expansion",    frame ("<?xml version=\"1.0\"?><!DOCTYPE STATE [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><STATE><metadata name=\"&b;\"/></STATE>") },
        { "external entity",     frame ("<?xml version=\"1.0\"?><!DOCTYPE STATE [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><STATE><metadata name=\"&x;\"/></STATE>") },
        { "not UTF-8",           juce::MemoryBlock ("VC2!\x0a\0\0\0<STATE \xc3\x28/>\0", 19) },
    };

    for (const auto& c : cases)
    {
        Instance target;
        auto& settings = target.processor.getPerInstanceSettings();
        // Settings and parameters are moved to chosen values first, so a refusal that quietly
        // reset the instance to its defaults would show up.
        settings.setProperty ("reverbPreset", 4, nullptr);
        settings.setProperty ("chordLock", true, nullptr);
        for (auto* p : target.processor.getParameters())
            p->setValueNotifyingHost (0.3f);

        const auto parametersBefore = target.parameterValues();
        // A deep copy is needed: a plain ValueTree copy shares its data with the original and
        // would follow every change.
        const auto settingsBefore = settings.createCopy();
        // The setup above was logged as well; from here on an entry can only come from the refused
        // chunk.
        target.recorder.events.clear();

        target.processor.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());

        EXPECT_TRUE (target.recorder.events.isEmpty()) << c.what << ": " << target.recorder.events.joinIntoString (",");
        EXPECT_EQ (target.restores, 0) << c.what;
        EXPECT_TRUE (settings.isEquivalentTo (settingsBefore)) << c.what;
        EXPECT_EQ (target.parameterValues(), parametersBefore) << c.what;
    }
}

// Mixes valid and invalid entries in one state and expects only the invalid ones to go, first from
// sanitise alone and then through a whole restore.
TEST (StateChunk, DoubtfulContentIsRestoredOnlyWhereValid)
{
    Instance source;
    source.tables = makeTables (6, "extra");
    auto state = childrenOf (source.save());

    juce::ValueTree chords ("chords");
    // Only 60 and 127 may survive. -1 and 128 lie just outside the range, and "abc" would turn
    // into note 0 if it were merely converted to an int.
    for (auto note : { juce::var (60), juce::var (-1), juce::var (128), juce::var ("abc"), juce::var (127) })
    {
        juce::ValueTree key ("key");
        key.setProperty ("note", note, nullptr).setProperty ("velocity", 90, nullptr);
        chords.appendChild (key, nullptr);
    }
    juce::ValueTree loudKey ("key");
    // The note is valid here and the velocity is not, which must be enough to drop the key.
    loudKey.setProperty ("note", 64, nullptr).setProperty ("velocity", 300, nullptr);
    chords.appendChild (loudKey, nullptr);
    // Goes in at index 2, the place where a save puts the chords.
    state.addChild (chords, 2, nullptr);
    state.appendChild (juce::ValueTree ("somethingUnknown"), nullptr);

    // The variable shares its node with state, so the entries appended below land in the state
    // itself.
    auto parameters = state.getChildWithName ("parameter_data");
    // "1e999" is a well-formed number but too large for a double, so it becomes infinite; the
    // others are not finite numbers to begin with.
    for (auto* bad : { "nan", "inf", "1e999", "abc", "" })
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "PitchBend", nullptr).setProperty ("value", bad, nullptr);
        parameters.appendChild (param, nullptr);
    }

    const auto clean = StateChunk::sanitise (state);
    const juce::StringArray expected { "metadata", "parameter_data", "chords", "macro_data", "PerInstanceSettings", "wavetable_data" };
    ASSERT_EQ (clean.getNumChildren(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (clean.getChild (i).getType().toString(), expected[i]);

    juce::Array<int> notes;
    for (const auto& key : clean.getChildWithName ("chords"))
        notes.add ((int) key["note"]);
    EXPECT_EQ (notes, juce::Array<int> ({ 60, 127 }));

    for (const auto& param : clean.getChildWithName ("parameter_data"))
        EXPECT_TRUE (std::isfinite ((double) param["value"])) << param["value"].toString();
    // sanitise works on a tree of its own: parameters still counts the five bad entries, while the
    // result lacks exactly those.
    EXPECT_EQ (clean.getChildWithName ("parameter_data").getNumChildren(), parameters.getNumChildren() - 5);

    // Through the instance: four tables reach the engine, and no parameter turns NaN.
    juce::MemoryBlock block;
    // Writes the unfiltered state, so the restore has to do the filtering itself.
    StateChunk::write (state, block);
    Instance target;
    target.load (block);
    EXPECT_EQ (target.tables.getNumChildren(), 4);
    // Six tables were saved; tag "extra3" in the last place shows that the first four were kept in
    // order.
    EXPECT_EQ (target.tables.getChild (3)["tag"].toString(), "extra3");
    for (const auto& [id, value] : target.parameterValues())
        EXPECT_TRUE (std::isfinite (value)) << id;
}

TEST (StateChunk, MissingPartsChangeNothingOfTheirOwn)
{
    Instance target;
    target.processor.getPerInstanceSettings().setProperty ("reverbPreset", 4, nullptr);
    target.recorder.events.clear();
    target.load (frame ("<?xml version=\"1.0\"?><STATE><metadata/><parameter_data/></STATE>"));

    EXPECT_EQ ((int) target.processor.getPerInstanceSettings()["reverbPreset"], 4);

    // A preset the effects do not have keeps the one in force.
    for (auto* preset : { "5", "-1", "2.5", "x", "nan" })
    {
        // The preset in force is 4, the highest used in these tests. 5 is one too many, -1 too
        // few, 2.5 is no whole number, and "x" and "nan" are no usable numbers.
        target.load (frame (juce::String ("<STATE><PerInstanceSettings reverbPreset=\"") + preset + "\"/></STATE>"));
        EXPECT_EQ ((int) target.processor.getPerInstanceSettings()["reverbPreset"], 4) << preset;
    }
    target.recorder.events.clear();
    target.load (frame ("<?xml version=\"1.0\"?><STATE><metadata/><parameter_data/></STATE>"));
    EXPECT_FALSE (target.macros.isValid());   // handed an empty tree
    EXPECT_FALSE (target.tables.isValid());
    // Without a settings child no property event appears, yet both hooks still run. Code behind
    // them must be ready for an invalid tree.
    EXPECT_EQ (target.recorder.events.joinIntoString (","), "patch,macros,tables");
}

TEST (StateChunk, AForeignPatchPathIsShownButNeverASaveTarget)
{
    // An existing file with the right extension, so only its location can keep it from becoming a
    // save target.
    const auto outside = juce::File::createTempFile (".xml");
    ASSERT_TRUE (outside.replaceWithText ("<patch/>"));
    const auto inside = varnek::getUserPatchFolder().getChildFile ("Mine/Lead.xml");
    ASSERT_TRUE (inside.getParentDirectory().createDirectory());
    ASSERT_TRUE (inside.replaceWithText ("<patch/>"));
    // In the right folder and present on disk, so only the extension speaks against it.
    const auto notAPatch = inside.withFileExtension (".txt");
    ASSERT_TRUE (notAPatch.replaceWithText ("x"));
    // The text begins with the patch folder, but the first ".." merely leaves Mine and the other
    // two climb above the patch folder. A check that compares only the start of the path would be
    // fooled.
    const auto escaping = juce::File (varnek::getUserPatchFolder().getFullPathName() + "/Mine/../../../" + outside.getFileName());

    struct Case { juce::String path; bool target; };
    const Case cases[] = {
        { outside.getFullPathName(), false },
        { inside.getFullPathName(), true },
        { notAPatch.getFullPathName(), false },
        { escaping.getFullPathName(), false },
        { "relative/Lead.xml", false },
    };

    for (const auto& c : cases)
    {
        Instance target;
        juce::XmlElement xml ("STATE");
        xml.createNewChildElement ("metadata")->setAttribute ("path", c.path);
        xml.createNewChildElement ("parameter_data");
        juce::MemoryBlock block;
        // The framework's own writer makes the chunk here, so its framing has to be accepted as
        // well.
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        target.load (block);

        auto& patches = target.processor.getPatchManager();
        // An empty File means that saving has no target; only the patch inside the user folder may
        // set one.
        EXPECT_EQ (patches.getCurrentPatchFile() != juce::File(), c.target) << c.path;
        // The path is kept word for word for display, even where it was turned down as a target.
        EXPECT_EQ (patches.getCurrentPatch().getChildWithName ("metadata")["path"].toString(), c.path);

        // The shown path survives the next save of the project.
        EXPECT_EQ (childrenOf (target.save()).getChildWithName ("metadata")["path"].toString(),
                   c.target ? inside.getFullPathName() : c.path) << c.path;
    }

    outside.deleteFile();
    varnek::getUserPatchFolder().deleteRecursively();
}

TEST (StateChunk, TextCheckKnowsCompleteDocumentsFromCutOnes)
{
    struct Case { const char* text; bool accepted; };
    // An angle bracket inside quotes, comments or CDATA is no tag, and a line break after the root
    // is fine, but a second root or other text is not. A DOCTYPE is refused outright. Names may
    // not start with a digit or a dash, and attributes need a quoted value and white space between
    // them.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?><STATE/>",                          true },
        { "<STATE a=\"x > y\" b='</STATE>'><c/></STATE>\n",           true },
        { "<STATE><!-- <open> --><![CDATA[ <x> ]]></STATE>",          true },
        { "<STATE><a><b/></a></STATE>",                               true },
        { "<STATE><a><b/></a>",                                        false },
        { "<STATE><a><b/></a></STA",                                   false },
        { "<STATE a=\"cut",                                            false },
        { "<STATE><!-- cut",                                           false },
        { "<STATE/><STATE/>",                                          false },
        { "<STATE/>trailing",                                          false },
        { "</STATE>",                                                  false },
        { "",                                                          false },
        { "<!DOCTYPE STATE><STATE/>",                                  false },
        { "<STATE a = 'x'\tb=\"y\" ></STATE >",                        true },
        { "<1STATE/>",                                                 false },
        { "<STATE -a=\"x\"/>",                                         false },
        { "<STATE a/>",                                                false },
        { "<STATE a=x/>",                                              false },
        { "<STATE a=\"1\"b=\"2\"/>",                                   false },
        { "<STATE></1STATE>",                                          false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateChunk::isXmlTextAcceptable (c.text), c.accepted) << c.text;

    juce::String nested;
    // Each pass wraps one more element around the text, so a limit of 3 would give three nested
    // elements. That depth is still accepted; the extra pair below goes one over it.
    for (int i = 0; i < StateChunk::maxXmlDepth; ++i) nested = "<a>" + nested + "</a>";
    EXPECT_TRUE (StateChunk::isXmlTextAcceptable (nested));
    EXPECT_FALSE (StateChunk::isXmlTextAcceptable ("<a>" + nested + "</a>"));
}

// Looks at no results: the test passes if reading and sanitising thousands of damaged chunks ends
// without a crash, a hang or an assertion.
TEST (StateChunk, MutatedChunksNeverTripTheReader)
{
    Instance source;
    const auto good = source.save();
    juce::Random random (99);

    // Character and entity references of every odd kind.
    for (auto* reference : { "&#0;", "&#xD800;", "&#x110000;", "&#99999999999;", "&unknown;", "&amp", "&#;", "&#x;", "&lt;&gt;&quot;&apos;" })
    {
        // Puts the reference both into an attribute and between the tags, as the two places are
        // parsed separately.
        const auto block = frame (juce::String ("<STATE><metadata name=\"") + reference + "\"/>" + reference + "</STATE>");
        StateChunk::read (block.getData(), (int) block.getSize());
    }

    for (int round = 0; round < 20000; ++round)
    {
        auto bytes = good;
        auto* data = static_cast<char*> (bytes.getData());
        // Overwrites one to three bytes. The offset starts at 8, so mark and length stay intact
        // and the damage reaches the text or the closing zero. The literal has 23 characters, and
        // index 23 picks its own terminating zero.
        for (int flips = 1 + random.nextInt (3); --flips >= 0;)
            data[8 + random.nextInt ((int) bytes.getSize() - 8)] = "<>/\"'=&;! ?-[]ax\0\xc3#09D\t"[random.nextInt (24)];

        const auto tree = StateChunk::read (bytes.getData(), (int) bytes.getSize());
        // Some damaged chunks still parse, for instance when only a value was hit; those go on to
        // the filter.
        if (tree.isValid())
            StateChunk::sanitise (tree);
    }
}

TEST (StateChunk, TheStoredChordTravelsWithTheState)
{
    Tarnovex3AudioProcessor source;
    // Must be on before the save, since chords are written only while it is; the target gets no
    // such call and takes everything from the chunk.
    source.getTreeState().getParameter ("ChordMemory")->setValueNotifyingHost (1.0f);
    for (int note : { 60, 64, 67 })
        source.getTreeState().chordMemory.addNote (note, 100, 0);

    juce::MemoryBlock block;
    source.getStateInformation (block);

    Tarnovex3AudioProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    const auto& chord = target.getTreeState().chordMemory;
    EXPECT_EQ (chord.getNumNotes(), 3);
    for (int note : { 60, 64, 67 })
        EXPECT_TRUE (chord.isNoteHeld (note)) << note;
}
