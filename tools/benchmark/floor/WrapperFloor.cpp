// The floor under every figure of a JUCE plug-in: an instrument that does almost
// nothing, built with the same JUCE format wrappers and the same number of host
// parameters as Tarnovex3. Played side by side with ours and the peers
// (scripts/benchmark-peers.sh), it shows what the wrappers alone cost per block,
// which no change inside our engine can go below: an idle block of ours costs this
// plus our own work.
//
// It plays a sine at the pitch of the last held key (so that the note workloads,
// which refuse a silent plug-in, run on it too) and nothing else: no voices, no
// effects, no state, no editor. Never installed.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
    // As many as Tarnovex3 shows an LV2 host (the format wrappers go over every
    // parameter each block); kept by hand beside the instrument's count.
    constexpr int numParameters = 182;

    class WrapperFloor final : public juce::AudioProcessor
    {
    public:
        WrapperFloor()
            : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
            for (int i = 0; i < numParameters; ++i)
            {
                const auto id = "p" + juce::String (i);
                addParameter (new juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.5f));
            }
        }

        const juce::String getName() const override { return "TvxWrapperFloor"; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        bool isMidiEffect() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }

        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        bool isBusesLayoutSupported (const BusesLayout& layouts) const override
        {
            return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
        }

        void prepareToPlay (double sampleRate, int) override
        {
            rate = sampleRate > 0.0 ? sampleRate : 48000.0;
            note = -1;
            phase = 0.0;
        }

        void releaseResources() override {}

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            buffer.clear();

            int start = 0;
            for (const auto metadata : midi)
            {
                render (buffer, start, metadata.samplePosition);
                start = metadata.samplePosition;

                const auto message = metadata.getMessage();
                if (message.isNoteOn())
                    note = message.getNoteNumber();
                else if (message.isNoteOff() && message.getNoteNumber() == note)
                    note = -1;
            }

            render (buffer, start, buffer.getNumSamples());
        }

        bool hasEditor() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }

        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        void render (juce::AudioBuffer<float>& buffer, int from, int to) noexcept
        {
            if (note < 0 || to <= from)
                return;

            const double step = juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (note - 69) / 12.0) / rate;
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            for (int i = from; i < to; ++i)
            {
                left[i] = right[i] = 0.25f * (float) std::sin (phase);
                phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
            }
        }

        double rate = 48000.0;
        double phase = 0.0;
        int note = -1;
    };
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new WrapperFloor();
}
