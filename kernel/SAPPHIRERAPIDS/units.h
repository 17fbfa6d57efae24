// The translation units of SAPPHIRERAPIDS's kernels. For each SAPPHIRERAPIDS_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// SAPPHIRERAPIDS's lines, compiled with that target's flags in its kernel namespace;
// SAPPHIRERAPIDS_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/rot_y_first.h"
#include "kernel/shared/zl1.h"

// The backends of the rotations: double on 256-bit vectors, single on
// 512-bit ones (those of the base set's rotations, kernel/SKYLAKEX/kernels.h
// names them).
#define SAPPHIRERAPIDS_V256_d simd::avx2<double>
#define SAPPHIRERAPIDS_V_s simd::avx512<float>

// SAPPHIRERAPIDS's own plane rotation: the base set's rotation (on 256-bit
// vectors) with the last n mod 4 unit-stride
// pairs done one by one instead of under a mask (the same results); every
// other slot holds the SKYLAKEX set's kernel, built again with
// SAPPHIRERAPIDS's flags (kernel/SAPPHIRERAPIDS/target.h).
#define SAPPHIRERAPIDS_UNIT_drot \
  LINES_ROT_V_Y_FIRST(TESMIRA_KERNEL, d, double, SAPPHIRERAPIDS_V256_d, false)

// SAPPHIRERAPIDS's own single-precision plane rotation: the base set's
// rotation (on 512-bit vectors) with the last n mod 16 unit-stride pairs
// done one by one instead of under a mask (the same results); every other
// single slot holds the SKYLAKEX set's kernel, built again with
// SAPPHIRERAPIDS's flags (kernel/SAPPHIRERAPIDS/target.h).
#define SAPPHIRERAPIDS_UNIT_srot \
  LINES_ROT_V_Y_FIRST(TESMIRA_KERNEL, s, float, SAPPHIRERAPIDS_V_s, false)

// SAPPHIRERAPIDS's own single-complex dot products: the base set's order (256-bit
// blocks, their accumulators two to a 512-bit register, fused scalar steps;
// kernel/shared/zl1.h), the real part left as its two sums give it, so an
// infinite or NaN imaginary part does not reach it (the base set's form it
// once more).
#define SAPPHIRERAPIDS_V256_c simd::avx2<float>
#define SAPPHIRERAPIDS_V_c simd::avx512<float>
#define SAPPHIRERAPIDS_UNIT_cdot                                                                     \
  LINES_CPLX_DOTS(TESMIRA_KERNEL, c, float, as_summed, SAPPHIRERAPIDS_V256_c, true, SAPPHIRERAPIDS_V_c, \
                  2 * SAPPHIRERAPIDS_V256_c::width)
