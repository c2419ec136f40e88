#include "DualFilterStandard.h"

#include "FilterTables.h"
#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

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

    // The portable form: four plain floats per register.
    namespace portableKernel
    {
        using Lanes = ScalarLanes;
        using Mask = ScalarLaneMask;

        inline void expandFour (const float* a, const float* b, Lanes* x) noexcept
        {
            for (int t = 0; t < 4; ++t)
                x[t] = Lanes::pairs (a[t], b[t]);
        }

        template <int lane>
        inline void collectFour (const Lanes* y, float* a, float* b) noexcept
        {
            for (int t = 0; t < 4; ++t)
            {
                a[t] = y[t].template get<lane>();
                b[t] = y[t].template get<lane + 2>();
            }
        }

        #include "FourLaneAdapters.inl"

        #include "DualFilterKernels.inl"
    }

   #if TVX_FLOAT_LANES_SSE2
    // The SSE2 form: one pair per register.
    namespace sse2Kernel
    {
        using Lanes = FloatLanes;
        using Mask = LaneMask;

        // { a[t], a[t], b[t], b[t] } for four samples t.
        inline void expandFour (const float* a, const float* b, Lanes* x) noexcept
        {
            const __m128 va = _mm_loadu_ps (a), vb = _mm_loadu_ps (b);
            const __m128 early = _mm_unpacklo_ps (va, vb), late = _mm_unpackhi_ps (va, vb);
            x[0] = _mm_unpacklo_ps (early, early);
            x[1] = _mm_unpackhi_ps (early, early);
            x[2] = _mm_unpacklo_ps (late, late);
            x[3] = _mm_unpackhi_ps (late, late);
        }

        // Lane `lane` of four samples to a, lane `lane` + 2 to b.
        template <int lane>
        inline void collectFour (const Lanes* y, float* a, float* b) noexcept
        {
            const __m128 first = _mm_shuffle_ps (y[0].v, y[1].v, _MM_SHUFFLE (lane + 2, lane, lane + 2, lane));
            const __m128 second = _mm_shuffle_ps (y[2].v, y[3].v, _MM_SHUFFLE (lane + 2, lane, lane + 2, lane));
            _mm_storeu_ps (a, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (b, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        #include "FourLaneAdapters.inl"

        #include "DualFilterKernels.inl"
    }
   #endif
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
#include "Engine/Kernels/Avx2Lanes.h"
namespace
{
    // The AVX2 form: two pairs per register, each in one 128-bit half, every
    // operation the SSE2 form's instruction on eight lanes.
    namespace avx2Kernel
    {
        constexpr int W = 2;

        using Lanes = avx2Lanes::Lanes;
        using Mask = avx2Lanes::Mask;

        inline Lanes loadLanes (const float* const* p) noexcept
        {
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p[0])), _mm_loadu_ps (p[1]), 1);
        }

        inline void storeLanes (Lanes x, float* const* p) noexcept
        {
            _mm_storeu_ps (p[0], _mm256_castps256_ps128 (x.v));
            _mm_storeu_ps (p[1], _mm256_extractf128_ps (x.v, 1));
        }

        inline Lanes repeated (float a, float b, float c, float d) noexcept { return _mm256_setr_ps (a, b, c, d, a, b, c, d); }

        inline Lanes loadRow (const float* p) noexcept { return _mm256_loadu_ps (p); }
        inline void storeRow (Lanes x, float* p) noexcept { _mm256_storeu_ps (p, x.v); }

        inline Mask maskOf (bool l0, bool l1, bool l2, bool l3, bool l4, bool l5, bool l6, bool l7) noexcept
        {
            return { _mm256_castsi256_ps (_mm256_setr_epi32 (l0 ? -1 : 0, l1 ? -1 : 0, l2 ? -1 : 0, l3 ? -1 : 0,
                                                             l4 ? -1 : 0, l5 ? -1 : 0, l6 ? -1 : 0, l7 ? -1 : 0)) };
        }

        inline Mask pairMask (const int* states) noexcept
        {
            const bool e0 = (states[0] & 1) != 0, o0 = (states[0] & 2) != 0;
            const bool e1 = (states[1] & 1) != 0, o1 = (states[1] & 2) != 0;
            return maskOf (e0, e0, o0, o0, e1, e1, o1, o1);
        }

        inline Mask firstStageMask() noexcept { return maskOf (true, false, true, false, true, false, true, false); }

        inline Lanes loadInputs (const float* const* in, int i) noexcept
        {
            const float a = in[0][i], b = in[1][i], c = in[2][i], d = in[3][i];
            return _mm256_setr_ps (a, a, b, b, c, c, d, d);
        }

        template <int lane>
        inline float laneOf (__m128 x) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (lane, lane, lane, lane))); }

        template <int lane>
        inline void storeOutputs (Lanes x, float* const* out, int i) noexcept
        {
            const __m128 first = _mm256_castps256_ps128 (x.v), second = _mm256_extractf128_ps (x.v, 1);
            out[0][i] = laneOf<lane> (first);
            out[1][i] = laneOf<lane + 2> (first);
            out[2][i] = laneOf<lane> (second);
            out[3][i] = laneOf<lane + 2> (second);
        }

        // Four voices' samples turned into lanes four samples at a time: one 4 x 4
        // transpose, then each voice's sample copied to its two lanes.
        inline void expandInputs (const float* const* in, int n, Lanes* x) noexcept
        {
            const __m256i twice = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                __m128 r0 = _mm_loadu_ps (in[0] + i), r1 = _mm_loadu_ps (in[1] + i);
                __m128 r2 = _mm_loadu_ps (in[2] + i), r3 = _mm_loadu_ps (in[3] + i);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                x[i]     = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (r0), twice);
                x[i + 1] = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (r1), twice);
                x[i + 2] = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (r2), twice);
                x[i + 3] = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (r3), twice);
            }

            for (; i < n; ++i)
                x[i] = loadInputs (in, i);
        }

        // The reverse: each voice's lane gathered, four samples transposed back.
        template <int lane>
        inline void collectOutputs (const Lanes* y, float* const* out, int n) noexcept
        {
            const __m256i voices = _mm256_setr_epi32 (lane, lane + 2, lane + 4, lane + 6, 0, 0, 0, 0);
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                __m128 r0 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (y[i].v, voices));
                __m128 r1 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (y[i + 1].v, voices));
                __m128 r2 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (y[i + 2].v, voices));
                __m128 r3 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (y[i + 3].v, voices));
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                _mm_storeu_ps (out[0] + i, r0);
                _mm_storeu_ps (out[1] + i, r1);
                _mm_storeu_ps (out[2] + i, r2);
                _mm_storeu_ps (out[3] + i, r3);
            }

            for (; i < n; ++i)
                storeOutputs<lane> (y[i], out, i);
        }

        using avx2Lanes::transposeEachHalf;

        inline __m256 loadHalves (const float* low, const float* high) noexcept
        {
            return avx2Lanes::halves (_mm_loadu_ps (low), _mm_loadu_ps (high));
        }

        inline void storeHalves (__m256 x, float* low, float* high) noexcept
        {
            _mm_storeu_ps (low, _mm256_castps256_ps128 (x));
            _mm_storeu_ps (high, _mm256_extractf128_ps (x, 1));
        }

        // Eight voices a register, lane l voice l: voices r and 4 + r in the halves of
        // row r, four samples each, then a transpose in each half.
        inline void expandVoices (const float* const* in, int n, Lanes* x) noexcept
        {
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                __m256 r0 = loadHalves (in[0] + i, in[4] + i), r1 = loadHalves (in[1] + i, in[5] + i);
                __m256 r2 = loadHalves (in[2] + i, in[6] + i), r3 = loadHalves (in[3] + i, in[7] + i);
                transposeEachHalf (r0, r1, r2, r3);
                x[i] = r0;
                x[i + 1] = r1;
                x[i + 2] = r2;
                x[i + 3] = r3;
            }

            for (; i < n; ++i)
                x[i] = _mm256_setr_ps (in[0][i], in[1][i], in[2][i], in[3][i], in[4][i], in[5][i], in[6][i], in[7][i]);
        }

        inline void collectVoices (const Lanes* y, float* const* out, int n) noexcept
        {
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                __m256 r0 = y[i].v, r1 = y[i + 1].v, r2 = y[i + 2].v, r3 = y[i + 3].v;
                transposeEachHalf (r0, r1, r2, r3);
                storeHalves (r0, out[0] + i, out[4] + i);
                storeHalves (r1, out[1] + i, out[5] + i);
                storeHalves (r2, out[2] + i, out[6] + i);
                storeHalves (r3, out[3] + i, out[7] + i);
            }

            for (; i < n; ++i)
            {
                alignas (32) float lanes[8];
                _mm256_store_ps (lanes, y[i].v);
                for (int l = 0; l < 8; ++l)
                    out[l][i] = lanes[l];
            }
        }

        #include "DualFilterKernels.inl"
    }
}
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
// GCC 12's AVX-512 intrinsics (max, min, extract) start from a deliberately
// undefined register that its own -Wuninitialized then reports at every use.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "Engine/Kernels/Avx512Lanes.h"
namespace
{
    // The AVX-512 form: four pairs per register, each in one 128-bit quarter, every
    // operation the SSE2 form's instruction on sixteen lanes. Lane masks live in mask
    // registers; a masked blend picks the same bits as the SSE2 form's and/andnot/or.
    namespace avx512Kernel
    {
        constexpr int W = 4;

        struct Lanes
        {
            __m512 v;

            Lanes() noexcept = default;
            Lanes (__m512 x) noexcept : v (x) {}
            Lanes (float x) noexcept : v (_mm512_set1_ps (x)) {}

            Lanes evenLanesUp() const noexcept    { return _mm512_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)); }
            Lanes swapNeighbours() const noexcept { return _mm512_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); }
        };

        struct Mask
        {
            __mmask16 m;
        };

        inline Lanes operator+ (Lanes a, Lanes b) noexcept { return _mm512_add_ps (a.v, b.v); }
        inline Lanes operator- (Lanes a, Lanes b) noexcept { return _mm512_sub_ps (a.v, b.v); }
        inline Lanes operator* (Lanes a, Lanes b) noexcept { return _mm512_mul_ps (a.v, b.v); }

        // Operands in the SSE2 form's order, so NaN passes the same way.
        inline Lanes floorAt (Lanes x, float lo) noexcept { return _mm512_max_ps (_mm512_set1_ps (lo), x.v); }

        // A range symmetric about zero (every clip of the stage) is one instruction
        // instead of two on the stage's serial chain: the smaller magnitude of x and
        // hi with x's sign is the clamped value for every x but NaN, which comes out
        // as hi. The broken state still reaches the finiteness check as NaN: the clip
        // error is the clipped minus the unclipped highpass, NaN whenever that is, and
        // from it the feedback and the next highpass are NaN again, so once a stage
        // has seen a NaN its clip error stays NaN to the end of the run, and the run is
        // silenced as in every other form.
       #if defined (__GNUC__) && ! defined (__clang__)
        #pragma GCC diagnostic push
        // Unoptimised builds expand the range instruction as a macro whose all-lanes
        // mask GCC warns about.
        #pragma GCC diagnostic ignored "-Wsign-conversion"
       #endif
        inline Lanes clampTo (Lanes x, float lo, float hi) noexcept
        {
            if (lo == -hi)
                return _mm512_range_ps (x.v, _mm512_set1_ps (hi), 0x02); // minimum magnitude, x's sign

            return _mm512_min_ps (_mm512_set1_ps (hi), _mm512_max_ps (_mm512_set1_ps (lo), x.v));
        }
       #if defined (__GNUC__) && ! defined (__clang__)
        #pragma GCC diagnostic pop
       #endif

        inline Lanes select (Mask mask, Lanes a, Lanes b) noexcept { return _mm512_mask_blend_ps (mask.m, b.v, a.v); }

        inline Lanes loadLanes (const float* const* p) noexcept
        {
            return avx512Lanes::loadQuarters (p[0], p[1], p[2], p[3]);
        }

        inline void storeLanes (Lanes x, float* const* p) noexcept
        {
            avx512Lanes::storeQuarters (x.v, p[0], p[1], p[2], p[3]);
        }

        inline Lanes repeated (float a, float b, float c, float d) noexcept { return avx512Lanes::repeatedQuarter (a, b, c, d); }

        inline Lanes loadRow (const float* p) noexcept { return _mm512_loadu_ps (p); }
        inline void storeRow (Lanes x, float* p) noexcept { _mm512_storeu_ps (p, x.v); }

        // Lanes 0, 1 of quarter w for bit 0 of states[w], lanes 2, 3 for bit 1.
        inline Mask pairMask (const int* states) noexcept
        {
            unsigned bits = 0;
            for (int w = 0; w < W; ++w)
                bits |= ((states[w] & 1) != 0 ? 0x3u : 0u) << (4 * w) | ((states[w] & 2) != 0 ? 0xcu : 0u) << (4 * w);
            return { (__mmask16) bits };
        }

        inline Mask firstStageMask() noexcept { return { (__mmask16) 0x5555 }; }

        inline Lanes loadInputs (const float* const* in, int i) noexcept
        {
            const float a = in[0][i], b = in[1][i], c = in[2][i], d = in[3][i];
            const float e = in[4][i], f = in[5][i], g = in[6][i], h = in[7][i];
            return _mm512_setr_ps (a, a, b, b, c, c, d, d, e, e, f, f, g, g, h, h);
        }

        template <int lane>
        inline void storeOutputs (Lanes x, float* const* out, int i) noexcept
        {
            alignas (64) float lanes[16];
            _mm512_store_ps (lanes, x.v);
            for (int w = 0; w < W; ++w)
            {
                out[2 * w][i] = lanes[4 * w + lane];
                out[2 * w + 1][i] = lanes[4 * w + lane + 2];
            }
        }

        // Eight voices' samples turned into lanes four samples at a time: the even
        // voices' four samples in the quarters of one register, the odd voices' in
        // another, then the SSE2 form's interleave in every quarter at once.
        inline void expandInputs (const float* const* in, int n, Lanes* x) noexcept
        {
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                const __m512 even = avx512Lanes::loadQuarters (in[0] + i, in[2] + i, in[4] + i, in[6] + i);
                const __m512 odd  = avx512Lanes::loadQuarters (in[1] + i, in[3] + i, in[5] + i, in[7] + i);
                const __m512 early = _mm512_unpacklo_ps (even, odd), late = _mm512_unpackhi_ps (even, odd);
                x[i]     = _mm512_unpacklo_ps (early, early);
                x[i + 1] = _mm512_unpackhi_ps (early, early);
                x[i + 2] = _mm512_unpacklo_ps (late, late);
                x[i + 3] = _mm512_unpackhi_ps (late, late);
            }

            for (; i < n; ++i)
                x[i] = loadInputs (in, i);
        }

        // The reverse: in every quarter, the SSE2 form's gather of four samples, then
        // the quarters stored to their voices.
        template <int lane>
        inline void collectOutputs (const Lanes* y, float* const* out, int n) noexcept
        {
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                const __m512 first = _mm512_shuffle_ps (y[i].v, y[i + 1].v, _MM_SHUFFLE (lane + 2, lane, lane + 2, lane));
                const __m512 second = _mm512_shuffle_ps (y[i + 2].v, y[i + 3].v, _MM_SHUFFLE (lane + 2, lane, lane + 2, lane));
                avx512Lanes::storeQuarters (_mm512_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)),
                                            out[0] + i, out[2] + i, out[4] + i, out[6] + i);
                avx512Lanes::storeQuarters (_mm512_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)),
                                            out[1] + i, out[3] + i, out[5] + i, out[7] + i);
            }

            for (; i < n; ++i)
                storeOutputs<lane> (y[i], out, i);
        }

        // Sixteen voices a register, lane l voice l: voices r, 4 + r, 8 + r and 12 + r
        // in the quarters of row r, four samples each, then a transpose in each quarter.
        inline void expandVoices (const float* const* in, int n, Lanes* x) noexcept
        {
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                __m512 r0 = avx512Lanes::loadQuarters (in[0] + i, in[4] + i, in[8] + i, in[12] + i);
                __m512 r1 = avx512Lanes::loadQuarters (in[1] + i, in[5] + i, in[9] + i, in[13] + i);
                __m512 r2 = avx512Lanes::loadQuarters (in[2] + i, in[6] + i, in[10] + i, in[14] + i);
                __m512 r3 = avx512Lanes::loadQuarters (in[3] + i, in[7] + i, in[11] + i, in[15] + i);
                avx512Lanes::transposeEachQuarter (r0, r1, r2, r3);
                x[i] = r0;
                x[i + 1] = r1;
                x[i + 2] = r2;
                x[i + 3] = r3;
            }

            for (; i < n; ++i)
            {
                alignas (64) float lanes[16];
                for (int l = 0; l < 16; ++l)
                    lanes[l] = in[l][i];
                x[i] = _mm512_load_ps (lanes);
            }
        }

        inline void collectVoices (const Lanes* y, float* const* out, int n) noexcept
        {
            int i = 0;

            for (; i + 4 <= n; i += 4)
            {
                __m512 r0 = y[i].v, r1 = y[i + 1].v, r2 = y[i + 2].v, r3 = y[i + 3].v;
                avx512Lanes::transposeEachQuarter (r0, r1, r2, r3);
                avx512Lanes::storeQuarters (r0, out[0] + i, out[4] + i, out[8] + i, out[12] + i);
                avx512Lanes::storeQuarters (r1, out[1] + i, out[5] + i, out[9] + i, out[13] + i);
                avx512Lanes::storeQuarters (r2, out[2] + i, out[6] + i, out[10] + i, out[14] + i);
                avx512Lanes::storeQuarters (r3, out[3] + i, out[7] + i, out[11] + i, out[15] + i);
            }

            for (; i < n; ++i)
            {
                alignas (64) float lanes[16];
                _mm512_store_ps (lanes, y[i].v);
                for (int l = 0; l < 16; ++l)
                    out[l][i] = lanes[l];
            }
        }

        #include "DualFilterKernels.inl"
    }
}
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic pop
#endif
TVX_KERNELS_AVX512_END
#endif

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
        const auto level = KernelLevel::current();

       #if TVX_KERNELS_AVX512
        if (level >= KernelLevel::avx512)
            return avx512Kernel::runJobs<widestRegistersAtOnce> (jobs, numJobs, offset, numSamples, type, scratch);
       #endif
       #if TVX_KERNELS_AVX2
        if (level >= KernelLevel::avx2)
            return avx2Kernel::runJobs<wideRegistersAtOnce> (jobs, numJobs, offset, numSamples, type, scratch);
       #endif
       #if TVX_FLOAT_LANES_SSE2
        if (level != KernelLevel::portable)
            return sse2Kernel::runJobs<registersAtOnce> (jobs, numJobs, offset, numSamples, type, scratch);
       #endif
        (void) level;
        portableKernel::runJobs<registersAtOnce> (jobs, numJobs, offset, numSamples, type, scratch);
    }

    // The same for twin lanes: a register holds as many voices as it holds stages in
    // the pair kernel.
    void runTwinLanesOfLevel (DualFilterStandard::TwinLanes& twins, int offset, int numSamples, int type, float* scratch) noexcept
    {
        const auto level = KernelLevel::current();

       #if TVX_KERNELS_AVX512
        if (level >= KernelLevel::avx512)
            return avx512Kernel::runTwinLanes<widestRegistersAtOnce> (twins, offset, numSamples, type, scratch);
       #endif
       #if TVX_KERNELS_AVX2
        if (level >= KernelLevel::avx2)
            return avx2Kernel::runTwinLanes<wideTwinRegistersAtOnce> (twins, offset, numSamples, type, scratch);
       #endif
       #if TVX_FLOAT_LANES_SSE2
        if (level != KernelLevel::portable)
            return sse2Kernel::runTwinLanes<registersAtOnce> (twins, offset, numSamples, type, scratch);
       #endif
        (void) level;
        portableKernel::runTwinLanes<registersAtOnce> (twins, offset, numSamples, type, scratch);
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
