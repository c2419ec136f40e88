#pragma once

#include <array>

// The parameter numbers that code outside the parameter table refers to. A
// parameter's number is its row in the table and the code of its engine events;
// these must match the table, and every other place takes them from here.
namespace ParameterNumber
{
    constexpr int filterType        = 0;   // "FilterType"
    constexpr int filterSep         = 3;   // "FilterSep"
    constexpr int tempo             = 18;  // "Tempo"
    constexpr int gateTime          = 19;  // "GateTime"
    constexpr int keyboardHold      = 40;  // "KeyboardHold"
    constexpr int chordMemory       = 41;  // "ChordMemory"
    constexpr int tempoExternal     = 42;  // "TempoExternal"
    constexpr int lfo1Rate          = 56;  // "LFO1Rate"
    constexpr int lfo1Sync          = 59;  // "LFO1Sync"
    constexpr int lfo2Rate          = 62;  // "LFO2Rate"
    constexpr int lfo2Sync          = 65;  // "LFO2Sync"
    constexpr int auxModAmount      = 73;  // "AuxModAmount"
    constexpr int auxModEnvelope    = 74;  // "AuxModEnvelope"
    constexpr int auxModDestination = 79;  // "AuxModDestination"
    constexpr int envRepeatRate     = 179; // "EnvRepeatRate"
    constexpr int arpeggioRate      = 180; // "ArpeggioRate"
    constexpr int modWheelInput     = 184; // "ModWheelInput"

    // The four controllers' destination choices; each controller's amount is the
    // parameter before its destination.
    constexpr std::array<int, 4> controllerDestinations { { 120, 134, 148, 162 } };
}

// The codes the MIDI pass queues for controllers 64 to 69 (the pedals): the base
// plus the controller number, 678 to 683.
namespace ControllerCode
{
    constexpr int base = 614;

    constexpr int of (int controllerNumber) noexcept { return base + controllerNumber; }
}
