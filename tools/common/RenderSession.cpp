#include "RenderSession.h"

#include "BlockMidi.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace tvxhost
{
juce::MidiMessageSequence makeDemoPhrase()
{
    juce::MidiMessageSequence seq;
    const double beat = 0.5; // 120 bpm

    auto note = [&] (int key, double startBeat, double lengthBeats, int velocity)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), startBeat * beat);
        seq.addEvent (juce::MidiMessage::noteOff (1, key), (startBeat + lengthBeats) * beat);
    };

    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 }, { 52, 55, 59 } };
    for (int c = 0; c < 4; ++c)
        for (int k : chords[c])
            note (k, c * 2.0, 1.9, 80);

    const int melody[] = { 76, 74, 72, 71, 72, 74, 76, 79 };
    for (int i = 0; i < 8; ++i)
        note (melody[i], i * 1.0, 0.9, 100);

    seq.updateMatchedPairs();
    return seq;
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        error = "Cannot open MIDI file " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midi;
    if (! midi.readFrom (in) || midi.getNumTracks() == 0)
    {
        error = "Not a readable MIDI file: " + file.getFullPathName();
        return false;
    }

    midi.convertTimestampTicksToSeconds();
    sequence.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        sequence.addSequence (*midi.getTrack (t), 0.0);
    sequence.updateMatchedPairs();
    return true;
}

// Whether a hosted parameter is the one with this identifier. JUCE's VST3 wrapper
// publishes a parameter under a number made from its identifier's hash, JUCE's
// LV2 wrapper under a URI that ends in ":" and the identifier.
bool hasIdentifier (juce::AudioProcessorParameter& p, const juce::String& identifier)
{
    auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p);
    if (withId == nullptr)
        return false;
    const auto id = withId->getParameterID();
    return id == identifier || id == juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu)
           || id.endsWith (":" + identifier);
}

// Finds a parameter by identifier, or else by name (other plug-ins).
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& identifier)
{
    juce::AudioProcessorParameter* byName = nullptr;
    for (auto* p : plugin.getParameters())
    {
        if (hasIdentifier (*p, identifier))
            return p;
        if (byName == nullptr && p->getName (256) == identifier)
            byName = p;
    }
    return byName;
}

bool setParameterByText (juce::AudioProcessor& plugin, const juce::String& identifier, const juce::String& text)
{
    if (auto* p = findParameter (plugin, identifier))
    {
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->getValueForText (text)));
        return true;
    }
    return false;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    constexpr int beatsPerBar = 4;
    const double quarters = (double) position / rate * tempo / 60.0;
    const auto bar = (juce::int64) std::floor (quarters / beatsPerBar);

    PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / rate);
    info.setPpqPosition (quarters);
    info.setPpqPositionOfLastBarStart ((double) (bar * beatsPerBar));
    info.setBarCount (bar);
    return info;
}

juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, const juce::MidiMessageSequence& sequence,
                                 const RenderOptions& options)
{
    const double rate = options.sampleRate;
    const int block = options.blockSize;
    const double seconds = sequence.getEndTime() + options.tailSeconds;
    const int total = (int) std::ceil (seconds * rate);

    std::unique_ptr<RenderPlayHead> playHead;
    if (options.bpm > 0.0)
    {
        playHead = std::make_unique<RenderPlayHead> (rate, options.bpm);
        plugin.setPlayHead (playHead.get());
    }

    plugin.setPlayConfigDetails (0, 2, rate, block);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (rate, block);

    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int nextEvent = 0;

    for (int pos = 0; pos < total; pos += block)
    {
        const int n = juce::jmin (block, total - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        view.clear();
        midi.clear();

        collectBlockMidi (sequence, nextEvent, pos, n, rate, midi);

        if (playHead != nullptr)
            playHead->setSamplePosition (pos);

        if (options.beforeBlock)
            options.beforeBlock (pos);

        const auto start = std::chrono::steady_clock::now();
        plugin.processBlock (view, midi);
        const auto end = std::chrono::steady_clock::now();

        if (options.onBlockTimed)
            options.onBlockTimed (std::chrono::duration<double> (end - start).count());

        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, pos, view, c, 0, n);

        if (options.onProgress && (pos / block) % 256 == 0)
            options.onProgress ((double) pos / total);
    }

    plugin.releaseResources();
    if (playHead != nullptr)
        plugin.setPlayHead (nullptr);
    if (options.onProgress)
        options.onProgress (1.0);
    return out;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, juce::String& error)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "Cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "Cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
}
