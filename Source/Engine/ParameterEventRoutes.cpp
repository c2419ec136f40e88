/*
 * Merges the parameter rows' routes and a few fixed code groups into one mask per event code, then
 * packs the nonzero masks into a list in ascending code order. The list is built once and shared;
 * makeRouteMasks expands it into a fresh array indexed by code.
 */
#include "ParameterEventRoutes.h"

#include "Core/ParameterRows.h"
#include "Core/VoiceEvent.h"

#include <algorithm>

namespace ParameterRoutes
{
namespace
{
    std::array<Route, numRoutes> buildRoutes()
    {
        std::array<int, numCodes> masks {};

        for (const auto& row : parameterRows)
            masks[(size_t) row.number] = row.route;

        // Codes that are not parameter numbers.
        namespace E = EventCode;
        for (int code : { E::clockTickStart, E::clockTickEnd, E::channelZeroNote, E::patchLoading, E::reloadChords })
            masks[(size_t) code] = toKeyboardCue;
        for (int code = E::macroBase; code < E::macroBase + 4; ++code)
            masks[(size_t) code] = toMacroFanOut;
        for (int code : { E::modWheelToVoices, E::voiceBend, E::lfoCycleStart, E::lfoCycleLength })
            masks[(size_t) code] = toVoiceCue;

        std::array<Route, numRoutes> routes {};
        size_t n = 0;
        // numRoutes must equal the count of nonzero masks: extra routes are dropped, and a spare
        // entry stays {0, 0}, which makes makeRouteMasks zero code 0's mask.
        for (int code = 0; code < numCodes; ++code)
            if (masks[(size_t) code] != 0 && n < routes.size())
                routes[n++] = { code, masks[(size_t) code] };
        return routes;
    }
}

const std::array<Route, numRoutes>& getParameterEventRoutes()
{
    // Built on the first call; later calls return the same array.
    static const auto routes = buildRoutes();
    return routes;
}

std::array<int, numCodes> makeRouteMasks()
{
    std::array<int, numCodes> masks {};
    for (const auto& route : getParameterEventRoutes())
        masks[(size_t) route.code] = route.mask;
    return masks;
}
}
