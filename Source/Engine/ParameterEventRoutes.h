#pragma once

#include "Core/ParameterRows.h"
#include "Core/VoiceEvent.h"

#include <array>

// Where each event code goes: a mask of destinations (ParameterRoutes::Destination)
// per code 0..822. A parameter number goes where its row says.
namespace ParameterRoutes
{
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
