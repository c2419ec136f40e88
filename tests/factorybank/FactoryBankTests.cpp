#include <gtest/gtest.h>

#include "../../tools/factorybank/BankListening.h"
#include "AudioChecks.h"

#include "Editor/Panels/Tvx_Display.h"
#include "PluginProcessor.h"
#include "Resources/EmbeddedResources.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

// The factory bank as a musician meets it: every patch played with a phrase that
// suits it, judged by ear's stand-ins (loudness, clipping, offset, pitch, a clean
// ending) and by what its notes promise (each named control audibly changes the
// sound, an interval on oscillator 2 sounds, a rhythmic patch follows the host's
// tempo, a wide patch is not mono), and the whole bank as the browser lists it on a
// fresh install. The render shards write each patch's loudness, coarse spectrogram
// and contact-sheet tile; the sheet test, which runs after them, matches loudness
// across the bank, keeps patches apart and draws the contact sheet.
namespace
{
    using namespace banklistening;

    struct BankEntry
    {
        juce::String name, category, phrase;
        double tail = 2.0;
        bool pitched = true;
        juce::StringPairArray settings; // as the sources write them: Id -> shown value
    };

    std::vector<BankEntry> readRenderList()
    {
        std::vector<BankEntry> entries;
        juce::StringArray lines;
        juce::File (TVX_FACTORY_RENDER_LIST).readLines (lines);

        for (const auto& line : lines)
        {
            juce::StringArray fields;
            fields.addTokens (line, "|", "");
            if (fields.size() != 6)
                continue;

            BankEntry entry { fields[0], fields[1], fields[2], fields[3].getDoubleValue(), fields[4] == "pitched", {} };
            juce::StringArray pairs;
            pairs.addTokens (fields[5], ";", "");
            pairs.removeEmptyStrings();
            for (const auto& pair : pairs)
                entry.settings.set (pair.upToFirstOccurrenceOf ("=", false, false), pair.fromFirstOccurrenceOf ("=", false, false));
            entries.push_back (entry);
        }
        return entries;
    }

    const juce::File outputFolder() { return juce::File (TVX_FACTORY_RENDER_OUTPUT); }
    const juce::File bankFolder() { return juce::File (TVX_FACTORY_PATCH_DIR); }

    float toDb (double v) { return (float) (20.0 * std::log10 (std::max (v, 1.0e-12))); }

    double rms (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = start; i < end; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        return std::sqrt (sum / std::max (1, (end - start) * audio.getNumChannels()));
    }

    float peak (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        float p = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            p = std::max (p, audio.getMagnitude (c, start, end - start));
        return p;
    }

    // The magnitude spectrum of the mono mix between two times: a Hann window and
    // zero-padding to 2^order samples.
    std::vector<float> magnitudes (const juce::AudioBuffer<float>& audio, double from, double to, int order)
    {
        const int size = 1 << order;
        const int start = (int) (from * sampleRate);
        const int length = std::min ((int) ((to - from) * sampleRate), size);

        std::vector<float> data ((size_t) size * 2, 0.0f);
        for (int i = 0; i < length; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
            data[(size_t) i] = (float) (w * 0.5 * (audio.getSample (0, start + i) + audio.getSample (1, start + i)));
        }

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());
        return data;
    }

    // The strongest partial of the mono mix between two times, in Hz, at the
    // power-weighted centre of its peak.
    double strongestPartial (const juce::AudioBuffer<float>& audio, double from, double to)
    {
        constexpr int order = 17;
        constexpr int size = 1 << order;
        const auto data = magnitudes (audio, from, to, order);

        const int lowest = (int) (25.0 * size / sampleRate);
        const int highest = (int) (8000.0 * size / sampleRate);
        int best = lowest;
        for (int bin = lowest; bin < highest; ++bin)
            if (data[(size_t) bin] > data[(size_t) best])
                best = bin;

        // The power-weighted centre of the peak (a third of a semitone either
        // side), so detuned copies of a partial count at their mean.
        double sum = 0.0, weighted = 0.0;
        const int reach = std::max (2, (int) (best * (std::pow (2.0, 1.0 / 36.0) - 1.0)));
        for (int bin = best - reach; bin <= best + reach; ++bin)
        {
            const double power = (double) data[(size_t) bin] * data[(size_t) bin];
            sum += power;
            weighted += power * bin;
        }
        return weighted / sum * sampleRate / size;
    }

    // How far a partial lies from the played note's harmonic series (that of the
    // octaves below included: a patch may sound an octave down), in cents.
    // The keys one key plays in a patch with a stored chord: the chord moved so that
    // its first note is the key. Without a chord, the key alone.
    std::vector<int> keysSounded (const juce::File& patch, int key)
    {
        const auto chord = varnek::lyx::readPatchFile (patch).getChildWithName ("chords");
        if (chord.getNumChildren() == 0)
            return { key };

        std::vector<int> keys;
        const int first = (int) chord.getChild (0).getProperty ("note");
        for (const auto& note : chord)
            keys.push_back (key + (int) note.getProperty ("note") - first);
        return keys;
    }

    double centsFromNote (double frequency, int key)
    {
        const double f0 = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        double best = 1.0e9;
        for (int octave = 0; octave <= 3; ++octave)
        {
            const double fundamental = f0 / std::pow (2.0, octave);
            const double harmonic = std::max (1.0, std::round (frequency / fundamental));
            const double cents = 1200.0 * std::log2 (frequency / (fundamental * harmonic));
            if (std::abs (cents) < std::abs (best))
                best = cents;
        }
        return best;
    }

    // The power-weighted mean frequency of the whole render, in Hz.
    double spectralCentroid (const Bands& frames)
    {
        double sum = 0.0, weighted = 0.0;
        for (const auto& frame : frames)
            for (int k = 0; k < bandCount; ++k)
            {
                const double centre = 40.0 * std::pow (400.0, (k + 0.5) / bandCount);
                sum += frame[(size_t) k];
                weighted += frame[(size_t) k] * centre;
            }
        return sum > 0.0 ? weighted / sum : 0.0;
    }

    // The side signal's energy against the mid's, in dB: -inf for a mono patch.
    float sideToMid (const juce::AudioBuffer<float>& audio)
    {
        double mid = 0.0, side = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double l = audio.getSample (0, i), r = audio.getSample (1, i);
            mid += (l + r) * (l + r);
            side += (l - r) * (l - r);
        }
        return toDb (std::sqrt (side / std::max (mid, 1.0e-20)));
    }

    // The strongest bin within a fifth of a semitone of `frequency`, in dB against
    // the strongest partial from 25 Hz to 8 kHz, of the mono mix between two times.
    float partialLevel (const juce::AudioBuffer<float>& audio, double from, double to, double frequency)
    {
        constexpr int order = 16;
        constexpr int size = 1 << order;
        const auto data = magnitudes (audio, from, to, order);

        const auto binOf = [] (double f) { return juce::jlimit (1, size / 2 - 1, (int) std::round (f * size / sampleRate)); };
        const float strongest = *std::max_element (data.begin() + binOf (25.0), data.begin() + binOf (8000.0));
        const float near = *std::max_element (data.begin() + binOf (frequency * std::pow (2.0, -1.0 / 60.0)),
                                              data.begin() + binOf (frequency * std::pow (2.0, 1.0 / 60.0)) + 1);
        return toDb (near / std::max (strongest, 1.0e-20f));
    }

    // The stretch in time that best maps a render at one tempo onto a render at
    // another: the coarse spectrograms' log-band series, each band's slow course (a
    // swell, a fade) taken out by subtracting its average over the surrounding
    // `smoothing` frames, correlated for stretch factors from 0.7 to 1.7. A patch
    // whose rhythm follows the tempo stretches by the tempos' ratio; one that
    // ignores it by 1.
    double bestStretch (const Bands& fast, const Bands& slow, int framesToCompare, int smoothing)
    {
        const auto centred = [smoothing] (const Bands& frames)
        {
            const int n = (int) frames.size();
            std::vector<std::array<double, bandCount>> logs ((size_t) n), out ((size_t) n);
            for (int t = 0; t < n; ++t)
                for (int k = 0; k < bandCount; ++k)
                    logs[(size_t) t][(size_t) k] = 10.0 * std::log10 (frames[(size_t) t][(size_t) k] + 1.0e-9);
            for (int t = 0; t < n; ++t)
                for (int k = 0; k < bandCount; ++k)
                {
                    double mean = 0.0;
                    const int from = std::max (0, t - smoothing), to = std::min (n - 1, t + smoothing);
                    for (int u = from; u <= to; ++u)
                        mean += logs[(size_t) u][(size_t) k];
                    out[(size_t) t][(size_t) k] = logs[(size_t) t][(size_t) k] - mean / (to - from + 1);
                }
            return out;
        };
        const auto a = centred (fast), b = centred (slow);

        double best = 1.0, bestScore = -1.0e30;
        for (double stretch = 0.7; stretch <= 1.7; stretch += 0.0025)
        {
            double score = 0.0, normA = 0.0, normB = 0.0;
            for (int t = 0; t < framesToCompare && t < (int) a.size(); ++t)
            {
                const double u = t * stretch;
                const int i = (int) u;
                if (i + 1 >= (int) b.size())
                    break;
                const double f = u - i;
                for (int k = 0; k < bandCount; ++k)
                {
                    const double y = (1.0 - f) * b[(size_t) i][(size_t) k] + f * b[(size_t) i + 1][(size_t) k];
                    score += a[(size_t) t][(size_t) k] * y;
                    normA += a[(size_t) t][(size_t) k] * a[(size_t) t][(size_t) k];
                    normB += y * y;
                }
            }
            score /= std::sqrt (std::max (normA * normB, 1.0e-30));
            if (score > bestScore)
                bestScore = score, best = stretch;
        }
        return best;
    }

    // A spectrogram tile: time left to right, frequency bottom to top on a log scale
    // from 40 Hz to 16 kHz, level in decibels from -90 to 0 as a dark-to-bright ramp.
    juce::Image spectrogram (const juce::AudioBuffer<float>& audio, int width, int height)
    {
        constexpr int order = 11;
        constexpr int size = 1 << order;
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::dsp::FFT fft (order);
        std::vector<float> data ((size_t) size * 2);

        const auto colourFor = [] (float db)
        {
            const float t = juce::jlimit (0.0f, 1.0f, (db + 90.0f) / 90.0f);
            return juce::Colour::fromHSV (0.72f - 0.62f * t, 0.9f, std::pow (t, 0.8f), 1.0f);
        };

        for (int x = 0; x < width; ++x)
        {
            const int start = (int) ((double) x / width * (audio.getNumSamples() - size));
            for (int i = 0; i < size; ++i)
            {
                const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (size - 1));
                data[(size_t) i] = w * 0.5f * (audio.getSample (0, start + i) + audio.getSample (1, start + i));
            }
            std::fill (data.begin() + size, data.end(), 0.0f);
            fft.performFrequencyOnlyForwardTransform (data.data());

            for (int y = 0; y < height; ++y)
            {
                const double f = 40.0 * std::pow (16000.0 / 40.0, (double) (height - 1 - y) / (height - 1));
                const int bin = juce::jlimit (1, size / 2 - 1, (int) std::round (f * size / sampleRate));
                image.setPixelAt (x, y, colourFor (toDb (data[(size_t) bin] / (size / 4.0))));
            }
        }
        return image;
    }

    juce::File tileFile (const juce::String& name) { return outputFolder().getChildFile (name + ".png"); }
    juce::File levelFile (const juce::String& name) { return outputFolder().getChildFile (name + ".level"); }
    juce::File bandsFile (const juce::String& name) { return outputFolder().getChildFile (name + ".bands"); }

    void writeBands (const Bands& frames, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        for (const auto& frame : frames)
            out.write (frame.data(), sizeof (frame));
    }

    Bands readBands (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        Bands frames (block.getSize() / sizeof (std::array<float, bandCount>));
        std::memcpy (frames.data(), block.getData(), frames.size() * sizeof (std::array<float, bandCount>));
        return frames;
    }

    // The sharding environment of the test run picks this process's share.
    size_t shardStep()
    {
        const char* shards = std::getenv ("TVX_BANK_SHARDS");
        return (size_t) std::max (1, std::atoi (shards != nullptr ? shards : "1"));
    }

    size_t firstOfShard()
    {
        const char* shard = std::getenv ("TVX_BANK_SHARD");
        return (size_t) std::max (0, std::atoi (shard != nullptr ? shard : "0"));
    }

    // This shard's patches; TVX_BANK_PATCHES="Name|Name" keeps only those (while
    // voicing them).
    std::vector<BankEntry> shareOf (const std::vector<BankEntry>& entries)
    {
        const char* picked = std::getenv ("TVX_BANK_PATCHES");
        const auto names = juce::StringArray::fromTokens (picked != nullptr ? picked : "", "|", "");
        std::vector<BankEntry> share;
        for (size_t i = firstOfShard(); i < entries.size(); i += shardStep())
            if (picked == nullptr || names.contains (entries[i].name))
                share.push_back (entries[i]);
        return share;
    }

    std::unique_ptr<Tarnovex3AudioProcessor> loadPatch (const juce::File& file)
    {
        auto processor = std::make_unique<Tarnovex3AudioProcessor>();
        if (! processor->getPatchManager().loadPatchFile (file.getFullPathName()))
            return nullptr;
        return processor;
    }

    // The window in which a patch's phrase is compared with itself or another
    // patch: the phrase's first one and a half seconds and the second after them,
    // long enough for attacks, glides and echoes, short enough that a control's six
    // renders stay cheap.
    double comparedLength (const Phrase& phrase) { return std::min (phrase.lastRelease, 1.5) + 1.0; }

    // The performance controls a patch's notes name, each at the end of its travel:
    // the four macros at full, the mod wheel up, full channel pressure from the
    // first note on.
    struct ControlMove
    {
        juce::String name;
        int macro = -1; // or a MIDI control
    };

    Phrase withControl (Phrase phrase, const ControlMove& move)
    {
        if (move.name == "mod wheel")
            phrase.sequence.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0.0);
        if (move.name == "aftertouch")
        {
            std::vector<double> onsets;
            for (auto* event : phrase.sequence)
                if (event->message.isNoteOn())
                    onsets.push_back (event->message.getTimeStamp());
            for (double t : onsets)
                phrase.sequence.addEvent (juce::MidiMessage::channelPressureChange (1, 127), t + 0.001);
        }
        phrase.sequence.updateMatchedPairs();
        return phrase;
    }

    // How far a control at its end must move a patch's coarse spectrogram, level
    // taken out (see shapeDistance), for the ear to hear more than a level change.
    constexpr double liveControlDistance = 0.5;

    // A patch that plays a rhythm: an arpeggio, a repeating envelope or a synced LFO.
    bool isRhythmic (const juce::StringPairArray& settings)
    {
        const auto arp = settings["Arpeggio"];
        return (arp.isNotEmpty() && arp != "Off") || settings["Triggering"].startsWith ("Rpt")
               || (settings["LFO1Sync"].isNotEmpty() && settings["LFO1Sync"] != "Free")
               || (settings["LFO2Sync"].isNotEmpty() && settings["LFO2Sync"] != "Free");
    }

    // The pitches oscillator 2 adds beyond the played note's harmonics, as ratios to
    // the note: an interval that is not a whole octave up (the older semitone value
    // counts too, as an intention), and with ring modulation the sum and difference
    // of the two fundamentals.
    std::vector<double> secondPitches (const juce::StringPairArray& settings)
    {
        const double cents = 100.0 * settings["Osc2Transpose"].getDoubleValue() + settings["Osc2Detune"].getDoubleValue()
                             + 1200.0 * settings["Osc2Octave"].getDoubleValue();
        const bool octaveUp = cents >= 0.0 && std::abs (std::remainder (cents, 1200.0)) < 50.0;
        if (std::abs (cents) < 50.0 || octaveUp)
            return {};

        // Its first three partials, less those that fall on the note's own.
        const double ratio = std::pow (2.0, cents / 1200.0);
        std::vector<double> ratios;
        for (int k = 1; k <= 3; ++k)
            if (std::abs (k * ratio - std::round (k * ratio)) > 0.03)
                ratios.push_back (k * ratio);
        if (const auto ring = settings["RingModulation"]; ring == "Half" || ring == "Full")
            ratios.insert (ratios.end(), { 1.0 + ratio, std::abs (1.0 - ratio) });
        return ratios;
    }

    juce::StringArray tagsOf (const juce::ValueTree& metadata)
    {
        juce::StringArray tags;
        tags.addTokens (metadata.getProperty ("types").toString() + "," + metadata.getProperty ("timbres").toString(), ",", "");
        tags.trim();
        tags.removeEmptyStrings();
        return tags;
    }

    // Per category, the highest spectral centroid of the phrase: a bass, a lead or
    // brass that whistles above it has its filter too open.
    const std::map<juce::String, double> centroidCeilings { { "Bass", 1200.0 }, { "Lead", 3500.0 }, { "Brass", 2500.0 } };
}

//==============================================================================
// Each factory patch, loaded through the patch manager and played: audible, never
// above -0.5 dBFS, no offset, finite, silent within its stated tail, in tune; and
// as its notes and tags say: each control they name moves the sound beyond level,
// an interval on oscillator 2 sounds, a rhythmic patch follows the host's tempo, a
// wide or unison patch is not mono, a bass, lead or brass patch does not whistle.
TEST (FactoryBankRender, EveryPatchPlaysCleanlyInTuneAndAsItsNotesSay)
{
    const auto entries = readRenderList();
    ASSERT_EQ (entries.size(), 151u);
    outputFolder().createDirectory();

    for (const auto& entry : shareOf (entries))
    {
        SCOPED_TRACE (entry.name.toStdString());

        const auto file = bankFolder().getChildFile (entry.name + ".xml");
        auto processor = loadPatch (file);
        ASSERT_NE (processor, nullptr);
        ASSERT_EQ (processor->getPatchManager().getCurrentPatchName(), entry.name);
        const auto metadata = varnek::lyx::readPatchFile (file).getChildWithName ("metadata");
        const auto tags = tagsOf (metadata);

        // The instrument shows every value as the bank's sources give it: the
        // writer's conversion to stored units matches the parameters' own laws.
        for (const auto& id : entry.settings.getAllKeys())
        {
            // A tempo-synced LFO shows its rate in cycles once the sync setting has
            // reached the rate on the message thread, which this test does not run.
            if (const auto sync = entry.settings[id.replace ("Rate", "Sync")];
                id.startsWith ("LFO") && id.endsWith ("Rate") && (sync == "ENV Rate Clock" || sync == "Midi"))
                continue;

            auto* parameter = processor->getTreeState().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const auto want = entry.settings[id];
            if (want.containsOnly ("-+.0123456789"))
            {
                // A mix shows "left/right" and stands for its right-hand value.
                const auto shown = parameter->getCurrentValueAsText().fromLastOccurrenceOf ("/", false, false).trim();
                EXPECT_NEAR (shown.getDoubleValue(), want.getDoubleValue(), std::max (0.011, 0.02 * std::abs (want.getDoubleValue())))
                    << id << " shows " << shown;
            }
            else
            {
                EXPECT_EQ (parameter->getValue(), parameter->getValueForText (want)) << id << " is not " << want;
            }
        }

        // The panel's mod wheel and aftertouch displays name a destination the
        // patch really routes the controller to.
        for (const juce::String controller : { "ModWheel", "Aftertouch" })
        {
            auto* shown = processor->getTreeState().getParameter (controller + "Dest");
            const auto destination = shown->getCurrentValueAsText();
            const auto amountIds = Tvx_Mod_Dest_Display::amountIdsFor (controller);
            const int index = (int) std::lround (shown->getValue() * (float) (amountIds.size() - 1));
            auto* amount = processor->getTreeState().getParameter (amountIds[index]);
            ASSERT_NE (amount, nullptr);
            EXPECT_NE (amount->getValue(), amount->getDefaultValue())
                << "the panel shows " << controller << " to " << destination << ", which the patch does not use";
        }

        const auto phrase = makePhrase (entry.phrase);
        const double silentFrom = phrase.lastRelease + entry.tail;
        const auto audio = play (*processor, phrase, renderLength (phrase, entry.tail));
        const auto loudness = measure (audio);
        const int end = (int) (phrase.lastRelease * sampleRate);
        const int quietStart = (int) (silentFrom * sampleRate);

        ASSERT_TRUE (tvxtest::allFinite (audio));

        EXPECT_GT (toDb (rms (audio, 0, end)), -50.0f) << "inaudible";
        EXPECT_LE (toDb (peak (audio, 0, audio.getNumSamples())), -0.5f) << "clips";
        EXPECT_LT (loudness.truePeak, 0.0) << "clips between samples: true peak " << loudness.truePeak << " dBTP";
        for (int c = 0; c < 2; ++c)
        {
            double mean = 0.0;
            for (int s = 0; s < audio.getNumSamples(); ++s)
                mean += audio.getSample (c, s);
            EXPECT_LT (toDb (std::abs (mean) / audio.getNumSamples()), -40.0f) << "offset on channel " << c;
        }
        EXPECT_LT (toDb (peak (audio, quietStart, audio.getNumSamples())), -60.0f)
            << "still sounding " << entry.tail << " s after the last release";

        const auto bands = bandFrames (audio, 0.0, comparedLength (phrase));
        if (std::getenv ("TVX_BANK_TABLE") != nullptr)
            std::cout << "PLAIN|" << entry.name << "|" << entry.category << "|" << spectralCentroid (bands) << "|" << sideToMid (audio)
                      << "|" << loudness.integrated << "|" << loudness.truePeak << std::endl;
        if (const auto ceiling = centroidCeilings.find (entry.category); ceiling != centroidCeilings.end())
        {
            EXPECT_LE (spectralCentroid (bands), ceiling->second) << "whistles: spectral centroid above the " << entry.category << " ceiling";
        }

        if (tags.contains ("Wide") || tags.contains ("Unison"))
        {
            EXPECT_GT (sideToMid (audio), -20.0f) << "tagged Wide or Unison, but (nearly) mono";
        }

        // The oscillators alone, without the chorus's and the echo's moving delays
        // (which bend the pitch while they sweep): the played note in tune, and the
        // second oscillator's interval present.
        auto dry = loadPatch (file);
        for (auto* effect : { "ChorusState", "DelayState", "ReverbState" })
            dry->getTreeState().getParameter (effect)->setValueNotifyingHost (0.0f);
        auto probe = phrase;
        probe.sequence.clear();
        probe.sequence.addEvent (juce::MidiMessage::noteOn (1, phrase.probeKey, (juce::uint8) 100), 0.0);
        probe.sequence.addEvent (juce::MidiMessage::noteOff (1, phrase.probeKey), phrase.probeEnd);
        const auto alone = play (*dry, probe, phrase.probeEnd);

        if (entry.pitched)
        {
            // A chord patch's key plays its stored chord from the key (the chord's
            // first note becomes the key): the strongest partial is in tune with one
            // of the notes the key sounds.
            const double partial = strongestPartial (alone, phrase.probeStart, phrase.probeEnd);
            double cents = centsFromNote (partial, phrase.probeKey);
            for (int note : keysSounded (file, phrase.probeKey))
                if (std::abs (centsFromNote (partial, note)) < std::abs (cents))
                    cents = centsFromNote (partial, note);
            EXPECT_LT (std::abs (cents), 5.0)
                << "strongest partial " << partial << " Hz for key " << phrase.probeKey;
        }

        if (const auto ratios = secondPitches (entry.settings); ! ratios.empty())
        {
            const double f0 = 440.0 * std::pow (2.0, (phrase.probeKey - 69) / 12.0);
            float loudest = -200.0f;
            for (double r : ratios)
                loudest = std::max (loudest, partialLevel (alone, phrase.probeStart, phrase.probeEnd, f0 * r));
            EXPECT_GT (loudest, -30.0f) << "oscillator 2's interval is not heard";
        }

        // A rhythm held at host tempi of 90 and 120 bpm stretches by 120/90.
        if (isRhythmic (entry.settings))
        {
            Phrase held;
            for (int key : { 48, 55, 60, 64 })
            {
                held.sequence.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0.0);
                held.sequence.addEvent (juce::MidiMessage::noteOff (1, key), 3.2);
            }
            held.sequence.updateMatchedPairs();

            std::array<Bands, 2> renders;
            for (size_t t = 0; t < 2; ++t)
            {
                HostTransport transport;
                transport.bpm = t == 0 ? 120.0 : 90.0;
                auto timed = loadPatch (file);
                renders[t] = bandFrames (play (*timed, held, t == 0 ? 2.4 : 3.2, &transport), 0.0, 3.2, 256);
            }
            const double stretch = bestStretch (renders[0], renders[1], (int) (2.3 * sampleRate / 256), (int) (0.4 * sampleRate / 256));
            if (std::getenv ("TVX_BANK_TABLE") != nullptr)
                std::cout << "STRETCH|" << entry.name << "|" << stretch << std::endl;
            EXPECT_NEAR (stretch, 120.0 / 90.0, 0.04) << "does not follow the host's tempo: 90 bpm plays " << stretch << " times as long as 120";
        }

        levelFile (entry.name).replaceWithText (juce::String (loudness.integrated, 2));
        writeBands (bands, bandsFile (entry.name));
        juce::PNGImageFormat png;
        juce::FileOutputStream stream (tileFile (entry.name));
        stream.setPosition (0);
        stream.truncate();
        png.writeImageToStream (spectrogram (audio, 200, 90), stream);
    }
}

//==============================================================================
// The table of performance controls: for each patch, each control its notes name
// (the mod wheel, aftertouch, the four macros by label), at the end of its travel,
// changes the patch's phrase by more than a level change would: its coarse
// spectrogram, level taken out, moves by more than `liveControlDistance`.
TEST (FactoryBankControls, EveryControlTheNotesNameChangesTheSound)
{
    const auto entries = readRenderList();
    ASSERT_EQ (entries.size(), 151u);

    for (const auto& entry : shareOf (entries))
    {
        SCOPED_TRACE (entry.name.toStdString());

        const auto file = bankFolder().getChildFile (entry.name + ".xml");
        const auto phrase = makePhrase (entry.phrase);
        auto processor = loadPatch (file);
        ASSERT_NE (processor, nullptr);
        const auto bands = bandFrames (play (*processor, phrase, comparedLength (phrase)), 0.0, comparedLength (phrase));
        const auto metadata = varnek::lyx::readPatchFile (file).getChildWithName ("metadata");

        // The table of controls: each one the notes name, at its end, against the
        // plain phrase.
        const auto notes = metadata.getProperty ("notes").toString();
        std::vector<ControlMove> moves;
        if (notes.contains ("Mod wheel:"))
            moves.push_back ({ "mod wheel" });
        if (notes.contains ("Aftertouch:"))
            moves.push_back ({ "aftertouch" });
        const auto macros = varnek::lyx::readPatchFile (file).getChildWithName ("macro_data");
        for (int m = 0; m < 4; ++m)
            if (const auto label = macros.getChild (m).getProperty ("name").toString(); label.isNotEmpty() && notes.contains (label))
                moves.push_back ({ "macro " + juce::String (m + 1) + " " + label, m });

        for (const auto& move : moves)
        {
            auto moved = loadPatch (file);
            if (move.macro >= 0)
                moved->getMacroManager().getMacro (move.macro)->setValueNotifyingHost (1.0f);
            const auto changed = play (*moved, withControl (phrase, move), comparedLength (phrase));
            const auto changedBands = bandFrames (changed, 0.0, comparedLength (phrase));
            const double distance = shapeDistance (bands, changedBands);
            if (std::getenv ("TVX_BANK_TABLE") != nullptr)
                std::cout << "CONTROL|" << entry.name << "|" << move.name << "|" << distance << std::endl;
            EXPECT_GT (distance, liveControlDistance) << move.name << " changes little beyond level: " << distance << " dB";
        }

    }
}

// Run after every shard: the bank plays at Init's loudness (every patch and Init
// within 2 LU of their median, by integrated loudness), no two patches played with the same
// phrase sound nearly alike, and the contact sheet shows every patch's
// spectrogram by name.
TEST (FactoryBankSheet, LoudnessMatchesPatchesDifferAndContactSheetIsDrawn)
{
    const auto entries = readRenderList();
    ASSERT_EQ (entries.size(), 151u);

    std::vector<float> levels;
    std::vector<Bands> bands;
    for (const auto& entry : entries)
    {
        ASSERT_TRUE (levelFile (entry.name).existsAsFile()) << entry.name << " was not rendered";
        levels.push_back (levelFile (entry.name).loadFileAsString().getFloatValue());
        bands.push_back (readBands (bandsFile (entry.name)));
    }

    // Browsing from Init to any patch keeps the level: Init is one of the bank.
    auto init = loadPatch (bankFolder().getChildFile ("Init.xml"));
    ASSERT_NE (init, nullptr);
    const auto initPhrase = makePhrase (initPhraseKind);
    const float initLevel = (float) measure (play (*init, initPhrase, renderLength (initPhrase, initTail))).integrated;

    auto sorted = levels;
    sorted.push_back (initLevel);
    std::sort (sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2];
    std::cout << "Init plays at " << initLevel << " LUFS; the bank from " << sorted.front() << " to " << sorted.back()
              << ", median " << median << " LUFS" << std::endl;
    EXPECT_LE (std::abs (initLevel - median), 2.0f) << "Init at " << initLevel << " LUFS, median " << median;
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_LE (std::abs (levels[i] - median), 2.0f) << entries[i].name << " at " << levels[i] << " LUFS, median " << median;

    // Near-copies: two patches whose coarse spectrograms for the same phrase differ
    // by less than this (level taken out) sound like one patch twice.
    constexpr double distinctDistance = 2.0;
    for (size_t a = 0; a < entries.size(); ++a)
        for (size_t b = a + 1; b < entries.size(); ++b)
            if (entries[a].phrase == entries[b].phrase)
            {
                const double distance = shapeDistance (bands[a], bands[b]);
                EXPECT_GT (distance, distinctDistance) << entries[a].name << " and " << entries[b].name << " are near-copies: " << distance << " dB";
            }

    constexpr int columns = 8, tileWidth = 200, tileHeight = 90, label = 18, gap = 6;
    const int rows = ((int) entries.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * (tileWidth + gap) + gap, rows * (tileHeight + label + gap) + gap, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff101418));
        g.setFont (juce::Font (13.0f));
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const int x = gap + (int) (i % columns) * (tileWidth + gap);
            const int y = gap + (int) (i / columns) * (tileHeight + label + gap);
            g.setColour (juce::Colours::white);
            g.drawText (entries[i].name + "  " + juce::String (levels[i], 1) + " LUFS", x, y, tileWidth, label,
                        juce::Justification::centredLeft, true);
            const auto tile = juce::ImageFileFormat::loadFrom (tileFile (entries[i].name));
            ASSERT_TRUE (tile.isValid()) << entries[i].name;
            g.drawImageAt (tile, x, y + label);
        }
    }

    const auto sheetFile = outputFolder().getChildFile ("factory-bank-contact-sheet.png");
    sheetFile.deleteFile();
    juce::FileOutputStream stream (sheetFile);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, stream));
}

// A fresh install: the factory folder holds what the build wrote, the library
// lists all 152 patches with the bank's categories and tags, and each one loads
// when chosen from it.
TEST (FactoryBankLibrary, FreshInstallListsAndLoadsEveryPatch)
{
    const auto factory = varnek::getFactoryPatchFolder();
    factory.deleteRecursively();
    ASSERT_TRUE (bankFolder().copyDirectoryTo (factory));

    auto processor = std::make_unique<Tarnovex3AudioProcessor>();
    auto& manager = processor->getPatchManager();
    manager.rescanLibrary (nullptr);

    const auto library = manager.library->getLibrary();
    ASSERT_EQ (library.getNumChildren(), 152);

    std::set<juce::String> categories, tags;
    for (const auto& entry : library)
    {
        categories.insert (entry.getProperty ("category").toString());
        for (int i = 0; i < entry.getNumProperties(); ++i)
            if (const auto name = entry.getPropertyName (i).toString(); name.startsWith ("types") || name.startsWith ("timbres"))
                tags.insert (entry.getProperty (entry.getPropertyName (i)).toString());
    }

    for (const auto& entry : readRenderList())
        EXPECT_EQ (categories.count (entry.category), 1u) << entry.category;
    for (auto* tag : { "Mono", "Poly", "Unison", "Wavetable", "Drawn Table", "Arp", "Chord", "Echo", "Warm", "Glassy", "Metallic" })
        EXPECT_EQ (tags.count (tag), 1u) << tag;

    for (const auto& entry : library)
    {
        const auto path = entry.getProperty ("path").toString();
        manager.selectPatchInLibrary (path);
        EXPECT_EQ (manager.getCurrentPatchPath(), juce::File (path).getFullPathName());
        EXPECT_EQ (manager.getCurrentPatchName(), entry.getProperty ("name").toString());
        EXPECT_TRUE (manager.takePendingAlert().first.isEmpty()) << path;
    }
}

// What the save form keeps of a patch: notes of 200 characters and macro labels of
// 15 (a saved copy of a factory patch keeps them whole); the tags name one kind by
// one word, and every timbre finds at least two patches in the browser (a timbre
// of one patch is a second name for it, not a sound to look for).
TEST (FactoryBankWords, NotesAndLabelsFitTheSaveFormAndTagsAreOneWordEach)
{
    std::set<juce::String> tags;
    std::map<juce::String, int> timbreUses;
    for (const auto& file : bankFolder().findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        const auto patch = varnek::lyx::readPatchFile (file);
        const auto metadata = patch.getChildWithName ("metadata");
        EXPECT_LE (metadata.getProperty ("notes").toString().length(), 200) << file.getFileName();
        for (const auto& macro : patch.getChildWithName ("macro_data"))
            EXPECT_LE (macro.getProperty ("name").toString().length(), 15) << file.getFileName();
        for (const auto& tag : tagsOf (metadata))
            tags.insert (tag);
        juce::StringArray timbres;
        timbres.addTokens (metadata.getProperty ("timbres").toString(), ",", "");
        timbres.trim();
        timbres.removeEmptyStrings();
        for (const auto& timbre : timbres)
            ++timbreUses[timbre];
    }

    EXPECT_FALSE (tags.count ("Percussion") == 1 && tags.count ("Percussive") == 1) << "Percussion and Percussive are one kind";
    for (const auto& [timbre, uses] : timbreUses)
        EXPECT_GE (uses, 2) << "the timbre \"" << timbre << "\" finds only one factory patch";
}

// A patch that stores a chord plays it from one key: every note of the stored chord
// (moved so that its first note is the played key) but the key and its octaves
// sounds at its own fundamental at least 6 dB stronger than when the same key plays
// without chord memory, in the oscillators alone with the arpeggiator off, so the
// chord sounds at once. The fundamentals, not whole pitch classes, are compared: a
// fifth above the key is also the key's third harmonic, which a bright patch plays
// nearly as loud as the chord's own fifth.
TEST (FactoryBankChords, ChordPatchesPlayEveryNoteOfTheirChord)
{
    constexpr int key = 60;
    constexpr int order = 16;
    const auto spectrumOf = [] (const juce::File& file, bool chordMemory)
    {
        auto processor = loadPatch (file);
        for (auto* id : { "ChorusState", "DelayState", "ReverbState", "Arpeggio" })
            processor->getTreeState().getParameter (id)->setValueNotifyingHost (0.0f);
        if (! chordMemory)
            processor->getTreeState().getParameter ("ChordMemory")->setValueNotifyingHost (0.0f);

        Phrase held;
        held.sequence.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0.0);
        held.sequence.addEvent (juce::MidiMessage::noteOff (1, key), 1.0);
        held.sequence.updateMatchedPairs();
        return magnitudes (play (*processor, held, 1.0), 0.05, 0.9, order);
    };

    // Power within a fifth of a semitone of a key's fundamental.
    const auto powerAt = [] (const std::vector<float>& spectrum, int note)
    {
        const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        double power = 0.0;
        for (int bin = (int) std::floor (f * std::pow (2.0, -1.0 / 60.0) * (1 << order) / sampleRate);
             bin <= (int) std::ceil (f * std::pow (2.0, 1.0 / 60.0) * (1 << order) / sampleRate); ++bin)
            power += (double) spectrum[(size_t) bin] * spectrum[(size_t) bin];
        return power;
    };

    int checked = 0;
    for (const auto& entry : readRenderList())
    {
        const auto file = bankFolder().getChildFile (entry.name + ".xml");
        if (varnek::lyx::readPatchFile (file).getChildWithName ("chords").getNumChildren() == 0)
            continue;
        SCOPED_TRACE (entry.name.toStdString());
        ++checked;

        const auto withChord = spectrumOf (file, true), single = spectrumOf (file, false);
        for (int note : keysSounded (file, key))
        {
            if (note % 12 != key % 12)
            {
                EXPECT_GT (10.0 * std::log10 ((powerAt (withChord, note) + 1.0e-30) / (powerAt (single, note) + 1.0e-30)), 6.0)
                    << "key " << note << " of the stored chord is not played";
            }
        }
    }
    EXPECT_EQ (checked, 8);
}

// The module carries the factory folder byte for byte, each patch under its file
// name, so a patch can be compared with its factory original without the folder.
TEST (FactoryBankEmbedding, EveryFactoryPatchIsEmbeddedAsWritten)
{
    const auto files = bankFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_EQ (files.size(), 152);

    for (const auto& file : files)
    {
        int size = 0;
        const char* data = EmbeddedResources::getResourceForFile (file.getFileName(), size);
        ASSERT_NE (data, nullptr) << file.getFileName();

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (file.loadFileAsData (onDisk));
        EXPECT_TRUE (juce::MemoryBlock (data, (size_t) size) == onDisk) << file.getFileName();
        EXPECT_TRUE (EmbeddedResources::findXmlTree (file.getFileName()).hasType ("patch")) << file.getFileName();
    }
}
