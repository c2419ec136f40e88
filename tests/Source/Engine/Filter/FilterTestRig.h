#pragma once

// A stand-in for the voice engine around the filter bank: it feeds engine-rate signals
// into the voices' input buffers, writes their control words, keeps the carry between
// host blocks exactly as the engine does, and collects the filtered samples.

#include "Engine/Filter/DualFilterStandard.h"
#include "Engine/Filter/FilterBank.h"
#include "Engine/Filter/FilterTables.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace filtertest
{

// The stage's clip limits and the largest output a pair can produce (four stage
// outputs summed, or two doubled).
constexpr float integratorLimit = 1.77376f;
constexpr float highLimit = 1.72876f;
constexpr float outputLimit = 4.0f * 1.8182f;

struct TypeChange
{
    int subBlock; // counted from the start of the render
    int type;
};

class FilterRig
{
public:
    explicit FilterRig (double hostRate = 48000.0, int maxBlockSize = 512)
        : rate (hostRate), maxSubBlocks ((maxBlockSize + 31) >> 5)
    {
        bank.setSampleRate (hostRate);
        bank.prepare (maxSubBlocks);

        inputs.assign ((size_t) FilterBank::numVoices,
                       std::vector<float> ((size_t) ((maxSubBlocks + 1) * 64), 0.0f));

        for (int v = 0; v < FilterBank::numVoices; ++v)
            bank.setInput (v, inputs[(size_t) v].data() + 64);
    }

    // Puts every pair at rest: no transient from the start-up offsets.
    void restAllPairs()
    {
        for (int j = 0; j < FilterBank::numPairs; ++j)
            bank.getFilter (j).resetPair (FilterType::lowPass2Pole);
    }

    void setActive (int voice, bool on)
    {
        auto& byte = active[voice >> 3];
        const auto bit = (uint8_t) (1u << (voice & 7));
        byte = (uint8_t) (on ? (byte | bit) : (byte & ~bit));
    }

    DualFilterStandard& filterOf (int voice) { return static_cast<DualFilterStandard&> (bank.getFilter (voice / 2)); }

    // Renders host blocks of the given sizes (cycled) until `numEngineSamples` engine
    // samples have come out. `source (voice, t)` is the mixer output at engine sample t,
    // `word (voice, subBlock)` the control word; `changes` are FilterType events. The
    // output of every listed voice is returned, engine sample by engine sample.
    std::vector<std::vector<float>> render (const std::vector<int>& voices, int numEngineSamples,
                                            const std::function<float (int, int64_t)>& source,
                                            const std::function<uint32_t (int, int64_t)>& word,
                                            const std::vector<int>& blockSizes = { 32 },
                                            const std::vector<TypeChange>& changes = {},
                                            const std::function<void()>& afterBlock = {})
    {
        std::vector<std::vector<float>> out (voices.size());
        size_t blockIndex = 0;

        while ((int) out[0].size() < numEngineSamples)
        {
            const int n = blockSizes[blockIndex++ % blockSizes.size()];
            const int X = carry;
            const int subBlocks = (n - (X >> 1) + 31) >> 5;

            bank.clearTypeSegments();

            for (const auto& c : changes)
                if (c.subBlock >= firstSubBlock && c.subBlock < firstSubBlock + subBlocks)
                    bank.changeType (c.type, (int) (c.subBlock - firstSubBlock));

            bank.closeTypeSegments (subBlocks);

            for (int v : voices)
            {
                float* in = inputs[(size_t) v].data() + 64;

                for (int i = -X; i < subBlocks * 64; ++i)
                    in[i] = source (v, generated + i);

                uint32_t* words = bank.getControlWords (v);

                for (int j = 0; j < subBlocks; ++j)
                    words[j] = word (v, firstSubBlock + j);
            }

            bank.process (active, X, 2 * n);

            for (size_t k = 0; k < voices.size(); ++k)
            {
                const float* o = bank.getOutput (voices[k]);
                out[k].insert (out[k].end(), o - X, o - X + 2 * n);
            }

            const int remaining = X - 2 * n;
            carry = remaining >= 0 ? remaining : remaining + 64 * subBlocks;
            generated += 64 * subBlocks;
            firstSubBlock += subBlocks;

            if (afterBlock)
                afterBlock();
        }

        for (auto& o : out)
            o.resize ((size_t) numEngineSamples);

        return out;
    }

    double rate;
    int maxSubBlocks;
    FilterBank bank;
    std::vector<std::vector<float>> inputs;
    uint8_t active[16] {};
    int carry = 0;
    int64_t generated = 0;     // engine samples placed in the input buffers so far
    int64_t firstSubBlock = 0; // sub-blocks rendered so far
};

// What each type feeds and sums: stage-0 output, stage-1 output ('L'ow, 'B'and,
// 'H'igh), and whether stage 1 filters stage 0 (serial) or the input (parallel).
struct Selection { char stage0; char stage1; bool serial; };

inline const Selection selections[9] = {
    { 'L', 'L', true },  { 'H', 'L', true },  { 'H', 'H', true },
    { 'L', 'L', false }, { 'B', 'B', false }, { 'H', 'H', false },
    { 'L', 'B', false }, { 'L', 'H', false }, { 'B', 'H', false },
};

inline float outputOf (const DualFilterStandard& f, int k, char which)
{
    return which == 'L' ? f.lowOut[k] : (which == 'B' ? f.bandOut[k] : f.high[k]);
}

// One voice filtered sample by sample as a continuous stream, without blocks,
// carries or segments: the coefficients ramp over each 64-sample sub-block, and
// each engine sample runs both stages twice.
class ReferenceVoice
{
public:
    explicit ReferenceVoice (const float* coefficients) : G (coefficients)
    {
        f.resetVoice (0, FilterType::lowPass2Pole); // the bank starts every stage at rest
    }

    float sample (int64_t t, float x, int type, uint32_t w)
    {
        if (type == FilterType::passThrough)
            return x;

        const float* R = FilterTables::dampingValues;

        if (t % 64 == 0)
        {
            f.gStep[0] = (G[w & 0xff] - f.g[0]) / 64.0f;
            f.qStep[0] = (R[(w >> 8) & 0xff] - f.q[0]) / 64.0f;
            f.gStep[1] = (G[(w >> 16) & 0xff] - f.g[1]) / 64.0f;
            f.qStep[1] = (R[w >> 24] - f.q[1]) / 64.0f;
        }

        const auto& sel = selections[type];

        f.g[0] += f.gStep[0];
        f.q[0] += f.qStep[0];
        f.stage (x, 0, 0);
        const float a = outputOf (f, 0, sel.stage0);
        f.stage (x, 0, 0);
        const float b = outputOf (f, 0, sel.stage0);

        f.g[1] += f.gStep[1];
        f.q[1] += f.qStep[1];

        const float y = sel.serial ? (a + b) * 0.5f : x;
        f.stage (y, 0, 1);
        const float c = outputOf (f, 1, sel.stage1);
        f.stage (y, 0, 1);
        const float d = outputOf (f, 1, sel.stage1);

        return sel.serial ? (c + d) * 2.0f : (c + d) + (a + b);
    }

    DualFilterStandard f;

private:
    const float* G;
};

inline float noise (int voice, int64_t t, float amplitude)
{
    // Deterministic white noise per voice and sample.
    uint32_t h = (uint32_t) t * 2654435761u ^ (uint32_t) (voice + 1) * 40503u;
    h ^= h >> 15; h *= 2246822519u; h ^= h >> 13; h *= 3266489917u; h ^= h >> 16;
    return amplitude * ((float) (h & 0xffffff) / 8388608.0f - 1.0f);
}

// Cutoffs and resonance move every sub-block, so the coefficient ramps matter.
inline uint32_t movingWord (int voice, int64_t subBlock)
{
    const int low = (int) ((subBlock * 7 + voice * 13) % 256);
    const int high = (int) ((subBlock * 3 + 40) % 256);
    const int resonance = (int) ((subBlock * 11 + voice) % 256);
    return FilterBank::packControlWord (low, high, resonance);
}

// Steady-state gain of one voice at a sine frequency: the pair starts at rest and the
// level is read after the transient has died away.
inline double measureGain (int type, uint32_t word, double hz, double hostRate = 48000.0,
                           double amplitude = 0.005)
{
    FilterRig rig (hostRate, 32);
    rig.restAllPairs();
    rig.setActive (0, true);

    const double engineRate = 2.0 * hostRate;
    const double period = engineRate / hz;
    const int settle = 24000;
    const int window = (int) (std::ceil (std::max (8192.0, 8.0 * period) / period) * period);

    auto out = rig.render ({ 0 }, settle + window,
                           [&] (int, int64_t t) { return (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) t / engineRate)); },
                           [&] (int, int64_t) { return word; },
                           { 32 }, { { 0, type } });

    double sum = 0.0;
    for (int i = settle; i < settle + window; ++i)
        sum += (double) out[0][(size_t) i] * (double) out[0][(size_t) i];

    return std::sqrt (sum / window) / (amplitude / std::sqrt (2.0));
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }

} // namespace filtertest
