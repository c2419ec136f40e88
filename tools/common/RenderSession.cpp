/*
 * Renders a MIDI sequence offline through a plug-in, block by block, into a stereo buffer that can
 * then be written as a 24-bit WAV. The sequence comes from a built-in phrase or a MIDI file, in
 * seconds either way, and render turns those seconds into samples. Settings written as ID=VALUE
 * are parsed, applied through the parameter's own text conversion, and judged by the text read
 * back; that text is kept so that a later check can tell whether the value moved. The data root is
 * passed on through the process environment, so its owner object has to outlive the instances that
 * use it.
 */
#include "RenderSession.h"

#include "BlockMidi.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <memory>

namespace tvxhost
{
juce::MidiMessageSequence makeDemoPhrase()
{
    juce::MidiMessageSequence seq;
    const double beat = 0.5; // 120 bpm

    // Events may be added out of time order, chords first and melody after, because addEvent
    // inserts by time stamp.
    auto note = [&] (int key, double startBeat, double lengthBeats, int velocity)
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), startBeat * beat);
        seq.addEvent (juce::MidiMessage::noteOff (1, key), (startBeat + lengthBeats) * beat);
    };

    // Chord keys run from 52 to 64 and melody keys from 71 to 79. The two parts share channel 1
    // without sharing a key, so a note-off in one cannot end a note of the other.
    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 }, { 52, 55, 59 } };
    // A chord starts every 2 beats (1 s) and lasts 1.9 beats (0.95 s). The 0.05 s gap lets a key
    // common to two neighbouring chords, such as 57 in the first two, be released before it is
    // struck again.
    for (int c = 0; c < 4; ++c)
        for (int k : chords[c])
            note (k, c * 2.0, 1.9, 80);

    const int melody[] = { 76, 74, 72, 71, 72, 74, 76, 79 };
    for (int i = 0; i < 8; ++i)
        note (melody[i], i * 1.0, 0.9, 100);

    seq.updateMatchedPairs();
    return seq;
}

bool readMidiFile (const juce::File& file, juce::MidiMessageSequence& sequence, juce::String& error)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        error = "Cannot open MIDI file " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midi;
    if (! midi.readFrom (in) || midi.getNumTracks() == 0)
    {
        error = "Not a readable MIDI file: " + file.getFullPathName();
        return false;
    }

    // Ticks become seconds before the tracks are merged: the conversion needs the file's tempo
    // events and time format, and collectBlockMidi multiplies time stamps by the sample rate.
    midi.convertTimestampTicksToSeconds();
    // Cleared after the file has been read, so a failed read leaves the caller's sequence as it
    // was.
    sequence.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        sequence.addSequence (*midi.getTrack (t), 0.0);
    sequence.updateMatchedPairs();
    return true;
}

// Whether a hosted parameter is the one with this identifier. JUCE's VST3 wrapper
// publishes a parameter under a number made from its identifier's hash, JUCE's
// LV2 wrapper under a URI that ends in ":" and the identifier.
bool hasIdentifier (juce::AudioProcessorParameter& p, const juce::String& identifier)
{
    // A parameter that is not a hosted one has no identifier to compare; findParameter can still
    // match it by name.
    auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p);
    if (withId == nullptr)
        return false;
    const auto id = withId->getParameterID();
    // Clearing the top bit keeps the number non-negative: a hash of -1 is compared as 2147483647.
    return id == identifier || id == juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu)
           || id.endsWith (":" + identifier);
}

// Finds a parameter by identifier, or else by name (other plug-ins).
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& identifier)
{
    // The first name match is held back while the search goes on, so an identifier match later in
    // the list wins over an earlier name match.
    juce::AudioProcessorParameter* byName = nullptr;
    for (auto* p : plugin.getParameters())
    {
        if (hasIdentifier (*p, identifier))
            return p;
        if (byName == nullptr && p->getName (256) == identifier)
            byName = p;
    }
    return byName;
}

// True means that the parameter was found, not that it took the text; applySetting is the one that
// checks the result.
bool setParameterByText (juce::AudioProcessor& plugin, const juce::String& identifier, const juce::String& text)
{
    if (auto* p = findParameter (plugin, identifier))
    {
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->getValueForText (text)));
        return true;
    }
    return false;
}

bool parseSetting (const juce::String& argument, Setting& setting, juce::String& error)
{
    if (! argument.containsChar ('='))
    {
        error = "--set " + argument + ": no value (write ID=VALUE)";
        return false;
    }
    // Both parts split at the first "=", so a value may contain more of them: "a=b=c" gives "a"
    // and "b=c". The setting is overwritten even when an empty part then makes this return false.
    setting.identifier = argument.upToFirstOccurrenceOf ("=", false, false).trim();
    setting.text = argument.fromFirstOccurrenceOf ("=", false, false).trim();
    if (setting.identifier.isEmpty() || setting.text.isEmpty())
    {
        error = "--set " + argument + ": " + (setting.identifier.isEmpty() ? "no parameter" : "no value")
                + " (write ID=VALUE)";
        return false;
    }
    return true;
}

namespace
{
    const char* const numberCharacters = "0123456789.-+eE";

    // "1200 Hz" is 1200 with the unit "Hz"; "Sawtooth" and "Poly 8" are no numbers.
    struct NumberText
    {
        bool isNumber = false;
        double value = 0.0;
        int decimals = 0;
        juce::String unit;
    };

    NumberText readNumber (const juce::String& text)
    {
        NumberText n;
        const auto trimmed = text.trim();
        const auto digits = trimmed.initialSectionContainingOnly (numberCharacters);
        // A leading "e" is in the allowed characters, so a text such as "E4" has to be turned away
        // here.
        if (digits.isEmpty() || ! digits.containsAnyOf ("0123456789") || digits.startsWithIgnoreCase ("e"))
            return n;
        // What follows the digits must be empty or begin with a letter or "%": "1200 Hz" leaves
        // "Hz" and passes, "3 / 4" leaves "/ 4" and does not. The unit is filled in even then, so
        // callers must look at isNumber first.
        n.unit = trimmed.substring (digits.length()).trim();
        if (n.unit.isNotEmpty() && ! juce::CharacterFunctions::isLetter (n.unit[0]) && n.unit[0] != '%')
            return n; // "1-2", "3 / 4" and the like are names, not numbers
        n.isNumber = true;
        n.value = digits.getDoubleValue();
        // Digits shown after the point, trailing zeros included: "1.50" has 2. applySetting
        // derives its tolerance from this.
        n.decimals = digits.containsChar ('.') ? digits.fromFirstOccurrenceOf (".", false, false)
                                                     .initialSectionContainingOnly ("0123456789").length()
                                               : 0;
        return n;
    }

    juce::String valueList (juce::AudioProcessorParameter& p)
    {
        const int steps = p.getNumSteps();
        // Fewer than two steps would divide by zero or less below, and above 64 the list would be
        // too long for a message.
        if (steps < 2 || steps > 64)
            return {};
        juce::StringArray values;
        for (int i = 0; i < steps; ++i)
            values.addIfNotAlreadyThere (p.getText ((float) i / (float) (steps - 1), 64));
        return " (it takes: " + values.joinIntoString (", ") + ")";
    }
}

// Sets the parameter first and judges afterwards, from exact text to number, range end and
// neighbouring steps. The parameter keeps its new value even when the outcome is an error.
SettingOutcome applySetting (juce::AudioProcessor& plugin, const Setting& setting)
{
    SettingOutcome outcome;
    auto* p = findParameter (plugin, setting.identifier);
    if (p == nullptr)
    {
        outcome.error = "no parameter " + setting.identifier;
        return outcome;
    }

    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p->getValueForText (setting.text)));
    outcome.readBack = p->getCurrentValueAsText();
    const auto what = setting.identifier + "=" + setting.text;

    // This settles named values such as "Sawtooth", which have no number to compare.
    if (outcome.readBack.trim().equalsIgnoreCase (setting.text))
    {
        outcome.held = true;
        return outcome;
    }

    const auto asked = readNumber (setting.text);
    // A balance reads as its two shares, " 80/ 20", and takes the second as its number.
    const auto got = readNumber (outcome.readBack.containsChar ('/') && ! setting.text.containsChar ('/')
                                     ? outcome.readBack.fromLastOccurrenceOf ("/", false, false)
                                     : outcome.readBack);
    // A number asked without a unit fits whatever unit is read back. Units are compared but not
    // converted, so "1.2 kHz" against "1200 Hz" ends in the last error below.
    const bool sameUnit = asked.unit.isEmpty() || asked.unit.equalsIgnoreCase (got.unit);
    if (asked.isNumber && got.isNumber && sameUnit)
    {
        // Equal as far as the value's own text shows it, give or take the rounding of
        // a value law between stored steps.
        const double tolerance = 0.5 * std::pow (10.0, -got.decimals) + 1.0e-3 * std::abs (asked.value) + 1.0e-9;
        // For example, 0.333 reading back as "0.33" has a tolerance of about 0.005 + 0.0003, and
        // the difference of 0.003 passes.
        if (std::abs (got.value - asked.value) <= tolerance)
        {
            outcome.held = true;
            return outcome;
        }

        const float v = p->getValue();
        // Being at the end of the range is not enough; the number must also lie beyond the value
        // read there.
        const bool clampedLow = v <= 1.0e-6f && asked.value < got.value;
        const bool clampedHigh = v >= 1.0f - 1.0e-6f && asked.value > got.value;
        if (clampedLow || clampedHigh)
        {
            outcome.held = true;
            outcome.note = what + " is out of range: clamped to " + juce::String (clampedLow ? "its minimum, " : "its maximum, ")
                           + outcome.readBack;
            return outcome;
        }

        // A stepped parameter takes the step nearest the number: the number lies
        // between the steps on either side of the one it reads back.
        const int steps = p->getNumSteps();
        // JUCE reports 0x7fffffff steps for a parameter without discrete steps, which has no
        // neighbours to compare.
        if (steps >= 2 && steps < 0x7fffffff)
        {
            const float stepSize = 1.0f / (float) (steps - 1);
            const auto below = readNumber (p->getText (juce::jmax (0.0f, v - stepSize), 64));
            const auto above = readNumber (p->getText (juce::jmin (1.0f, v + stepSize), 64));
            // With steps reading 0, 25, 50, 75 and 100, asking for 60 and getting 50 is accepted,
            // as 60 lies between 25 and 75. The smaller and larger are picked because the text may
            // fall as the value rises.
            if (below.isNumber && above.isNumber
                && asked.value >= juce::jmin (below.value, above.value) && asked.value <= juce::jmax (below.value, above.value))
            {
                outcome.held = true;
                outcome.note = what + " lies between its steps: set to the nearest, " + outcome.readBack;
                return outcome;
            }
        }

        outcome.error = what + " does not take: it reads back \"" + outcome.readBack + "\"";
        return outcome;
    }

    outcome.error = "\"" + setting.text + "\" is not a value of " + setting.identifier + valueList (*p)
                    + "; it would read \"" + outcome.readBack + "\"";
    return outcome;
}

juce::String settingDrift (juce::AudioProcessor& plugin, const Setting& setting, const SettingOutcome& applied)
{
    // Compared with the text read back on applying, not the text asked for, so a clamped or
    // rounded setting does not count as drift.
    auto* p = findParameter (plugin, setting.identifier);
    if (p == nullptr)
        return "(parameter gone)";
    const auto now = p->getCurrentValueAsText();
    return now == applied.readBack ? juce::String() : now;
}

// A root already set in the environment is kept. Otherwise this writes the environment, so it must
// run before other threads that may call getenv exist.
PrivateDataRoot::PrivateDataRoot()
{
    if (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}).isNotEmpty())
        return;

    // mkdtemp: a folder of this process alone, even when several start at once.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("tvx-data-XXXXXX").getFullPathName().toStdString();
    // The X characters are replaced in place, so the pattern holds the real folder name
    // afterwards.
    if (::mkdtemp (pattern.data()) == nullptr)
        return;
    folder = juce::File (juce::String::fromUTF8 (pattern.c_str()));
    ::setenv ("TARNOVEX_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
}

PrivateDataRoot::~PrivateDataRoot()
{
    if (! isPrivate())
        return;
    ::unsetenv ("TARNOVEX_DATA_ROOT");
    folder.deleteRecursively();
}

juce::File PrivateDataRoot::getRoot() const
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}));
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    constexpr int beatsPerBar = 4;
    // At 48000 Hz and 120 bpm, sample 120000 is 2.5 s or 5 quarters: bar 1, counted from zero,
    // whose start is quarter 4.
    const double quarters = (double) position / rate * tempo / 60.0;
    const auto bar = (juce::int64) std::floor (quarters / beatsPerBar);

    PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / rate);
    info.setPpqPosition (quarters);
    info.setPpqPositionOfLastBarStart ((double) (bar * beatsPerBar));
    info.setBarCount (bar);
    return info;
}

juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, const juce::MidiMessageSequence& sequence,
                                 const RenderOptions& options)
{
    const double rate = options.sampleRate;
    const int block = options.blockSize;
    const double seconds = sequence.getEndTime() + options.tailSeconds;
    const int total = (int) std::ceil (seconds * rate);

    std::unique_ptr<RenderPlayHead> playHead;
    if (options.bpm > 0.0)
    {
        playHead = std::make_unique<RenderPlayHead> (rate, options.bpm);
        plugin.setPlayHead (playHead.get());
    }

    // Layout, rate, block size and offline mode are set before prepareToPlay, so the plug-in can
    // prepare for them.
    plugin.setPlayConfigDetails (0, 2, rate, block);
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (rate, block);

    if (options.onPrepared && ! options.onPrepared())
    {
        // Ends as a full render does, but with an empty buffer, which tells the caller that
        // nothing was rendered.
        plugin.releaseResources();
        if (playHead != nullptr)
            plugin.setPlayHead (nullptr);
        return {};
    }

    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Carried from block to block, so blocks must be collected in ascending order; an event past
    // the block's end waits here for the next.
    int nextEvent = 0;

    for (int pos = 0; pos < total; pos += block)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and 488.
        const int n = juce::jmin (block, total - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        view.clear();
        // The plug-in may have left events of its own in the buffer.
        midi.clear();

        // At 48000 Hz with blocks of 512, an event at 1 s goes into the block starting at 47616,
        // at offset 384.
        collectBlockMidi (sequence, nextEvent, pos, n, rate, midi);

        if (playHead != nullptr)
            playHead->setSamplePosition (pos);

        if (options.beforeBlock)
            options.beforeBlock (pos);

        // The clock spans processBlock alone, leaving out MIDI collection, callbacks and copying.
        const auto start = std::chrono::steady_clock::now();
        plugin.processBlock (view, midi);
        const auto end = std::chrono::steady_clock::now();

        if (options.onBlockTimed)
            options.onBlockTimed (std::chrono::duration<double> (end - start).count());

        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, pos, view, c, 0, n);

        if (options.onProgress && (pos / block) % 256 == 0)
            options.onProgress ((double) pos / total);
    }

    plugin.releaseResources();
    // The play head dies with this function, so the plug-in must not keep a pointer to it.
    if (playHead != nullptr)
        plugin.setPlayHead (nullptr);
    if (options.onProgress)
        options.onProgress (1.0);
    return out;
}

std::unique_ptr<juce::FileOutputStream> openForWriting (const juce::File& file, juce::String& error)
{
    if (file.isDirectory())
    {
        error = "Cannot write " + file.getFullPathName() + ": it is a folder";
        return nullptr;
    }

    // An existing file keeps its contents here, since JUCE opens it for appending; writeWav
    // empties it.
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
    {
        error = "Cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }
    return stream;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, std::unique_ptr<juce::FileOutputStream> stream,
               juce::String& error)
{
    const auto file = stream->getFile();
    // Rewinding comes first because truncate cuts the file at the current position.
    stream->setPosition (0);
    if (const auto truncated = stream->truncate(); truncated.failed())
    {
        error = "Cannot write " + file.getFullPathName() + ": " + truncated.getErrorMessage();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    // Without a writer the stream still belongs to this function, which closes it on return.
    if (writer == nullptr)
    {
        error = "Cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }
    auto* raw = stream.release(); // the writer owns it now
    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    raw->flush();
    // The status is read before the writer is reset, because that deletes the stream raw points
    // to.
    const auto status = raw->getStatus();
    writer.reset();
    if (! written || status.failed())
    {
        error = "Cannot write " + file.getFullPathName() + (status.failed() ? ": " + status.getErrorMessage() : juce::String());
        return false;
    }
    return true;
}
}
