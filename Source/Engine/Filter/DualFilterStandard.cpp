#include "DualFilterStandard.h"

#include "FilterTables.h"
#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"

#include <algorithm>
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
    // A float's bits: twins are told apart bit for bit (+0 and -0 differ, equal NaNs are
    // equal).
    inline uint32_t bitsOf (float x) noexcept
    {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }
}

// The twin voices of one call (see DualFilterKernels.inl), a lane each: the first
// stage's fields one row a field, so that the kernel loads and stores a register's
// state whole instead of gathering it voice by voice from the pairs, and only once a
// call instead of once a sub-block. The pairs' own slots are stale while a call runs;
// every lane goes back to both slots of its voice before anything else reads them: at
// the end of the call, when the voice's stages part, and when it is recovered.
struct DualFilterStandard::TwinLanes
{
    enum Row { bandState, lowState, high, lowOut, bandOut, clipError, g, q, gStep, qStep, numRows };
    using StateFieldOf = float (DualFilterStandard::*)[4];

    static constexpr int maxJobs = 64;                 // pairs of a call taken at a time
    static constexpr int widestRegister = 16;          // lanes
    static constexpr int capacity = 2 * maxJobs + widestRegister;

    alignas (64) float rows[numRows][capacity];
    const float* input[capacity];
    float* output[capacity];
    DualFilterStandard* filter[capacity];
    int voice[capacity];
    int job[capacity];
    bool live[capacity];
    int count = 0;   // lanes taken, live or parted
    int numLive = 0;

    // The pairs that run two stages, with voices that part from their lanes added as
    // the call goes on; pairOf[j] is job j's entry there, or -1.
    const PairJob* jobs = nullptr;
    PairJob pairs[maxJobs];
    int pairOf[maxJobs];
    int numPairs = 0;

    static constexpr StateFieldOf fields[numRows] = { &DualFilterStandard::bandState, &DualFilterStandard::lowState,
                                                     &DualFilterStandard::high, &DualFilterStandard::lowOut,
                                                     &DualFilterStandard::bandOut, &DualFilterStandard::clipError,
                                                     &DualFilterStandard::g, &DualFilterStandard::q,
                                                     &DualFilterStandard::gStep, &DualFilterStandard::qStep };

    void take (int j, int v) noexcept
    {
        const int lane = count++;
        filter[lane] = jobs[j].filter;
        voice[lane] = v;
        job[lane] = j;
        input[lane] = jobs[j].input[v];
        output[lane] = jobs[j].output[v];
        live[lane] = true;
        ++numLive;
        load (lane);
    }

    // The lanes up to the next whole register of the widest form: a stage at rest on
    // the first lane's input, never written anywhere.
    void pad() noexcept
    {
        DualFilterStandard rest;
        rest.resetVoice (0, FilterType::lowPass2Pole);

        for (int lane = count; lane < (count + widestRegister - 1) / widestRegister * widestRegister; ++lane)
        {
            for (int r = 0; r < numRows; ++r)
                rows[r][lane] = (rest.*fields[r])[0];

            filter[lane] = nullptr;
            input[lane] = input[0];
            output[lane] = nullptr;
            live[lane] = false;
        }
    }

    void load (int lane) noexcept
    {
        const int k = 2 * voice[lane];
        for (int r = 0; r < numRows; ++r)
            rows[r][lane] = (filter[lane]->*fields[r])[k];
    }

    void store (int lane) const noexcept
    {
        const int k = 2 * voice[lane];
        for (int r = 0; r < numRows; ++r)
        {
            float* slots = (filter[lane]->*fields[r]) + k;
            slots[0] = slots[1] = rows[r][lane];
        }
    }

    void storeAll() const noexcept
    {
        for (int lane = 0; lane < count; ++lane)
            if (live[lane])
                store (lane);
    }

    // Sub-block i's control words. A voice whose word gives its stages other
    // coefficients leaves its lane for the pairs, with its state; the others take the
    // ramps setStepsTowards would give both their stages.
    void beginSubBlock (int i) noexcept
    {
        const float* const R = FilterTables::dampingValues;

        for (int lane = 0; lane < count; ++lane)
        {
            if (! live[lane])
                continue;

            const int v = voice[lane];
            const uint32_t w = jobs[job[lane]].words[v][i];
            const float* const G = filter[lane]->frequencyTable;
            const float g0 = G[w & 0xff], q0 = R[(w >> 8) & 0xff];

            if ((w & 0xffff) != (w >> 16) && (bitsOf (g0) != bitsOf (G[(w >> 16) & 0xff]) || bitsOf (q0) != bitsOf (R[w >> 24])))
            {
                part (lane);
                continue;
            }

            rows[gStep][lane] = (g0 - rows[g][lane]) / 64.0f;
            rows[qStep][lane] = (q0 - rows[q][lane]) / 64.0f;
        }
    }

    void part (int lane) noexcept
    {
        store (lane);
        live[lane] = false;
        --numLive;

        joinPairs (job[lane], 1 << voice[lane]);
    }

    // Job j's voices in `state` (bit v for voice v) run as a pair from now on; the job
    // gets its entry among the pairs when it has none yet.
    void joinPairs (int j, int state) noexcept
    {
        if (pairOf[j] < 0)
        {
            pairOf[j] = numPairs;
            pairs[numPairs] = jobs[j];
            pairs[numPairs++].pairState = 0;
        }

        pairs[pairOf[j]].pairState |= state;
    }

    // The finiteness test of stateIsFinite on both (equal) stages of every lane, in its
    // order, and the same recovery. Row by row, so that the sums run across the lanes.
    void recoverBroken (int position, int numSamples) noexcept
    {
        alignas (64) float t[capacity];

        for (int lane = 0; lane < count; ++lane)
            t[lane] = rows[0][lane];

        for (int r = 1; r < numRows; ++r)
            for (int lane = 0; lane < count; ++lane)
                t[lane] += rows[r][lane];

        for (int lane = 0; lane < count; ++lane)
        {
            const float sum = (0.0f + t[lane]) + t[lane];

            if (live[lane] && ! std::isfinite (sum))
            {
                store (lane);
                filter[lane]->recoverVoice (voice[lane], output[lane] + position, numSamples);
                load (lane);
            }
        }
    }
};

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

    // x clamped to [-limit, limit] (every clip of the stage); NaN passes through.
    inline float clampMagnitude (float x, float limit) noexcept
    {
        return clampTo (x, -limit, limit);
    }

    // The portable form: four plain floats per register, one pair.
    namespace portableKernel
    {
        using Lanes = ScalarLanes;
        using Mask = ScalarLaneMask;

        #include "DualFilterKernels.inl"
    }
}

// The wide forms: one pair per register of four lanes (SSE2), two of eight (AVX2),
// four of sixteen (AVX-512).
#define TVX_KERNEL_BODY "Engine/Filter/DualFilterKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
    using ScalarStage = portableKernel::Stage<float>;

    // Longest run of one kernel call: a control sub-block.
    constexpr int maxRun = 64;

    // How many registers step together: enough independent chains to keep the vector
    // units busy while each chain waits on its own latency. With four lanes, four
    // pairs leave the units half idle and beyond eight the spilled state costs more
    // than the overlap gains; with eight lanes, four registers step the same eight
    // pairs. With sixteen lanes, two registers leave the units waiting on the chain
    // again, and five or six gain nothing over four: the extra state only spills. Four
    // also split a full bank's sixty-four pairs into whole groups.
    constexpr int registersAtOnce = 8;
    constexpr int wideRegistersAtOnce = 4;
    constexpr int widestRegistersAtOnce = 4;

    // The twin kernel has no second stage's output to select, and with eight lanes it
    // steps a full bank's twins about a sixth faster in eight registers than in four
    // (twelve or sixteen are slower again); the sixteen-lane form stays fastest at four
    // and the four-lane ones at eight, as for the pairs.
    constexpr int wideTwinRegistersAtOnce = 8;

    inline bool isFilterType (int type) noexcept
    {
        return type >= 0 && type < FilterType::passThrough;
    }

    void runJobsOfLevel (const DualFilterStandard::PairJob* jobs, int numJobs, int offset, int numSamples, int type, float* scratch) noexcept
    {
        KernelLevel::choose (portableKernel::runJobs<registersAtOnce>, sse2Form::runJobs<registersAtOnce>,
                             avx2Form::runJobs<wideRegistersAtOnce>, avx512Form::runJobs<widestRegistersAtOnce>)
            (jobs, numJobs, offset, numSamples, type, scratch);
    }

    // The same for twin lanes: a register holds as many voices as it holds stages in
    // the pair kernel.
    void runTwinLanesOfLevel (DualFilterStandard::TwinLanes& twins, int offset, int numSamples, int type, float* scratch) noexcept
    {
        KernelLevel::choose (portableKernel::runTwinLanes<registersAtOnce>, sse2Form::runTwinLanes<registersAtOnce>,
                             avx2Form::runTwinLanes<wideTwinRegistersAtOnce>, avx512Form::runTwinLanes<widestRegistersAtOnce>)
            (twins, offset, numSamples, type, scratch);
    }

    // The parallel types whose two stages give the same output, where a voice's stages
    // can be twins.
    inline bool hasTwinStages (int type) noexcept
    {
        return type == FilterType::lowPass2Pole || type == FilterType::bandPass2Pole || type == FilterType::highPass2Pole;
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
    }

    if (hasTwinStages (type))
    {
        for (int first = 0; first < numJobs; first += TwinLanes::maxJobs)
            processWithTwins (jobs + first, std::min (TwinLanes::maxJobs, numJobs - first), carriedCount, newCount, type);
        return;
    }

    runCall (jobs, numJobs, nullptr, carriedCount, newCount, type);
}

void DualFilterStandard::processWithTwins (const PairJob* jobs, int numJobs, int carriedCount, int newCount, int type) noexcept
{
    TwinLanes twins;
    twins.jobs = jobs;

    for (int j = 0; j < numJobs; ++j)
    {
        const PairJob& job = jobs[j];
        int rest = job.pairState;

        for (int v = 0; v < 2; ++v)
        {
            if ((rest & (1 << v)) != 0 && job.filter->stagesAreTwins (v))
            {
                twins.take (j, v);
                rest &= ~(1 << v);
            }
        }

        twins.pairOf[j] = -1;

        if (rest != 0)
            twins.joinPairs (j, rest);
    }

    // Without twins the jobs run as they came, uncopied.
    if (twins.count == 0)
        return runCall (jobs, numJobs, nullptr, carriedCount, newCount, type);

    twins.pad();
    runCall (twins.pairs, twins.numPairs, &twins, carriedCount, newCount, type);
    twins.storeAll();
}

void DualFilterStandard::runCall (const PairJob* jobs, int numJobs, TwinLanes* twins, int carriedCount, int newCount, int type) noexcept
{
    int position = 0;

    if (carriedCount > 0)
    {
        runSamples (jobs, numJobs, twins, 0, carriedCount, type);
        position = carriedCount;
    }

    for (int remaining = newCount, i = 0; remaining > 0; ++i)
    {
        // Voices that part from their lanes join the pairs first, so that they take
        // their ramps below.
        if (twins != nullptr)
        {
            twins->beginSubBlock (i);
            numJobs = twins->numPairs;
        }

        for (int j = 0; j < numJobs; ++j)
            for (int v = 0; v < 2; ++v)
                if ((jobs[j].pairState & (1 << v)) != 0)
                    jobs[j].filter->setStepsTowards (v, jobs[j].words[v][i]);

        const int n = remaining < 64 ? remaining : 64;
        runSamples (jobs, numJobs, twins, position, n, type);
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

void DualFilterStandard::runSamples (const PairJob* jobs, int numJobs, TwinLanes* twins, int offset, int numSamples, int type) noexcept
{
    float scratch[maxRun];

    for (int done = 0; done < numSamples;)
    {
        const int n = numSamples - done < maxRun ? numSamples - done : maxRun;
        const int position = offset + done;

        if (numJobs > 0)
            runJobsOfLevel (jobs, numJobs, position, n, type, scratch);

        if (twins != nullptr && twins->numLive > 0)
            runTwinLanesOfLevel (*twins, position, n, type, scratch);

        for (int j = 0; j < numJobs; ++j)
            for (int v = 0; v < 2; ++v)
                if ((jobs[j].pairState & (1 << v)) != 0 && ! jobs[j].filter->stateIsFinite (v))
                    jobs[j].filter->recoverVoice (v, jobs[j].output[v] + position, n);

        if (twins != nullptr)
            twins->recoverBroken (position, n);

        done += n;
    }
}

bool DualFilterStandard::stagesAreTwins (int v) const noexcept
{
    // Bit for bit, so that NaNs of equal bits count as equal (they compute the same)
    // and 0 and -0 do not (they can give different signs downstream). The ramps come
    // first: with a separation they differ from the first sub-block on, and the test
    // stops there.
    const int k = 2 * v;
    auto same = [k] (const float (&field)[4]) { return bitsOf (field[k]) == bitsOf (field[k + 1]); };

    return same (gStep) && same (qStep) && same (g) && same (q) && same (bandState) && same (lowState)
        && same (high) && same (lowOut) && same (bandOut) && same (clipError);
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
