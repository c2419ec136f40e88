#include "WavImport.h"

#include "TableStorage/TableState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

namespace WavImport
{
namespace
{
    juce::String tooShortMessage()
    {
        return "A wavetable needs a WAV file of at least " + juce::String (samplesNeeded) + " samples.";
    }

    // Wider frames than this are no audio file anyone makes, and the framework's
    // reader cannot step through frames wider than its own scratch block.
    constexpr int maxBytesPerFrame = 1024;

    // Where the sample data of a RIFF/RF64 WAVE file begins: just after the "data"
    // chunk's header. -1 when the chunks lead to no data chunk. The framework's
    // reader takes the data length from the header alone, so what the file really
    // holds is counted from here.
    juce::int64 findDataStart (juce::InputStream& in)
    {
        char id[4];
        if (in.read (id, 4) != 4 || (std::memcmp (id, "RIFF", 4) != 0 && std::memcmp (id, "RF64", 4) != 0))
            return -1;
        in.readInt();
        if (in.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
            return -1;

        while (! in.isExhausted())
        {
            if (in.read (id, 4) != 4)
                return -1;
            const auto size = (juce::int64) (juce::uint32) in.readInt();
            if (std::memcmp (id, "data", 4) == 0)
                return in.getPosition();
            // Chunks are padded to an even length.
            if (! in.setPosition (in.getPosition() + size + (size & 1)))
                return -1;
        }
        return -1;
    }
}

Result readCycles (const juce::File& file, std::array<float, samplesNeeded>& samples)
{
    Result result;

    if (file == juce::File() || ! file.existsAsFile())
    {
        result.error = "The WAV file could not be found.";
        return result;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        result.error = "\"" + file.getFileName() + "\" could not be opened.";
        return result;
    }

    const auto dataStart = findDataStart (*stream);
    stream->setPosition (0);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));

    if (reader == nullptr || reader->numChannels < 1 || reader->bitsPerSample < 8)
    {
        result.error = "\"" + file.getFileName() + "\" is not a WAV file that can be read.";
        return result;
    }

    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) ((reader->bitsPerSample + 7) / 8);

    if (bytesPerFrame > maxBytesPerFrame)
    {
        result.error = "\"" + file.getFileName() + "\" is not a WAV file that can be read.";
        return result;
    }

    // The header's length is believed only as far as the data chunk really holds
    // it: a truncated file would otherwise read as zeros at its end.
    const auto framesHeld = dataStart < 0 ? (juce::int64) 0 : (file.getSize() - dataStart) / bytesPerFrame;
    if (juce::jmin (reader->lengthInSamples, framesHeld) < samplesNeeded)
    {
        result.error = tooShortMessage();
        return result;
    }

    juce::AudioBuffer<float> buffer (1, samplesNeeded);
    buffer.clear();

    if (! reader->read (&buffer, 0, samplesNeeded, 0, true, false))
    {
        result.error = "\"" + file.getFileName() + "\" could not be read.";
        return result;
    }

    const float* in = buffer.getReadPointer (0);
    for (int i = 0; i < samplesNeeded; ++i)
        samples[(size_t) i] = std::isfinite (in[i]) ? in[i] : 0.0f;

    result.imported = true;
    return result;
}

Result importFile (Wavetable& table, const juce::File& file)
{
    std::array<float, samplesNeeded> samples {};
    auto result = readCycles (file, samples);
    if (! result.imported)
        return result;

    // The keys travel as a state tree, so the table takes them through the one
    // checked path that replaces keys, publishes the frames and tells its listeners.
    const auto previousOwn = TableState::getOwnState (table);
    auto state = TableState::getState (table);
    state.removeAllChildren (nullptr);

    for (int k = 0; k < numKeys; ++k)
    {
        WaveSource key;
        std::copy (samples.begin() + k * cycleLength, samples.begin() + (k + 1) * cycleLength, key.getSamples());
        key.setPositionQuietly (keyPosition (k));
        state.appendChild (TableState::getKeyState (key), nullptr);
    }

    if (! TableState::setState (table, state))
    {
        result.imported = false;
        result.error = "The WAV file could not be turned into a wavetable.";
        return result;
    }

    // The table keeps its own tree: a revert undoes the import. A copy, so a file
    // loaded before no longer counts as what the table holds.
    TableState::setOwnState (table, previousOwn.createCopy());
    return result;
}
}
