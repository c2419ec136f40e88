/*
 * Checks how the 128 voice slots are divided among 16 NoteControls, and where a note and its
 * unison voices are placed in the stereo field. Most allocation tests set a voice mode and compare
 * the resulting slot lists, masks and owners. They also follow the excluded voices, a set that a
 * slot joins when it is released and leaves when its new owner starts a note. The last test takes
 * the voice mode from events written by a KeyboardHandler, which ties the two together.
 */
#include "Engine/Keyboard/VoiceAllocation.h"
#include "Engine/Keyboard/KeyboardCodes.h"
#include "Engine/Keyboard/KeyboardHandler.h"
#include "Core/EngineRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    // Every slot is owned by at most one NoteControl, owned slots are not free, and
    // the masks agree with the lists.
    void expectConsistent (const VoiceAllocator& a)
    {
        // Collects the slots across all NoteControls, so a slot listed under two of them, or twice
        // under one, fails the insert.
        std::set<int> seen;
        int owned = 0;
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_EQ (a.getVoiceMask (k).count(), a.getNumSlots (k));
            for (int i = 0; i < a.getNumSlots (k); ++i)
            {
                const int slot = a.getSlot (k, i);
                EXPECT_TRUE (seen.insert (slot).second) << "slot " << slot << " owned twice";
                EXPECT_EQ (a.getOwner (slot), k);
                EXPECT_TRUE (a.getVoiceMask (k).test (slot));
                ++owned;
            }
        }
        // Owned and free slots must add up to the whole pool. A slot lost in a mode change appears
        // in neither list and would only be noticed here.
        EXPECT_EQ (owned + a.getNumFreeSlots(), 128);
    }

    // The positions come in slot-list order, which matters because shrinking drops slots from the
    // end of that list.
    std::vector<float> positions (const VoiceAllocator& a, int k)
    {
        std::vector<float> p;
        for (int i = 0; i < a.getNumSlots (k); ++i)
            p.push_back (a.getUnisonPosition (a.getSlot (k, i)));
        return p;
    }
}

TEST (VoiceAllocation, VoiceModesDivideTheSlots)
{
    // The argument counts only in mode 1; Poly 5Vc is given 9 and still gets 5. There it is the
    // stack size, and as many full stacks are made as fit, up to 16: 128 / 12 gives 10 stacks and
    // leaves 8 slots free.
    struct Case { const char* name; int mode, argument; int perNote, groups; };
    const Case cases[] = {
        { "Off",                 0, 1,  1,  16 },
        { "Poly 2Vc",            2, 0,  2,  16 },
        { "Poly 5Vc",            5, 9,  5,  16 },
        { "Poly 8Vc: 16 x 8",    8, 1,  8,  16 },
        { "Mono 8: 16 x 8",      1, 8,  8,  16 },
        { "Mono 12: 10 x 12",    1, 12, 12, 10 },
        { "Mono 16: 8 x 16",     1, 16, 16, 8 },
        { "Mono 0: no voices",   1, 0,  0,  0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceAllocator a;
        a.setVoiceMode (c.mode, c.argument);
        expectConsistent (a);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (a.getNumSlots (k), k < c.groups ? c.perNote : 0) << "NoteControl " << k;
        EXPECT_EQ (a.getNumFreeSlots(), 128 - c.perNote * c.groups);

        // And back: every mode change lands in the same division from any state.
        a.setVoiceMode (0, 1);
        expectConsistent (a);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (a.getNumSlots (k), 1);
    }
}

TEST (VoiceAllocation, OffGivesEachNoteControlATopSlotAndAllStayExcluded)
{
    VoiceAllocator a;
    // Slots are handed out from the top, so NoteControl 3 owns 124, the slot tested below.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (a.getSlot (k, 0), 127 - k);

    VoiceMask all;
    all.setAll();
    // Owning a slot is not enough to make it usable: until the first note starts, even the 16
    // owned slots are excluded.
    EXPECT_EQ (a.getExcludedVoices(), all);

    a.noteStarts (3);
    EXPECT_FALSE (a.getExcludedVoices().test (124));
    EXPECT_EQ (a.getExcludedVoices().count(), 127);
    EXPECT_FALSE (a.isJustAcquired (3));
}

TEST (VoiceAllocation, ShrinkingReleasesTheLastSlotsAndRegrowingTakesFromTheTop)
{
    VoiceAllocator a;
    a.setVoiceMode (4, 0);
    for (int k = 0; k < 16; ++k)
        a.noteStarts (k);
    // 16 NoteControls with 4 slots each have all started a note, so only the other 64 remain
    // excluded.
    EXPECT_EQ (a.getExcludedVoices().count(), 64); // only the free slots

    std::vector<int> dropped;
    // The slots have to be noted before the mode changes, since afterwards the lists no longer
    // contain them. Indices 2 and 3 are the ones that going from 4 voices to 2 will drop.
    for (int k = 0; k < 16; ++k)
        for (int i = 2; i < 4; ++i)
            dropped.push_back (a.getSlot (k, i));

    a.setVoiceMode (2, 0);
    expectConsistent (a);
    for (int slot : dropped)
    {
        EXPECT_TRUE (a.getExcludedVoices().test (slot));
        EXPECT_EQ (a.getOwner (slot), -1);
    }
    EXPECT_EQ (a.getExcludedVoices().count(), 64 + 32);
    // The two remaining voices are spread again over the full width; in the four-voice layout they
    // stood at 0.5 and -0.5.
    EXPECT_EQ (positions (a, 0), (std::vector<float> { 1.0f, -1.0f }));

    // The slots come back from the top of the free stack; they stay excluded until
    // their NoteControl's next note.
    a.setVoiceMode (4, 0);
    expectConsistent (a);
    EXPECT_TRUE (a.isJustAcquired (0));
    EXPECT_TRUE (a.getExcludedVoices().test (a.getSlot (0, 2)));
    a.noteStarts (0);
    EXPECT_FALSE (a.getExcludedVoices().test (a.getSlot (0, 2)));

    // The same pair again changes nothing.
    const auto before = a.getExcludedVoices();
    // A repeated setting must not mark slots as newly acquired, or voices that are already in use
    // would be excluded until their next note.
    a.setVoiceMode (4, 0);
    EXPECT_EQ (a.getExcludedVoices(), before);
}

TEST (VoiceAllocation, UnisonPositionsAndIndices)
{
    struct Case { int voices; std::vector<float> positions; };
    // Voices are placed in pairs that step outward to 1, and an odd count puts its first voice in
    // the centre. Four voices make two pairs, at 0.5 and 1; five add the 0.
    const Case cases[] = {
        { 1, { 0.0f } },
        { 2, { 1.0f, -1.0f } },
        { 3, { 0.0f, 1.0f, -1.0f } },
        { 4, { 0.5f, -0.5f, 1.0f, -1.0f } },
        { 5, { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        VoiceAllocator a;
        a.setVoiceMode (1, c.voices);
        EXPECT_EQ (positions (a, 0), c.positions) << c.voices << " voices";
    }

    VoiceAllocator a;
    a.setVoiceMode (8, 0);
    std::vector<float> indices;
    for (int i = 0; i < 8; ++i)
        indices.push_back (a.getUnisonIndex (a.getSlot (5, i)));
    // The size of the index is the voice's place in the list and the sign alternates, so the third
    // voice gets -2. NoteControl 5 starts at 0 like any other.
    EXPECT_EQ (indices, (std::vector<float> { 0, 1, -2, 3, -4, 5, -6, 7 }));
}

TEST (VoiceAllocation, NewSlotsCopyTheFirstVoicesControlState)
{
    struct Copy { int slot, from; };
    std::vector<Copy> copies;
    VoiceAllocator a;
    // The callback takes its target through the context pointer, as the lambda captures nothing.
    // The vector must outlive the calls made through it.
    a.setAcquireCallback ([] (void* context, int slot, int first)
                          { static_cast<std::vector<Copy>*> (context)->push_back ({ slot, first }); },
                          &copies);
    a.setVoiceMode (3, 0);

    // Each NoteControl already owned one slot and gains two, so 16 x 2 copies are made. The slot
    // it had stays first in the list and is the source of both.
    ASSERT_EQ (copies.size(), 32u);
    for (const auto& c : copies)
        EXPECT_EQ (c.from, a.getSlot (a.getOwner (c.slot), 0));
}

//==============================================================================
TEST (NoteSpread, SideTableScattersKeysEvenly)
{
    const auto& t = NoteSpread::sideTable();
    int ones = 0;
    for (auto e : t)
        ones += e;
    // Exactly half the keys go to each side, so the pseudo-random pan mode has no overall lean.
    EXPECT_EQ (ones, 64);
    EXPECT_EQ (t[0], 0);
    EXPECT_EQ (t[60], 1);
    EXPECT_EQ (t[61], 0);
}

TEST (NoteSpread, PanModesPlaceTheNote)
{
    EngineRandom generator;
    struct Case { const char* name; int mode; float spread; int noteControl, note; float expected; };
    // Two octaves above middle C reaches the full spread, here 0.5. Key 0 lies further out than
    // that on the other side and stops at -1. In the pseudo-random mode a table entry of 1 means
    // left, so key 60 at spread 80 gives -0.8.
    const Case cases[] = {
        { "left to right, middle C",        1, 100, 0, 60,  0.0f },
        { "left to right, two octaves up",  1, 50,  0, 84,  0.5f },
        { "left to right, clamped",         1, 100, 0, 0,  -1.0f },
        { "alternate, even NoteControl",    3, 40,  2, 60,  0.4f },
        { "alternate, odd NoteControl",     3, 40,  3, 60, -0.4f },
        { "pseudo-random, key 60 left",     4, 80,  0, 60, -0.8f },
        { "pseudo-random, key 61 right",    4, 80,  0, 61,  0.8f },
        { "out-of-range key is clamped",    4, 80,  0, 500, NoteSpread::sideTable()[127] ? -0.8f : 0.8f },
    };

    for (const auto& c : cases)
    {
        NoteSpread s;
        s.setPanMode (c.mode);
        s.setPanSpread (c.spread);
        EXPECT_NEAR (s.notePan (c.noteControl, c.note, 0.0f, generator), c.expected, 1e-6f) << c.name;
    }

    NoteSpread random;
    random.setPanMode (2);
    random.setPanSpread (100);
    for (int i = 0; i < 100; ++i)
    {
        const float p = random.notePan (0, 60, 0.0f, generator);
        EXPECT_GE (p, -1.0f);
        EXPECT_LE (p, 1.0f);
    }
}

TEST (NoteSpread, DynamicPanAlternatesAndResetsWithTheMode)
{
    EngineRandom generator;
    NoteSpread s;
    s.setPanMode (5);
    s.setPanSpread (100);
    std::vector<float> pans;
    for (int k = 0; k < 5; ++k)
        pans.push_back (s.notePan (k, 60, 0.0f, generator));
    // The side changes with each call and does not come from the NoteControl number, which only
    // happens to alternate here too.
    EXPECT_EQ (pans, (std::vector<float> { -1, 1, -1, 1, -1 }));

    // After five calls the next note would go to the right. Setting the mode again, even to the
    // same value, starts over on the left, and the odd NoteControl 7 has no influence.
    s.setPanMode (5);
    EXPECT_EQ (s.notePan (7, 60, 0.0f, generator), -1.0f);
}

TEST (NoteSpread, UnisonSpreadPlacesTheVoices)
{
    EngineRandom generator;
    struct Case { int spread; float position; float expected; };
    // A positive spread scales the position: -0.5 at 50 gives -0.25. With a negative one only the
    // sign of the position counts, so 0.25 at -50 gives the full 0.5, and the centre voice stays
    // at 0.
    const Case cases[] = {
        { 50,   1.0f,  0.5f },
        { 50,  -0.5f, -0.25f },
        { -50,  0.25f, 0.5f },   // a negative spread puts every voice fully on its side
        { -50, -1.0f, -0.5f },
        { -50,  0.0f,  0.0f },
        { -100, 0.5f,  1.0f },
    };

    for (const auto& c : cases)
    {
        NoteSpread s;
        // In this mode key 60 lies in the centre, so the result is the unison part alone.
        s.setPanMode (1);
        s.setUnisonSpread (c.spread);
        EXPECT_FLOAT_EQ (s.notePan (0, 60, c.position, generator), c.expected) << c.spread << " at " << c.position;
    }
}

TEST (VoiceAllocation, FunctionAndUnisonThroughTheKeyboardHandler)
{
    struct Case { const char* name; int function, unison; int perNote, groups; };
    // Functions 0 to 5 stand for 1, 2, 4, 8, 12 and 16 voices. In the poly unison modes the
    // Function does not alter the division, so Duo with two voices still fills all 16
    // NoteControls. Under unison Mono it sets the stack size: Poly 12 gives 10 x 12.
    const Case cases[] = {
        { "Poly 16, unison off",        5, 0, 1,  16 },
        { "Poly 16, Poly 8Vc: 16 x 8",  5, 8, 8,  16 },
        { "Poly 4, Poly 3Vc",           2, 3, 3,  16 },
        { "Duo, Poly 2Vc",              1, 2, 2,  16 },
        { "Poly 12, Mono: 10 x 12",     4, 1, 12, 10 },
        { "Poly 16, Mono: 8 x 16",      5, 1, 16, 8 },
        { "Mono, Mono: one voice",      0, 1, 1,  16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ControlCue<VoiceEvent> keyboardCue, noteCue, ampCue;
        KeyboardHandler handler;
        KeyboardHandler::NoteControlMasks masks { 0xFFFFFFFFu, 0, 0, 0, 0, 0 };
        KeyboardHandler::NoteControlLevels levels {};
        keyboardCue.push (audioThreadRow, VoiceEvent (KeyboardParameter::function, c.function, 0));
        keyboardCue.push (audioThreadRow, VoiceEvent (KeyboardParameter::unisonMode, c.unison, 0));
        // Both parameters are handled in one pass, so the division checked below is the one left
        // by the last voices-per-note event.
        keyboardCue.prepare();
        handler.process (keyboardCue, noteCue, ampCue, masks, levels, 0);

        // The voice engine applies every voices-per-note event it receives.
        VoiceAllocator a;
        noteCue.prepare();
        for (auto e = noteCue.pop(); ! e.isEmpty(); e = noteCue.pop())
            if (e.code == EventCode::voicesPerNote)
                a.applyVoicesPerNoteEvent (e.value.i);

        expectConsistent (a);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (a.getNumSlots (k), k < c.groups ? c.perNote : 0) << "NoteControl " << k;
        EXPECT_EQ (a.getNumFreeSlots(), 128 - c.perNote * c.groups);
    }
}
