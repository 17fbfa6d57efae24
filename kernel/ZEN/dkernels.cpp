// The double-precision kernels of the ZEN table. All but three are the
// HASWELL double kernels: the same shared templates at the same widths,
// instantiated again here in ZEN's namespace with ZEN's flags. ZEN's own:
//   dasum_k       serial sum of absolute values in 128-bit registers
//   dgemm_beta    scalar beta that stores a zero or NaN beta itself
//   dgemm_oncopy  the outer copy in 8 x 8 tiles of plain scalar code
// Widths: inner panels 4 (dgemm_unroll_m), outer panels 8 (dgemm_unroll_n).
#include "kernel/shared/asum_sse2.h"
#include "kernel/shared/dgemm_kernel_4x8.h"
#include "kernel/shared/dtrmm_kernel_4x8.h"
#include "kernel/shared/dtrsm_kernel_rn_4x8.h"
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/gemm_ncopy_tiles.h"
#include "kernel/shared/gemm_small_matrix.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/symv_4.h"
#include "kernel/shared/tri_copy.h"
#include "kernel/shared/trsm_kernel.h"

// The exports are defined inside ZEN's kernel namespace so that the shared
// templates are named without qualification; their C names are unchanged.
namespace TESMIRA_KNS {
namespace zen_d {
using namespace reduce;
using namespace search;
using namespace update;
using namespace threaded;
using e = real_elem<double>;
using tt = ::tesmira::target_table;

#define K(slot, fam, ...) TESMIRA_KERNEL(slot, fam, double, __VA_ARGS__)

// Level 1.
K(damax_k, reduce, value_search<true, true>)
K(damin_k, reduce, value_search<false, true>)
K(dmax_k, reduce, value_search<true, false>)
K(dmin_k, reduce, value_search<false, false>)
K(idamax_k, ireduce, index_search<true, true>)
K(idamin_k, ireduce, index_search<false, true>)
K(idmax_k, ireduce, index_search<true, false>)
K(idmin_k, ireduce, index_search<false, false>)
K(dnrm2_k, reduce, nrm2_compute)
K(dasum_k, reduce, asum_sse2)  // own
K(dsum_k, reduce, sum_compute)
K(dcopy_k, copy, copy)
K(ddot_k, dot, dot<dot_compute>)
TESMIRA_KERNEL(dsdot_k, dsdot, float, dsdot_compute)
K(drot_k, rot, rot<rot_compute>)
K(daxpy_k, l1, axpy_k)
K(dscal_k, l1, scal_k)
K(dswap_k, l1, swap_k)
K(daxpby_k, axpby, axpby)

// Level 2.
K(dgemv_n, gemv, gemv::gemv_n)
K(dgemv_t, gemv, gemv::gemv_t)
K(dsymv_U, symv, symv::symv_U)
K(dsymv_L, symv, symv::symv_L)
K(dger_k, ger, ger<double, &tt::dcopy_k, &tt::daxpy_k>)

// GEMM: micro-kernel, beta, packing copies, small-matrix path.
K(dgemm_kernel, gemm_kernel, dgemm_kernel_4x8)
K(dgemm_beta, beta, gemm_beta_fill<double>)  // own
K(dgemm_incopy, gcopy, gemm_ncopy<4, double>)
K(dgemm_itcopy, gcopy, gemm_tcopy<4, double>)
K(dgemm_oncopy, gcopy, gemm_ncopy_tiles<8, double>)  // own
K(dgemm_otcopy, gcopy, gemm_tcopy<8, double>)
K(dgemm_small_matrix_permit, permit, gemm_small_matrix_permit<double>)
K(dgemm_small_kernel_nn, small, gemm_small_matrix_beta<double, false, false>)
K(dgemm_small_kernel_nt, small, gemm_small_matrix_beta<double, false, true>)
K(dgemm_small_kernel_tn, small, gemm_small_matrix_beta<double, true, false>)
K(dgemm_small_kernel_tt, small, gemm_small_matrix_beta<double, true, true>)
K(dgemm_small_kernel_b0_nn, small_b0, gemm_small_matrix_b0<double, false, false>)
K(dgemm_small_kernel_b0_nt, small_b0, gemm_small_matrix_b0<double, false, true>)
K(dgemm_small_kernel_b0_tn, small_b0, gemm_small_matrix_b0<double, true, false>)
K(dgemm_small_kernel_b0_tt, small_b0, gemm_small_matrix_b0<double, true, true>)

// TRSM and TRMM kernels.
#define TRI(slot, ...) K(slot, tri_kernel, tri_entry<&__VA_ARGS__, double>)
TRI(dtrsm_kernel_LN, trsm_kernel_LN<e, 4, 8, false>)
TRI(dtrsm_kernel_LT, trsm_kernel_LT<e, 4, 8, false>)
TRI(dtrsm_kernel_RN, trsm_kernel_RN<e, 4, 8, false, rn_fused_tile>)
TRI(dtrsm_kernel_RT, trsm_kernel_RT<e, 4, 8, false>)
#undef TRI
K(dtrmm_kernel_RN, tri_kernel, dtrmm_kernel<false, false>)
K(dtrmm_kernel_RT, tri_kernel, dtrmm_kernel<false, true>)
K(dtrmm_kernel_LN, tri_kernel, dtrmm_kernel<true, false>)
K(dtrmm_kernel_LT, tri_kernel, dtrmm_kernel<true, true>)

// TRSM, TRMM and SYMM packing copies: i(nner) 4, o(uter) 8 wide.
#define TRI_COPIES(op, fam)                                                 \
  K(d##op##_iunucopy, fam, op##_uncopy<4, e, true>)                         \
  K(d##op##_iunncopy, fam, op##_uncopy<4, e, false>)                        \
  K(d##op##_iutucopy, fam, op##_utcopy<4, e, true>)                         \
  K(d##op##_iutncopy, fam, op##_utcopy<4, e, false>)                        \
  K(d##op##_ilnucopy, fam, op##_lncopy<4, e, true>)                         \
  K(d##op##_ilnncopy, fam, op##_lncopy<4, e, false>)                        \
  K(d##op##_iltucopy, fam, op##_ltcopy<4, e, true>)                         \
  K(d##op##_iltncopy, fam, op##_ltcopy<4, e, false>)                        \
  K(d##op##_ounucopy, fam, op##_uncopy<8, e, true>)                         \
  K(d##op##_ounncopy, fam, op##_uncopy<8, e, false>)                        \
  K(d##op##_outucopy, fam, op##_utcopy<8, e, true>)                         \
  K(d##op##_outncopy, fam, op##_utcopy<8, e, false>)                        \
  K(d##op##_olnucopy, fam, op##_lncopy<8, e, true>)                         \
  K(d##op##_olnncopy, fam, op##_lncopy<8, e, false>)                        \
  K(d##op##_oltucopy, fam, op##_ltcopy<8, e, true>)                         \
  K(d##op##_oltncopy, fam, op##_ltcopy<8, e, false>)
TRI_COPIES(trsm, trsm_copy)
TRI_COPIES(trmm, pcopy)
#undef TRI_COPIES
K(dsymm_iutcopy, pcopy, symm_ucopy<4, e>)
K(dsymm_iltcopy, pcopy, symm_lcopy<4, e>)
K(dsymm_outcopy, pcopy, symm_ucopy<8, e>)
K(dsymm_oltcopy, pcopy, symm_lcopy<8, e>)

// Matrix copy, transpose, add, negating and row-interchange copies.
K(domatcopy_k_cn, omatcopy, omatcopy_cn<double>)
K(domatcopy_k_ct, omatcopy, omatcopy_ct<double>)
K(domatcopy_k_rn, omatcopy, omatcopy_rn<double>)
K(domatcopy_k_rt, omatcopy, omatcopy_rt<double>)
K(dimatcopy_k_cn, imatcopy, imatcopy_cn<double>)
K(dimatcopy_k_ct, imatcopy, imatcopy_ct<double>)
K(dimatcopy_k_rn, imatcopy, imatcopy_rn<double>)
K(dimatcopy_k_rt, imatcopy, imatcopy_rt<double>)
K(dgeadd_k, geadd, geadd<double, &tt::dscal_k, &tt::daxpby_k>)
K(dneg_tcopy, gcopy, neg_tcopy<4, double>)
K(dlaswp_ncopy, laswp, laswp_ncopy<8, double>)

#undef K

}  // namespace zen_d
}  // namespace TESMIRA_KNS
