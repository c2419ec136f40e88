#pragma once

#include "Core/ControlCue.h"
#include "Core/EngineRandom.h"
#include "Core/KeyboardDescriptor.h"

#include <array>
#include <cstdint>

class ChordHandover;

// Turns what the keyboard cue carries (notes, pressure, expression, mod wheel, pedals,
// clock ticks, keyboard parameters, patch notices) into NoteControl decisions for the
// voice engine: which key sounds on which of the 16 NoteControls, when their gates
// open and close, and how pressure and controllers reach them. Runs once per render
// pass on the audio thread and writes row 0 of the note cue (stamped in sub-blocks)
// and of the amplifier cue (stamped in host samples).
//
// Keyboard modes: 0 polyphonic (4, 8, 12 or 16 NoteControls shared among keys),
// 1 monophonic (NoteControl 0, last-note priority, returns to the oldest held key),
// 2 duophonic (NoteControl 0 with two layers: first key of the phrase and newest key).
//
// The code stands in four files: KeyboardHandler.cpp takes the events (MIDI
// channel events, pedals, settings), the keyboard mode and the releases;
// KeyboardHandlerNotes.cpp assigns keys to NoteControls and writes the note and
// amplifier events; the arpeggiator (KeyboardHandlerArpeggio.cpp) and the chord
// memory (KeyboardHandlerChords.cpp) sit between the note input and those paths.
class KeyboardHandler
{
public:
    static constexpr int numNoteControls = 16;
    static constexpr int numKeys = 128;
    static constexpr int numRows = 16;
    static constexpr int numMasks = 6;

    // Masks of NoteControls by amplifier state (0 idle .. 4 attack) plus mask 5, the
    // NoteControls that hold a key; written by the amplifier bank after each render.
    using NoteControlMasks = std::array<uint32_t, numMasks>;
    using NoteControlLevels = std::array<float, numNoteControls>;

    // The handler plays chords from its own copy of the chord memory, so the audio
    // thread never touches the parameter tree's descriptor or its "chords" tree.
    // initialChord (the parameter tree's chord memory, or null) is copied here.
    explicit KeyboardHandler (KeyboardDescriptor* initialChord = nullptr);
    virtual ~KeyboardHandler() = default;

    KeyboardHandler (const KeyboardHandler&) = delete;
    KeyboardHandler& operator= (const KeyboardHandler&) = delete;

    // One pass over the keyboard cue (which the caller has prepared). Returns the mask
    // of NoteControls that received an amplifier gate in this pass. phase is the
    // synth's subBlockPhase for this block.
    int process (ControlCue<VoiceEvent>& keyboardCue, ControlCue<VoiceEvent>& noteCue,
                 ControlCue<VoiceEvent>& ampCue, NoteControlMasks& noteControlMasks,
                 const NoteControlLevels& noteControlLevels, int phase) noexcept;

    // The generator of the random arpeggio notes and octaves: the engine's, so that one
    // sequence serves the whole instance (restarted when it is prepared). A handler
    // built alone draws from one of its own.
    void setRandom (EngineRandom& generator) noexcept { random = &generator; }
    EngineRandom& getRandom() noexcept { return *random; }

    // Clears all note state; keyboard mode, trigger modes, arpeggio and chord settings
    // stay. Called at construction and from the synth's prepare.
    void reset() noexcept;

    // Copies a chord into the handler's chord store. Not on the audio thread, and only
    // while no render runs; later chords arrive through the handover.
    void setChordStore (KeyboardDescriptor* store);

    // Binds the link to the chord memory: stored chords are taken from it at the start
    // of each pass (and on the reload notice), captured chords are posted to it. Call
    // before rendering; null unbinds.
    void setChordHandover (ChordHandover* handover) noexcept { chordPlayer.handover = handover; }

    // Read-only views for the synth and for tests.
    int getKeyboardMode() const noexcept { return keyboardMode; }
    int getNoteControlCount() const noexcept { return assignment.noteControlCount; }
    int getActiveMask() const noexcept { return assignment.activeMask; }
    int getNoteControlKey (int n) const noexcept { return assignment.key[(size_t) n]; }
    int getNoteControlSecondKey (int n) const noexcept { return assignment.secondKey[(size_t) n]; }
    int getKeyOwner (int key) const noexcept { return key >= 0 && key < numKeys ? assignment.keyOwner[(size_t) key] : -1; }
    bool isHoldOn() const noexcept { return hold; }
    const KeyboardDescriptor& getHeldKeys() const noexcept { return heldKeys; }
    const KeyboardDescriptor& getLatchedKeys() const noexcept { return latchedKeys; }
    const KeyboardDescriptor& getChordStore() const noexcept { return chordPlayer.store; }

private:
    // An arpeggio row's key with this bit set has stopped; the velocity of releases
    // that carry none of their own.
    static constexpr int stoppedBit = (int) 0x80000000u;
    static constexpr int releaseVelocity = 64;

    //==============================================================================
    // Events (KeyboardHandler.cpp)
    void handleEvent (const VoiceEvent& e) noexcept;
    void channelEvent (int code, int value, int t) noexcept;
    bool pedalEvent (int code, int value, int t) noexcept;
    void sustainPedal (bool down, int t) noexcept;
    void sostenutoPedal (bool down, int t) noexcept;
    void settingEvent (int code, int value, int t) noexcept;
    void noteEvent (int code, int value, int t) noexcept;
    void noteInput (int row, int key, int v, int t) noexcept;
    void dispatchNote (int row, int key, int v, int t) noexcept;

    void setKeyboardMode (int f) noexcept;
    void releaseFrom (int first, int t) noexcept;
    void releaseKey (int n, int key, int t) noexcept;
    void releaseLatched (int t) noexcept;
    void releaseAllNotes() noexcept;
    void keyPressure (int row, int key, int p, int t) noexcept;
    void pressureEvent (int row, int key, int p, int t) noexcept;
    void clockTick (int code, int value, int t) noexcept;

    //==============================================================================
    // Arpeggiator (KeyboardHandlerArpeggio.cpp)
    void arpeggioSetting (int code, int value, int t) noexcept;
    void arpeggioStep (int row, int t) noexcept;
    void startArpeggio (int row, int key, int v, int t) noexcept;
    int lowestOctave() const noexcept;
    int highestOctave() const noexcept;
    int randomOctave() noexcept;
    bool stepOctaveUp (int row) noexcept;
    bool stepOctaveDown (int row) noexcept;
    void resetOctave (int row) noexcept;
    void advanceOctave (int row) noexcept;
    int foldKey (int key, int octave) const noexcept;
    void playArpeggioNote (int row, int key, int out, int velocity, int pressure, int t) noexcept;
    void releaseOthers (int key, int t) noexcept;

    //==============================================================================
    // Chord memory (KeyboardHandlerChords.cpp)
    void chordMemorySwitch (int value, int t) noexcept;
    void reloadChordStore() noexcept;

    struct ChordRecord
    {
        bool active = false;
        int key = -1;
        int transposition = 0;
        int sortKey = 0;
        int order = 0;
    };

    void chordNoteEvent (int row, int key, int v, int t) noexcept;
    void chordPressureEvent (int row, int key, int p, int t) noexcept;
    void captureChord (int t) noexcept;
    void playChord (int row, ChordRecord& record, int v, int t) noexcept;
    void releaseChord (int row, ChordRecord& record, int v, int t) noexcept;
    void releaseChordRecords (int t) noexcept;
    void clearChordRecords() noexcept;
    int chooseChordRecord (int key) const noexcept;
    int findChordRecord (int key) const noexcept;
    int mapToChordKey (int key) const noexcept;
    void takeStoredChord (int t) noexcept;

    //==============================================================================
    // Note assignment and output events (KeyboardHandlerNotes.cpp; the two cues'
    // writers in KeyboardHandler.cpp)
    void polyNote (int key, int v, int t, int source) noexcept;
    void monoNote (int n, int key, int v, int t, int source) noexcept;
    void duoNote (int n, int key, int v, int t, int source) noexcept;
    void legatoGates (int n, int velocity, int t) noexcept;
    void endPhrase (int n, int v, int t) noexcept;
    int pickNoteControl (uint32_t candidates) const noexcept;
    void assignNote (int n, int layers, int key, int velocity, int pressure, int t, int source) noexcept;
    void gateOnAmp (int n, int velocity, int t, bool restart) noexcept;
    void gateOnEnvelope (int n, int velocity, int t, bool restart) noexcept;
    void gateOffAmp (int n, int velocity, int t) noexcept;
    void gateOffEnvelope (int n, int velocity, int t) noexcept;
    void freeNoteControl (int n) noexcept;
    void freeFirstLayer (int n) noexcept;
    void freeSecondLayer (int n) noexcept;
    void clearSecondKeys() noexcept;

    void pushNote (int code, int32_t value, int t) noexcept;
    void pushAmp (int code, int32_t value, int t) noexcept;
    uint32_t targetMask (int n) const noexcept;

    // A 16-bit NoteControl mask in the high half and a payload in the low half, built
    // unsigned so that NoteControl 15 does not shift into the sign bit.
    static int32_t maskedValue (uint32_t mask, int payload) noexcept
    {
        return (int32_t) ((mask << 16) | ((uint32_t) payload & 0xFFFFu));
    }

    static int clampVelocity (int v) noexcept { return v < 0 ? 0 : (v > 127 ? 127 : v); }
    static bool isKey (int key) noexcept { return key >= 0 && key < numKeys; }

    //==============================================================================
    // The arpeggiator's own state: its settings and, per row, where its walk stands.
    struct ArpeggiatorState
    {
        int pattern = 0;             // 0 off, 1 up, 2 down, 3 up and down, 4 random
        int octaveDirectionMode = 1; // 1 up, 2 down, 3 bounce, 4 random
        int octaveSwitches = 1 << 3; // bit b enables octave b - 3
        int orderFlag = 1;           // 1 keys in pitch order, 0 in the order they arrived
        // The time within this pass at which a key started the arpeggio, or -1.
        int startTime = -1;

        std::array<int, numRows> key {};       // the held key of the last step (stoppedBit once stopped)
        std::array<int, numRows> outputKey {}; // the key it sounded, octave included
        std::array<int, numRows> octave {};
        std::array<int, numRows> randomStepCounter {};
        std::array<uint8_t, numRows> octaveDirection {};
        std::array<uint8_t, numRows> direction {}; // 1 walking up the keys, 0 down
        std::array<uint8_t, numRows> restart {};   // the next step gates afresh
        std::array<uint8_t, numRows> newPhrase {};
    };

    // The chord player's own state: its copy of the stored chord, the link that
    // brings and takes chords, and the chords sounding.
    struct ChordPlayerState
    {
        bool on = false;
        int scaleKey = 0; // "ChordKey": 0 off, 1..48 the scale the chord's notes move into
        int mode = 0;     // 0 one chord, 1 stacked chords
        KeyboardDescriptor store;
        std::array<ChordRecord, 4> records {};
        ChordHandover* handover = nullptr;
    };

    // Note assignment's own state: which key each NoteControl sounds, which NoteControl
    // each key sounds on, and the gates' trigger modes.
    struct NoteAssignmentState
    {
        int noteControlCount = 2;
        int ampTriggerMode = 0, envelopeTriggerMode = 0;
        int activeMask = 0; // NoteControls that hold a key
        int gatedMask = 0;  // NoteControls whose amplifiers were gated in this pass

        std::array<int, numNoteControls> key {};       // the first layer's key, or -1
        std::array<int, numNoteControls> sourceKey {}; // the key struck for it (an arpeggio's or chord's source)
        std::array<int, numNoteControls> secondKey {}; // the duophonic second layer's key
        std::array<int, numNoteControls> lastKey {};
        std::array<int, numNoteControls> phraseKey {}; // the first key of the phrase, or -1
        std::array<int8_t, numKeys> keyOwner {};       // the NoteControl sounding each key, or -1
    };

    ArpeggiatorState arpeggiator;
    ChordPlayerState chordPlayer;
    NoteAssignmentState assignment;

    // The note input's own state: keys, pedals, modes and the pass's cues.
    KeyboardDescriptor heldKeys;
    KeyboardDescriptor latchedKeys;
    std::array<std::array<uint8_t, numKeys>, numRows> sostenutoFlags {};
    std::array<std::array<uint8_t, numKeys>, numRows> sustainBuffer {};
    bool hold = false, sostenutoDown = false, sustainDown = false;
    int legatoPedal = 0;
    int velocityScale = 256;
    static constexpr int softScale = 128;
    int patchLoading = 0;
    int keyboardMode = 1;
    int function = 0, unisonMode = 0;

    VoiceEvent currentEvent;
    int phase = 0;
    ControlCue<VoiceEvent>* noteCue = nullptr;
    ControlCue<VoiceEvent>* ampCue = nullptr;
    NoteControlMasks* masks = nullptr;
    const NoteControlLevels* levels = nullptr;

    EngineRandom ownRandom;
    EngineRandom* random = &ownRandom;
};
