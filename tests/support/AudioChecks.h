#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace tvxtest
{
    // True when every sample of every channel is a finite number.
    inline bool allFinite (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (channel, i)))
                    return false;
        return true;
    }
}
