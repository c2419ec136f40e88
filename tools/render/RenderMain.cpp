// Renders a MIDI file, or a short built-in phrase, through a built plug-in (VST3 or
// LV2, loaded the way a DAW loads it) into a WAV file.

#include "PatchState.h"
#include "PluginHost.h"
#include "RenderSession.h"

#include <iostream>
#include <vector>

namespace
{
    // Goes to standard output in both uses: after --help, which exits with 0, and after an unknown
    // option, whose error line goes to standard error before the exit with 2.
    void printUsage()
    {
        std::cout <<
            "Usage: tvx_render [options]\n"
            "  --plugin PATH     a .vst3 bundle, an .lv2 bundle or an LV2 URI (default: the built VST3)\n"
            "  --midi FILE       a standard MIDI file to play (default: a built-in phrase)\n"
            "  --out FILE        the WAV file to write (default: tarnovex3-render.wav)\n"
            "  --rate HZ         sample rate (default 48000)\n"
            "  --block N         block size (default 512)\n"
            "  --tail SECONDS    time rendered after the last event (default 2)\n"
            "  --bpm BPM         play as a host with its transport running at this tempo, from\n"
            "                    bar 1 in 4/4, for synced LFOs, echo and arpeggio (default: no transport)\n"
            "  --patch FILE.xml  load a patch file into the plug-in first, as a host restores its\n"
            "                    state (VST3 only); --set values apply on top of it\n"
            "  --set ID=VALUE    set a parameter by identifier from its text (repeatable); a value\n"
            "                    it does not take stops the tool, an out-of-range number is\n"
            "                    clamped and says so\n"
            "Without TARNOVEX_DATA_ROOT the plug-in keeps its data in a private temporary\n"
            "folder, removed afterwards: a render never reads or writes your own settings\n"
            "and patches.\n";
    }

    // A number option must be a number, all of it: "48k" or "fast" are refused
    // rather than read as whatever their first digits say.
    bool readNumber (const juce::String& option, const juce::String& text, double& value)
    {
        const auto t = text.trim();
        // The character filter also refuses "nan" and "inf", so neither reaches the range checks
        // in main, where comparisons with NaN are all false. The last test refuses text made only
        // of signs, dots or exponent letters, such as "-" or "e".
        if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE") || ! t.containsAnyOf ("0123456789"))
        {
            std::cerr << option << " " << text << ": not a number\n";
            return false;
        }
        value = t.getDoubleValue();
        return true;
    }
}

// Works in stages, cheapest first: parse and check the options, read the MIDI and patch files,
// open the output, load the plug-in, apply the patch and then the settings, render, write. Returns
// 0 on success or after --help, 2 for a bad command line or an unreadable patch file, and 1 when
// the MIDI file, output, plug-in, patch loading, a setting or the final write fails.
int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: JUCE's message manager has to outlive the
    // plug-in instance created further down.
    const juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String pluginPath = TVX_DEFAULT_VST3, midiPath, patchPath, outPath = "tarnovex3-render.wav";
    // A bpm of 0 means no transport. The block size is held as a double so that readNumber can
    // fill it and a fraction can still be noticed after parsing.
    double rate = 48000.0, tail = 2.0, bpm = 0.0, blockValue = 512.0;
    std::vector<tvxhost::Setting> settings;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Advances i as it reads, so the loop doesn't take the value for another option. With
        // nothing left it exits at once, before any output has been opened.
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= argc)
            {
                std::cerr << "Missing value after " << arg << "\n";
                std::exit (2);
            }
            return juce::String (argv[++i]);
        };

        bool ok = true;
        if (arg == "--plugin")      pluginPath = next();
        else if (arg == "--midi")   midiPath = next();
        else if (arg == "--out")    outPath = next();
        else if (arg == "--patch")  patchPath = next();
        else if (arg == "--rate")   ok = readNumber (arg, next(), rate);
        else if (arg == "--block")  ok = readNumber (arg, next(), blockValue);
        else if (arg == "--tail")   ok = readNumber (arg, next(), tail);
        else if (arg == "--bpm")    ok = readNumber (arg, next(), bpm);
        else if (arg == "--set")
        {
            // Only parsed here, because no plug-in is loaded yet. The settings are applied later
            // in command-line order.
            tvxhost::Setting setting;
            juce::String error;
            ok = tvxhost::parseSetting (next(), setting, error);
            if (ok)
                settings.push_back (setting);
            else
                std::cerr << error << "\n";
        }
        else if (arg == "--help" || arg == "-h") { printUsage(); return 0; }
        else
        {
            std::cerr << "Unknown option " << arg << "\n";
            printUsage();
            return 2;
        }
        if (! ok)
            return 2;
    }

    // The cast drops any fraction, so comparing back exposes it: 512.5 becomes 512, which differs
    // and is refused, while 512 passes.
    const int block = (int) blockValue;
    if ((double) block != blockValue)
    {
        std::cerr << "--block " << blockValue << ": not a whole number\n";
        return 2;
    }

    // Zero is exempt from the tempo range, so "--bpm 0" equals leaving the option out, while 5 is
    // refused.
    if (rate < 8000.0 || rate > 384000.0 || block < 1 || block > 65536 || tail < 0.0
        || (bpm != 0.0 && (bpm < 10.0 || bpm > 999.0)))
    {
        std::cerr << "Rate, block size, tail or tempo out of range\n";
        return 2;
    }

    juce::MidiMessageSequence sequence;
    if (midiPath.isNotEmpty())
    {
        juce::String error;
        if (! tvxhost::readMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (midiPath), sequence, error))
        {
            std::cerr << error << "\n";
            return 1;
        }
    }
    else
    {
        sequence = tvxhost::makeDemoPhrase();
    }

    // The patch is read before anything is written: a file that is missing or is no
    // patch stops the tool with the output untouched.
    juce::String error;
    // Stays without a valid tree when no --patch is given, which is how the later step knows there
    // is nothing to load.
    tvxhost::PatchFile patch;
    if (patchPath.isNotEmpty()
        && ! tvxhost::readPatchFile (juce::File::getCurrentWorkingDirectory().getChildFile (patchPath), patch, error))
    {
        std::cerr << "--patch " << error << "\n";
        return 2;
    }

    // The output must be writable before anything is rendered into it.
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    // Must be asked before opening, since opening creates the file and the answer would then be
    // yes every time.
    const bool outExisted = outFile.exists();
    auto outStream = tvxhost::openForWriting (outFile, error);
    if (outStream == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }
    // Closes the stream before deleting, because Windows won't delete a file that is still open.
    // Returns 1 so that callers can return its result directly.
    auto failWithoutOutput = [&outStream, &outFile, outExisted] (const juce::String& reason)
    {
        std::cerr << reason << "\n";
        outStream.reset();
        if (! outExisted)
            outFile.deleteFile(); // created empty above; a file that was there stays as it was
        return 1;
    };

    // Set up before the plug-in loads and declared ahead of it, so the data folder outlasts the
    // instance that uses it.
    const tvxhost::PrivateDataRoot dataRoot;
    if (dataRoot.isPrivate())
        std::cout << "Data folder: private, " << dataRoot.getRoot().getFullPathName() << " (removed afterwards)\n";
    else
        std::cout << "Data folder: " << dataRoot.getRoot().getFullPathName() << " (TARNOVEX_DATA_ROOT)\n";

    // A URI is passed on untouched; a file path is made absolute against the working directory,
    // and one that is already absolute stays the same.
    const auto location = pluginPath.contains ("://") ? pluginPath
                        : juce::File::getCurrentWorkingDirectory().getChildFile (pluginPath).getFullPathName();
    auto loaded = tvxhost::loadPlugin (tvxhost::guessFormat (location), location, rate, block);
    if (loaded.instance == nullptr)
        return failWithoutOutput ("Cannot load plug-in: " + loaded.error);

    if (patch.tree.isValid())
    {
        if (! tvxhost::loadPatch (*loaded.instance, tvxhost::guessFormat (location), patch, error))
            return failWithoutOutput ("--patch " + patchPath + ": " + error);
        std::cout << "Patch: " << patch.name << "\n";
    }

    std::vector<tvxhost::SettingOutcome> outcomes;
    for (const auto& setting : settings)
    {
        auto outcome = tvxhost::applySetting (*loaded.instance, setting);
        if (! outcome.held)
            return failWithoutOutput ("--set " + setting.identifier + "=" + setting.text + ": " + outcome.error);
        if (outcome.note.isNotEmpty())
            std::cout << outcome.note << "\n";
        // One outcome is stored per setting, in the same order, so outcomes[i] belongs to
        // settings[i] in the check after preparing.
        outcomes.push_back (outcome);
    }

    std::cout << "Rendering " << loaded.instance->getName() << " at " << rate << " Hz, block " << block << "\n";

    tvxhost::RenderOptions options;
    options.sampleRate = rate;
    options.blockSize = block;
    options.tailSeconds = tail;
    options.bpm = bpm;
    // Preparing must not undo a setting: each is read back once the plug-in is ready.
    juce::String drifted;
    // Captures locals by reference, so it may only run while main is still in this scope, as it
    // does inside render(). An empty drift text means the setting still holds.
    options.onPrepared = [&]
    {
        for (size_t i = 0; i < settings.size(); ++i)
            if (const auto now = tvxhost::settingDrift (*loaded.instance, settings[i], outcomes[i]); now.isNotEmpty())
                drifted << settings[i].identifier << " reads \"" << now << "\" after preparing, not \""
                        << outcomes[i].readBack << "\"\n";
        return drifted.isEmpty();
    };
    // The limit is exclusive: 18 s of events with a 2 s tail stays quiet, 19 s shows progress.
    const bool longRender = sequence.getEndTime() + tail > 20.0;
    // The carriage return rewrites one line in place, and the flush is needed because no newline
    // is sent. The newline after rendering ends that line.
    if (longRender)
        options.onProgress = [] (double done) { std::cout << "\r" << juce::roundToInt (done * 100.0) << " %" << std::flush; };

    const auto audio = tvxhost::render (*loaded.instance, sequence, options);
    if (longRender)
        std::cout << "\n";
    // Tested before writing, so audio rendered with a drifted setting never reaches the file.
    if (drifted.isNotEmpty())
        return failWithoutOutput (drifted.trimEnd());

    if (! tvxhost::writeWav (audio, rate, std::move (outStream), error))
        return failWithoutOutput (error);

    // Length is samples over rate, so 480000 at 48000 Hz prints 10.00 s. The peak is taken across
    // all channels: 0.5 prints as -6.0, and silence as JUCE's floor of -100.0.
    std::cout << "Wrote " << outFile.getFullPathName() << " (" << juce::String (audio.getNumSamples() / rate, 2)
              << " s, peak " << juce::String (juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples())), 1)
              << " dBFS)\n";
    return 0;
}
