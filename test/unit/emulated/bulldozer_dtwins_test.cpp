// The BULLDOZER double slots that hold the same code as another set's give
// that set's bits, for the same input (the runners of
// unit/double_twin_runners.h): the 128-bit Level-1 kernels and the negating
// copy of the SANDYBRIDGE set, ZEN's beta, HASWELL's scal, axpby, axpy
// (the same 16-element fused blocks), rank-1 update, small-matrix,
// matrix-copy and add kernels, the width-8 inner TRSM, TRMM and SYMM copies
// against HASWELL's width-8 outer ones and the width-2 outer ones against
// SKYLAKEX's. The BULLDOZER kernels use FMA4: the test runs where the
// processor has FMA4, and on the emulation build.
#include "unit/double_twin_runners.h"

namespace {

bool table_runs_here() {
#if defined(TESMIRA_TEST_EMULATED_TABLES)
  return true;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma4") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
#endif
}

TEST(BulldozerDoubleTwins, SlotsOfOtherSetsGiveTheirBits) {
  if (!table_runs_here()) GTEST_SKIP() << "no FMA4 on this processor: the table is not run";
  blas_get_cpu_number();
  blas_thread_init();
  int slots = 0;
#define BD_TWIN(slot, other, oslot) DOUBLE_TWIN(BULLDOZER, slot, other, oslot) ++slots;
#define BD_SB(slot) BD_TWIN(slot, SANDYBRIDGE, slot)
#define BD_HW(slot) BD_TWIN(slot, HASWELL, slot)
  BD_SB(damax_k) BD_SB(damin_k) BD_SB(dmax_k) BD_SB(dmin_k)
  BD_SB(idamax_k) BD_SB(idamin_k) BD_SB(idmax_k) BD_SB(idmin_k)
  BD_SB(dasum_k) BD_SB(dnrm2_k) BD_SB(dsum_k) BD_SB(dcopy_k) BD_SB(drot_k) BD_SB(dswap_k)
  BD_SB(dneg_tcopy) BD_TWIN(dgemm_beta, ZEN, dgemm_beta)
  BD_HW(daxpy_k) BD_HW(dscal_k) BD_HW(daxpby_k) BD_HW(dger_k)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(BD_HW)
#define BD_TRI(op, l)                                                         \
  BD_TWIN(d##op##_i##l##copy, HASWELL, d##op##_o##l##copy)                    \
  BD_TWIN(d##op##_o##l##copy, SKYLAKEX, d##op##_o##l##copy)
  DOUBLE_TWIN_TRI_COPIES(BD_TRI)
#undef BD_TRI
#undef BD_HW
#undef BD_SB
#undef BD_TWIN
  EXPECT_EQ(slots, 74);
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
}

}  // namespace
