#include <gtest/gtest.h>

#include "../../tools/common/BlockMidi.h"
#include "AudioChecks.h"

#include "PluginProcessor.h"
#include "Resources/EmbeddedResources.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

// The factory bank as a musician meets it: every patch played with a phrase that
// suits it, judged by ear's stand-ins (level, clipping, offset, pitch, a clean
// ending), and the whole bank as the browser lists it on a fresh install. The
// render shards write each patch's level and spectrogram; the sheet test, which
// runs after them, matches the levels across the bank and draws the contact sheet.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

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

    // A phrase: notes (key, start, length, velocity), and the one note heard alone
    // first, whose pitch is measured between probeStart and probeEnd.
    struct Phrase
    {
        juce::MidiMessageSequence sequence;
        int probeKey = 60;
        double probeStart = 0.2, probeEnd = 0.8;
        double lastRelease = 0.0;
    };

    Phrase makePhrase (const juce::String& kind)
    {
        Phrase p;
        auto note = [&p] (int key, double start, double length, int velocity = 100)
        {
            p.sequence.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), start);
            p.sequence.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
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
            note (43, 1.25, 0.2);
            note (41, 1.5, 0.2);
            note (38, 1.75, 0.4, 120);
        }
        else if (kind == "lead")
        {
            note (60, 0.0, 0.9);
            const int melody[] = { 62, 64, 67, 72 };
            for (int i = 0; i < 4; ++i)
                note (melody[i], 0.9 + 0.25 * i, 0.27, 110); // slightly overlapping: legato
        }
        else if (kind == "pad")
        {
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

        p.sequence.updateMatchedPairs();
        return p;
    }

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

    // The strongest partial of the mono mix between two times, in Hz: a Hann window,
    // zero-padding, and a parabola through the peak's log magnitudes.
    double strongestPartial (const juce::AudioBuffer<float>& audio, double from, double to)
    {
        constexpr int order = 17;
        constexpr int size = 1 << order;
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

    juce::AudioBuffer<float> play (juce::AudioProcessor& processor, const Phrase& phrase, double seconds)
    {
        std::srand (1);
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
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            view.clear();
            midi.clear();
            tvxhost::collectBlockMidi (phrase.sequence, nextEvent, position, n, sampleRate, midi);
            processor.processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, position, view, c, 0, n);
        }

        processor.releaseResources();
        return out;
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
}

//==============================================================================
// Each factory patch, loaded through the patch manager and played: audible, never
// above -0.5 dBFS, no offset, finite, silent within its stated tail, in tune.
TEST (FactoryBankRender, EveryPatchPlaysCleanlyAndInTune)
{
    const auto entries = readRenderList();
    ASSERT_EQ (entries.size(), 151u);
    outputFolder().createDirectory();

    // The sharding environment of the test run picks this process's share.
    const int shards = std::max (1, std::atoi (std::getenv ("TVX_BANK_SHARDS") != nullptr ? std::getenv ("TVX_BANK_SHARDS") : "1"));
    const int shard = std::atoi (std::getenv ("TVX_BANK_SHARD") != nullptr ? std::getenv ("TVX_BANK_SHARD") : "0");

    for (size_t i = (size_t) shard; i < entries.size(); i += (size_t) shards)
    {
        const auto& entry = entries[i];
        SCOPED_TRACE (entry.name.toStdString());

        auto processor = std::make_unique<Tarnovex3AudioProcessor>();
        const auto file = bankFolder().getChildFile (entry.name + ".xml");
        ASSERT_TRUE (processor->getPatchManager().loadPatchFile (file.getFullPathName()));
        ASSERT_EQ (processor->getPatchManager().getCurrentPatchName(), entry.name);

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

        const auto phrase = makePhrase (entry.phrase);
        const double silentFrom = phrase.lastRelease + entry.tail;
        const auto audio = play (*processor, phrase, silentFrom + 0.3);
        const int end = (int) (phrase.lastRelease * sampleRate);
        const int quietStart = (int) (silentFrom * sampleRate);

        ASSERT_TRUE (tvxtest::allFinite (audio));

        const float level = toDb (rms (audio, 0, end));
        EXPECT_GT (level, -50.0f) << "inaudible";
        EXPECT_LE (toDb (peak (audio, 0, audio.getNumSamples())), -0.5f) << "clips";
        for (int c = 0; c < 2; ++c)
        {
            double mean = 0.0;
            for (int s = 0; s < audio.getNumSamples(); ++s)
                mean += audio.getSample (c, s);
            EXPECT_LT (toDb (std::abs (mean) / audio.getNumSamples()), -40.0f) << "offset on channel " << c;
        }
        EXPECT_LT (toDb (peak (audio, quietStart, audio.getNumSamples())), -60.0f)
            << "still sounding " << entry.tail << " s after the last release";

        if (entry.pitched)
        {
            // The voice's own tuning: the note alone, without the chorus's and the
            // echo's moving delays, which bend the pitch while they sweep.
            auto dry = std::make_unique<Tarnovex3AudioProcessor>();
            ASSERT_TRUE (dry->getPatchManager().loadPatchFile (file.getFullPathName()));
            for (auto* effect : { "ChorusState", "DelayState", "ReverbState" })
                dry->getTreeState().getParameter (effect)->setValueNotifyingHost (0.0f);
            auto probe = phrase;
            probe.sequence.clear();
            probe.sequence.addEvent (juce::MidiMessage::noteOn (1, phrase.probeKey, (juce::uint8) 100), 0.0);
            probe.sequence.addEvent (juce::MidiMessage::noteOff (1, phrase.probeKey), phrase.probeEnd);
            const auto alone = play (*dry, probe, phrase.probeEnd);

            const double partial = strongestPartial (alone, phrase.probeStart, phrase.probeEnd);
            EXPECT_LT (std::abs (centsFromNote (partial, phrase.probeKey)), 5.0)
                << "strongest partial " << partial << " Hz for key " << phrase.probeKey;
        }

        levelFile (entry.name).replaceWithText (juce::String (level, 2));
        juce::PNGImageFormat png;
        juce::FileOutputStream stream (tileFile (entry.name));
        stream.setPosition (0);
        stream.truncate();
        png.writeImageToStream (spectrogram (audio, 200, 90), stream);
    }
}

// Run after every shard: the bank is level-matched (each patch within 6 dB of the
// bank's median), and the contact sheet shows every patch's spectrogram by name.
TEST (FactoryBankSheet, LevelsMatchAndContactSheetIsDrawn)
{
    const auto entries = readRenderList();
    ASSERT_EQ (entries.size(), 151u);

    std::vector<float> levels;
    for (const auto& entry : entries)
    {
        ASSERT_TRUE (levelFile (entry.name).existsAsFile()) << entry.name << " was not rendered";
        levels.push_back (levelFile (entry.name).loadFileAsString().getFloatValue());
    }

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2];
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_LE (std::abs (levels[i] - median), 6.0f) << entries[i].name << " at " << levels[i] << " dB, median " << median;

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
            g.drawText (entries[i].name + "  " + juce::String (levels[i], 1) + " dB", x, y, tileWidth, label,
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
