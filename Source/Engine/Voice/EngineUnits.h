#pragma once

#include <cstdint>

// Conversions of parameter values into the engine's own units, made once when an
// event is applied. fs is the host rate; the control rate is one step per sub-block
// of 32 host samples.
namespace EngineUnits
{
    constexpr int subBlockHostSamples = 32;
    constexpr int subBlockEngineSamples = 64;
    constexpr int32_t pitchUnitsPerSemitone = 65536;
    constexpr int32_t immediateGlide = 0xff0000;

    // Pitch word of MIDI note n on a classic wave at MasterOctave 0.
    constexpr int32_t pitchWordForNote (int note) noexcept { return (note + 120) * pitchUnitsPerSemitone; }

    // (MasterOctave + 10) octaves in pitch units.
    constexpr int32_t masterOctaveOffset (int octave) noexcept { return ((octave + 10) * 3) << 18; }

    // Envelope rate in 24-bit units per sub-block: the full range in `seconds`.
    int envelopeRate (float hostRate, float seconds) noexcept;

    // Filter-envelope sustain (percent 0..100) as a 24-bit level.
    int filterSustain (float percent) noexcept;

    // Amplifier-envelope sustain (normalised 0..1) as a 24-bit level.
    int ampSustain (float normalised) noexcept;

    // Filter-envelope delay in sub-blocks.
    int envelopeDelay (float hostRate, float seconds) noexcept;

    // Glide step in pitch units per sub-block: 12 semitones in `seconds`.
    int glideRate (float hostRate, float seconds) noexcept;

    // GlideType choice index to its flags (bit 0 auto, bit 1 glissando, bit 2 fixed time).
    constexpr int glideType (int choice) noexcept { return choice > 2 ? choice + 1 : choice; }

    // Resonance and frequency bytes for a normalised value, separation for semitones.
    int filterByte (float normalised) noexcept;
    int separationTarget (float semitones) noexcept;

    // Per-sub-block intro counter step: the full 24-bit range in `seconds`.
    int introIncrement (float hostRate, float seconds) noexcept;
}
