/*
 * Builds the benchmark's workloads by joining parameter settings from shared blocks with functions
 * that make the notes to play. The blocks are added end to end, so one identifier can occur twice
 * in a list, and the later entry is the one meant to hold. The note functions run only when a
 * caller asks for a number of seconds. They compute keys, times and velocities from counters
 * alone, so the same length gives the same sequence. Sequences that hold notes have their note-ons
 * and note-offs linked before they are returned.
 */
#include "Workloads.h"

namespace tvxbench
{
namespace
{
    using Settings = std::vector<Setting>;

    // Appends b to a copy of a, so the shared blocks stay as they are. Order is kept and
    // duplicates are not merged: fullVoice + wavetables holds LFOtoPitch twice, first 0.15, then
    // 0.3.
    Settings operator+ (Settings a, const Settings& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // Every effect on, at settings a user would keep: the idle workload measures
    // what the chain costs when nothing plays.
    const Settings allEffects {
        { "ChorusState", "On" }, { "ChorusLevel", "40" }, { "ChorusMode", "2" },
        { "ChorusRate", "0.6" }, { "ChorusDepth", "1.2" },
        { "DelayState", "On" }, { "DelayMixLeft", "30" }, { "DelayMixRight", "30" },
        { "DelayFeedbackLeft", "40" }, { "DelayFeedbackRight", "40" },
        { "DelayLengthLeft", "375" }, { "DelayLengthRight", "500" },
        { "ReverbState", "On" }, { "ReverbMix", "0.3" }, { "ReverbSize", "1.2" },
        { "ReverbDecay", "0.6" }, { "ReverbDamping", "0.2" },
    };

    // Two oscillators, noise, a 2-pole filter with its envelope, both LFOs (one on
    // pitch and filter, mixed with the other).
    const Settings fullVoice {
        { "Osc1Waveform", "Sawtooth" }, { "Osc2Waveform", "Square" }, { "Osc2Detune", "7" },
        { "OscMix", "50" }, { "NoiseMix", "20" }, { "NoiseType", "White" }, { "RingModulation", "Off" },
        { "FilterType", "LP 2 Pole" }, { "FilterFreq", "1800" }, { "FilterQ", "0.35" },
        { "EnvToFilter", "40" }, { "FilterAttack", "0.005" }, { "FilterDecay", "0.4" },
        { "FilterSustain", "30" }, { "FilterRelease", "0.3" },
        { "AmpAttack", "0.003" }, { "AmpDecay", "0.5" }, { "AmpSustain", "80" }, { "AmpRelease", "0.25" },
        { "LFO1Waveform", "Triangle" }, { "LFO1Rate", "5.5" }, { "LFO2Waveform", "Sawtooth" }, { "LFO2Rate", "0.8" },
        { "LFOtoPitch", "0.15" }, { "LFOtoPitchSource", "50" }, { "LFOtoFilter", "20" }, { "LFOtoFilterSource", "50" },
        { "UnisonDetune", "15" }, { "UnisonSpread", "60" }, { "Volume", "-12" },
    };

    // Both oscillators on wavetables, their table positions swept by the LFOs, and
    // vibrato.
    const Settings wavetables {
        { "Osc1Waveform", "Wavetable (WT)" }, { "Osc2Waveform", "Wavetable (WT)" },
        { "Osc1WavetablePosition", "64" }, { "Osc2WavetablePosition", "128" },
        { "LFOToTable1Position", "60" }, { "LFOToTable1Source", "LFO 1" },
        { "LFOToTable2Position", "-40" }, { "LFOToTable2Source", "LFO 2" },
        { "LFOtoPitch", "0.3" },
    };

    // Both values are the parameters' choice texts, not numbers. Notes times unison gives the
    // voice count: "Poly 16" with "Poly 8Vc" is 16 x 8 = 128.
    Settings voiceLayout (const char* function, const char* unison)
    {
        return { { "Function", function }, { "UnisonMode", unison } };
    }

    // Callers may add notes in any order, because addEvent inserts by time. Velocity has to stay
    // within 1 to 127: a note-on with velocity 0 counts as a note-off in MIDI.
    void addNote (juce::MidiMessageSequence& seq, int key, double start, double length, int velocity)
    {
        // The cast picks JUCE's overload for velocities 0 to 127; the other one takes a float from
        // 0 to 1.
        seq.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), start);
        seq.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
    }

    // The same keys struck together every `period` seconds and held for `gate`.
    std::function<juce::MidiMessageSequence (double)> restruck (std::vector<int> keys, double period, double gate)
    {
        // Captured by value, since the function is called after restruck() has returned.
        return [keys, period, gate] (double seconds)
        {
            juce::MidiMessageSequence seq;
            int strike = 0;
            // A strike is added only if its whole gate fits: 10 s with period 2 and gate 1.8 gives
            // strikes at 0, 2, 4, 6 and 8. The 1.0e-9 keeps rounding in the summed t from dropping
            // the last one. Velocities vary from 70 to 119: strike 1, key index 2 gives 70 + (7 +
            // 26) % 50 = 103.
            for (double t = 0.0; t + gate <= seconds + 1.0e-9; t += period, ++strike)
                for (size_t i = 0; i < keys.size(); ++i)
                    addNote (seq, keys[i], t, gate, 70 + (int) ((strike * 7 + (int) i * 13) % 50));
            // JUCE links a note-on to its note-off only here; until then a lookup of the matching
            // key-up finds nothing.
            seq.updateMatchedPairs();
            return seq;
        };
    }

    // Keys held from the start to the end.
    std::function<juce::MidiMessageSequence (double)> held (std::vector<int> keys)
    {
        return [keys] (double seconds)
        {
            juce::MidiMessageSequence seq;
            // The release comes 50 ms before the end, so the note-offs still fall inside the run:
            // at 1.95 for 2 s. There is no check that the notes fit, so seconds must be more than
            // 0.05.
            for (size_t i = 0; i < keys.size(); ++i)
                addNote (seq, keys[i], 0.0, seconds - 0.05, 100);
            seq.updateMatchedPairs();
            return seq;
        };
    }

    // A new note every 1/16 s, each held 2 s: 32 notes overlap once it runs.
    juce::MidiMessageSequence overlapping (double seconds)
    {
        juce::MidiMessageSequence seq;
        const double step = 1.0 / 16.0, length = 2.0;
        int i = 0;
        // 7 and 48 share no factor, so a key comes back only after 48 steps, which is 3 s, a
        // second after its release. No key is struck while it is still held. Velocities stay
        // within 64 to 123.
        for (double t = 0.0; t + length <= seconds + 1.0e-9; t += step, ++i)
            addNote (seq, 36 + (i * 7) % 48, t, length, 64 + (i * 11) % 60);
        seq.updateMatchedPairs();
        return seq;
    }

    // Triads stacked over three octaves, a new chord every second, for the arpeggiator.
    juce::MidiMessageSequence stackedChords (double seconds)
    {
        static const int roots[] = { 48, 45, 41, 43 };
        juce::MidiMessageSequence seq;
        int c = 0;
        // The 50 ms between release and next chord matter because neighbouring chords share keys:
        // 48 and 52 are in both of the first two.
        for (double t = 0.0; t + 0.95 <= seconds + 1.0e-9; t += 1.0, ++c)
        {
            const int root = roots[c % 4];
            // Only the second root, 45, gets a minor third, which makes the cycle C major, A
            // minor, F major, G major.
            const bool minor = (c % 4) == 1;
            // Nine keys a chord; for root 45 they are 45, 48, 52, then 57, 60, 64, then 69, 72,
            // 76.
            for (int octave = 0; octave < 3; ++octave)
                for (int interval : { 0, minor ? 3 : 4, 7 })
                    addNote (seq, root + 12 * octave + interval, t, 0.95, 96);
        }
        seq.updateMatchedPairs();
        return seq;
    }

    // A factory patch's settings as the bank's sources write them (from the bank's
    // render list), the parameters that decide others' ranges first. Empty when the
    // list or the patch is missing.
    Settings factoryPatch (const juce::String& name)
    {
        juce::StringArray lines;
        juce::File (TVX_FACTORY_RENDER_LIST).readLines (lines);

        for (const auto& line : lines)
        {
            juce::StringArray fields;
            fields.addTokens (line, "|", "");
            // The name must match exactly, case included. The first matching line wins, and lines
            // without exactly six fields are passed over.
            if (fields.size() != 6 || fields[0] != name)
                continue;

            juce::StringArray pairs;
            pairs.addTokens (fields[5], ";", "");
            // A doubled separator would otherwise become a setting with no identifier.
            pairs.removeEmptyStrings();

            Settings modes, others;
            for (const auto& pair : pairs)
            {
                // Splits at the first "=", so a value may contain further ones. A pair without any
                // becomes an identifier with empty text.
                const Setting setting { pair.upToFirstOccurrenceOf ("=", false, false), pair.fromFirstOccurrenceOf ("=", false, false) };
                const bool mode = setting.identifier == "FilterType" || setting.identifier == "AuxModDestination"
                                  || setting.identifier.endsWith ("Dest");
                (mode ? modes : others).push_back (setting);
            }
            // Each group keeps the order of the list: FilterQ, FilterType, FilterFreq comes out as
            // FilterType, FilterQ, FilterFreq.
            return modes + others;
        }
        return {};
    }

    // A program change every 250 ms, alternating between programs 0 and 1, with a
    // four-note chord struck on the change's own sample and held 200 ms: the notes
    // wait for each patch while it loads.
    juce::MidiMessageSequence programChanges (double seconds)
    {
        static const int roots[] = { 48, 53, 55, 50 };
        juce::MidiMessageSequence seq;
        int c = 0;
        for (double t = 0.0; t + 0.2 <= seconds + 1.0e-9; t += 0.25, ++c)
        {
            // Added before the chord on purpose: at equal times addEvent puts the newer event
            // last, so the program change stays ahead of its notes.
            seq.addEvent (juce::MidiMessage::programChange (1, c % 2), t);
            for (int interval : { 0, 7, 12, 16 })
                addNote (seq, roots[c % 4] + interval, t, 0.2, 90);
        }
        seq.updateMatchedPairs();
        return seq;
    }

    // makeVoiceFitWorkloads() takes its keys from the front, so the order decides which keys the
    // smaller points hold, and there must be at least 16.
    const std::vector<int> sixteenKeys { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71, 72, 74, 76, 79, 83, 86 };
    const std::vector<int> eightKeys { 48, 52, 55, 59, 62, 65, 69, 72 };
}

// The braces fill only the leading fields. The rest keep their defaults unless set through
// w.back(), which must happen before the next push_back.
std::vector<Workload> makeWorkloads()
{
    std::vector<Workload> w;

    w.push_back ({ "idle-fx", "no notes, chorus, echo and reverb on", fullVoice + allEffects,
                   [] (double) { return juce::MidiMessageSequence(); } });
    w.back().comparable = true;

    w.push_back ({ "one-voice", "one note, re-struck every 2 s", fullVoice + voiceLayout ("Mono", "Off"),
                   restruck ({ 57 }, 2.0, 1.8) });
    w.back().comparable = true;

    w.push_back ({ "chord-8", "8-note chord, re-struck every 2 s", fullVoice + voiceLayout ("Poly 8", "Off"),
                   restruck (eightKeys, 2.0, 1.8) });
    w.back().comparable = true;

    w.push_back ({ "overlap-32", "a note every 1/16 s held 2 s: 32 overlapping (ours: 16 notes x 2-voice unison)",
                   fullVoice + voiceLayout ("Poly 16", "Poly 2Vc"), overlapping });
    w.back().comparable = true;

    w.push_back ({ "poly-128", "16 notes x 8-voice unison, all effects, re-struck every 500 ms",
                   fullVoice + allEffects + voiceLayout ("Poly 16", "Poly 8Vc"), restruck (sixteenKeys, 0.5, 0.45) });
    w.back().comparable = true;

    // wavetables has to come after fullVoice, whose Sawtooth and Square would otherwise be the
    // last word on the waveforms.
    w.push_back ({ "wavetable-128", "poly-128 on wavetables with table-position modulation and vibrato",
                   fullVoice + allEffects + wavetables + voiceLayout ("Poly 16", "Poly 8Vc"),
                   restruck (sixteenKeys, 0.5, 0.45) });

    w.push_back ({ "wave-change", "8-note chord, both waveforms change every 100 ms",
                   fullVoice + allEffects + voiceLayout ("Poly 8", "Off"), restruck (eightKeys, 2.0, 1.8) });
    w.back().automation = Automation::waveformChange;
    w.back().blockSize = 64;

    w.push_back ({ "automation-storm", "8-note chord, up to 180 parameters moved in every block",
                   fullVoice + allEffects + voiceLayout ("Poly 8", "Off"), restruck (eightKeys, 2.0, 1.8) });
    w.back().automation = Automation::storm;
    // The storm acts once per block, so a fixed size keeps the number of moves per second
    // independent of the run's block size.
    w.back().blockSize = 64;

    w.push_back ({ "arp-stacked", "arpeggiator over triads stacked on three octaves",
                   fullVoice + allEffects + voiceLayout ("Poly 16", "Off")
                       + Settings { { "Arpeggio", "Up/Down" }, { "ArpeggioOctDir", "Up" }, { "ArpeggioOctP1", "On" },
                                    { "ArpeggioRate", "16" }, { "ChordMode", "Stacked" }, { "GateTime", "80" } },
                   stackedChords });

    w.push_back ({ "program-change", "a program change every 250 ms between two factory patches, "
                                     "a chord struck with each", {}, programChanges });
    // The position is the program number: programChanges() sends 0 and 1 in turn, so exactly these
    // two are selected.
    w.back().programPatches = { "Velvet Unison", "House Minor Seven" };

    // One of the heaviest factory patches, as a user would play it.
    if (auto velvet = factoryPatch ("Velvet Unison"); ! velvet.empty())
        w.push_back ({ "factory-velvet", "factory patch \"Velvet Unison\" (3-voice unison per note, chorus, reverb), "
                                         "8-note chord re-struck every 2 s",
                       velvet, restruck (eightKeys, 2.0, 1.8) });

    return w;
}

// The counts 16 and 4 come from Project's defaults; the name and description repeat them as text
// and must change with them.
Project makeProject16()
{
    Project p;
    p.name = "project-16";
    p.description = "16 instances in one process: 4 play a line each, 12 idle with chorus, echo and reverb on";
    p.playingSettings = fullVoice + allEffects + voiceLayout ("Mono", "Off");
    p.idleSettings = fullVoice + allEffects;

    // Eighth notes at 120 bpm walking a scale, each line in its own octave and
    // starting a sixteenth after the one before.
    p.line = [] (double seconds, int index)
    {
        // The fourteen steps climb an octave and come back, ending on 2 so that the wrap to 0 does
        // not repeat the root.
        static const int scale[] = { 0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2 };
        juce::MidiMessageSequence seq;
        int step = 0;
        for (double t = 0.125 * index; t + 0.25 <= seconds + 1.0e-9; t += 0.25, ++step)
            addNote (seq, 36 + 12 * (index % 4) + scale[step % 14], t, 0.2, 80 + (step * 5) % 40);
        seq.updateMatchedPairs();
        return seq;
    };
    return p;
}

std::vector<Workload> makeVoiceFitWorkloads()
{
    struct Point { int voices; const char* function; const char* unison; int notes; };
    // voices is written by hand and must equal notes times the unison count, as in 16 x 4 = 64.
    static const Point points[] = {
        { 1, "Mono", "Off", 1 },          { 8, "Poly 8", "Off", 8 },         { 16, "Poly 16", "Off", 16 },
        { 32, "Poly 16", "Poly 2Vc", 16 }, { 64, "Poly 16", "Poly 4Vc", 16 }, { 128, "Poly 16", "Poly 8Vc", 16 },
    };

    std::vector<Workload> w;
    for (const auto& p : points)
    {
        // notes must not exceed the size of sixteenKeys, or the range runs past its end.
        const std::vector<int> keys (sixteenKeys.begin(), sixteenKeys.begin() + p.notes);
        w.push_back ({ "voices-" + juce::String (p.voices), juce::String (p.voices) + " voice slots held",
                       fullVoice + voiceLayout (p.function, p.unison), held (keys) });
        w.back().voices = p.voices;
    }
    return w;
}
}
