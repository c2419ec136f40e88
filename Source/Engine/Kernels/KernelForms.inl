// A kernel written once over its lane type, compiled in every wide form: define
// TVX_KERNEL_BODY as the body's path from the source root ("Engine/...") and include
// this file. The body is included once per form, inside the namespaces sse2Form,
// avx2Form and avx512Form, where `Lanes` is the form's lane type (FloatLanes,
// avx2Lanes::Lanes, avx512Lanes::Lanes), `Mask` its lane mask and `IntLanes` its
// integer lanes; each form's copy is compiled for its instruction set (KernelTarget.h).
// A form this build cannot compile names the one below it, so that
// KernelLevel::choose can always be handed all four. The portable form stays the
// kernel's own plain loop, the reference every wide form equals bit for bit.
//
// No include guard: a file includes it once per kernel body. The body's functions
// get internal linkage (KernelTarget.h says why).

#ifndef TVX_KERNEL_BODY
 #error "define TVX_KERNEL_BODY before including KernelForms.inl"
#endif

#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelTarget.h"

namespace
{
namespace sse2Form
{
    using Lanes = ::FloatLanes;
    using Mask = ::LaneMask;
    using IntLanes = ::IntLanes;
    #include TVX_KERNEL_BODY
}
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
#include "Engine/Kernels/Avx2Lanes.h"
namespace
{
namespace avx2Form
{
    using Lanes = avx2Lanes::Lanes;
    using Mask = avx2Lanes::Mask;
    using IntLanes = avx2Lanes::IntLanes;
    #include TVX_KERNEL_BODY
}
}
TVX_KERNELS_AVX2_END
#else
namespace { namespace avx2Form = sse2Form; }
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
namespace avx512Form
{
    using Lanes = avx512Lanes::Lanes;
    using Mask = avx512Lanes::Mask;
    using IntLanes = avx512Lanes::IntLanes;
    #include TVX_KERNEL_BODY
}
}
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic pop
#endif
TVX_KERNELS_AVX512_END
#else
namespace { namespace avx512Form = avx2Form; }
#endif

#undef TVX_KERNEL_BODY
