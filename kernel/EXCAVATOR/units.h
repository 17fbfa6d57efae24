// The translation units of EXCAVATOR's kernels. For each EXCAVATOR_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// EXCAVATOR's lines, compiled with that target's flags in its kernel namespace.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/simd/simd.h"
#include "kernel/shared/zl1.h"

// EXCAVATOR's own double-complex dot products: the base set's order (128-bit
// fused blocks ending at a multiple of 8 elements, the rest by rounded
// products; kernel/shared/zl1.h), the real part left as its two sums give
// it, so an infinite or NaN imaginary part does not reach it (the base
// set's form it once more).
#define EXCAVATOR_V_z simd::fma3_128<double>
#define EXCAVATOR_UNIT_zdot \
  LINES_CPLX_DOTS(TESMIRA_KERNEL, z, double, as_summed, EXCAVATOR_V_z, false, EXCAVATOR_V_z, 8)
