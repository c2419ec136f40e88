/*
 * Tests the parameter tree of a complete processor: the embedded initial patch, the locks that
 * shield groups of parameters, the chord memory and the ids a patch may not set. Patch data is
 * built by hand as value trees and sent through the patch manager, then read back as display text
 * or normalised values. Lock flags are properties of the per-instance settings and reach the tree
 * through its listener, so a test changes the setting and not the parameters' lock state.
 */
#include "PluginProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "Resources/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace
{
class ValueTreeStateTest : public ::testing::Test
{
protected:
    std::string text (const char* id) { return tree.getTarnovexParameter (id)->getValueText().toStdString(); }

    // A patch "parameter_data" that sets every parameter of a group to its maximum.
    static juce::ValueTree patchSetting (const juce::StringArray& ids, float value)
    {
        // The value is written as a real value, not a normalised one. A number far above the
        // ranges, such as 1.0e6, ends at the top of each range, which reads back as a normalised
        // 1.0.
        juce::ValueTree data ("parameter_data");
        for (const auto& id : ids)
        {
            juce::ValueTree param ("PARAM");
            param.setProperty ("id", id, nullptr);
            param.setProperty ("value", value, nullptr);
            data.appendChild (param, nullptr);
        }
        return data;
    }

    juce::ValueTree& settings() { return processor.getPerInstanceSettings(); }

    Tarnovex3AudioProcessor processor;
    // A reference into processor, so it must stay declared after it.
    Tvx_ValueTreeState& tree = processor.getTreeState();
};

juce::ValueTree chordsOf (std::initializer_list<int> notes, const char* type = "key")
{
    // Notes are stored as given, in the given order and without a range check, so a test can also
    // build a damaged chord.
    juce::ValueTree chords ("chords");
    for (int note : notes)
    {
        juce::ValueTree key (type);
        key.setProperty ("note", note, nullptr);
        key.setProperty ("velocity", 100, nullptr);
        chords.appendChild (key, nullptr);
    }
    return chords;
}
}

TEST_F (ValueTreeStateTest, InitPatchIsEmbeddedAndPlayable)
{
    const auto& init = tree.getInitPatch();
    ASSERT_TRUE (init.isValid());
    EXPECT_TRUE (init.hasType ("patch"));
    for (const char* child : { "metadata", "parameter_data", "macro_data", "wavetable_data" })
        EXPECT_TRUE (init.getChildWithName (child).isValid()) << child;
    EXPECT_EQ (init.getChildWithName ("metadata").getProperty ("name").toString(), "Init");

    // The texts below are read from the live parameters, so the patch has to be loaded first; the
    // checks above only looked at its tree.
    processor.getPatchManager().loadPatchTree (init);

    // One plain sawtooth, open filter, full sustain, a sensible level, no effects.
    EXPECT_EQ (text ("Osc1Waveform"), "Sawtooth");
    EXPECT_EQ (text ("OscMix"), "100/  0");
    EXPECT_EQ (text ("NoiseMix"), "100/  0");
    EXPECT_EQ (text ("FilterFreq"), "16000");
    EXPECT_GE (std::stof (text ("FilterDrive")), 30.0f);
    EXPECT_EQ (text ("AmpSustain"), "100.0");
    EXPECT_EQ (text ("Function"), "Poly 8");
    EXPECT_GE (std::stof (text ("Volume")), -6.0f);
    EXPECT_LE (std::stof (text ("Volume")), 0.0f);
    EXPECT_EQ (text ("DelayState"), "Off");
    EXPECT_EQ (text ("ChorusLevel"), "Off");
    EXPECT_EQ (text ("ReverbState"), "Off");
    EXPECT_EQ (text ("Tempo"), "120");
    // Compared as a normalised value: 0.5 is the middle of the control's travel, so no bend is
    // applied.
    EXPECT_FLOAT_EQ (tree.getTarnovexParameter ("PitchBend")->getValue(), 0.5f);
}

TEST (EmbeddedResources, LookupByFileNameSkipsTextsThatDoNotParse)
{
    // The two arrays run in parallel: names[i] is the key handed to fetch, files[i] the file name
    // that is searched for. Two entries share the name "Init.xml", and only the second of them
    // holds readable text.
    const char* names[] = { "Other_xml", "Init_xml", "Init_xml2" };
    const char* files[] = { "Other.xml", "Init.xml", "Init.xml" };
    const char* broken = "garbage, not a patch";
    const char* good = "<patch><metadata name=\"x\"/></patch>";

    auto fetch = [&] (const char* name, int& size) -> const char*
    {
        const char* data = juce::String (name) == "Init_xml" ? broken : good;
        size = (int) std::strlen (data);
        return data;
    };

    const auto tree = EmbeddedResources::findXmlTree (names, files, 3, fetch, "Init.xml");
    ASSERT_TRUE (tree.isValid());
    EXPECT_TRUE (tree.hasType ("patch"));

    // With a count of 2 the search ends before the good entry, so the broken text is the only
    // match left and the result is an invalid tree.
    EXPECT_FALSE (EmbeddedResources::findXmlTree (names, files, 2, fetch, "Init.xml").isValid());
    EXPECT_FALSE (EmbeddedResources::findXmlTree ("NoSuchFile.xml").isValid());
    EXPECT_TRUE (EmbeddedResources::findXmlTree ("Init.xml").isValid());
}

TEST_F (ValueTreeStateTest, LockFlagsLockTheirWholeGroup)
{
    struct Case { const char* flag; const juce::StringArray* ids; };
    const Case cases[] = { { "delayLock", &ParameterIds::delayParameterIds }, { "chorusLock", &ParameterIds::chorusParameterIds },
                           { "reverbLock", &ParameterIds::reverbParameterIds }, { "arpLock", &ParameterIds::arpeggioParameterIds },
                           { "chordLock", &ParameterIds::chordParameterIds } };

    auto& patches = processor.getPatchManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flag);
        // The values in force before the lock are kept, since a locked parameter must hold
        // whatever it had and not fall back to a default.
        std::vector<float> before;
        for (const auto& id : *c.ids)
            before.push_back (tree.getParameter (id)->getValue());

        settings().setProperty (c.flag, true, nullptr);
        // First way in: a patch. The value would drive each parameter to 1.0 if the lock let it
        // through.
        patches.applyParameterData (patchSetting (*c.ids, 1.0e6f));
        for (int i = 0; i < c.ids->size(); ++i)
        {
            EXPECT_FLOAT_EQ (tree.getParameter ((*c.ids)[i])->getValue(), before[(size_t) i]) << (*c.ids)[i];
            // Second way in: a direct set, as a host or a control would make it. The lock has to
            // refuse this as well as the patch.
            tree.getParameter ((*c.ids)[i])->setValueNotifyingHost (0.77f);
            EXPECT_FLOAT_EQ (tree.getParameter ((*c.ids)[i])->getValue(), before[(size_t) i]) << (*c.ids)[i];
        }

        // The same patch is applied again after unlocking. Reaching 1.0 now shows that the lock
        // alone held the values back, and not a patch that had no effect.
        settings().setProperty (c.flag, false, nullptr);
        patches.applyParameterData (patchSetting (*c.ids, 1.0e6f));
        for (const auto& id : *c.ids)
            EXPECT_FLOAT_EQ (tree.getParameter (id)->getValue(), 1.0f) << id;
    }

    // "chordLock" was the last case and was cleared at its end, so the tree's own query must
    // agree.
    EXPECT_FALSE (tree.isChordLocked());
}

TEST (ValueTreeStateLocks, FlagsAlreadySetWhenAttachingAreNotApplied)
{
    Tarnovex3AudioProcessor processor;
    juce::ValueTree flags ("PerInstanceSettings");
    flags.setProperty ("delayLock", true, nullptr);

    auto& tree = processor.getTreeState();
    // The listener moves to a tree whose flag is already true. Attaching reports no property
    // change, so the lock stays open.
    tree.initListener (&flags);
    EXPECT_FALSE (tree.getTarnovexParameter ("DelayState")->isLocked());

    // A value tree reports a property only when its value changes. Setting true over true would be
    // silent, so the flag goes to false first and the second call is a real change.
    flags.setProperty ("delayLock", false, nullptr);
    flags.setProperty ("delayLock", true, nullptr);
    EXPECT_TRUE (tree.getTarnovexParameter ("DelayState")->isLocked());
    EXPECT_FALSE (tree.getTarnovexParameter ("ReverbState")->isLocked());

    // The listener goes back to the processor's own settings before the local flags tree goes out
    // of scope.
    tree.initListener (&processor.getPerInstanceSettings());
}

TEST_F (ValueTreeStateTest, LoadChordsFollowsTheLockAndBothForms)
{
    // Given as 64, 60, 67, so the order check below does not rest on the notes arriving sorted.
    tree.loadChords (chordsOf ({ 64, 60, 67 }));
    EXPECT_EQ (tree.chordMemory.getNumNotes(), 3);
    EXPECT_EQ (tree.getChordsTree().getNumChildren(), 3);
    EXPECT_EQ (tree.chordMemory.getOrder(), KeyboardDescriptor::pitchOrder); // "ArpeggioOrder" is "Pitch"

    // The older form: only the notes inside the "chord" child count.
    juce::ValueTree chord ("chord");
    for (int note : { 50, 53 })
        chord.appendChild (juce::ValueTree ("key", { { "note", note }, { "velocity", 90 } }), nullptr);
    // Both forms in one tree: a "chord" child with two notes and a loose key 70 beside it. Where a
    // "chord" child exists the loose key is ignored, leaving 50 and 53.
    juce::ValueTree mixed ("chords");
    mixed.appendChild (chord, nullptr);
    mixed.appendChild (juce::ValueTree ("key", { { "note", 70 }, { "velocity", 90 } }), nullptr);
    tree.loadChords (mixed);
    EXPECT_EQ (tree.chordMemory.getNumNotes(), 2);
    EXPECT_TRUE (tree.chordMemory.isNoteHeld (50));
    EXPECT_FALSE (tree.chordMemory.isNoteHeld (70));

    // Notes from a damaged file are skipped rather than trusted; the tree holds the
    // loaded chord alone, never merged with the one before.
    tree.loadChords (chordsOf ({ -1, 128, 1000, 61 }));
    EXPECT_EQ (tree.chordMemory.getNumNotes(), 1);
    EXPECT_EQ (tree.getChordsTree().getNumChildren(), 1);

    settings().setProperty ("chordLock", true, nullptr);
    EXPECT_TRUE (tree.isChordLocked());
    // While locked, both a new chord and a reset must leave note 61 in place.
    tree.loadChords (chordsOf ({ 40 }));
    tree.resetChordsUnlessLocked();
    EXPECT_TRUE (tree.chordMemory.isNoteHeld (61));
    EXPECT_FALSE (tree.chordMemory.isNoteHeld (40));

    settings().setProperty ("chordLock", false, nullptr);
    tree.resetChordsUnlessLocked();
    EXPECT_EQ (tree.chordMemory.getNumNotes(), 0);
    EXPECT_EQ (tree.getChordsTree().getNumChildren(), 0);
}

TEST_F (ValueTreeStateTest, PatchesDoNotSetPerformanceInputsOrNameOnlyIds)
{
    auto data = patchSetting ({ "PitchBend", "ModWheelInput", "EffectActive", "ModToPitch" }, 1.0f);
    // Both inputs keep their resting values although the patch asks for 1.0: the bend stays in the
    // middle and the wheel at zero.
    processor.getPatchManager().applyParameterData (data);
    EXPECT_FLOAT_EQ (tree.getParameter ("PitchBend")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (tree.getParameter ("ModWheelInput")->getValue(), 0.0f);
}
