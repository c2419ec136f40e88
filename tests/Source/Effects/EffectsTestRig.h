#pragma once

#include "Effects/Effects.h"
#include "Effects/EffectsParameterCodes.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>
#include <vector>

namespace effects_test
{
    // An effects chain prepared at a host rate, fed through its own cue. Signals are
    // given at the doubled rate as interleaved stereo frames (two per host sample)
    // and come back as two host-rate channels.
    struct Rig
    {
        explicit Rig (float hostRate = 48000.0f, int blockSize = 256)
            : rate (hostRate), block (blockSize)
        {
            effects.setSampleRate (hostRate);
            effects.prepare (blockSize);
            effects.clear();
        }

        // Queues an event for the next rendered block, at host sample `time`.
        void send (int code, ParameterValue value, int time = 0)
        {
            cue.push (audioThreadRow, VoiceEvent (code, value, time));
        }

        void sendInt (int code, int value, int time = 0)     { send (code, ParameterValue (value), time); }
        void sendFloat (int code, float value, int time = 0) { send (code, ParameterValue (value), time); }

        // Renders frames.size() / 4 host samples in blocks; events already queued go
        // into the first block.
        void render (const std::vector<float>& frames, std::vector<float>& left, std::vector<float>& right,
                     float bpm = 0.0f)
        {
            const int total = (int) frames.size() / 4;
            left.assign ((size_t) total, 0.0f);
            right.assign ((size_t) total, 0.0f);

            for (int pos = 0; pos < total; pos += block)
            {
                const int n = std::min (block, total - pos);
                cue.prepare();
                effects.renderBlock (cue, frames.data() + 4 * pos, left.data() + pos, right.data() + pos, n, bpm);
            }
        }

        // Renders silence for the given number of host samples.
        void renderSilence (int hostSamples)
        {
            std::vector<float> l, r;
            render (std::vector<float> ((size_t) hostSamples * 4, 0.0f), l, r);
        }

        float rate;
        int block;
        Effects effects;
        ControlCue<VoiceEvent> cue;
    };

    // Interleaved frames at the doubled rate for `hostSamples` host samples.
    inline std::vector<float> silence (int hostSamples) { return std::vector<float> ((size_t) hostSamples * 4, 0.0f); }

    inline std::vector<float> sine (int hostSamples, double hz, double internalRate, float amplitude,
                                    bool left = true, bool right = true)
    {
        std::vector<float> v ((size_t) hostSamples * 4, 0.0f);
        for (int i = 0; i < hostSamples * 2; ++i)
        {
            const float s = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / internalRate);
            if (left)  v[(size_t) (2 * i)] = s;
            if (right) v[(size_t) (2 * i + 1)] = s;
        }
        return v;
    }

    inline int argMaxAbs (const std::vector<float>& v, int from = 0, int to = -1)
    {
        if (to < 0) to = (int) v.size();
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::abs (v[(size_t) i]) > std::abs (v[(size_t) best]))
                best = i;
        return best;
    }

    inline double energy (const std::vector<float>& v, int from, int to)
    {
        double e = 0.0;
        for (int i = std::max (from, 0); i < std::min (to, (int) v.size()); ++i)
            e += (double) v[(size_t) i] * v[(size_t) i];
        return e;
    }

    inline double rms (const std::vector<float>& v, int from, int to)
    {
        return std::sqrt (energy (v, from, to) / std::max (1, std::min (to, (int) v.size()) - from));
    }

    inline bool allFinite (const std::vector<float>& v)
    {
        for (float x : v)
            if (! std::isfinite (x))
                return false;
        return true;
    }
}
