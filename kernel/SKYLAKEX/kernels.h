// The SKYLAKEX kernel set (AVX-512), double, single and single-complex
// precision, and double complex in zlines.h: its panel widths, its vector
// backends and its lines, one per slot, K(slot, family, scalar type,
// kernel), with the kernel named inside the target's kernel namespace.
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/rot_y_first.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define SKYLAKEX_IS_SET ~, SKYLAKEX

// Panel widths of the double-precision set: inner panels (rows of A) 16
// wide, outer panels (columns of B) 2 wide.
#define SKYLAKEX_DM 16
#define SKYLAKEX_DN 2

// The 512-bit double backend of the set's own kernels, and the 256-bit one
// of its lines on the shared 256-bit templates (swap, axpy, the rotation,
// the packing copies' block moves).
#define SKYLAKEX_V_d simd::avx512<double>
#define SKYLAKEX_V256_d simd::avx2<double>

// GEMM: the 16 x 2 micro-kernel (12-column blocks of B read in place),
// packing copies and beta.
#define SKYLAKEX_D_GEMM_KERNEL(K) \
  K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_16x2<SKYLAKEX_V_d>)

// TRMM: the micro-kernel's tiles over triangular windows.
#define SKYLAKEX_D_TRMM_KERNELS(K)                                                       \
  K(dtrmm_kernel_LN, tri_kernel, double, gemm_engine::trmm_16x2<SKYLAKEX_V_d, true, true>)   \
  K(dtrmm_kernel_LT, tri_kernel, double, gemm_engine::trmm_16x2<SKYLAKEX_V_d, true, false>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, gemm_engine::trmm_16x2<SKYLAKEX_V_d, false, true>)  \
  K(dtrmm_kernel_RT, tri_kernel, double, gemm_engine::trmm_16x2<SKYLAKEX_V_d, false, false>)

// The inner copy of a plain A (t form) asks for the runs 64 depth steps
// ahead: a tall A comes from memory a panel at a time. The outer n-form copy
// moves its two-column panels through 256-bit registers and asks for the
// next panel's lines at the same depths (a wide B comes from memory: the
// copy took a sixth of DGEMM 128 x 8000 x 1000).
#define SKYLAKEX_D_GEMM_COPY(K)                                                         \
  K(dgemm_incopy, gcopy, double, gemm_ncopy<SKYLAKEX_DM, double, 1, SKYLAKEX_V256_d>)    \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy_ahead<SKYLAKEX_DM, double, 64>)             \
  K(dgemm_oncopy, gcopy, double,                                                        \
    gemm_ncopy<SKYLAKEX_DN, double, 1, SKYLAKEX_V256_d, true, true>)                    \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy_pair_rows<double>)                       \
  K(dgemm_beta, beta, double, gemm_beta_slot<double>)

// Level 1: the value and index searches, the Euclidean norm and swap on the
// shared templates (swap on 256-bit vectors); copy on y's 64-byte
// boundaries, by a string move from 32 KiB, non-temporal for a long y
// (avx512_l1::copy).
#define SKYLAKEX_D_SEARCH_COPY(K)                                        \
  LINES_SEARCH(K, d, double, search)                                    \
  K(dcopy_k, copy, double, avx512_l1::copy<SKYLAKEX_V_d>)              \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                      \
  K(dswap_k, l1, double, update::swap_kv<SKYLAKEX_V256_d>)

// The TRSM, TRMM and SYMM packing copies: the shared copies at widths 16
// and 2, the SYMM ones moving the depths beside the diagonal as the GEMM
// copies do (one by one they took about a twentieth of DSYMM at n = 500).
#define SKYLAKEX_D_TRI_COPIES(K)                                                   \
  LINES_TRI_COPIES(K, d, double, SKYLAKEX_DM, SKYLAKEX_DN, trsm, trsm_copy)       \
  LINES_TRI_COPIES(K, d, double, SKYLAKEX_DM, SKYLAKEX_DN, trmm, pcopy)           \
  LINES_SYMM_COPIES_V(K, d, double, SKYLAKEX_DM, SKYLAKEX_DN, SKYLAKEX_V256_d)

// TRSM kernels on 16 x 2 tiles (kernel/shared/dtrsm_16x2.h): the solved
// part subtracted as the gemm_kernel slot gives it, the tile's own triangle
// solved with fused updates. The left kernels update six column groups
// (12 columns) a call of the set's GEMM kernel code and solve their full
// tiles together in registers; RN takes each full 16-row tile over six
// groups at once, in registers from the update to the solution; RT takes
// the full 16-row tiles three at a time through all 2-column groups of a
// call, update and solve, their A rows loaded a step ahead.
#define SKYLAKEX_D_TRSM_KERNEL(K, x) \
  K(dtrsm_kernel_##x, tri_kernel, double, \
    tri_entry<&gemm_engine::dtrsm_16x2<SKYLAKEX_V_d>::kernel_##x, double>)
#define SKYLAKEX_D_TRSM_KERNELS(K)                                      \
  SKYLAKEX_D_TRSM_KERNEL(K, LN) SKYLAKEX_D_TRSM_KERNEL(K, LT)           \
  SKYLAKEX_D_TRSM_KERNEL(K, RN) SKYLAKEX_D_TRSM_KERNEL(K, RT)

// Small-matrix permit and kernels on the callers' unpacked operands, for
// precision p of type T (double and single).
#define SKYLAKEX_SMALL_K(K, p, T, x, ta, tb)                                                   \
  K(p##gemm_small_kernel_##x, small, T, small_lanes::small_beta<SKYLAKEX_V_##p, ta, tb>)     \
  K(p##gemm_small_kernel_b0_##x, small_b0, T, small_lanes::small_b0<SKYLAKEX_V_##p, ta, tb>)
#define SKYLAKEX_SMALL(K, p, T)                                                              \
  K(p##gemm_small_matrix_permit, permit, T, small_lanes::permit<T>)                          \
  SKYLAKEX_SMALL_K(K, p, T, nn, false, false) SKYLAKEX_SMALL_K(K, p, T, nt, false, true)     \
  SKYLAKEX_SMALL_K(K, p, T, tn, true, false) SKYLAKEX_SMALL_K(K, p, T, tt, true, true)
#define SKYLAKEX_D_SMALL(K) SKYLAKEX_SMALL(K, d, double)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define SKYLAKEX_D_DSDOT(K) K(dsdot_k, dsdot, float, reduce::dsdot_d<simd::avx<double>>)
// Level 1 in the set's own orders. The float dot with a double result sums in
// 256-bit double lanes (reduce::dsdot_d). axpy, scal and the rotation, each
// element on its own, run on 256-bit vectors (axpy and scal on y's and x's
// own boundaries): loads and stores that span two cache lines, which every
// 512-bit one does off a 64-byte boundary, cost more here than the wider
// vectors gain (axpy at n = 4096 about 1.1x, scal 3x, the rotation 1.2x).
#define SKYLAKEX_D_REDUCE(K)                                                  \
  K(dasum_k, reduce, double, avx512_l1::asum<SKYLAKEX_V_d>)                   \
  K(dsum_k, reduce, double, avx512_l1::sum<SKYLAKEX_V_d>)                      \
  K(ddot_k, dot, double, avx512_l1::dot<SKYLAKEX_V_d>)                         \
  SKYLAKEX_D_DSDOT(K)
#define SKYLAKEX_D_UPDATE(K)                                                  \
  K(daxpy_k, l1, double, avx512_l1::axpy_k<SKYLAKEX_V256_d>)                   \
  K(dscal_k, l1, double, avx512_l1::scal_k<SKYLAKEX_V_d, 2>)                  \
  K(daxpby_k, axpby, double, update::axpby_t<double, true>)                   \
  LINES_ROT_V_Y_FIRST(K, d, double, SKYLAKEX_V256_d, true)

// Level 2: gemv_n and symv in their own orders, gemv_t in the order of the
// shared 256-bit kernel, twelve columns a kernel call
// (avx512_l2::gemv_t); the rank-1 update with the values of the set's axpy
// (the copy slot for a strided x): four columns a pass for a matrix of at
// most 2 MiB or more than 16 MiB where the leading dimension lets them
// share their alignment, else a column at a time through the axpy, for a
// matrix of more than 2 MiB asking for each column's lines 1024 elements
// ahead.
#define SKYLAKEX_D_LEVEL2(K)                                                  \
  K(dgemv_n, gemv, double, avx512_l2::gemv_n<SKYLAKEX_V_d>)                    \
  K(dgemv_t, gemv, double, avx512_l2::gemv_t<SKYLAKEX_V_d>)                   \
  K(dsymv_U, symv, double, avx512_l2::symv_U<SKYLAKEX_V_d>)                    \
  K(dsymv_L, symv, double, avx512_l2::symv_L<SKYLAKEX_V_d>)                    \
  K(dger_k, ger, double,                                                      \
    ger<double, &::tesmira::target_table::dcopy_k, &avx512_l1::axpy_k<SKYLAKEX_V_d>, \
        &avx512_l1::axpy_k<SKYLAKEX_V_d, 1024>, std::int64_t(2) << 20,         \
        &avx512_l2::ger_groups<SKYLAKEX_V_d, 4, std::int64_t(2) << 20,          \
                               std::int64_t(16) << 20>>)

// Matrix copy, transpose and add; the negating copy at width 16 and the
// row-interchange copy at width 2, rows two at a time.
#define SKYLAKEX_D_MATCOPY(K)                                                 \
  LINES_MATCOPY_ADD(K, d, double)                                            \
  K(dneg_tcopy, gcopy, double, neg_tcopy<SKYLAKEX_DM, double>)               \
  K(dlaswp_ncopy, laswp, double, laswp_ncopy_pairs<double>)

// ---------------------------------------------------------------- single

// Panel widths of the single-precision set: inner panels 16 wide, outer
// panels 4 wide.
#define SKYLAKEX_SM 16
#define SKYLAKEX_SN 4
// The 512-bit single backend of the set's own kernels, and the 256-bit one
// of swap and axpy.
#define SKYLAKEX_V_s simd::avx512<float>
#define SKYLAKEX_V256_s simd::avx2<float>

// GEMM: the 16 x 4 micro-kernel (12-column chunks of B read in place, one
// fused chain an element) and its tiles over triangular windows for TRMM;
// packing copies and beta.
#define SKYLAKEX_S_GEMM_KERNEL(K)                                                               \
  K(sgemm_kernel, gemm_kernel, float, gemm_engine::gemm_16x4_fma<SKYLAKEX_V_s>)                 \
  K(strmm_kernel_LN, tri_kernel, float, gemm_engine::trmm_16x4_fma<SKYLAKEX_V_s, true, true>)   \
  K(strmm_kernel_LT, tri_kernel, float, gemm_engine::trmm_16x4_fma<SKYLAKEX_V_s, true, false>)  \
  K(strmm_kernel_RN, tri_kernel, float, gemm_engine::trmm_16x4_fma<SKYLAKEX_V_s, false, true>)  \
  K(strmm_kernel_RT, tri_kernel, float, gemm_engine::trmm_16x4_fma<SKYLAKEX_V_s, false, false>)
#define SKYLAKEX_S_GEMM_COPY(K) LINES_GEMM_COPY(K, s, float, void, SKYLAKEX_SM, SKYLAKEX_SN)

// TRSM kernels on 16 x 4 tiles (the solved part subtracted as the
// gemm_kernel slot gives it, the tile's triangle solved with fused updates;
// LT takes the 16-row tiles of a 4-column group in pairs, RN and RT update
// all 16-row tiles of a group in passes of six, full tiles are solved in
// registers: kernel/shared/strsm_16x4.h); the TRSM, TRMM and SYMM packing
// copies at widths 16 and 4.
#define SKYLAKEX_S_TRSM_KERNEL(K, x) \
  K(strsm_kernel_##x, tri_kernel, float,  \
    tri_entry<&gemm_engine::strsm_16x4<SKYLAKEX_V_s>::kernel_##x, float>)
#define SKYLAKEX_S_TRI(K)                                                          \
  SKYLAKEX_S_TRSM_KERNEL(K, LN) SKYLAKEX_S_TRSM_KERNEL(K, LT)                      \
  SKYLAKEX_S_TRSM_KERNEL(K, RN) SKYLAKEX_S_TRSM_KERNEL(K, RT)                      \
  LINES_TRI_COPIES(K, s, float, SKYLAKEX_SM, SKYLAKEX_SN, trsm, trsm_copy)         \
  LINES_TRI_COPIES(K, s, float, SKYLAKEX_SM, SKYLAKEX_SN, trmm, pcopy)             \
  LINES_SYMM_COPIES(K, s, float, SKYLAKEX_SM, SKYLAKEX_SN)

// Matrix copy, transpose and add; the negating copy at width 16 and the
// row-interchange copy at width 4, rows two at a time.
// The row-major transposing copy blocked and on 256-bit vectors, clearing B
// without reading A for a zero alpha (kernel/shared/omatcopy_rt_blocked.h).
#define SKYLAKEX_S_MATCOPY(K)                                                 \
  LINES_MATCOPY_ADD_RT(K, s, float, omatcopy_rt_blocked<simd::avx<float>>)   \
  K(sneg_tcopy, gcopy, float, neg_tcopy<SKYLAKEX_SM, float>)                 \
  K(slaswp_ncopy, laswp, float, (laswp_ncopy_pairs<float, SKYLAKEX_SN>))

// Level 1: the searches, the norm and swap (256-bit vectors) on the shared
// templates; copy as the double set's; sums, dot, axpy, scal, axpby and the
// rotation in the set's own orders (the rotation's last n mod 16 unit-stride
// pairs run under a mask; axpy and scal, element by element, on 256-bit vectors as in the
// double set).
#define SKYLAKEX_S_LEVEL1(K)                                                     \
  LINES_SEARCH(K, s, float, sl1)                                                  \
  K(snrm2_k, reduce, float, sl1::nrm2)                                            \
  K(scopy_k, copy, float, avx512_l1::copy<SKYLAKEX_V_s>)                         \
  K(sswap_k, l1, float, update::swap_kv<SKYLAKEX_V256_s>)                          \
  K(sasum_k, reduce, float, avx512_l1::asum<SKYLAKEX_V_s>)                  \
  K(ssum_k, reduce, float, avx512_l1::sum<SKYLAKEX_V_s>)                          \
  K(sdot_k, dot, float, avx512_l1::sdot<SKYLAKEX_V_s>)                            \
  K(saxpy_k, l1, float, avx512_l1::axpy_k<SKYLAKEX_V256_s>)                       \
  K(sscal_k, l1, float, avx512_l1::scal_k<SKYLAKEX_V_s, 4>)                      \
  K(saxpby_k, axpby, float, update::axpby_t<float, true>)                         \
  LINES_ROT_V_Y_FIRST(K, s, float, SKYLAKEX_V_s, true)

// The small-matrix permit and kernels (16-lane chains), and the direct
// product on row-major operands with its predicate.
#define SKYLAKEX_S_SMALL(K)                                                   \
  SKYLAKEX_SMALL(K, s, float)                                                 \
  K(sgemm_direct, direct, float, direct::direct_v<SKYLAKEX_V_s>)              \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)

// Level 2: gemv in the set's orders (short paths for few columns, N, and
// few contiguous rows, T; T's sums twelve columns a kernel call), the
// symmetric products on the shared single-precision templates
// (kernel/shared/sl2.h), the rank-1 update through the copy and axpy slots.
#define SKYLAKEX_S_LEVEL2(K)                                                  \
  K(sgemv_n, gemv, float, sgemv512::gemv_n<SKYLAKEX_V_s>)                     \
  K(sgemv_t, gemv, float, sgemv512::gemv_t)                                   \
  K(ssymv_U, symv, float, sl2::symv_U)                                        \
  K(ssymv_L, symv, float, sl2::symv_L)                                        \
  LINES_GER(K, s, float)

// ---------------------------------------------------------------- single complex

// Panel widths of the single-complex set: inner panels 8 wide, outer
// panels 2 wide (a complex element one position); the 3M products' real
// panels 8 and 4.
#define SKYLAKEX_CM 8
#define SKYLAKEX_CN 2
#define SKYLAKEX_C3M_M 8
#define SKYLAKEX_C3M_N 4
static_assert(SKYLAKEX_CM == 8 && SKYLAKEX_CN == 2,
              "an 8-row single-complex panel is one 512-bit register of the set's engines");
// The 512-bit backend of the set's own single-complex kernels, and the
// 256-bit one of its lines on the shared 256-bit complex templates (Level 1
// and 2, the 3M products).
#define SKYLAKEX_V_c simd::avx512<float>
#define SKYLAKEX_V256_c simd::avx2<float>

// GEMM: the complex engine on 512-bit vectors (8-row panels one register a
// column), columns in groups of four panels (8 columns), then the whole
// panels left as one group, then the last column; two A panels side by side
// in a main tile (16 x 8, 16 sums in registers: each B value loaded serves
// 16 rows); one order for every tile. In cache 16 x 8 ran 1.1-1.3 times as
// fast as 8 x 12 tiles (bound by their loads of B) and level with 16 x 12.
#define SKYLAKEX_C_GEMM_KERNEL(K) \
  LINES_CGEMM_GROUPS(K, c, float, SKYLAKEX_V_c, SKYLAKEX_CM, SKYLAKEX_CN, 4, 2)

// The packing copies, beta, SYMM/HEMM copies, TRSM and TRMM copies, TRSM
// kernels (through the gemm_kernel slots; the left ones' updates batched,
// below), TRMM kernels, the small-matrix permit and the 3M products: the
// shared complex lines at the set's widths. The small-matrix
// kernels and the matrix copies' scaling with fused products.
#define SKYLAKEX_C_GEMM_COPY(K)                                                \
  LINES_CGEMM_COPY(K, c, float, SKYLAKEX_CM, SKYLAKEX_CN)                      \
  LINES_CSYMM_COPIES(K, c, float, SKYLAKEX_CM, SKYLAKEX_CN)                    \
  LINES_CSMALL_F(K, c, float, true)
#define SKYLAKEX_C_TRI(K) \
  LINES_CTRI_COPIES(K, c, float, SKYLAKEX_CM, SKYLAKEX_CN) SKYLAKEX_C_TRI_KERNELS(K)
// The TRSM and TRMM kernels: the shared complex triangular kernels, the TRSM
// kernels' GEMM updates batched: the left kernels' takes up to six column
// groups (12 columns) a call of the set's GEMM engine (LT and LC take the
// full 8-row tiles in pairs from the update to the solution), the right
// kernels' all full 8-row tiles of a 2-column group, four tiles a call
// (kernel/shared/ctrsm_update.h; skx_ctrsm_update_n and _l, skx_ctrsm_rows_n
// and _r name them in SKYLAKEX_UNIT_ctri in kernel/SKYLAKEX/units.h): one
// tile a slot call waits on the latency of its few chains. The results are
// those of the slot. The right kernels solve their full tiles in registers,
// with tri_solve's operations. Every solve, in registers or not, forms its
// complex products as a rounded product and a fused multiply-add a part
// (cplx_elem_fma, kernel/shared/elem_ops.h: x = r * c on the left, c * r on
// the right, then c - x * t with the product whole), the same in every tile.
// The TRMM tiles run on 512-bit vectors (an 8-row panel one register),
// two row panels of three column panels a left tile (each row panel over
// its own range; 24 sums, two loads of A and twelve broadcasts of B a step,
// where one row panel's tile loaded 13 values for 12 multiply-adds), four
// row panels a right one: lane for lane the operations of the 256-bit
// tiles.
#define SKYLAKEX_C_TRI_KERNELS(K)                                                     \
  LINES_CTRI_KERNELS_VBGRL_E(K, c, float, cplx_elem_fma<float>, SKYLAKEX_CM, SKYLAKEX_CN, \
                             SKYLAKEX_V_c, skx_ctrsm_update_n, skx_ctrsm_update_l,        \
                             skx_ctrsm_rows_n, skx_ctrsm_rows_r, 3, 4, 2)
#define SKYLAKEX_C_MATCOPY(K) LINES_CMATCOPY_F(K, c, float, SKYLAKEX_CM, SKYLAKEX_CN, true)
// (The 3M micro-kernels of both precisions return at once at a zero depth.)
#define SKYLAKEX_C_3M(K) \
  LINES_3M_ZERO_DEPTH(K, c, float, SKYLAKEX_V256_c, SKYLAKEX_C3M_M, SKYLAKEX_C3M_N, false)

// Level 1: the searches, sums, norm, copy, swap, rotation and axpy on the
// shared complex templates, 256-bit vectors (axpy's scalar steps with
// products rounded apart: with them fused, one matrix of LAPACK's Hermitian
// eigenvalue tests misses its orthogonality threshold); the magnitude sum on
// 512-bit vectors; dot in
// the shared 256-bit order with its scalar steps fused, its accumulators two
// to a 512-bit register, its real part formed once more (fma(im, 0.0, re));
// scal on 512-bit vectors, 16 elements a step, a zero
// real part of alpha rotating by a product alone; axpby with fused products.
#define SKYLAKEX_C_LEVEL1(K)                                                                  \
  LINES_CPLX_SEARCH_NORM_C(K)                                                                 \
  K(ccopy_k, copy, float, zl1::copy<float, SKYLAKEX_V256_c>)                                  \
  K(cswap_k, cl1, float, zl1::swap<float, SKYLAKEX_V256_c>)                                   \
  K(csrot_k, rot, float, zl1::rot<float>)                                                     \
  K(casum_k, reduce, float, cl1::asum512<SKYLAKEX_V_c>)                                       \
  LINES_CPLX_DOTS(K, c, float, once_more, SKYLAKEX_V256_c, true, SKYLAKEX_V_c,                \
                  2 * SKYLAKEX_V256_c::width)                                                 \
  K(caxpy_k, cl1, float, zl1::axpy<false, float, SKYLAKEX_V256_c>)                            \
  K(caxpyc_k, cl1, float, zl1::axpy<true, float, SKYLAKEX_V256_c>)                            \
  K(cscal_k, cl1, float, cl1::scal<SKYLAKEX_V_c, 2, true>)                                    \
  K(caxpby_k, caxpby, float, zl1::axpby<float, true>)

// Level 2: gemv on the shared 256-bit complex helpers (row blocks of 2048)
// with the scalar steps fused; the symmetric and Hermitian products through
// the copy and gemv slots; the rank-1 updates' column scalars fused.
#define SKYLAKEX_C_LEVEL2(K) LINES_CPLX_LEVEL2_C_F(K, SKYLAKEX_V256_c, 2048, true)

// The slots the set fills in double, single and single complex (double
// complex: kernel/SKYLAKEX/zlines.h), and the unroll widths of each
// precision block, X(block, m, n, mn): the panel widths and the step of the
// SYRK diagonal blocks (unroll_mn); single complex gives its 3M block too.
// They are the table's unrolls.
#define SKYLAKEX_LINES_d(K)                                                   \
  SKYLAKEX_D_GEMM_KERNEL(K) SKYLAKEX_D_GEMM_COPY(K) SKYLAKEX_D_SEARCH_COPY(K) \
  SKYLAKEX_D_TRI_COPIES(K) SKYLAKEX_D_TRSM_KERNELS(K) SKYLAKEX_D_TRMM_KERNELS(K)   \
  SKYLAKEX_D_SMALL(K) SKYLAKEX_D_REDUCE(K) SKYLAKEX_D_UPDATE(K) SKYLAKEX_D_LEVEL2(K) \
  SKYLAKEX_D_MATCOPY(K)
#define SKYLAKEX_LINES_s(K)                                                   \
  SKYLAKEX_S_GEMM_KERNEL(K) SKYLAKEX_S_GEMM_COPY(K) SKYLAKEX_S_TRI(K)          \
  SKYLAKEX_S_MATCOPY(K) SKYLAKEX_S_SMALL(K) SKYLAKEX_S_LEVEL1(K) SKYLAKEX_S_LEVEL2(K)
#define SKYLAKEX_LINES_c(K)                                                   \
  SKYLAKEX_C_LEVEL1(K) SKYLAKEX_C_LEVEL2(K) SKYLAKEX_C_GEMM_KERNEL(K)          \
  SKYLAKEX_C_GEMM_COPY(K) SKYLAKEX_C_TRI(K) SKYLAKEX_C_MATCOPY(K) SKYLAKEX_C_3M(K)
#define SKYLAKEX_UNROLLS_d(X) X(d, SKYLAKEX_DM, SKYLAKEX_DN, 32)
#define SKYLAKEX_UNROLLS_s(X) X(s, SKYLAKEX_SM, SKYLAKEX_SN, 32)
#define SKYLAKEX_UNROLLS_c(X) \
  X(c, SKYLAKEX_CM, SKYLAKEX_CN, 8) X(c3m, SKYLAKEX_C3M_M, SKYLAKEX_C3M_N, 8)

#include "kernel/SKYLAKEX/zlines.h"
