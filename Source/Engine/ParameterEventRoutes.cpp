#include "ParameterEventRoutes.h"

#include "Core/ParameterNumbers.h"
#include "Core/VoiceEvent.h"

#include <algorithm>

namespace ParameterRoutes
{
namespace
{
    constexpr int ampVoice = toAmpCue | toVoiceCue;
    constexpr int ampKeyboardVoice = toAmpCue | toKeyboardCue | toVoiceCue;
    constexpr int keyboardVoice = toKeyboardCue | toVoiceCue;

    using namespace ParameterNumber;

    std::array<Route, numRoutes> buildRoutes()
    {
        std::array<int, numCodes> masks {};

        // Every parameter number goes to the voice engine unless named below.
        for (int code = 0; code <= modWheelInput; ++code)
            masks[(size_t) code] = toVoiceCue;

        for (int code : { tempo, gateTime, tempoExternal, envRepeatRate, arpeggioRate })
            masks[(size_t) code] = toTempoClocks;
        for (int code : { 21, 22, 25, 26, 27, 28 })               masks[(size_t) code] = ampVoice;
        for (int code : { 20, 100 })                              masks[(size_t) code] = ampKeyboardVoice;
        masks[164] = keyboardVoice;
        for (int code : { 17, 34, 35, 36, 37, 38, 39, 40, 41, 181, 182 })
            masks[(size_t) code] = toKeyboardCue;
        for (int code : { 8, 43, 44, 45 })                        masks[(size_t) code] = toEffectsCue;
        for (int code = 82; code <= 99; ++code)                   masks[(size_t) code] = toEffectsCue;
        for (int code = 167; code <= 174; ++code)                 masks[(size_t) code] = toEffectsCue;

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
        for (int code = 0; code < numCodes; ++code)
            if (masks[(size_t) code] != 0 && n < routes.size())
                routes[n++] = { code, masks[(size_t) code] };
        return routes;
    }
}

const std::array<Route, numRoutes>& getParameterEventRoutes()
{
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
