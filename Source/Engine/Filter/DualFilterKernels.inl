// The filter stages' kernel, written once over a lane type and included once per
// kernel form (see KernelLevel): through KernelForms.inl for the wide forms, and in the
// portable form's own namespace on ScalarLanes. Each form is compiled for its own
// instruction set and none of its functions is shared with another form.
//
// The including namespace provides Lanes and Mask, a lane type and its mask with the
// groups of four of FloatLanes (pair w of a register is group w, W pairs a register),
// clampMagnitude, floorAt, select, +, -, * and the members swapNeighbours and
// evenLanesUp. The adapters (LaneAdapters.inl) move the pairs' state and samples in and
// out of lanes over them:
//   loadLanes (p), storeLanes (x, p)       W pointers to four floats each
//   repeated (a, b, c, d)                  { a, b, c, d } in every pair
//   pairMask (states)    lanes 0, 1 of pair w where bit 0 of states[w] is set, lanes
//                        2, 3 where bit 1 is
//   firstStageMask()     lanes 0 and 2 of every pair
//   loadInputs (in, i)   { in[2w][i], in[2w][i], in[2w+1][i], in[2w+1][i] } per pair
//   storeOutputs<lane> (x, out, i)   out[2w][i] = lane `lane` of pair w, out[2w+1][i]
//                                    = lane `lane` + 2
//   expandInputs (in, n, x)          x[i] = loadInputs (in, i) for i < n
//   collectOutputs<lane> (y, out, n) storeOutputs<lane> (y[i], out, i) for i < n
// The last two move a whole run at once, so that a form turns its voices' samples into
// lanes (and back) four samples at a time instead of one by one.
// No include guard: it is meant to be included more than once.

#include "LaneAdapters.inl"

// Lane by lane: whether x lies within [-limit, limit], or at or above lo; NaN does
// neither. allLanes: whether every lane of the mask is set.
TVX_FILTER_INLINE Mask withinMagnitude (Lanes x, float limit) noexcept { return Lanes (limit) >= magnitude (x); }
TVX_FILTER_INLINE Mask atLeast (Lanes x, float lo) noexcept { return x >= Lanes (lo); }
TVX_FILTER_INLINE bool allLanes (Mask m) noexcept { return m.bits() == (1 << Lanes::width) - 1; }

// A working copy of one stage (T = float), or of the stages of W pairs side by side
// (T = Lanes), so that the per-sample loop runs in registers.
template <typename T>
struct Stage
{
    T bandState, lowState, high, lowOut, bandOut, clipError, g, q;

    // The stage's equations, written once for the scalar and the lane-wise forms so
    // that all compute the same numbers.
    TVX_FILTER_INLINE void step (T x) noexcept
    {
        using F = DualFilterStandard;

        // Only the bandpass beyond the threshold feeds back: small signals see a
        // plain state-variable filter, loud ones are pulled back into range.
        //
        // Every clip is symmetric about zero, which the sixteen-lane form does in one
        // instruction instead of two on the stage's serial chain (clampMagnitude). That
        // clip lets NaN out as its limit where the others pass it, but the broken state
        // still reaches the finiteness check as NaN: the clip error is the clipped
        // minus the unclipped highpass, NaN whenever that is, and from it the feedback
        // and the next highpass are NaN again, so once a stage has seen a NaN its clip
        // error stays NaN to the end of the run, and the run is silenced as in every
        // other form.
        const T d = bandOut - clipError;
        const T excess = d - clampMagnitude (d, F::feedbackThreshold);
        const T fb = F::feedbackGain * excess;

        lowState = clampMagnitude (lowState + g * bandOut, F::lowClamp);
        lowOut = floorAt (lowState - F::lowOffset, F::lowFloor);

        const T h = x - fb - q * (bandOut - F::feedbackScale * fb) - lowOut;
        high = clampMagnitude (h, F::highClamp);
        clipError = high - h;

        bandState = clampMagnitude (bandState + g * high, F::bandClamp);
        bandOut = floorAt (bandState - F::bandOffset, F::bandFloor);
    }

    // The same step, taken first as if no clamp or floor acted, and without the
    // feedback where no lane's bandpass is beyond its threshold: on every lane where
    // none acts, each returns its input and the clip error is +0, and without feedback
    // x - (+0) and bandOut - (+0) give back x and bandOut, so the shorter equations
    // below give step()'s numbers bit for bit. Where a clamp or floor would act (or a
    // value is not finite) the step is taken again in full. A lone register of voices
    // waits on its chain from one step to the next and on nothing else; a processor
    // that predicts the two tests runs the next step on the short chain (less than
    // half as long without feedback) while the tests are still being checked.
    TVX_FILTER_INLINE void stepPredicted (T x) noexcept
    {
        using F = DualFilterStandard;

        const T d = bandOut - clipError;
        const T lowSum = lowState + g * bandOut;
        const T lowOutNext = lowSum - F::lowOffset;
        T h;

        if (allLanes (withinMagnitude (d, F::feedbackThreshold)))
        {
            h = (x - q * bandOut) - lowOutNext;
        }
        else
        {
            const T excess = d - clampMagnitude (d, F::feedbackThreshold);
            const T fb = F::feedbackGain * excess;
            h = x - fb - q * (bandOut - F::feedbackScale * fb) - lowOutNext;
        }

        const T bandSum = bandState + g * h;
        const T bandOutNext = bandSum - F::bandOffset;

        if (allLanes (withinMagnitude (lowSum, F::lowClamp) & atLeast (lowOutNext, F::lowFloor) & withinMagnitude (h, F::highClamp)
                      & withinMagnitude (bandSum, F::bandClamp) & atLeast (bandOutNext, F::bandFloor)))
        {
            lowState = lowSum;
            lowOut = lowOutNext;
            high = h;
            clipError = T (0.0f);
            bandState = bandSum;
            bandOut = bandOutNext;
            return;
        }

        step (x);
    }
};

using PairStages = Stage<Lanes>;
using StateField = float (DualFilterStandard::*)[4];

// W filters' copies of one state field; a missing filter (null) reads zeros.
TVX_FILTER_INLINE Lanes loadField (DualFilterStandard* const* f, StateField field) noexcept
{
    alignas (16) static const float zeros[4] {};
    const float* p[W];
    for (int w = 0; w < W; ++w)
        p[w] = f[w] != nullptr ? (f[w]->*field) : zeros;
    return loadLanes (p);
}

TVX_FILTER_INLINE void storeField (Lanes x, DualFilterStandard* const* f, StateField field, float* spare) noexcept
{
    float* p[W];
    for (int w = 0; w < W; ++w)
        p[w] = f[w] != nullptr ? (f[w]->*field) : spare;
    storeLanes (x, p);
}

TVX_FILTER_INLINE PairStages loadStages (DualFilterStandard* const* f) noexcept
{
    PairStages s;
    s.bandState = loadField (f, &DualFilterStandard::bandState);
    s.lowState  = loadField (f, &DualFilterStandard::lowState);
    s.high      = loadField (f, &DualFilterStandard::high);
    s.lowOut    = loadField (f, &DualFilterStandard::lowOut);
    s.bandOut   = loadField (f, &DualFilterStandard::bandOut);
    s.clipError = loadField (f, &DualFilterStandard::clipError);
    s.g         = loadField (f, &DualFilterStandard::g);
    s.q         = loadField (f, &DualFilterStandard::q);
    return s;
}

// Lane by lane: a where the mask is set, b elsewhere.
TVX_FILTER_INLINE PairStages mergeStages (Mask mask, const PairStages& a, const PairStages& b) noexcept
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
TVX_FILTER_INLINE void storeStages (const PairStages& s, DualFilterStandard* const* f, const int* states) noexcept
{
    alignas (16) float spare[4];
    const PairStages merged = mergeStages (pairMask (states), s, loadStages (f));
    storeField (merged.bandState, f, &DualFilterStandard::bandState, spare);
    storeField (merged.lowState,  f, &DualFilterStandard::lowState,  spare);
    storeField (merged.high,      f, &DualFilterStandard::high,      spare);
    storeField (merged.lowOut,    f, &DualFilterStandard::lowOut,    spare);
    storeField (merged.bandOut,   f, &DualFilterStandard::bandOut,   spare);
    storeField (merged.clipError, f, &DualFilterStandard::clipError, spare);
    storeField (merged.g,         f, &DualFilterStandard::g,         spare);
    storeField (merged.q,         f, &DualFilterStandard::q,         spare);
}

enum Output { low, band, highOut };

template <int which, typename T>
TVX_FILTER_INLINE T outputOf (const Stage<T>& s) noexcept
{
    return which == low ? s.lowOut : (which == band ? s.bandOut : s.high);
}

// Lanes 0 and 2 of a pair give the first stages' output, lanes 1 and 3 the second
// stages'.
template <int out0, int out1>
TVX_FILTER_INLINE Lanes outputsOf (const PairStages& s) noexcept
{
    if (out0 == out1)
        return outputOf<out0> (s);

    return select (firstStageMask(), outputOf<out0> (s), outputOf<out1> (s));
}

// Longest run of one kernel call (a control sub-block).
constexpr int longestRun = 64;

// The registers of one kernel run: their stages, ramps and signals, and the run's
// inputs and outputs in lanes.
template <int P>
struct PairGroup
{
    PairStages s[(size_t) P];
    Lanes gStep[(size_t) P], qStep[(size_t) P];
    const float* in[(size_t) P][2 * W];
    float* out[(size_t) P][2 * W];
    Lanes x[(size_t) P][(size_t) longestRun];
    Lanes y[(size_t) P][(size_t) longestRun];
};

// Up to this many voices in a lone register take the predicted step (stepPredicted):
// they have nothing to overlap their chain with. Several registers keep the vector
// units busy with each other's chains, and more voices in one register miss the
// prediction more often (any lane's feedback or clamp takes the whole register off
// it), where the tests and the steps taken again only add work.
constexpr int mostPredictedVoices = 4;

template <bool predicted>
TVX_FILTER_INLINE void stepStage (PairStages& s, Lanes x) noexcept
{
    if constexpr (predicted)
        s.stepPredicted (x);
    else
        s.step (x);
}

// Both steps of every stage of the group for one sample; x holds the stages' inputs.
// Returns, per register, the sum of each stage's two outputs.
template <int out0, int out1, bool predicted, int P>
TVX_FILTER_INLINE void stepGroup (PairGroup<P>& grp, const Lanes (&x)[(size_t) P], Lanes (&sums)[(size_t) P]) noexcept
{
    Lanes first[(size_t) P];

    for (int p = 0; p < P; ++p)
    {
        grp.s[p].g = grp.s[p].g + grp.gStep[p];
        grp.s[p].q = grp.s[p].q + grp.qStep[p];
    }

    // The registers' chains are independent: stepping them in turn lets their
    // latencies overlap.
    for (int p = 0; p < P; ++p)
    {
        stepStage<predicted> (grp.s[p], x[p]);
        first[p] = outputsOf<out0, out1> (grp.s[p]);
    }

    for (int p = 0; p < P; ++p)
    {
        stepStage<predicted> (grp.s[p], x[p]);
        sums[p] = first[p] + outputsOf<out0, out1> (grp.s[p]);
    }
}

// The second stage filters the input side by side with the first; the voice's output
// is the sum of all four outputs.
template <int out0, int out1, bool predicted, int P>
void runParallel (PairGroup<P>& grp, int numSamples) noexcept
{
    for (int p = 0; p < P; ++p)
        expandInputs (grp.in[p], numSamples, grp.x[p]);

    for (int i = 0; i < numSamples; ++i)
    {
        Lanes x[(size_t) P], sums[(size_t) P];

        for (int p = 0; p < P; ++p)
            x[p] = grp.x[p][i];

        stepGroup<out0, out1, predicted> (grp, x, sums);

        for (int p = 0; p < P; ++p)
            grp.y[p][i] = sums[p] + sums[p].swapNeighbours();
    }

    for (int p = 0; p < P; ++p)
        collectOutputs<0> (grp.y[p], grp.out[p], numSamples);
}

// The second stage filters half the sum of the first stage's outputs. It runs one
// sample behind the first, so that all four stages of a pair step together: the
// first call steps only the first stages, the last one only the second stages.
template <int out0, int out1, bool predicted, int P>
void runSerial (PairGroup<P>& grp, int numSamples) noexcept
{
    const Mask firstStages = firstStageMask();
    const Lanes scale = repeated (0.5f, 2.0f, 0.5f, 2.0f);

    Lanes x[(size_t) P], sums[(size_t) P], carried[(size_t) P];
    PairStages saved[(size_t) P];

    for (int p = 0; p < P; ++p)
    {
        expandInputs (grp.in[p], numSamples, grp.x[p]);
        saved[p] = grp.s[p];
        x[p] = grp.x[p][0];
    }

    stepGroup<out0, out1, predicted> (grp, x, sums);

    for (int p = 0; p < P; ++p)
    {
        grp.s[p] = mergeStages (firstStages, grp.s[p], saved[p]);
        carried[p] = sums[p] * scale;
    }

    for (int i = 1; i < numSamples; ++i)
    {
        for (int p = 0; p < P; ++p)
            x[p] = select (firstStages, grp.x[p][i], carried[p].evenLanesUp());

        stepGroup<out0, out1, predicted> (grp, x, sums);

        for (int p = 0; p < P; ++p)
        {
            carried[p] = sums[p] * scale;
            grp.y[p][i - 1] = carried[p];
        }
    }

    for (int p = 0; p < P; ++p)
    {
        saved[p] = grp.s[p];
        x[p] = carried[p].evenLanesUp();
    }

    stepGroup<out0, out1, predicted> (grp, x, sums);

    for (int p = 0; p < P; ++p)
    {
        grp.s[p] = mergeStages (firstStages, saved[p], grp.s[p]);
        grp.y[p][numSamples - 1] = sums[p] * scale;
        collectOutputs<1> (grp.y[p], grp.out[p], numSamples);
    }
}

template <bool predicted, int P>
void runKernel (PairGroup<P>& grp, int numSamples, int type) noexcept
{
    switch (type)
    {
        case FilterType::lowPass:          runSerial<low,     low,     predicted> (grp, numSamples); break;
        case FilterType::bandPass:         runSerial<highOut, low,     predicted> (grp, numSamples); break;
        case FilterType::highPass:         runSerial<highOut, highOut, predicted> (grp, numSamples); break;
        case FilterType::lowPass2Pole:     runParallel<low,     low,     predicted> (grp, numSamples); break;
        case FilterType::bandPass2Pole:    runParallel<band,    band,    predicted> (grp, numSamples); break;
        case FilterType::highPass2Pole:    runParallel<highOut, highOut, predicted> (grp, numSamples); break;
        case FilterType::lowPassBandPass:  runParallel<low,     band,    predicted> (grp, numSamples); break;
        case FilterType::lowPassHighPass:  runParallel<low,     highOut, predicted> (grp, numSamples); break;
        case FilterType::bandPassHighPass: runParallel<band,    highOut, predicted> (grp, numSamples); break;
        default: break;
    }
}

// Runs numSamples samples from offset for `count` jobs (at most P x W) in P registers.
// A voice that is not selected runs on its neighbour's input into scratch, and its
// lanes are not written back; so does a register half that has no job.
template <int P>
void runGroup (const DualFilterStandard::PairJob* jobs, int count, int offset, int numSamples, int type, float* scratch) noexcept
{
    PairGroup<P> grp;
    DualFilterStandard* filters[(size_t) P][W];
    int states[(size_t) P][W];

    for (int p = 0; p < P; ++p)
    {
        for (int w = 0; w < W; ++w)
        {
            const int j = p * W + w;
            const bool present = j < count;
            const auto& job = jobs[present ? j : p * W];
            filters[p][w] = present ? job.filter : nullptr;
            states[p][w] = present ? job.pairState : 0;

            const int live = (job.pairState & 1) != 0 ? 0 : 1;

            for (int v = 0; v < 2; ++v)
            {
                const bool on = present && (job.pairState & (1 << v)) != 0;
                grp.in[p][2 * w + v] = (on ? job.input[v] : job.input[live]) + offset;
                grp.out[p][2 * w + v] = on ? job.output[v] + offset : scratch;
            }
        }

        grp.s[p] = loadStages (filters[p]);
        grp.gStep[p] = loadField (filters[p], &DualFilterStandard::gStep);
        grp.qStep[p] = loadField (filters[p], &DualFilterStandard::qStep);
    }

    if (P == 1 && 2 * count <= mostPredictedVoices)
        runKernel<P == 1> (grp, numSamples, type);
    else
        runKernel<false> (grp, numSamples, type);

    for (int p = 0; p < P; ++p)
        storeStages (grp.s[p], filters[p], states[p]);
}

// runGroup<registers> for a count known only at run time: `count` jobs in
// 1 to P registers.
template <int P>
void runGroupOf (int count, const DualFilterStandard::PairJob* jobs, int offset, int numSamples, int type, float* scratch) noexcept
{
    if constexpr (P > 1)
        if (count <= (P - 1) * W)
            return runGroupOf<P - 1> (count, jobs, offset, numSamples, type, scratch);

    runGroup<P> (jobs, count, offset, numSamples, type, scratch);
}

// Runs every job over numSamples (at most one sub-block) from offset, pairsAtOnce
// registers at a time.
template <int pairsAtOnce>
void runJobs (const DualFilterStandard::PairJob* jobs, int numJobs, int offset, int numSamples, int type, float* scratch) noexcept
{
    constexpr int perRun = pairsAtOnce * W;

    for (int j = 0; j < numJobs;)
    {
        const int left = numJobs - j;
        const int n = left < perRun ? left : perRun;
        runGroupOf<pairsAtOnce> (n, jobs + j, offset, numSamples, type, scratch);
        j += n;
    }
}

// --- one stage per voice ---------------------------------------------------------
// Under a parallel type that takes the same output of both stages, a voice whose two
// stages hold bit-equal state and coefficients would step both on the same input
// through the same operations: the second stage only repeats the first. Such a voice
// (a twin) steps one stage and takes its sum twice, (a + b) + (a + b), which is what
// the pair kernel computes for it bit for bit; when its state goes back to the pair,
// both stage slots get it, so that they stay equal. Here every lane is a voice: a
// register holds 4 x W of them.
//
// The twin voices of a call keep their state in rows, one a field, lane l of a row
// the voice of lane l (DualFilterStandard::TwinLanes), from the first sub-block of
// the call to its end: a register's state is one load and one store a field.
//
// The including namespace provides, beside the adapters above:
//   expandVoices (in, n, x)      x[i] lane l = in[l][i] for i < n, l < 4 x W
//   collectVoices (y, out, n)    the reverse: out[l][i] = lane l of y[i]
//   loadRow (p), storeRow (x, p) 4 x W consecutive floats

constexpr int V = 4 * W;

template <int P>
struct TwinGroup
{
    Stage<Lanes> s[(size_t) P];
    Lanes gStep[(size_t) P], qStep[(size_t) P];
    const float* in[(size_t) P][V];
    float* out[(size_t) P][V];
    Lanes x[(size_t) P][(size_t) longestRun];
    Lanes y[(size_t) P][(size_t) longestRun];
};

template <int out, bool predicted, int P>
void runTwins (TwinGroup<P>& grp, int numSamples) noexcept
{
    for (int p = 0; p < P; ++p)
        expandVoices (grp.in[p], numSamples, grp.x[p]);

    for (int i = 0; i < numSamples; ++i)
    {
        Lanes first[(size_t) P];

        for (int p = 0; p < P; ++p)
        {
            grp.s[p].g = grp.s[p].g + grp.gStep[p];
            grp.s[p].q = grp.s[p].q + grp.qStep[p];
        }

        for (int p = 0; p < P; ++p)
        {
            stepStage<predicted> (grp.s[p], grp.x[p][i]);
            first[p] = outputOf<out> (grp.s[p]);
        }

        for (int p = 0; p < P; ++p)
        {
            stepStage<predicted> (grp.s[p], grp.x[p][i]);
            const Lanes sum = first[p] + outputOf<out> (grp.s[p]);
            grp.y[p][i] = sum + sum;
        }
    }

    for (int p = 0; p < P; ++p)
        collectVoices (grp.y[p], grp.out[p], numSamples);
}

// runTwins for a twin type; false for any other type, where nothing ran.
template <bool predicted, int P>
bool runTwinsOfType (TwinGroup<P>& grp, int numSamples, int type) noexcept
{
    switch (type)
    {
        case FilterType::lowPass2Pole:  runTwins<low,     predicted> (grp, numSamples); return true;
        case FilterType::bandPass2Pole: runTwins<band,    predicted> (grp, numSamples); return true;
        case FilterType::highPass2Pole: runTwins<highOut, predicted> (grp, numSamples); return true;
        default: return false;
    }
}

// Runs numSamples samples from offset for P registers of twin lanes from `first` on:
// their state comes from the lanes' rows and goes back there, one load and one store
// per field and register. A lane whose voice has parted, or that only fills the last
// register, writes into scratch.
template <int P>
void runTwinLaneGroup (DualFilterStandard::TwinLanes& t, int first, int offset, int numSamples, int type, float* scratch) noexcept
{
    using T = DualFilterStandard::TwinLanes;
    TwinGroup<P> grp;

    for (int p = 0; p < P; ++p)
    {
        const int base = first + p * V;

        for (int l = 0; l < V; ++l)
        {
            const int lane = base + l;
            grp.in[p][l] = t.input[lane] + offset;
            grp.out[p][l] = t.live[lane] ? t.output[lane] + offset : scratch;
        }

        auto& s = grp.s[p];
        s.bandState = loadRow (t.rows[T::bandState] + base);
        s.lowState  = loadRow (t.rows[T::lowState] + base);
        s.high      = loadRow (t.rows[T::high] + base);
        s.lowOut    = loadRow (t.rows[T::lowOut] + base);
        s.bandOut   = loadRow (t.rows[T::bandOut] + base);
        s.clipError = loadRow (t.rows[T::clipError] + base);
        s.g         = loadRow (t.rows[T::g] + base);
        s.q         = loadRow (t.rows[T::q] + base);
        grp.gStep[p] = loadRow (t.rows[T::gStep] + base);
        grp.qStep[p] = loadRow (t.rows[T::qStep] + base);
    }

    const bool ran = P == 1 && t.count - first <= mostPredictedVoices ? runTwinsOfType<P == 1> (grp, numSamples, type)
                                                                     : runTwinsOfType<false> (grp, numSamples, type);
    if (! ran)
        return;

    for (int p = 0; p < P; ++p)
    {
        const int base = first + p * V;
        const auto& s = grp.s[p];
        storeRow (s.bandState, t.rows[T::bandState] + base);
        storeRow (s.lowState,  t.rows[T::lowState] + base);
        storeRow (s.high,      t.rows[T::high] + base);
        storeRow (s.lowOut,    t.rows[T::lowOut] + base);
        storeRow (s.bandOut,   t.rows[T::bandOut] + base);
        storeRow (s.clipError, t.rows[T::clipError] + base);
        storeRow (s.g,         t.rows[T::g] + base);
        storeRow (s.q,         t.rows[T::q] + base);
    }
}

template <int P>
void runTwinLaneGroupOf (int registers, DualFilterStandard::TwinLanes& t, int first, int offset, int numSamples, int type, float* scratch) noexcept
{
    if constexpr (P > 1)
        if (registers <= P - 1)
            return runTwinLaneGroupOf<P - 1> (registers, t, first, offset, numSamples, type, scratch);

    runTwinLaneGroup<P> (t, first, offset, numSamples, type, scratch);
}

// Runs every twin lane over numSamples (at most one sub-block) from offset,
// registersAtOnce registers at a time. The lanes past the count up to the next
// multiple of V hold a stage at rest.
template <int registersAtOnce>
void runTwinLanes (DualFilterStandard::TwinLanes& t, int offset, int numSamples, int type, float* scratch) noexcept
{
    const int registers = (t.count + V - 1) / V;

    for (int r = 0; r < registers;)
    {
        const int left = registers - r;
        const int n = left < registersAtOnce ? left : registersAtOnce;
        runTwinLaneGroupOf<registersAtOnce> (n, t, r * V, offset, numSamples, type, scratch);
        r += n;
    }
}
