// The translation units of ZEN's kernels. For each ZEN_UNIT_<name> below,
// the build (cmake/TesmiraKernels.cmake) generates one source, for every
// target that builds the precision the name begins with (s, d, c, z) from
// ZEN's lines, compiled with that target's flags in its kernel namespace;
// ZEN_OPTIMIZE_<name>, where present, gives the GCC optimize options that
// open the unit, before any header.
#pragma once
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_engine_4x8.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/sasum_sse.h"
#include "kernel/shared/sl2.h"
#include "kernel/shared/simd/simd.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/lines/level1.h"

// The outer panel width of ZEN's double table: its unroll n, that of the
// base set (kernel/HASWELL/kernels.h), which the outer copy's panels match.
#define ZEN_DN 8
// The outer copy moves its 8 x 8 tiles through AVX2 registers: element by
// element it took 0.38/0.57 ns an element at ldb 200/1024 where these moves
// take 0.28/0.42, and it is about 4 % of a one-thread dgemm_nn at n = 200.
#define ZEN_V_d simd::avx2<double>

// ZEN's own double-precision kernels; every other slot of its table holds
// the HASWELL set's kernel, built again with ZEN's flags (kernel/ZEN/target.h).
#define ZEN_UNIT_dkernels \
  TESMIRA_KERNEL(dasum_k, reduce, double, asum_sse2) \
  TESMIRA_KERNEL(dgemm_beta, beta, double, gemm_beta_fill<double>) \
  TESMIRA_KERNEL(dgemm_oncopy, gcopy, double, gemm_ncopy_tiles<ZEN_DN, double, true, ZEN_V_d>)

// ZEN's own double GEMM kernel: HASWELL's 4 x 8 kernel (the same results),
// whose calls of fewer than 256 rows read B's 12-column blocks in place
// rather than copy each one first. Where a block's copy serves few row tiles
// it costs more than it saves: one thread, kernel calls of 64 x 1000 x 256
// 1.03-1.04x, 128 x 1000 x 256 1.02x; whole calls of dsyrk at 200 1.02x and
// dgemm at 128 1.02x, on 15 threads (chunks of fewer rows) dgemm, dsyrk
// and the right-side dtrmm at 1000 1.02-1.03x. From 256 rows on, as at one
// thread's n = 1000 (512-row calls), the copy stays: read in place those ran
// 0.98-0.99x.
#define ZEN_UNIT_dgemm_kernel_rows \
  TESMIRA_KERNEL(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_4x8<ZEN_V_d, 256>)

// ZEN's own single-precision sum of absolute values (kernel/shared/sasum_sse.h).
#define ZEN_UNIT_sasum_sse TESMIRA_KERNEL(sasum_k, reduce, float, asum_sse_single)

// ZEN's own single-precision kernels; every other slot of its table holds
// the HASWELL set's kernel, built again with ZEN's flags (kernel/ZEN/target.h).
// Its outer copy writes the same panels as HASWELL's and is that kernel.
// The transposed gemv takes its four-column groups in pairs, eight columns
// a pass without software prefetch (the same sums): x is read once for
// eight columns, and the prefetches took load slots that the loads need
// here; one thread, m = n, timed directly: 1.21-1.30x at 256-1024,
// 1.04-1.06x at 2048-4096 (from memory), where eight columns with the
// prefetch gave 1.02-1.07x; the benchmark: 1.28x at 256, 1.08-1.11x at 1024.
#define ZEN_UNIT_skernels                                                  \
  TESMIRA_KERNEL(sgemm_beta, beta, float, gemm_beta_fill<float>)          \
  TESMIRA_KERNEL(sgemv_t, gemv, float, sl2::gemv_t<&sl2::t_kernel_4x4<>, 8>)

// ZEN's own single-complex dot products: HASWELL's order on 256-bit vectors
// (kernel/shared/zl1.h), the real part left as its two sums give it, so an
// infinite or NaN imaginary part does not reach it (HASWELL's form it once
// more).
#define ZEN_V_c simd::avx2<float>
#define ZEN_UNIT_cdot \
  LINES_CPLX_DOTS(TESMIRA_KERNEL, c, float, as_summed, ZEN_V_c, false, ZEN_V_c, 2 * ZEN_V_c::width)
