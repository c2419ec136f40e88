#pragma once

#include "Core/ControlCue.h"

#include <vector>

namespace tvxtest
{
    // One read pass over a cue: every event it holds, in the order a consumer sees them.
    inline std::vector<VoiceEvent> drain (ControlCue<VoiceEvent>& cue)
    {
        std::vector<VoiceEvent> events;
        cue.prepare();
        for (auto e = cue.pop(); ! e.isEmpty(); e = cue.pop())
            events.push_back (e);
        return events;
    }

    inline std::vector<VoiceEvent> withCode (const std::vector<VoiceEvent>& events, int code)
    {
        std::vector<VoiceEvent> found;
        for (const auto& e : events)
            if (e.code == code)
                found.push_back (e);
        return found;
    }
}
