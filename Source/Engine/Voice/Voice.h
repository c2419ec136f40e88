#pragma once

#include "Engine/Amp/Amp.h"
#include "Engine/Amp/ModEnvelope.h"
#include "Core/ControlCue.h"
#include "Core/EngineRandom.h"
#include "Engine/Filter/FilterBank.h"
#include "Engine/Keyboard/VoiceAllocation.h"
#include "Engine/Oscillators/OscillatorSettings.h"
#include "Engine/Oscillators/Oscillators.h"
#include "Engine/Oscillators/VoiceBufferPointers.h"
#include "Engine/Lfo/Lfo.h"
#include "Engine/Lfo/LfoSettings.h"
#include "Engine/Tables/TableSet.h"
#include "Engine/Voice/OscillatorMixer.h"
#include "Engine/Voice/TvxOscillators.h"
#include "Engine/Voice/VoiceParts.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The whole polyphonic sound engine: 128 voice slots under 16 NoteControls, their
// oscillators, mixer, dual filters, envelopes and amplifiers.
//
// The engine runs at twice the host rate in sub-blocks of 64 engine samples (32 host
// samples). A host block renders as many new sub-blocks as it needs; the part of the
// last one that lies beyond the block is kept (the carry) and used first by the next
// block, so the sub-block grid runs on across blocks whatever their sizes.
//
// Parameter and note events arrive stamped in sub-blocks and are applied at the start
// of their sub-block; amplifier events are stamped in host samples and applied at
// their sample.
class Voice
{
public:
    static constexpr int numVoices = 128;
    static constexpr int numNoteControls = 16;
    static constexpr int subBlockLength = 64;

    // The synthesiser's cues, by index.
    enum CueIndex { ampCueIndex = 0, voiceCueIndex = 1, noteCueIndex = 3 };

    Voice();
    virtual ~Voice();

    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;

    // Prepare path, never while rendering.
    void setSampleRate (float hostRate);
    void prepare (int maxBlockSize);
    void reset() noexcept;

    // Finishes a pending band-limiting of the oscillator tables at once. Rendering
    // spreads that work over blocks; prepare has time for all of it, so the first
    // blocks sound the same however the wave settings arrived.
    void completePendingRebuilds() noexcept;

    // Prepare path, after the parameters are applied: the random sequence starts
    // from its seed and the free LFOs take their random start points from it.
    void restartRandomSequence() noexcept;

    // Renders one host block of numSamples into mixBuffer (interleaved stereo at twice
    // the host rate, 4 x numSamples floats). cues points at the synthesiser's five cues.
    // startedNoteControls: bit k when NoteControl k started a note in this block.
    // noteStateMasks (6 entries): on entry [0] is the mask of NoteControls idle in the
    // previous block; on return [s] holds the NoteControls whose highest amplifier state
    // is s. noteLevels (16): on return each NoteControl's first voice's level.
    virtual void renderBlock (ControlCue<VoiceEvent>* cues, const float* const* inputChannels, float* mixBuffer,
                              int numSamples, int startedNoteControls, uint32_t* noteStateMasks, float* noteLevels) noexcept;

    // The idle path. At rest: no voice sounds or starts, no note group has a gate,
    // a running envelope, a bend or a glide under way, and no filter ramp or table
    // rebuild is pending. Then a block with no events changes nothing but time:
    // skipBlock moves the LFOs, the pulse-width phases, the intro counters and the
    // sub-block grid on exactly as renderBlock would, writes no mix (it would be
    // silence), and fills noteStateMasks and noteLevels as renderBlock does.
    bool isAtRest() const noexcept;
    void skipBlock (int numSamples, uint32_t* noteStateMasks, float* noteLevels) noexcept;

    // One parameter event, at the current sub-block of the event pass.
    void applyParameterEvent (const VoiceEvent& e, int subBlock) noexcept;

    // One note event for every NoteControl it addresses.
    void applyNoteEvent (const VoiceEvent& e) noexcept;

    // Any thread: every voice's smoothed controls jump to their targets at the next
    // sub-block (a patch was loaded).
    void requestSnap() noexcept;

    // The instance's random sequence (see EngineRandom); the keyboard handler draws
    // from it too.
    EngineRandom& getRandom() noexcept { return random; }

    // Silences every amplifier at once.
    void silenceAll() noexcept { ampBank.resetAll(); }

    //==============================================================================
    // Read access for the synthesiser and for tests.
    float getSampleRate() const noexcept { return sampleRate; }
    int getCarry() const noexcept { return carry; }
    int getSubBlocks() const noexcept { return subBlocks; }
    bool isVoiceActive (int v) const noexcept { return ((activeVoices[(size_t) v >> 3] >> (v & 7)) & 1) != 0; }
    const NoteControl& getNoteControl (int k) const noexcept { return noteControls[(size_t) k]; }
    const VoiceSlot& getSlot (int v) const noexcept { return slots[(size_t) v]; }
    const NoteSettings& getNoteSettings() const noexcept { return noteSettings; }
    const OscillatorSettings& getOscillatorSettings() const noexcept { return oscillatorSettings; }
    const EnvelopeParameters& getEnvelopeParameters (int i) const noexcept { return envelopeParameters[(size_t) i]; }
    const FilterBank& getFilterBank() const noexcept { return filterBank; }
    const AmpBank& getAmpBank() const noexcept { return ampBank; }
    const OscillatorMixer& getMixer() const noexcept { return mixer; }
    TableSet& getTables() noexcept { return tables; }
    const Lfo& getLfo (int k) const noexcept { return lfos[(size_t) k]; }
    // Where the engine-wide LFO k stands in its shape (0 .. 256), published once per
    // block for displays on other threads.
    const std::atomic<float>& getLfoPlayPosition (int k) const noexcept { return lfoPlayPositions[(size_t) (k & 1)]; }
    const VoiceBufferPointers& getBufferPointers (int v) const noexcept { return pointers[(size_t) v]; }

private:
    friend struct NoteControl;

    void runEventPass (uint32_t idleNoteControls) noexcept;
    void applyDueEvents (int subBlock) noexcept;
    void stepFilterRamps() noexcept;
    // The parameter groups' shares of applyParameterEvent; each says whether the
    // event was one of its own.
    bool applyFilterParameter (const VoiceEvent& e, int subBlock) noexcept;
    bool applyOscillatorParameter (const VoiceEvent& e, int subBlock) noexcept;
    bool applyEnvelopeParameter (const VoiceEvent& e) noexcept;
    bool applyLfoParameter (const VoiceEvent& e) noexcept;
    bool applyVoicingParameter (const VoiceEvent& e) noexcept;
    void applyModulationParameter (const VoiceEvent& e) noexcept;
    void setBend (int value) noexcept;
    void recomputeBends (bool positive) noexcept;
    void handleNoteEvent (NoteControl& nc, const VoiceEvent& e) noexcept;

    void updateSubBlock (NoteControl& nc, int subBlock, bool idle) noexcept;
    void advanceGlide (VoiceSlot& s, const NoteControl& nc, bool noteStarted) noexcept;
    bool glideArrived (const VoiceSlot& s, const NoteControl& nc) const noexcept;
    // The intro counters' growth of one sub-block.
    void growIntros (NoteControl& nc) noexcept;
    // What renderAmplifiers reports at the end of a block.
    void publishNoteStates (uint32_t* noteStateMasks, float* noteLevels) const noexcept;
    // What every voice of a note group derives alike in a sub-block, from the group's
    // envelopes, intro counters and controller sums and the shared settings: worked
    // out once for the group rather than once per voice.
    struct GroupTerms
    {
        float envelopeVelocity = 1.0f;
        int intro0 = 0, intro1 = 0;
        int auxDepth = 0, auxEnvelopePart = 0;
        int pitchDepth = 0, pitchEnvelopePart = 0;
        float mixLevel = 0.0f;

        // The LFO shares of the auxiliary value and of the pitch modulation.
        LfoCrossfade auxLfo, pitchLfo;
        // Per table row: the LFO share's scaled amount and source, and the position
        // without any share.
        int tableScaled[2] {}, tableSource[2] {}, tablePlain[2] {};
        FilterWordGroup filter;
    };

    GroupTerms groupTerms (const NoteControl& nc) const noexcept;
    void updateControl (VoiceSlot& s, const NoteControl& nc, const GroupTerms& g, int subBlock, bool idle) noexcept;
    void advancePwmPhases (VoiceSlot& s, const NoteControl& nc) noexcept;
    void stepSlotLfos (VoiceSlot& s, const NoteControl& nc) noexcept;

    void renderAmplifiers (ControlCue<VoiceEvent>& ampCue, float* mixBuffer, int numSamples,
                           uint32_t* noteStateMasks, float* noteLevels) noexcept;
    void applyAmpEvent (const VoiceEvent& e) noexcept;
    void moveCarry() noexcept;
    // One step of a pending mip-map rebuild; every block takes one, rendered or
    // skipped, so the tables a later note plays are the same either way.
    void advanceMipMapRebuild() noexcept;
    void startFilter (int voice, int startSubBlock) noexcept;

    VoiceEvent nextEvent (ControlCue<VoiceEvent>& cue) noexcept;

    //==============================================================================
    std::array<uint8_t, 16> activeVoices {};
    std::array<uint8_t, 16> renderedVoices {}; // the voices the last block rendered
    EngineRandom random;
    std::array<NoteControl, numNoteControls> noteControls;
    std::array<VoiceSlot, numVoices> slots;
    VoiceAllocator allocator;
    NoteSpread spread;

    TableSet tables;
    std::array<LfoSettings, 2> lfoSettings {};
    std::array<Lfo, 2> lfos;
    std::array<std::atomic<float>, 2> lfoPlayPositions {};
    std::unique_ptr<tvx3::Oscillators> oscillators;
    OscillatorMixer mixer;
    OscillatorSettings oscillatorSettings;
    std::array<VoiceBufferPointers, numVoices> pointers {};
    NoteSettings noteSettings;
    std::array<EnvelopeParameters, 2> envelopeParameters;
    FilterBank filterBank;
    AmpBank ampBank;
    AudioInput audioInput;

    int carry = 0;
    float sampleRate = 0.0f;
    int preparedBlockSize = 0;
    int subBlocks = 0;
    int eventOffset = 0;       // 1 while the block starts inside a sub-block begun before it
    ControlCue<VoiceEvent>* voiceCue = nullptr;
    ControlCue<VoiceEvent>* noteCue = nullptr;
    VoiceEvent pendingVoiceEvent, pendingNoteEvent, pendingAmpEvent;

    std::array<int, numNoteControls> bendValues {};
    int bendRangeUp = 2 << 8, bendRangeDown = 2 << 8;

    uint8_t freqTarget = 0, qTarget = 0;
    int8_t freqStep = 0, qStep = 0;
    int16_t sepTarget = 0, sepStep = 0;
    int rampFlags = 0;
    int rampCounter = 0;
    bool jumpRamps = true;

    std::array<int, numNoteControls> noteStartSubBlock {};
    uint32_t startedThisBlock = 0;
    uint32_t silentAtStart = 0;

    std::atomic<bool> snapPending { false };
    // The sources' head room (the carry) holds zeros for every voice: set by the
    // idle path once it has cleared it, so that blocks at rest clear nothing.
    bool headRoomSilent = false;
};
