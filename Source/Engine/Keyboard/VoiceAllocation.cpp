/*
 * Moves voice slots between a stack of free ones and a list per NoteControl, and works out where a
 * voice sits in the stereo field. A mode change trims the lists first and fills them afterwards,
 * so released slots are back on the stack before a group grows. Owner, voice mask and exclusion
 * follow each move, and noteStarts lifts the exclusion later. NoteSpread adds a pan chosen per
 * note to an offset scaled from the voice's unison position.
 */
#include "VoiceAllocation.h"

#include "Core/EngineRandom.h"

#include <cstdlib>

int VoiceMask::count() const noexcept
{
    int n = 0;
    for (auto w : words)
        for (; w != 0; w &= w - 1)
            ++n;
    return n;
}

//==============================================================================
VoiceAllocator::VoiceAllocator() noexcept
{
    owner.fill (-1);
    for (int s = 0; s < numSlots; ++s)
        freeSlots[(size_t) s] = s;
    freeCount = numSlots;
    excludedVoices.setAll();
    // Needs the filled stack above. The stored mode starts at -1, so this call is not skipped; it
    // gives each NoteControl one slot and leaves 112 free.
    setVoiceMode (0, 1);
}

// Modes 2 to 8 are their own group size and ignore the argument. Mode 1 limits the argument to
// 0..16, and other modes give one voice.
int VoiceAllocator::voicesPerNote (int mode, int argument) noexcept
{
    if (mode >= 2 && mode <= 8)
        return mode;
    if (mode == 1)
        return argument < 0 ? 0 : (argument > maxSlotsPerNoteControl ? maxSlotsPerNoteControl : argument);
    return 1;
}

void VoiceAllocator::setVoiceMode (int mode, int argument) noexcept
{
    if (mode == voiceMode && argument == voiceModeArgument)
        return;

    const int c = voicesPerNote (mode, argument);

    // Release pass: no NoteControl keeps more than its share of the budget.
    int budget = numSlots;
    int share = c;
    for (int k = 0; k < numNoteControls; ++k)
    {
        while (slotCount[(size_t) k] > share)
            releaseLastSlot (k);
        budget -= share;
        // A group is given whole or not at all. With c = 10, twelve NoteControls use 120 slots;
        // the remaining 8 are too few, so the rest get none.
        if (share > budget)
            share = budget = 0;
    }

    // Acquire pass: the first NoteControls fill up to c while the budget lasts.
    budget = numSlots;
    share = c;
    for (int k = 0; k < numNoteControls; ++k)
    {
        // Called even when nothing grows, because releaseLastSlot leaves the unison positions of a
        // shortened group to be recomputed here.
        acquireVoices (k, share);
        budget -= share;
        if (share > budget)
            share = budget = 0;
    }

    voiceMode = mode;
    voiceModeArgument = argument;
}

void VoiceAllocator::releaseLastSlot (int k) noexcept
{
    auto& count = slotCount[(size_t) k];
    if (count == 0)
        return;

    // Taking from the end keeps the group's first voice, the one new slots are set up from.
    const int slot = slots[(size_t) k][(size_t) --count];
    owner[(size_t) slot] = -1;
    voiceMask[(size_t) k].clear (slot);
    excludedVoices.set (slot);
    if (freeCount < numSlots)
        freeSlots[(size_t) freeCount++] = slot;
}

void VoiceAllocator::acquireVoices (int k, int count) noexcept
{
    if (k < 0 || k >= numNoteControls)
        return;
    if (count > maxSlotsPerNoteControl)
        count = maxSlotsPerNoteControl;

    auto& list = slots[(size_t) k];
    auto& n = slotCount[(size_t) k];

    while (n < count && freeCount > 0)
    {
        const int slot = freeSlots[(size_t) --freeCount];
        owner[(size_t) slot] = k;

        // Unison indices 0, 1, -2, 3, -4, 5, ...: detune alternates around the first voice.
        unisonIndex[(size_t) slot] = (n & 1) != 0 ? (float) n : (float) -n;

        // The first slot has no earlier voice to refer to, so the callback starts with the second.
        if (n > 0 && onAcquire != nullptr)
            onAcquire (acquireContext, slot, list[0]);

        list[(size_t) n++] = slot;
        justAcquired[(size_t) k] = 1;
        voiceMask[(size_t) k].set (slot);
    }

    updateUnisonPositions (k);
}

void VoiceAllocator::updateUnisonPositions (int k) noexcept
{
    const auto& list = slots[(size_t) k];
    const int n = slotCount[(size_t) k];
    if (n == 0)
        return;

    // An odd group has a centre voice; the others go out in pairs, +x then -x.
    int first = 0;
    if ((n & 1) != 0)
        unisonPosition[(size_t) list[(size_t) first++]] = 0.0f;

    const int remaining = n - first;
    if (remaining == 0)
        return;

    // remaining is even, and the outermost pair lands on +-1. Five voices give 0, 0.5, -0.5, 1,
    // -1; two give 1, -1.
    const float step = 2.0f / (float) remaining;
    for (int j = 1; j <= remaining / 2; ++j)
    {
        unisonPosition[(size_t) list[(size_t) (first + 2 * (j - 1))]] = step * (float) j;
        unisonPosition[(size_t) list[(size_t) (first + 2 * (j - 1) + 1)]] = -step * (float) j;
    }
}

void VoiceAllocator::noteStarts (int k) noexcept
{
    if (k < 0 || k >= numNoteControls || justAcquired[(size_t) k] == 0)
        return;

    for (int i = 0; i < slotCount[(size_t) k]; ++i)
        excludedVoices.clear (slots[(size_t) k][(size_t) i]);
    justAcquired[(size_t) k] = 0;
}

//==============================================================================
NoteSpread::NoteSpread() noexcept
{
    // The table is built on the first call, so notePan finds it ready.
    sideTable();
}

const std::array<uint8_t, 128>& NoteSpread::sideTable() noexcept
{
    static const std::array<uint8_t, 128> table = []
    {
        static constexpr bool pattern[8] = { false, true, true, false, false, false, true, true };
        std::array<uint8_t, 128> t {};
        int x = 0;
        for (int key = 0; key < 128; ++key)
        {
            // Key 0 gives x = 111, and 111 % 34 = 9 passes the test; pattern[0] is false, so the
            // entry is 0. Key 1 gives x = 106, also passes, matches true and becomes 1.
            x = ((x + 19) * 53) % 128;
            t[(size_t) key] = (uint8_t) (((x % 34) <= 17) == pattern[key % 8] ? 1 : 0);
        }
        return t;
    }();
    return table;
}

void NoteSpread::setPanMode (int mode) noexcept
{
    panMode = mode;
    panBalance = 0.0f;
    // The signs must go with the balance, or mode 5 would take back contributions the new balance
    // does not contain.
    panSigns.fill (0.0f);
}

float NoteSpread::notePan (int noteControl, int note, float p, EngineRandom& random) noexcept
{
    const float s = panSpread;
    const int index = noteControl & 15;
    const int key = note < 0 ? 0 : (note > 127 ? 127 : note);
    float b = 0.0f;

    switch (panMode)
    {
        case 1:
            // Key 60 is the centre. At a spread of 100, key 84 gives 1 and key 48 gives -0.5.
            b = (float) (key - 60) / 24.0f * s * 0.01f;
            break;

        case 2:
        {
            const int r = random.next() & 32767;
            b = (float) r * (s * 0.02f / 32767.0f) - s * 0.01f;
            break;
        }

        case 3:
            b = (float) (((double) s - (double) (index & 1) * 2.0 * (double) s) * 0.01);
            break;

        case 4:
            b = s * 0.01f * (sideTable()[(size_t) key] == 1 ? -1.0f : 1.0f);
            break;

        case 5:
        {
            // Each voice goes to the side the running balance lacks; a NoteControl's
            // previous contribution is taken back first.
            const float sign = panBalance >= 0.0f ? -1.0f : 1.0f;
            // The side was chosen before this subtraction, so a NoteControl playing alone
            // alternates: -1 leaves the balance at -1, and the next note gets +1.
            panBalance -= panSigns[(size_t) index];
            panBalance += sign;
            panSigns[(size_t) index] = sign;
            b = sign * s * 0.01f;
            break;
        }

        default:
            break;
    }

    const float u = (float) unisonSpread * 0.01f;
    float d = 0.0f;
    // A positive spread scales the position. A negative one uses only its sign: at -50, positions
    // 0.5 and 1 both give +0.5, negative ones give -0.5 and the centre stays at 0.
    if (u >= 0.0f)
        d = p * u;
    else if (p < 0.0f)
        d = u;
    else if (p > 0.0f)
        d = -u;

    // The amplifier's gains are (1 -+ pan) / 2: beyond +-1 one side would turn negative.
    const float pan = b + d;
    return pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
}
