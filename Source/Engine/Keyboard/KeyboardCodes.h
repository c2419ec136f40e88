#pragma once

#include "Core/ParameterNumbers.h"

// Parameter numbers (event codes) that the keyboard handler and the voice allocation
// read from the keyboard and voice cues, with the values they carry.
namespace KeyboardParameter
{
    constexpr int triggering     = ParameterNumber::triggering; // 0..4
    constexpr int function       = ParameterNumber::function; // Mono, Duo, Poly 4, 8, 12, 16
    constexpr int arpeggio       = ParameterNumber::arpeggio; // 0 off, 1 up, 2 down, 3 up/down, 4 random
    constexpr int arpeggioOctDir = ParameterNumber::arpeggioOctDir;
    constexpr int arpeggioOctM1  = ParameterNumber::arpeggioOctM1;
    constexpr int arpeggioOctP1  = ParameterNumber::arpeggioOctP1;
    constexpr int arpeggioOctP2  = ParameterNumber::arpeggioOctP2;
    constexpr int arpeggioOrder  = ParameterNumber::arpeggioOrder; // 0 pitch, 1 arrival
    constexpr int keyboardHold   = ParameterNumber::keyboardHold;
    constexpr int chordMemory    = ParameterNumber::chordMemory;
    constexpr int unisonMode     = ParameterNumber::unisonMode; // Off, Mono, Poly 2Vc .. Poly 8Vc
    constexpr int unisonSpread   = ParameterNumber::unisonSpread; // -100..100
    constexpr int panMode        = ParameterNumber::panMode; // 1..5
    constexpr int panSpread      = ParameterNumber::panSpread; // 0..100
    constexpr int chordKey       = ParameterNumber::chordKey; // 0..48
    constexpr int chordMode      = ParameterNumber::chordMode; // 0 classic, 1 stacked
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
