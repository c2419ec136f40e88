#include "DualFilterStandard.h"

#include "FilterTables.h"
#include "FloatLanes.h"

#include <cmath>
#include <cstring>

#if defined (__GNUC__) || defined (__clang__)
 #define TVX_FILTER_INLINE inline __attribute__ ((always_inline))
#elif defined (_MSC_VER)
 #define TVX_FILTER_INLINE __forceinline
#else
 #define TVX_FILTER_INLINE inline
#endif

namespace
{
    // NaN passes through unchanged, so that a broken state stays visible to the
    // finiteness check instead of being hidden inside the clip range.
    inline float clampTo (float x, float lo, float hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    inline float floorAt (float x, float lo) noexcept
    {
        return x < lo ? lo : x;
    }

    // A working copy of one stage (T = float), or of the four stages of a pair side by
    // side (T = FloatLanes, lane k = 2 x voice + stage), so that the per-sample loop
    // runs in registers.
    template <typename T>
    struct Stage
    {
        T bandState, lowState, high, lowOut, bandOut, clipError, g, q;

        // The stage's equations, written once for the scalar and the lane-wise form so
        // that both compute the same numbers.
        TVX_FILTER_INLINE void step (T x) noexcept
        {
            using F = DualFilterStandard;

            // Only the bandpass beyond the threshold feeds back: small signals see a
            // plain state-variable filter, loud ones are pulled back into range.
            const T d = bandOut - clipError;
            const T excess = d - clampTo (d, -F::feedbackThreshold, F::feedbackThreshold);
            const T fb = F::feedbackGain * excess;

            lowState = clampTo (lowState + g * bandOut, -F::lowClamp, F::lowClamp);
            lowOut = floorAt (lowState - F::lowOffset, F::lowFloor);

            const T h = x - fb - q * (bandOut - F::feedbackScale * fb) - lowOut;
            high = clampTo (h, -F::highClamp, F::highClamp);
            clipError = high - h;

            bandState = clampTo (bandState + g * high, -F::bandClamp, F::bandClamp);
            bandOut = floorAt (bandState - F::bandOffset, F::bandFloor);
        }
    };

    using ScalarStage = Stage<float>;
    using PairStages = Stage<FloatLanes>;

    PairStages loadStages (const DualFilterStandard& f) noexcept
    {
        PairStages s;
        s.bandState = FloatLanes::load (f.bandState);
        s.lowState  = FloatLanes::load (f.lowState);
        s.high      = FloatLanes::load (f.high);
        s.lowOut    = FloatLanes::load (f.lowOut);
        s.bandOut   = FloatLanes::load (f.bandOut);
        s.clipError = FloatLanes::load (f.clipError);
        s.g         = FloatLanes::load (f.g);
        s.q         = FloatLanes::load (f.q);
        return s;
    }

    // Lane by lane: a where the mask is set, b elsewhere.
    PairStages mergeStages (LaneMask mask, const PairStages& a, const PairStages& b) noexcept
    {
        PairStages s;
        s.bandState = select (mask, a.bandState, b.bandState);
        s.lowState  = select (mask, a.lowState,  b.lowState);
        s.high      = select (mask, a.high,      b.high);
        s.lowOut    = select (mask, a.lowOut,    b.lowOut);
        s.bandOut   = select (mask, a.bandOut,   b.bandOut);
        s.clipError = select (mask, a.clipError, b.clipError);
        s.g         = select (mask, a.g,         b.g);
        s.q         = select (mask, a.q,         b.q);
        return s;
    }

    // Writes back the lanes of the voices that ran; the others keep their state.
    void storeStages (const PairStages& s, DualFilterStandard& f, int pairState) noexcept
    {
        const PairStages old = loadStages (f);
        const PairStages merged = mergeStages (LaneMask::of ((pairState & 1) != 0, (pairState & 1) != 0,
                                                             (pairState & 2) != 0, (pairState & 2) != 0),
                                               s, old);
        merged.bandState.store (f.bandState);
        merged.lowState.store (f.lowState);
        merged.high.store (f.high);
        merged.lowOut.store (f.lowOut);
        merged.bandOut.store (f.bandOut);
        merged.clipError.store (f.clipError);
        merged.g.store (f.g);
        merged.q.store (f.q);
    }

    enum Output { low, band, highOut };

    template <int which, typename T>
    inline T outputOf (const Stage<T>& s) noexcept
    {
        return which == low ? s.lowOut : (which == band ? s.bandOut : s.high);
    }

    inline LaneMask firstStageLanes() noexcept { return LaneMask::of (true, false, true, false); }

    // Lanes 0 and 2 give the first stages' output, lanes 1 and 3 the second stages'.
    template <int out0, int out1>
    inline FloatLanes outputsOf (const PairStages& s) noexcept
    {
        if (out0 == out1)
            return outputOf<out0> (s);

        return select (firstStageLanes(), outputOf<out0> (s), outputOf<out1> (s));
    }

    // The pairs of one kernel run: their stages, ramps and signals.
    template <int P>
    struct PairGroup
    {
        PairStages s[(size_t) P];
        FloatLanes gStep[(size_t) P], qStep[(size_t) P];
        const float* in[(size_t) P][2];
        float* out[(size_t) P][2];
    };

    // Both steps of every stage of the group for one sample; x holds the stages' inputs.
    // Returns, per pair, the sum of each stage's two outputs.
    template <int out0, int out1, int P>
    TVX_FILTER_INLINE void stepGroup (PairGroup<P>& grp, const FloatLanes (&x)[(size_t) P], FloatLanes (&sums)[(size_t) P]) noexcept
    {
        FloatLanes first[(size_t) P];

        for (int p = 0; p < P; ++p)
        {
            grp.s[p].g = grp.s[p].g + grp.gStep[p];
            grp.s[p].q = grp.s[p].q + grp.qStep[p];
        }

        // The pairs' chains are independent: stepping them in turn lets their latencies
        // overlap.
        for (int p = 0; p < P; ++p)
        {
            grp.s[p].step (x[p]);
            first[p] = outputsOf<out0, out1> (grp.s[p]);
        }

        for (int p = 0; p < P; ++p)
        {
            grp.s[p].step (x[p]);
            sums[p] = first[p] + outputsOf<out0, out1> (grp.s[p]);
        }
    }

    // The second stage filters the input side by side with the first; the voice's output
    // is the sum of all four outputs.
    template <int out0, int out1, int P>
    void runParallel (PairGroup<P>& grp, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            FloatLanes x[(size_t) P], sums[(size_t) P];

            for (int p = 0; p < P; ++p)
                x[p] = FloatLanes::pairs (grp.in[p][0][i], grp.in[p][1][i]);

            stepGroup<out0, out1> (grp, x, sums);

            for (int p = 0; p < P; ++p)
            {
                const FloatLanes both = sums[p] + sums[p].swapNeighbours();
                grp.out[p][0][i] = both.template get<0>();
                grp.out[p][1][i] = both.template get<2>();
            }
        }
    }

    // The second stage filters half the sum of the first stage's outputs. It runs one
    // sample behind the first, so that all four stages of a pair step together: the
    // first call steps only the first stages, the last one only the second stages.
    template <int out0, int out1, int P>
    void runSerial (PairGroup<P>& grp, int numSamples) noexcept
    {
        const LaneMask firstStages = firstStageLanes();
        const FloatLanes scale = FloatLanes::of (0.5f, 2.0f, 0.5f, 2.0f);

        FloatLanes x[(size_t) P], sums[(size_t) P], carried[(size_t) P];
        PairStages saved[(size_t) P];

        for (int p = 0; p < P; ++p)
        {
            saved[p] = grp.s[p];
            x[p] = FloatLanes::pairs (grp.in[p][0][0], grp.in[p][1][0]);
        }

        stepGroup<out0, out1> (grp, x, sums);

        for (int p = 0; p < P; ++p)
        {
            grp.s[p] = mergeStages (firstStages, grp.s[p], saved[p]);
            carried[p] = sums[p] * scale;
        }

        for (int i = 1; i < numSamples; ++i)
        {
            for (int p = 0; p < P; ++p)
                x[p] = select (firstStages, FloatLanes::pairs (grp.in[p][0][i], grp.in[p][1][i]),
                               carried[p].evenLanesUp());

            stepGroup<out0, out1> (grp, x, sums);

            for (int p = 0; p < P; ++p)
            {
                carried[p] = sums[p] * scale;
                grp.out[p][0][i - 1] = carried[p].template get<1>();
                grp.out[p][1][i - 1] = carried[p].template get<3>();
            }
        }

        for (int p = 0; p < P; ++p)
        {
            saved[p] = grp.s[p];
            x[p] = carried[p].evenLanesUp();
        }

        stepGroup<out0, out1> (grp, x, sums);

        for (int p = 0; p < P; ++p)
        {
            grp.s[p] = mergeStages (firstStages, saved[p], grp.s[p]);
            const FloatLanes last = sums[p] * scale;
            grp.out[p][0][numSamples - 1] = last.template get<1>();
            grp.out[p][1][numSamples - 1] = last.template get<3>();
        }
    }

    template <int P>
    void runKernel (PairGroup<P>& grp, int numSamples, int type) noexcept
    {
        switch (type)
        {
            case FilterType::lowPass:          runSerial<low,     low>       (grp, numSamples); break;
            case FilterType::bandPass:         runSerial<highOut, low>       (grp, numSamples); break;
            case FilterType::highPass:         runSerial<highOut, highOut>   (grp, numSamples); break;
            case FilterType::lowPass2Pole:     runParallel<low,     low>     (grp, numSamples); break;
            case FilterType::bandPass2Pole:    runParallel<band,    band>    (grp, numSamples); break;
            case FilterType::highPass2Pole:    runParallel<highOut, highOut> (grp, numSamples); break;
            case FilterType::lowPassBandPass:  runParallel<low,     band>    (grp, numSamples); break;
            case FilterType::lowPassHighPass:  runParallel<low,     highOut> (grp, numSamples); break;
            case FilterType::bandPassHighPass: runParallel<band,    highOut> (grp, numSamples); break;
            default: break;
        }
    }

    // Longest run of one kernel call: a control sub-block.
    constexpr int maxRun = 64;

    // Runs numSamples samples from offset for P jobs. A voice that is not selected runs on
    // its neighbour's input into scratch, and its lanes are not written back.
    template <int P>
    void runGroup (const DualFilterStandard::PairJob* jobs, int offset, int numSamples, int type, float* scratch) noexcept
    {
        PairGroup<P> grp;

        for (int p = 0; p < P; ++p)
        {
            const auto& job = jobs[p];
            const DualFilterStandard& f = *job.filter;
            grp.s[p] = loadStages (f);
            grp.gStep[p] = FloatLanes::load (f.gStep);
            grp.qStep[p] = FloatLanes::load (f.qStep);

            const int live = (job.pairState & 1) != 0 ? 0 : 1;

            for (int v = 0; v < 2; ++v)
            {
                const bool on = (job.pairState & (1 << v)) != 0;
                grp.in[p][v] = (on ? job.input[v] : job.input[live]) + offset;
                grp.out[p][v] = on ? job.output[v] + offset : scratch;
            }
        }

        runKernel (grp, numSamples, type);

        for (int p = 0; p < P; ++p)
            storeStages (grp.s[p], *jobs[p].filter, jobs[p].pairState);
    }

    // How many pairs step together: enough independent chains to keep the vector units
    // busy while each chain waits on its own latency. Four pairs leave the units half
    // idle; beyond eight the spilled state costs more than the overlap gains.
    constexpr int pairsAtOnce = 8;

    // runGroup<numPairs> for a count known only at run time, 1 to P.
    template <int P>
    void runGroupOf (int numPairs, const DualFilterStandard::PairJob* jobs, int offset, int numSamples,
                     int type, float* scratch) noexcept
    {
        if constexpr (P > 1)
            if (numPairs < P)
                return runGroupOf<P - 1> (numPairs, jobs, offset, numSamples, type, scratch);

        runGroup<P> (jobs, offset, numSamples, type, scratch);
    }

    inline bool isFilterType (int type) noexcept
    {
        return type >= 0 && type < FilterType::passThrough;
    }
}

void DualFilterStandard::resetPair (int type) noexcept
{
    resetVoice (0, type);
    resetVoice (1, type);
}

void DualFilterStandard::resetVoice (int voice, int type) noexcept
{
    // The second stage of the serial types is fed half the sum of two stage-0
    // outputs; its integrators start one offset higher.
    const float s = FilterType::isSerial (type) ? 2.0f : 1.0f;

    for (int stageIndex = 0; stageIndex < 2; ++stageIndex)
    {
        const int k = 2 * voice + stageIndex;
        bandState[k] = stageIndex == 0 ? bandOffset : s * bandOffset;
        lowState[k] = stageIndex == 0 ? lowOffset : s * lowOffset;
        high[k] = lowOut[k] = bandOut[k] = clipError[k] = 0.0f;
        g[k] = q[k] = gStep[k] = qStep[k] = 0.0f;
    }
}

void DualFilterStandard::stage (float x, int voice, int stageIndex) noexcept
{
    const int k = 2 * voice + stageIndex;
    ScalarStage s { bandState[k], lowState[k], high[k], lowOut[k], bandOut[k], clipError[k], g[k], q[k] };
    s.step (x);
    bandState[k] = s.bandState;
    lowState[k]  = s.lowState;
    high[k]      = s.high;
    lowOut[k]    = s.lowOut;
    bandOut[k]   = s.bandOut;
    clipError[k] = s.clipError;
}

void DualFilterStandard::process (const FilterIO* io, const uint32_t* const* controlWords, int pairState,
                                  int inputOffset, int carriedCount, int newCount, int type) noexcept
{
    PairJob job { this, { nullptr, nullptr }, { nullptr, nullptr }, { nullptr, nullptr }, pairState & 3 };

    for (int v = 0; v < 2; ++v)
    {
        if ((job.pairState & (1 << v)) == 0)
            continue;

        job.input[v] = io[v].input - inputOffset;
        job.output[v] = io[v].output - inputOffset;
        job.words[v] = controlWords[v];
    }

    if (job.pairState != 0)
        processPairs (&job, 1, carriedCount, newCount, type);
}

void DualFilterStandard::processPairs (const PairJob* jobs, int numJobs, int carriedCount, int newCount, int type) noexcept
{
    if (! isFilterType (type))
    {
        const int total = carriedCount + newCount;

        if (total > 0)
            for (int j = 0; j < numJobs; ++j)
                for (int v = 0; v < 2; ++v)
                    if ((jobs[j].pairState & (1 << v)) != 0)
                        std::memmove (jobs[j].output[v], jobs[j].input[v], sizeof (float) * (size_t) total);

        return;
    }

    const float* const R = FilterTables::dampingValues;
    int position = 0;

    if (carriedCount > 0)
    {
        for (int j = 0; j < numJobs; ++j)
        {
            auto& f = *jobs[j].filter;
            const float* const G = f.frequencyTable;

            for (int v = 0; v < 2; ++v)
            {
                if ((jobs[j].pairState & (1 << v)) == 0 || (f.inactiveVoices & (1 << v)) == 0)
                    continue;

                // A voice that was idle: ramp up from zero so that the coefficients sit
                // on the table values when the carried samples end.
                const uint32_t w = jobs[j].words[v][0];
                f.gStep[2 * v]     = G[w & 0xff] / 64.0f;
                f.qStep[2 * v]     = R[(w >> 8) & 0xff] / 64.0f;
                f.gStep[2 * v + 1] = G[(w >> 16) & 0xff] / 64.0f;
                f.qStep[2 * v + 1] = R[w >> 24] / 64.0f;

                const float lead = (float) (64 - carriedCount);

                for (int k = 2 * v; k < 2 * v + 2; ++k)
                {
                    f.g[k] = lead * f.gStep[k];
                    f.q[k] = lead * f.qStep[k];
                }
            }
        }

        runSamples (jobs, numJobs, 0, carriedCount, type);
        position = carriedCount;
    }

    for (int remaining = newCount, i = 0; remaining > 0; ++i)
    {
        for (int j = 0; j < numJobs; ++j)
            for (int v = 0; v < 2; ++v)
                if ((jobs[j].pairState & (1 << v)) != 0)
                    jobs[j].filter->setStepsTowards (v, jobs[j].words[v][i]);

        const int n = remaining < 64 ? remaining : 64;
        runSamples (jobs, numJobs, position, n, type);
        position += n;
        remaining -= n;
    }
}

void DualFilterStandard::setStepsTowards (int v, uint32_t w) noexcept
{
    const float* const G = frequencyTable;
    const float* const R = FilterTables::dampingValues;
    const int k0 = 2 * v, k1 = 2 * v + 1;

    gStep[k0] = (G[w & 0xff] - g[k0]) / 64.0f;
    qStep[k0] = (R[(w >> 8) & 0xff] - q[k0]) / 64.0f;
    gStep[k1] = (G[(w >> 16) & 0xff] - g[k1]) / 64.0f;
    qStep[k1] = (R[w >> 24] - q[k1]) / 64.0f;
}

void DualFilterStandard::runSamples (const PairJob* jobs, int numJobs, int offset, int numSamples, int type) noexcept
{
    float scratch[maxRun];

    for (int done = 0; done < numSamples;)
    {
        const int n = numSamples - done < maxRun ? numSamples - done : maxRun;
        const int position = offset + done;

        for (int j = 0; j < numJobs;)
        {
            const int left = numJobs - j;

            const int p = left < pairsAtOnce ? left : pairsAtOnce;
            runGroupOf<pairsAtOnce> (p, jobs + j, position, n, type, scratch);
            j += p;
        }

        for (int j = 0; j < numJobs; ++j)
            for (int v = 0; v < 2; ++v)
                if ((jobs[j].pairState & (1 << v)) != 0 && ! jobs[j].filter->stateIsFinite (v))
                    jobs[j].filter->recoverVoice (v, jobs[j].output[v] + position, n);

        done += n;
    }
}
bool DualFilterStandard::stateIsFinite (int v) const noexcept
{
    // Every state is clipped to a few units, so their sum overflows only when one of
    // them is already infinite or NaN.
    float sum = 0.0f;

    for (int k = 2 * v; k < 2 * v + 2; ++k)
        sum += bandState[k] + lowState[k] + high[k] + lowOut[k] + bandOut[k] + clipError[k]
             + g[k] + q[k] + gStep[k] + qStep[k];

    return std::isfinite (sum);
}

void DualFilterStandard::recoverVoice (int v, float* out, int numSamples) noexcept
{
    // A non-finite input (or anything else) broke the voice's stages: start them
    // afresh and silence the span rather than let NaN reach the mix. The coefficient
    // ramp survives when it is still sound, so the cutoff does not sweep up from zero.
    float coefficients[8];
    bool coefficientsFinite = true;

    for (int i = 0; i < 2; ++i)
    {
        const int k = 2 * v + i;
        coefficients[4 * i + 0] = g[k];
        coefficients[4 * i + 1] = q[k];
        coefficients[4 * i + 2] = gStep[k];
        coefficients[4 * i + 3] = qStep[k];

        for (int c = 0; c < 4; ++c)
            coefficientsFinite = coefficientsFinite && std::isfinite (coefficients[4 * i + c]);
    }

    // Back to rest; a serial reset would leave the second stage ringing.
    resetVoice (v, FilterType::lowPass2Pole);

    if (coefficientsFinite)
    {
        for (int i = 0; i < 2; ++i)
        {
            const int k = 2 * v + i;
            g[k]     = coefficients[4 * i + 0];
            q[k]     = coefficients[4 * i + 1];
            gStep[k] = coefficients[4 * i + 2];
            qStep[k] = coefficients[4 * i + 3];
        }
    }

    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
}
