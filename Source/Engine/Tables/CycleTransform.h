#pragma once

// The inverse transform that turns a frame's spectrum back into its 256-sample
// cycle on the audio thread. It gives what the framework's order-8 real inverse
// transform gives (the same 1/256 scaling, the imaginary parts of bins 0 and 128
// ignored), but runs as one 128-point complex transform with precomputed
// twiddles in a split real/imaginary layout that the compiler vectorises. It
// never allocates and keeps no state besides its constant tables.
class CycleTransform
{
public:
    static constexpr int size = 256;
    static constexpr int numBins = size / 2 + 1;

    // bins: numBins interleaved (re, im) pairs. Writes the 256 samples of the
    // cycle to out (out may not overlap bins).
    static void inverse (const float* bins, float* out) noexcept;
};
