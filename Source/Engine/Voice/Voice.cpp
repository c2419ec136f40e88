/*
 * Renders one host block of the polyphonic engine. A first pass walks the block's new sub-blocks,
 * applying queued parameter and note events and stepping the control values; renderBlock then
 * picks the voices that sound and runs oscillators, mixer, filters and amplifiers over them. Audio
 * runs at two engine samples per host sample, and a block may end inside a sub-block, so samples
 * computed beyond its end are carried in front of the buffers for the next call. prepare has to
 * size those buffers first.
 */
#include "Voice.h"
#include "Core/ParameterNumbers.h"

#include "Engine/Filter/DualFilterStandard.h"
#include "Engine/Filter/FilterTables.h"
#include "Engine/Voice/EngineUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // One bit per voice, lowest bit first: voice 37 is bit 5 of byte 4.
    inline bool testBit (const std::array<uint8_t, 16>& mask, int v) noexcept { return ((mask[(size_t) v >> 3] >> (v & 7)) & 1) != 0; }
    inline void setBit (std::array<uint8_t, 16>& mask, int v) noexcept { mask[(size_t) v >> 3] = (uint8_t) (mask[(size_t) v >> 3] | (1u << (v & 7))); }

    // Splits the allocator's words into the byte layout testBit uses: voice 70, bit 6 of word 1,
    // becomes bit 6 of byte 8.
    std::array<uint8_t, 16> toBytes (const VoiceMask& m) noexcept
    {
        std::array<uint8_t, 16> bytes {};
        for (int b = 0; b < 16; ++b)
            bytes[(size_t) b] = (uint8_t) (m.words[(size_t) b >> 3] >> ((b & 7) * 8));
        return bytes;
    }

    // The NoteControls addressed by bits 16..31 of an event value.
    inline uint32_t targetMask (const VoiceEvent& e) noexcept { return (uint32_t) e.value.i >> 16; }

    // Maps a 7-bit controller to 0..2600: 64 gives 1310 and 127 gives 2600, the same figure that
    // caps the summed pressure.
    inline int scaledController (int p) noexcept { return (int) ((float) p * 20.47f + 0.5f); }

    // Float to int for values that are already in range; non-finite values give 0.
    inline int truncate (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0;
        // The limits lie just inside the int range, because converting a float beyond it is
        // undefined behaviour.
        return (int) std::clamp (x, -2.0e9f, 2.0e9f);
    }
}

//==============================================================================
Voice::Voice()
    : oscillators (std::make_unique<tvx3::Oscillators> (tables))
{
    for (int k = 0; k < 2; ++k)
    {
        // The settings are shared by pointer: an engine-wide LFO and the matching LFO of every
        // voice slot read the same object, so a parameter change is stored once.
        lfoSettings[(size_t) k].table = &tables.getLfoTable (k);
        lfoSettings[(size_t) k].random = &random;
        lfos[(size_t) k].setSettings (&lfoSettings[(size_t) k]);
        lfos[(size_t) k].setIndex (Lfo::engineWideReader1 + k);
    }

    for (int k = 0; k < numNoteControls; ++k)
    {
        auto& nc = noteControls[(size_t) k];
        nc.index = k;
        // Envelope 0 is the amplifier's and envelope 1 the filter's, in every note control and in
        // envelopeParameters alike.
        nc.envelopes[0].setParameters (&envelopeParameters[0]);
        nc.envelopes[1].setParameters (&envelopeParameters[1]);
    }

    for (int v = 0; v < numVoices; ++v)
    {
        auto& slot = slots[(size_t) v];
        slot.index = v;
        for (int k = 0; k < 2; ++k)
        {
            auto& lfo = slot.lfos[(size_t) k];
            lfo.setSettings (&lfoSettings[(size_t) k]);
            lfo.setIndex (v);
            lfo.linkTo (&lfos[(size_t) k]);
        }
    }

    oscillators->setSettings (&oscillatorSettings);

    // A slot that joins a note group takes the glide position of the group's first
    // voice, so a unison voice added mid-phrase does not glide in from elsewhere.
    allocator.setAcquireCallback ([] (void* context, int newSlot, int firstSlot)
                                  {
                                      // The allocator keeps this object's address as its context,
                                      // so a Voice must stay where it was constructed.
                                      auto* self = static_cast<Voice*> (context);
                                      self->slots[(size_t) newSlot].copyGlideState (self->slots[(size_t) firstSlot]);
                                  },
                                  this);
}

Voice::~Voice() = default;

void Voice::setSampleRate (float hostRate)
{
    // Written as a negation so that NaN is refused along with zero and negative rates; the
    // previous rate then stays in force.
    if (! (hostRate > 0.0f))
        return;

    // Envelope and glide rates are converted when their parameter events are applied. Those
    // already stored are not recomputed here, so they have to be sent again after a rate change.
    sampleRate = hostRate;
    tables.setSampleRate (hostRate);
    for (auto& settings : lfoSettings)
        settings.controlRate = hostRate;
    oscillatorSettings.setSampleRate (hostRate);
    ampBank.setSampleRate (hostRate);
    filterBank.setSampleRate ((double) hostRate);
}

void Voice::prepare (int maxBlockSize)
{
    maxBlockSize = std::max (1, maxBlockSize);
    // An unchanged size leaves the buffers, the carry and the pointers between the units as they
    // are.
    if (maxBlockSize == preparedBlockSize)
        return;

    preparedBlockSize = maxBlockSize;
    // Rounds up to whole sub-blocks: 500 host samples need 16. A block never needs more, since a
    // carry only lowers the number of new sub-blocks.
    const int capacity = (maxBlockSize + 31) >> 5;

    // One stretch per sub-block plus the one that closes the block.
    oscillatorSettings.allocateSegments (capacity + 1);
    oscillators->allocateBuffers (capacity);
    mixer.allocate (capacity);
    // The order matters: both units allocate first, then the oscillators publish their outputs in
    // the records, and only then can the mixer read them from there and add its own pointers.
    oscillators->publishBufferPointers (pointers.data());
    mixer.exchangeBufferPointers (pointers.data());
    oscillators->setNoiseGainSource (pointers.data());
    filterBank.prepare (capacity);

    for (int v = 0; v < numVoices; ++v)
        filterBank.setInput (v, mixer.getOutput (v));

    // The new buffers hold nothing from an earlier block, so rendering has to begin on a sub-block
    // boundary.
    carry = 0;
    headRoomSilent = false;
}

// Clears what playing leaves behind, such as pedals, bends, envelopes, active voices and the
// carry, but keeps the parameter values. The filter targets survive too, and jumpRamps makes the
// next computed sub-block start on them.
void Voice::reset() noexcept
{
    noteSettings.portamentoSwitch = 1;
    noteSettings.updateEffectiveGlide();
    ampBank.resetAll();
    envelopeParameters[0].holdFlag = 0;
    envelopeParameters[1].holdFlag = 0;
    rampCounter = 0;
    bendValues.fill (0);
    carry = 0;
    activeVoices.fill (0);
    renderedVoices.fill (0);
    jumpRamps = true;

    // What runs on across blocks (oscillator phases and noise, LFOs, glides) does not
    // run on across a restart: a render after prepareToPlay starts where a new
    // instance's would, whatever played before.
    oscillators->restart();
    for (auto& settings : lfoSettings)
        settings.restart();
    for (auto& lfo : lfos)
        lfo.restart();
    for (auto& slot : slots)
        slot.restart();

    for (auto& nc : noteControls)
    {
        nc.modWheel = nc.expression = nc.channelPressure = nc.polyPressure = nc.pressure = 0;
        nc.note = nc.osc2Note = 60; // where a new engine's first notes glide from
        nc.noteStart = 0;
        nc.velocity = 0;
        nc.velocityFilterFactor = nc.velocityDriveFactor = 1.0f;
        nc.envelopes[0].resetState();
        nc.envelopes[1].resetState();
        nc.intro.fill (0);
        nc.currentBend = nc.targetBend = 0;
        nc.bendChanged = 0;
        nc.gate = 0;
    }
}

void Voice::completePendingRebuilds() noexcept
{
    // The waveforms the parameters chose are taken now: a new instance would
    // otherwise switch to them in its first block and play its first notes while
    // their tables are still being built.
    oscillators->adoptSettingsTypes();

    if (auto* mipMap = oscillators->getMipMap())
        while (mipMap->isRebuildPending())
            mipMap->advanceRebuild();
}

void Voice::restartRandomSequence() noexcept
{
    // Applying the parameters draws from the sequence whenever an LFO becomes free
    // (it starts at a random point), and whether it becomes free on the way depends
    // on the order the modes arrive in. The engine-wide LFOs start again here from
    // the modes in force, a free one at a point drawn now, the others at zero, so
    // the sequence and the phases do not depend on how the settings arrived.
    random.reseed();
    for (auto& lfo : lfos)
    {
        lfo.restart();
        lfo.setSync (lfo.getSettings()->syncValue);
    }
}

void Voice::requestSnap() noexcept
{
    for (auto& s : slots)
        s.requestSnap();
}

//==============================================================================
VoiceEvent Voice::nextEvent (ControlCue<VoiceEvent>& cue) noexcept
{
    // An empty event passes through unchanged, as it is the mark that ends the loops in
    // applyDueEvents.
    VoiceEvent e = cue.pop();

    // Producers stamp (phase + sample) >> 5. While the block begins inside a sub-block
    // that an earlier block already computed, stamp j names the block's new sub-block
    // j - 1; stamp 0 (a sample inside the old sub-block) takes the first new one.
    if (! e.isEmpty())
        e.time = std::max (0, e.time - eventOffset);
    return e;
}

void Voice::renderBlock (ControlCue<VoiceEvent>* cues, const float* const* inputChannels, float* mixBuffer,
                         int numSamples, int startedNoteControls, uint32_t* noteStateMasks, float* noteLevels) noexcept
{
    // A block longer than the prepared size is cut to it, because the buffers hold no more
    // sub-blocks than that.
    const int n = std::clamp (numSamples, 0, preparedBlockSize);
    // The carry counts engine samples, so half of it is its length in host samples.
    const int X = carry;

    audioInput.setInput (inputChannels, X, n);

    // Counts the sub-blocks needed once the carry is used up. With n = 100 and X = 24, 88 host
    // samples remain and 3 sub-blocks cover them; with n = 8 the carry is enough and the result is
    // 0.
    subBlocks = std::max (0, (n - (X >> 1) + 31) >> 5);
    eventOffset = X > 0 ? 1 : 0;

    voiceCue = &cues[voiceCueIndex];
    noteCue = &cues[noteCueIndex];

    // Note groups none of whose voices sounded in the previous block: their control
    // values start with their note, wherever the host's block began.
    silentAtStart = 0;
    // This reads activeVoices before the block changes it, so it still tells which voices the last
    // block left sounding.
    for (int k = 0; k < numNoteControls; ++k)
    {
        bool sounding = false;
        for (int i = 0; i < allocator.getNumSlots (k); ++i)
            sounding = sounding || testBit (activeVoices, allocator.getSlot (k, i));
        if (! sounding)
            silentAtStart |= 1u << k;
    }

    // This has to precede the choice of voices: it fills startedThisBlock and noteStartSubBlock,
    // and its note events can change which slots a note control owns.
    runEventPass (noteStateMasks[0]);

    // The voices to render: those still sounding, and those of note groups that
    // start a note now. A voice goes on from where it stood only when it rendered
    // the previous block; any other starts afresh, whatever its amplifier says.
    std::array<uint8_t, 16> previous;
    for (size_t b = 0; b < activeVoices.size(); ++b)
        previous[b] = (uint8_t) (activeVoices[b] & renderedVoices[b]);

    for (int k = 0; k < numNoteControls; ++k)
    {
        if (((startedNoteControls >> k) & 1) == 0 && ((startedThisBlock >> k) & 1) == 0)
            continue;
        for (int i = 0; i < allocator.getNumSlots (k); ++i)
            setBit (activeVoices, allocator.getSlot (k, i));
    }

    // Excluded voices are taken out last, so neither a sounding voice nor a starting note can
    // bring them back into this block.
    const auto excluded = toBytes (allocator.getExcludedVoices());
    for (size_t b = 0; b < activeVoices.size(); ++b)
        activeVoices[b] = (uint8_t) (activeVoices[b] & ~excluded[b]);

    const bool newSubBlocks = subBlocks > 0 && oscillators->getCapacity() > 0;

    // A block that ends inside the sub-block it began in computes no control values
    // and no oscillator samples: a voice that starts now begins with the next one.
    // Until then its output would be the zeros of its carry through a filter and
    // control words left by its last note.
    if (! newSubBlocks)
        for (size_t b = 0; b < activeVoices.size(); ++b)
            activeVoices[b] = (uint8_t) (activeVoices[b] & previous[b]);

    renderedVoices = activeVoices;
    for (auto b : renderedVoices)
        headRoomSilent = headRoomSilent && b == 0;

    if (newSubBlocks)
    {
        // A voice that was silent starts at phase 0 at the sub-block of its note, so
        // what it plays does not depend on where the host's blocks begin.
        std::array<uint8_t, 16> early = activeVoices;
        uint32_t lateStarts = 0; // bit j: some voice starts at sub-block j (j < 32 here)
        std::array<int, numVoices> start {};

        for (int v = 0; v < numVoices; ++v)
        {
            if (! testBit (activeVoices, v) || testBit (previous, v))
                continue;

            oscillators->setPhase (0, v, 0);
            oscillators->setPhase (1, v, 0);
            mixer.startVoice (v);
            const int owner = allocator.getOwner (v);
            // A note event at the very end of the block gives j = subBlocks: the voice then
            // outputs only silence now and plays from phase 0 in the next block. A voice without
            // an owner starts at sub-block 0.
            const int j = owner >= 0 ? std::min (noteStartSubBlock[(size_t) owner], subBlocks) : 0;
            start[(size_t) v] = j;
            if (j > 0)
            {
                early[(size_t) v >> 3] = (uint8_t) (early[(size_t) v >> 3] & ~(1u << (v & 7)));
                // Only tested for being non-zero. The limit of 31 keeps the shift valid in blocks
                // of more than 32 sub-blocks.
                lateStarts |= 1u << std::min (j, 31);
            }
        }

        for (int v = 0; v < numVoices; ++v)
            if (testBit (activeVoices, v) && ! testBit (previous, v))
                startFilter (v, start[(size_t) v]);

        oscillators->renderSegments (subBlocks, early.data());

        if (lateStarts != 0)
        {
            for (int v = 0; v < numVoices; ++v)
            {
                const int j = start[(size_t) v];
                if (j <= 0 || ! testBit (activeVoices, v))
                    continue;

                // The shared render left this voice out, so its buffers still hold older samples.
                // With j = 3 the first 192 samples are zeroed and sub-blocks 3 onwards are
                // rendered for this voice alone.
                const auto before = (size_t) j * (size_t) subBlockLength;
                std::memset (oscillators->getOutput (0, v), 0, before * sizeof (float));
                std::memset (oscillators->getOutput (1, v), 0, before * sizeof (float));
                std::memset (oscillators->getNoiseOutput (v), 0, before * sizeof (float));

                std::array<uint8_t, 16> one {};
                setBit (one, v);
                if (j < subBlocks)
                    oscillators->render (j, subBlocks, one.data(), false);
            }
        }
    }

    // Splits the block's engine samples into the mixer's three runs. With n = 100 and X = 24, D is
    // 200: 24 carried samples, 2 whole sub-blocks of 128 samples together, and a tail of 48. They
    // always add up to D.
    const int D = 2 * n;
    const int whole = X < D ? (D - X) / subBlockLength : 0;
    const int tail = X < D ? (D - X) % subBlockLength : 0;
    const int first = std::min (X, D);

    for (int v = 0; v < numVoices; ++v)
        if (testBit (activeVoices, v))
            mixer.mix (v, whole, X, first, tail);

    // The filters read the mixer's output directly, so every active voice has to be mixed before
    // this call.
    filterBank.process (activeVoices.data(), X, D);

    renderAmplifiers (cues[ampCueIndex], mixBuffer, n, noteStateMasks, noteLevels);

    const int remaining = X - D;
    // The block ended inside the carried sub-block, so no new one was computed. The samples still
    // unused already lie directly in front of the buffers, and a smaller carry is all that is
    // needed.
    if (remaining >= 0)
        carry = remaining;
    else
    {
        // In the example of n = 100 and X = 24, -176 + 192 leaves 16 samples: the part of the
        // third sub-block that the tail of 48 did not use.
        carry = remaining + subBlockLength * subBlocks;
        moveCarry();
    }

    // One step per block spreads the cost of rebuilding the tables over many blocks.
    advanceMipMapRebuild();

    for (size_t k = 0; k < lfoPlayPositions.size(); ++k)
        lfoPlayPositions[k].store ((float) lfos[k].getPhase() / 65536.0f, std::memory_order_relaxed);
}

void Voice::advanceMipMapRebuild() noexcept
{
    if (auto* mipMap = oscillators->getMipMap())
        if (mipMap->isRebuildPending())
            mipMap->advanceRebuild();
}

void Voice::startFilter (int v, int startSubBlock) noexcept
{
    // A voice that starts again begins with its filter at rest and its coefficients
    // on its first control word, and keeps that word until its note begins: what it
    // plays then does not depend on how much silence the filter ran through before.
    auto* words = filterBank.getControlWords (v);
    // A start at the block's end has no control word of its own, so the last one is used.
    const int j = std::clamp (startSubBlock, 0, std::max (0, subBlocks - 1));
    const uint32_t w = words[j];
    for (int i = 0; i < j; ++i)
        words[i] = w;

    // Two neighbouring voices share one filter object: voices 6 and 7 are halves 0 and 1 of filter
    // 3. Only this voice's half may be reset, as the other may be sounding.
    auto& pair = filterBank.getFilter (v >> 1);
    const int half = v & 1;
    pair.resetVoice (half, FilterType::lowPass2Pole);
    pair.inactiveVoices &= ~(1 << half);

    // Only this filter class has its coefficients preset here; for any other, resetVoice is all
    // that happens.
    if (auto* f = dynamic_cast<DualFilterStandard*> (&pair))
    {
        const float* G = filterBank.getFrequencyCoefficients();
        const float* R = FilterTables::dampingValues;
        // The control word packs four table indices, lowest byte first: frequency and damping of
        // the first stage, then of the second. 0x40801020 reads frequency 0x20 and damping 0x10,
        // then frequency 0x80 and damping 0x40.
        f->g[2 * half] = G[w & 0xff];
        f->q[2 * half] = R[(w >> 8) & 0xff];
        f->g[2 * half + 1] = G[(w >> 16) & 0xff];
        f->q[2 * half + 1] = R[w >> 24];
    }
}

void Voice::moveCarry() noexcept
{
    if (carry <= 0 || oscillators->getCapacity() == 0)
        return;

    // With 3 sub-blocks and a carry of 16, samples 176..191 move to -16..-1, where the next
    // block's mix begins to read.
    const int end = subBlockLength * subBlocks;
    const auto bytes = (size_t) carry * sizeof (float);

    // Visits silent voices too, since one of them may start in the next block and would otherwise
    // find old samples in front of its buffers.
    for (int v = 0; v < numVoices; ++v)
    {
        float* buffers[3] = { oscillators->getOutput (0, v), oscillators->getOutput (1, v), oscillators->getNoiseOutput (v) };

        // Only a voice that rendered this block carries its samples on; any other
        // carries silence, so that it starts from nothing whenever it starts.
        const bool carries = testBit (activeVoices, v) && testBit (renderedVoices, v);

        for (auto* b : buffers)
        {
            if (carries)
                std::memmove (b - carry, b + end - carry, bytes);
            else
                std::memset (b - carry, 0, bytes);
        }
    }
}

//==============================================================================
void Voice::runEventPass (uint32_t idleNoteControls) noexcept
{
    // The type segments describe one block only, so the previous block's are dropped before any
    // event can add new ones.
    oscillatorSettings.clearSegments();
    filterBank.clearTypeSegments();
    // One event of each cue is held back as a look-ahead, so that its time can be compared before
    // it is applied.
    pendingVoiceEvent = nextEvent (*voiceCue);
    pendingNoteEvent = nextEvent (*noteCue);
    startedThisBlock = 0;
    noteStartSubBlock.fill (0);
    // Sync notices hold for one block. They are cleared before the events, which may bring new
    // ones.
    lfoSettings[0].clearSyncCycle();
    lfoSettings[1].clearSyncCycle();

    for (int i = 0; i < subBlocks; ++i)
    {
        // Events come first in each sub-block, so a change stamped i already shapes the control
        // values of sub-block i.
        applyDueEvents (i);

        // Tested after the events, so parameters that arrive together with the first sub-block are
        // jumped to as well. In a block without new sub-blocks the flag simply waits.
        if (jumpRamps)
        {
            // After a reset the filter starts where its parameters are, not on a ramp.
            filterBank.currentFrequency = freqTarget;
            filterBank.currentResonance = (uint8_t) qTarget;
            filterBank.currentSeparation = sepTarget;
            // The pending ramps have to be cancelled too; otherwise their next step would move the
            // filter off the target it has just reached.
            rampFlags = 0;
            freqStep = qStep = 0;
            sepStep = 0;
            jumpRamps = false;
        }

        stepFilterRamps();
        oscillatorSettings.latchMix();
        // The engine-wide LFOs advance before the note controls are updated, because the voices'
        // LFOs are linked to them.
        lfos[0].tick();
        lfos[1].tick();

        // Evaluated again for each sub-block: a note control that was silent counts as idle until
        // the sub-block in which its note starts, and no longer from there on.
        const uint32_t waiting = silentAtStart & ~startedThisBlock;
        for (int k = 0; k < numNoteControls; ++k)
            updateSubBlock (noteControls[(size_t) k], i, (((idleNoteControls | waiting) >> k) & 1) != 0);
    }

    // Both lists end at the number of sub-blocks computed, so type changes applied by the call
    // below touch no span of this block.
    filterBank.closeTypeSegments (subBlocks);
    oscillatorSettings.closeSegment (subBlocks);

    // Events stamped at or beyond the block's last sub-block take effect at its end.
    applyDueEvents (std::numeric_limits<int>::max());
}

void Voice::applyDueEvents (int subBlock) noexcept
{
    // Times are compared with the unclamped argument, while the position handed on stays within
    // the block even for the final call.
    const int at = std::min (subBlock, subBlocks);

    // An event stamped earlier than the current sub-block (out of order) is applied
    // now: a span is never rendered twice.
    while (! pendingVoiceEvent.isEmpty() && pendingVoiceEvent.time <= subBlock)
    {
        // Parameters go before notes of the same sub-block, so a note starting here is computed
        // with the new values, such as the velocity slopes read by assignKey.
        applyParameterEvent (pendingVoiceEvent, at);
        pendingVoiceEvent = nextEvent (*voiceCue);
    }

    while (! pendingNoteEvent.isEmpty() && pendingNoteEvent.time <= subBlock)
    {
        if (pendingNoteEvent.code == EventCode::holdTwoPedal)
        {
            // Both flags are set before the event is handed on, because its handler calls
            // recomputeRelease.
            envelopeParameters[0].holdFlag = pendingNoteEvent.value.i > 0 ? 1 : 0;
            envelopeParameters[1].holdFlag = envelopeParameters[0].holdFlag;
        }

        // A note group starts where its first note event or amplifier gate of the
        // block falls: its voices begin there, and its control values with them.
        if (pendingNoteEvent.code == EventCode::gateOn || pendingNoteEvent.code == EventCode::assignKey
            || pendingNoteEvent.code == EventCode::ampGateOn)
        {
            // Note controls already started are masked out, so the first event wins: assignKey at
            // sub-block 2 and gateOn at 5 leave the start at 2.
            const uint32_t mask = targetMask (pendingNoteEvent) & ~startedThisBlock;
            for (int k = 0; k < numNoteControls; ++k)
                if (((mask >> k) & 1) != 0)
                    noteStartSubBlock[(size_t) k] = at;
            startedThisBlock |= targetMask (pendingNoteEvent) & 0xFFFFu;
        }

        applyNoteEvent (pendingNoteEvent);
        pendingNoteEvent = nextEvent (*noteCue);
    }
}

// Moves the filter settings one unit at a time towards their targets. The counter advances only
// while some ramp is running, so the rates below count ramping sub-blocks, not all of them.
void Voice::stepFilterRamps() noexcept
{
    if (rampFlags == 0)
        return;

    // Frequency moves every fourth sub-block, resonance and separation every second. A frequency
    // change of 10 units thus takes 37 to 40 sub-blocks, depending on where the counter stood.
    if ((rampFlags & 1) != 0 && (rampCounter & 3) == 0)
    {
        filterBank.currentFrequency = (uint8_t) (filterBank.currentFrequency + freqStep);
        // Testing for equality is enough: the step is one unit, and its sign is chosen anew
        // whenever a target changes, so the value cannot jump past it.
        if (filterBank.currentFrequency == freqTarget)
        {
            freqStep = 0;
            rampFlags &= ~1;
        }
    }

    if ((rampCounter & 1) == 0)
    {
        if ((rampFlags & 2) != 0)
        {
            filterBank.currentResonance = (uint8_t) (filterBank.currentResonance + qStep);
            if (filterBank.currentResonance == qTarget)
            {
                qStep = 0;
                rampFlags &= ~2;
            }
        }

        if ((rampFlags & 4) != 0)
        {
            filterBank.currentSeparation = (int16_t) (filterBank.currentSeparation + sepStep);
            if (filterBank.currentSeparation == sepTarget)
            {
                sepStep = 0;
                rampFlags &= ~4;
            }
        }
    }

    ++rampCounter;
}

//==============================================================================
// A parameter event goes to the group that hears it; each group's switch names the
// parameters it takes (Core/ParameterNumbers.h) and says no to the rest.
void Voice::applyParameterEvent (const VoiceEvent& e, int subBlock) noexcept
{
    // The first group to return true ends the search. A group therefore has to claim each code it
    // knows even when it rejects the value.
    if (applyFilterParameter (e, subBlock) || applyOscillatorParameter (e, subBlock) || applyEnvelopeParameter (e)
        || applyLfoParameter (e) || applyVoicingParameter (e))
        return;

    applyModulationParameter (e);
}

bool Voice::applyFilterParameter (const VoiceEvent& e, int subBlock) noexcept
{
    const float v = e.value.f;
    const int n = e.value.i;
    auto& os = oscillatorSettings;
    auto& ns = noteSettings;

    switch (e.code)
    {
        case ParameterNumber::filterType:
            // The sub-block is passed along so that the new filter type holds from there on and
            // not for the whole block.
            filterBank.changeType (clampInt (n, 0, FilterType::numTypes - 1), subBlock);
            return true;

        case ParameterNumber::filterQ:
        {
            // Only the target and direction are set here; stepFilterRamps does the moving. 0.5
            // gives a target of 128, and if the filter already stands there, the step is 0 and any
            // running ramp ends.
            qTarget = (uint8_t) EngineUnits::filterByte (v);
            qStep = (int8_t) (qTarget > filterBank.currentResonance ? 1 : (qTarget < filterBank.currentResonance ? -1 : 0));
            rampFlags = qStep != 0 ? (rampFlags | 2) : (rampFlags & ~2);
            return true;
        }

        case ParameterNumber::filterFreq:
        {
            freqTarget = (uint8_t) EngineUnits::filterByte (v);
            freqStep = (int8_t) (freqTarget > filterBank.currentFrequency ? 1 : (freqTarget < filterBank.currentFrequency ? -1 : 0));
            rampFlags = freqStep != 0 ? (rampFlags | 1) : (rampFlags & ~1);
            return true;
        }

        case ParameterNumber::filterSep:
        {
            sepTarget = (int16_t) EngineUnits::separationTarget (v);
            sepStep = (int16_t) (sepTarget > filterBank.currentSeparation ? 1 : (sepTarget < filterBank.currentSeparation ? -1 : 0));
            rampFlags = sepStep != 0 ? (rampFlags | 4) : (rampFlags & ~4);
            return true;
        }

        case ParameterNumber::filterDrive:       os.filterDrive = std::isfinite (v) ? v : 0.0f; os.driveChanged = 1; return true;
        // The factor is velocity * v / 6400 + 1 - v / 100. With v = 50, velocity 0 gives 0.5 and
        // velocity 64 gives 1, as it does for any v. It is worked out in assignKey, so notes
        // already assigned keep their old factor.
        case ParameterNumber::kbdVelToDrive:     ns.driveVelocitySlope = v * 0.01f * 0.015625f; ns.driveVelocityOffset = 1.0f - v * 0.01f; return true;
        case ParameterNumber::kbdPitchToFilter:  filterBank.keyTracking = (int16_t) truncate (v * 256.0f + 0.5f); return true;
        case ParameterNumber::envToFilter:       filterBank.envelopeAmount = (int16_t) truncate (v * 1.27f + 0.5f); return true;
        case ParameterNumber::filterEnvSource:   filterBank.envelopeSource = (int16_t) n; return true;
        case ParameterNumber::lfoToFilter:       filterBank.lfoAmount = (int16_t) truncate (v * 1.27f + 0.5f); return true;
        // Reduces a mix of 0..100 to five steps of 25, rounding down: 49 gives 1, and only 100
        // gives 4.
        case ParameterNumber::lfoToFilterSource: filterBank.lfoSource = (int16_t) clampInt ((int16_t) n / 25, 0, 4); return true;
        default: return false;
    }
}

bool Voice::applyOscillatorParameter (const VoiceEvent& e, int subBlock) noexcept
{
    const float v = e.value.f;
    const int n = e.value.i;
    auto& os = oscillatorSettings;

    switch (e.code)
    {
        // The sources are numbered 0 for noise, 1 and 2 for the oscillators, while the pulse width
        // and table position calls below count the oscillators from 0.
        case ParameterNumber::osc1Waveform:          os.setSourceType (1, n, subBlock); return true;
        case ParameterNumber::osc2Waveform:          os.setSourceType (2, n, subBlock); return true;
        case ParameterNumber::noiseType:             os.setSourceType (0, n, subBlock); return true;
        case ParameterNumber::osc2Octave:            os.osc2Octave = n; os.osc2Changed = 1; return true;
        case ParameterNumber::osc2Transpose:         os.osc2Transpose = n; os.osc2Changed = 1; return true;
        // A semitone is 65536 pitch units, so 655 is about a hundredth of one: n = 50 gives 32750,
        // close to half a semitone.
        case ParameterNumber::osc2Detune:            os.osc2DetuneScaled = n * 655; os.osc2Changed = 1; return true;
        case ParameterNumber::pulseWidth1:           os.setPulseWidth (0, n); return true;
        case ParameterNumber::pulseWidth2:           os.setPulseWidth (1, n); return true;
        case ParameterNumber::masterOctave:          os.masterOctaveOffset = EngineUnits::masterOctaveOffset (n); return true;
        case ParameterNumber::oscMix:                os.oscMix = clampInt (n, 0, 100); return true;
        case ParameterNumber::noiseMix:              os.noiseMix = clampInt (n, 0, 100); return true;
        case ParameterNumber::ringModulation:        os.ringModulation = clampInt (n, 0, 2); return true;
        case ParameterNumber::osc1WavetablePosition: oscillators->setTablePosition (0, clampInt (n, 0, 255)); return true;
        case ParameterNumber::osc2WavetablePosition: oscillators->setTablePosition (1, clampInt (n, 0, 255)); return true;
        // Clamped before the narrowing cast: v = 8 gives 128, which would become -128 in eight
        // bits, and is held at 127 instead.
        case ParameterNumber::lfoToPitch:            os.lfoToPitch = (int8_t) clampInt (truncate (v * 16.0f + 0.5f), -128, 127); return true;
        case ParameterNumber::lfoToPitchSource:      os.lfoToPitchSourceMix = clampInt (n / 25, 0, 4); return true;
        case ParameterNumber::pitchModSum:           os.pitchSumFlag = (uint8_t) (n == 1 ? 1 : 0); return true;
        case ParameterNumber::filtEnvToPitch:        os.filtEnvToPitch = truncate (v * 16.0f + 0.5f); return true;
        case ParameterNumber::pitchEnvSource:        os.pitchEnvSource = n == 1 ? 1 : 0; return true;
        case ParameterNumber::unisonDetune:          os.unisonDetuneScaled = truncate (v * 655.0f); return true;
        case ParameterNumber::lfoToTable1Position:   os.lfoToTable1Position = truncate (v); return true;
        case ParameterNumber::lfoToTable1Source:     os.lfoToTable1Source = n == 1 ? 1 : 0; return true;
        case ParameterNumber::lfoToTable2Position:   os.lfoToTable2Position = truncate (v); return true;
        case ParameterNumber::lfoToTable2Source:     os.lfoToTable2Source = n == 1 ? 1 : 0; return true;
        default: return false;
    }
}

bool Voice::applyEnvelopeParameter (const VoiceEvent& e) noexcept
{
    const float v = e.value.f;
    const int n = e.value.i;
    // Gives the time conversions a usable rate if parameters arrive before setSampleRate has been
    // called.
    const float fs = sampleRate > 0.0f ? sampleRate : 48000.0f;
    auto& amp = envelopeParameters[0];
    auto& filter = envelopeParameters[1];

    switch (e.code)
    {
        case ParameterNumber::function:
            amp.functionFlag = filter.functionFlag = (uint8_t) (n > 0 ? 1 : 0);
            return true;

        case ParameterNumber::kbdVelToAttack:
        case ParameterNumber::kbdVelToRelease:
        {
            // The logarithm below has no finite result for zero or infinity, so such values leave
            // the coefficients alone. The code still counts as handled.
            if (! (v > 0.0f) || ! std::isfinite (v))
                return true;
            // The natural logarithm of 1 / v divided by 64: v = 1 gives 0, and v = 0.5 gives about
            // 0.0108 per velocity step.
            const auto c = (float) (std::log (1.0 / (double) v) * 0.015625);
            for (auto& p : envelopeParameters)
                (e.code == ParameterNumber::kbdVelToAttack ? p.attackVelocityCoefficient : p.releaseVelocityCoefficient) = c;
            return true;
        }

        case ParameterNumber::kbdVelToFilter:
            noteSettings.filterVelocitySlope = v * 0.01f * 0.015625f;
            noteSettings.filterVelocityOffset = 1.0f - v * 0.01f;
            return true;

        case ParameterNumber::ampAttack:     amp.attackRate = EngineUnits::envelopeRate (fs, v); return true;
        case ParameterNumber::ampDecay:      amp.decayRate = EngineUnits::envelopeRate (fs, v); return true;
        // The two sustain parameters arrive in different units, normalised here and in percent for
        // the filter, so their conversions cannot be exchanged.
        case ParameterNumber::ampSustain:    amp.sustainLevel = EngineUnits::ampSustain (v); return true;
        case ParameterNumber::ampRelease:    amp.releaseRate = EngineUnits::envelopeRate (fs, v); return true;
        case ParameterNumber::filterAttack:  filter.attackRate = EngineUnits::envelopeRate (fs, v); return true;
        case ParameterNumber::filterDecay:   filter.decayRate = EngineUnits::envelopeRate (fs, v); return true;
        case ParameterNumber::filterSustain: filter.sustainLevel = EngineUnits::filterSustain (v); return true;
        case ParameterNumber::filterRelease: filter.releaseRate = EngineUnits::envelopeRate (fs, v); return true;
        case ParameterNumber::filterDelay:   filter.delay = EngineUnits::envelopeDelay (fs, v); return true;
        default: return false;
    }
}

bool Voice::applyLfoParameter (const VoiceEvent& e) noexcept
{
    switch (e.code)
    {
        case ParameterNumber::lfo1Waveform: case ParameterNumber::lfo1Rate: case ParameterNumber::lfo1Intro:
        case ParameterNumber::lfo1TablePosition: case ParameterNumber::lfo1Sync: case ParameterNumber::lfo1Retrigger:
            lfos[0].setParameter (e.code, e.value);
            return true;

        case ParameterNumber::lfo2Waveform: case ParameterNumber::lfo2Rate: case ParameterNumber::lfo2Intro:
        case ParameterNumber::lfo2TablePosition: case ParameterNumber::lfo2Sync: case ParameterNumber::lfo2Retrigger:
            // The codes of LFO 2 are shifted onto those of LFO 1, so setParameter is called with
            // one set of numbers for both.
            lfos[1].setParameter (e.code - LfoParameter::lfo2Offset, e.value);
            return true;

        case EventCode::lfoCycleStart:
        case EventCode::lfoCycleLength:
        {
            const int n = e.value.i;
            // Bit 24 selects the LFO and the low 24 bits carry the time: (1 << 24) + 500 sets 500
            // on the second LFO.
            auto& lfo = lfos[(size_t) ((n >> 24) & 1)];
            if (e.code == EventCode::lfoCycleStart)
                lfo.setSyncCycleStart (n & 0xffffff);
            else
                lfo.setSyncCycleLength (n & 0xffffff);
            return true;
        }

        default: return false;
    }
}

bool Voice::applyVoicingParameter (const VoiceEvent& e) noexcept
{
    const float v = e.value.f;
    const int n = e.value.i;
    const float fs = sampleRate > 0.0f ? sampleRate : 48000.0f;
    auto& ns = noteSettings;

    switch (e.code)
    {
        case ParameterNumber::glideType: ns.glideType = EngineUnits::glideType (n); return true;
        // The effective glide is refreshed after the rate is stored; the portamento pedal makes
        // the same call when its switch changes.
        case ParameterNumber::glideTime: ns.glideRate = EngineUnits::glideRate (fs, v); ns.updateEffectiveGlide(); return true;

        case ParameterNumber::glideSpread:
        {
            static constexpr float spreads[3] = { 0.0f, 1.8f, 6.5f };
            ns.glideSpread = spreads[clampInt (n, 0, 2)] * 0.01f;
            return true;
        }

        case ParameterNumber::unisonSpread:  spread.setUnisonSpread (n); return true;
        case ParameterNumber::panMode:       spread.setPanMode (n); return true;
        case ParameterNumber::panSpread:     spread.setPanSpread (v); return true;
        // Eight fractional bits fit the shift by 6 in setBend: a range of 2 is stored as 512, and
        // a wheel fully down gives (-16384 * 512) >> 6 = -131072, exactly two semitones. Bends
        // already held are recomputed so that they follow the new range.
        case ParameterNumber::bendRangeUp:   bendRangeUp = clampInt (n, 0, 127) << 8; recomputeBends (true); return true;
        case ParameterNumber::bendRangeDown: bendRangeDown = clampInt (n, 0, 127) << 8; recomputeBends (false); return true;
        case EventCode::pitchBend:
        case EventCode::voiceBend:
            setBend (n);
            return true;

        default: return false;
    }
}

void Voice::applyModulationParameter (const VoiceEvent& e) noexcept
{
    const float v = e.value.f;
    const int n = e.value.i;
    auto& aux = noteSettings.aux;

    switch (e.code)
    {
        case ParameterNumber::auxModLfoMix:    aux.lfoMix = clampInt (n / 25, 0, 4); break;
        // The plain amount is kept beside the scaled one, so that a later change of destination
        // can scale it again.
        case ParameterNumber::auxModAmount:    aux.amount = v; aux.scaledAmount = aux.scale (v); break;
        case ParameterNumber::auxModEnvelope:  aux.envelopeAmount = v; aux.scaledEnvelopeAmount = aux.scale (v); break;
        case ParameterNumber::auxModEnvSource: aux.envelopeSource = n == 1 ? 1 : 0; break;
        case ParameterNumber::auxModSum:       aux.sumFlag = (uint8_t) (n == 1 ? 1 : 0); break;

        case ParameterNumber::auxModDestination:
            // Stored before rescale is called, so the amounts are scaled for the new destination
            // and not the old one.
            aux.destination = n;
            aux.rescale();
            aux.destinationIsOne = n == 1 ? 1 : 0;
            break;

        default:
        {
            // The four controllers' amounts.
            const int d = ModDestination::forParameter (e.code);
            // A code that is no controller amount ends here without effect, and a non-finite
            // amount leaves the stored one in place.
            if (d >= 0 && std::isfinite (v))
            {
                noteSettings.amounts[(size_t) d][(size_t) ModDestination::sourceForParameter (e.code)] = v;
                // Counts up with each stored amount, so code that works from the table can tell by
                // comparison that it has changed.
                ++noteSettings.amountsVersion;
            }
            break;
        }
    }
}

void Voice::setBend (int value) noexcept
{
    // A centred wheel (-1 in the bend's range -16384..16382) is no bend at all.
    int b = (int) (int16_t) (value & 0xFFFF);
    if (b == -1)
        b = 0;

    const int range = b < 0 ? bendRangeDown : bendRangeUp;
    // The largest product, 16384 * (127 << 8) = 532676608, still fits an int.
    const int amount = (b * range) >> 6;

    auto apply = [&] (int k)
    {
        auto& nc = noteControls[(size_t) k];
        // The raw wheel value is kept even if the target stays the same, because recomputeBends
        // needs it when the range changes.
        bendValues[(size_t) k] = b;
        if (nc.targetBend != amount)
        {
            nc.targetBend = amount;
            nc.bendChanged = 1;
        }
    };

    if (noteSettings.bendToAll != 0)
    {
        for (int k = 0; k < numNoteControls; ++k)
            apply (k);
    }
    else
    {
        const int k = value >> 16;
        // An index outside the note controls, including a negative one, is ignored.
        if (k >= 0 && k < numNoteControls)
            apply (k);
    }
}

void Voice::recomputeBends (bool positive) noexcept
{
    for (int k = 0; k < numNoteControls; ++k)
    {
        const int b = bendValues[(size_t) k];
        // Only bends in the direction whose range changed are recomputed. A centred wheel is
        // skipped in both directions, as its target is 0 whatever the range.
        if (positive ? b <= 0 : b >= 0)
            continue;

        auto& nc = noteControls[(size_t) k];
        const int amount = (b * (positive ? bendRangeUp : bendRangeDown)) >> 6;
        if (nc.targetBend != amount)
        {
            nc.targetBend = amount;
            nc.bendChanged = 1;
        }
    }
}

//==============================================================================
void Voice::applyNoteEvent (const VoiceEvent& e) noexcept
{
    // Each event is offered to every note control. Most cases then check the target mask, while
    // engine-wide settings are applied by control 0 alone so that they happen once per event.
    for (auto& nc : noteControls)
        handleNoteEvent (nc, e);
}

void Voice::handleNoteEvent (NoteControl& nc, const VoiceEvent& e) noexcept
{
    const int value = e.value.i;
    // Example: 0x0005403C addresses controls 0 and 2, with p = 60 and q = 64; assignKey reads
    // these as note and velocity.
    const bool masked = ((targetMask (e) >> nc.index) & 1) != 0;
    const bool first = nc.index == 0;
    const int p = value & 0xff;
    const int q = (value >> 8) & 0xff;
    auto& ns = noteSettings;

    switch (e.code)
    {
        case EventCode::modWheelToVoices:
            if (masked) nc.modWheel = scaledController (p);
            break;

        case EventCode::gateOn:
            if (! masked)
                break;
            nc.gate = 1;
            // Called before the loop over the slots below, so the LFOs retriggered are those of
            // the slots it leaves the note control with.
            allocator.noteStarts (nc.index);
            nc.envelopes[0].trigger();
            nc.envelopes[1].trigger();
            nc.intro.fill (0);
            for (int i = 0; i < allocator.getNumSlots (nc.index); ++i)
                for (auto& lfo : slots[(size_t) allocator.getSlot (nc.index, i)].lfos)
                    lfo.retrigger();
            break;

        case EventCode::gateOff:
            if (! masked)
                break;
            nc.envelopes[0].release();
            nc.envelopes[1].release();
            nc.gate = 0;
            break;

        case EventCode::restart:
            if (! masked)
                break;
            nc.envelopes[0].kill();
            nc.envelopes[1].kill();
            break;

        case EventCode::firstNote:
            // No mask is checked here: every note control gets the flag.
            nc.noteStart = 1;
            break;

        case EventCode::assignKey:
            if (! masked)
                break;
            allocator.noteStarts (nc.index);
            nc.note = p & 0x7f;
            nc.velocity = q & 0x7f;
            // The velocity factors are fixed with the slopes in force now, and stay until the next
            // key is assigned.
            nc.velocityDriveFactor = (float) nc.velocity * ns.driveVelocitySlope + ns.driveVelocityOffset;
            nc.velocityFilterFactor = (float) nc.velocity * ns.filterVelocitySlope + ns.filterVelocityOffset;
            nc.envelopes[0].setVelocity (nc.velocity);
            nc.envelopes[1].setVelocity (nc.velocity);
            // While osc2Hold is set, oscillator 2 keeps its own note, which assignKeySecond
            // supplies.
            if (ns.osc2Hold == 0 && nc.osc2Note != nc.note)
                nc.osc2Note = nc.note;
            break;

        case EventCode::assignKeySecond:
            if (masked) nc.osc2Note = p & 0x7f;
            break;

        case EventCode::expression:
            if (masked) nc.expression = scaledController (p);
            break;

        case EventCode::channelPressure:
            if (! masked)
                break;
            nc.channelPressure = scaledController (p);
            // Channel and key pressure add up, but no further than one controller at full scale:
            // 2000 and 1000 give 2600.
            nc.pressure = std::min (nc.channelPressure + nc.polyPressure, 2600);
            break;

        case EventCode::initialPolyPressure:
            if (! masked)
                break;
            nc.polyPressure = scaledController (p);
            nc.pressure = std::min (nc.channelPressure + nc.polyPressure, 2600);
            break;

        case EventCode::keyboardMode:
            if (! first)
                break;
            ns.osc2Hold = (uint8_t) (value == 1 ? 1 : 0);
            // Once the hold is off, each oscillator 2 returns to its control's main note, also for
            // notes already playing.
            if (ns.osc2Hold == 0)
                for (auto& other : noteControls)
                    other.osc2Note = other.note;
            break;

        case EventCode::voicesPerNote:
            if (! first)
                break;
            allocator.setVoiceMode ((value >> 8) & 0xff, p);
            // A non-zero low byte also makes later bends reach every note control, instead of only
            // the one named in the bend event.
            ns.bendToAll = (uint8_t) (p != 0 ? 1 : 0);
            break;

        case EventCode::portamentoPedal:
            if (! first)
                break;
            ns.portamentoSwitch = value;
            ns.updateEffectiveGlide();
            break;

        case EventCode::holdTwoPedal:
            if (! first)
                break;
            // The hold flags these calls depend on were updated in applyDueEvents before the event
            // was handed over.
            nc.envelopes[0].recomputeRelease();
            nc.envelopes[1].recomputeRelease();
            break;

        default:
            break;
    }
}
