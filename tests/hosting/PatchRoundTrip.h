#pragma once

#include "../../tools/common/BlockMidi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

// What the patch round trip through a host shares between its three sides: the
// product's own processor (unit test and reference writer) and the built plug-in in
// a host. Only JUCE's processor interface is used, so the same render runs on
// either side of the plug-in boundary and the results can be compared bit for bit.
namespace tvxpatch
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The patch saved after the edits, and the program slots (0-based MIDI program
    // numbers) to which the library properties assign Init and that patch.
    constexpr const char* savedPatchName = "Round Trip";
    constexpr int initProgram = 0;
    constexpr int savedProgram = 1;

    // The first oscillator's waveform in the saved patch ("Square", as the host sees
    // it): Init plays the sawtooth, so this value tells the two patches apart.
    constexpr float savedWaveform = 0.2f;

    // A chord under a short melody, long enough for the filter envelope, the
    // macro's filter offset and the oscillator table all to be heard.
    inline juce::MidiMessageSequence makePhrase()
    {
        juce::MidiMessageSequence sequence;
        auto note = [&sequence] (int key, double start, double length, int velocity)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), start);
            sequence.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
        };

        for (int key : { 48, 55, 60, 64 })
            note (key, 0.0, 0.9, 90);

        const int melody[] = { 72, 74, 76, 79 };
        for (int i = 0; i < 4; ++i)
            note (melody[i], 0.1 + 0.2 * i, 0.18, 110);

        sequence.updateMatchedPairs();
        return sequence;
    }

    // Plays the phrase and a tail through a processor that is already prepared.
    inline juce::AudioBuffer<float> playPhrase (juce::AudioProcessor& processor, double tailSeconds = 0.6)
    {
        const auto sequence = makePhrase();
        const int total = (int) std::ceil ((sequence.getEndTime() + tailSeconds) * sampleRate);

        juce::AudioBuffer<float> out (2, total);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int nextEvent = 0;

        for (int position = 0; position < total; position += blockSize)
        {
            const int n = juce::jmin (blockSize, total - position);
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            view.clear();
            midi.clear();

            tvxhost::collectBlockMidi (sequence, nextEvent, position, n, sampleRate, midi);

            processor.processBlock (view, midi);

            for (int channel = 0; channel < 2; ++channel)
                out.copyFrom (channel, position, view, channel, 0, n);
        }

        return out;
    }

    inline void prepare (juce::AudioProcessor& processor)
    {
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.setNonRealtime (true);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Renders the phrase and a tail from a freshly prepared processor. The engine
    // restarts its random choices when it is prepared; the seed is set here as well
    // so nothing else that ran before can matter.
    inline juce::AudioBuffer<float> render (juce::AudioProcessor& processor, double tailSeconds = 0.6)
    {
        std::srand (1);
        prepare (processor);
        auto out = playPhrase (processor, tailSeconds);
        processor.releaseResources();
        return out;
    }

    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel),
                             sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    // The largest difference between two renders of the same size.
    inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float largest = 0.0f;
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return largest;
    }

    // The first sample (channel, index) at which two renders differ, for messages.
    inline juce::String firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return "different sizes";

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
                    return "channel " + juce::String (channel) + " sample " + juce::String (i) + ": "
                           + juce::String (a.getSample (channel, i), 9) + " vs " + juce::String (b.getSample (channel, i), 9);

        return "none";
    }


    inline float peak (const juce::AudioBuffer<float>& audio)
    {
        return audio.getMagnitude (0, audio.getNumSamples());
    }

    // Raw renders between processes: channel count, sample count, then the floats.
    inline bool writeRender (const juce::AudioBuffer<float>& audio, const juce::File& file)
    {
        juce::MemoryOutputStream stream;
        stream.writeInt (audio.getNumChannels());
        stream.writeInt (audio.getNumSamples());
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            stream.write (audio.getReadPointer (channel), sizeof (float) * (size_t) audio.getNumSamples());
        return file.replaceWithData (stream.getData(), stream.getDataSize());
    }

    inline bool readRender (const juce::File& file, juce::AudioBuffer<float>& audio)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || data.getSize() < 8)
            return false;

        juce::MemoryInputStream stream (data, false);
        const int channels = stream.readInt();
        const int samples = stream.readInt();
        if (channels <= 0 || channels > 2 || samples <= 0
            || data.getSize() != 8 + sizeof (float) * (size_t) channels * (size_t) samples)
            return false;

        audio.setSize (channels, samples);
        for (int channel = 0; channel < channels; ++channel)
            stream.read (audio.getWritePointer (channel), (int) (sizeof (float) * (size_t) samples));
        return true;
    }
}
