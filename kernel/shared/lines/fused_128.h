// Line families of the kernels that sets on 128-bit fused backends bind:
// the fused x2 GEMM engine (kernel/shared/gemm_engine_x2.h) with its TRMM
// tiles, the TRSM kernels on its blocks (kernel/shared/trsm_x2_panel.h) and
// the packing copies beside them, and the Level-1 groups over 128-bit FMA3
// blocks. K(slot, family, scalar type, kernel) lines over a slot prefix p,
// scalar type T, backends and panel widths, inner M and outer N, composed
// by the kernel sets (kernel/<SET>/kernels.h).
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// ------------------------------------------------------------ Level 3

// The x2 micro-kernel of M rows on backend V: M x 3 tiles over six-column
// groups copied to the stack while the depth fits, one fused step a depth
// position from +0.0, C := fma(alpha, sum, C).
#define LINES_GEMM_X2_KERNEL(K, p, T, V, M) \
  K(p##gemm_kernel, gemm_kernel, T, gemm_engine::gemm_x2<V, M>)

// The TRMM kernels: the x2 micro-kernel's column-pair and single-column
// tiles over each tile's window, C := alpha * sum.
#define LINES_TRMM_X2(K, p, T, V, M)                                          \
  K(p##trmm_kernel_LN, tri_kernel, T, gemm_engine::trmm_x2<V, M, true, true>)   \
  K(p##trmm_kernel_LT, tri_kernel, T, gemm_engine::trmm_x2<V, M, true, false>)  \
  K(p##trmm_kernel_RN, tri_kernel, T, gemm_engine::trmm_x2<V, M, false, true>)  \
  K(p##trmm_kernel_RT, tri_kernel, T, gemm_engine::trmm_x2<V, M, false, false>)

// The GEMM packing copies with the inner n-copy by tiles (width M), the
// outer n-copy at width N over backend VN, the t-copies at M and N, and the
// beta that stores a zero or NaN beta.
#define LINES_GEMM_COPY_TILES_FILL(K, p, T, M, N, VN)      \
  K(p##gemm_incopy, gcopy, T, gemm_ncopy_tiles<M, T>)      \
  K(p##gemm_itcopy, gcopy, T, gemm_tcopy<M, T>)            \
  K(p##gemm_oncopy, gcopy, T, gemm_ncopy<N, T, 1, VN>)     \
  K(p##gemm_otcopy, gcopy, T, gemm_tcopy<N, T>)            \
  K(p##gemm_beta, beta, T, gemm_beta_fill<T>)

// A TRSM kernel x of the shared walks (kernel/shared/trsm_kernel.h) on
// M x N blocks: the solved part through the gemm_kernel slot, the full
// blocks solved with fused updates and the others without; LN and LT take
// the slot alone, RN keeps its tiles unfused, RT takes the defaults.
#define LINES_TRSM_FUSED_TILES_ARGS_LN slot_only,
#define LINES_TRSM_FUSED_TILES_ARGS_LT slot_only,
#define LINES_TRSM_FUSED_TILES_ARGS_RN no_fused_tile,
#define LINES_TRSM_FUSED_TILES_ARGS_RT
#define LINES_TRSM_FUSED_TILES(K, p, T, M, N, x)                                         \
  K(p##trsm_kernel_##x, tri_kernel, T,                                                  \
    tri_entry<&trsm_kernel_##x<real_elem<T>, M, N, false,                              \
                               LINES_TRSM_FUSED_TILES_ARGS_##x real_elem_fma<T>>,      \
              T>)
#define LINES_TRSM_FUSED_TILES_4(K, p, T, M, N)                                   \
  LINES_TRSM_FUSED_TILES(K, p, T, M, N, LN) LINES_TRSM_FUSED_TILES(K, p, T, M, N, LT) \
  LINES_TRSM_FUSED_TILES(K, p, T, M, N, RN) LINES_TRSM_FUSED_TILES(K, p, T, M, N, RT)

// The TRSM kernels on the x2 engine's blocks (policy of M rows on V): LN
// and RT the shared walks through the gemm_kernel slot, LT and RN on their
// own, every block fused, the right-hand sides from the packed panel.
#define LINES_TRSM_X2(K, p, T, V, M, N)                                                 \
  LINES_TRSM_FUSED_TILES(K, p, T, M, N, LN) LINES_TRSM_FUSED_TILES(K, p, T, M, N, RT)   \
  K(p##trsm_kernel_LT, tri_kernel, T, trsm_x2::LT_of<gemm_engine::policy_x2<V, M>>)     \
  K(p##trsm_kernel_RN, tri_kernel, T, trsm_x2::RN_of<gemm_engine::policy_x2<V, M>>)

// The TRSM, TRMM and SYMM packing copies at widths M and N.
#define LINES_TRI_SYMM_COPIES(K, p, T, M, N)             \
  LINES_TRI_COPIES(K, p, T, M, N, trsm, trsm_copy)      \
  LINES_TRI_COPIES(K, p, T, M, N, trmm, pcopy)          \
  LINES_SYMM_COPIES(K, p, T, M, N)

// The single-precision x2 GEMM group: the micro-kernel of M rows on V and
// its TRMM tiles, the inner copies at width M, the outer ones at width N,
// the beta that stores a zero beta, no direct product.
#define LINES_S_GEMM_X2(K, V, M, N)                                  \
  LINES_GEMM_X2_KERNEL(K, s, float, V, M) LINES_TRMM_X2(K, s, float, V, M) \
  K(sgemm_incopy, gcopy, float, gemm_ncopy<M, float>)               \
  K(sgemm_itcopy, gcopy, float, gemm_tcopy<M, float>)               \
  K(sgemm_oncopy, gcopy, float, gemm_ncopy<N, float>)               \
  K(sgemm_otcopy, gcopy, float, gemm_tcopy<N, float>)               \
  K(sgemm_beta, beta, float, gemm_beta_fill<float>)                 \
  K(sgemm_direct, direct, float, direct::none)                      \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)

// ------------------------------------------------------------ Level 1

// The float dot product in double on 128-bit double lanes.
#define LINES_DSDOT_SSE2(K) K(dsdot_k, dsdot, float, reduce::dsdot_d<simd::sse2<double>>)

// Double Level 1 with fused FMA3 axpy blocks: the searches, norm, grouped
// sum, sum of magnitudes, copy on VC, swap and scal on V, the rotation with
// x on its 16-byte boundaries on V2 (kernel/shared/rot_aligned.h), the dot
// product DOT, dsdot in 128-bit double lanes, axpy in fused blocks of 16
// on V3 and axpby.
#define LINES_D_LEVEL1_FMA3_ALIGNED(K, V, V3, V2, VC, DOT)     \
  LINES_SEARCH(K, d, double, search)                          \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)            \
  K(dasum_k, reduce, double, asum_sse2)                       \
  K(dsum_k, reduce, double, reduce::sum_groups4<double>)      \
  K(dcopy_k, copy, double, update::copy_v<VC>)                \
  K(dswap_k, l1, double, update::swap_kv<V>)                  \
  K(drot_k, rot, double, update::rot_aligned<V2>)             \
  K(ddot_k, dot, double, DOT)                                 \
  LINES_DSDOT_SSE2(K)                                         \
  K(daxpy_k, l1, double, update::axpy_kv<V3, 8>)              \
  K(dscal_k, l1, double, update::scal_kv<V>)                  \
  K(daxpby_k, axpby, double, update::axpby)

// Single Level 1 with fused FMA3 blocks: the searches and norm, the sum of
// absolute values, plain sum, copy and swap on V2, the rotation and the
// scaling with x on its 16-byte boundaries on V2, the dot product over
// 32-element blocks of four fused four-lane sums and axpy in fused blocks
// of 32 on V3, axpby.
#define LINES_S_LEVEL1_FMA3_ALIGNED(K, V3, V2)                                        \
  LINES_SEARCH(K, s, float, sl1)                                                     \
  K(snrm2_k, reduce, float, sl1::nrm2)                                               \
  K(sasum_k, reduce, float, asum_sse_single)                                         \
  K(ssum_k, reduce, float, reduce::sum_v<V2>)                                        \
  K(scopy_k, copy, float, update::copy_v<V2>)                                        \
  K(sswap_k, l1, float, update::swap_kv<V2>)                                         \
  K(srot_k, rot, float, update::rot_aligned<V2>)                                     \
  K(sscal_k, l1, float, update::scal_aligned<V2>)                                    \
  K(sdot_k, dot, float, (sl1::dot_compute_v<V3, &reduce::sdot_blocks_4lane_v<V3>>)) \
  K(saxpy_k, l1, float, update::axpy_kv<V3, 8>)                                      \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

// The complex Level-1 lines on a 128-bit fused backend V and the plain one
// VS, the vector parts ending at multiples of 32 (single axpy), 16 (single
// dot and scal, double axpy) and 8 (double dot and scal) elements, the
// rest by element; scal on VS; the double dot products' real part ZRE
// (zl1::cdot_real; the single ones form it once more).
#define LINES_CPLX_LEVEL1_C_FUSED_128(K, V, VS) \
  LINES_CPLX_LEVEL1_C_BLOCKS(K, V, VS, 32, 16, cl1::scal<VS, 8>)
#define LINES_CPLX_LEVEL1_Z_FUSED_128(K, V, VS, ZRE) \
  LINES_CPLX_LEVEL1_Z_BLOCKS(K, V, VS, 16, 8, ZRE, zl1::scal<VS, 8>)
