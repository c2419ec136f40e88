#include "PitchMeter.h"
#include "VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    // One second of the reference sound at note `note`; the measured pitch of the
    // engine-rate left channel after the attack.
    double renderedPitch (float hostRate, int note)
    {
        VoiceRig rig (hostRate, 512);
        rig.referencePatch();
        rig.noteOn (0, note, 100);
        const auto left = rig.renderSamples ((int) hostRate, 512);
        return PitchMeter::measure (left, 2.0 * hostRate, noteFrequency (note), (size_t) (0.05 * 2.0 * hostRate));
    }
}

TEST (VoicePitch, Note69SoundsAt440HzWithinATenthOfACent)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        const double f = renderedPitch (rate, 69);
        EXPECT_NEAR (PitchMeter::cents (f, 440.0), 0.0, 0.1) << "host rate " << rate << ": " << f << " Hz";
    }
}

TEST (VoicePitch, EveryNoteFrom24To108WithinOneCent)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        for (int note = 24; note <= 108; ++note)
        {
            const double f = renderedPitch (rate, note);
            EXPECT_NEAR (PitchMeter::cents (f, noteFrequency (note)), 0.0, 1.0)
                << "note " << note << " at " << rate << " Hz: " << f << " Hz";
        }
    }
}

TEST (VoicePitch, ReferenceSoundHasTheLevelOfAFullScaleSawAndStopsAfterRelease)
{
    VoiceRig rig (48000.0f, 256);
    rig.referencePatch();
    rig.noteOn (0, 60, 127);
    const auto held = rig.renderSamples (24000, 256);

    float peak = 0.0f;
    double energy = 0.0;
    for (size_t i = 9600; i < held.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (held[i]));
        peak = std::max (peak, std::abs (held[i]));
        energy += (double) held[i] * held[i];
    }
    const double rms = std::sqrt (energy / (double) (held.size() - 9600));

    // The filter's stages saturate near 1.8 and its serial output has a gain of four:
    // a full-scale saw comes out loud but bounded; the output stage scales it down.
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 4.0f);
    EXPECT_GT (rms, 0.3);

    rig.noteOff (0);
    rig.renderSamples (24000, 256);
    const auto after = rig.renderSamples (4800, 256);
    for (float x : after)
        ASSERT_EQ (x, 0.0f);
    EXPECT_FALSE (rig.voice->isVoiceActive (127));
}

TEST (VoicePitch, CentredPitchBendDoesNotDetune)
{
    VoiceRig rig (48000.0f, 256);
    rig.referencePatch();
    rig.parameter (175, 2); // BendRangeUp
    rig.parameter (176, 2); // BendRangeDown
    rig.parameter (EventCode::pitchBend, 0xFFFF); // -1: the centre of -16384..16382
    rig.noteOn (0, 69, 100);
    const auto left = rig.renderSamples (48000, 256);
    EXPECT_EQ (rig.voice->getNoteControl (0).currentBend, 0);
    EXPECT_NEAR (PitchMeter::cents (PitchMeter::measure (left, 96000.0, 440.0, 4800), 440.0), 0.0, 0.1);
}

TEST (VoicePitch, FullBendUpRaisesByTheBendRange)
{
    VoiceRig rig (48000.0f, 256);
    rig.referencePatch();
    rig.parameter (175, 2);
    rig.parameter (EventCode::pitchBend, 16382);
    rig.noteOn (0, 69, 100);
    const auto left = rig.renderSamples (48000, 256);
    // (16382 x 2 semitones x 256) >> 6 pitch units; the classic waves resolve 1/32 semitone.
    const int units = (16382 * (2 << 8)) >> 6;
    const double expected = 440.0 * std::pow (2.0, std::floor (units / 2048.0) / 32.0 / 12.0);
    EXPECT_NEAR (PitchMeter::cents (PitchMeter::measure (left, 96000.0, expected, 28800), expected), 0.0, 0.5);
}
