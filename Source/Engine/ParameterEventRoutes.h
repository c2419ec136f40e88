#pragma once

#include "Core/VoiceEvent.h"

#include <array>

// Where each event code goes: a mask of destinations per code 0..822.
namespace ParameterRoutes
{
    enum Destination : int
    {
        toAmpCue      = 0x01,
        toTempoClocks = 0x02,
        toVoiceCue    = 0x04,
        toKeyboardCue = 0x08,
        toEffectsCue  = 0x10,
        toMacroFanOut = 0x20
    };

    struct Route
    {
        int code;
        int mask;
    };

    constexpr int numRoutes = 198;
    constexpr int numCodes = EventCode::numCodes;

    // The 198 {code, mask} pairs: every parameter number 0..184 and 13 further codes.
    const std::array<Route, numRoutes>& getParameterEventRoutes();

    // The masks indexed by code; codes without a route have mask 0.
    std::array<int, numCodes> makeRouteMasks();
}
