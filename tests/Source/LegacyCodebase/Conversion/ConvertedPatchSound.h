#pragma once

#include "../../Engine/Voice/PitchMeter.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Plays one held note through a processor that has loaded a converted patch and
// checks what a listener would: a steady tone at the note's pitch, finite samples,
// silence once the release is over.
namespace ConvertedPatchSound
{
    inline double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    // One note held for `heldSeconds`, then released; the left channel, and whether
    // every sample of both channels was a finite number.
    struct Rendering
    {
        std::vector<float> held, afterRelease;
        bool finite = true;
    };

    inline Rendering renderNote (Tarnovex3AudioProcessor& player, int note, double heldSeconds, double releaseSeconds)
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 256;
        player.setPlayConfigDetails (0, 2, rate, blockSize);
        player.prepareToPlay (rate, blockSize);

        Rendering r;
        juce::AudioBuffer<float> buffer (2, blockSize);
        const auto heldBlocks = (int) (heldSeconds * rate) / blockSize;
        const auto releaseBlocks = (int) (releaseSeconds * rate) / blockSize;

        for (int block = 0; block < heldBlocks + releaseBlocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (block == heldBlocks)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

            buffer.clear();
            player.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    r.finite = r.finite && std::isfinite (buffer.getSample (ch, i));

            auto& out = block < heldBlocks ? r.held : r.afterRelease;
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        player.releaseResources();
        return r;
    }

    inline double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to && i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
    }

    // The patch's release must be well under a second: the last half second of the
    // 1.5 s after the note-off has to be silent.
    inline void expectHeldNoteAtPitch (Tarnovex3AudioProcessor& player, int note, double frequency)
    {
        constexpr double rate = 48000.0;
        const auto r = renderNote (player, note, 1.2, 1.5);
        EXPECT_TRUE (r.finite);

        // Past the attack: a steady tone with a real part of its level in the
        // fundamental at the expected pitch (an octave error leaves nothing there).
        const auto skip = (size_t) (0.2 * rate);
        const double level = rms (r.held, skip, r.held.size());
        EXPECT_GT (level, 0.01);

        const double measured = PitchMeter::measure (r.held, rate, frequency, skip);
        EXPECT_NEAR (PitchMeter::cents (measured, frequency), 0.0, 5.0);

        const auto window = (size_t) (0.2 * rate);
        const double fundamental = 4.0 * std::abs (PitchMeter::fundamental (r.held, rate, frequency, skip, window))
                                 / (double) window;
        EXPECT_GT (fundamental, 0.3 * level);

        const auto tail = r.afterRelease.size() - (size_t) (0.5 * rate);
        EXPECT_LT (rms (r.afterRelease, tail, r.afterRelease.size()), 1.0e-5);
    }
}
