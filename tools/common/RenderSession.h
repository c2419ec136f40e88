#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Plays a MIDI sequence through a hosted plug-in offline, block by block, the way a
// host's render does: shared by the render tool, the benchmark and the tests.
namespace tvxhost
{
    // A short built-in phrase: a melody over held chords, about four seconds at 120 bpm.
    juce::MidiMessageSequence makeDemoPhrase();

    // Reads track 1 (or the merged tracks) of a standard MIDI file, times in seconds.
    // Returns false with a message when the file cannot be read.
    bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error);

    // The parameter with this identifier as the plug-in declares it (JUCE's VST3 and
    // LV2 wrappers publish it in forms of their own), or else the one with this name.
    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& identifier);
    bool hasIdentifier (juce::AudioProcessorParameter& parameter, const juce::String& identifier);

    // Sets a parameter by its identifier from a text ("FilterFreq=1200" style values
    // are parsed by the parameter itself). Returns false when no such parameter exists.
    bool setParameterByText (juce::AudioProcessor& plugin, const juce::String& identifier, const juce::String& text);

    // A setting asked for as "ID=VALUE": the parameter's identifier and the value as
    // its own text ("1200", "1200 Hz", "Sawtooth").
    struct Setting
    {
        juce::String identifier, text;
    };

    // Splits "ID=VALUE". False, with the reason, when either side is missing.
    bool parseSetting (const juce::String& argument, Setting& setting, juce::String& error);

    // What became of a setting: refused (the plug-in has no such parameter, or the
    // text is none of its values and no number it takes), or held, reading back as
    // `readBack`. A number beyond the parameter's range is clamped and says so in
    // `note`.
    struct SettingOutcome
    {
        bool held = false;
        juce::String readBack, note, error;
    };

    // Sets the parameter from the text and judges it by reading the value back.
    SettingOutcome applySetting (juce::AudioProcessor& plugin, const Setting& setting);

    // Whether a setting applied before still reads back as it did: empty when it
    // does, else what it reads now.
    juce::String settingDrift (juce::AudioProcessor& plugin, const Setting& setting, const SettingOutcome& applied);

    // Without TARNOVEX_DATA_ROOT, points it at a fresh private folder for the life
    // of this object, so a hosted Tarnovex3 reads and writes no real user data; the
    // folder is removed afterwards. With it set, changes nothing.
    class PrivateDataRoot
    {
    public:
        PrivateDataRoot();
        ~PrivateDataRoot();

        bool isPrivate() const noexcept { return folder != juce::File(); }
        juce::File getRoot() const;

    private:
        juce::File folder;

        JUCE_DECLARE_NON_COPYABLE (PrivateDataRoot)
    };

    struct RenderOptions
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        double tailSeconds = 2.0;
        // With a tempo above zero the plug-in sees a play head that plays from the
        // first rendered sample at this tempo in 4/4, its position following the
        // samples rendered (as a host's transport does); at zero it sees none.
        double bpm = 0.0;
        // Called now and then with the fraction done.
        std::function<void (double)> onProgress;
        // Called after each rendered block with its duration in seconds.
        std::function<void (double)> onBlockTimed;
        // Called ahead of each block with its first sample, so that a caller can move
        // parameters at block boundaries the way host automation does.
        std::function<void (int)> beforeBlock;
        // Called once the plug-in is prepared, before the first block: false stops
        // the render, which then returns no audio.
        std::function<bool()> onPrepared;
    };

    // A transport that starts playing at sample 0 and reports the position of the
    // block about to be rendered: time, quarter notes, bar start and bar count.
    class RenderPlayHead : public juce::AudioPlayHead
    {
    public:
        RenderPlayHead (double sampleRate, double bpm) noexcept : rate (sampleRate), tempo (bpm) {}

        void setSamplePosition (juce::int64 sample) noexcept { position = sample; }
        juce::Optional<PositionInfo> getPosition() const override;

    private:
        double rate, tempo;
        juce::int64 position = 0;
    };

    // Renders the sequence (times in seconds) plus a tail into a stereo buffer.
    juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, const juce::MidiMessageSequence& sequence,
                                     const RenderOptions& options);

    // Opens a file for writing before anything is rendered into it, creating it when
    // missing and leaving what it holds until writeWav replaces it. Null, with the
    // system's reason, when it cannot be written.
    std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file, juce::String& error);

    // Replaces what the file of a stream from openForWriting holds with 24-bit WAV.
    bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate,
                   std::unique_ptr<juce::FileOutputStream> stream, juce::String& error);
}
