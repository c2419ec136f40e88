#include "BlockMidi.h"
#include "HostedFormats.h"
#include "HostedSettings.h"
#include "PluginHost.h"
#include "ProgramSlots.h"

#include "../support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

// What a patch holds is what plays, heard through the built plug-in: the chord a patch
// or a host state stores, or one learnt from the keys, plays from one key; a note
// played after a program change sounds with the new patch, whenever the change came,
// and is not cut by the load; offline renders of program changes repeat exactly.
//
// The patches are the factory chord patch "House Minor Seven" (C4 plays C, E-flat, G,
// B-flat) and two copies of it: one without its chord (a lone key plays itself) and one
// set to C major, which moves the chord's notes into that scale. Program changes 0, 1
// and 2 select them.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    constexpr int housePatch = 0, noChordPatch = 1, cMajorPatch = 2;
    const char* const patchNames[] = { "House Minor Seven", "House Without Chord", "House In C Major" };

    // The three patches in the instance's factory folder, assigned to programs 0 to 2,
    // with Init beside them.
    void writePatchesAndSlots()
    {
        const juce::File factory (TVX_FACTORY_PATCH_DIR);
        varnek::getFactoryPatchFolder().createDirectory();
        factory.getChildFile ("Init.xml").copyFileTo (varnek::getFactoryPatchFolder().getChildFile ("Init.xml"));

        const auto house = juce::parseXML (factory.getChildFile ("House Minor Seven.xml"));
        ASSERT_NE (house, nullptr);

        juce::OwnedArray<juce::XmlElement> patches;
        for (int program : { housePatch, noChordPatch, cMajorPatch })
        {
            auto* patch = patches.add (new juce::XmlElement (*house));
            patch->getChildByName ("metadata")->setAttribute ("name", patchNames[program]);
            if (program == noChordPatch)
                patch->removeChildElement (patch->getChildByName ("chords"), true);
            if (program == cMajorPatch)
                for (auto* parameter : patch->getChildByName ("parameter_data")->getChildIterator())
                    if (parameter->getStringAttribute ("id") == "ChordKey")
                        parameter->setAttribute ("value", "1.0"); // "C Major"
        }

        ASSERT_TRUE (tvxhost::assignProgramSlots ({ patches.begin(), patches.size() }));
    }

    double frequencyOf (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

    // Magnitude of the component at f in a Hann-windowed stretch of the left channel.
    double magnitudeAt (const juce::AudioBuffer<float>& audio, int start, int length, double f)
    {
        const double pi = 3.14159265358979323846;
        const auto* x = audio.getReadPointer (0);
        std::complex<double> sum;
        for (int n = 0; n < length && start + n < audio.getNumSamples(); ++n)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * n / length);
            sum += w * (double) x[start + n] * std::polar (1.0, -2.0 * pi * f * n / sampleRate);
        }
        return std::abs (sum);
    }

    // The pitch classes (0 = C) whose keys from G3 to D#5 sound in the stretch: those
    // within 20 dB of the strongest. The keys played stay in that range, so the
    // overtones that fall into it (octaves of the notes) name no other class.
    std::set<int> pitchClasses (const juce::AudioBuffer<float>& audio, int start, int length = 8192)
    {
        std::vector<double> m;
        for (int key = 55; key <= 75; ++key)
            m.push_back (magnitudeAt (audio, start, length, frequencyOf (key)));

        const double strongest = *std::max_element (m.begin(), m.end());
        std::set<int> classes;
        for (int key = 55; key <= 75; ++key)
            if (strongest > 0.0 && m[(size_t) (key - 55)] > 0.1 * strongest)
                classes.insert (key % 12);
        return classes;
    }

    std::string describe (const std::set<int>& classes)
    {
        static const char* names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
        std::string text;
        for (int c : classes)
            text += std::string (text.empty() ? "" : " ") + names[c];
        return "{" + text + "}";
    }

    double rms (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        double sum = 0.0;
        const auto* x = audio.getReadPointer (0);
        for (int i = start; i < start + length && i < audio.getNumSamples(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / length);
    }

    // The name of the patch the instance holds, from the state a host saves: the
    // plug-in's own state (XML in the framework's binary framing) travels inside the
    // format's state as the framework's base64 text. The plug-in takes a state under
    // the lock its loads hold, so this is the name of a finished load.
    juce::String loadedPatchName (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        const auto* bytes = static_cast<const char*> (hostState.getData());
        const auto size = hostState.getSize();
        const auto isBase64 = [] (char ch) { return juce::CharacterFunctions::isLetterOrDigit (ch) || ch == '.' || ch == '+'; };
        const char magic[] = "VC2!";

        for (size_t start = 0, end = 0; start < size; start = end + 1)
        {
            for (end = start; end < size && isBase64 (bytes[end]);)
                ++end;

            // The text is the byte count, a dot and the bytes: a count that the text
            // cannot hold is no such text.
            const juce::String token (bytes + start, end - start);
            juce::MemoryBlock decoded;
            if (token.length() < 16 || token.upToFirstOccurrenceOf (".", false, false).getLargeIntValue() > token.length()
                || ! decoded.fromBase64Encoding (token))
                continue;

            const auto* first = static_cast<const char*> (decoded.getData());
            const auto* last = first + decoded.getSize();
            if (const auto* framed = std::search (first, last, magic, magic + 4); framed != last)
                if (const auto xml = juce::AudioProcessor::getXmlFromBinary (framed, (int) (last - framed)))
                    if (const auto* metadata = xml->getChildByName ("metadata"))
                        return metadata->getStringAttribute ("name");
        }
        return {};
    }

    // In real time the plug-in holds the notes that follow a program change while its
    // message thread loads the patch, for at most half a second of audio; then they
    // play with what is in. A machine slowed down (the sanitizers, tests side by side)
    // can take longer than that for a load: a real-time play that is to hear the new
    // patch stops its audio `after` seconds into the wait, well inside that bound,
    // until the patch named is in, as a host's audio would stall.
    struct LoadWait
    {
        double at = -1.0; // seconds into the play; negative: no wait
        juce::String patch;
        static constexpr double after = 0.1;
        static constexpr int timeoutMs = 120000;
    };

    // Plays the sequence (times in seconds) for `seconds`, from the instance as it is.
    // In real time the blocks come no faster than a sound card asks for them, and
    // the plug-in's message thread loads patches meanwhile; offline they come as
    // fast as they render.
    juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& sequence,
                                   double seconds, bool realTime, const LoadWait& wait = {})
    {
        // Whole blocks: JUCE's LV2 wrapper takes the garbage of a longer block after a
        // shorter one for input.
        const int total = blockSize * (int) std::ceil (seconds * sampleRate / blockSize);
        juce::AudioBuffer<float> out (2, total), block (2, blockSize);
        juce::MidiBuffer midi;
        int nextEvent = 0;

        plugin.setNonRealtime (! realTime);
        auto started = std::chrono::steady_clock::now();
        bool waited = ! realTime || wait.at < 0.0;

        for (int pos = 0; pos < total; pos += blockSize)
        {
            if (! waited && pos / sampleRate >= wait.at)
            {
                waited = true;
                const auto stalled = std::chrono::steady_clock::now();
                const bool loaded = tvxtest::pumpMessagesUntil ([&]
                {
                    if (loadedPatchName (plugin) == wait.patch)
                        return true;
                    tvxtest::pumpMessagesFor (20);
                    return false;
                }, LoadWait::timeoutMs);
                if (! loaded)
                {
                    ADD_FAILURE() << "\"" << wait.patch << "\" was not loaded within " << LoadWait::timeoutMs / 1000 << " s";
                    return out;
                }
                // The sound card's clock goes on from where the audio stopped.
                started += std::chrono::steady_clock::now() - stalled;
            }

            const int n = juce::jmin (blockSize, total - pos);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            view.clear();
            midi.clear();
            tvxhost::collectBlockMidi (sequence, nextEvent, pos, n, sampleRate, midi);
            plugin.processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (view.getSample (c, i)))
                    {
                        ADD_FAILURE() << "not a number at " << (pos + i) / sampleRate << " s";
                        return out;
                    }
                out.copyFrom (c, pos, view, c, 0, n);
            }

            if (realTime)
                std::this_thread::sleep_until (started + std::chrono::duration<double> ((pos + n) / sampleRate));
        }
        return out;
    }

    // A new instance, prepared after the host state is restored into it when one is given.
    std::unique_ptr<juce::AudioPluginInstance> makeInstance (const tvxtest::FormatCase& format,
                                                             const juce::MemoryBlock* state = nullptr)
    {
        auto loaded = tvxhost::loadPlugin (format.format, format.location, sampleRate, blockSize);
        if (loaded.instance == nullptr)
        {
            ADD_FAILURE() << loaded.error.toStdString();
            return nullptr;
        }
        if (state != nullptr)
            loaded.instance->setStateInformation (state->getData(), (int) state->getSize());
        loaded.instance->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        loaded.instance->prepareToPlay (sampleRate, blockSize);
        return std::move (loaded.instance);
    }

    // Selects a program offline: the plug-in has loaded the patch when the block returns.
    void selectProgram (juce::AudioPluginInstance& plugin, int program)
    {
        juce::MidiMessageSequence change;
        change.addEvent (juce::MidiMessage::programChange (1, program), 0.0);
        play (plugin, change, 0.1, false);
    }

    // One key held for `length` seconds from `start`, with velocity 100.
    juce::MidiMessageSequence key (int note, double start, double length)
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), start);
        sequence.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
        sequence.updateMatchedPairs();
        return sequence;
    }

    const std::set<int> cMinorSeventh { 0, 3, 7, 10 };
    const std::set<int> cAlone { 0 };
}

class HostedChordsAndProgramChanges : public ::testing::TestWithParam<tvxtest::FormatCase>
{
protected:
    void SetUp() override { writePatchesAndSlots(); }

    void TearDown() override { tvxhost::clearProgramSlots(); }

    // A lone key's pitch classes, 0.2 s into the note.
    std::set<int> lonePitchClasses (juce::AudioPluginInstance& plugin, int note)
    {
        const auto audio = play (plugin, key (note, 0.05, 0.6), 0.7, false);
        return pitchClasses (audio, (int) (0.25 * sampleRate));
    }
};

TEST_P (HostedChordsAndProgramChanges, StoredAndLearntChordsPlayFromOneKeyAndALoadWithoutAChordClearsIt)
{
    struct Case
    {
        const char* how;
        int note;
        std::set<int> expected;
    };

    // Each case's instance comes from the case's own steps; the state of the first
    // instance is what the host restores.
    auto first = makeInstance (GetParam());
    ASSERT_NE (first, nullptr);
    selectProgram (*first, housePatch);
    EXPECT_EQ (lonePitchClasses (*first, 60), cMinorSeventh) << "patch load, C4";

    // The same key moved into C major: C#4's chord C#, E, G#, B becomes C, E, G, B.
    selectProgram (*first, cMajorPatch);
    EXPECT_EQ (lonePitchClasses (*first, 61), (std::set<int> { 0, 4, 7, 11 })) << "patch load in C major, C#4";

    selectProgram (*first, housePatch);
    juce::MemoryBlock houseState;
    first->getStateInformation (houseState);

    // A load of a patch with no chord leaves none behind.
    selectProgram (*first, noChordPatch);
    EXPECT_EQ (lonePitchClasses (*first, 60), cAlone) << "load of a patch with no chord";

    // A host state restored into a new instance.
    {
        auto restored = makeInstance (GetParam(), &houseState);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (lonePitchClasses (*restored, 60), cMinorSeventh) << "host state restore";
    }

    // Learnt live: C, E and G held while "ChordMemory" goes on, then D4 alone plays
    // D, F#, A; a state saved afterwards carries the learnt chord.
    {
        auto live = makeInstance (GetParam());
        ASSERT_NE (live, nullptr);
        selectProgram (*live, noChordPatch);
        ASSERT_TRUE (tvxtest::applySettings (*live, { { "ChordMemory", "Off" } }));
        play (*live, {}, 0.05, false);

        juce::MidiMessageSequence held;
        for (int note : { 60, 64, 67 })
            held.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0.0);
        play (*live, held, 0.1, false);
        ASSERT_TRUE (tvxtest::applySettings (*live, { { "ChordMemory", "On" } }));
        juce::MidiMessageSequence released;
        for (int note : { 60, 64, 67 })
            released.addEvent (juce::MidiMessage::noteOff (1, note), 0.05);
        play (*live, released, 1.0, false);

        EXPECT_EQ (lonePitchClasses (*live, 62), (std::set<int> { 2, 6, 9 })) << "live learn, D4";

        // The learnt chord reaches the chord memory on the plug-in's message thread.
        std::set<int> fromState;
        for (int attempt = 0; attempt < 40 && fromState != std::set<int> { 2, 6, 9 }; ++attempt)
        {
            tvxtest::pumpMessagesFor (50);
            juce::MemoryBlock learntState;
            live->getStateInformation (learntState);
            auto again = makeInstance (GetParam(), &learntState);
            ASSERT_NE (again, nullptr);
            fromState = lonePitchClasses (*again, 62);
        }
        EXPECT_EQ (fromState, (std::set<int> { 2, 6, 9 })) << "live learn, restored from the host state";
    }
}

// A program change from the patch without a chord to the chord patch, at the note's
// own sample or shortly before it: the note plays the chord (the new patch), and it is
// not cut: it holds its level as the same note does with the patch loaded long before.
// In real time the audio runs on while the load does, and waits for the load only
// where a slow machine would otherwise outrun the plug-in's bound (LoadWait).
TEST_P (HostedChordsAndProgramChanges, ANoteAfterAProgramChangePlaysTheNewPatchAndIsNotCut)
{
    struct Case
    {
        const char* name;
        double before; // seconds from the program change to the note
    };
    const Case cases[] = {
        { "at the note's sample", 0.0 },
        { "one block before", blockSize / sampleRate },
        { "5 ms before", 0.005 },
        { "100 ms before", 0.1 },
    };

    constexpr double noteStart = 0.3, noteLength = 1.0;
    const int sustainStart = (int) ((noteStart + 0.5) * sampleRate), sustainLength = (int) (0.4 * sampleRate);

    auto reference = makeInstance (GetParam());
    ASSERT_NE (reference, nullptr);
    selectProgram (*reference, housePatch);
    const auto referenceAudio = play (*reference, key (60, noteStart, noteLength), 1.6, false);
    const double referenceLevel = rms (referenceAudio, sustainStart, sustainLength);
    ASSERT_GT (referenceLevel, 1.0e-3);

    for (const bool realTime : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (realTime ? "real time, " : "offline, ") + c.name);

            auto plugin = makeInstance (GetParam());
            ASSERT_NE (plugin, nullptr);
            selectProgram (*plugin, noChordPatch);

            const double change = noteStart - c.before;
            auto sequence = key (60, noteStart, noteLength);
            sequence.addEvent (juce::MidiMessage::programChange (1, housePatch), change);
            sequence.sort();

            const auto audio = play (*plugin, sequence, 1.6, realTime, { change + LoadWait::after, patchNames[housePatch] });
            EXPECT_EQ (pitchClasses (audio, (int) ((noteStart + 0.2) * sampleRate)), cMinorSeventh)
                << describe (pitchClasses (audio, (int) ((noteStart + 0.2) * sampleRate)));
            EXPECT_GT (rms (audio, sustainStart, sustainLength), 0.7 * referenceLevel) << "the note was cut";
        }
}

// 128 program changes, each 0.1 s before a note, rendered offline twice into new
// instances: the two renders are the same to the bit.
TEST_P (HostedChordsAndProgramChanges, OfflineRendersOfProgramChangesRepeatToTheBit)
{
    juce::MidiMessageSequence sequence;
    for (int i = 0; i < 128; ++i)
    {
        const double t = 0.05 + 0.2 * i;
        sequence.addEvent (juce::MidiMessage::programChange (1, i % 3), t);
        sequence.addEvent (juce::MidiMessage::noteOn (1, 55 + (i * 5) % 17, (juce::uint8) 100), t + 0.1);
        sequence.addEvent (juce::MidiMessage::noteOff (1, 55 + (i * 5) % 17), t + 0.18);
    }
    sequence.updateMatchedPairs();
    const double seconds = sequence.getEndTime() + 0.5;

    auto render = [&]
    {
        auto plugin = makeInstance (GetParam());
        return plugin != nullptr ? play (*plugin, sequence, seconds, false) : juce::AudioBuffer<float>();
    };

    const auto first = render();
    const auto second = render();
    ASSERT_EQ (first.getNumSamples(), second.getNumSamples());
    ASSERT_GT (first.getMagnitude (0, 0, first.getNumSamples()), 0.01f);

    for (int c = 0; c < 2; ++c)
    {
        const auto* a = first.getReadPointer (c);
        const auto* b = second.getReadPointer (c);
        int firstDifference = -1;
        for (int i = 0; i < first.getNumSamples() && firstDifference < 0; ++i)
            if (std::memcmp (a + i, b + i, sizeof (float)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, -1) << "channel " << c << " differs from sample " << firstDifference
                                        << " (" << firstDifference / sampleRate << " s)";
    }
}

// A note sounding when a program change arrives is released (the load ends what
// sounds) without a click: around the change the signal's second difference stays
// within what the held note shows by itself.
TEST_P (HostedChordsAndProgramChanges, ANoteSoundingAtAProgramChangeIsReleasedWithoutAClick)
{
    for (const bool realTime : { true, false })
    {
        SCOPED_TRACE (realTime ? "real time" : "offline");
        auto plugin = makeInstance (GetParam());
        ASSERT_NE (plugin, nullptr);
        selectProgram (*plugin, housePatch);

        auto sequence = key (60, 0.1, 1.5);
        sequence.addEvent (juce::MidiMessage::programChange (1, noChordPatch), 0.8);
        sequence.sort();
        const auto audio = play (*plugin, sequence, 2.0, realTime);

        auto sharpest = [&] (double from, double to)
        {
            double worst = 0.0;
            for (int i = (int) (from * sampleRate) + 2; i < (int) (to * sampleRate); ++i)
                worst = std::max (worst, (double) std::abs (audio.getSample (0, i) - 2.0f * audio.getSample (0, i - 1)
                                                            + audio.getSample (0, i - 2)));
            return worst;
        };

        const double held = sharpest (0.4, 0.78);
        ASSERT_GT (held, 0.0);
        EXPECT_LT (sharpest (0.78, 1.4), 2.0 * held);
        EXPECT_LT (rms (audio, (int) (1.5 * sampleRate), 4800), 0.1 * rms (audio, (int) (0.4 * sampleRate), 4800))
            << "the note was not released";
    }
}

// The reverb still ringing after a note when a program change loads a patch is
// cleared by the load: it fades out rather than stopping dead. Against the same
// play without the change, what the load takes away starts at nothing and grows:
// in its first millisecond it is a small part of the tail (stopped dead, it is the
// whole tail at once), and soon the tail is gone.
TEST_P (HostedChordsAndProgramChanges, AReverbTailRingingAtAProgramChangeFadesOut)
{
    constexpr double change = 0.8, end = 1.4;
    const auto sequence = key (60, 0.1, 0.4);

    for (const bool realTime : { true, false })
    {
        SCOPED_TRACE (realTime ? "real time" : "offline");
        auto unchanged = makeInstance (GetParam());
        auto plugin = makeInstance (GetParam());
        ASSERT_TRUE (unchanged != nullptr && plugin != nullptr);
        selectProgram (*unchanged, housePatch);
        selectProgram (*plugin, housePatch);

        auto withChange = sequence;
        withChange.addEvent (juce::MidiMessage::programChange (1, noChordPatch), change);
        withChange.sort();
        const auto reference = play (*unchanged, sequence, end, realTime);
        auto audio = play (*plugin, withChange, end, realTime, { change + 0.01, patchNames[noChordPatch] });

        const int changeSample = (int) (change * sampleRate);
        const double ringing = rms (audio, changeSample - 2400, 2400);
        ASSERT_GT (ringing, 1.0e-4) << "the tail rings at the change";
        EXPECT_LT (rms (audio, (int) (1.2 * sampleRate), 4800), 0.05 * ringing) << "the load did not clear the tail";

        // What the load took away, from where it began.
        audio.addFrom (0, 0, reference, 0, 0, audio.getNumSamples(), -1.0f);
        int taken = 0;
        while (taken < audio.getNumSamples() && std::abs (audio.getSample (0, taken)) < 1.0e-6f)
            ++taken;
        ASSERT_LT (taken, audio.getNumSamples()) << "the load changed nothing";
        EXPECT_GE (taken, changeSample - blockSize) << "the play changed before the program change";
        EXPECT_LT (rms (audio, taken, 48), 0.25 * ringing) << "the tail stopped dead";
    }
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedChordsAndProgramChanges);
