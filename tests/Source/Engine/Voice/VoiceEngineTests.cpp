/*
 * Checks the voice engine from its unit conversions up to whole rendered blocks. Most tests queue
 * parameters, notes or raw events on a VoiceRig, render some samples so that the events take
 * effect, and then read settings, gains or pitches back through rig.voice; the unit and mix-law
 * tests call the conversion functions directly. Control values move once per 32-sample sub-block,
 * so render lengths are chosen to cover a known number of steps. The order of calls matters: what
 * a test reads reflects the events queued before its last render.
 */
#include "Engine/Voice/EngineUnits.h"
#include "Engine/Voice/OscillatorMixer.h"
#include "VoiceRig.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

//==============================================================================
// Units

TEST (VoiceUnits, RatesSustainsDelaysAndGlideFollowTheHostRate)
{
    // At 48000 Hz and 0.5 s: the rate is 536870880 / 24000.5 = 22369, the delay (48000 + 31) / 64
    // = 750, and the glide 786432 / (1500 x 0.5) = 1048, each cut to a whole number.
    struct Case { float fs; float seconds; int rate; int delay; int glide; };
    // rate = int (536870880 / (fs t + 0.5)); delay = int (2 t fs + 31) / 64;
    // glide = int (786432 / (fs / 32 x t)), immediate below 10 ms.
    const Case cases[] = {
        { 44100.0f, 0.001f, 12037463, 1, 0xff0000 },
        { 44100.0f, 0.5f, 24347, 689, 1141 },
        { 48000.0f, 0.5f, 22369, 750, 1048 },
        { 96000.0f, 0.5f, 11184, 1500, 524 },
        { 48000.0f, 2.0f, 5592, 3000, 262 },
        { 96000.0f, 10.0f, 559, 30000, 26 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.seconds << " s");
        // The exact check recomputes the formula in double from the same float inputs. The table's
        // constants get a tolerance of one, since a value such as 0.001f is not exactly 0.001 and
        // may tip the truncation.
        EXPECT_EQ (EngineUnits::envelopeRate (c.fs, c.seconds), (int) (536870880.0 / ((double) c.fs * (double) c.seconds + 0.5)));
        EXPECT_NEAR (EngineUnits::envelopeRate (c.fs, c.seconds), c.rate, 1);
        EXPECT_EQ (EngineUnits::envelopeDelay (c.fs, c.seconds), c.delay);
        EXPECT_NEAR (EngineUnits::glideRate (c.fs, c.seconds), c.glide, 1);
    }

    // Just under the 10 ms limit. The formula alone would give about 52958 here, so this value can
    // only come from the immediate case.
    EXPECT_EQ (EngineUnits::glideRate (48000.0f, 0.0099f), 0xff0000);
    // The 31 added before the division must not turn a zero time into a delay: 31 / 64 is 0.
    EXPECT_EQ (EngineUnits::envelopeDelay (48000.0f, 0.0f), 0);

    // Sustains: the amplifier envelope's from 0..1, the filter envelope's from percent.
    EXPECT_EQ (EngineUnits::ampSustain (1.0f), 16777215);
    // Half of 16777215 is 8388607.5, so the midpoint has to come out as the upper neighbour; the
    // filter's 50 percent below must land on the same number.
    EXPECT_EQ (EngineUnits::ampSustain (0.5f), 8388608);
    EXPECT_EQ (EngineUnits::ampSustain (0.0f), 0);
    EXPECT_EQ (EngineUnits::filterSustain (100.0f), 16777215);
    EXPECT_EQ (EngineUnits::filterSustain (50.0f), 8388608);
    EXPECT_EQ (EngineUnits::filterSustain (0.0f), 0);
}

TEST (VoiceUnits, PitchWordsAndParameterEventsLandInEngineUnits)
{
    // A pitch word counts semitones in units of 65536, with 120 added to the note: 69 + 120 = 189.
    // An octave is 12 semitones, so a master octave of -2 gives 120 - 24 = 96.
    EXPECT_EQ (EngineUnits::pitchWordForNote (69), 189 * 65536);
    EXPECT_EQ (EngineUnits::masterOctaveOffset (0), 120 * 65536);
    EXPECT_EQ (EngineUnits::masterOctaveOffset (-2), 96 * 65536);
    // The fixed-time glide types, 3 and 5 as parameter values, are each one higher as engine
    // codes.
    EXPECT_EQ (EngineUnits::glideType (3), 4);
    EXPECT_EQ (EngineUnits::glideType (5), 6);

    // Times become rates and delays that depend on the sample rate, while sustains, detunes and
    // pitch offsets must come out the same at all three rates.
    for (float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        VoiceRig rig (fs, 256);
        rig.parameter (25, 0.25f);   // AmpAttack
        rig.parameter (27, 0.5f);    // AmpSustain (normalised)
        rig.parameter (29, 1.0f);    // FilterAttack
        rig.parameter (31, 25.0f);   // FilterSustain (percent)
        rig.parameter (33, 0.1f);    // FilterDelay
        rig.parameter (54, 0.2f);    // GlideTime
        rig.parameter (13, 50);      // Osc2Detune (cents)
        rig.parameter (16, 1);       // MasterOctave
        rig.parameter (164, 2);      // GlideSpread "Wild"
        rig.parameter (101, 10.0f);  // UnisonDetune
        rig.render (32);

        const auto& v = *rig.voice;
        EXPECT_EQ (v.getEnvelopeParameters (0).attackRate, EngineUnits::envelopeRate (fs, 0.25f)) << fs;
        EXPECT_EQ (v.getEnvelopeParameters (0).sustainLevel, 8388608);
        EXPECT_EQ (v.getEnvelopeParameters (1).attackRate, EngineUnits::envelopeRate (fs, 1.0f));
        EXPECT_EQ (v.getEnvelopeParameters (1).sustainLevel, EngineUnits::filterSustain (25.0f));
        // At 48000 Hz: 9600 + 31 = 9631, and 9631 / 64 = 150. The cast comes before the division,
        // so both steps truncate.
        EXPECT_EQ (v.getEnvelopeParameters (1).delay, (int) (2.0f * 0.1f * fs + 31.0f) / 64);
        // At 48000 Hz: 1500 sub-blocks a second x 0.2 s = 300, and 786432 / 300 gives 2621 per
        // sub-block.
        EXPECT_EQ (v.getNoteSettings().glideRate, (int) (786432.0f / (fs * 0.03125f * 0.2f)));
        // One cent is 655 pitch units, a whole number, so 100 cents make 65500 and fall slightly
        // short of the 65536 of a semitone.
        EXPECT_EQ (v.getOscillatorSettings().osc2DetuneScaled, 50 * 655);
        EXPECT_EQ (v.getOscillatorSettings().masterOctaveOffset, 132 * 65536);
        EXPECT_FLOAT_EQ (v.getNoteSettings().glideSpread, 0.065f);
        EXPECT_EQ (v.getOscillatorSettings().unisonDetuneScaled, 6550);
    }
}

//==============================================================================
// Mixer law

TEST (VoiceMixer, TheMixLawGivesEachSourceItsGain)
{
    // The gains g1 to gr are for level 1. A control at 50 gives both of its sides 0.75, not 0.5,
    // and the stages multiply: with noise and osc at 50, each oscillator gets 0.75 x 0.75 =
    // 0.5625, and ring setting 1 then splits oscillator 2's share into 0.28125 for itself and
    // 0.28125 for the ring product.
    struct Case { int noise, osc, ring; float g1, g2, gn, gr; };
    const Case cases[] = {
        { 0, 0, 0,     1.0f, 0.0f, 0.0f, 0.0f },   // only oscillator 1
        { 0, 0, 2,     1.0f, 0.0f, 0.0f, 0.0f },
        { 100, 37, 1,  0.0f, 0.0f, 1.0f, 0.0f },   // only noise
        { 0, 100, 0,   0.0f, 1.0f, 0.0f, 0.0f },   // "Off": oscillator 2
        { 0, 100, 1,   0.0f, 0.5f, 0.0f, 0.5f },   // "Half"
        { 0, 100, 2,   0.0f, 0.0f, 0.0f, 1.0f },   // "Full": the ring product
        { 0, 50, 0,    0.75f, 0.75f, 0.0f, 0.0f },
        { 50, 0, 0,    0.75f, 0.0f, 0.75f, 0.0f },
        { 50, 50, 1,   0.5625f, 0.28125f, 0.75f, 0.28125f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "noise " << c.noise << " osc " << c.osc << " ring " << c.ring);
        // The second level shows that the level scales every gain linearly and leaves their
        // balance alone.
        for (float level : { 1.0f, 0.6f })
        {
            const auto g = MixLaw::compute (level, c.noise, c.osc, c.ring);
            EXPECT_FLOAT_EQ (g.osc1, c.g1 * level);
            EXPECT_FLOAT_EQ (g.osc2, c.g2 * level);
            EXPECT_FLOAT_EQ (g.noise, c.gn * level);
            EXPECT_FLOAT_EQ (g.ring, c.gr * level);
        }
    }

    // Offsets from the auxiliary modulation are clamped with the settings.
    const auto over = MixLaw::compute (1.0f, 90, 0, 0, 40, 0);
    // 90 + 40 = 130 is held at 100, which is noise alone.
    EXPECT_FLOAT_EQ (over.noise, 1.0f);
    const auto under = MixLaw::compute (1.0f, 0, 10, 0, 0, -40);
    // 10 - 40 = -30 is held at 0, which leaves oscillator 1 alone at full gain.
    EXPECT_FLOAT_EQ (under.osc1, 1.0f);
    // A negative level is held at zero and does not invert the signal.
    EXPECT_FLOAT_EQ (MixLaw::compute (-1.0f, 0, 0, 0).osc1, 0.0f);
}

TEST (VoiceMixer, AOneSampleBlockUsesSubBlockZeroAndKeepsItsGainsForTheNextBlock)
{
    VoiceRig rig (48000.0f, 64);
    rig.referencePatch();
    rig.noteOn (0, 60, 100);
    rig.render (1);

    const auto& mixer = rig.voice->getMixer();
    const int v = 127; // NoteControl 0's slot
    const auto g0 = mixer.getGains (v, 0);
    // The next block ramps from these gains, so they must be those of the one sub-block that was
    // computed. The check that the gain is above zero keeps two silent values from passing as
    // equal.
    EXPECT_EQ (mixer.getLastGains (v).osc1, g0.osc1);
    EXPECT_GT (g0.osc1, 0.0f);
    // The sub-block made 32 samples and the block used one. The carry counts two per sample, so
    // the 31 left over give 62.
    EXPECT_EQ (rig.voice->getCarry(), 62);
}

//==============================================================================
// Blocks, carry and events

TEST (VoiceBlocksCarry, SubBlocksAndCarryFollowEveryBlockSize)
{
    // Per block: new sub-blocks and the carry afterwards, from a carry of 0.
    struct Step { int n; int subBlocks; int carry; };
    // The carry is used up before a new sub-block is made. A first block of 441 needs 14
    // sub-blocks, 448 samples, and leaves 7, a carry of 14; the second takes those 7, needs 434
    // more, makes 14 sub-blocks again and leaves 14 samples, a carry of 28.
    const std::vector<std::vector<Step>> sequences {
        { { 32, 1, 0 }, { 32, 1, 0 } },
        { { 1, 1, 62 }, { 31, 0, 0 }, { 1, 1, 62 } },
        { { 31, 1, 2 }, { 31, 1, 4 }, { 1, 0, 2 }, { 1, 0, 0 } },
        { { 33, 2, 62 }, { 33, 1, 60 } },
        { { 441, 14, 14 }, { 441, 14, 28 } },
        { { 1024, 32, 0 }, { 1, 1, 62 }, { 1024, 32, 62 } },
    };

    for (const auto& sequence : sequences)
    {
        // Each sequence needs a rig of its own, because its expected values start from an empty
        // carry.
        VoiceRig rig (44100.0f, 1024);
        for (const auto& step : sequence)
        {
            rig.render (step.n);
            EXPECT_EQ (rig.voice->getSubBlocks(), step.subBlocks) << "block of " << step.n;
            EXPECT_EQ (rig.voice->getCarry(), step.carry) << "block of " << step.n;
            // The mask turns a phase of 0 into a carry of 0, where 32 - 0 alone would give a full
            // sub-block.
            EXPECT_EQ (rig.voice->getCarry(), ((32 - rig.phase) & 31) * 2) << "the carry mirrors the synth's phase";
        }
    }
}

TEST (VoiceBlocksCarry, EventsBeyondTheBlockAreAppliedAtItsEndAndNeverLost)
{
    for (int n : { 1, 31, 32, 33, 441, 1024 })
    {
        VoiceRig rig (44100.0f, 1024);

        // Stamped far beyond the block's sub-blocks, and out of order after it.
        rig.cue (1).push (1, VoiceEvent (46, 40, 1000));  // OscMix
        rig.cue (1).push (1, VoiceEvent (47, 30, 0));     // NoiseMix, earlier than its predecessor
        rig.cue (1).push (0, VoiceEvent (48, 2, 5000));   // RingModulation on row 0
        // The low 16 bits hold the controller's value and the high 16 a mask of note controls. Bit
        // 0 alone is set, so NoteControl 0 takes the expression and NoteControl 1 must stay at 0.
        rig.cue (3).push (0, VoiceEvent (EventCode::expression, 100 + (1 << 16), 900));
        rig.cue (0).push (0, VoiceEvent (27, 0.25f, 100000)); // AmpSustain far beyond the block

        rig.render (n);

        const auto& os = rig.voice->getOscillatorSettings();
        EXPECT_EQ (os.oscMix, 40) << n;
        EXPECT_EQ (os.noiseMix, 30) << n;
        EXPECT_EQ (os.ringModulation, 2) << n;
        EXPECT_EQ (rig.voice->getNoteControl (0).expression, (int) (100 * 20.47f + 0.5f)) << n;
        EXPECT_EQ (rig.voice->getNoteControl (1).expression, 0) << n;
        EXPECT_FLOAT_EQ (rig.voice->getAmpBank().parameters.sustain, 0.25f) << n;

        for (int c : { 0, 1, 3 })
        {
            // An event left in a cue would be applied again or late in a following block, so each
            // cue that was used must come back empty.
            rig.cue (c).prepare();
            EXPECT_TRUE (rig.cue (c).pop().isEmpty()) << "cue " << c << " drained";
        }
    }
}

TEST (VoiceBlocksCarry, WithoutVoicesTheMixIsExactlyZeroWhileEventsTakeEffect)
{
    VoiceRig rig (48000.0f, 512);
    // The buffer starts full of ones, so the zeros below must have been written by the render.
    std::fill (rig.mix.begin(), rig.mix.end(), 1.0f);

    rig.parameter (0, 4);                // FilterType "BP 2 Pole"
    rig.parameter (9, 3);                // Osc1Waveform "Pulse"
    rig.parameter (14, 75);              // PulseWidth1
    rig.ampParameter (27, 0.5f, 100);    // AmpSustain, mid-block
    rig.ampParameter (25, 0.3f, 300);    // AmpAttack
    // All sixteen mask bits are set, so each of the 16 note controls takes the value.
    rig.cue (3).push (0, VoiceEvent (EventCode::modWheelToVoices, 64 + (0xFFFF << 16), 3));

    rig.render (512);

    for (size_t i = 0; i < 4 * 512; ++i)
        ASSERT_EQ (rig.mix[i], 0.0f) << i;

    const auto& v = *rig.voice;
    EXPECT_EQ (v.getFilterBank().getCurrentType(), 4);
    EXPECT_EQ (v.getOscillatorSettings().waveType[0], 3);
    EXPECT_EQ (v.getOscillatorSettings().pulseWidth[0], 75);
    EXPECT_FLOAT_EQ (v.getAmpBank().parameters.sustain, 0.5f);
    EXPECT_FLOAT_EQ (v.getAmpBank().parameters.attackTime, 0.3f);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (v.getNoteControl (k).modWheel, (int) (64 * 20.47f + 0.5f));
    for (int s = 0; s < 128; ++s)
        EXPECT_FALSE (v.isVoiceActive (s));
}

TEST (VoiceBlocksCarry, FilterTypeChangesMakeSegmentsAndTheCutoffRamps)
{
    VoiceRig rig (48000.0f, 256);
    rig.parameter (2, 0.0f);
    rig.render (256); // the first block after a reset takes the values at once
    EXPECT_EQ (rig.voice->getFilterBank().currentFrequency, 0);

    // A change from 0 to 255 steps every fourth sub-block.
    rig.parameter (2, 1.0f);
    rig.render (256); // eight sub-blocks: steps at 0 and 4
    EXPECT_EQ (rig.voice->getFilterBank().currentFrequency, 2);
    // Each block holds two steps: 2 + 126 x 2 = 254. The block after the loop has room for two
    // more but must stop on the target, 255.
    for (int b = 0; b < 126; ++b)
        rig.render (256);
    EXPECT_EQ (rig.voice->getFilterBank().currentFrequency, 254);
    rig.render (256);
    EXPECT_EQ (rig.voice->getFilterBank().currentFrequency, 255);

    // FilterType in sub-block 3 of 8: segments {old, 3} and {new, 8}.
    rig.parameter (0, 1);
    rig.render (32 * 8);
    // The stamp counts sub-blocks, not samples. The render before it lets type 1 settle, so that
    // the block under test holds just one change.
    rig.cue (1).push (1, VoiceEvent (0, 5, 3));
    rig.render (32 * 8);
    const auto& bank = rig.voice->getFilterBank();
    ASSERT_EQ (bank.getNumTypeSegments(), 2);
    EXPECT_EQ (bank.getTypeSegment (0).type, 1);
    // A segment's end is exclusive: type 1 covers sub-blocks 0 to 2 and type 5 covers 3 to 7.
    EXPECT_EQ (bank.getTypeSegment (0).end, 3);
    EXPECT_EQ (bank.getTypeSegment (1).type, 5);
    EXPECT_EQ (bank.getTypeSegment (1).end, 8);
}

//==============================================================================
// Control-rate modulation

TEST (VoiceModulation, ControllerRoutesAndTablePositionsSaturate)
{
    // Mod wheel, aftertouch, expression and velocity reach a destination as the sum of
    // trunc (weight x amount x source); sources are 20.47 per MIDI step.
    struct Case { int amountCode; int destination; float weight; float amount; int controllerCode; int value; };
    // First case: the source is (int) (127 x 20.47 + 0.5) = 2600, and 111 x 0.5 x 2600 = 144300.
    // Negative amounts truncate toward zero: in the second, 111 x -0.25 x 1310 = -36352.5 becomes
    // -36352.
    const Case cases[] = {
        { 117, ModDestination::pitch, 111.0f, 0.5f, EventCode::modWheelToVoices, 127 },
        { 131, ModDestination::pitch, 111.0f, -0.25f, EventCode::channelPressure, 64 },
        { 145, ModDestination::pitch, 111.0f, 1.0f, EventCode::expression, 100 },
        { 108, ModDestination::filterFreq, 3276.8f, 0.75f, EventCode::modWheelToVoices, 90 },
        { 123, ModDestination::filterSep, 409.6f, -1.0f, EventCode::channelPressure, 127 },
        { 146, ModDestination::filter, 127.0f, 0.3f, EventCode::expression, 10 },
        { 113, ModDestination::lfo1Rate, 111.0f, 1.0f, EventCode::modWheelToVoices, 1 },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0f, 256);
        rig.referencePatch();
        rig.parameter (c.amountCode, c.amount);
        // Velocity 0 makes the velocity source zero, so the sum holds only the controller under
        // test.
        rig.noteOn (0, 60, 0);
        rig.cue (3).push (0, VoiceEvent (c.controllerCode, c.value + (1 << 16), 0));
        rig.render (256);

        const auto& nc = rig.voice->getNoteControl (0);
        const int source = (int) ((float) c.value * 20.47f + 0.5f);
        EXPECT_EQ (nc.controllerSum (rig.voice->getNoteSettings(), c.destination, c.weight), (int) (c.weight * c.amount * (float) source))
            << c.amountCode;
        EXPECT_EQ (rig.voice->getNoteControl (1).controllerSum (rig.voice->getNoteSettings(), c.destination, c.weight), 0);
    }

    // Velocity: source 20 x velocity; the table position sum saturates at 255.
    VoiceRig rig (48000.0f, 256);
    rig.referencePatch();
    rig.parameter (153, 1.0f);  // VelocityOsc1TablePosAmount
    rig.parameter (125, -1.0f); // AftertouchOsc1TablePosAmount
    rig.noteOn (0, 60, 127);
    rig.render (256);
    // 111 x 2540 = 281940, and 281940 / 288600 x 255 gives 249. The negative aftertouch amount
    // adds nothing, as no pressure has been sent.
    EXPECT_EQ (rig.voice->getBufferPointers (127).tablePosition1[0], (int) (111.0f * 2540.0f / 288600.0f * 255.0f));

    rig.parameter (139, 1.0f);  // ExpressionOsc1TablePosAmount
    rig.cue (3).push (0, VoiceEvent (EventCode::expression, 127 + (1 << 16), 0));
    rig.render (256);
    // Expression adds 111 x 2600 = 288600 to the sum, which would give a position of about 504
    // without the limit.
    EXPECT_EQ (rig.voice->getBufferPointers (127).tablePosition1[0], 255);
}

TEST (VoiceModulation, GlideMovesByItsRateTowardTheNewNote)
{
    VoiceRig rig (48000.0f, 256);
    rig.referencePatch();
    rig.parameter (54, 0.5f); // GlideTime: 12 semitones in 0.5 s
    rig.noteOn (0, 60, 100);
    rig.render (256);
    EXPECT_EQ (rig.voice->getSlot (127).glidedPitch, 60 << 16);

    rig.noteOn (0, 72, 100);
    rig.render (32);
    const int rate = EngineUnits::glideRate (48000.0f, 0.5f);
    // 32 samples are one sub-block and so exactly one glide step, here 1048 pitch units.
    EXPECT_EQ (rig.voice->getSlot (127).glidedPitch, (60 << 16) + rate);

    // One second is 1500 sub-blocks, about twice the 751 steps an octave needs at this rate. The
    // last step is a partial one, so the glide must stop on the note and not run past it.
    rig.renderSamples (48000, 256);
    EXPECT_EQ (rig.voice->getSlot (127).glidedPitch, 72 << 16);

    // "Gliss" rounds to whole semitones; a portamento switch off glides at once.
    rig.parameter (53, 2);
    rig.cue (3).push (0, VoiceEvent (679, 0, 0));
    rig.noteOn (0, 48, 100);
    rig.render (32);
    // The note is 24 semitones away and one step covers only 1048 units, so being there after a
    // single sub-block proves the jump.
    EXPECT_EQ (rig.voice->getSlot (127).effectivePitch, 48 << 16);
}

// A fixed-time glide takes its time from the distance it starts at, so a short and
// a long interval arrive together (the steps are whole pitch units: within one
// sub-block), and an arrived voice stays exactly on its note while the glide's
// settings change under it.
TEST (VoiceModulation, FixedTimeGlidesArriveTogetherWhateverTheInterval)
{
    struct Case { int glideType; int from; int to; };
    const Case cases[] = {
        { 3, 60, 72 }, { 3, 60, 62 }, { 3, 72, 61 }, // "Norm-Fixd", up and down
        { 5, 60, 67 }, { 5, 67, 60 },               // "Gliss-Fixd" lands on whole semitones
    };

    std::vector<int> arrivals;
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0f, 256);
        rig.referencePatch();
        rig.parameter (53, c.glideType);
        rig.parameter (54, 0.25f); // GlideTime
        rig.noteOn (0, c.from, 100);
        rig.renderSamples (48000, 256); // from the slot's start pitch to the first note
        // The glide's time is set by the distance at its start, so the timing below means
        // something only if the voice begins exactly on the first note.
        ASSERT_EQ (rig.voice->getSlot (127).glidedPitch, c.from << 16);

        rig.noteOn (0, c.to, 100);
        int subBlocks = 0;
        // The cap ends the loop if a glide never arrives; 0.25 s is nominally 375 sub-blocks.
        while (rig.voice->getSlot (127).glidedPitch != (c.to << 16) && subBlocks < 4000)
        {
            rig.render (32);
            ++subBlocks;
            const int effective = rig.voice->getSlot (127).effectivePitch;
            if (c.glideType == 5)
            {
                // The low 16 bits are the fraction of a semitone.
                ASSERT_EQ (effective & 0xFFFF, 0) << c.from << " to " << c.to;
            }
        }
        arrivals.push_back (subBlocks);

        // Arrived: a new glide time and spread leave the pitch where it is.
        rig.parameter (54, 0.05f);
        rig.parameter (164, 2); // GlideSpread "Wild"
        rig.renderSamples (3200, 32);
        EXPECT_EQ (rig.voice->getSlot (127).glidedPitch, c.to << 16);
        EXPECT_EQ (rig.voice->getSlot (127).effectivePitch, c.to << 16);
    }

    const auto [shortest, longest] = std::minmax_element (arrivals.begin(), arrivals.end());
    // The lower bound rules out voices that jumped straight to the note, which would also arrive
    // together.
    EXPECT_GT (*shortest, 100);
    EXPECT_LE (*longest - *shortest, 1) << "arrivals from " << *shortest << " to " << *longest << " sub-blocks";
}

TEST (VoiceModulation, NothingAllocatesWhileRendering)
{
    VoiceRig rig (44100.0f, 1024);
    rig.referencePatch();
    rig.render (1024);

    // Counting starts only after the first render, so the rig's construction and setup stay out of
    // it.
    const AllocationCounter counter;
    for (int block = 0; block < 50; ++block)
    {
        rig.noteOn (block % 16, 40 + block, 90, block % 7);
        if (block > 4)
            rig.noteOff ((block - 4) % 16, 3);
        rig.parameter (2, (float) (block % 5) / 4.0f);
        rig.parameter (0, block % 9);
        rig.parameter (9, block % 10);
        // Lengths run from 1 up to at most 1024, the rig's block size, and do not repeat within
        // the 50 blocks, so sub-block counts and carries keep changing.
        rig.render (1 + (block * 97) % 1024);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (VoiceModulation, ASquareLfoMovesThePitchByItsDepth)
{
    VoiceRig rig (48000.0f, 256);
    rig.referencePatch();
    rig.parameter (55, 6);      // LFO1Waveform "Square"
    rig.parameter (56, 5.0f);   // LFO1Rate, Hz
    rig.parameter (57, 0.0f);   // LFO1Intro: at once
    rig.parameter (67, 1.0f);   // LFOtoPitch: one semitone
    rig.parameter (68, 0);      // LFOtoPitchSource: LFO 1 only
    rig.noteOn (0, 60, 100);

    // A set keeps only distinct offsets, so any value between the square's two levels would show
    // as an extra member.
    std::set<int> offsets;
    // 200 blocks of 32 samples last 133 ms, longer than the 100 ms half period at 5 Hz, so the run
    // must cross an edge.
    for (int block = 0; block < 200; ++block)
    {
        rig.render (32);
        const auto& slot = rig.voice->getSlot (127);
        offsets.insert (slot.pitchMod[0] - slot.effectivePitch);
    }

    // Full intro (2047 after the shift) x 16 per semitone, >> 6, x 127 x 4, >> 2.
    const int top = ((((0xffffff >> 13) * 16) >> 6) * 127 * 4) >> 2;
    // The shifts drop bits in this order: 2047 x 16 = 32752, >> 6 = 511, x 127 x 4 = 259588, >> 2
    // = 64897. That is 0.990 of a semitone, hence the tolerance of 0.02 below. The other level is
    // 0, so the LFO only raises the pitch.
    EXPECT_EQ (offsets, (std::set<int> { 0, top }));
    EXPECT_NEAR (top / 65536.0, 1.0, 0.02);
}
