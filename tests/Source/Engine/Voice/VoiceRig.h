#pragma once

#include "Core/ControlCue.h"
#include "Engine/Voice/Voice.h"

#include <array>
#include <memory>
#include <vector>

// One voice engine with its five cues, driven the way the synthesiser drives it:
// parameter events on the voice cue, note decisions on the note cue and the amplifier
// cue, then renderBlock per host block.
struct VoiceRig
{
    std::unique_ptr<Voice> voice = std::make_unique<Voice>();
    std::array<ControlCue<VoiceEvent>, 5> cues;
    std::array<uint32_t, 6> masks { { 0xFFFFu, 0, 0, 0, 0, 0 } };
    std::array<float, 16> levels {};
    std::vector<float> mix;
    int started = 0;
    int phase = 0; // host samples of the current sub-block rendered so far

    VoiceRig (float hostRate, int maxBlock)
    {
        voice->setSampleRate (hostRate);
        voice->prepare (maxBlock);
        voice->reset();
        mix.assign ((size_t) maxBlock * 4, 0.0f);
    }

    ControlCue<VoiceEvent>& cue (int i) { return cues[(size_t) i]; }

    // A parameter change at host sample s of the coming block.
    void parameter (int code, ParameterValue value, int sample = 0)
    {
        cue (1).push (1, VoiceEvent (code, value, (phase + sample) >> 5));
    }

    // An amplifier-cue parameter (times, sustain) at host sample s.
    void ampParameter (int code, ParameterValue value, int sample = 0)
    {
        cue (0).push (1, VoiceEvent (code, value, sample));
    }

    // The reference sound: sawtooth on oscillator 1 only, filter fully open and
    // without resonance, full drive, amplifier sustain at full scale.
    void referencePatch()
    {
        parameter (0, 0);          // FilterType "Low Pass"
        parameter (1, 0.0f);       // FilterQ
        parameter (2, 1.0f);       // FilterFreq
        parameter (3, 0.0f);       // FilterSep
        parameter (4, 1.0f);       // FilterDrive
        parameter (9, 1);          // Osc1Waveform "Sawtooth"
        parameter (10, 1);         // Osc2Waveform
        parameter (16, 0);         // MasterOctave
        parameter (46, 0);         // OscMix
        parameter (47, 0);         // NoiseMix
        parameter (48, 1);         // RingModulation "Half"
        parameter (23, 0.0f);      // KbdVelToDrive
        parameter (24, 0.0f);      // KbdVelToFilter
        ampParameter (25, 0.002f); // AmpAttack
        ampParameter (26, 0.1f);   // AmpDecay
        ampParameter (27, 1.0f);   // AmpSustain
        ampParameter (28, 0.05f);  // AmpRelease
    }

    // What the keyboard handler sends for a note on NoteControl k at host sample s.
    void noteOn (int k, int key, int velocity, int sample = 0)
    {
        const int sub = (phase + sample) >> 5;
        const int bit = 1 << (16 + k);
        cue (3).push (0, VoiceEvent (EventCode::assignKey, key + (velocity << 8) + bit, sub));
        cue (3).push (0, VoiceEvent (EventCode::gateOn, velocity + bit, sub));
        cue (0).push (0, VoiceEvent (EventCode::gateOn, velocity + bit, sample));
        started |= 1 << k;
        masks[0] &= ~(1u << k);
    }

    void noteOff (int k, int sample = 0)
    {
        const int sub = (phase + sample) >> 5;
        const int bit = 1 << (16 + k);
        cue (3).push (0, VoiceEvent (EventCode::gateOff, 64 + bit, sub));
        cue (0).push (0, VoiceEvent (EventCode::gateOff, 64 + bit, sample));
    }

    // Renders one block; returns its engine-rate left and right samples appended.
    void render (int n, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        for (auto& c : cues)
            c.prepare();

        voice->renderBlock (cues.data(), nullptr, mix.data(), n, started, masks.data(), levels.data());
        started = 0;
        phase = (phase + n) & 31;

        for (int i = 0; i < 2 * n; ++i)
        {
            if (left != nullptr)
                left->push_back (mix[(size_t) (2 * i)]);
            if (right != nullptr)
                right->push_back (mix[(size_t) (2 * i + 1)]);
        }
    }

    std::vector<float> renderSamples (int total, int blockSize, std::vector<float>* right = nullptr)
    {
        std::vector<float> left;
        for (int done = 0; done < total;)
        {
            const int n = std::min (blockSize, total - done);
            render (n, &left, right);
            done += n;
        }
        return left;
    }
};
