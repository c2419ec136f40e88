#pragma once

#include "Core/ParameterNumbers.h"

// Parameter numbers (event codes) that the keyboard handler and the voice allocation
// read from the keyboard and voice cues. They index the parameter name table and must
// match it; those other layers name too come from Core/ParameterNumbers.h.
namespace KeyboardParameter
{
    constexpr int triggering     = 17;  // "Triggering": 0..4
    constexpr int function       = 20;  // "Function": Mono, Duo, Poly 4, 8, 12, 16
    constexpr int arpeggio       = 34;  // "Arpeggio": 0 off, 1 up, 2 down, 3 up/down, 4 random
    constexpr int arpeggioOctDir = 35;  // "ArpeggioOctDir"
    constexpr int arpeggioOctM1  = 36;  // "ArpeggioOctM1"
    constexpr int arpeggioOctP1  = 37;  // "ArpeggioOctP1"
    constexpr int arpeggioOctP2  = 38;  // "ArpeggioOctP2"
    constexpr int arpeggioOrder  = 39;  // "ArpeggioOrder": 0 pitch, 1 arrival
    constexpr int keyboardHold   = ParameterNumber::keyboardHold;
    constexpr int chordMemory    = ParameterNumber::chordMemory;
    constexpr int unisonMode     = 100; // "UnisonMode": Off, Mono, Poly 2Vc .. Poly 8Vc
    constexpr int unisonSpread   = 102; // "UnisonSpread": -100..100
    constexpr int panMode        = 165; // "PanMode": 1..5
    constexpr int panSpread      = 166; // "PanSpread": 0..100
    constexpr int chordKey       = 181; // "ChordKey": 0..48
    constexpr int chordMode      = 182; // "ChordMode": 0 classic, 1 stacked
}

// Controllers 64 to 69 as the MIDI pass queues them.
namespace PedalCode
{
    constexpr int sustain    = ControllerCode::of (64); // 678
    constexpr int portamento = ControllerCode::of (65);
    constexpr int sostenuto  = ControllerCode::of (66);
    constexpr int soft       = ControllerCode::of (67);
    constexpr int legato     = ControllerCode::of (68);
    constexpr int holdTwo    = ControllerCode::of (69); // 683
}
