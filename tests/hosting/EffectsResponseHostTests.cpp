// The effects as a host hears them: the built VST3 plays a short click of its own
// (the synthesiser has no audio input), once with an effect off and once with it on,
// and the two renders are compared sample by sample: where the effect's copies land,
// and at what gain.
#include "Measurement.h"

#include <array>
#include <cstdio>

namespace
{
    constexpr double rate = 48000.0;

    // A click: a bright sawtooth through the open filter with the shortest amplifier
    // envelope, and every effect off unless a test turns it on. The oscillators are
    // deterministic (unlike the noise source), so two renders differ only where the
    // effects make them differ.
    std::vector<measure::Setting> clickSettings()
    {
        return {
            measure::text ("Osc1Waveform", "Sawtooth"), measure::value ("OscMix", 0.0f), measure::value ("NoiseMix", 0.0f),
            measure::value ("FilterType", 0.0f), measure::value ("FilterFreq", 1.0f), measure::value ("FilterQ", 0.0f),
            measure::value ("FilterDrive", 1.0f), measure::value ("Volume", 1.0f),
            measure::value ("AmpAttack", 0.0f), measure::value ("AmpDecay", 0.0f), measure::value ("AmpSustain", 0.0f),
            measure::value ("AmpRelease", 0.0f),
            measure::value ("ChorusState", 0.0f), measure::value ("DelayState", 0.0f), measure::value ("ReverbState", 0.0f) };
    }

    std::vector<measure::Setting> plus (std::vector<measure::Setting> a, const std::vector<measure::Setting>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // One click at 0.1 s, rendered for `seconds`.
    juce::AudioBuffer<float> renderClick (const std::vector<measure::Setting>& settings, double seconds)
    {
        auto plugin = measure::loadWith (settings, rate);
        if (plugin == nullptr)
            return {};
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127), 0.1);
        notes.addEvent (juce::MidiMessage::noteOff (1, 84), 0.102);
        return measure::renderWithChanges (*plugin, notes, seconds, {}, rate);
    }

    float peakOf (const juce::AudioBuffer<float>& audio, int channel, int from = 0, int to = -1)
    {
        if (to < 0)
            to = audio.getNumSamples();
        return audio.getMagnitude (channel, from, to - from);
    }

    // Echo settings: both mixes fully wet, no filters, no gate, no link.
    std::vector<measure::Setting> echoOn (const char* feedbackLeft = "0", const char* feedbackRight = "0")
    {
        return { measure::value ("DelayState", 1.0f), measure::text ("DelayMixLeft", "100"),
                 measure::text ("DelayMixRight", "100"), measure::text ("DelayFeedbackLeft", feedbackLeft),
                 measure::text ("DelayFeedbackRight", feedbackRight), measure::text ("DelayHighpass", "8"),
                 measure::text ("DelayLowpass", "20"), measure::text ("DelayDucking", "0"),
                 measure::value ("DelayLink", 0.0f), measure::value ("DelayFeedbackMode", 0.0f) };
    }
}

TEST (EffectsThroughThePlugin, TheClickIsDeterministic)
{
    const auto a = renderClick (clickSettings(), 0.5);
    const auto b = renderClick (clickSettings(), 0.5);
    ASSERT_GT (peakOf (a, 0), 0.01f);
    EXPECT_TRUE (measure::identical (a, b));
}

TEST (EffectsThroughThePlugin, EchoDelaysByItsTimeInSamples)
{
    // The echo runs at twice the host rate: a time of t ms is int(t / 1000 * 96000)
    // engine samples, half as many host samples. Synced times are beats of the
    // tempo (120 bpm internal, or as set).
    struct Case
    {
        const char* name;
        std::vector<measure::Setting> settings;
        int expectedLeft, expectedRight; // host samples
    };

    const Case cases[] = {
        { "free 250/400 ms", { measure::value ("DelaySync", 0.0f), measure::text ("DelayLengthLeft", "250"),
                               measure::text ("DelayLengthRight", "400") }, 12000, 19200 },
        { "free 125/1001 ms", { measure::value ("DelaySync", 0.0f), measure::text ("DelayLengthLeft", "125"),
                                measure::text ("DelayLengthRight", "1001") }, 6000, 48048 },
        { "synced 1/4 and 1/8d at 120 bpm", { measure::value ("DelaySync", 1.0f), measure::text ("Tempo", "120"),
                                              measure::text ("DelayLengthLeftSync", "1/4"),
                                              measure::text ("DelayLengthRightSync", "1/8d") }, 24000, 18000 },
        { "synced 1/16t and 2/4 at 100 bpm", { measure::value ("DelaySync", 1.0f), measure::text ("Tempo", "100"),
                                               measure::text ("DelayLengthLeftSync", "1/16t"),
                                               measure::text ("DelayLengthRightSync", "2/4") }, 4800, 57600 },
    };

    const auto dry = renderClick (clickSettings(), 1.5);
    ASSERT_GT (peakOf (dry, 0), 0.01f);
    const float threshold = 0.01f * peakOf (dry, 0);

    for (const auto& c : cases)
    {
        const auto wet = renderClick (plus (plus (clickSettings(), echoOn()), c.settings), 1.5);
        ASSERT_EQ (wet.getNumSamples(), dry.getNumSamples());

        const std::array<int, 2> expected { c.expectedLeft, c.expectedRight };
        for (int ch = 0; ch < 2; ++ch)
        {
            const int found = measure::onset (wet.getReadPointer (ch), wet.getNumSamples(), threshold)
                              - measure::onset (dry.getReadPointer (ch), dry.getNumSamples(), threshold);
            std::printf ("echo %s, channel %d: delay %d samples (expected %d)\n", c.name, ch, found, expected[(size_t) ch]);
            EXPECT_EQ (found, expected[(size_t) ch]) << c.name << ", channel " << ch;

            // Fully wet without feedback: the output is the click, moved and unchanged.
            EXPECT_LT (measure::shiftedMismatch (wet.getReadPointer (ch), wet.getNumSamples(), dry.getReadPointer (ch),
                                                 dry.getNumSamples() - expected[(size_t) ch], expected[(size_t) ch], 1.0),
                       1.0e-4) << c.name << ", channel " << ch;
        }
    }
}

TEST (EffectsThroughThePlugin, EchoRepeatsScaleByTheFeedback)
{
    // Left 60 % feedback: each line takes in its channel's delayed sample of the
    // previous engine frame, so repeat k comes k delays plus k - 1 engine frames
    // after the click, that is k * 12000 + (k - 1) / 2 host samples, with gain
    // 0.6^(k-1). Repeats 1 and 3 land on whole host samples and must be the click
    // itself, scaled; repeat 2 sits half a host sample between. The right channel
    // has no feedback: one repeat only.
    const auto dry = renderClick (clickSettings(), 1.2);
    const auto direct = renderClick (plus (plus (clickSettings(), echoOn ("60", "0")),
                                           { measure::value ("DelaySync", 0.0f), measure::text ("DelayLengthLeft", "250"),
                                             measure::text ("DelayLengthRight", "250") }), 1.2);

    const int d = 12000;
    const int click = measure::onset (dry.getReadPointer (0), dry.getNumSamples(), 1.0e-7f) - 16;
    ASSERT_GT (click, 0);

    auto mismatchAt = [&] (int ch, int shift, double gain)
    {
        double worst = 0.0, top = 0.0;
        for (int i = click; i < click + d; ++i)
        {
            top = std::max (top, std::abs (dry.getSample (ch, i)) * std::max (gain, 0.01));
            worst = std::max (worst, std::abs ((double) direct.getSample (ch, i + shift) - gain * dry.getSample (ch, i)));
        }
        return worst / top;
    };

    for (int k : { 1, 3 })
    {
        const double m = mismatchAt (0, k * d + (k - 1) / 2, std::pow (0.6, k - 1));
        std::printf ("echo feedback 60 %%: repeat %d at %d samples, gain %.4f, mismatch %.2e\n", k, k * d + (k - 1) / 2,
                     std::pow (0.6, k - 1), m);
        EXPECT_LT (m, 1.0e-3) << "repeat " << k;
    }
    EXPECT_LT (mismatchAt (1, d, 1.0), 1.0e-3);
    EXPECT_LT (mismatchAt (1, 2 * d, 0.0), 1.0e-3);

    // Repeat 2: by cross-correlation, and its gain by energy.
    {
        const float* x = dry.getReadPointer (0) + click;
        const float* y = direct.getReadPointer (0) + click + 2 * d - 8;
        const double lag = measure::delayByCorrelation (x, y, d / 2, 0, 16) - 8.0;
        double ex = 0.0, ey = 0.0;
        for (int i = 0; i < d / 2; ++i)
        {
            ex += (double) x[i] * x[i];
            ey += (double) y[i] * y[i];
        }
        std::printf ("echo feedback 60 %%: repeat 2 at %.2f samples (expected %.1f), gain %.4f\n", 2 * d + lag,
                     2 * d + 0.5, std::sqrt (ey / ex));
        EXPECT_NEAR (lag, 0.5, 0.15);
        EXPECT_NEAR (std::sqrt (ey / ex), 0.6, 0.006);
    }

    // Nothing between the repeats: the click is short.
    EXPECT_LT (peakOf (direct, 0, 0, d), 1.0e-6f);
    EXPECT_LT (peakOf (direct, 1, 0, d), 1.0e-6f);
}

TEST (EffectsThroughThePlugin, ChorusAtLevelZeroLeavesTheChain)
{
    // A held note, so the chorus has something to change.
    auto render = [] (const std::vector<measure::Setting>& extra, std::function<void (juce::AudioProcessor&, int)> change)
    {
        auto settings = plus (clickSettings(), { measure::value ("AmpSustain", 1.0f) });
        auto plugin = measure::loadWith (plus (settings, extra), rate);
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.05);
        auto* p = plugin.get();
        return measure::renderWithChanges (*plugin, notes, 1.0,
                                           [p, change] (int pos) { if (change) change (*p, pos); }, rate);
    };

    const auto off = render ({ measure::value ("ChorusState", 0.0f) }, {});

    // Enabled at level 0 from the start: never joins the chain.
    const auto enabledAtZero = render ({ measure::value ("ChorusState", 1.0f), measure::value ("ChorusLevel", 0.0f) }, {});
    EXPECT_TRUE (measure::identical (off, enabledAtZero));

    // At level 50 it changes the sound; turned to 0 at 0.4 s it ramps out over
    // 100 ms and then leaves the chain: from there on the output is the dry one.
    const int switchAt = 19456; // a block boundary near 0.4 s
    const auto ramped = render ({ measure::value ("ChorusState", 1.0f), measure::text ("ChorusLevel", "50") },
                                [switchAt] (juce::AudioProcessor& p, int pos)
                                {
                                    if (pos == switchAt)
                                        tvxhost::findParameter (p, "ChorusLevel")->setValueNotifyingHost (0.0f);
                                });

    double before = 0.0;
    for (int i = (int) (0.1 * rate); i < switchAt; ++i)
        before = std::max (before, (double) std::abs (ramped.getSample (0, i) - off.getSample (0, i)));
    EXPECT_GT (before, 1.0e-3);

    // The ramp is 4800 host samples; the chorus leaves at the end of the block in
    // which it ends (its output highpass still rings until then), and the
    // decimator's short memory follows.
    const int settled = ((switchAt + 4800) / 512 + 1) * 512 + 64;
    int firstDifference = -1;
    for (int i = ramped.getNumSamples() - 1; i >= 0; --i)
        if (ramped.getSample (0, i) != off.getSample (0, i) || ramped.getSample (1, i) != off.getSample (1, i))
        {
            firstDifference = i;
            break;
        }
    std::printf ("chorus at level 0: last differing sample %d, ramp start %d (%+d)\n", firstDifference, switchAt,
                 firstDifference - switchAt);
    EXPECT_LT (firstDifference, settled);
    EXPECT_GT (firstDifference, switchAt + 4800 - 512);
}

TEST (EffectsThroughThePlugin, ChorusTapsSitAtTheBaseDelay)
{
    // Mode 1 at full level with the slowest, shallowest sweep: the two taps start
    // at the 9.5 ms base delay (912 engine frames, plus the one frame every tap
    // adds) and move apart as mirror images, by less than half a host sample before
    // the click, which comes right after the 100 ms level ramp. Each output adds
    // one tap at half gain and subtracts 0.21 of the other, highpassed; in the sum
    // of both outputs the two taps weigh the same, so the sum's copy of the click
    // sits at their mean, the base delay.
    auto chorus = [] (bool on)
    {
        return std::vector<measure::Setting> {
            measure::value ("ChorusState", on ? 1.0f : 0.0f), measure::text ("ChorusLevel", "100"),
            measure::text ("ChorusMode", "1"), measure::text ("ChorusRate", "0.2"), measure::text ("ChorusDepth", "0.1") };
    };
    auto render = [] (const std::vector<measure::Setting>& settings)
    {
        auto plugin = measure::loadWith (settings, rate);
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127), 0.11);
        notes.addEvent (juce::MidiMessage::noteOff (1, 84), 0.112);
        return measure::renderWithChanges (*plugin, notes, 0.3, {}, rate);
    };

    const auto dry = render (plus (clickSettings(), chorus (false)));
    const auto wet = measure::difference (render (plus (clickSettings(), chorus (true))), dry);

    auto sum = [] (const juce::AudioBuffer<float>& audio)
    {
        std::vector<float> mid ((size_t) audio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            mid[(size_t) i] = audio.getSample (0, i) + audio.getSample (1, i);
        return mid;
    };
    const auto dryMid = sum (dry), wetMid = sum (wet);

    const double expected = (912.0 + 1.0) / 2.0;
    double peak = 0.0;
    const double found = measure::delayByCorrelation (dryMid.data(), wetMid.data(), (int) dryMid.size(), 420, 500, &peak);
    std::printf ("chorus mode 1: mean tap delay %.2f samples (expected %.1f), correlation %.3f\n", found, expected, peak);
    EXPECT_NEAR (found, expected, 0.5);
    EXPECT_GT (peak, 0.5);
}

namespace
{
    // Reverb with everything that would smear the reflections off: no modulation, no
    // size stretch, no damping (20 Hz .. 20 kHz), fully wet on top of the dry.
    std::vector<measure::Setting> reverbOn (const char* predelay, const char* decay)
    {
        return { measure::value ("ReverbState", 1.0f), measure::text ("ReverbMix", "1"),
                 measure::text ("ReverbPredelay", predelay), measure::text ("ReverbDecay", decay),
                 measure::text ("ReverbSize", "0"), measure::text ("ReverbModDepth", "0"),
                 measure::text ("ReverbModFreq", "1"), measure::text ("ReverbDamping", "0") };
    }

    // The damping of line 0 at damping 0: a one-pole highpass at 20 Hz, then a
    // one-pole lowpass at 20 kHz.
    struct Damping
    {
        float highState = 0.0f, lowState = 0.0f;
        const float highCoefficient = 1.0f - std::exp (-20.0f * 6.2831855f / (float) rate);
        const float lowCoefficient = 1.0f - std::exp (-20000.0f * 6.2831855f / (float) rate);

        float operator() (float y)
        {
            highState += (y - highState) * highCoefficient;
            const float h = y - highState;
            lowState += (h - lowState) * lowCoefficient;
            return lowState;
        }
    };
}

TEST (EffectsThroughThePlugin, ReverbMixZeroIsBitIdentical)
{
    const auto off = renderClick (clickSettings(), 0.6);
    const auto atZero = renderClick (plus (plus (clickSettings(), reverbOn ("0.02", "0.9")),
                                           { measure::text ("ReverbMix", "0"), measure::text ("ReverbSize", "1"),
                                             measure::text ("ReverbModDepth", "0.5") }), 0.6);
    // With the reverb out of the chain the instance goes idle (exact zeros) as soon as
    // the click's tail is below the idle threshold, 2^-20; at mix 0 the reverb still
    // holds the click, so that instance renders on, below the threshold, until the
    // reverb's own tail has fallen too. Above it the two are the same bit for bit.
    EXPECT_TRUE (measure::identicalAbove (off, atZero, 1.0f / 1048576.0f));

    // And mix 1 does add a tail, so the comparison above means something.
    const auto atOne = renderClick (plus (clickSettings(), reverbOn ("0.02", "0.9")), 0.6);
    EXPECT_GT (peakOf (measure::difference (atOne, off), 0), 1.0e-3f);
}

TEST (EffectsThroughThePlugin, ReverbReflectionsArriveAtPredelayPlusLineDelays)
{
    // Each tank's output is line 0 (damped) times 0.35. The click enters every line
    // after the predelay; line 0 returns it after its delay, 7 ms minus (left) or
    // plus (right) the 0.5 ms stereo offset. With feedback gain g each line j sends
    // it back into line 0 one sample later, so the second reflections come at
    // predelay + d0 + 1 + dj with gain 0.35 g (line 0's own path damped twice).
    // Line delays at size 0: 7, 11, 13, 17, 19, 23, 29, 31 ms, even lines shifted by
    // the offset one way and odd lines the other.
    const double base[8] = { 0.007, 0.011, 0.013, 0.017, 0.019, 0.023, 0.029, 0.031 };

    struct Case { const char* predelay; int predelaySamples; const char* decay; double g; };
    const Case cases[] = {
        { "0", 0, "0", 0.0 },
        { "0.05", 2400, "0", 0.0 },
        { "0.125", 6000, "1", 0.35 },
        { "0.03", 1440, "0.5", (1.0 - 0.125) * 0.35 },
    };

    const auto dry = renderClick (clickSettings(), 0.6);

    for (const auto& c : cases)
    {
        const auto wetAndDry = renderClick (plus (clickSettings(), reverbOn (c.predelay, c.decay)), 0.6);
        const auto wet = measure::difference (wetAndDry, dry);

        for (int ch = 0; ch < 2; ++ch)
        {
            const double offset = ch == 0 ? -0.0005 : 0.0005;
            int delay[8];
            for (int k = 0; k < 8; ++k)
                delay[k] = (int) std::lround ((base[k] + (k % 2 == 0 ? offset : -offset)) * rate);

            // The prediction: first reflection, plus the second reflections up to
            // where third ones (three trips through line 0) could begin.
            const int n = dry.getNumSamples();
            const float* x = dry.getReadPointer (ch);
            std::vector<float> once ((size_t) n, 0.0f), twice ((size_t) n, 0.0f);
            {
                Damping first;
                for (int i = 0; i < n; ++i)
                {
                    const int from = i - c.predelaySamples - delay[0];
                    once[(size_t) i] = first (from >= 0 ? x[from] : 0.0f);
                }
                // What line 0 takes in besides the click: g times every line's
                // previous output, line 0's own already damped.
                std::vector<float> intoLineZero ((size_t) n, 0.0f);
                for (int i = 1; i < n; ++i)
                {
                    float sum = once[(size_t) i - 1];
                    for (int j = 1; j < 8; ++j)
                    {
                        const int from = i - 1 - delay[j] - c.predelaySamples;
                        sum += from >= 0 ? x[from] : 0.0f;
                    }
                    intoLineZero[(size_t) i] = (float) c.g * sum;
                }
                Damping second;
                for (int i = 0; i < n; ++i)
                {
                    const int from = i - delay[0];
                    twice[(size_t) i] = second (from >= 0 ? intoLineZero[(size_t) from] : 0.0f);
                }
            }

            // From the click's first sample on, until a third trip through line 0
            // could arrive.
            const int click = measure::onset (x, n, 1.0e-9f);
            const int start = click + c.predelaySamples;
            const int end = click + c.predelaySamples + 3 * delay[0] + 2;
            double worst = 0.0, top = 0.0;
            for (int i = start; i < end; ++i)
            {
                const double expected = 0.35 * ((double) once[(size_t) i] + (double) twice[(size_t) i]);
                top = std::max (top, std::abs (expected));
                worst = std::max (worst, std::abs (expected - (double) wet.getSample (ch, i)));
            }

            // The first reflection by onset, for the record.
            const float threshold = 0.01f * peakOf (dry, ch);
            const int found = measure::onset (wet.getReadPointer (ch), n, 0.35f * threshold)
                              - measure::onset (x, n, threshold);
            std::printf ("reverb predelay %s decay %s, channel %d: first reflection %d samples (expected %d), "
                         "mismatch %.2e over samples %d..%d\n",
                         c.predelay, c.decay, ch, found, c.predelaySamples + delay[0], worst / top, start, end);

            EXPECT_LT (worst / top, 1.0e-3) << "predelay " << c.predelay << ", decay " << c.decay << ", channel " << ch;
            EXPECT_NEAR (found, c.predelaySamples + delay[0], 1) << "predelay " << c.predelay << ", channel " << ch;
            EXPECT_LT (peakOf (wet, ch, 0, c.predelaySamples + delay[0]), 1.0e-6f);
        }
    }
}
