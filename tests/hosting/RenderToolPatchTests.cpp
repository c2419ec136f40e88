// tvx_render --patch, run as the program it is: a factory patch is restored into the
// built VST3 and heard; a file that is missing or is no patch stops the tool with
// an error status and no output file.

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
    // The result of one run. The exit code stays -1 unless the child started and finished in time,
    // so neither failure can read as the success status 0.
    struct RenderRun
    {
        int exitCode = -1;
        juce::String output;
    };

    // A short phrase and tail are enough to tell two patches apart.
    RenderRun runRender (const juce::File& out, const juce::String& patch)
    {
        // Passed as an array, so a path with spaces such as "Nothing Here.xml" reaches the tool as
        // one argument.
        juce::StringArray args { TVX_RENDER_TOOL, "--out", out.getFullPathName(), "--tail", "0.5" };
        if (patch.isNotEmpty())
            args.addArray ({ "--patch", patch });

        RenderRun run;
        juce::ChildProcess child;
        if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        // Reading drains the pipe until the child's output ends; waiting first could leave a
        // talkative child blocked on a full pipe.
        run.output = child.readAllProcessOutput();
        if (child.waitForProcessToFinish (120000))
            run.exitCode = (int) child.getExitCode();
        return run;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and the final true deletes it if the data
        // can't be opened as WAV. The buffer then stays empty, which callers catch by asserting on
        // the sample count.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> audio;
        if (reader != nullptr)
        {
            audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        }
        return audio;
    }

    // The RMS of the difference of two renders over their common length, against
    // the RMS of the first.
    double relativeDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        const int n = juce::jmin (a.getNumSamples(), b.getNumSamples());
        double difference = 0.0, level = 0.0;
        for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
            for (int i = 0; i < n; ++i)
            {
                const double x = a.getSample (channel, i), y = b.getSample (channel, i);
                difference += (x - y) * (x - y);
                level += x * x;
            }
        // Both sums cover the same samples, so their ratio needs no division by the count.
        // Constant signals of 0.5 and 0.3 give 0.2 / 0.5 = 0.4; equal renders give 0. A silent
        // first render also gives 0 instead of dividing by zero.
        return level > 0.0 ? std::sqrt (difference / level) : 0.0;
    }
}

TEST (RenderToolPatch, LoadsAFactoryPatchAndRefusesWhatIsNoPatch)
{
    // This only picks an unused name; the folder itself is made on the next line.
    const auto folder = juce::File::createTempFile ("tvx-render-patch");
    ASSERT_TRUE (folder.createDirectory());
    // The deleter removes the folder however the test ends, including the early return of a failed
    // ASSERT.
    const std::unique_ptr<juce::File, void (*) (juce::File*)> cleanup (new juce::File (folder),
                                                                        [] (juce::File* f) { f->deleteRecursively(); delete f; });

    const auto garbage = folder.getChildFile ("garbage.xml");
    garbage.replaceWithText ("<patch><metadata name=\"Cut\"><parameter_da");
    // Well-formed XML with a patch's child elements but another root, unlike the cut-off text
    // above; both must be refused with the same message.
    const auto foreign = folder.getChildFile ("foreign.xml");
    foreign.replaceWithText ("<STATE><metadata name=\"Not a patch file\"/><parameter_data/></STATE>");

    const auto init = folder.getChildFile ("init.wav");
    // No patch is given, so this run is the reference the loaded patches must differ from.
    const auto initRun = runRender (init, {});
    ASSERT_EQ (initRun.exitCode, 0) << initRun.output;
    const auto initAudio = readWav (init);
    ASSERT_GT (initAudio.getNumSamples(), 0);

    struct Case
    {
        const char* label;
        juce::String patch;
        bool loads;
        const char* message;
    };
    const juce::File factory (TVX_FACTORY_PATCH_DIR);
    const Case cases[] = {
        { "factory bass", factory.getChildFile ("Acid Line.xml").getFullPathName(), true, "Patch: Acid Line" },
        { "factory pad", factory.getChildFile ("Warm Analog Pad.xml").getFullPathName(), true, "Patch: Warm Analog Pad" },
        { "missing file", folder.getChildFile ("Nothing Here.xml").getFullPathName(), false, "no such file" },
        { "garbage", garbage.getFullPathName(), false, "not a Tarnovex3 patch" },
        { "a state, not a patch", foreign.getFullPathName(), false, "not a Tarnovex3 patch" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Labels must be unique: "factory bass" writes factory-bass.wav, and a file left by an
        // earlier case would break the check that a refusal writes none.
        const auto out = folder.getChildFile (juce::String (c.label).replaceCharacter (' ', '-') + ".wav");
        const auto run = runRender (out, c.patch);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;

        if (! c.loads)
        {
            // A run that never started would pass here with -1; the message check above is what
            // shows the tool itself refused.
            EXPECT_NE (run.exitCode, 0) << run.output;
            EXPECT_FALSE (out.exists());
            continue;
        }

        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto audio = readWav (out);
        ASSERT_GT (audio.getNumSamples(), 0);
        // Needed beside the next check, because a silent render differs from Init by exactly 1.0
        // and would pass it.
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
        EXPECT_GT (relativeDifference (initAudio, audio), 0.5);
    }
}
