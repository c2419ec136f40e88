#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <map>
#include <vector>

// The factory bank read from its sources. A source file is a list of "key: value"
// lines ('#' starts a comment). "family:" starts a family; the lines after it set
// what every patch of the family shares, until the first "patch:", which starts a
// patch from the family's settings; the lines after that change only that patch.
//
//   family:   name of the family (for the reader only)
//   patch:    the patch's name (also its file name)
//   category: one category           types, timbres: tags, comma-separated
//   about:    what the patch does, the start of its notes (which, with the controls'
//             texts and the macro labels, fit the save form's 200 characters)
//   set:      Id=value ... (values as the instrument shows them, or a list parameter's
//             text: Osc1Waveform=Sawtooth, FilterType="LP 2 Pole"); later lines win. The
//             writer turns them into the units a patch file stores.
//   level:    Volume=dB, the patch's output level, which wins over every set: line.
//             The leveller (levelbank) writes it, one per patch, so that the patch
//             plays its phrase at Init's loudness; run it again after editing patches.
//   wheel:    what the mod wheel does | Id=value ...   (replaces the family's; the
//             panel's ModWheelDest shows its first amount unless set)
//   touch:    what aftertouch does | Id=value ...      (replaces the family's)
//   macro1..macro4: Label | Id +25% Id -10% ... | what it does
//             (each amount in percent of the target's knob travel)
//   osc1, osc2: the oscillator's own table, keys separated by ';', each
//             "<frame> harmonics a1 a2 a3 ..." or "<frame> points x,y x,y ..."
//             (y from -1 to 1 over one cycle, x from 0 to 1)
//   lfo1, lfo2: the LFO's own shape: "<frame> points x,y[,power] ..." (y from 0 to 1)
//   chord:    the chord memory's notes (MIDI numbers)
//   phrase:   how the render test plays it (bass, lead, keys, chord, pad, pluck, arp,
//             drum, fx)
//   tail:     seconds after the last release within which it falls silent
//   pitched:  yes or no (whether the render test checks the played pitch)
namespace factorybank
{
    struct Macro
    {
        juce::String label, description;
        std::vector<std::pair<juce::String, double>> mappings; // target id, normalised amount
    };

    struct Control
    {
        juce::String description;
        std::map<juce::String, juce::String> settings;
    };

    struct Key
    {
        int position = 0;
        bool harmonic = false;
        std::vector<double> values;      // harmonic amplitudes
        std::vector<std::array<double, 3>> points; // x, y, power
    };

    struct Patch
    {
        juce::String name, category, types, timbres, about, phrase = "keys", where;
        double tail = 2.0;
        bool pitched = true;
        std::map<juce::String, juce::String> settings, level;
        Control wheel, touch;
        std::array<Macro, 4> macros;
        std::array<std::vector<Key>, 4> tables;
        std::vector<int> chord;
    };

    class Bank
    {
    public:
        bool readInit (const juce::File& initFile, juce::String& error);
        bool readSource (const juce::File& file, juce::String& error);

        // Every patch complete (category, tags, notes, four labelled macros), every
        // name unique, every target a parameter of the initial patch.
        bool check (juce::String& error) const;

        // The patch files into `folder` (made if missing), and the render list: a line
        // per patch, "name|category|phrase|tail|pitched|Id=text;Id=text;...".
        bool write (const juce::File& folder, const juce::File& renderList, juce::String& error) const;

        juce::ValueTree createPatch (const Patch& patch) const;
        const std::vector<Patch>& getPatches() const noexcept { return patches; }

    private:
        bool applyLine (Patch& target, const juce::String& key, const juce::String& value, juce::String& error) const;
        bool parseSettings (const juce::String& text, std::map<juce::String, juce::String>& into, juce::String& error) const;
        bool resolveValue (const juce::String& id, const juce::String& text, juce::String& value, juce::String& error) const;

        juce::ValueTree init;
        std::vector<Patch> patches;
    };

    // What the patch sets besides Init, as written in the sources (Id -> text): its
    // own and its family's settings with the mod wheel's and aftertouch's, and its
    // level.
    std::map<juce::String, juce::String> allSettings (const Patch& patch);

    // The notes a patch carries: what it is, what the mod wheel and aftertouch do,
    // and the macros' labels. They fit the save form's notes field whole, so a saved
    // copy keeps them.
    juce::String composeNotes (const Patch& patch);
    constexpr int maxNotesLength = 200;

    // The mod wheel or aftertouch display entry (a ModWheelDest/AftertouchDest
    // text) of the control's first destination amount, or empty when it sets none.
    // The writer sets the display so unless the patch names it.
    juce::String shownDestination (const Control& control, const juce::String& controller);

    // One cycle of 256 samples from a key of an oscillator table, peak 1.
    std::array<float, 256> renderCycle (const Key& key);
}
