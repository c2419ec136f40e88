/*
 * Renders MIDI through a whole Tarnovex3AudioProcessor and measures the samples that come out:
 * pitch, level, equality between renders, allocations and silence after a stop. Most tests go
 * through Player, which prepares a processor, collects notes at absolute sample positions and
 * hands each block its share of them. The order is to build a Player, set the parameters, queue
 * the notes and then render, since a note queued behind the current position is not played.
 * Renders that are compared with each other must match exactly, while pitch and level are checked
 * against tolerances.
 */
#include "PluginProcessor.h"
#include "../Engine/Voice/PitchMeter.h"

#include "AllocationCounter.h"
#include "SanitizerBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    // Equal temperament around A4: note 69 gives 440 Hz, and note 60 gives 440 * 2^(-9/12), about
    // 261.63 Hz.
    double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    // A processor prepared like a host would, fed MIDI at chosen absolute sample
    // positions and rendered in blocks of chosen sizes.
    struct Player
    {
        Tarnovex3AudioProcessor processor;
        double rate;
        int maxBlock;
        // Events stay here after they have been rendered, so moving position back would play them
        // a second time.
        juce::MidiBuffer pending; // absolute sample positions
        // Runs on across render calls, so a second call continues where the first one stopped.
        long long position = 0;

        Player (double sampleRate, int maxBlockSize) : rate (sampleRate), maxBlock (maxBlockSize)
        {
            processor.setPlayConfigDetails (0, 2, rate, maxBlock);
            processor.prepareToPlay (rate, maxBlock);
        }

        ~Player() { processor.releaseResources(); }

        // Takes the value in the parameter's own units and normalises it. The assertion returns
        // from this helper alone, so an unknown id marks the test as failed but the test body
        // carries on.
        void set (const char* id, float real)
        {
            auto* p = processor.getTreeState().getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }

        // Saw on oscillator 1, filter open, drive full, volume 0 dB, amplifier sustain
        // full, effects off.
        void referencePatch()
        {
            set ("FilterType", 0.0f);
            set ("FilterFreq", processor.getTreeState().getParameter ("FilterFreq")->getNormalisableRange().end);
            set ("FilterQ", processor.getTreeState().getParameter ("FilterQ")->getNormalisableRange().start);
            set ("FilterDrive", processor.getTreeState().getParameter ("FilterDrive")->getNormalisableRange().end);
            set ("Osc1Waveform", 1.0f);
            set ("OscMix", 0.0f);
            set ("NoiseMix", 0.0f);
            set ("Volume", 0.0f);
            set ("AmpAttack", processor.getTreeState().getParameter ("AmpAttack")->getNormalisableRange().start);
            set ("AmpSustain", processor.getTreeState().getParameter ("AmpSustain")->getNormalisableRange().end);
            set ("ChorusState", 0.0f);
            set ("DelayState", 0.0f);
            set ("ReverbState", 0.0f);
        }

        // The buffer keeps its events sorted by time, so notes may be queued in any order.
        // Positions are cast to int and must fit one.
        void noteOn (int note, long long at, int velocity = 100) { pending.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), (int) at); }
        void noteOff (int note, long long at) { pending.addEvent (juce::MidiMessage::noteOff (1, note), (int) at); }

        // Renders total samples in blocks following the pattern (repeated); returns left.
        std::vector<float> render (int total, const std::vector<int>& pattern, std::vector<float>* right = nullptr)
        {
            std::vector<float> left;
            size_t next = 0;
            for (int done = 0; done < total;)
            {
                // The pattern starts from its first entry on each call, must not be empty, and
                // needs sizes above zero or the loop would not advance. The last block is cut to
                // fit: 48000 samples in blocks of 512 are 93 full blocks and one of 384.
                const int n = std::min ({ pattern[next++ % pattern.size()], total - done, maxBlock });
                juce::AudioBuffer<float> buffer (2, n);
                juce::MidiBuffer midi;
                // Picks the events that fall inside this block and shifts them to block-relative
                // offsets. With blocks of 1024, an event at 2464 belongs to the block starting at
                // 2048 and lands at offset 416.
                midi.addEvents (pending, (int) position, n, (int) -position);
                processor.processBlock (buffer, midi);

                for (int i = 0; i < n; ++i)
                {
                    left.push_back (buffer.getSample (0, i));
                    if (right != nullptr)
                        right->push_back (buffer.getSample (1, i));
                }
                position += n;
                done += n;
            }
            return left;
        }
    };

    // Covers the half-open span from..to, which must hold at least one sample, because the sum is
    // divided by its length.
    double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double e = 0.0;
        for (size_t i = from; i < to; ++i)
            e += (double) x[i] * x[i];
        return std::sqrt (e / (double) (to - from));
    }
}

TEST (SynthRender, ANoteSoundsAtItsPitchThroughTheProcessor)
{
    // Under a sanitizer every fourth note and A4 (the ends and the middle of the range).
    const int step = tvxtest::underSanitizer ? 4 : 1;
    for (double rate : { 44100.0, 48000.0 })
    {
        for (int note = 24; note <= 108; ++note)
        {
            // With a step of 4 the notes are 24, 28 and so on up to 108. A4 is 45 above the start,
            // not a multiple of 4, so it needs its own exception.
            if ((note - 24) % step != 0 && note != 69)
                continue;
            // A new instance for each note keeps the tail of the previous note out of the
            // measurement.
            Player player (rate, 512);
            player.referencePatch();
            player.noteOn (note, 0);
            const auto left = player.render ((int) rate, { 512 });
            const double f = PitchMeter::measure (left, rate, noteFrequency (note), (size_t) (0.05 * rate));
            // In cents, so the allowance in Hz grows with the note: 1 cent is about 0.019 Hz at
            // note 24, and 0.1 cent is about 0.025 Hz at A4.
            const double tolerance = note == 69 ? 0.1 : 1.0;
            EXPECT_NEAR (PitchMeter::cents (f, noteFrequency (note)), 0.0, tolerance)
                << "note " << note << " at " << rate << " Hz: " << f << " Hz";
        }
    }
}

TEST (SynthRender, OutputLevelFollowsVolumeInDecibels)
{
    auto levelAt = [] (float volumeDb)
    {
        Player player (48000.0, 256);
        player.referencePatch();
        player.set ("Volume", volumeDb);
        player.noteOn (60, 0);
        const auto left = player.render (24000, { 256 });
        // Leaves out the first 4800 samples, 100 ms at 48 kHz, so that the onset does not weigh on
        // the level.
        return rms (left, 4800, left.size());
    };

    const double full = levelAt (0.0f);
    EXPECT_GT (full, 0.01);
    EXPECT_LT (full, 1.0);

    // Each level is taken relative to the 0 dB render, so the patch's absolute loudness cancels
    // out. For -6 dB the ratio should be about 0.501, and 0.05 dB of tolerance admits roughly
    // 0.498 to 0.504.
    for (float db : { -6.0f, -20.0f, -40.0f })
        EXPECT_NEAR (20.0 * std::log10 (levelAt (db) / full), (double) db, 0.05) << db << " dB";
}

TEST (SynthRender, TheInitPatchSoundsAtPitchAndLevel)
{
    Player player (48000.0, 512);
    const auto& init = player.processor.getTreeState().getInitPatch();
    ASSERT_TRUE (init.isValid());
    // The patch tree is loaded first and its parameter values are then applied from the
    // parameter_data child. The reference patch is not used here, so the sound is the init patch's
    // own.
    player.processor.getPatchManager().loadPatchTree (init);
    player.processor.getPatchManager().applyParameterData (init.getChildWithName ("parameter_data"));

    player.noteOn (60, 0);
    const auto left = player.render (96000, { 512 });

    for (float x : left)
        ASSERT_TRUE (std::isfinite (x));

    // The level comes from the second of the two seconds, when the onset is over; -30 dB is an RMS
    // of about 0.032. The peak below is taken over the whole render, onset included.
    const double level = rms (left, 48000, left.size());
    EXPECT_GT (20.0 * std::log10 (level), -30.0);
    float peak = 0.0f;
    for (float x : left)
        peak = std::max (peak, std::abs (x));
    EXPECT_LT (peak, 1.0f);

    const double f = PitchMeter::measure (left, 48000.0, noteFrequency (60), 48000 - 33600);
    EXPECT_NEAR (PitchMeter::cents (f, noteFrequency (60)), 0.0, 1.0) << f << " Hz";
}

TEST (SynthRender, TheSameInputGivesTheSameOutputWhateverTheBlockSizes)
{
    const std::vector<std::vector<int>> patterns { { 1024 }, { 1 }, { 31 }, { 32 }, { 33 }, { 441 }, { 1, 31, 33, 441, 1024, 7, 200 } };
    std::vector<float> reference;

    for (const auto& pattern : patterns)
    {
        Player player (44100.0, 1024);
        // Where the idle path takes over depends on where blocks begin (the rest of a
        // tail below its threshold becomes silence); IdlePath tests that part. Here the
        // rendering itself must not depend on the block sizes.
        player.processor.getSynth().setIdlePathEnabled (false);
        player.referencePatch();
        player.set ("AmpAttack", 0.01f);
        player.set ("AmpRelease", 0.05f);
        player.set ("Function", 3.0f); // polyphonic: each note on a note group of its own

        // A wave change band-limits its tables one step per host block; the comparison
        // starts once they are complete (65536 samples keep the 32-sample grid).
        player.render (65536, { 64 });
        // Nothing has been queued yet, so going back to zero replays no event; it only makes the
        // note positions below count from the start of the comparison.
        player.position = 0;
        // Notes on the 32-sample grid of the engine's control rate.
        player.noteOn (60, 0);
        // Sample 2464 falls at a different place in each pattern: offset 416 of the third block of
        // 1024, but offset 259 of the sixth block of 441.
        player.noteOn (64, 32 * 77);
        player.noteOff (60, 32 * 400);
        player.noteOn (67, 32 * 333);
        player.noteOff (64, 32 * 900);
        player.noteOff (67, 32 * 1000);
        std::vector<float> right;
        auto left = player.render (44100, pattern, &right);
        // The right channel follows the left in one vector, so a reported difference at index
        // 44100 or above is right-channel sample index - 44100.
        left.insert (left.end(), right.begin(), right.end());

        if (reference.empty())
        {
            // The first pattern, blocks of 1024, becomes the reference for the others. The energy
            // check keeps two silent renders from passing as equal.
            reference = left;
            double energy = 0.0;
            for (float x : reference)
                energy += (double) x * x;
            ASSERT_GT (energy, 1.0);
            continue;
        }

        ASSERT_EQ (left.size(), reference.size());
        // The size itself stands for "no difference", which lets the expectation print the first
        // departing index when there is one.
        size_t firstDifference = left.size();
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != reference[i])
            {
                firstDifference = i;
                break;
            }
        EXPECT_EQ (firstDifference, left.size()) << "pattern starting " << pattern[0] << " of " << pattern.size();
    }
}

// Preparing starts the engine over: the first render of a new instance and every
// later render of the same input are the same, also when the waveforms were just
// chosen and a note starts inside a block while others sound.
TEST (SynthRender, ANewInstanceRendersAsItWillEveryTimeAfter)
{
    // What runs on across blocks (LFOs, the tempo clocks, glides, the noise
    // generators, the random sequence, the chorus sweep, the reverb's modulation)
    // starts again when the host prepares the instance, so a render does not depend
    // on what played before it.
    struct Setting { const char* id; float real; };
    struct Case { const char* name; std::vector<Setting> settings; };
    const Case cases[] = {
        { "initial waveforms", {} },
        { "square and mixed", { { "Osc1Waveform", 2.0f }, { "OscMix", 40.0f } } },
        { "wavetable", { { "Osc1Waveform", 10.0f } } },
        { "free-running LFO scaled by the velocity's pitch amount", { { "VelocityPitchAmount", -5.18f } } },
        { "LFO locked to the envelope-repeat clock", { { "LFO1Sync", 2.0f }, { "LFOtoPitch", 2.0f } } },
        { "glide, which starts from the previous notes", { { "GlideTime", 1.73f } } },
        { "noise", { { "NoiseMix", 60.0f } } },
        { "random pan", { { "PanMode", 2.0f }, { "PanSpread", 73.0f } } },
        { "chorus and modulated reverb", { { "ChorusState", 1.0f }, { "ChorusLevel", 60.0f }, { "ReverbState", 1.0f },
                                           { "ReverbMix", 0.5f }, { "ReverbModDepth", 1.0f } } },
    };

    for (const auto& c : cases)
    {
        // One instance serves both renders of a case, and its parameters are set once, before the
        // first prepare. The first render is therefore that of a new instance and the second that
        // of a used one.
        Tarnovex3AudioProcessor processor;
        for (const auto& setting : c.settings)
        {
            auto* p = processor.getTreeState().getParameter (setting.id);
            ASSERT_NE (p, nullptr) << setting.id;
            p->setValueNotifyingHost (p->convertTo0to1 (setting.real));
        }

        // Every call prepares, plays the same 40 blocks (20480 samples) and releases. Only the
        // left channel is kept for the comparison.
        auto render = [&processor]
        {
            processor.setPlayConfigDetails (0, 2, 48000.0, 512);
            processor.prepareToPlay (48000.0, 512);
            std::vector<float> out;
            for (int block = 0; block < 40; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 512);
                buffer.clear();
                juce::MidiBuffer midi;
                if (block == 0)
                    for (int note : { 48, 55, 64 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
                // Sample 3 * 512 + 200 = 1736 of the render, while the three notes of the first
                // block are still held.
                if (block == 3)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 110), 200); // late in the block
                if (block == 20)
                    for (int note : { 48, 55, 64, 72 })
                        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                processor.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            }
            processor.releaseResources();
            return out;
        };

        const auto first = render();
        const auto second = render();
        ASSERT_EQ (first.size(), second.size());
        EXPECT_GT (rms (first, 0, first.size()), 0.01) << c.name;

        size_t firstDifference = first.size();
        // Compares bits, not values: 0.0 and -0.0 count as different here, although == would call
        // them equal.
        for (size_t i = 0; i < first.size() && firstDifference == first.size(); ++i)
            if (std::memcmp (&first[i], &second[i], sizeof (float)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, first.size()) << c.name;
    }
}

TEST (SynthRender, NothingAllocatesWhileNotesAndParametersChange)
{
    Player player (48000.0, 256);
    player.referencePatch();
    // Runs two blocks before counting starts, so work done on the first blocks is not charged to
    // the loop.
    player.render (512, { 256 });

    auto* cutoff = player.processor.getTreeState().getParameter ("FilterFreq");
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 90), 10);
        // From block 4 on this releases the key struck four blocks earlier: block 4 gives 48 + 24
        // % 24 = 48, the key of block 0. Blocks 0 to 3 release keys 68 to 71, which have not been
        // struck.
        midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 20) % 24), 100);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + block * 100), 50);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block * 3), 60);
        // Reserves room up front, so that events added to this buffer during processing need not
        // make it grow inside the counted part.
        midi.ensureSize (4096);

        // Created after the audio and MIDI buffers, whose own allocations must not count. The
        // parameter change and the block both fall inside the counted span.
        const AllocationCounter counter;
        cutoff->setValueNotifyingHost ((float) (block % 10) / 10.0f);
        player.processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "block " << block;
    }
}

TEST (SynthRender, AllNotesOffWithoutTailSilencesAtOnce)
{
    Player player (48000.0, 256);
    player.referencePatch();
    player.noteOn (60, 0);
    player.render (4800, { 256 });

    // The note never gets a note-off, so the silence that follows can only come from this call.
    player.processor.getSynth().allNotesOff (0, false);
    const auto after = player.render (1024, { 256 });

    // Only the decaying response of the output's decimator is left, not a release.
    for (size_t i = 256; i < after.size(); ++i)
        ASSERT_LT (std::abs (after[i]), 1.0e-4f) << i;
    EXPECT_LT (std::abs (after.back()), 1.0e-7f);
}

TEST (SynthRender, AMacroMoveReachesTheParametersItDrives)
{
    Player player (48000.0, 256);
    player.referencePatch();
    // Lets a block pass with the reference patch, where OscMix is 0, before the macro moves it.
    player.render (256, { 256 });

    auto* macro = player.processor.getTreeState().getMacro (0);
    ASSERT_NE (macro, nullptr);
    macro->addMapping ("OscMix");
    macro->setMappingAmount ("OscMix", 1.0f);
    macro->setValueNotifyingHost (1.0f);
    // The engine's settings are read after a rendered block, not straight after the macro moves.
    // With a mapping amount of 1 the full macro takes OscMix from 0 to 100, and returning the
    // macro to 0 brings it back to 0.
    player.render (256, { 256 });

    const auto& engine = player.processor.getSynth().getEngineVoice();
    EXPECT_EQ (engine.getOscillatorSettings().oscMix, 100);

    macro->setValueNotifyingHost (0.0f);
    player.render (256, { 256 });
    EXPECT_EQ (engine.getOscillatorSettings().oscMix, 0);
}
