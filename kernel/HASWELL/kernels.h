// The HASWELL kernel set (AVX2 with FMA3), all four precisions: its panel
// widths, its vector backend per precision, and its lines, one per slot,
// K(slot, family, scalar type, kernel), with the kernel named inside the
// target's kernel namespace. Most lines are the shared families of
// kernel/shared/lines/ at the set's widths and backends; the rest name the
// set's own orders.
//
// A target whose descriptor names HASWELL for a precision builds that
// precision's lines again in its own namespace with its own flags
// (each unit of kernel/HASWELL/units.h expands a group) and exports them as
// <slot>_<TARGET>, except for the slots it has kernels of its own for; its
// table is generated from the same lines.
#pragma once
#include "kernel/shared/lines/gemm.h"
#include "kernel/shared/lines/level1.h"
#include "kernel/shared/lines/level2.h"
#include "kernel/shared/lines/matcopy.h"
#include "kernel/shared/lines/tri.h"

// A kernel set (kernel/target_def.h: TESMIRA_SET).
#define HASWELL_IS_SET ~, HASWELL

// Panel widths: inner panels (rows of A) M wide, outer panels (columns of B)
// N wide, per precision. A target on this set has these unrolls in its table
// (HASWELL_UNROLLS_<p> below).
#define HASWELL_SM 8
#define HASWELL_SN 4
#define HASWELL_DM 4
#define HASWELL_DN 8
#define HASWELL_CM 8
#define HASWELL_CN 2
#define HASWELL_ZM 4
#define HASWELL_ZN 2
// The 3M products: inner and outer widths of their real panels.
#define HASWELL_C3M_M 8
#define HASWELL_C3M_N 4
#define HASWELL_Z3M_M 4
#define HASWELL_Z3M_N 4
static_assert(HASWELL_SM == 8 && HASWELL_SN == 4,
              "the HASWELL single micro-kernel is an 8 x 4 tile");
static_assert(HASWELL_DM == 4 && HASWELL_DN == 8,
              "the HASWELL double micro-kernels are 4 x 8 tiles");
static_assert(HASWELL_CN == 2 && HASWELL_ZN == 2, "the complex outer panels are 2 wide");

// The vector backend of each precision (kernel/shared/simd/).
#define HASWELL_V_s simd::avx2<float>
#define HASWELL_V_d simd::avx2<double>
#define HASWELL_V_c simd::avx2<float>
#define HASWELL_V_z simd::avx2<double>

// ---------------------------------------------------------------- double

#define HASWELL_D_SEARCH(K) LINES_SEARCH(K, d, double, search)

// The float dot product in double (also exported as sdsdot_k_<target>).
#define HASWELL_D_DSDOT(K) K(dsdot_k, dsdot, float, reduce::dsdot_d<simd::avx<double>>)
// asum, the plain sum, dot, the norm and the float dot in double.
#define HASWELL_D_REDUCE(K)                                              \
  K(dasum_k, reduce, double, reduce::asum_v<HASWELL_V_d>)                \
  K(dsum_k, reduce, double, reduce::sum_v<HASWELL_V_d>)                   \
  K(ddot_k, dot, double, reduce::dot_v<HASWELL_V_d>)                      \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                               \
  HASWELL_D_DSDOT(K)
#define HASWELL_D_COPY(K) K(dcopy_k, copy, double, update::copy_v<HASWELL_V_d, true>)

// axpy, scal, swap, axpby and the plane rotation; axpy's y, scal's x and
// swap's y (and x, where it shares y's place in a line), like copy's y, move
// on register boundaries, the elements before the first one singly.
#define HASWELL_D_UPDATE(K)                                              \
  K(daxpy_k, l1, double, update::axpy_kv<HASWELL_V_d, 4, true>)        \
  K(dscal_k, l1, double, update::scal_kv<HASWELL_V_d, 8, true>)        \
  K(dswap_k, l1, double, update::swap_kv<HASWELL_V_d, true>)           \
  K(daxpby_k, axpby, double, update::axpby)                                   \
  K(drot_k, rot, double, update::rot_k<HASWELL_V_d>)

// Level 2: row blocks of 2048 with four-column micro-kernels, gemv taking
// two four-column groups a pass where x is contiguous; the rank-1 update
// four columns a pass, the last n mod 4 through the copy and axpy slots of
// the current table.
#define HASWELL_D_LEVEL2(K)                                              \
  K(dgemv_n, gemv, double, gemv::gemv_n_v<HASWELL_V_d, true>)            \
  K(dgemv_t, gemv, double, gemv::gemv_t_v<HASWELL_V_d, true>)            \
  K(dsymv_U, symv, double, symv::symv_U_v<HASWELL_V_d>)                  \
  K(dsymv_L, symv, double, symv::symv_L_v<HASWELL_V_d>)                  \
  K(dger_k, ger, double,                                                 \
    ger<double, &::tesmira::target_table::dcopy_k,                       \
        &::tesmira::target_table::daxpy_k, &::tesmira::target_table::daxpy_k, 0, \
        &ger_lead<HASWELL_V_d, 4>>)

// GEMM: the 4 x 8 micro-kernel, packing copies and beta.
#define HASWELL_D_GEMM_KERNEL(K) \
  K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_4x8<HASWELL_V_d>)
// The double packing copies: the n forms move 4 x 4 blocks through
// registers, the t forms read two or four whole lines of each source column
// a pass (gemm_tcopy_lines); the layouts of LINES_GEMM_COPY.
#define HASWELL_D_GEMM_COPY(K)                                                   \
  K(dgemm_incopy, gcopy, double, gemm_ncopy<HASWELL_DM, double, 1, HASWELL_V_d>) \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy_lines<HASWELL_DM, double, HASWELL_V_d>) \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<HASWELL_DN, double, 1, HASWELL_V_d>) \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy_lines<HASWELL_DN, double, HASWELL_V_d>) \
  K(dgemm_beta, beta, double, gemm_beta_slot<double>)
#define HASWELL_D_SMALL(K) LINES_SMALL(K, d, double)
#define HASWELL_D_MATCOPY(K) LINES_MATCOPY(K, d, double, HASWELL_DM, HASWELL_DN)
// The triangle copies move their stored steps through 256-bit registers
// (kernel/shared/tri_copy.h).
#define HASWELL_D_TRSM_COPIES(K) \
  LINES_TRI_COPIES_V(K, d, double, HASWELL_DM, HASWELL_DN, trsm, trsm_copy, HASWELL_V_d)
#define HASWELL_D_TRMM_COPIES(K) \
  LINES_TRI_COPIES_V(K, d, double, HASWELL_DM, HASWELL_DN, trmm, pcopy, HASWELL_V_d)
// The SYMM copies move the depths beside the diagonal as the GEMM copies do.
#define HASWELL_D_SYMM_COPIES(K) \
  LINES_SYMM_COPIES_V(K, d, double, HASWELL_DM, HASWELL_DN, HASWELL_V_d)

// TRSM kernels on 4 x 8 tiles; RN has the fused 4 x 8 tile and its column-
// group form (rn_rows, three row tiles updated at once), the others
// solve their full tiles in registers (kernel/shared/trsm_tiles_v.h).
#define HASWELL_D_TRSM_KERNELS(K)                                                 \
  LINES_TRSM_KERNEL_BATCHED(K, d, double, real_elem<double>, HASWELL_DM, HASWELL_DN, LN, \
                            trsm_left_d4x8)                                        \
  LINES_TRSM_KERNEL_BATCHED(K, d, double, real_elem<double>, HASWELL_DM, HASWELL_DN, LT, \
                            trsm_left_d4x8)                                        \
  K(dtrsm_kernel_RT, tri_kernel, double,                                          \
    tri_entry<&trsm_kernel_RT<real_elem<double>, HASWELL_DM, HASWELL_DN, false,   \
                              real_elem<double>, trsm_right_d4x8>, double>)
#define HASWELL_D_TRSM_KERNEL_RN(K)                                             \
  K(dtrsm_kernel_RN, tri_kernel, double,                                       \
    tri_entry<&trsm_kernel_RN<real_elem<double>, HASWELL_DM, HASWELL_DN, false, \
                              rn_fused_tile, real_elem<double>, rn_rows>, double>)

#define HASWELL_D_TRMM_KERNELS(K)                                   \
  K(dtrmm_kernel_LN, tri_kernel, double, dtrmm_kernel<true, false>) \
  K(dtrmm_kernel_LT, tri_kernel, double, dtrmm_kernel<true, true>)  \
  K(dtrmm_kernel_RN, tri_kernel, double, dtrmm_kernel<false, false>) \
  K(dtrmm_kernel_RT, tri_kernel, double, dtrmm_kernel<false, true>)

// ---------------------------------------------------------------- single

// Level 1 (kernel/shared/sl1.h for the orders of their own; the rest are
// the shared templates at float width: 32-element vector passes, scaling
// groups of four on the strided path).
#define HASWELL_S_SEARCH(K) LINES_SEARCH(K, s, float, sl1)

// The norm, the sums and dot.
#define HASWELL_S_REDUCE(K)                                                          \
  K(snrm2_k, reduce, float, sl1::nrm2)                                              \
  K(sasum_k, reduce, float, sl1::asum_compute_v<HASWELL_V_s>)                       \
  K(ssum_k, reduce, float, reduce::sum_v<HASWELL_V_s>)                              \
  K(sdot_k, dot, float, sl1::dot_compute_v<HASWELL_V_s>)

#define HASWELL_S_UPDATE(K)                                              \
  K(scopy_k, copy, float, update::copy_v<HASWELL_V_s, true>)            \
  K(srot_k, rot, float, update::rot_k<HASWELL_V_s>)                     \
  K(saxpy_k, l1, float, update::axpy_kv<HASWELL_V_s, 4, true>)          \
  K(sscal_k, l1, float, update::scal_kv<HASWELL_V_s, 4, true>)          \
  K(sswap_k, l1, float, update::swap_kv<HASWELL_V_s, true>)             \
  K(saxpby_k, axpby, float, update::axpby_t<float>)

// Level 2 (kernel/shared/sl2.h): row blocks of 4096 with eight- and
// four-column helpers, the symmetric products on the shared templates; the
// rank-1 update through the copy and axpy slots of the current table.
#define HASWELL_S_LEVEL2(K)                                              \
  K(sgemv_n, gemv, float, sl2::gemv_n)                                  \
  K(sgemv_t, gemv, float, sl2::gemv_t)                                  \
  K(ssymv_U, symv, float, sl2::symv_U)                                  \
  K(ssymv_L, symv, float, sl2::symv_L)                                  \
  LINES_GER(K, s, float)

// GEMM: the 8 x 4 micro-kernel on the engine, packing copies and beta.
#define HASWELL_S_GEMM_KERNEL(K) \
  K(sgemm_kernel, gemm_kernel, float, sgemm_kernel_8x4<HASWELL_V_s>)
// The single packing copies element by element, but the inner t form, which
// reads two or four whole lines of each source column a pass
// (gemm_tcopy_lines; at 16-float steps sgemm_otcopy measured slower that way).
#define HASWELL_S_GEMM_COPY(K)                                                   \
  K(sgemm_incopy, gcopy, float, gemm_ncopy<HASWELL_SM, float, 1, void>)          \
  K(sgemm_itcopy, gcopy, float, gemm_tcopy_lines<HASWELL_SM, float, HASWELL_V_s>) \
  K(sgemm_oncopy, gcopy, float, gemm_ncopy<HASWELL_SN, float, 1, void>)          \
  K(sgemm_otcopy, gcopy, float, gemm_tcopy<HASWELL_SN, float>)                   \
  K(sgemm_beta, beta, float, gemm_beta_slot<float>)
#define HASWELL_S_SMALL(K) LINES_SMALL(K, s, float)
// The direct product does nothing; its predicate is the shared one.
#define HASWELL_S_DIRECT(K)                                              \
  K(sgemm_direct, direct, float, direct::none)                          \
  K(sgemm_direct_performant, direct_perf, float, direct::performant)
// The row-major transposing copy blocked and on 256-bit vectors, clearing B
// without reading A for a zero alpha (kernel/shared/omatcopy_rt_blocked.h);
// the row-interchange copy takes the rows two at a time.
#define HASWELL_S_MATCOPY(K)                                                  \
  LINES_MATCOPY_ADD_RT(K, s, float, omatcopy_rt_blocked<simd::avx<float>>)    \
  LINES_NEG_LASWP_PAIRS(K, s, float, HASWELL_SM, HASWELL_SN)
#define HASWELL_S_TRSM_COPIES(K) \
  LINES_TRI_COPIES_V(K, s, float, HASWELL_SM, HASWELL_SN, trsm, trsm_copy, HASWELL_V_s)
#define HASWELL_S_TRMM_COPIES(K) \
  LINES_TRI_COPIES_V(K, s, float, HASWELL_SM, HASWELL_SN, trmm, pcopy, HASWELL_V_s)
#define HASWELL_S_SYMM_COPIES(K) \
  LINES_SYMM_COPIES_V(K, s, float, HASWELL_SM, HASWELL_SN, HASWELL_V_s)
// TRSM kernels on 8-row and 4-column panels (kernel/shared/strsm_kernel_8x4.h):
// groups of 12, 8 or 4 columns solved in registers with their update chains
// fused in the solve's direction, the 2- and 1-wide edges through the GEMM
// slot with a scalar substitution.
#define HASWELL_S_TRSM_KERNELS(K)                                               \
  K(strsm_kernel_LN, tri_kernel, float, tri_entry<&strsm_8x4::kernel_LN, float>) \
  K(strsm_kernel_LT, tri_kernel, float, tri_entry<&strsm_8x4::kernel_LT, float>) \
  K(strsm_kernel_RN, tri_kernel, float, tri_entry<&strsm_8x4::kernel_RN, float>) \
  K(strsm_kernel_RT, tri_kernel, float, tri_entry<&strsm_8x4::kernel_RT, float>)
// The TRMM kernels (kernel/shared/strmm_kernel_8x4.h): each element sums the
// depths of its own row or column of the triangle, the 8- and 4-row tiles on
// vectors.
#define HASWELL_S_TRMM_KERNELS(K)                                       \
  K(strmm_kernel_LN, tri_kernel, float, strmm_kernel_8x4<true, false>)  \
  K(strmm_kernel_LT, tri_kernel, float, strmm_kernel_8x4<true, true>)   \
  K(strmm_kernel_RN, tri_kernel, float, strmm_kernel_8x4<false, false>) \
  K(strmm_kernel_RT, tri_kernel, float, strmm_kernel_8x4<false, true>)

// ---------------------------------------------------------------- complex

// Complex Level 1 (kernel/shared/lines/level1.h) on the 256-bit backends;
// the single dots form their real part once more, the double ones leave it
// as summed (zl1::cdot_real).
#define HASWELL_C_LEVEL1(K) LINES_CPLX_LEVEL1_C(K, HASWELL_V_c, HASWELL_V_c)
#define HASWELL_Z_LEVEL1(K) LINES_CPLX_LEVEL1_Z(K, HASWELL_V_z, HASWELL_V_z)

// Complex Level 2 (kernel/shared/lines/level2.h): gemv in row blocks of
// 2048 (single) and 1024 (double); the double symmetric and Hermitian U/L
// kernels take the rows of their four-column passes in pairs on 256-bit
// vectors.
#define HASWELL_C_LEVEL2(K) LINES_CPLX_LEVEL2_C(K, HASWELL_V_c, 2048)
#define HASWELL_Z_LEVEL2(K)                                                       \
  LINES_CPLX_GEMV(K, z, double, HASWELL_V_z, 1024)                                \
  K(zsymv_U, csymv, double, csymv::scaled<true, false, simd::avx<double>>)        \
  K(zsymv_L, csymv, double, csymv::scaled<false, false, simd::avx<double>>)       \
  K(zhemv_U, csymv, double, csymv::scaled<true, true, simd::avx<double>>)         \
  K(zhemv_L, csymv, double, csymv::scaled<false, true, simd::avx<double>>)        \
  LINES_CPLX_HEMV_REV_GER_Z(K, 8)

// Complex GEMM: the micro-kernel engine, packing copies, beta, the
// small-matrix kernels (the permit declines), SYMM/HEMM copies, triangular
// copies and kernels, matrix copies, and the 3M products. The engine's
// groups of 2 columns and the 1-column tails take two row panels a main
// tile: an 8 x 2 tile (4 x 2 double) keeps 4 sums, fewer than the two
// multiply-add pipes' latency needs, and the rank-k updates' 8-column
// diagonal pieces end in such a group.
#define HASWELL_C_GEMM_KERNEL(K) LINES_CGEMM(K, c, float, HASWELL_V_c, HASWELL_CM, 2)
// The packing copies ask for their source ahead (kernel/shared/
// cgemm_copy.h): the plain ones waited on their loads from the shared cache
// most of their time.
#define HASWELL_CPLX_GEMM_COPY(K, p, T, M, N)                           \
  K(p##gemm_incopy, gcopy, T, cgemm_ncopy_ahead<M, T>)                 \
  K(p##gemm_itcopy, gcopy, T, cgemm_tcopy_ahead<M, T, HASWELL_CT_AHEAD>) \
  K(p##gemm_oncopy, gcopy, T, cgemm_ncopy_ahead<N, T>)                 \
  K(p##gemm_otcopy, gcopy, T, cgemm_tcopy_ahead<N, T, HASWELL_CT_AHEAD>) \
  K(p##gemm_beta, cbeta, T, cgemm_beta_slot<T>)
// The t-form copies ask for the lines of step kk + 12 at step kk (12 and
// 32 measured alike, 12 a little ahead: 1.9 % and 2.0 % of cgemm_nn 500).
#define HASWELL_CT_AHEAD 12
#define HASWELL_C_GEMM_COPY(K) HASWELL_CPLX_GEMM_COPY(K, c, float, HASWELL_CM, HASWELL_CN)
#define HASWELL_C_SMALL(K) LINES_CSMALL(K, c, float)
#define HASWELL_C_SYMM_COPIES(K) LINES_CSYMM_COPIES(K, c, float, HASWELL_CM, HASWELL_CN)
#define HASWELL_C_TRI_COPIES(K) LINES_CTRI_COPIES(K, c, float, HASWELL_CM, HASWELL_CN)
// The TRSM kernels solve their full tiles in registers with tri_solve's
// operations (kernel/shared/ctrsm_tiles_v.h; hsw_ctrsm_left_n and _l,
// hsw_ctrsm_right_n and _r, and the hsw_ztrsm_ twins, name them in
// ctri_kernels.cpp and ztri_kernels.cpp). Their GEMM updates run on the
// set's complex engine with the slot's results (kernel/shared/
// ctrsm_update.h), where one 2-column tile a slot call waited on the
// latency of its few chains: the left kernels' three column groups a call
// (the slot's 6-column tile), the right kernels' HASWELL_CROWS full row
// tiles of a group a call.
#define HASWELL_CROWS 2
// The left TRMM kernels take three column panels a tile, a full tile as two
// of 3 columns over the panel's 8 (double complex 4) rows: 12 sums, two
// loads of A and six broadcasts of B a step, where the 8 x 2 tile kept 8
// sums in flight, as many as the multiply-adds' latency needs, and waited
// at every stall, and two tiles of 4 rows and 6 columns took twelve
// broadcasts for one load of A.
#define HASWELL_C_TRI_KERNELS(K)                                                      \
  LINES_CTRI_KERNELS_VBGRLS(K, c, float, HASWELL_CM, HASWELL_CN, simd::avx2<float>,   \
                            hsw_ctrsm_left_n, hsw_ctrsm_left_l, hsw_ctrsm_right_n,    \
                            hsw_ctrsm_right_r, 3, 1, 1, 2)
#define HASWELL_C_MATCOPY(K) LINES_CMATCOPY(K, c, float, HASWELL_CM, HASWELL_CN)
// The 3M micro-kernels of both precisions return at once at a zero depth.
#define HASWELL_C_3M(K) \
  LINES_3M_ZERO_DEPTH(K, c, float, HASWELL_V_c, HASWELL_C3M_M, HASWELL_C3M_N, false)

#define HASWELL_Z_GEMM_KERNEL(K) LINES_CGEMM(K, z, double, HASWELL_V_z, HASWELL_ZM, 2)
#define HASWELL_Z_GEMM_COPY(K) HASWELL_CPLX_GEMM_COPY(K, z, double, HASWELL_ZM, HASWELL_ZN)
#define HASWELL_Z_SMALL(K) LINES_CSMALL(K, z, double)
#define HASWELL_Z_SYMM_COPIES(K) LINES_CSYMM_COPIES(K, z, double, HASWELL_ZM, HASWELL_ZN)
#define HASWELL_Z_TRI_COPIES(K) LINES_CTRI_COPIES(K, z, double, HASWELL_ZM, HASWELL_ZN)
#define HASWELL_Z_TRI_KERNELS(K)                                                      \
  LINES_CTRI_KERNELS_VBGRLS(K, z, double, HASWELL_ZM, HASWELL_ZN, simd::avx2<double>, \
                            hsw_ztrsm_left_n, hsw_ztrsm_left_l, hsw_ztrsm_right_n,    \
                            hsw_ztrsm_right_r, 3, 1, 1, 2)
#define HASWELL_Z_MATCOPY(K) LINES_CMATCOPY(K, z, double, HASWELL_ZM, HASWELL_ZN)
#define HASWELL_Z_3M(K) \
  LINES_3M_ZERO_DEPTH(K, z, double, HASWELL_V_z, HASWELL_Z3M_M, HASWELL_Z3M_N, false)
// The slots the set fills, by precision (the table's TT_SLOTS_<p>), and
// the unroll widths of each precision block, X(block, m, n, mn): the panel
// widths and the step of the SYRK diagonal blocks (unroll_mn); the complex
// precisions give their 3M blocks too. They are the table's unrolls.
#define HASWELL_LINES_s(K)                                                    \
  HASWELL_S_SEARCH(K) HASWELL_S_REDUCE(K) HASWELL_S_UPDATE(K) HASWELL_S_LEVEL2(K) \
  HASWELL_S_GEMM_KERNEL(K) HASWELL_S_GEMM_COPY(K) HASWELL_S_SMALL(K)           \
  HASWELL_S_MATCOPY(K) HASWELL_S_TRSM_COPIES(K) HASWELL_S_TRMM_COPIES(K)       \
  HASWELL_S_SYMM_COPIES(K) HASWELL_S_TRSM_KERNELS(K) HASWELL_S_TRMM_KERNELS(K)  \
  HASWELL_S_DIRECT(K)
#define HASWELL_LINES_d(K)                                                    \
  HASWELL_D_SEARCH(K) HASWELL_D_REDUCE(K) HASWELL_D_COPY(K) HASWELL_D_UPDATE(K) \
  HASWELL_D_LEVEL2(K) HASWELL_D_GEMM_KERNEL(K) HASWELL_D_GEMM_COPY(K)          \
  HASWELL_D_SMALL(K) HASWELL_D_MATCOPY(K) HASWELL_D_TRSM_COPIES(K)             \
  HASWELL_D_TRMM_COPIES(K) HASWELL_D_SYMM_COPIES(K) HASWELL_D_TRSM_KERNELS(K)  \
  HASWELL_D_TRSM_KERNEL_RN(K) HASWELL_D_TRMM_KERNELS(K)
#define HASWELL_LINES_c(K)                                                    \
  HASWELL_C_LEVEL1(K) HASWELL_C_LEVEL2(K) HASWELL_C_GEMM_KERNEL(K)             \
  HASWELL_C_GEMM_COPY(K) HASWELL_C_SMALL(K) HASWELL_C_SYMM_COPIES(K)           \
  HASWELL_C_TRI_COPIES(K) HASWELL_C_TRI_KERNELS(K) HASWELL_C_MATCOPY(K) HASWELL_C_3M(K)
#define HASWELL_LINES_z(K)                                                    \
  HASWELL_Z_LEVEL1(K) HASWELL_Z_LEVEL2(K) HASWELL_Z_GEMM_KERNEL(K)             \
  HASWELL_Z_GEMM_COPY(K) HASWELL_Z_SMALL(K) HASWELL_Z_SYMM_COPIES(K)           \
  HASWELL_Z_TRI_COPIES(K) HASWELL_Z_TRI_KERNELS(K) HASWELL_Z_MATCOPY(K) HASWELL_Z_3M(K)
#define HASWELL_UNROLLS_s(X) X(s, HASWELL_SM, HASWELL_SN, 8)
#define HASWELL_UNROLLS_d(X) X(d, HASWELL_DM, HASWELL_DN, 8)
#define HASWELL_UNROLLS_c(X) \
  X(c, HASWELL_CM, HASWELL_CN, 8) X(c3m, HASWELL_C3M_M, HASWELL_C3M_N, 8)
#define HASWELL_UNROLLS_z(X) \
  X(z, HASWELL_ZM, HASWELL_ZN, 4) X(z3m, HASWELL_Z3M_M, HASWELL_Z3M_N, 4)
