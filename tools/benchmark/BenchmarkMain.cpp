// Measures what the instrument costs the way a user feels it: fixed MIDI
// workloads rendered offline through the built plug-in (or any LV2/VST3), timed
// block by block against the block's deadline, several runs each, medians
// reported; other synthesizers can play the same note workloads in the same run.

#include "AllocationCount.h"
#include "BlockMidi.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "EditorFigures.h"
#include "ProgramSlots.h"
#include "Workloads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>

namespace
{
using namespace tvxbench;

// The TVX_BUILD_FOLDER macro is pasted in as a string literal, so it must expand to quoted text
// for the neighbouring literals to join. The option names and defaults here are kept by hand: a
// change in Options or in the argument loop in main has to be made here too.
void printUsage()
{
    std::cout <<
        "Usage: tvx_benchmark [options]\n"
        "  --plugin PATH|URI   the plug-in measured (default: the built Tarnovex3 VST3)\n"
        "  --compare PATH|URI  another synthesizer to play the note workloads with its default\n"
        "                      patch, side by side (repeatable; .vst3 bundle, .lv2 bundle or LV2 URI)\n"
        "  --baseline PATH     another build of ours (a copy of an earlier build's bundle): every\n"
        "                      selected workload and project-16 run through both, alternating run by\n"
        "                      run, before against after\n"
        "  --rate HZ           sample rate (default 48000)\n"
        "  --block N           block size (default 256; wave-change and automation-storm use 64)\n"
        "  --seconds S         audio rendered per run (default 8)\n"
        "  --runs N            runs per case; the median is reported (default 5)\n"
        "  --only NAME         run only this workload (repeatable; see --list)\n"
        "  --no-fit            skip the cost-per-voice fit\n"
        "  --out FILE          where the report is written too (default: tvx-benchmark-results.txt\n"
        "                      in the build folder, " TVX_BUILD_FOLDER ")\n"
        "  --fail-on-alloc     exit with status 3 when the measured plug-in allocates while rendering\n"
        "  --kernels NAME      the kernel form ours runs: portable, sse2, avx2 or avx512 (default: the best\n"
        "                      the processor has; a form it lacks falls back to the best below)\n"
        "  --editor            measure the editor instead (needs a display, e.g. xvfb-run): its open\n"
        "                      time, its idle CPU and what one automated parameter repaints\n"
        "  --list              list the workloads and exit\n"
        "  --parameters        list the measured plug-in's parameters (identifier, name, value) and exit\n"
        "A workload whose settings do not read back as asked, after setting and again after\n"
        "preparing, or whose notes play no sound, is reported as failed, never as a figure;\n"
        "any failed workload makes the exit status 1.\n";
}

// Defaults of a plain run, overwritten by the argument loop in main and then range-checked there
// once. The functions that take an Options rely on that check, for instance for a run count of at
// least one and a rate and block above zero, since they divide by them.
struct Options
{
    bool editor = false;
    juce::String plugin = TVX_DEFAULT_VST3;
    juce::StringArray compare, only;
    juce::String baseline;
    double rate = 48000.0, seconds = 8.0;
    int block = 256, runs = 5;
    bool fit = true, failOnAlloc = false;
    juce::String out = TVX_BUILD_FOLDER "/tvx-benchmark-results.txt";
    juce::String kernels;
};

// --- figures ---------------------------------------------------------------------

struct RunResult
{
    // Higher is cheaper. Eight seconds of audio rendered in half a second of CPU time give 16,
    // which the table also shows as its inverse, a load of 6.25 %.
    double realTimeFactor = 0.0;                  // audio seconds per CPU second of the render loop
    // A value of 1.0 means the block took as long to compute as it lasts. At 48000 Hz a block of
    // 256 lasts 5.33 ms, so a block that took 0.8 ms counts as 0.15.
    double p50 = 0.0, p99 = 0.0, worst = 0.0;     // block times as fractions of the block's deadline
    double peakDb = -200.0, rmsDb = -200.0;
    std::size_t allocations = 0;
    bool finite = true;
    juce::String error; // the run was refused: what it would have measured is not what it says
};

// What runCase hands back for one workload. When failed is set, error holds the reason, median
// keeps its defaults and must not be read as a measurement; resultRow and the target checks test
// failed first.
struct CaseResult
{
    // Not one particular run: each timing and level figure is the median of that figure over the
    // runs, so two figures may come from different runs. Allocations hold the highest count of the
    // runs, and finite is true only if it was in every run.
    RunResult median;
    int block = 0;
    bool deterministic = true;
    juce::StringArray notes;  // skipped settings and the like
    bool failed = false;
    juce::String error;
};

// Takes its argument by value because it sorts, leaving the caller's order alone. An odd count
// gives the middle value (3, 1, 2 gives 2), an even count the mean of the middle two (1, 2, 3, 4
// gives 2.5), and an empty list gives 0.
double medianOf (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Nearest rank, with no interpolation, so the result is a time that really occurred. The list must
// already be in ascending order. With 1500 block times, q = 0.99 gives ceil(1485) - 1 = index
// 1484, which leaves 15 slower blocks above it.
double quantileOf (std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    const auto index = (size_t) std::ceil (q * (double) sorted.size()) - 1;
    return sorted[std::min (index, sorted.size() - 1)];
}

// CPU time of the whole process: a plug-in that hands work to threads of its own
// is charged for them too.
double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Wall time for the block deadlines. The monotonic clock is used because setting the system's date
// cannot make it jump, so a difference between two readings stays meaningful; its absolute value
// has no use here.
double monotonicSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// The processor's name as the system reports it, for the report's header.
juce::String processorName()
{
    // Where /proc/cpuinfo has no "model name" line, or cannot be read, the loop finds nothing and
    // JUCE's own processor query is tried below.
    const auto info = juce::File ("/proc/cpuinfo").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (info))
        if (line.startsWith ("model name"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return juce::SystemStats::getCpuModel().isNotEmpty() ? juce::SystemStats::getCpuModel() : juce::String ("unknown processor");
}

// Full scale 1.0 gives 0 dB and 0.5 about -6 dB. Silence would have no finite logarithm, so gains
// up to 1e-10 are pinned to -200, which is also where the formula arrives at that gain.
double toDb (double gain) { return gain > 1.0e-10 ? 20.0 * std::log10 (gain) : -200.0; }

// Resident memory of this process in kB, from /proc ("VmRSS" now or "VmHWM" peak).
long residentKb (const char* field)
{
    // The line has the form "VmRSS:   123456 kB"; the text after the colon is trimmed and the
    // number is read up to the unit. If no line starts with the field, the result is 0, so a
    // difference of two readings becomes 0 as well.
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

// --- parameters --------------------------------------------------------------------

juce::String identifierOf (juce::AudioProcessorParameter& p)
{
    // A hosted parameter carries an identifier that does not depend on its display name. One
    // without it is listed by name, so the first column of --parameters is filled either way.
    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
        return withId->getParameterID();
    return p.getName (256);
}

// Applies the settings. A setting the plug-in has no parameter for is noted as
// skipped (another synthesizer measured with our workloads); one that does not read
// back as asked, or is clamped, is an error: the workload would play other settings
// than it names.
struct AppliedSettings
{
    // Runs parallel to outcomes: settings[i] produced outcomes[i], and drift reads them by the
    // same index. Anything that adds or removes an entry must do so in both. Skipped settings are
    // in neither.
    std::vector<Setting> settings;
    std::vector<tvxhost::SettingOutcome> outcomes;
    juce::StringArray notes;
    juce::String error;

    // Empty when every setting still reads back as it did when it was set.
    juce::String drift (juce::AudioProcessor& plugin) const
    {
        // Gathers every setting that moved instead of stopping at the first, so one failed run
        // names them all. Each is compared with the text read back when it was set, kept in its
        // outcome.
        juce::StringArray changed;
        for (size_t i = 0; i < settings.size(); ++i)
            if (const auto now = tvxhost::settingDrift (plugin, { settings[i].identifier, settings[i].text }, outcomes[i]);
                now.isNotEmpty())
                changed.add (settings[i].identifier + " reads \"" + now + "\", not \"" + outcomes[i].readBack + "\"");
        return changed.isEmpty() ? juce::String() : "after preparing, " + changed.joinIntoString ("; ");
    }
};

// Works through the settings in order and keeps going after an error, so the error text lists all
// refused settings joined by semicolons. The caller must test error before rendering. The
// parameters stay changed on the plug-in whatever the result.
AppliedSettings applySettings (juce::AudioProcessor& plugin, const std::vector<Setting>& settings)
{
    AppliedSettings applied;
    juce::StringArray errors;
    for (const auto& s : settings)
    {
        // A missing parameter is a note and not an error, and it never reaches the parallel lists,
        // so drift does not later look for something that was not set.
        if (tvxhost::findParameter (plugin, s.identifier) == nullptr)
        {
            applied.notes.add ("skipped " + s.identifier + "=" + s.text + " (no such parameter)");
            continue;
        }
        auto outcome = tvxhost::applySetting (plugin, { s.identifier, s.text });
        // Both branches end in errors: a setting that did not hold, and one that held but came
        // with a remark.
        if (! outcome.held)
            errors.add (outcome.error);
        else if (outcome.note.isNotEmpty())
            errors.add (outcome.note);

        // A later setting of the same parameter (a workload's own on top of the
        // shared voice) is the one that must hold.
        for (size_t i = applied.settings.size(); i-- > 0;)
        {
            // The walk goes from the back, so erasing an entry only shifts those already visited
            // and the index stays right. Without the removal, drift would report the earlier value
            // of a parameter that was set twice as lost.
            if (applied.settings[i].identifier == s.identifier)
            {
                applied.settings.erase (applied.settings.begin() + (std::ptrdiff_t) i);
                applied.outcomes.erase (applied.outcomes.begin() + (std::ptrdiff_t) i);
            }
        }
        applied.settings.push_back (s);
        applied.outcomes.push_back (outcome);
    }
    applied.error = errors.joinIntoString ("; ");
    return applied;
}

// Moves parameters from the rendering thread before each block, the way a host's
// automation does.
class Automator
{
public:
    // Collects the parameters to move and remembers where each one stands now. It therefore has to
    // be built after applySettings, or the storm would swing around the plug-in's starting values
    // and not the workload's. With any other automation kind the list stays empty and beforeBlock
    // does nothing.
    Automator (juce::AudioProcessor& plugin, Automation kind, double rate) : mode (kind), sampleRate (rate)
    {
        if (mode == Automation::waveformChange)
        {
            for (auto* id : { "Osc1Waveform", "Osc2Waveform" })
            {
                // The second member is the value at this moment. Only the storm uses it; the
                // waveform change sets absolute positions.
                if (auto* p = tvxhost::findParameter (plugin, id))
                    targets.push_back ({ p, p->getValue() });
                else
                    notes.add (juce::String ("waveform change: no parameter ") + id);
            }
        }
        else if (mode == Automation::storm)
        {
            // Parameters that would change what the workload is rather than how it
            // sounds stay put: the voice layout, the arpeggiator and the volume.
            static const juce::StringArray fixed { "Function", "UnisonMode", "Arpeggio", "KeyboardHold",
                                                   "ChordMemory", "Triggering", "TempoExternal", "MasterOctave",
                                                   "Volume", "PitchBend", "ModWheelInput" };
            // Bypass is left out by pointer here and by name below, as a wrapper may list it as an
            // ordinary parameter; moving it could silence what is being measured. Parameters named
            // "MIDI CC..." and those that cannot be automated are left out as well.
            auto* bypass = plugin.getBypassParameter();
            for (auto* p : plugin.getParameters())
            {
                if (p == bypass || ! p->isAutomatable() || p->getName (64).startsWith ("MIDI CC")
                    || p->getName (64) == "Bypass"
                    || std::any_of (fixed.begin(), fixed.end(), [p] (const juce::String& id) { return tvxhost::hasIdentifier (*p, id); }))
                    continue;
                targets.push_back ({ p, p->getValue() });
            }
            // In the order of their names, not the host's: the VST3 and LV2 wrappers
            // list the same parameters in different orders, and each parameter's
            // wiggle depends on its place, so both formats then play the same storm.
            std::stable_sort (targets.begin(), targets.end(), [] (const Target& a, const Target& b)
                              { return a.parameter->getName (64) < b.parameter->getName (64); });
            // The cut comes after the sort, so what remains depends on the names and not on the
            // host's order. Cutting first could leave different parameters in the two formats.
            if (targets.size() > 180)
                targets.resize (180);
            notes.add ("automation storm: " + juce::String ((int) targets.size()) + " parameters per block");
        }
    }

    // Called once per block, just before the clocks are read in renderOnce, so the cost of setting
    // the values here stays outside the timing while the plug-in's answer to them inside
    // processBlock is measured.
    void beforeBlock (int64_t blockIndex, int64_t firstSample)
    {
        if (mode == Automation::waveformChange)
        {
            // A tenth of a second in samples: 4800 at 48000 Hz. With a block of 64 the step number
            // goes up on every 75th block, and the blocks between return early. A change thus
            // falls on the start of a block.
            const auto period = (int64_t) std::llround (0.1 * sampleRate);
            const auto step = firstSample / period;
            if (step == lastStep)
                return;
            lastStep = step;
            for (auto& t : targets)
            {
                // Spreads the step over the normalised range 0 to 1 and wraps around. A parameter
                // with four steps gets 0, 1/3, 2/3, 1 and then 0 again. The minimum of two keeps
                // the divisor steps - 1 from being zero.
                const int steps = juce::jmax (2, t.parameter->getNumSteps());
                t.parameter->setValue ((float) (step % steps) / (float) (steps - 1));
            }
        }
        else if (mode == Automation::storm)
        {
            for (size_t i = 0; i < targets.size(); ++i)
            {
                // A swing of at most 0.04 around the starting value, shifted in phase by the
                // parameter's index so they do not all move together. A sine of the block index
                // repeats exactly in every run, which random values would not without a seed.
                // Starting from 1.0 the result runs between 0.96 and 1.0 because of the limit.
                const auto wiggle = 0.04 * std::sin (0.9 * (double) blockIndex + 0.37 * (double) i);
                targets[i].parameter->setValue ((float) juce::jlimit (0.0, 1.0, (double) targets[i].base + wiggle));
            }
        }
    }

    // Filled by the constructor only; runCase copies it into the report from the first run.
    juce::StringArray notes;

private:
    struct Target
    {
        // Owned by the plug-in instance, so an Automator must not be used once that instance is
        // gone. In runCase both live for one pass of the loop, and the Automator, declared later,
        // is destroyed first.
        juce::AudioProcessorParameter* parameter;
        float base;
    };

    Automation mode;
    double sampleRate;
    std::vector<Target> targets;
    // Starts at -1, a step no position gives, so the very first block already sets the waveforms.
    int64_t lastStep = -1;
};

// --- rendering ---------------------------------------------------------------------

RunResult renderOnce (juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& sequence,
                      Automator& automator, double rate, int block, double seconds,
                      const AppliedSettings* settings = nullptr)
{
    // processBlock uses one buffer for input and output, so it needs as many channels as the
    // larger side. At least two are kept for a plug-in with fewer.
    const int channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    plugin.setPlayConfigDetails (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), rate, block);
    plugin.setNonRealtime (false);
    // Prepares the instance before anything is read back or rendered. Each return below is
    // preceded by releaseResources, so the instance leaves here unprepared and could be prepared
    // again.
    plugin.prepareToPlay (rate, block);

    RunResult r;
    // Preparing may make a plug-in reload its state, so the settings are read once more before any
    // time is spent rendering. Callers without settings pass no pointer and skip this.
    if (settings != nullptr)
    {
        r.error = settings->drift (plugin);
        if (r.error.isNotEmpty())
        {
            plugin.releaseResources();
            return r;
        }
    }

    const auto total = (int64_t) std::llround (seconds * rate);
    // Rounded up, so a last, partly used block has room too. Half a second at 44100 Hz is 22050
    // samples, which gives 87 blocks of 256.
    const auto numBlocks = (size_t) ((total + block - 1) / block);

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    std::vector<double> times;
    // Reserved up front so that storing a time does not reallocate the list between two measured
    // blocks.
    times.reserve (numBlocks);

    double cpu = 0.0, sumSquares = 0.0, peak = 0.0;
    // Position in the sequence, carried from block to block and advanced by collectBlockMidi. It
    // must start at 0 for each render and not be reset in between, or notes would be repeated.
    int nextEvent = 0;
    std::size_t allocations = 0;

    // One block before the clock starts, carrying note-offs of a note nobody
    // plays: JUCE's hosting classes grow their event lists and channel maps on
    // the first blocks, which would otherwise land in the timing. The plug-in's
    // own allocations in it still count.
    for (int i = 0; i < 256; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1 + i % 16, 0), i % block);
    {
        // The braces end the counter's life right after the call, so nothing the harness does
        // later falls within it. This block adds to the allocations but not to cpu or times.
        const ScopedAllocationCount counter;
        plugin.processBlock (buffer, midi);
        allocations += counter.count();
    }

    for (int64_t pos = 0, index = 0; pos < total; pos += block, ++index)
    {
        // The buffer still holds the previous block's output, which the plug-in would otherwise
        // receive as its input; the MIDI list still holds the previous block's events.
        buffer.clear();
        midi.clear();
        tvxhost::collectBlockMidi (sequence, nextEvent, pos, block, rate, midi);

        automator.beforeBlock (index, pos);

        // The CPU readings lie inside the wall readings, so the CPU figure leaves out the wall
        // clock's own calls. Nothing else may be put between these two lines but the call itself
        // and its allocation counter.
        const double wall0 = monotonicSeconds(), cpu0 = cpuSeconds();
        {
            const ScopedAllocationCount counter;
            plugin.processBlock (buffer, midi);
            allocations += counter.count();
        }
        const double cpu1 = cpuSeconds(), wall1 = monotonicSeconds();
        cpu += cpu1 - cpu0;
        times.push_back (wall1 - wall0);

        // The plug-in renders whole blocks, but samples beyond the requested length are left out
        // of the levels. For 22050 samples in blocks of 256 the last block counts only 34.
        const int n = (int) juce::jmin ((int64_t) block, total - pos);
        for (int c = 0; c < juce::jmin (2, plugin.getTotalNumOutputChannels()); ++c)
        {
            const float* data = buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                const double x = data[i];
                // A single NaN would spread through the sum and hide the level of everything else,
                // so such samples are flagged and left out of both sum and peak.
                if (! std::isfinite (x))
                {
                    r.finite = false;
                    continue;
                }
                sumSquares += x * x;
                peak = std::max (peak, std::abs (x));
            }
        }
    }

    plugin.releaseResources();

    const double deadline = (double) block / rate;
    // quantileOf expects ascending order, and the last entry is then the slowest block.
    std::sort (times.begin(), times.end());
    // The divisor is the CPU time of the timed blocks only; MIDI collection, automation and the
    // level scan are not in it. Zero CPU time gives 0, which the later divisions by this figure
    // test for.
    r.realTimeFactor = cpu > 0.0 ? seconds / cpu : 0.0;
    r.p50 = quantileOf (times, 0.5) / deadline;
    r.p99 = quantileOf (times, 0.99) / deadline;
    r.worst = times.empty() ? 0.0 : times.back() / deadline;
    r.peakDb = toDb (peak);
    r.rmsDb = toDb (std::sqrt (sumSquares / (double) juce::jmax ((int64_t) 1, total * 2)));
    r.allocations = allocations;
    // Notes that sound nothing measure nothing a user would play.
    if (sequence.getNumEvents() > 0 && r.peakDb < -100.0)
        r.error = "the notes played no sound (peak " + juce::String (r.peakDb, 1) + " dBFS)";
    return r;
}

// Text with "://" in it is taken as a URI and left alone. Anything else becomes a full path seen
// from the current folder; a path that is already absolute stays as it is.
juce::String normaliseLocation (const juce::String& location)
{
    return location.contains ("://") ? location
                                     : juce::File::getCurrentWorkingDirectory().getChildFile (location).getFullPathName();
}

// Runs one workload `runs` times, each on a fresh instance so every run starts
// from the same state, and keeps the median of every figure.
CaseResult runCase (const juce::String& location, const Workload& workload, bool withSettings, const Options& options)
{
    // A failure at any stage returns at once with the reason, and the figures of earlier runs are
    // dropped: a median over fewer runs than announced is not reported.
    CaseResult result;
    // A workload that names its own block size wins over --block. The size is stored in the result
    // because the table and the target lines print it.
    result.block = workload.blockSize > 0 ? workload.blockSize : options.block;
    const auto sequence = workload.notes (options.seconds);

    // Programs that select factory patches, for the instances of this case only.
    juce::Array<juce::File> programFiles;
    if (! workload.programPatches.isEmpty())
    {
        // A patch that is missing or does not parse is simply not added, so the count compared
        // below no longer matches the list of names and the case fails before a plug-in is loaded.
        // Otherwise a program change would select a patch other than the one intended.
        juce::OwnedArray<juce::XmlElement> patches;
        for (const auto& name : workload.programPatches)
            if (auto patch = juce::parseXML (juce::File (TVX_FACTORY_PATCH_DIR).getChildFile (name + ".xml")))
                patches.add (patch.release());

        if (patches.size() != workload.programPatches.size()
            || ! tvxhost::assignProgramSlots ({ patches.begin(), patches.size() }, &programFiles))
        {
            result.failed = true;
            result.error = "cannot assign the factory patches to program slots";
            return result;
        }
    }
    // Clears the slots on every way out from here on, early returns included. It is declared
    // before the loop that loads the instances, so each instance is already destroyed when the
    // slots go. It holds a reference, so programFiles has to be declared ahead of it.
    const struct SlotsCleared
    {
        const juce::Array<juce::File>& files;
        ~SlotsCleared() { if (! files.isEmpty()) tvxhost::clearProgramSlots (files); }
    } slotsCleared { programFiles };

    std::vector<RunResult> runs;
    for (int run = 0; run < options.runs; ++run)
    {
        // The engine restarts its random choices (noise seeds, pan and LFO phases)
        // from one seed when it is prepared, so the runs give the same output.
        auto loaded = tvxhost::loadPlugin (tvxhost::guessFormat (location), location, options.rate, result.block);
        if (loaded.instance == nullptr)
        {
            result.failed = true;
            result.error = loaded.error;
            return result;
        }

        // Allocations are blamed on the plug-in only when its own code is on the
        // stack; JUCE's hosting classes grow their buffers on the first blocks.
        const bool scoped = ! location.contains ("://") && countOnlyWithin (location.toRawUTF8());
        // Settings go in before the Automator reads its starting values and before renderOnce
        // prepares the plug-in. Without settings the empty result passes the error test, and no
        // drift check is asked for.
        const auto applied = withSettings ? applySettings (*loaded.instance, workload.settings) : AppliedSettings();
        if (applied.error.isNotEmpty())
        {
            result.failed = true;
            result.error = applied.error;
            return result;
        }
        auto notes = applied.notes;
        Automator automator (*loaded.instance, withSettings ? workload.automation : Automation::none, options.rate);
        // Every run sets up the same things, so the notes of the first one are enough; adding them
        // each time would repeat them once per run.
        if (run == 0)
        {
            if (! scoped && allocationCountIsAvailable())
                notes.add ("allocations counted for the whole host, not only the plug-in");
            result.notes.addArray (notes);
            result.notes.addArray (automator.notes);
        }

        runs.push_back (renderOnce (*loaded.instance, sequence, automator, options.rate, result.block, options.seconds,
                                    withSettings ? &applied : nullptr));
        // An error in any run ends the case, so the medians below are taken only when all runs are
        // good.
        if (runs.back().error.isNotEmpty())
        {
            result.failed = true;
            result.error = runs.back().error;
            return result;
        }
    }

    // Takes a pointer to one of RunResult's double members and returns the median of that member
    // over the runs, so a new figure needs only one more line below.
    auto pick = [&] (auto field)
    {
        std::vector<double> v;
        for (const auto& r : runs)
            v.push_back (r.*field);
        return medianOf (v);
    };

    result.median.realTimeFactor = pick (&RunResult::realTimeFactor);
    result.median.p50 = pick (&RunResult::p50);
    result.median.p99 = pick (&RunResult::p99);
    result.median.worst = pick (&RunResult::worst);
    result.median.peakDb = pick (&RunResult::peakDb);
    result.median.rmsDb = pick (&RunResult::rmsDb);
    for (const auto& r : runs)
    {
        // The maximum and not the median: an allocation in a single run out of five would vanish
        // in a median of 0, yet it is what --fail-on-alloc has to catch.
        result.median.allocations = std::max (result.median.allocations, r.allocations);
        result.median.finite = result.median.finite && r.finite;
        // The same notes on a fresh instance must give the same output.
        result.deterministic = result.deterministic && std::abs (r.peakDb - runs[0].peakDb) < 1.0e-6
                               && std::abs (r.rmsDb - runs[0].rmsDb) < 1.0e-6;
    }
    return result;
}

// --- a project of many instances ----------------------------------------------------

struct ProjectResult
{
    // Can exceed 1, as the CPU clock adds up the time of all threads. Four seconds of CPU for
    // eight seconds of audio are 0.5, printed as 50 % of one core.
    double load = 0.0;       // processor time over audio time, all instances together
    double residentMB = 0.0; // what the instances added to the process, loaded, prepared and played
    juce::String error;
};

// Loads the project's instances into this process, prepares them and renders them
// block by block, one after the other as a host's single audio thread would.
ProjectResult runProject (const juce::String& location, const Project& project, bool withSettings, const Options& options)
{
    ProjectResult result;
    // Read before the session exists, so whatever the host's own loading machinery adds is part of
    // the difference as well.
    const long before = residentKb ("VmRSS");
    // One session for the project, as a DAW loads every instance through one host
    // (one LV2 world).
    tvxhost::Session session;
    // Declared after the session, so the instances are destroyed before it, on the error returns
    // too. Plug-ins must not outlive the host objects they were loaded through.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::MidiMessageSequence> lines;

    for (int i = 0; i < project.instances; ++i)
    {
        auto loaded = session.load (tvxhost::guessFormat (location), location, options.rate, options.block);
        if (loaded.instance == nullptr)
        {
            result.error = loaded.error;
            return result;
        }

        // The first instances, as many as project.playing says, get notes and the playing
        // settings; the rest load the idle settings and an empty sequence, but are still processed
        // on every block and so still cost time.
        const bool plays = i < project.playing;
        if (withSettings)
        {
            const auto applied = applySettings (*loaded.instance, plays ? project.playingSettings : project.idleSettings);
            if (applied.error.isNotEmpty())
            {
                result.error = applied.error;
                return result;
            }
        }

        auto& plugin = *loaded.instance;
        plugin.setPlayConfigDetails (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), options.rate, options.block);
        plugin.setNonRealtime (false);
        plugin.prepareToPlay (options.rate, options.block);
        // One line for each instance, empty for an idle one, so that lines, instances and
        // nextEvent share the same index.
        lines.push_back (plays ? project.line (options.seconds, i) : juce::MidiMessageSequence());
        instances.push_back (std::move (loaded.instance));
    }

    const auto total = (int64_t) std::llround (options.seconds * options.rate);
    const int channels = 2;
    // One buffer serves all instances in turn, sized by the first, since all are the same plug-in.
    // It is cleared before each use so that no instance is fed the output of the one before.
    juce::AudioBuffer<float> buffer (juce::jmax (channels, instances[0]->getTotalNumOutputChannels(),
                                                 instances[0]->getTotalNumInputChannels()), options.block);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    // Each instance walks its own sequence, so each needs its own position, kept across blocks.
    std::vector<int> nextEvent (instances.size(), 0);
    double cpu = 0.0, peak = 0.0;

    for (int64_t pos = 0; pos < total; pos += options.block)
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            buffer.clear();
            midi.clear();
            tvxhost::collectBlockMidi (lines[i], nextEvent[i], pos, options.block, options.rate, midi);
            // Only processBlock lies between the two readings. They are summed over all instances
            // and blocks, giving the cost of the whole project and not of one instance.
            const double cpu0 = cpuSeconds();
            instances[i]->processBlock (buffer, midi);
            cpu += cpuSeconds() - cpu0;
            for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
                peak = juce::jmax (peak, (double) buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        }
    }

    // Taken after rendering and before anything is released, so memory that is only touched while
    // playing is counted. The reading is in kB, hence the division by 1024.
    result.residentMB = (double) (residentKb ("VmRSS") - before) / 1024.0;
    result.load = cpu / options.seconds;
    for (auto& instance : instances)
        instance->releaseResources();
    // The peak is the loudest of all instances, so this catches a project that is wholly silent.
    if (toDb (peak) < -100.0)
        result.error = "the lines played no sound";
    return result;
}

// Either the reason for a failure or the figures, never both, as a load measured up to an error
// would look like a result.
juce::String projectLine (const juce::String& who, const ProjectResult& r)
{
    if (r.error.isNotEmpty())
        return "  " + who + ": failed: " + r.error + "\n";
    return "  " + who.paddedRight (' ', 40) + juce::String (100.0 * r.load, 2).paddedLeft (' ', 8) + " % of one core"
           + juce::String (r.residentMB, 1).paddedLeft (' ', 9) + " MB resident\n";
}

// --- report ------------------------------------------------------------------------

juce::String fixed (double v, int decimals, int width)
{
    return juce::String (v, decimals).paddedLeft (' ', width);
}

// Takes a fraction, not a percentage: 0.0625 prints as 6.3 or 6.2 after rounding, padded to seven
// characters.
juce::String percent (double fraction) { return fixed (100.0 * fraction, 1, 7); }

// The widths used here must match the fixed text in tableHeader: 18 for the name, 6 for the block,
// 9 for RTF, 7 for each percentage, 9 for each level and 8 for the allocations.
juce::String resultRow (const juce::String& name, const CaseResult& r)
{
    if (r.failed)
        return name.paddedRight (' ', 18) + " failed: " + r.error + "\n";

    const auto& m = r.median;
    juce::String row;
    row << name.paddedRight (' ', 18) << juce::String (r.block).paddedLeft (' ', 6)
        << fixed (m.realTimeFactor, 2, 9) << percent (m.realTimeFactor > 0.0 ? 1.0 / m.realTimeFactor : 0.0)
        << percent (m.p50) << percent (m.p99) << percent (m.worst)
        << fixed (m.peakDb, 1, 9) << fixed (m.rmsDb, 1, 9);
    // A dash stands for "not counted", so that it is not mistaken for a count of zero.
    if (allocationCountIsAvailable())
        row << juce::String ((juce::int64) m.allocations).paddedLeft (' ', 8);
    else
        row << "       -";
    if (! m.finite)
        row << "  NON-FINITE OUTPUT";
    if (! r.deterministic)
        row << "  runs differ";
    return row + "\n";
}

juce::String tableHeader()
{
    return "workload           block      RTF  load%   p50%   p99% worst%   peakdB    rmsdB  allocs\n";
}

// The line load = base + perVoice * voices. The base is what the plug-in costs with nothing
// sounding, as far as a straight line can tell, and r2 says how well the points lie on it, 1 being
// exact.
struct Fit
{
    double base = 0.0, perVoice = 0.0, r2 = 0.0;
};

// Least squares of load (fraction of one core) over voices.
Fit fitLine (const std::vector<std::pair<double, double>>& points)
{
    Fit f;
    const double n = (double) points.size();
    if (points.size() < 2)
        return f;
    // Sums for the closed formula. The points (1, 0.01) and (3, 0.02) give sx = 4, sy = 0.03, sxx
    // = 10 and sxy = 0.07, so d = 4, perVoice = 0.005 and base = 0.005.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto [x, y] : points)
    {
        sx += x; sy += y; sxx += x * x; sxy += x * y;
    }
    // Zero when all points have the same voice count; no slope can be drawn through them, and the
    // division below would fail.
    const double d = n * sxx - sx * sx;
    if (d == 0.0)
        return f;
    f.perVoice = (n * sxy - sx * sy) / d;
    f.base = (sy - f.perVoice * sx) / n;
    double ssRes = 0, ssTot = 0;
    for (auto [x, y] : points)
    {
        ssRes += std::pow (y - (f.base + f.perVoice * x), 2.0);
        ssTot += std::pow (y - sy / n, 2.0);
    }
    // With all loads equal there is no variation to explain and the ratio would be 0 / 0; a level
    // line fits such points fully, hence 1.
    f.r2 = ssTot > 0.0 ? 1.0 - ssRes / ssTot : 1.0;
    return f;
}

juce::String targetLine (bool met, const juce::String& text)
{
    return juce::String (met ? "  met      " : "  NOT MET  ") + text + "\n";
}
} // namespace

// Arguments are checked first, then the environment is set up, then come the measurements in turn,
// with the report written last. Exit status 2 means a wrong command line, 1 a failed load,
// workload or report file, 3 an allocation under --fail-on-alloc, and 0 otherwise.
int main (int argc, char** argv)
{
    Options options;
    bool listOnly = false, listParameters = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Steps the loop's own index forward, so the value is not looked at again as an option. It
        // may be called only once for each option that takes a value.
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= argc)
            {
                std::cerr << "Missing value after " << arg << "\n";
                std::exit (2);
            }
            return juce::String (argv[++i]);
        };

        // A number option must be a number, all of it ("48k" is refused, not read as 48).
        auto number = [&] (bool whole) -> double
        {
            // The character test comes before the conversion because getDoubleValue stops quietly
            // at the first character it cannot use. A whole number allows digits only, so "-5" and
            // "2.5" are refused for --runs and --block.
            const auto text = next().trim();
            if (text.isEmpty() || ! text.containsOnly (whole ? "0123456789" : "0123456789.eE+-")
                || ! text.containsAnyOf ("0123456789"))
            {
                std::cerr << arg << " " << text << ": not " << (whole ? "a whole number" : "a number") << "\n";
                std::exit (2);
            }
            return text.getDoubleValue();
        };

        if (arg == "--plugin")             options.plugin = next();
        else if (arg == "--compare")       options.compare.add (next());
        else if (arg == "--baseline")      options.baseline = next();
        else if (arg == "--rate")          options.rate = number (false);
        else if (arg == "--block")         options.block = (int) number (true);
        else if (arg == "--seconds")       options.seconds = number (false);
        else if (arg == "--runs")          options.runs = (int) number (true);
        else if (arg == "--only")          options.only.add (next());
        else if (arg == "--no-fit")        options.fit = false;
        else if (arg == "--out")           options.out = next();
        else if (arg == "--fail-on-alloc") options.failOnAlloc = true;
        else if (arg == "--kernels")       options.kernels = next();
        else if (arg == "--list")          listOnly = true;
        else if (arg == "--editor")        options.editor = true;
        else if (arg == "--parameters")    listParameters = true;
        else if (arg == "--help" || arg == "-h") { printUsage(); return 0; }
        else
        {
            std::cerr << "Unknown option " << arg << "\n";
            printUsage();
            return 2;
        }
    }

    // Later code depends on these limits: at least one run for the medians and ranges, and a block
    // and rate well above zero for the deadline.
    if (options.rate < 8000.0 || options.rate > 384000.0 || options.block < 16 || options.block > 8192
        || options.seconds < 0.5 || options.seconds > 600.0 || options.runs < 1 || options.runs > 100)
    {
        std::cerr << "Rate, block size, seconds or runs out of range\n";
        return 2;
    }

    auto workloads = makeWorkloads();
    auto fitWorkloads = makeVoiceFitWorkloads();

    if (listOnly)
    {
        for (const auto* list : { &workloads, &fitWorkloads })
            for (const auto& w : *list)
                std::cout << w.name.paddedRight (' ', 18) << w.description << (w.comparable ? " [compared]" : "") << "\n";
        return 0;
    }

    // A misspelt name would otherwise select nothing and give an empty report with status 0. Names
    // are compared exactly, and the project's name is accepted beside the two workload lists.
    for (const auto& name : options.only)
    {
        auto known = [&] (const std::vector<Workload>& list)
        { return std::any_of (list.begin(), list.end(), [&] (const Workload& w) { return w.name == name; }); };
        if (! known (workloads) && ! known (fitWorkloads) && name != makeProject16().name)
        {
            std::cerr << "No workload " << name << " (see --list)\n";
            return 2;
        }
    }
    auto selected = [&] (const Workload& w) { return options.only.isEmpty() || options.only.contains (w.name); };

    // Our plug-in reads the kernel form it is to run when it loads.
    if (options.kernels.isNotEmpty())
    {
        // Refused here because a misspelt form would go unnoticed in the variable. The match is
        // case-sensitive, and the variable has to be set before the first plug-in is loaded below.
        if (! juce::StringArray { "portable", "sse2", "avx2", "avx512" }.contains (options.kernels))
        {
            std::cerr << "--kernels " << options.kernels << ": not portable, sse2, avx2 or avx512\n";
            return 2;
        }
        ::setenv ("TVX_KERNELS", options.kernels.toRawUTF8(), 1);
    }

    // A synthesizer built on Qt wants a display unless told otherwise; ours keeps
    // its data below a private folder so no run touches a user's settings.
    ::setenv ("QT_QPA_PLATFORM", "offscreen", 0);
    // Lives until main returns, so JUCE's message manager is there for every plug-in loaded and
    // destroyed in between.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const tvxhost::PrivateDataRoot dataRoot;

    // The report's file must be writable before an hour of measuring goes into it.
    std::unique_ptr<juce::FileOutputStream> outStream;
    // A relative name is taken from the current folder; an absolute one, like the default, is used
    // as it is.
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.out);
    // Listing the parameters writes no report, so the stream stays null in that mode; that branch
    // returns before the stream is used.
    if (! listParameters)
    {
        juce::String error;
        outStream = tvxhost::openForWriting (outFile, error);
        if (outStream == nullptr)
        {
            std::cerr << error << "\n";
            return 1;
        }
    }

    const auto ours = normaliseLocation (options.plugin);

    if (listParameters)
    {
        auto loaded = tvxhost::loadPlugin (tvxhost::guessFormat (ours), ours, options.rate, options.block);
        if (loaded.instance == nullptr)
        {
            std::cerr << "Cannot load plug-in: " << loaded.error << "\n";
            return 1;
        }
        for (auto* p : loaded.instance->getParameters())
            std::cout << identifierOf (*p) << "\t" << p->getName (256) << "\t" << p->getCurrentValueAsText() << "\n";
        return 0;
    }

    juce::String report;
    // Everything meant for the report goes through here, to the screen at once and to the file at
    // the end. Progress lines go to std::cerr instead, which keeps them out of the file.
    auto emit = [&report] (const juce::String& text)
    {
        std::cout << text << std::flush;
        report << text;
    };

    emit ("Tarnovex3 benchmark: " + ours + "\n" + processorName() + ", " + juce::String (juce::SystemStats::getNumCpus())
          + " logical processors; kernels " + (options.kernels.isNotEmpty() ? options.kernels + " (asked)" : juce::String ("the best the processor has"))
          + "\n" + juce::String (options.rate, 0) + " Hz, block " + juce::String (options.block)
          + ", " + juce::String (options.seconds, 1) + " s per run, median of " + juce::String (options.runs) + " runs\n"
          + "RTF: audio seconds per CPU second of the render loop; load%: share of one core;\n"
          + "p50/p99/worst: block times against the block's deadline; allocs: heap allocations on the\n"
          + "rendering thread inside processBlock after prepareToPlay (most in one run).\n\n");

    // This mode replaces the workloads altogether: it writes its own short report and returns.
    if (options.editor)
    {
        emit (measureEditorFigures (tvxhost::guessFormat (ours), ours, options.rate, options.block, outFile.getParentDirectory()));
        outStream->setPosition (0);
        outStream->truncate();
        outStream->writeText (report, false, false, "\n");
        outStream->flush();
        return outStream->getStatus().failed() ? 1 : 0;
    }

    // Memory of one instance: resident size before loading and after it has
    // rendered the heaviest workload once.
    {
        // Done before any workload has loaded the plug-in, since memory kept by the process from
        // earlier instances would make the difference too small.
        const long before = residentKb ("VmRSS");
        auto loaded = tvxhost::loadPlugin (tvxhost::guessFormat (ours), ours, options.rate, options.block);
        if (loaded.instance == nullptr)
        {
            std::cerr << "Cannot load plug-in: " << loaded.error << "\n";
            return 1;
        }
        // The workload is found by name and used straight away, so "poly-128" must remain in the
        // list makeWorkloads returns, whatever --only selects.
        const auto& heavy = *std::find_if (workloads.begin(), workloads.end(),
                                           [] (const Workload& w) { return w.name == "poly-128"; });
        const auto applied = applySettings (*loaded.instance, heavy.settings);
        Automator none (*loaded.instance, Automation::none, options.rate);
        // Two seconds are enough here, as only the memory is read and the timing is ignored. When
        // the settings were refused nothing is rendered, and the empty result carries no error of
        // its own.
        const auto run = applied.error.isEmpty()
                             ? renderOnce (*loaded.instance, heavy.notes (2.0), none, options.rate, options.block, 2.0, &applied)
                             : RunResult();
        // Read while the instance is still loaded; it is destroyed at the end of this block,
        // before the workloads start.
        const long after = residentKb ("VmRSS");
        const auto failure = applied.error.isNotEmpty() ? applied.error : run.error;
        if (failure.isNotEmpty())
            emit ("Memory: not measured, " + heavy.name + " failed: " + failure + "\n\n");
        else
            emit ("Memory: one instance adds " + juce::String ((double) (after - before) / 1024.0, 1)
              + " MB resident (loaded, prepared, after 2 s of " + heavy.name + "); process peak "
              + juce::String ((double) residentKb ("VmHWM") / 1024.0, 1) + " MB\n\n");
    }

    // What that memory goes to, from the plug-in's own code (heap, in a process of its own).
    if (juce::File (TVX_MEMORY_BREAKDOWN).existsAsFile() && options.only.isEmpty())
    {
        juce::ChildProcess breakdown;
        // Reading all the output waits until the other process has ended, so it does not compete
        // for the processor with the workloads that follow.
        if (breakdown.start (juce::StringArray { TVX_MEMORY_BREAKDOWN, juce::String (options.block) }))
            emit (breakdown.readAllProcessOutput() + "\n");
    }

    // Kept for the side-by-side table and the targets further down. It holds our results for the
    // ordinary workloads only, with failed ones included, so readers have to test failed where it
    // matters.
    std::map<juce::String, CaseResult> oursByName;
    bool allocated = false;
    int failedCases = 0;
    juce::StringArray caseNotes, skipped;

    // A setting the plug-in has no parameter for is listed once, by identifier.
    auto addNotes = [&] (const juce::String& name, const juce::StringArray& notes)
    {
        for (const auto& note : notes)
        {
            // From "skipped MasterOctave=1 (no such parameter)" the text between the first word
            // and the equals sign is kept, here "MasterOctave". Other notes are kept whole behind
            // the workload's name.
            if (note.startsWith ("skipped "))
                skipped.addIfNotAlreadyThere (note.fromFirstOccurrenceOf ("skipped ", false, false).upToFirstOccurrenceOf ("=", false, false));
            else
                caseNotes.addIfNotAlreadyThere (name + ": " + note);
        }
    };

    emit (tableHeader());
    for (const auto& w : workloads)
    {
        if (! selected (w))
            continue;
        std::cerr << "running " << w.name << "...\n";
        auto r = runCase (ours, w, true, options);
        emit (resultRow (w.name, r));
        allocated = allocated || r.median.allocations > 0;
        failedCases += r.failed ? 1 : 0;
        addNotes (w.name, r.notes);
        oursByName[w.name] = r;
    }

    if (options.fit)
    {
        std::vector<std::pair<double, double>> points;
        // The heading is printed with the first selected workload, so a run limited to other names
        // shows no empty table.
        bool any = false;
        for (const auto& w : fitWorkloads)
        {
            if (! selected (w))
                continue;
            if (! any)
                emit ("\nCost per voice (held notes; effects as the plug-in starts):\n" + tableHeader());
            any = true;
            std::cerr << "running " << w.name << "...\n";
            auto r = runCase (ours, w, true, options);
            emit (resultRow (w.name, r));
            allocated = allocated || r.median.allocations > 0;
            failedCases += r.failed ? 1 : 0;
            // The load is the inverse of the real-time factor. A failed case or a factor of zero
            // gives no point, which keeps it from pulling the line down.
            if (! r.failed && r.median.realTimeFactor > 0.0)
                points.push_back ({ (double) w.voices, 1.0 / r.median.realTimeFactor });
            addNotes ("voices-*", r.notes);
        }
        // One point does not make a line, so choosing a single workload of this group with --only
        // prints its row but no fit.
        if (points.size() >= 2)
        {
            const auto f = fitLine (points);
            emit ("fit: load = " + juce::String (100.0 * f.base, 3) + " % + " + juce::String (100.0 * f.perVoice, 4)
                  + " % per voice (of one core; R^2 " + juce::String (f.r2, 3) + ")\n");
        }
    }

    // The project: ours, each other synthesizer with its default patch, and a baseline build.
    const auto project = makeProject16();
    if (options.only.isEmpty() || options.only.contains (project.name))
    {
        emit ("\n" + project.name + ": " + project.description + "\n");
        std::cerr << "running " << project.name << "...\n";
        // Runs with all its instances in this process, while each workload above has already
        // destroyed its own.
        const auto ourProject = runProject (ours, project, true, options);
        failedCases += ourProject.error.isNotEmpty() ? 1 : 0;
        emit (projectLine ("Tarnovex3", ourProject));
        if (options.baseline.isNotEmpty())
            emit (projectLine ("Tarnovex3 baseline", runProject (normaliseLocation (options.baseline), project, true, options)));
        for (const auto& other : options.compare)
        {
            std::cerr << "running " << project.name << " on " << other << "...\n";
            emit (projectLine (other, runProject (normaliseLocation (other), project, false, options)));
        }
    }

    // Before against after: the baseline build and ours, run by run in turn.
    if (options.baseline.isNotEmpty())
    {
        const auto baseline = normaliseLocation (options.baseline);
        emit ("\nBefore (" + baseline + ") and after, alternating, " + juce::String (options.runs)
              + " runs each (RTF median and range; ratio = after / before):\n"
              + "workload              before (range)               after (range)        ratio\n");
        // A copy with a single run, so each call of runCase below loads one fresh instance and the
        // loop decides the order. Taking turns spreads a slow change of the machine, such as a
        // falling clock rate, over both builds; running all of one first would charge it to the
        // other.
        auto oneRun = options;
        oneRun.runs = 1;
        for (const auto& w : workloads)
        {
            if (! selected (w))
                continue;
            std::cerr << "running " << w.name << " before and after...\n";
            std::vector<double> before, after;
            juce::String error;
            for (int run = 0; run < options.runs && error.isEmpty(); ++run)
            {
                const auto b = runCase (baseline, w, true, oneRun);
                const auto a = runCase (ours, w, true, oneRun);
                // The error of the first build comes first; the other's is empty when it
                // succeeded. Any text ends the loop, and the figures gathered so far are not
                // printed.
                error = b.failed ? b.error : a.error;
                before.push_back (b.median.realTimeFactor);
                after.push_back (a.median.realTimeFactor);
            }
            if (error.isNotEmpty())
            {
                emit (w.name.paddedRight (' ', 18) + " failed: " + error + "\n");
                continue;
            }
            // The range needs at least one value, which is certain here: there is one run or more,
            // and a workload with an error has been skipped.
            auto range = [] (const std::vector<double>& v)
            {
                const auto [lo, hi] = std::minmax_element (v.begin(), v.end());
                return fixed (medianOf (v), 1, 9) + " (" + juce::String (*lo, 1) + " to " + juce::String (*hi, 1) + ")";
            };
            // Above 1 the later build is cheaper: a median factor of 20 before and 25 after gives
            // 1.25. The lower bound on the divisor keeps a factor of 0 from dividing by zero.
            emit (w.name.paddedRight (' ', 18) + range (before).paddedRight (' ', 29) + range (after).paddedRight (' ', 29)
                  + juce::String (medianOf (after) / juce::jmax (1.0e-9, medianOf (before)), 2) + "\n");
        }
    }

    // Other synthesizers play the comparable workloads with their own default patch.
    std::map<juce::String, std::map<juce::String, CaseResult>> theirs;
    for (const auto& other : options.compare)
    {
        const auto location = normaliseLocation (other);
        for (const auto& w : workloads)
        {
            if (! w.comparable || ! selected (w))
                continue;
            std::cerr << "running " << w.name << " on " << other << "...\n";
            // Without our settings and automation, whose identifiers are ours. Keyed by the name
            // as typed and then by workload; a map is ordered by key, so the rows come out sorted
            // by name and not in the order they ran.
            theirs[other][w.name] = runCase (location, w, false, options);
        }
    }

    if (! theirs.empty())
    {
        emit ("\nSide by side, their default patches (RTF, higher is cheaper; ratio = ours / theirs):\n");
        for (const auto& [other, results] : theirs)
        {
            emit (other + "\n" + tableHeader());
            for (const auto& [name, r] : results)
            {
                auto row = resultRow (name, r).trimEnd();
                const auto ourResult = oursByName.find (name);
                if (! r.failed && ourResult != oursByName.end() && r.median.realTimeFactor > 0.0)
                    row << "   ours " << juce::String (ourResult->second.median.realTimeFactor, 2) << ", ratio "
                        << juce::String (ourResult->second.median.realTimeFactor / r.median.realTimeFactor, 2);
                emit (row + "\n");
            }
        }
    }

    // The targets, reported (never a failure: machines differ).
    emit ("\nTargets (" + juce::String (options.rate, 0) + " Hz):\n");
    // Empty for a workload that was not selected or that failed, so its target line is left out
    // and not reported as missed.
    auto rtfOf = [&] (const char* name) -> std::optional<CaseResult>
    {
        const auto it = oursByName.find (name);
        if (it == oursByName.end() || it->second.failed)
            return std::nullopt;
        return it->second;
    };
    // A factor of 16 is 6.25 % of one core for the whole workload.
    if (auto r = rtfOf ("poly-128"))
        emit (targetLine (r->median.realTimeFactor >= 16.0,
                          "poly-128 real-time factor at least 16: "
                              + juce::String (r->median.realTimeFactor, 2) + " at block " + juce::String (r->block)));
    if (auto r = rtfOf ("wavetable-128"))
        emit (targetLine (r->median.realTimeFactor >= 8.0,
                          "wavetable-128 real-time factor at least 8: "
                              + juce::String (r->median.realTimeFactor, 2) + " at block " + juce::String (r->block)));
    // The worst figure is the median over the runs of each run's slowest block, so one disturbed
    // run out of five does not decide it. At 48000 Hz a block of 64 lasts 1.33 ms, and a quarter
    // of that is 0.33 ms.
    for (const char* name : { "wave-change", "automation-storm" })
        if (auto r = rtfOf (name))
            emit (targetLine (r->median.worst <= 0.25,
                              juce::String (name) + " worst block under 25 % of its deadline: "
                                  + juce::String (100.0 * r->median.worst, 1) + " % at block " + juce::String (r->block)));
    // One line for each other synthesizer that played this workload without failing; an equal
    // factor does not count as cheaper.
    if (auto r = rtfOf ("overlap-32"))
        for (const auto& [other, results] : theirs)
        {
            const auto it = results.find ("overlap-32");
            if (it != results.end() && ! it->second.failed)
                emit (targetLine (r->median.realTimeFactor > it->second.median.realTimeFactor,
                                  "overlap-32 cheaper than " + other + " ("
                                      + juce::String (r->median.realTimeFactor, 2) + " against "
                                      + juce::String (it->second.median.realTimeFactor, 2) + ")"));
        }
    if (allocationCountIsAvailable())
        emit (targetLine (! allocated, "no heap allocation on the rendering thread after prepareToPlay"));
    else
        emit ("  (allocations not counted: this build runs under a sanitizer)\n");

    if (! skipped.isEmpty())
    {
        juce::String text ("\nSettings skipped (the plug-in has no such parameter):\n "), line;
        for (const auto& id : skipped)
        {
            // Breaks the list before an identifier that would make the line too long, so
            // identifiers are never split. The last line is still in the variable after the loop
            // and is added when the text is emitted.
            if (line.length() + id.length() > 86)
            {
                text << line << "\n ";
                line.clear();
            }
            line << " " << id;
        }
        emit (text + line + "\n");
    }

    if (! caseNotes.isEmpty())
        emit ("\nNotes:\n  " + caseNotes.joinIntoString ("\n  ") + "\n");

    if (failedCases > 0)
        emit ("\n" + juce::String (failedCases) + " workload(s) FAILED: their figures would not be of what they name.\n");

    // The stream has been open since before the measuring, so it is set back to the start and cut
    // there; a longer report from an earlier run would otherwise leave its end behind the new
    // text.
    outStream->setPosition (0);
    outStream->truncate();
    outStream->writeText (report, false, false, "\n");
    outStream->flush();
    // Checked after the flush, because a full disk may show only when the buffered text is really
    // written. The report has already been printed, so it is not lost.
    if (outStream->getStatus().failed())
    {
        std::cerr << "Cannot write " << outFile.getFullPathName() << ": " << outStream->getStatus().getErrorMessage() << "\n";
        return 1;
    }
    std::cout << "\nWrote " << outFile.getFullPathName() << "\n";

    // Failures come before allocations: status 3 is given only when every counted workload
    // succeeded, so it always speaks of valid figures.
    if (failedCases > 0)
        return 1;
    return options.failOnAlloc && allocated ? 3 : 0;
}
