// The PILEDRIVER double slots that hold the same code as another set's give
// that set's bits, for the same input (the runners of
// unit/double_twin_runners.h): BULLDOZER's packing copies, TRSM kernels (LN
// and RT through each table's own GEMM slot), TRMM kernels (this set's own,
// in BULLDOZER's order), gemv, copy, dsdot, negating and row-interchange
// copies and the TRSM, TRMM and SYMM copies; HASWELL's searches, norm, swap,
// scal, axpy (the same fused blocks of 16), axpby, rank-1 update,
// small-matrix, matrix-copy and add kernels; ZEN's sum of magnitudes and
// beta; SANDYBRIDGE's plain sum. The kernels use FMA4: the test runs where
// the processor has FMA4 (and the tables compared run), and on the
// emulation build.
#include "unit/double_twin_runners.h"
#include "unit/emulated/fma4_table.h"

namespace {

TEST(PiledriverDoubleTwins, SlotsOfOtherSetsGiveTheirBits) {
  SKIP_WITHOUT_FMA4_TABLE(true);
  blas_get_cpu_number();
  blas_thread_init();
  tz = &kolvane_PILEDRIVER;
  int slots = 0;
#define PD_TWIN(slot, other, oslot) DOUBLE_TWIN(PILEDRIVER, slot, other, oslot) ++slots;
#define PD_BD(slot) PD_TWIN(slot, BULLDOZER, slot)
#define PD_HW(slot) PD_TWIN(slot, HASWELL, slot)
  PD_HW(damax_k) PD_HW(damin_k) PD_HW(dmax_k) PD_HW(dmin_k)
  PD_HW(idamax_k) PD_HW(idamin_k) PD_HW(idmax_k) PD_HW(idmin_k)
  PD_HW(dnrm2_k) PD_HW(dswap_k) PD_HW(dscal_k) PD_HW(daxpy_k) PD_HW(daxpby_k) PD_HW(dger_k)
  PD_TWIN(dasum_k, ZEN, dasum_k) PD_TWIN(dgemm_beta, ZEN, dgemm_beta)
  PD_TWIN(dsum_k, SANDYBRIDGE, dsum_k)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(PD_HW)
  PD_BD(dcopy_k) PD_BD(dsdot_k) PD_BD(dgemv_n) PD_BD(dgemv_t)
  PD_BD(dgemm_incopy) PD_BD(dgemm_itcopy) PD_BD(dgemm_oncopy) PD_BD(dgemm_otcopy)
  PD_BD(dtrmm_kernel_LN) PD_BD(dtrmm_kernel_LT) PD_BD(dtrmm_kernel_RN) PD_BD(dtrmm_kernel_RT)
  PD_BD(dtrsm_kernel_LN) PD_BD(dtrsm_kernel_LT) PD_BD(dtrsm_kernel_RN) PD_BD(dtrsm_kernel_RT)
  PD_BD(dneg_tcopy) PD_BD(dlaswp_ncopy)
#define PD_TRI(op, l) PD_BD(d##op##_i##l##copy) PD_BD(d##op##_o##l##copy)
  DOUBLE_TWIN_TRI_COPIES(PD_TRI)
#undef PD_TRI
#undef PD_HW
#undef PD_BD
#undef PD_TWIN
  EXPECT_EQ(slots, 89);
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
}

}  // namespace
