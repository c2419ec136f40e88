/*
 * Builds the phrases, renders one through a processor and measures what comes out. The path runs
 * from makePhrase through play to a stereo buffer, which goes either to measure for loudness and
 * peak or to bandFrames for a coarse spectrogram; shapeDistance then compares two of those. Each
 * call starts afresh and passes its result on by value, while the sample rate and block size are
 * the header's constants throughout. A transport handed to play stays the caller's and is attached
 * to the processor only for that call.
 */
#include "BankListening.h"

#include "../common/BlockMidi.h"

#include <juce_dsp/juce_dsp.h>

#include <ebur128.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace banklistening
{
Phrase makePhrase (const juce::String& kind)
{
    Phrase p;
    auto note = [&p] (int key, double start, double length, int velocity = 100)
    {
        p.sequence.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), start);
        p.sequence.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
        // The latest end of all notes, not the end of the last one added; renderLength counts the
        // tail from here.
        p.lastRelease = std::max (p.lastRelease, start + length);
    };
    auto chord = [&note] (std::initializer_list<int> keys, double start, double length)
    {
        for (int k : keys)
            note (k, start, length, 90);
    };

    if (kind == "bass")
    {
        p.probeKey = 36;
        note (36, 0.0, 0.9);
        note (36, 1.0, 0.2, 120);
        // Sounds until 1.53, past the next start at 1.5, and that one until 1.78, past 1.75.
        note (43, 1.25, 0.28); // tied into the next two: a slide
        note (41, 1.5, 0.28);
        note (38, 1.75, 0.4, 120);
    }
    else if (kind == "lead")
    {
        note (60, 0.0, 0.9);
        const int melody[] = { 62, 64, 67, 72 };
        // Starts fall at 0.9, 1.15, 1.4 and 1.65; a length of 0.27 against steps of 0.25 leaves
        // 0.02 s of overlap.
        for (int i = 0; i < 4; ++i)
            note (melody[i], 0.9 + 0.25 * i, 0.27, 110); // slightly overlapping: legato
    }
    else if (kind == "pad")
    {
        // The probe window must stay inside the lone first note, which here ends at 1.4.
        p.probeStart = 0.5;
        p.probeEnd = 1.3;
        note (60, 0.0, 1.4);
        chord ({ 48, 55, 64, 71 }, 1.5, 1.5);
    }
    else if (kind == "pluck")
    {
        p.probeStart = 0.05;
        p.probeEnd = 0.45;
        note (60, 0.0, 0.5);
        note (64, 0.6, 0.2);
        note (67, 0.8, 0.2);
        note (72, 1.0, 0.2);
        chord ({ 48, 55, 64 }, 1.3, 0.4);
    }
    else if (kind == "arp")
    {
        note (60, 0.0, 0.9);
        chord ({ 48, 55, 60, 64 }, 1.0, 1.5);
    }
    else if (kind == "chord")
    {
        note (60, 0.0, 0.9);
        note (65, 1.0, 0.4);
        note (67, 1.5, 0.6);
    }
    else if (kind == "drum")
    {
        const int hits[] = { 36, 38, 42, 38, 36, 42, 38, 45 };
        for (int i = 0; i < 8; ++i)
            note (hits[i], 0.25 * i, 0.1, i % 2 == 0 ? 120 : 90);
    }
    else if (kind == "fx")
    {
        note (60, 0.0, 2.0);
    }
    else // keys
    {
        note (60, 0.0, 0.9);
        chord ({ 48, 55, 64, 67 }, 1.0, 1.0);
    }

    // Links note-ons to their note-offs once all are in, since addEvent alone doesn't pair them.
    p.sequence.updateMatchedPairs();
    return p;
}


juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    PositionInfo info;
    // Quarter notes since the start: at 120 bpm, sample 48000 is 1 s, hence 2.0.
    const double ppq = (double) sample / sampleRate * bpm / 60.0;
    info.setBpm (bpm);
    info.setIsPlaying (true);
    info.setTimeInSamples (sample);
    info.setTimeInSeconds ((double) sample / sampleRate);
    info.setPpqPosition (ppq);
    // Four quarters to a bar, so 5.5 gives a bar start of 4.0.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeSignature (TimeSignature { 4, 4 });
    return info;
}

juce::AudioBuffer<float> play (juce::AudioProcessor& processor, const Phrase& phrase, double seconds, HostTransport* transport)
{
    // Restarts the C library's random sequence, so a processor that draws on std::rand gets the
    // same numbers in every render.
    std::srand (1);
    processor.setPlayHead (transport);
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    const int total = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, total), block (2, blockSize);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (int position = 0; position < total; position += blockSize)
    {
        const int n = std::min (blockSize, total - position);
        // Refers to the channels of `block` without copying, cut to the samples still due. For 3
        // s, 144000 samples make 281 full blocks and a last one of 128.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        view.clear();
        midi.clear();
        // Must move before processBlock, so that the processor reads the position of the block it
        // is about to fill.
        if (transport != nullptr)
            transport->sample = position;
        tvxhost::collectBlockMidi (phrase.sequence, nextEvent, position, n, sampleRate, midi);
        processor.processBlock (view, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, position, view, c, 0, n);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return out;
}

Loudness measure (const juce::AudioBuffer<float>& audio)
{
    ebur128_state* state = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    // libebur128 takes left and right samples alternating, and its length argument counts frames,
    // not single samples.
    std::vector<float> interleaved ((size_t) audio.getNumSamples() * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) i * 2 + (size_t) c] = audio.getSample (c, i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) audio.getNumSamples());

    Loudness result;
    ebur128_loudness_global (state, &result.integrated);
    for (unsigned int c = 0; c < 2; ++c)
    {
        double peak = 0.0;
        ebur128_true_peak (state, c, &peak);
        // The lower limit keeps silence out of log10(0) and gives -240 dB; a peak of 0.5 gives
        // about -6.
        result.truePeak = std::max (result.truePeak, 20.0 * std::log10 (std::max (peak, 1.0e-12)));
    }
    ebur128_destroy (&state);
    return result;
}

Bands bandFrames (const juce::AudioBuffer<float>& audio, double from, double to, int hop)
{
    constexpr int order = 11;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> data ((size_t) size * 2);

    std::array<int, bandCount + 1> edges {};
    // Turns band edges in Hz into bins about 23.4 Hz wide: 40 Hz is 1.7, rounded to 2, and 16 kHz
    // is 683. The lower limit of 1 keeps the DC bin out.
    for (int b = 0; b <= bandCount; ++b)
        edges[(size_t) b] = juce::jlimit (1, size / 2, (int) std::round (40.0 * std::pow (400.0, (double) b / bandCount) * size / sampleRate));

    Bands frames;
    // The last start at which a whole frame fits. One second gives 45952, so a hop of 1024 yields
    // 45 frames; a stretch shorter than one frame yields none.
    const int last = std::min ((int) (to * sampleRate), audio.getNumSamples()) - size;
    for (int start = (int) (from * sampleRate); start <= last; start += hop)
    {
        for (int i = 0; i < size; ++i)
        {
            const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (size - 1));
            data[(size_t) i] = w * 0.5f * (audio.getSample (0, start + i) + audio.getSample (1, start + i));
        }
        // The previous transform wrote over the buffer, so the second half is cleared again.
        std::fill (data.begin() + size, data.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (data.data());

        std::array<float, bandCount> frame {};
        // A band takes at least one bin even when its edges round to the same one: the first two
        // bands both start at bin 2, and both read it.
        for (int b = 0; b < bandCount; ++b)
            for (int bin = edges[(size_t) b]; bin < std::max (edges[(size_t) b] + 1, edges[(size_t) b + 1]); ++bin)
                frame[(size_t) b] += data[(size_t) bin] * data[(size_t) bin];
        frames.push_back (frame);
    }
    return frames;
}

double shapeDistance (const Bands& a, const Bands& b)
{
    const size_t frames = std::min (a.size(), b.size());
    double totalA = 0.0, totalB = 0.0;
    for (size_t t = 0; t < frames; ++t)
        for (int k = 0; k < bandCount; ++k)
            totalA += a[t][(size_t) k], totalB += b[t][(size_t) k];
    // Shares of a zero total can't be formed: two silences are 0 apart, silence against sound a
    // fixed 100 dB.
    if (totalA <= 0.0 || totalB <= 0.0)
        return totalA == totalB ? 0.0 : 100.0;

    double loudest = 0.0;
    for (size_t t = 0; t < frames; ++t)
        for (int k = 0; k < bandCount; ++k)
            loudest = std::max ({ loudest, a[t][(size_t) k] / totalA, b[t][(size_t) k] / totalB });
    // A factor of 1e-5 in power is 50 dB down.
    const double floor = loudest * 1.0e-5;

    double sum = 0.0;
    int cells = 0;
    for (size_t t = 0; t < frames; ++t)
        for (int k = 0; k < bandCount; ++k)
        {
            // Dividing by the totals removes the level. A cell at ten times the floor on one side
            // and below it on the other counts 10 dB; cells at the floor on both sides are left
            // out of the mean.
            const double pa = std::max (floor, a[t][(size_t) k] / totalA), pb = std::max (floor, b[t][(size_t) k] / totalB);
            if (pa > floor || pb > floor)
            {
                sum += std::abs (10.0 * std::log10 (pa / pb));
                ++cells;
            }
        }
    return cells > 0 ? sum / cells : 0.0;
}
}
