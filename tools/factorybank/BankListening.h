#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// How the factory bank is listened to: the phrase each category is played with,
// the render of a phrase through the instrument offline, and its loudness as the
// field measures it (ITU-R BS.1770 / EBU R128, by Debian's libebur128). The bank's
// render test and the leveller (levelbank) share it, so the leveller sets each
// patch to the loudness the test then measures.
namespace banklistening
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // A phrase: notes (key, start, length, velocity), and the one note heard alone
    // first, whose pitch is measured between probeStart and probeEnd.
    struct Phrase
    {
        juce::MidiMessageSequence sequence;
        int probeKey = 60;
        double probeStart = 0.2, probeEnd = 0.8;
        double lastRelease = 0.0;
    };

    // bass, lead, pad, pluck, arp, chord, drum, fx; anything else plays as keys
    // (a note, then a four-note chord), which is also how Init is heard.
    Phrase makePhrase (const juce::String& kind);

    // Init is heard as a keyboard patch: a note, then a chord, for two seconds of tail.
    inline constexpr const char* initPhraseKind = "keys";
    constexpr double initTail = 2.0;

    // How long a patch's phrase is rendered: to `tail` seconds after its last
    // release (when the patch must be silent), and a little beyond.
    inline double renderLength (const Phrase& phrase, double tail) { return phrase.lastRelease + tail + 0.3; }

    // The host's transport as a DAW reports it while playing from bar 1 in 4/4.
    struct HostTransport : juce::AudioPlayHead
    {
        double bpm = 120.0;
        int64_t sample = 0;

        juce::Optional<PositionInfo> getPosition() const override;
    };

    // The phrase played offline in blocks of `blockSize` at `sampleRate`, stereo,
    // for `seconds`; the same input always renders the same audio.
    juce::AudioBuffer<float> play (juce::AudioProcessor& processor, const Phrase& phrase, double seconds,
                                   HostTransport* transport = nullptr);

    // Integrated loudness (LUFS, with the standard's gating) and true peak (dBTP,
    // the highest inter-sample peak of either channel).
    struct Loudness
    {
        double integrated = -HUGE_VAL, truePeak = -HUGE_VAL;
    };

    Loudness measure (const juce::AudioBuffer<float>& audio);

    // A coarse spectrogram of the mono mix: power in 24 bands, log-spaced from 40 Hz
    // to 16 kHz, per frame of 2048 samples (hop `hop`). What the ear compares when it
    // tells two sounds apart, with the level taken out by `shapeDistance`.
    constexpr int bandCount = 24;
    using Bands = std::vector<std::array<float, bandCount>>;

    Bands bandFrames (const juce::AudioBuffer<float>& audio, double from, double to, int hop = 1024);

    // How far apart two coarse spectrograms are once each is brought to the same
    // total energy: the mean difference in dB over the time-frequency cells that
    // either of them sounds in (above a floor 50 dB below its loudest cell), each
    // cell clamped to the floor. Every audible cell counts alike, so high partials
    // that a filter opens weigh as much as the fundamental. A change of level alone
    // measures 0; a filter that opens, a decay that lengthens, an echo or a glide
    // measure a dB or more.
    double shapeDistance (const Bands& a, const Bands& b);
}
