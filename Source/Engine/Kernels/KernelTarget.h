#pragma once

// Compiling a kernel's AVX2 form inside an ordinary translation unit: code between
// TVX_KERNELS_AVX2_BEGIN and TVX_KERNELS_AVX2_END is compiled for AVX2, the rest of
// the file for the build's baseline. Only functions defined in that stretch use
// AVX2, and they must have internal linkage (an unnamed namespace): an inline
// function with external linkage compiled for AVX2 could be the copy the linker
// keeps for every caller, including those on processors without it. Functions
// defined before the stretch (the standard library, our headers) may be called
// from it; nothing in it may be called from outside except through KernelLevel's
// choice. No FMA is enabled, so no multiply-add is ever fused and every wide form
// computes what its SSE2 form computes.
//
// TVX_KERNELS_AVX2 is 0 where the compiler cannot do this (or the target is not
// x86-64); KernelLevel then never offers the AVX2 form.
//
// TVX_KERNELS_AVX512_BEGIN and TVX_KERNELS_AVX512_END do the same for the AVX-512
// forms (F, VL, DQ and BW: sixteen float lanes, mask registers, and their 128- and
// 256-bit forms). AVX-512 implies FMA to the compiler; the build turns contraction
// off (-ffp-contract=off), so nothing is fused there either, and the render tests
// compare every form with the portable one bit for bit.

#if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__)) \
    && ! defined (TVX_FLOAT_LANES_SCALAR) && ! defined (TVX_KERNELS_NO_AVX2)
 #define TVX_KERNELS_AVX2 1
 #include <immintrin.h>
 #if defined (__clang__)
  #define TVX_KERNELS_AVX2_BEGIN _Pragma ("clang attribute push (__attribute__ ((target (\"avx,avx2\"))), apply_to = function)")
  #define TVX_KERNELS_AVX2_END   _Pragma ("clang attribute pop")
 #else
  #define TVX_KERNELS_AVX2_BEGIN _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx,avx2\")")
  #define TVX_KERNELS_AVX2_END   _Pragma ("GCC pop_options")
 #endif
#else
 #define TVX_KERNELS_AVX2 0
 #define TVX_KERNELS_AVX2_BEGIN
 #define TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX2 && ! defined (TVX_KERNELS_NO_AVX512)
 #define TVX_KERNELS_AVX512 1
 #if defined (__clang__)
  #define TVX_KERNELS_AVX512_BEGIN _Pragma ("clang attribute push (__attribute__ ((target (\"avx,avx2,avx512f,avx512vl,avx512dq,avx512bw\"))), apply_to = function)")
  #define TVX_KERNELS_AVX512_END   _Pragma ("clang attribute pop")
 #else
  #define TVX_KERNELS_AVX512_BEGIN _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx,avx2,avx512f,avx512vl,avx512dq,avx512bw\")")
  #define TVX_KERNELS_AVX512_END   _Pragma ("GCC pop_options")
 #endif
#else
 #define TVX_KERNELS_AVX512 0
 #define TVX_KERNELS_AVX512_BEGIN
 #define TVX_KERNELS_AVX512_END
#endif
