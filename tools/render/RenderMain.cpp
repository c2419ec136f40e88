// Renders a MIDI file, or a short built-in phrase, through a built plug-in (VST3 or
// LV2, loaded the way a DAW loads it) into a WAV file.

#include "PluginHost.h"
#include "RenderSession.h"

#include <iostream>

namespace
{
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
            "  --set ID=VALUE    set a parameter by identifier from its text (repeatable)\n";
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String pluginPath = TVX_DEFAULT_VST3, midiPath, outPath = "tarnovex3-render.wav";
    double rate = 48000.0, tail = 2.0, bpm = 0.0;
    int block = 512;
    juce::StringArray settings;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= argc)
            {
                std::cerr << "Missing value after " << arg << "\n";
                std::exit (2);
            }
            return juce::String (argv[++i]);
        };

        if (arg == "--plugin")      pluginPath = next();
        else if (arg == "--midi")   midiPath = next();
        else if (arg == "--out")    outPath = next();
        else if (arg == "--rate")   rate = next().getDoubleValue();
        else if (arg == "--block")  block = next().getIntValue();
        else if (arg == "--tail")   tail = next().getDoubleValue();
        else if (arg == "--bpm")    bpm = next().getDoubleValue();
        else if (arg == "--set")    settings.add (next());
        else if (arg == "--help" || arg == "-h") { printUsage(); return 0; }
        else
        {
            std::cerr << "Unknown option " << arg << "\n";
            printUsage();
            return 2;
        }
    }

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

    const auto location = pluginPath.contains ("://") ? pluginPath
                        : juce::File::getCurrentWorkingDirectory().getChildFile (pluginPath).getFullPathName();
    auto loaded = tvxhost::loadPlugin (tvxhost::guessFormat (location), location, rate, block);
    if (loaded.instance == nullptr)
    {
        std::cerr << "Cannot load plug-in: " << loaded.error << "\n";
        return 1;
    }

    for (const auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        if (! tvxhost::setParameterByText (*loaded.instance, id, value))
        {
            std::cerr << "No parameter " << id << "\n";
            return 1;
        }
    }

    std::cout << "Rendering " << loaded.instance->getName() << " at " << rate << " Hz, block " << block << "\n";

    tvxhost::RenderOptions options;
    options.sampleRate = rate;
    options.blockSize = block;
    options.tailSeconds = tail;
    options.bpm = bpm;
    const bool longRender = sequence.getEndTime() + tail > 20.0;
    if (longRender)
        options.onProgress = [] (double done) { std::cout << "\r" << juce::roundToInt (done * 100.0) << " %" << std::flush; };

    const auto audio = tvxhost::render (*loaded.instance, sequence, options);
    if (longRender)
        std::cout << "\n";

    juce::String error;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    if (! tvxhost::writeWav (audio, rate, outFile, error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    std::cout << "Wrote " << outFile.getFullPathName() << " (" << juce::String (audio.getNumSamples() / rate, 2)
              << " s, peak " << juce::String (juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples())), 1)
              << " dBFS)\n";
    return 0;
}
