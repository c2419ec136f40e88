#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class EngineRandom;

// A set of the engine's 128 voice slots.
struct VoiceMask
{
    std::array<uint64_t, 2> words {};

    void set (int v) noexcept   { words[(size_t) (v >> 6)] |= bit (v); }
    void clear (int v) noexcept { words[(size_t) (v >> 6)] &= ~bit (v); }
    bool test (int v) const noexcept { return (words[(size_t) (v >> 6)] & bit (v)) != 0; }
    bool isEmpty() const noexcept { return (words[0] | words[1]) == 0; }
    void setAll() noexcept { words = { ~uint64_t {}, ~uint64_t {} }; }
    int count() const noexcept;

    bool operator== (const VoiceMask& other) const noexcept { return words == other.words; }
    bool operator!= (const VoiceMask& other) const noexcept { return words != other.words; }

private:
    static uint64_t bit (int v) noexcept { return uint64_t { 1 } << (v & 63); }
};

// Shares the 128 voice slots out among the 16 NoteControls by voice mode: every note
// sounds on all voices of its NoteControl, so the voice mode ("UnisonMode" together
// with the voice count the keyboard handler derives from "Function") fixes the group
// size c, and the first min(16, floor(128 / c)) NoteControls own c slots each.
//
// Free slots are kept as a stack filled in slot order, so voice mode "Off" gives
// NoteControl k slot 127 - k and later modes hand out slots from the top down. A
// slot that changes hands stays excluded from rendering until its new NoteControl's
// next note (noteStarts).
class VoiceAllocator
{
public:
    static constexpr int numSlots = 128;
    static constexpr int numNoteControls = 16;
    static constexpr int maxSlotsPerNoteControl = 16;

    // Called for each slot a NoteControl acquires after its first one, with the
    // NoteControl's first slot, so the engine can copy that voice's control state.
    using AcquireCallback = void (*) (void* context, int newSlot, int firstSlot);

    // All slots free and excluded, then voice mode "Off".
    VoiceAllocator() noexcept;

    void setAcquireCallback (AcquireCallback callback, void* context) noexcept
    {
        onAcquire = callback;
        acquireContext = context;
    }

    // mode: "UnisonMode" (0 Off, 1 Mono, 2..8 Poly 2Vc..8Vc); argument: the voice count
    // sent with it (used by "Mono"). Does nothing when the pair is the last one applied.
    void setVoiceMode (int mode, int argument) noexcept;

    // The keyboard handler's voices-per-note event: "UnisonMode" in bits 8..15, the
    // voice count in the low byte.
    void applyVoicesPerNoteEvent (int value) noexcept { setVoiceMode ((value >> 8) & 0xFF, value & 0xFF); }

    // Voices per note for a mode and argument, 0..16.
    static int voicesPerNote (int mode, int argument) noexcept;

    // Grows NoteControl k to count slots (within the free slots and 16 at most) and
    // recomputes its unison positions.
    void acquireVoices (int k, int count) noexcept;

    // A note starts on NoteControl k (gate on or key assignment): slots it acquired
    // since its last note join the rendered voices.
    void noteStarts (int k) noexcept;

    int getNumSlots (int k) const noexcept { return slotCount[(size_t) k]; }
    int getSlot (int k, int i) const noexcept { return slots[(size_t) k][(size_t) i]; }
    int getOwner (int slot) const noexcept { return owner[(size_t) slot]; }
    float getUnisonPosition (int slot) const noexcept { return unisonPosition[(size_t) slot]; }
    float getUnisonIndex (int slot) const noexcept { return unisonIndex[(size_t) slot]; }
    const VoiceMask& getVoiceMask (int k) const noexcept { return voiceMask[(size_t) k]; }
    const VoiceMask& getExcludedVoices() const noexcept { return excludedVoices; }
    bool isJustAcquired (int k) const noexcept { return justAcquired[(size_t) k] != 0; }
    int getNumFreeSlots() const noexcept { return freeCount; }

private:
    void releaseLastSlot (int k) noexcept;
    void updateUnisonPositions (int k) noexcept;

    std::array<std::array<int, maxSlotsPerNoteControl>, numNoteControls> slots {};
    std::array<int, numNoteControls> slotCount {};
    std::array<VoiceMask, numNoteControls> voiceMask {};
    std::array<uint8_t, numNoteControls> justAcquired {};

    std::array<int, numSlots> owner {};
    std::array<float, numSlots> unisonPosition {};
    std::array<float, numSlots> unisonIndex {};

    std::array<int, numSlots> freeSlots {};
    int freeCount = 0;

    VoiceMask excludedVoices;
    int voiceMode = -1, voiceModeArgument = -1;

    AcquireCallback onAcquire = nullptr;
    void* acquireContext = nullptr;
};

// The pan and unison spread settings shared by all notes, and the pan position of a
// voice when its amplifier starts.
class NoteSpread
{
public:
    NoteSpread() noexcept;

    // "PanMode" 1..5: 1 left to right, 2 random, 3 alternate, 4 pseudo-random, 5 dynamic.
    // Resets the dynamic mode's running balance.
    void setPanMode (int mode) noexcept;
    void setPanSpread (float percent) noexcept { panSpread = percent; }
    void setUnisonSpread (int percent) noexcept { unisonSpread = percent; }


    // Pan of one voice of NoteControl noteControl playing note, at unison position p,
    // in -1 (left) .. +1 (right). Mode 5 changes the running balance on every call.
    float notePan (int noteControl, int note, float unisonPosition, EngineRandom& random) noexcept;

    // 1 (left) or 0 (right) per key: a fixed scatter used by the pseudo-random mode.
    static const std::array<uint8_t, 128>& sideTable() noexcept;

private:
    int panMode = 1;
    float panSpread = 0.0f;
    int unisonSpread = 0;
    float panBalance = 0.0f;
    std::array<float, 16> panSigns {};
};
