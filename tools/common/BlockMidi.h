#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tvxhost
{
    // Adds the sequence's events (times in seconds) that fall before the end of the
    // block starting at sample `start`, from `nextEvent` on, stamped relative to the
    // block; an event already due lands on the block's first sample. Meta events
    // (tempo, track names) are left out: a host never hands them to a plug-in.
    // Header-only, so that programs built on either JUCE configuration can share it.
    inline void collectBlockMidi (const juce::MidiMessageSequence& sequence, int& nextEvent, int64_t start,
                                  int length, double rate, juce::MidiBuffer& midi)
    {
        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& message = sequence.getEventPointer (nextEvent)->message;
            const auto sample = (int64_t) std::llround (message.getTimeStamp() * rate);
            if (sample >= start + length)
                break;
            if (! message.isMetaEvent())
                midi.addEvent (message, (int) std::max<int64_t> (0, sample - start));
        }
    }
}
