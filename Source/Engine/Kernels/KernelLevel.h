#pragma once

// Which form of the engine's inner loops runs: the filter stages, the oscillator
// interpolation and the wavetable frame synthesis each have a portable form, a
// four-lane SSE2 form and an eight-lane AVX2 form, and some a sixteen-lane AVX-512
// form (a kernel without one runs its AVX2 form at that level). Every form computes
// the same numbers, operation for operation (no fused multiply-adds), so a render is
// the same bit for bit whichever form ran and on whatever processor; the forms
// differ only in speed.
//
// The best form the processor offers is chosen once, when the library loads. For
// checking, a test or a benchmark run may choose a lower one: through select() (not
// while rendering), or with the environment variable TVX_KERNELS set to "portable",
// "sse2", "avx2" or "avx512" before the library loads. A form the processor lacks is
// never chosen; the best one below it is taken instead.
namespace KernelLevel
{
    enum Level : int
    {
        portable = 0,
        sse2 = 1,
        avx2 = 2,
        avx512 = 3
    };

    // The best form this processor and this build can run.
    Level best() noexcept;

    // The form in use (a relaxed atomic read; cheap enough for every kernel call).
    Level current() noexcept;

    // Chooses a form, clamped to best(); returns the one now in use. Never call it
    // while another thread renders: the forms give the same numbers, but a test
    // that compares them wants to know which one ran.
    Level select (Level wanted) noexcept;

    // "portable", "sse2", "avx2" or "avx512".
    const char* name (Level level) noexcept;

    // Reads a name as select() wants it; -1 for anything else.
    int parse (const char* text) noexcept;

    // The form of a kernel that current() asks for, out of one per level (see
    // KernelForms.inl).
    template <typename Function>
    Function choose (Function portableForm, Function sse2Form, Function avx2Form, Function avx512Form) noexcept
    {
        const Level level = current();
        return level >= avx512 ? avx512Form : level >= avx2 ? avx2Form : level >= sse2 ? sse2Form : portableForm;
    }
}
