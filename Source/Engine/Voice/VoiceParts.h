#pragma once

#include "Engine/Amp/ModEnvelope.h"
#include "Engine/Filter/FilterWord.h"
#include "Engine/Lfo/Lfo.h"
#include "Engine/Voice/OscillatorMixer.h"

#include <array>
#include <atomic>
#include <cstdint>

class Voice;
struct OscillatorSettings;
struct VoiceBufferPointers;

// Destinations of the controller-amount matrix, in storage order.
// x held within lo..hi, for the control pass's integer arithmetic.
inline int clampInt (int x, int lo, int hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

namespace ModDestination
{
    enum : int
    {
        drive = 0, filterFreq, filterQ, filterSep, aux, filter, pitch,
        osc1TablePos, osc2TablePos, lfo1TablePos, lfo2TablePos, lfo1Rate, lfo2Rate,
        count
    };

    // The destination of a controller-amount parameter number (107..161 without the
    // four destination choices), or -1.
    int forParameter (int number) noexcept;

    // Its source: 0 mod wheel, 1 aftertouch, 2 expression, 3 velocity.
    constexpr int sourceForParameter (int number) noexcept { return (number - 107) / 14; }
}

// The auxiliary modulation shared by all notes.
struct AuxModSettings
{
    int lfoMix = 0;              // AuxModLfoMix / 25
    uint8_t sumFlag = 0;
    int scaledAmount = 0;
    float amount = 0.0f;
    float envelopeAmount = 0.0f;
    int scaledEnvelopeAmount = 0;
    int destination = 0;         // 0 Off, 1 Osc 2 Pitch, 2 PW 1, 3 PW 2, 4 PW 1 & 2, 5 Filter Sep, 6 Filter Q, 7 Osc Mix, 8 Noise Mix
    int envelopeSource = 0;
    int destinationIsOne = 0;

    int scale (float x) const noexcept;
    void rescale() noexcept { scaledAmount = scale (amount); scaledEnvelopeAmount = scale (envelopeAmount); }
};

// Glide, velocity scaling, controller amounts and bend mode shared by all notes.
struct NoteSettings
{
    int glideType = 0;           // flags: 1 auto, 2 glissando, 4 fixed time
    int glideRate = 0xff0000;
    int effectiveGlideRate = 0xff0000;
    float glideSpread = 0.0f;
    int portamentoSwitch = 1;
    float driveVelocitySlope = 0.0f, driveVelocityOffset = 1.0f;
    float filterVelocitySlope = 0.0f, filterVelocityOffset = 1.0f;
    uint8_t osc2Hold = 0;
    uint8_t bendToAll = 1;
    std::array<std::array<float, 4>, ModDestination::count> amounts {};
    // Moves on whenever an amount changes, so that a note group knows when its
    // controller sums must be computed again.
    uint32_t amountsVersion = 0;
    AuxModSettings aux;

    void updateEffectiveGlide() noexcept { effectiveGlideRate = portamentoSwitch != 0 ? glideRate : 0xff0000; }
};

// The "Guitar" LFO shape: 63 + 63 cos (pi i / 256), rounded, 126 down to 0.
const std::array<uint8_t, 256>& guitarShape() noexcept;

// One note group: the note, its performance controllers, its two modulation
// envelopes and its pitch bend. Its voices are the slots the allocator gave it.
struct NoteControl
{
    int index = 0;
    uint8_t noteStart = 0;
    std::array<ModEnvelope, 2> envelopes;
    float velocityFilterFactor = 1.0f;
    int note = 60;
    int osc2Note = 60;
    int currentBend = 0;
    float velocityDriveFactor = 1.0f;
    uint8_t gate = 0;
    std::array<int, 4> intro {};  // per LFO a first and a second counter
    int velocity = 0;
    int targetBend = 0;
    uint8_t bendChanged = 0;
    int modWheel = 0, expression = 0, pressure = 0, polyPressure = 0, channelPressure = 0;

    // Sum over the four controller sources of trunc (weight x amount x source).
    int controllerSum (const NoteSettings& s, int destination, float weight) const noexcept;
    float driveSum (const NoteSettings& s) const noexcept;

    // The controller sums every voice of the group reads in a sub-block, computed
    // once for the group rather than once per voice (they depend only on the
    // group's controllers and the shared amounts), with what the voices derive
    // from them alone.
    struct Sums
    {
        std::array<int, 2> lfoTablePosition {}, lfoRate {}, oscTablePosition {};
        int aux = 0, pitch = 0, filter = 0, filterFreq = 0, filterSep = 0, filterQ = 0;
        float drive = 0.0f;

        std::array<int, 2> lfoTableOffset {};   // frames added to each LFO's table position
        std::array<float, 2> lfoRateModulation {}; // -1 .. 1
        std::array<int, 2> oscTableOffset {};   // frames, before the LFO's share
    };

    // Computes the sums again only when a controller of the group or an amount
    // changed since the last time: most sub-blocks change neither.
    void updateSums (const NoteSettings& s) noexcept;
    Sums sums;

private:
    struct SumsInputs
    {
        int modWheel = 0, pressure = 0, expression = 0, velocity = 0;
        uint32_t amountsVersion = 0;
        bool valid = false;
    };

    SumsInputs sumsInputs;
};

// The control-rate state of one voice slot.
struct VoiceSlot
{
    int index = 0;
    int auxValue = 0;
    std::array<int, 2> lfoOut {};
    std::array<int32_t, 2> pitchMod {};
    CutoffSmoother lowCutoff, highCutoff;
    std::array<float, 2> pwmPhase {};
    std::array<uint8_t, 2> sampleAndHold { { 128, 128 } };
    float unisonPosition = 0.0f;
    float unisonIndex = 0.0f;
    int32_t lastTarget = -1;
    int32_t glidedPitch = 60 * 65536;
    int32_t glideStep = 0;
    int32_t effectivePitch = 60 * 65536;
    float fixedGlideFactor = 1.0f;
    std::atomic<uint8_t> snapRequest { 0 };

    // The oscillator mixer's gains of the last sub-block and what they were computed
    // from: while the drive, the mix settings and their modulation stay, they stay.
    struct MixInputs
    {
        float level = -1.0f; // never a real level, which is at least 0
        int noiseMix = 0, oscMix = 0, ringModulation = 0, noiseOffset = 0, oscOffset = 0;
    };

    MixInputs mixInputs;
    MixGains mixGains;

    std::array<Lfo, 2> lfos;

    // Back to the state of a new engine's slot: its LFOs, held values and glide.
    void restart() noexcept;

    void requestSnap() noexcept { snapRequest.exchange (1); }
    void copyGlideState (const VoiceSlot& other) noexcept
    {
        glidedPitch = other.glidedPitch;
        glideStep = other.glideStep;
        effectivePitch = other.effectivePitch;
    }
};
