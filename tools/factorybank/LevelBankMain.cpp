// levelbank: sets each factory patch's output level so that it plays its phrase at
// Init's loudness, and writes it into the bank's sources as the patch's "level:" line.
//
//   levelbank [--dry-run] [--patches "Name|Name"] [--try "Id=value ..."] <Init.xml> <bank file>...
//
// Init is played with the keyboard phrase and each patch with its category's phrase,
// through the instrument itself, offline, exactly as the bank's render test plays
// them; loudness is integrated loudness by ITU-R BS.1770 (libebur128). The level is
// the patch's Volume, the last gain of the voice path: it scales the patch's sound
// and leaves its timbre (the filter's input, and with it the filter's drive, stays
// as the patch was voiced). Run it again after editing patches; a patch already at
// the loudness keeps its line.
//
//   --dry-run   measure and report, write nothing
//   --patches   only the named patches
//   --try       play every patch with these settings on top and report its
//               loudness against Init's, writing nothing (to find what makes a
//               patch quiet: --try "Volume=0", --try "FilterFreq=16000"; "phrase=keys"
//               plays another phrase)
//
// It prints a line per patch (loudness before and after, true peak, level) and the
// bank's figures. Exit status 0 when every patch is within the bank test's 2 LU of
// Init and below 0 dBTP, 1 on a usage error, 2 on a fault in the sources, 3 when a
// file could not be written, 4 when a patch cannot reach the loudness or clips.

#include "BankListening.h"
#include "FactoryBank.h"

#include "PluginProcessor.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>

namespace
{
    using namespace banklistening;

    // The bank test's tolerance, and how close the leveller aims within it.
    constexpr double allowedSpread = 2.0, aim = 0.15;

    // Volume's range in dB, and its step (it shows one decimal).
    constexpr double lowestVolume = -54.0, highestVolume = 0.0, volumeStep = 0.1;

    // The instrument keeps its settings and libraries in a folder of its own for
    // this run, never the user's.
    struct PrivateDataRoot
    {
        PrivateDataRoot()
        {
            if (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}).isNotEmpty())
                return;
            folder = juce::File::createTempFile ("levelbank");
            folder.createDirectory();
            ::setenv ("TARNOVEX_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~PrivateDataRoot()
        {
            if (folder == juce::File())
                return;
            ::unsetenv ("TARNOVEX_DATA_ROOT");
            folder.deleteRecursively();
        }

        juce::File folder;
    };

    juce::AudioBuffer<float> render (const juce::File& patchFile, const juce::String& phraseKind, double tail)
    {
        auto processor = std::make_unique<Tarnovex3AudioProcessor>();
        if (! processor->getPatchManager().loadPatchFile (patchFile.getFullPathName()))
            return {};
        const auto phrase = makePhrase (phraseKind);
        return play (*processor, phrase, renderLength (phrase, tail));
    }

    juce::AudioBuffer<float> render (const factorybank::Bank& bank, const factorybank::Patch& patch, const juce::File& scratch)
    {
        const auto file = scratch.getChildFile (patch.name + ".xml");
        if (! file.replaceWithText (varnek::lyx::createPatchXmlText (bank.createPatch (patch)), false, false, nullptr))
            return {};
        return render (file, patch.phrase, patch.tail);
    }

    juce::String volumeText (double volume)
    {
        return juce::String (std::round (volume / volumeStep) * volumeStep, 1);
    }

    // How loud a patch should play: Init's loudness, or less where its true peak
    // would pass `ceiling` first (a patch whose peaks stand far above its loudness,
    // a short hit, must stay a little quieter than Init to keep from clipping).
    constexpr double ceiling = -1.0;

    // How far the leveller may move a patch's coarse spectrogram, level taken out
    // (shapeDistance), when it raises the mixer's level: half of what the bank test
    // counts as a change of sound beyond level.
    constexpr double timbreTolerance = 0.25;

    struct Level
    {
        double volume = -3.0, drive = 0.0;
        bool drives = false; // the line sets the mixer's level (FilterDrive) too

        juce::String text() const
        {
            auto t = "Volume=" + volumeText (volume);
            if (drives)
                t << " FilterDrive=" << juce::String (drive, 1);
            return t;
        }
    };

    struct Levelled
    {
        Loudness before, after;
        Level level;
        double distance = 0.0; // how far the level moved the timbre
    };

    Level levelOf (const factorybank::Patch& patch)
    {
        const auto settings = factorybank::allSettings (patch);
        Level level;
        if (const auto v = settings.find ("Volume"); v != settings.end())
            level.volume = v->second.getDoubleValue();
        level.drive = settings.count ("FilterDrive") == 1 ? settings.at ("FilterDrive").getDoubleValue() : 60.0;
        level.drives = patch.level.count ("FilterDrive") == 1;
        return level;
    }

    // The patch's level moved by `gain` dB: Volume first, the last gain of the
    // voice path, which leaves the timbre as it is; what Volume cannot give (it
    // ends at 0 dB) comes from the oscillator mixer's level, FilterDrive, the
    // filter's input, as far as it goes and only as far as the sound keeps its
    // timbre (checked by the caller).
    Level moved (Level level, double gain)
    {
        const double volume = level.volume + gain;
        if (volume <= highestVolume && ! level.drives)
        {
            level.volume = std::max (lowestVolume, volume);
            return level;
        }

        // The mixer's part in dB, above what the patch was voiced with.
        const double above = volume - highestVolume;
        level.volume = std::min (highestVolume, volume);
        level.drive = juce::jlimit (1.0, 100.0, std::round (level.drive * std::pow (10.0, std::max (0.0, above) / 20.0) * 10.0) / 10.0);
        level.drives = true;
        return level;
    }

    Levelled level (const factorybank::Bank& bank, factorybank::Patch patch, double target, const juce::File& scratch)
    {
        // The patch as voiced, without any mixer level an earlier run gave it: the
        // timbre it must keep.
        patch.level.erase ("FilterDrive");
        const auto voiced = levelOf (patch);

        Levelled result;
        juce::AudioBuffer<float> audio;
        const auto hear = [&] (const Level& l)
        {
            patch.level["Volume"] = volumeText (l.volume);
            if (l.drives)
                patch.level["FilterDrive"] = juce::String (l.drive, 1);
            else
                patch.level.erase ("FilterDrive");
            audio = render (bank, patch, scratch);
            return measure (audio);
        };

        result.level = voiced;
        result.before = result.after = hear (voiced);
        const auto reference = bandFrames (audio, 0.0, audio.getNumSamples() / sampleRate);
        const double wanted = std::min (target, result.before.integrated + ceiling - result.before.truePeak);

        // Volume scales the patch exactly; the mixer's level nearly so, so a few
        // passes land within `aim`. A step that moves the timbre too far is halved.
        double step = 1.0;
        for (int pass = 0; pass < 8 && std::isfinite (result.after.integrated); ++pass)
        {
            const double gain = wanted - result.after.integrated;
            if (std::abs (gain) <= aim)
                break;

            const auto next = moved (result.level, gain * step);
            if (next.text() == result.level.text())
                break;

            const auto heard = hear (next);
            const double distance = next.drives ? shapeDistance (reference, bandFrames (audio, 0.0, audio.getNumSamples() / sampleRate)) : 0.0;
            if (distance > timbreTolerance)
            {
                step *= 0.5;
                continue;
            }
            result.level = next;
            result.after = heard;
            result.distance = distance;
        }
        return result;
    }

    // The source with each named patch's level line replaced by `levels[name]`: the
    // patch's old level lines go, as do set: lines that set nothing but Volume (the
    // levels of earlier hands), and the new line closes the patch.
    juce::String withLevels (const juce::StringArray& lines, const std::map<juce::String, juce::String>& levels)
    {
        juce::StringArray out;
        juce::String current;

        const auto close = [&]
        {
            const auto level = levels.find (current);
            if (level == levels.end())
                return;
            int at = out.size();
            while (at > 0 && out[at - 1].trim().isEmpty())
                --at;
            out.insert (at, "level:    " + level->second);
        };

        for (const auto& line : lines)
        {
            const auto text = line.upToFirstOccurrenceOf ("#", false, false).trim();
            const auto key = text.upToFirstOccurrenceOf (":", false, false).trim();
            const auto value = text.fromFirstOccurrenceOf (":", false, false).trim();

            if (key == "patch" || key == "family")
            {
                close();
                current = key == "patch" ? value : juce::String();
            }

            const bool levelled = levels.count (current) == 1;
            const bool onlyVolume = key == "set" && value.startsWith ("Volume=") && ! value.containsAnyOf (" \t");
            if (levelled && (key == "level" || onlyVolume))
                continue;
            out.add (line);
        }
        close();
        while (out.size() > 0 && out[out.size() - 1].isEmpty())
            out.remove (out.size() - 1);
        return out.joinIntoString ("\n") + "\n";
    }

    int usage()
    {
        std::cerr << "usage: levelbank [--dry-run] [--patches \"Name|Name\"] [--try \"Id=value ...\"] <Init.xml> <bank file>...\n";
        return 1;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const PrivateDataRoot dataRoot;

    bool dryRun = false;
    juce::StringArray picked, files;
    juce::String trial;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::String::fromUTF8 (argv[i]));
        if (arg == "--dry-run")
            dryRun = true;
        else if (arg == "--patches" && i + 1 < argc)
            picked = juce::StringArray::fromTokens (juce::String::fromUTF8 (argv[++i]), "|", "");
        else if (arg == "--try" && i + 1 < argc)
            trial = juce::String::fromUTF8 (argv[++i]);
        else if (arg.startsWith ("--"))
            return usage();
        else
            files.add (arg);
    }
    if (files.size() < 2)
        return usage();

    const auto path = [] (const juce::String& text) { return juce::File::getCurrentWorkingDirectory().getChildFile (text); };

    factorybank::Bank bank;
    juce::String error;
    bool read = bank.readInit (path (files[0]), error);
    for (int i = 1; read && i < files.size(); ++i)
        read = bank.readSource (path (files[i]), error);
    if (! read || ! bank.check (error))
    {
        std::cerr << "levelbank: " << error << "\n";
        return 2;
    }

    const auto scratch = juce::File (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {})).getChildFile ("levelbank");
    scratch.createDirectory();

    const double target = measure (render (path (files[0]), initPhraseKind, initTail)).integrated;
    std::cout << "Init plays at " << juce::String (target, 2) << " LUFS\n";

    std::map<juce::String, juce::String> levels;
    std::vector<double> before, after;
    bool reached = true;
    for (auto patch : bank.getPatches())
    {
        if (! picked.isEmpty() && ! picked.contains (patch.name))
            continue;

        if (trial.isNotEmpty())
        {
            for (const auto& word : juce::StringArray::fromTokens (trial, " ", "\""))
            {
                const auto id = word.upToFirstOccurrenceOf ("=", false, false), value = word.fromFirstOccurrenceOf ("=", false, false).unquoted();
                if (id == "phrase")
                    patch.phrase = value;
                else
                    patch.level[id] = value;
            }
            const auto heard = measure (render (bank, patch, scratch));
            std::cout << patch.name << "|" << patch.phrase << "|" << juce::String (heard.integrated - target, 2) << " LU|"
                      << juce::String (heard.truePeak, 1) << " dBTP" << std::endl;
            before.push_back (heard.integrated);
            continue;
        }

        const auto result = level (bank, patch, target, scratch);
        before.push_back (result.before.integrated);
        after.push_back (result.after.integrated);
        const bool within = std::abs (result.after.integrated - target) <= allowedSpread && result.after.truePeak < 0.0;
        reached = reached && within;
        levels[patch.name] = result.level.text();

        std::cout << patch.name << ": " << juce::String (result.before.integrated, 2) << " -> " << juce::String (result.after.integrated, 2)
                  << " LUFS, true peak " << juce::String (result.after.truePeak, 1) << " dBTP, " << levelOf (patch).text() << " -> " << levels[patch.name]
                  << (result.distance > 0.0 ? ", timbre moved " + juce::String (result.distance, 2) + " dB" : juce::String())
                  << (within ? "" : "  (cannot reach Init's loudness below 0 dBTP)") << std::endl;
    }

    const auto summary = [] (const char* what, std::vector<double> values)
    {
        if (values.empty())
            return;
        std::sort (values.begin(), values.end());
        std::cout << what << ": median " << juce::String (values[values.size() / 2], 2) << ", from " << juce::String (values.front(), 2)
                  << " to " << juce::String (values.back(), 2) << " LUFS\n";
    };
    summary (trial.isEmpty() ? "before" : "with the trial settings", before);
    summary ("after", after);

    if (dryRun || trial.isNotEmpty())
        return 0;

    for (int i = 1; i < files.size(); ++i)
    {
        juce::StringArray lines;
        path (files[i]).readLines (lines);
        const auto text = withLevels (lines, levels);
        if (text != path (files[i]).loadFileAsString() && ! path (files[i]).replaceWithText (text, false, false, nullptr))
        {
            std::cerr << "levelbank: cannot write " << files[i] << "\n";
            return 3;
        }
    }
    return reached ? 0 : 4;
}
