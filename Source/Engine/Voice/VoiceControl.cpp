// The per-sub-block work of the note groups and their voices (glide, envelopes,
// intro counters and the control-rate modulation), and the amplifier block loop.

#include "Voice.h"
#include "Core/EngineRandom.h"

#include "Engine/Filter/FilterWord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
    // The finite check and the clamp come before the cast because converting NaN or an
    // out-of-range float to int is undefined. NaN and infinities give 0, and the 2.0e9 bound fits
    // in a 32-bit int.
    inline int truncate (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0;
        return (int) std::clamp (x, -2.0e9f, 2.0e9f);
    }

    constexpr int introTop = 0xffffff;

    // Adds in 64 bits so the sum can't overflow before it is held at introTop.
    inline int growIntro (int counter, int increment) noexcept
    {
        const long long next = (long long) counter + increment;
        return next > introTop ? introTop : (int) next;
    }
}

// Moves one note group on by a sub-block. The group's bend, envelopes and intro counters step
// first, then the terms its voices share are computed once, then the voices run. When idle, the
// terms stay unset, which is fine because updateControl returns before reading them.
void Voice::updateSubBlock (NoteControl& nc, int subBlock, bool idle) noexcept
{
    if (nc.bendChanged != 0)
    {
        const int d = nc.targetBend - nc.currentBend;
        // The bend covers 1/32 of the remaining distance per sub-block, but at least 2047 units,
        // so it ends instead of creeping. A distance of 131072 moves by 4096; a distance of 1000
        // is covered in one step.
        const int limit = std::max (std::abs (d) >> 5, 2047);
        nc.currentBend += clampInt (d, -limit, limit);
        // d was measured before the step, so the flag clears on the sub-block after the bend
        // arrives.
        if (d == 0)
            nc.bendChanged = 0;
    }

    const int k = nc.index;
    const int count = allocator.getNumSlots (k);

    // Each voice's glide moves in the same walk over the voices as its control values:
    // it reads only the group's note and whether the note starts now.
    const bool noteStarted = nc.noteStart != 0;
    // The start is copied to noteStarted and consumed here, so the voices of this group see it for
    // one sub-block only.
    nc.noteStart = 0;
    nc.envelopes[0].step();
    nc.envelopes[1].step();

    growIntros (nc);

    GroupTerms terms;
    if (count > 0 && ! idle)
    {
        // groupTerms reads nc.sums, so the sums have to be refreshed first.
        nc.updateSums (noteSettings);
        terms = groupTerms (nc);
    }

    for (int i = 0; i < count; ++i)
    {
        auto& s = slots[(size_t) allocator.getSlot (k, i)];
        // The glide goes first because updateControl builds the pitches from the effectivePitch it
        // leaves behind.
        advanceGlide (s, nc, noteStarted);
        updateControl (s, nc, terms, subBlock, idle);
    }
}

// Each LFO has two counters that fill in turn, so the first works as a delay and the second as the
// fade-in that groupTerms reads. With an increment of 0x400000 the first is full after four calls,
// and the second starts to move on the fifth.
void Voice::growIntros (NoteControl& nc) noexcept
{
    for (int lfo = 0; lfo < 2; ++lfo)
    {
        auto& firstCounter = nc.intro[(size_t) (2 * lfo)];
        auto& secondCounter = nc.intro[(size_t) (2 * lfo + 1)];
        const int increment = lfoSettings[(size_t) lfo].introIncrement;

        if (firstCounter < introTop)
            firstCounter = growIntro (firstCounter, increment);
        else
            secondCounter = growIntro (secondCounter, increment);
    }
}

// Collects what the voices of a group have in common, so that updateControl only adds the parts
// that depend on a voice's own LFOs, glide and unison position. It expects the envelopes, intro
// counters and sums to be up to date for this sub-block.
Voice::GroupTerms Voice::groupTerms (const NoteControl& nc) const noexcept
{
    const auto& aux = noteSettings.aux;
    const auto& os = oscillatorSettings;

    GroupTerms g;
    g.envelopeVelocity = nc.velocityFilterFactor;
    // Only the second-stage counters are used, scaled from 24 bits down to 0..2047: a full
    // counter, 16777215 >> 13, gives 2047.
    g.intro0 = nc.intro[1] >> 13;
    g.intro1 = nc.intro[3] >> 13;

    // Auxiliary modulation: the depth of its LFO share, or its envelope's part.
    const auto& auxEnvelope = nc.envelopes[(size_t) (aux.envelopeSource == 1 ? 1 : 0)];
    // With sumFlag set, the envelope deepens the LFO share: a level of 128 and an amount of 1000
    // add 500. Otherwise it becomes an offset of its own, independent of the LFOs. With
    // destinationIsOne set, that offset is measured from the sustain level, so it is zero while
    // the envelope rests there.
    g.auxDepth = aux.scaledAmount;
    if (aux.sumFlag != 0)
        g.auxDepth += (auxEnvelope.getLevelByte() * aux.scaledEnvelopeAmount) >> 8;
    else
        g.auxEnvelopePart = truncate ((float) (auxEnvelope.getLevelByte() - (aux.destinationIsOne != 0 ? auxEnvelope.getSustainByte() : 0))
                                      * (float) aux.scaledEnvelopeAmount * g.envelopeVelocity) * 16;

    // The mixer's drive level.
    g.mixLevel = std::max (0.0f, nc.velocityDriveFactor * os.filterDrive + nc.sums.drive);

    // Pitch modulation: the same two forms.
    const auto& pitchEnvelope = nc.envelopes[(size_t) (os.pitchEnvSource == 1 ? 1 : 0)];
    // Here the sustain level is always subtracted in the offset form, so a held note settles at
    // its own pitch once the envelope reaches sustain.
    g.pitchDepth = os.lfoToPitch;
    if (os.pitchSumFlag != 0)
        g.pitchDepth += (pitchEnvelope.getLevelByte() * os.filtEnvToPitch) >> 8;
    else
        g.pitchEnvelopePart = truncate ((float) (pitchEnvelope.getLevelByte() - pitchEnvelope.getSustainByte())
                                        * (float) os.filtEnvToPitch * g.envelopeVelocity) * 16;

    // The depths each voice's LFO outputs are scaled by.
    const int intro[2] = { g.intro0, g.intro1 };
    // The intro scales only the depth from the settings. The sums are added after that product, so
    // their modulation applies at once even while the intro is still 0.
    g.auxLfo = LfoCrossfade ((intro[0] * g.auxDepth + nc.sums.aux) >> 6, (intro[1] * g.auxDepth + nc.sums.aux) >> 6,
                             aux.lfoMix);
    g.pitchLfo = LfoCrossfade ((intro[0] * g.pitchDepth + nc.sums.pitch) >> 6, (intro[1] * g.pitchDepth + nc.sums.pitch) >> 6,
                               os.lfoToPitchSourceMix);

    // Table positions: with no LFO share a voice's position is the group's.
    const int tableAmount[2] = { os.lfoToTable1Position, os.lfoToTable2Position };
    const int tableSource[2] = { os.lfoToTable1Source, os.lfoToTable2Source };
    for (int row = 0; row < 2; ++row)
    {
        // A source other than 1 falls back to LFO 0, which keeps the value usable as an index into
        // the two intros and the voice's two LFO outputs.
        g.tableSource[row] = tableSource[row] == 1 ? 1 : 0;
        g.tableScaled[row] = (intro[g.tableSource[row]] * tableAmount[row]) >> 12;
        // This has to stay the same formula as the per-voice one in updateControl with its LFO
        // share at zero, otherwise the position would jump whenever an LFO output passes through
        // 0.
        g.tablePlain[row] = clampInt (truncate ((float) nc.sums.oscTableOffset[(size_t) row]), -255, 255);
    }

    // The filter control word's shared part.
    FilterWordInputs in;
    in.filterSum = nc.sums.filter;
    in.frequencySum = nc.sums.filterFreq;
    in.separationSum = nc.sums.filterSep;
    in.resonanceSum = nc.sums.filterQ;
    // The filter gets the second-stage counters at their full 24 bits, not the 0..2047 values used
    // above.
    in.intro[0] = nc.intro[1];
    in.intro[1] = nc.intro[3];
    in.envelopeLevel[0] = nc.envelopes[0].getLevelByte();
    in.envelopeLevel[1] = nc.envelopes[1].getLevelByte();
    in.envelopeVelocity = g.envelopeVelocity;
    in.auxDestination = aux.destination;
    g.filter = FilterWord::groupPart (filterBank, in);
    return g;
}

// Pitches are in 1/65536 semitone, with the note number in the upper 16 bits. In glideType, bit 1
// makes a newly started note jump to its pitch, bit 2 rounds the audible pitch to semitones, and
// bit 4 makes the glide time independent of the interval.
void Voice::advanceGlide (VoiceSlot& s, const NoteControl& nc, bool noteStarted) noexcept
{
    const auto& ns = noteSettings;
    const int32_t target = nc.note << 16;
    const int flags = ns.glideType;

    // Arrived: nothing moves, and the step is only read by a glide still under way
    // (each sub-block computes it afresh), so it is not computed. The fixed-time
    // factor still follows a new target.
    if (! glideArrived (s, nc))
    {
        // Unison voices get different speeds: index 0 keeps the plain rate, and with a spread of
        // 0.1 index 2 moves 1.2 times as fast.
        const float spreadFactor = ns.glideSpread * allocator.getUnisonIndex (s.index) + 1.0f;

        float rate = (float) ns.effectiveGlideRate * spreadFactor;
        if ((flags & 4) != 0)
        {
            // The factor is fixed once per target, from the distance at that moment in octaves.
            // Recomputing it on the way would slow the glide down as the distance shrinks. At a
            // rate of 6000, 12 semitones move by 6000 and 24 semitones by 12000 per sub-block, so
            // both take about 131 sub-blocks. Less than a semitone counts as one.
            if (target != s.lastTarget)
            {
                s.lastTarget = target;
                s.fixedGlideFactor = (float) std::max (1, std::abs (nc.note - (s.glidedPitch >> 16))) * 0.0833333358f;
            }
            rate = (float) ns.effectiveGlideRate * s.fixedGlideFactor * spreadFactor;
        }
        // A step of at least 1 makes sure that a glide with a zero or tiny rate still arrives.
        s.glideStep = std::max (1, truncate (rate));

        // The pitch can already be at the target here, when only the fixed-time factor had to
        // follow. Otherwise it moves in 64 bits and is limited by the target, so it neither
        // overflows nor overshoots.
        if (s.glidedPitch != target)
        {
            if ((flags & 1) != 0 && noteStarted)
                s.glidedPitch = target;
            else if (s.glidedPitch < target)
                s.glidedPitch = (int32_t) std::min ((long long) s.glidedPitch + s.glideStep, (long long) target);
            else
                s.glidedPitch = (int32_t) std::max ((long long) s.glidedPitch - s.glideStep, (long long) target);
        }
    }

    // Adding half a semitone before clearing the fraction rounds to the nearest one: 60.4 plays as
    // 60 and 60.5 as 61. Only the result is rounded; glidedPitch keeps its fraction so that the
    // glide goes on smoothly.
    s.effectivePitch = (flags & 2) != 0 ? (int32_t) ((uint32_t) (s.glidedPitch + 32768) & 0xFFFF0000u) : s.glidedPitch;
}

// In fixed-time mode a voice has arrived only once lastTarget has also taken the new target.
// isAtRest asks the same question, so the engine isn't at rest while that is still due.
bool Voice::glideArrived (const VoiceSlot& s, const NoteControl& nc) const noexcept
{
    const int32_t target = nc.note << 16;
    return s.glidedPitch == target && ((noteSettings.glideType & 4) == 0 || target == s.lastTarget);
}

// Ticks a voice's two LFOs and turns their positions into signed values in lfoOut. The offsets and
// rate modulation are set before the tick so that they are in place when the LFO moves.
void Voice::stepSlotLfos (VoiceSlot& s, const NoteControl& nc) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        auto& lfo = s.lfos[(size_t) k];

        lfo.setTablePositionOffset (nc.sums.lfoTableOffset[(size_t) k]);
        lfo.setRateModulation (nc.sums.lfoRateModulation[(size_t) k]);
        lfo.tick();

        const int p = lfo.getShapePosition();
        const bool h = lfo.getHalfCycle() != 0;
        // Keeps the low 8 bits and reads them as signed, so adding 128 before the call shifts
        // 0..255 to -128..127.
        auto byte = [] (int x) { return (int) (int8_t) (uint8_t) (x & 0xff); };
        int& out = s.lfoOut[(size_t) k];

        // An LFO without settings is treated as waveform 0. A waveform that has no case leaves the
        // last output standing.
        switch (lfo.getSettings() != nullptr ? lfo.getSettings()->waveform : 0)
        {
            // The second half-cycle runs the position backwards through its complement. Position 0
            // gives -128 in the first half and 127 in the second; position 255 gives the reverse.
            case Lfo::triangle: out = byte ((h ? ~p : p) + 128); break;
            // Rounding the position to multiples of 128 gives the levels -128, 0 and 127. Without
            // the limit of 255, the top step of 256 would wrap round to -128.
            case Lfo::triangle3Step: { const int q = std::min (255, (p + 64) & -128); out = byte ((h ? ~q : q) + 128); break; }
            case Lfo::triangle5Step: { const int q = std::min (255, (p + 32) & -64); out = byte ((h ? ~q : q) + 128); break; }
            case Lfo::sawtooth: out = byte (p + 128); break;
            // The offset centres the four steps around zero: -96, -32, 32 and 96.
            case Lfo::saw4Step: out = byte ((p & 0xC0) - 96); break;
            case Lfo::saw8Step: out = byte ((p & 0xE0) - 112); break;
            case Lfo::square: out = h ? 127 : 0; break;
            case Lfo::pattern1: out = byte (((p & 0xF0) ^ 0xA0) - 120); break;
            case Lfo::pattern2: { const int q = std::min (255, (p + 8) & -16); out = byte (((h ? ~q : q) ^ 0xA0) + 128); break; }
            case Lfo::guitar: out = guitarShape()[(size_t) ((h ? ~p : p) & 0xff)]; break;
            case Lfo::filterEnv: out = (truncate ((float) nc.envelopes[1].getLevelByte() * nc.velocityFilterFactor) >> 1) & 127; break;
            case Lfo::randomSteps:
                // A new random byte is drawn only when the cycle wraps; in between, the held one
                // is repeated.
                if (lfo.wrapped())
                    s.sampleAndHold[(size_t) k] = (uint8_t) (random.next() >> 7);
                out = byte (s.sampleAndHold[(size_t) k] + 128);
                break;
            case Lfo::userTable: out = lfo.getOutput(); break;
            default: break;
        }
    }
}

// Moves the pulse-width phases of oscillators with wave type 4 through the range 0 to 2. The speed
// follows the note, and the different offsets keep the two oscillators from moving in step: note
// 60 advances by 100 and 105 times the scale. Other wave types leave their phase where it is.
void Voice::advancePwmPhases (VoiceSlot& s, const NoteControl& nc) noexcept
{
    const auto& os = oscillatorSettings;
    for (int row = 0; row < 2; ++row)
    {
        if (os.waveType[(size_t) row] != 4)
            continue;

        auto& phase = s.pwmPhase[(size_t) row];
        phase += (float) (nc.note + (row == 0 ? 40 : 45)) * os.pitchRateScale;
        if (phase >= 2.0f)
            phase -= 2.0f;
    }
}

// Writes a voice's control values for sub-block i. The LFOs come first, then the auxiliary value,
// because the mixer, pulse widths, pitches and filter word below all draw on them.
void Voice::updateControl (VoiceSlot& s, const NoteControl& nc, const GroupTerms& g, int i, bool idle) noexcept
{
    // An idle voice writes no control values, but its LFOs and pulse-width phases keep running, so
    // they don't freeze while nothing sounds.
    if (idle)
    {
        for (auto& lfo : s.lfos)
            lfo.tick();
        advancePwmPhases (s, nc);
        return;
    }

    const auto& ns = noteSettings;
    auto& os = oscillatorSettings;
    const auto& aux = ns.aux;
    auto& out = pointers[(size_t) s.index];
    if (out.pitch1 == nullptr || i >= oscillators->getCapacity())
        return;

    stepSlotLfos (s, nc);
    const int lfo0 = s.lfoOut[0], lfo1 = s.lfoOut[1];

    // Auxiliary modulation value.
    s.auxValue = g.auxLfo.of (lfo0, lfo1) + g.auxEnvelopePart;

    // Mixer gains.
    const float level = g.mixLevel;
    const int noiseOffset = aux.destination == 8 ? (s.auxValue >> 12) : 0;
    const int oscOffset = aux.destination == 7 ? (s.auxValue >> 12) : 0;
    auto& mixIn = s.mixInputs;
    // The gains are recomputed only when an input differs from the last ones used. An input added
    // to MixLaw::compute must also join this comparison and mixInputs, or the gains go stale.
    if (level != mixIn.level || os.currentNoiseMix != mixIn.noiseMix || os.currentOscMix != mixIn.oscMix
        || os.ringModulation != mixIn.ringModulation || noiseOffset != mixIn.noiseOffset || oscOffset != mixIn.oscOffset)
    {
        mixIn = { level, os.currentNoiseMix, os.currentOscMix, os.ringModulation, noiseOffset, oscOffset };
        s.mixGains = MixLaw::compute (level, os.currentNoiseMix, os.currentOscMix, os.ringModulation, noiseOffset, oscOffset);
    }

    out.osc1Gain[i] = s.mixGains.osc1;
    out.osc2Gain[i] = s.mixGains.osc2;
    out.noiseGain[i] = s.mixGains.noise;
    out.ringGain[i] = s.mixGains.ring;

    // Table positions.
    int32_t* tableOut[2] = { out.tablePosition1, out.tablePosition2 };
    for (int row = 0; row < 2; ++row)
    {
        const int scaled = g.tableScaled[row];
        const int lfoValue = s.lfoOut[(size_t) g.tableSource[row]];

        // With no LFO share the share is a zero, which leaves the sum as it is: the
        // group's position serves (no table modulation is the usual case).
        if (scaled == 0 || lfoValue == 0)
        {
            tableOut[row][i] = g.tablePlain[row];
        }
        else
        {
            // An amount of 100 at full intro gives a scaled share of 49, and 49 * -128 is -6272,
            // so an LFO at its lowest point moves the position by -255, the whole range.
            const float x = (float) scaled * (float) lfoValue / 6272.0f * 255.0f;
            tableOut[row][i] = clampInt (truncate ((float) nc.sums.oscTableOffset[(size_t) row] + x), -255, 255);
        }
    }

    // Pulse widths.
    advancePwmPhases (s, nc);
    const int auxToWidth[2] = { (aux.destination == 2 || aux.destination == 4) ? s.auxValue : 0,
                                (aux.destination == 3 || aux.destination == 4) ? s.auxValue : 0 };
    int16_t* widthOut[2] = { out.pulseWidth1, out.pulseWidth2 };
    for (int row = 0; row < 2; ++row)
    {
        // Only types 3 and 4 write a width; for other types the buffer keeps what it held.
        const int type = os.waveType[(size_t) row];
        const int x = auxToWidth[row];
        if (type == 3)
        {
            widthOut[row][i] = (int16_t) clampInt ((int16_t) ((x >> 11) + os.pulseWidthScaled[(size_t) row]), 10, 1013);
        }
        else if (type == 4)
        {
            const float phase = s.pwmPhase[(size_t) row];
            // A triangle from -0.5 at phase 0 up to 0.5 at phase 1 and back down towards phase 2.
            const float tri = phase < 1.0f ? phase - 0.5f : 1.5f - phase;
            // Without auxiliary modulation, a setting of 50 gives no movement and 75 gives a depth
            // of 50, which swings the width between 25 and 75 percent, or 256 and 768 in the units
            // written below.
            const float depth = std::clamp (2.0f * (float) os.pulseWidth[(size_t) row] - 100.0f + (float) x * 9.654262e-05f, 0.0f, 98.0f);
            widthOut[row][i] = (int16_t) clampInt (truncate ((depth * tri + 50.0f) * 10.24f + 0.5f), 10, 1013);
        }
    }

    // Pitches.
    const int m1 = g.pitchLfo.of (lfo0, lfo1) + nc.currentBend + g.pitchEnvelopePart;
    // With auxiliary destination 1, the second oscillator takes the auxiliary value in place of
    // the LFO and envelope pitch modulation; the bend still applies to both.
    const int m2 = aux.destination == 1 ? s.auxValue + nc.currentBend : m1;
    s.pitchMod[0] = s.effectivePitch + m1;
    s.pitchMod[1] = s.effectivePitch + m2;

    // Unison detune and the master octave are added to the oscillator pitches only. They stay out
    // of pitchMod, which the filter word reads.
    const int u = truncate ((float) os.unisonDetuneScaled * allocator.getUnisonPosition (s.index)) + os.masterOctaveOffset;
    out.pitch1[i] = s.pitchMod[0] + u;

    // The settings are shared by the voices, so the first one to get here recomputes the offset
    // and the rest reuse it. One octave up is 12 * 65536 = 786432.
    if (os.osc2Changed != 0)
    {
        os.osc2Changed = 0;
        os.osc2Offset = os.osc2Octave * 12 * 65536 + os.osc2DetuneScaled;
    }
    out.pitch2[i] = (nc.osc2Note - nc.note) * 65536 + s.pitchMod[1] + os.osc2Offset + u; // the interval may be negative

    // Filter control word: the group's part and this voice's own.
    // A plain read first: the exchange is a locked instruction, and a request is rare.
    const bool snap = s.snapRequest.load (std::memory_order_relaxed) != 0 && s.snapRequest.exchange (0) != 0;
    filterBank.getControlWords (s.index)[i] = FilterWord::voiceWord (g.filter, lfo0, lfo1, s.pitchMod[0], s.auxValue,
                                                                     s.lowCutoff, s.highCutoff, snap);
}

//==============================================================================
void Voice::applyAmpEvent (const VoiceEvent& e) noexcept
{
    if (ampBank.applyParameterEvent (e))
        return;

    const int value = e.value.i;
    // The upper 16 bits select note groups and the low byte goes to the amplifiers: 0x00050040
    // addresses groups 0 and 2 with the value 64.
    const uint32_t mask = (uint32_t) value >> 16;

    if (e.code != EventCode::gateOn && e.code != EventCode::gateOff && e.code != EventCode::restart)
        return;

    for (int k = 0; k < numNoteControls; ++k)
    {
        if (((mask >> k) & 1) == 0)
            continue;

        const auto& nc = noteControls[(size_t) k];
        for (int i = 0; i < allocator.getNumSlots (k); ++i)
        {
            const int v = allocator.getSlot (k, i);
            auto& amp = ampBank.amps[(size_t) v];

            if (e.code == EventCode::gateOn)
                amp.noteOn (value & 0xff, spread.notePan (k, nc.note, allocator.getUnisonPosition (v), random));
            else if (e.code == EventCode::gateOff)
                amp.noteOff (value & 0xff);
            else
                amp.restartSegment();
        }
    }
}

// Splits the block at the event times and renders the active voices span by span, so a gate takes
// effect at its own sample. The amplifiers count two positions per sample, and the mix holds four
// floats per sample. Afterwards the note states are published and the active voices chosen for the
// next call.
void Voice::renderAmplifiers (ControlCue<VoiceEvent>& ampCue, float* mixBuffer, int numSamples,
                              uint32_t* noteStateMasks, float* noteLevels) noexcept
{
    const int n = numSamples;
    const int X = carry;
    VoiceEvent pending = ampCue.pop();

    bool anyActive = false;
    for (auto b : activeVoices)
        anyActive = anyActive || b != 0;

    // Without an active voice the mix is just cleared. The events are still applied after the
    // branch, and a gate opened there marks its voice as active for the next call.
    if (! anyActive)
    {
        if (n > 0)
            std::memset (mixBuffer, 0, sizeof (float) * 4 * (size_t) n);
    }
    else
    {
        int d = 0;
        while (d < n)
        {
            // Events stamped before d (out of order) apply now.
            while (! pending.isEmpty() && pending.time <= d)
            {
                applyAmpEvent (pending);
                pending = ampCue.pop();
            }

            // Events up to d have been applied, so e lies beyond d and the loop always advances.
            // With 64 samples and events at 0 and 20, the spans are 0..20 and 20..64.
            const int e = pending.isEmpty() ? n : std::min (pending.time, n);

            // Changes made by the events just applied have to reach the voices before the span is
            // prepared and rendered.
            if (ampBank.hasPendingChanges())
                ampBank.refreshVoices (activeVoices.data());

            ampBank.computeFallsAhead (activeVoices.data(), 2 * d, 2 * e);

            // The span isn't cleared up front. The flag goes through the render calls, and if it
            // is still false after the last voice, the span is zeroed instead.
            bool written = false;
            for (int v = 0; v < numVoices; ++v)
            {
                // One bit per voice: voice 10 is bit 2 of byte 1.
                if (((activeVoices[(size_t) v >> 3] >> (v & 7)) & 1) == 0)
                    continue;

                // Reading starts X samples before the output buffer, where the samples carried
                // over from the previous block lie.
                ampBank.amps[(size_t) v].render (filterBank.getOutput (v) - X, mixBuffer, 2 * d, 2 * e, written);
            }

            if (! written)
                std::memset (mixBuffer + 4 * d, 0, sizeof (float) * 4 * (size_t) (e - d));

            d = e;
        }
    }

    // Everything else the cue holds, including events stamped beyond the block.
    while (! pending.isEmpty())
    {
        applyAmpEvent (pending);
        pending = ampCue.pop();
    }

    publishNoteStates (noteStateMasks, noteLevels);

    // A voice stays active while its amplifier sounds, or while a note-on waits for it.
    activeVoices.fill (0);
    for (int v = 0; v < numVoices; ++v)
    {
        const auto& amp = ampBank.amps[(size_t) v];
        if (amp.getState() != Amp::idle || amp.isGateOn())
            activeVoices[(size_t) v >> 3] = (uint8_t) (activeVoices[(size_t) v >> 3] | (1u << (v & 7)));
    }
}

// Sets each group's bit in the mask of the highest state among its voices: group 3 with voices in
// states 1 and 4 sets bit 3 of mask 4. A group without voices lands in mask 0 with level 0. States
// must stay within 0..5, the range of the masks.
void Voice::publishNoteStates (uint32_t* noteStateMasks, float* noteLevels) const noexcept
{
    for (int s = 0; s < 6; ++s)
        noteStateMasks[s] = 0;

    for (int k = 0; k < numNoteControls; ++k)
    {
        int highest = 0;
        const int count = allocator.getNumSlots (k);
        for (int i = 0; i < count; ++i)
            highest = std::max (highest, ampBank.amps[(size_t) allocator.getSlot (k, i)].getState());

        noteStateMasks[highest] |= 1u << k;
        // The level comes from the group's first voice alone, even if another voice supplied the
        // highest state.
        noteLevels[k] = count > 0 ? ampBank.amps[(size_t) allocator.getSlot (k, 0)].getLevel() : 0.0f;
    }
}

//==============================================================================
bool Voice::isAtRest() const noexcept
{
    for (auto b : activeVoices)
        if (b != 0)
            return false;

    // A classic waveform's mip-map being rebuilt does not keep the engine busy: a
    // skipped block takes the rebuild's next step as a rendered one does.
    if (rampFlags != 0 || jumpRamps || oscillators->getCapacity() == 0)
        return false;

    for (const auto& nc : noteControls)
    {
        // skipBlock doesn't step envelopes, bends or glides, so a group with any of these still
        // moving, or with its gate open, rules out rest.
        if (nc.gate != 0 || nc.noteStart != 0 || nc.bendChanged != 0
            || nc.envelopes[0].getStage() != ModEnvelope::idle || nc.envelopes[1].getStage() != ModEnvelope::idle)
            return false;

        for (int i = 0; i < allocator.getNumSlots (nc.index); ++i)
            if (! glideArrived (slots[(size_t) allocator.getSlot (nc.index, i)], nc))
                return false;
    }

    return true;
}

// Stands in for a rendered block while the engine is at rest: it moves what would have kept
// running, and updates the carry and published values, without producing audio.
void Voice::skipBlock (int numSamples, uint32_t* noteStateMasks, float* noteLevels) noexcept
{
    const int n = std::clamp (numSamples, 0, preparedBlockSize);
    const int X = carry;
    // X counts at twice the sample rate, so X >> 1 samples are already covered; the rest is
    // rounded up to sub-blocks of 32. For 100 samples and a carry of 56 that is (100 - 28 + 31) >>
    // 5 = 3.
    subBlocks = std::max (0, (n - (X >> 1) + 31) >> 5);

    // The event pass at rest: per sub-block the engine-wide LFOs tick, then every note
    // group grows its intro counters and ticks its voices' LFOs and pulse-width
    // phases (envelopes, bends and glides stand still). Where every LFO ticks plainly
    // they move all their sub-blocks at once, since nothing else depends on them.
    lfoSettings[0].clearSyncCycle();
    lfoSettings[1].clearSyncCycle();

    bool plain = lfos[0].ticksPlainly() && lfos[1].ticksPlainly();
    for (int k = 0; k < numNoteControls && plain; ++k)
        for (int i = 0; i < allocator.getNumSlots (k) && plain; ++i)
            for (const auto& lfo : slots[(size_t) allocator.getSlot (k, i)].lfos)
                plain = plain && lfo.ticksPlainly();

    const bool pulseWidthMoves = oscillatorSettings.waveType[0] == 4 || oscillatorSettings.waveType[1] == 4;
    // An intro counter stands still once both of its stages are full (or it has no
    // increment); until then it grows sub-block by sub-block.
    auto introsGrow = [this] (const NoteControl& nc)
    {
        for (size_t k = 0; k < 2; ++k)
        {
            const int increment = lfoSettings[k].introIncrement;
            // False means that growIntros would change nothing, which lets the callers skip it. A
            // full pair with a negative increment still counts as moving, because the second
            // counter would come down.
            if (increment != 0 && ! (increment > 0 && nc.intro[2 * k] == introTop && nc.intro[2 * k + 1] == introTop))
                return true;
        }
        return false;
    };

    if (plain)
    {
        for (auto& lfo : lfos)
            lfo.advancePlainly (subBlocks);

        for (auto& nc : noteControls)
        {
            for (int j = 0; j < subBlocks && introsGrow (nc); ++j)
                growIntros (nc);

            for (int i = 0; i < allocator.getNumSlots (nc.index); ++i)
            {
                auto& s = slots[(size_t) allocator.getSlot (nc.index, i)];
                for (auto& lfo : s.lfos)
                    lfo.advancePlainly (subBlocks);
                // The phase is added up step by step, as in a rendered block; one multiplied step
                // would round differently and could need more than one wrap.
                for (int j = 0; j < subBlocks && pulseWidthMoves; ++j)
                    advancePwmPhases (s, nc);
            }
        }
    }
    else
    {
        for (int j = 0; j < subBlocks; ++j)
        {
            lfos[0].tick();
            lfos[1].tick();

            for (auto& nc : noteControls)
            {
                if (introsGrow (nc))
                    growIntros (nc);

                for (int i = 0; i < allocator.getNumSlots (nc.index); ++i)
                {
                    auto& s = slots[(size_t) allocator.getSlot (nc.index, i)];
                    for (auto& lfo : s.lfos)
                        lfo.tick();
                    advancePwmPhases (s, nc);
                }
            }
        }
    }

    // The mix would be silence, which nobody reads; the grid moves on, and every
    // voice's carry is silence, as moveCarry leaves a voice that did not render.
    const int remaining = X - 2 * n;
    // Continuing the example with a subBlockLength of 64: 56 - 200 is -144, and adding 3 * 64
    // leaves a carry of 48. If the old carry covers the whole block, it only shrinks.
    carry = remaining >= 0 ? remaining : remaining + subBlockLength * subBlocks;
    renderedVoices.fill (0);

    // The room before each output buffer holds the carried samples, so it is cleared lest old
    // sound leak into the next rendered block. The flag saves repeating this over consecutive
    // skipped blocks.
    if (! headRoomSilent && oscillators->getCapacity() > 0)
    {
        const auto bytes = (size_t) subBlockLength * sizeof (float);
        for (int v = 0; v < numVoices; ++v)
            for (auto* b : { oscillators->getOutput (0, v), oscillators->getOutput (1, v), oscillators->getNoiseOutput (v) })
                std::memset (b - subBlockLength, 0, bytes);
        headRoomSilent = true;
    }

    publishNoteStates (noteStateMasks, noteLevels);

    advanceMipMapRebuild();

    // Publishes the phase as a fraction of a cycle, 32768 becoming 0.5. Relaxed order is enough
    // for a position that is read on its own.
    for (size_t k = 0; k < lfoPlayPositions.size(); ++k)
        lfoPlayPositions[k].store ((float) lfos[k].getPhase() / 65536.0f, std::memory_order_relaxed);
}
