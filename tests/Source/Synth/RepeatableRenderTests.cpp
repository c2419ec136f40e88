// The same input always renders the same audio: a new instance, the same instance
// prepared again, and the same instance after it played something else all give
// the same samples, bit for bit, for any settings.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // A host's transport, running from bar 1 in 4/4 at a tempo that does not divide
    // the sample rate evenly.
    class RunningTransport : public juce::AudioPlayHead
    {
    public:
        RunningTransport (double sampleRate, double beatsPerMinute) : rate (sampleRate), bpm (beatsPerMinute) {}

        void moveTo (juce::int64 samples) noexcept { position = samples; }

        juce::Optional<PositionInfo> getPosition() const override
        {
            const double quarters = (double) position / rate * bpm / 60.0;
            const auto bar = (juce::int64) std::floor (quarters / 4.0);

            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setTimeInSamples (position);
            info.setTimeInSeconds ((double) position / rate);
            info.setPpqPosition (quarters);
            info.setPpqPositionOfLastBarStart ((double) (bar * 4));
            info.setBarCount (bar);
            return info;
        }

    private:
        double rate, bpm;
        juce::int64 position = 0;
    };

    // MIDI at absolute sample positions, rendered in blocks of a repeating pattern of
    // sizes (odd sizes keep the engine's sub-block carry moving).
    struct Phrase
    {
        juce::MidiBuffer events;
        std::vector<int> blockSizes;
        int length = 0;
    };

    // Notes struck together and inside blocks, the sustain pedal over released keys,
    // the second hold pedal, bends up and down, mod wheel, pressure, expression.
    Phrase phraseA()
    {
        Phrase p;
        p.blockSizes = { 512, 77, 300, 1, 31, 256, 129, 64, 33 };
        p.length = 60000;
        auto& m = p.events;

        m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 40), 0);
        for (int key : { 48, 55, 64 })
            m.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 96), 0);
        m.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 112), 3013);
        m.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 9000);
        m.addEvent (juce::MidiMessage::noteOff (1, 48), 11000);
        m.addEvent (juce::MidiMessage::noteOff (1, 55), 11500);
        for (int i = 0; i < 16; ++i)
            m.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + (i % 8 - 3) * 1400), 12000 + 700 * i);
        m.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 15000);
        m.addEvent (juce::MidiMessage::controllerEvent (1, 11, 70), 16000);
        m.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 60), 17777);
        m.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 24000);
        m.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 24500);
        m.addEvent (juce::MidiMessage::controllerEvent (1, 69, 127), 26000);
        m.addEvent (juce::MidiMessage::noteOff (1, 64), 27000);
        m.addEvent (juce::MidiMessage::noteOff (1, 72), 27001);
        for (int key : { 50, 57, 62, 69 })
            m.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (70 + key % 30)), 30000 + 45 * (key - 50));
        m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 110), 33000);
        m.addEvent (juce::MidiMessage::controllerEvent (1, 69, 0), 36000);
        for (int key : { 50, 57, 62, 69, 67 })
            m.addEvent (juce::MidiMessage::noteOff (1, key), 40000 + 30 * (key - 50));
        m.addEvent (juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127), 44100);
        m.addEvent (juce::MidiMessage::noteOff (1, 84), 47000);
        return p;
    }

    // Something else to have played before: other keys, a bend left up, notes that
    // still sound when it stops.
    Phrase phraseB()
    {
        Phrase p;
        p.blockSizes = { 480, 7, 512 };
        p.length = 40000;
        auto& m = p.events;

        m.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
        m.addEvent (juce::MidiMessage::pitchWheel (1, 15000), 100);
        for (int key : { 36, 79, 90, 43 })
            m.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 127), 200 + key * 31);
        m.addEvent (juce::MidiMessage::channelPressureChange (1, 127), 5000);
        m.addEvent (juce::MidiMessage::noteOff (1, 79), 20000);
        m.addEvent (juce::MidiMessage::noteOff (1, 90), 39000);
        return p;
    }

    // Every host parameter set from a seed: a uniform draw over its normalised range
    // (so every choice and mode is as likely as any other), then a few levels drawn
    // from the part of their range where the phrase can be heard.
    struct Settings
    {
        uint32_t seed = 0;
        double sampleRate = 48000.0;
        double bpm = 120.0;
        std::vector<std::pair<juce::String, float>> values; // identifier, normalised value
    };

    juce::RangedAudioParameter* findParameter (Tarnovex3AudioProcessor& processor, const juce::String& id)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getTreeState().getParameter (id));
    }

    Settings drawSettings (uint32_t seed)
    {
        Settings s;
        s.seed = seed;
        std::mt19937 random (seed);
        auto unit = [&random] { return (float) (random() >> 8) / 16777216.0f; };

        s.sampleRate = (random() & 1) != 0 ? 44100.0 : 48000.0;
        s.bpm = 60.0 + 200.0 * (double) unit() + 0.37;

        Tarnovex3AudioProcessor scratch;
        for (auto* p : scratch.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                s.values.emplace_back (withId->paramID, unit());

        // Levels in their audible part, by real value: a random patch is silent often
        // enough (a closed filter input, no sustain) that a comparison of silence would
        // prove nothing.
        struct Audible { const char* id; float low, high; };
        const Audible audible[] = {
            { "Volume", -12.0f, 0.0f },
            { "FilterDrive", 50.0f, 100.0f },
            { "VelocityDriveAmount", 0.0f, 100.0f },
            { "AmpSustain", 30.0f, 100.0f },
            { "NoiseMix", 0.0f, 70.0f },
        };

        for (const auto& a : audible)
            for (auto& [id, value] : s.values)
                if (id == a.id)
                    if (auto* p = findParameter (scratch, id))
                        value = p->convertTo0to1 (a.low + (a.high - a.low) * unit());

        return s;
    }

    void apply (const Settings& s, Tarnovex3AudioProcessor& processor)
    {
        for (const auto& [id, value] : s.values)
            if (auto* p = processor.getTreeState().getParameter (id))
                p->setValueNotifyingHost (value);
    }

    // The settings as the render tool's options, to replay a failing seed by hand.
    std::string describe (const Settings& s)
    {
        Tarnovex3AudioProcessor scratch;
        apply (s, scratch);

        std::ostringstream out;
        out << "seed " << s.seed << " at " << s.sampleRate << " Hz, " << s.bpm << " bpm:";
        for (const auto& [id, value] : s.values)
            if (auto* p = scratch.getTreeState().getParameter (id))
                out << " --set " << id << "=" << p->getText (p->getValue(), 64).quoted() << " (" << value << ")";
        return out.str();
    }

    // The settings are applied again before every render, as a host restores its
    // automation before a bounce: the MIDI pass writes the bend and the mod wheel to
    // their host parameters, so the last phrase leaves them elsewhere.
    std::vector<float> render (Tarnovex3AudioProcessor& processor, const Settings& s, const Phrase& phrase)
    {
        apply (s, processor);
        const int maxBlock = 512;
        RunningTransport transport (s.sampleRate, s.bpm);
        processor.setPlayHead (&transport);
        processor.setPlayConfigDetails (0, 2, s.sampleRate, maxBlock);
        processor.setNonRealtime (true);
        processor.prepareToPlay (s.sampleRate, maxBlock);

        std::vector<float> out;
        out.reserve ((size_t) phrase.length * 2);
        juce::AudioBuffer<float> buffer (2, maxBlock);
        size_t next = 0;

        for (int position = 0; position < phrase.length;)
        {
            const int n = std::min ({ phrase.blockSizes[next++ % phrase.blockSizes.size()], maxBlock, phrase.length - position });
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            view.clear();
            juce::MidiBuffer midi;
            midi.addEvents (phrase.events, position, n, -position);
            transport.moveTo (position);
            processor.processBlock (view, midi);

            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), view.getReadPointer (c), view.getReadPointer (c) + n);
            position += n;
        }

        processor.releaseResources();
        processor.setPlayHead (nullptr);
        return out;
    }

    // Index of the first sample whose bits differ, or -1.
    long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
                return (long) i;
        return -1;
    }

    double rms (const std::vector<float>& x)
    {
        double e = 0.0;
        for (float v : x)
            e += (double) v * v;
        return x.empty() ? 0.0 : std::sqrt (e / (double) x.size());
    }

    // Renders the three ways for one seed; returns an empty string when all agree.
    std::string compareRenders (uint32_t seed, double* level = nullptr)
    {
        const auto settings = drawSettings (seed);
        const auto a = phraseA();

        auto instance = std::make_unique<Tarnovex3AudioProcessor>();
        const auto fresh = render (*instance, settings, a);
        const auto again = render (*instance, settings, a);
        render (*instance, settings, phraseB());
        const auto afterOther = render (*instance, settings, a);

        if (level != nullptr)
            *level = rms (fresh);

        std::ostringstream out;
        bool finite = true;
        for (float x : fresh)
            finite = finite && std::isfinite (x);
        if (! finite)
            out << "non-finite samples; ";

        auto check = [&] (const char* what, const std::vector<float>& other)
        {
            const long i = firstDifference (fresh, other);
            if (i >= 0)
                out << what << " departs at sample " << (i % a.length) << " of channel " << (i / a.length) << " (block order), "
                    << fresh[(size_t) i] << " against " << other[(size_t) i] << "; ";
        };
        check ("prepared again", again);
        check ("after another phrase", afterOther);

        if (out.str().empty())
            return {};
        return out.str() + "\n  " + describe (settings);
    }

    // The seeds to run: a few that once rendered differently and a spread of others.
    // TVX_REPEAT_SEEDS=first:count runs another range (a longer hunt).
    std::vector<uint32_t> seedsToRun()
    {
        std::vector<uint32_t> seeds {
            // Seeds that once departed, kept as they are.
            1001, // a retriggered LFO 1 with random pan: the random sequence stood elsewhere after prepare
            1003, // LFOs locked to the host tempo: the engine-wide LFOs stepped with the rate
                  // modulation the last voice of the previous render had written
            1005, // a repeating amplifier envelope: a note group gated only by its amplifiers
                  // rendered with pitches, gains and filter words left by earlier notes
            1006, // an LFO synced to MIDI and a free retriggered one: their step and start
                  // depended on the modes the previous settings had left when the new ones arrived
        };

        if (const char* range = std::getenv ("TVX_REPEAT_SEEDS"))
        {
            const juce::String text (range);
            const auto first = (uint32_t) text.upToFirstOccurrenceOf (":", false, false).getLargeIntValue();
            const auto count = (uint32_t) text.fromFirstOccurrenceOf (":", false, false).getLargeIntValue();
            seeds.clear();
            for (uint32_t i = 0; i < count; ++i)
                seeds.push_back (first + i);
            return seeds;
        }

        for (uint32_t seed : { 1000u, 1002u, 1004u })
            seeds.push_back (seed);
        return seeds;
    }
}

TEST (RepeatableRender, EverySettingRendersTheSameAfterPrepareAndAfterOtherMusic)
{
    int audible = 0;
    const auto seeds = seedsToRun();

    for (auto seed : seeds)
    {
        double level = 0.0;
        const auto failure = compareRenders (seed, &level);
        EXPECT_TRUE (failure.empty()) << failure;
        if (level > 1.0e-3)
            ++audible;
    }

    // A comparison of silence would prove nothing.
    EXPECT_GE (audible * 2, (int) seeds.size()) << audible << " of " << seeds.size() << " seeds audible";
}


// Two instances in one process play as each would alone: neither's random choices
// (pan, LFO steps, arpeggio picks) nor its prepare moves the other's.
TEST (RepeatableRender, TwoInstancesSideBySideEachPlayAsAlone)
{
    Settings s = drawSettings (1002);
    for (auto& [id, value] : s.values)
    {
        Tarnovex3AudioProcessor scratch;
        auto* p = findParameter (scratch, id);
        if (id == "PanMode") value = p->convertTo0to1 (2.0f);          // random pan
        if (id == "PanSpread") value = p->convertTo0to1 (100.0f);
        if (id == "LFO1Waveform") value = p->convertTo0to1 (11.0f);    // sample and hold
    }
    const auto phrase = phraseA();

    std::vector<float> alone;
    {
        Tarnovex3AudioProcessor lone;
        alone = render (lone, s, phrase);
    }

    Tarnovex3AudioProcessor first, second;
    std::vector<float> out[2];
    Tarnovex3AudioProcessor* both[2] = { &first, &second };
    RunningTransport transport (s.sampleRate, s.bpm);
    for (auto* p : both)
    {
        apply (s, *p);
        p->setPlayHead (&transport);
        p->setPlayConfigDetails (0, 2, s.sampleRate, 512);
        p->setNonRealtime (true);
        p->prepareToPlay (s.sampleRate, 512);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    size_t next = 0;
    for (int position = 0; position < phrase.length;)
    {
        const int n = std::min ({ phrase.blockSizes[next++ % phrase.blockSizes.size()], 512, phrase.length - position });
        for (int k = 0; k < 2; ++k)
        {
            // Halfway, the second instance is prepared again while the first plays on.
            if (k == 1 && position >= phrase.length / 2 && position - n < phrase.length / 2)
                second.prepareToPlay (s.sampleRate, 512);

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            view.clear();
            juce::MidiBuffer midi;
            midi.addEvents (phrase.events, position, n, -position);
            transport.moveTo (position);
            both[k]->processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
                out[k].insert (out[k].end(), view.getReadPointer (c), view.getReadPointer (c) + n);
        }
        position += n;
    }
    for (auto* p : both)
        p->setPlayHead (nullptr);

    EXPECT_GT (rms (alone), 1.0e-3);
    EXPECT_EQ (firstDifference (alone, out[0]), -1) << "the first instance departs from a lone one";
}
