// The oscillator mixer gives the same bits in every kernel form: each wider form
// must do the portable form's products and sums, in its order, for every sample of
// every run, whatever the run's length and wherever it starts.

#include "Engine/Voice/OscillatorMixer.h"
#include "../Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    constexpr int capacity = 4;
    constexpr int voices = OscillatorMixer::numVoices;
    constexpr int length = (capacity + 1) * OscillatorMixer::subBlockLength; // carry room, then the block

    enum class Signal { ramps, denormals, mixed };

    // One mixer fed from buffers of its own; every voice reads the same inputs.
    struct MixerRig
    {
        OscillatorMixer mixer;
        std::array<VoiceBufferPointers, voices> records {};
        std::vector<float> a = std::vector<float> (length), b = std::vector<float> (length), z = std::vector<float> (length);

        explicit MixerRig (Signal kind)
        {
            const float tiny = std::numeric_limits<float>::denorm_min();
            for (int s = 0; s < length; ++s)
            {
                const float ramp = (float) (s % 37) / 18.0f - 1.0f;
                switch (kind)
                {
                    case Signal::ramps:
                        a[(size_t) s] = ramp;
                        b[(size_t) s] = 1.0f - 2.0f * ramp;
                        z[(size_t) s] = (float) (s % 11) * 0.3f - 1.5f;
                        break;
                    case Signal::denormals:
                        a[(size_t) s] = tiny * (float) (s % 29 - 14);
                        b[(size_t) s] = 1.0e-20f * (float) (s % 7 + 1);
                        z[(size_t) s] = (s & 1) != 0 ? -tiny : 3.0e-38f;
                        break;
                    case Signal::mixed:
                        a[(size_t) s] = std::sin (0.37f * (float) s) * 3.0f;
                        b[(size_t) s] = (s % 5) == 0 ? -0.0f : std::cos (0.11f * (float) s);
                        z[(size_t) s] = (s % 3) == 0 ? 1.0e-39f : ramp * 1.0e3f;
                        break;
                }
            }

            mixer.allocate (capacity);
            const int carryRoom = OscillatorMixer::subBlockLength;
            for (auto& r : records)
            {
                r.output1 = a.data() + carryRoom;
                r.output2 = b.data() + carryRoom;
                r.noiseOutput = z.data() + carryRoom;
            }
            mixer.exchangeBufferPointers (records.data());

            // Gains per voice and sub-block, some of them zero or denormal.
            for (int v = 0; v < voices; ++v)
                for (int i = 0; i < capacity; ++i)
                {
                    const float x = (float) ((v * 7 + i * 3) % 13) / 12.0f;
                    records[(size_t) v].osc1Gain[i] = 1.0f - x;
                    records[(size_t) v].osc2Gain[i] = x * 0.75f;
                    records[(size_t) v].noiseGain[i] = (i == 2 ? tiny : x * x);
                    records[(size_t) v].ringGain[i] = (v & 1) != 0 ? 0.0f : 0.5f - x;
                }
        }

        // The mixed span of one voice, with the output's earlier contents poisoned so
        // that a sample left unwritten shows.
        std::vector<float> mix (int voice, int whole, int carry, int first, int tail)
        {
            float* out = mixer.getOutput (voice) - carry;
            const int span = first + whole * OscillatorMixer::subBlockLength + tail;
            for (int s = 0; s < span + 16; ++s)
                out[s] = 12345.0f;
            mixer.mix (voice, whole, carry, first, tail);
            return std::vector<float> (out, out + span + 16);
        }
    };

    bool sameBits (const std::vector<float>& x, const std::vector<float>& y, size_t& first)
    {
        for (first = 0; first < x.size(); ++first)
            if (std::memcmp (&x[first], &y[first], sizeof (float)) != 0)
                return false;
        return x.size() == y.size();
    }
}

TEST (OscillatorMixer, EveryKernelFormMixesThePortableBits)
{
    // Whole sub-blocks, carries and tails of every residue the wide forms treat apart.
    struct Span { int whole, carry, first, tail; };
    const Span spans[] = {
        { 0, 0, 0, 1 }, { 1, 0, 0, 0 }, { 2, 17, 17, 5 }, { 3, 63, 63, 63 },
        { 0, 9, 3, 15 }, { 1, 33, 31, 8 }, { 2, 1, 1, 16 }, { 3, 40, 40, 31 },
    };

    for (const auto kind : { Signal::ramps, Signal::denormals, Signal::mixed })
    {
        for (const auto level : kerneltest::availableLevels())
        {
            // Both rigs take the same calls: the gains a span ends with open the next.
            MixerRig portable (kind), rig (kind);
            for (const auto& s : spans)
            {
                const int voice = (s.whole * 31 + s.tail) % voices;
                std::vector<float> expected;
                {
                    const kerneltest::ScopedLevel use (KernelLevel::portable);
                    expected = portable.mix (voice, s.whole, s.carry, s.first, s.tail);
                }
                const kerneltest::ScopedLevel use (level);
                const auto actual = rig.mix (voice, s.whole, s.carry, s.first, s.tail);

                size_t at = 0;
                EXPECT_TRUE (sameBits (actual, expected, at))
                    << KernelLevel::name (level) << ", signal " << (int) kind << ", span " << s.whole << "/" << s.carry
                    << "/" << s.first << "/" << s.tail << ": sample " << at << " is " << actual[at] << ", not " << expected[at];
                EXPECT_EQ (rig.mixer.getLastGains (voice).osc1, portable.mixer.getLastGains (voice).osc1);
            }
        }
    }
}
