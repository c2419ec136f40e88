#pragma once

#include "Engine/Keyboard/KeyboardCodes.h"
#include "AllocationCounter.h"
#include "CueTestSupport.h"
#include "Engine/Keyboard/KeyboardHandler.h"

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <vector>

// A keyboard handler with its three cues, the synth's masks and levels, the events
// it wrote in the last pass, and a running view of which key sounds on which
// NoteControl (from the assignments and amplifier gates it wrote).
namespace arptest
{
    enum Function { mono = 0, duo = 1, poly4 = 2, poly8 = 3, poly12 = 4, poly16 = 5 };

    inline uint32_t maskOf (const VoiceEvent& e) { return ((uint32_t) e.value.i) >> 16; }
    inline int keyOf (const VoiceEvent& e) { return e.value.i & 0x7F; }
    inline int velocityOf (const VoiceEvent& e) { return (e.value.i >> 8) & 0x7F; }

    struct Keyboard
    {
        ControlCue<VoiceEvent> keyboardCue, noteCue, ampCue;
        KeyboardHandler handler;
        KeyboardHandler::NoteControlMasks masks { 0xFFFFFFFFu, 0, 0, 0, 0, 0 };
        KeyboardHandler::NoteControlLevels levels {};
        std::vector<VoiceEvent> notes, amps;
        std::map<int, int> sounding; // NoteControl -> key, while its amplifier gate is open
        std::map<int, int> assigned; // NoteControl -> key of its first layer

        explicit Keyboard (int function = poly8, int triggering = 0)
        {
            send (KeyboardParameter::triggering, triggering);
            send (KeyboardParameter::function, function);
            run();
        }

        void send (int code, int value, int time = 0)
        {
            keyboardCue.push (audioThreadRow, VoiceEvent (code, value, time));
        }

        void noteOn (int key, int velocity = 100, int time = 0) { send (EventCode::noteBase + key, velocity, time); }
        void noteOff (int key, int velocity = 0, int time = 0) { send (EventCode::noteBase + key, -velocity, time); }
        void tick (int time = 0) { send (EventCode::clockTickStart, 1, time); }

        // Arpeggio settings: mode (0 off .. 4 random), "ArpeggioOrder" (0 pitch,
        // 1 arrival), "ArpeggioOctDir" (0 up .. 3 random), octaves -1, +1, +2.
        void arpeggiate (int mode, int order, int octaveDirection, bool minus1, bool plus1, bool plus2)
        {
            send (KeyboardParameter::arpeggioOrder, order);
            send (KeyboardParameter::arpeggioOctDir, octaveDirection);
            send (KeyboardParameter::arpeggioOctM1, minus1 ? 1 : 0);
            send (KeyboardParameter::arpeggioOctP1, plus1 ? 1 : 0);
            send (KeyboardParameter::arpeggioOctP2, plus2 ? 1 : 0);
            send (KeyboardParameter::arpeggio, mode);
        }

        int run()
        {
            keyboardCue.prepare();
            const int gated = handler.process (keyboardCue, noteCue, ampCue, masks, levels, 0);
            notes = tvxtest::drain (noteCue);
            amps = tvxtest::drain (ampCue);
            track();
            return gated;
        }

        // One clock tick in its own pass; returns the keys assigned in that pass.
        std::vector<int> step()
        {
            tick();
            run();
            return assignedKeys();
        }

        std::vector<int> assignedKeys() const
        {
            std::vector<int> keys;
            for (const auto& e : notes)
                if (e.code == EventCode::assignKey)
                    keys.push_back (keyOf (e));
            return keys;
        }

        std::set<int> soundingKeys() const
        {
            std::set<int> keys;
            for (const auto& [n, key] : sounding)
                keys.insert (key);
            return keys;
        }



    private:
        // The note cue's assignments and the amplifier cue's gates, in the order the
        // handler wrote them (assignments come first within one call), give the key
        // that each open amplifier plays.
        void track()
        {
            for (const auto& e : notes)
                if (e.code == EventCode::assignKey)
                    for (int n = 0; n < 16; ++n)
                        if ((maskOf (e) & (1u << n)) != 0)
                        {
                            assigned[n] = keyOf (e);
                            if (sounding.count (n) != 0)
                                sounding[n] = keyOf (e);
                        }

            for (const auto& e : amps)
                for (int n = 0; n < 16; ++n)
                    if ((maskOf (e) & (1u << n)) != 0)
                    {
                        if (e.code == EventCode::gateOn && assigned.count (n) != 0)
                            sounding[n] = assigned[n];
                        else if (e.code == EventCode::gateOff)
                            sounding.erase (n);
                    }

            // Stand in for the amplifier bank: open gates sound, closed ones are idle.
            masks = {};
            for (int n = 0; n < 16; ++n)
            {
                const bool open = sounding.count (n) != 0;
                masks[open ? 4u : 0u] |= 1u << n;
                levels[(size_t) n] = open ? 0.5f : 0.0f;
            }
        }
    };

    // Plays a keyboard at random for a number of passes: each pass up to five events
    // at random times, of which strikes (keys lowestKey..highestKey) take the first
    // strikeShare of a hundred, releases of a held key up to releaseShare, and
    // otherEvent (kb, what, pick, time) the rest. betweenPasses (pass) runs before each
    // pass. Returns the allocations the passes made; `down` keeps the keys still held.
    struct RandomSession
    {
        unsigned seed = 1;
        int passes = 1000;
        int lowestKey = 0, highestKey = 127;
        int strikeShare = 35, releaseShare = 65;

        template <typename OtherEvent, typename BetweenPasses>
        size_t play (Keyboard& kb, std::set<int>& down, OtherEvent otherEvent, BetweenPasses betweenPasses) const
        {
            std::mt19937 random (seed);
            auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
            size_t allocations = 0;

            for (int pass = 0; pass < passes; ++pass)
            {
                for (int i = pick (0, 5); i > 0; --i)
                {
                    const int t = pick (0, 63);
                    const int what = pick (0, 99);
                    if (what < strikeShare)
                    {
                        const int key = pick (lowestKey, highestKey);
                        kb.noteOn (key, pick (1, 127), t);
                        down.insert (key);
                    }
                    else if (what < releaseShare && ! down.empty())
                    {
                        auto it = down.begin();
                        std::advance (it, pick (0, (int) down.size() - 1));
                        kb.noteOff (*it, pick (0, 127), t);
                        down.erase (it);
                    }
                    else
                    {
                        otherEvent (kb, what, pick, t);
                    }
                }

                betweenPasses (pass);

                kb.keyboardCue.prepare();
                {
                    AllocationCounter counter;
                    kb.handler.process (kb.keyboardCue, kb.noteCue, kb.ampCue, kb.masks, kb.levels, 0);
                    allocations += counter.count();
                }
                kb.notes = tvxtest::drain (kb.noteCue);
                kb.amps = tvxtest::drain (kb.ampCue);
            }
            return allocations;
        }
    };
}
