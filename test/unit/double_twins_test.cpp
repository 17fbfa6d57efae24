// Double-precision slots that hold the same code as a slot of another table
// give, for the same input, bit for bit what that slot gives: same results,
// same writes, same untouched memory. Each table runs with `kolvane`
// pointing at itself, as it does when selected, so the kernels that call
// other slots (dger, dgeadd, the TRSM kernels) reach their own table's
// kernels.
//  - ZEN: every slot that holds HASWELL's code, from the table list itself
//    (ZEN's own dasum_k and dgemm_beta differ on purpose and have their own
//    tests);
//  - SANDYBRIDGE: the slots that are HASWELL's or ZEN's code at the same
//    widths, the copies of width 8 and 4 against HASWELL's and ZEN's copies
//    of those widths (inner and outer exchanged).
// A test of several pairs of tables compares those whose code runs here
// (table_runs::twin_pairs) and skips only where none does.
#include <cstring>

#include "support/table_runs.h"
#include "unit/double_twin_runners.h"

namespace {

bool zen_own(const char* name) {
  return !std::strcmp(name, "dasum_k") || !std::strcmp(name, "dgemm_beta");
}

class ZenDoubleTwins : public ::testing::Test {
 protected:
  void SetUp() override {
    // Long dot and rot calls are split; both tables split the same way.
    blas_get_cpu_number();
    saved_ = blas_cpu_number;
    blas_thread_init();
    pelk_set_num_threads(4);
  }
  void TearDown() override { pelk_set_num_threads(saved_); }
  int saved_ = 1;
};


// The PRESCOTT double slots that are the NEHALEM set's code built again
// (Level 1 but for the sum of absolute values, dot and norm; dgemv_t, the
// beta) and the width-4 copies and matrix kernels of
// the shared templates, against NEHALEM's and HASWELL's (inner width 4).
TEST_F(ZenDoubleTwins, PrescottSlotsOfOtherSetsGiveTheirBits) {
  table_runs::twin_pairs pairs;
#define PR_TWIN(slot, other, oslot) DOUBLE_TWIN_IF_RUN(pairs, PRESCOTT, slot, other, oslot)
#define PR_NH(slot) PR_TWIN(slot, NEHALEM, slot)
#define PR_HW(slot) PR_TWIN(slot, HASWELL, slot)
  PR_NH(damax_k) PR_NH(damin_k) PR_NH(dmax_k) PR_NH(dmin_k)
  PR_NH(idamax_k) PR_NH(idamin_k) PR_NH(idmax_k) PR_NH(idmin_k)
  PR_NH(dcopy_k) PR_NH(drot_k) PR_NH(dswap_k)
  PR_NH(dsum_k) PR_NH(daxpy_k) PR_NH(dscal_k) PR_NH(daxpby_k)
  PR_NH(dgemv_t) PR_NH(dgemm_beta)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(PR_HW)
  PR_HW(dneg_tcopy)
  PR_TWIN(dgemm_oncopy, HASWELL, dgemm_incopy) PR_TWIN(dgemm_otcopy, HASWELL, dgemm_itcopy)
  PR_TWIN(dgemm_incopy, HASWELL, dgemm_incopy) PR_TWIN(dgemm_itcopy, HASWELL, dgemm_itcopy)
#define PR_TRI(op, l)                                                         \
  PR_TWIN(d##op##_o##l##copy, HASWELL, d##op##_i##l##copy)                    \
  PR_TWIN(d##op##_i##l##copy, HASWELL, d##op##_i##l##copy)
  DOUBLE_TWIN_TRI_COPIES(PR_TRI)
#undef PR_TRI
#undef PR_HW
#undef PR_NH
#undef PR_TWIN
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// The BARCELONA double slots that are other sets' code built again: the
// searches, sum of absolute values, norm, swap and rotation of the shared
// 128-bit family and the plain sum, axpby, gemv_t and rank-1 update of
// NEHALEM's; PRESCOTT's dsdot; ZEN's beta; PRESCOTT's width-4 TRSM, TRMM and SYMM
// copies, small-matrix and matrix-copy kernels. Its own packing copies
// (through the MMX registers) write PRESCOTT's layout, and its own dot
// product has PRESCOTT's order, so both give PRESCOTT's bits too. (The
// symmetric products, PILEDRIVER's code: emulated/kernel_twins_fma4_test.cpp.)
TEST_F(ZenDoubleTwins, BarcelonaSlotsOfOtherSetsGiveTheirBits) {
  table_runs::twin_pairs pairs;
#define BC_TWIN(slot, other, oslot) DOUBLE_TWIN_IF_RUN(pairs, BARCELONA, slot, other, oslot)
#define BC_NH(slot) BC_TWIN(slot, NEHALEM, slot)
#define BC_PR(slot) BC_TWIN(slot, PRESCOTT, slot)
  BC_NH(damax_k) BC_NH(damin_k) BC_NH(dmax_k) BC_NH(dmin_k)
  BC_NH(idamax_k) BC_NH(idamin_k) BC_NH(idmax_k) BC_NH(idmin_k)
  BC_NH(dasum_k) BC_NH(dnrm2_k) BC_NH(dswap_k) BC_NH(drot_k)
  BC_NH(dsum_k) BC_NH(daxpby_k) BC_NH(dgemv_t) BC_NH(dger_k)
  BC_TWIN(dgemm_beta, ZEN, dgemm_beta)
  BC_PR(dsdot_k) BC_PR(ddot_k)
  BC_PR(dgemm_oncopy) BC_PR(dgemm_otcopy) BC_PR(dgemm_incopy) BC_PR(dgemm_itcopy)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(BC_PR)
  BC_PR(dneg_tcopy) BC_PR(dlaswp_ncopy)
#define BC_TRI(op, l) BC_PR(d##op##_o##l##copy) BC_PR(d##op##_i##l##copy)
  DOUBLE_TWIN_TRI_COPIES(BC_TRI)
#undef BC_TRI
#undef BC_PR
#undef BC_NH
#undef BC_TWIN
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// The CORE2 double slots that are other sets' code built again: HASWELL's
// searches (a negative increment gives 0), norm, swap, small-matrix and
// matrix-copy kernels; PRESCOTT's float dot, its packing, triangular,
// symmetric, negating and row-interchange copies at width 4 (each inner
// copy the outer one of its letters); ZEN's beta; NEHALEM's plain sum,
// axpy, copy, axpby, gemv_t and rank-1 update.
TEST_F(ZenDoubleTwins, Core2SlotsOfOtherSetsGiveTheirBits) {
  table_runs::twin_pairs pairs;
#define C2_TWIN(slot, other, oslot) DOUBLE_TWIN_IF_RUN(pairs, CORE2, slot, other, oslot)
#define C2_HW(slot) C2_TWIN(slot, HASWELL, slot)
#define C2_PR(slot) C2_TWIN(slot, PRESCOTT, slot)
#define C2_NH(slot) C2_TWIN(slot, NEHALEM, slot)
  C2_HW(damax_k) C2_HW(damin_k) C2_HW(dmax_k) C2_HW(dmin_k)
  C2_HW(idamax_k) C2_HW(idamin_k) C2_HW(idmax_k) C2_HW(idmin_k)
  C2_HW(dnrm2_k) C2_HW(dswap_k)
  C2_HW(dgemm_small_matrix_permit) C2_HW(dgemm_small_kernel_nn)
  C2_HW(dgemm_small_kernel_nt) C2_HW(dgemm_small_kernel_tn) C2_HW(dgemm_small_kernel_tt)
  C2_HW(dgemm_small_kernel_b0_nn) C2_HW(dgemm_small_kernel_b0_nt)
  C2_HW(dgemm_small_kernel_b0_tn) C2_HW(dgemm_small_kernel_b0_tt)
  C2_HW(domatcopy_k_cn) C2_HW(domatcopy_k_ct) C2_HW(domatcopy_k_rn) C2_HW(domatcopy_k_rt)
  C2_HW(dimatcopy_k_cn) C2_HW(dimatcopy_k_ct) C2_HW(dimatcopy_k_rn) C2_HW(dimatcopy_k_rt)
  C2_HW(dgeadd_k)
  C2_PR(dsdot_k) C2_PR(dneg_tcopy) C2_PR(dlaswp_ncopy)
  C2_PR(dgemm_incopy) C2_PR(dgemm_itcopy) C2_PR(dgemm_oncopy) C2_PR(dgemm_otcopy)
  C2_TWIN(dgemm_oncopy, PRESCOTT, dgemm_incopy) C2_TWIN(dgemm_otcopy, PRESCOTT, dgemm_itcopy)
  C2_TWIN(dgemm_beta, ZEN, dgemm_beta)
  C2_NH(dsum_k) C2_NH(daxpy_k) C2_NH(dcopy_k) C2_NH(daxpby_k) C2_NH(dgemv_t) C2_NH(dger_k)
#define C2_TRI(op, l)                                                         \
  C2_PR(d##op##_o##l##copy) C2_PR(d##op##_i##l##copy)                         \
  C2_TWIN(d##op##_i##l##copy, PRESCOTT, d##op##_o##l##copy)
#define C2_TRI_ALL(op)                                                        \
  C2_TRI(op, unu) C2_TRI(op, unn) C2_TRI(op, utu) C2_TRI(op, utn)             \
  C2_TRI(op, lnu) C2_TRI(op, lnn) C2_TRI(op, ltu) C2_TRI(op, ltn)
  C2_TRI_ALL(trsm) C2_TRI_ALL(trmm) C2_TRI(symm, ut) C2_TRI(symm, lt)
#undef C2_TRI_ALL
#undef C2_TRI
#undef C2_NH
#undef C2_PR
#undef C2_HW
#undef C2_TWIN
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}

}  // namespace

TEST_F(ZenDoubleTwins, EverySharedSlotMatchesHaswellBitForBit) {
  SKIP_UNLESS_TWINS_RUN(tesmira::target_ZEN, tesmira::target_HASWELL, "ZEN and HASWELL");
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  int slots = 0;
#define TWIN_I(name)
#define TWIN_S(name, T, fam)                                         \
  if (double_slot(#name) && !zen_own(#name)) {                       \
    SCOPED_TRACE(#name);                                             \
    ++slots;                                                         \
    ASSERT_NE(kolvane_ZEN.name, kolvane_HASWELL.name) << #name;      \
    twin(#name, kolvane_ZEN.name, kolvane_HASWELL.name);             \
  }
  TESMIRA_TABLE(TWIN_I, TWIN_S)
#undef TWIN_S
#undef TWIN_I
  // 84 slots in the double block and 10 double extension slots, less the
  // two of ZEN's own.
  EXPECT_EQ(slots, 92);
}

// The SANDYBRIDGE double slots that are other tables' code: (its slot, the
// other table, that table's slot).
TEST_F(ZenDoubleTwins, SandybridgeSlotsOfOtherSetsGiveTheirBits) {
  table_runs::twin_pairs pairs;
#define SB_TWIN(slot, other, oslot) DOUBLE_TWIN_IF_RUN(pairs, SANDYBRIDGE, slot, other, oslot)
#define SB_SAME(slot) SB_TWIN(slot, HASWELL, slot)
  // Searches, norm, copy, swap, axpby; sum of absolute values and beta of ZEN.
  // (The value searches also walk negative increments, which HASWELL's
  // refuse: kernel_l1_sse_double_test.cpp.)
  SB_SAME(idamax_k) SB_SAME(idamin_k) SB_SAME(idmax_k) SB_SAME(idmin_k)
  SB_SAME(dnrm2_k) SB_SAME(dcopy_k) SB_SAME(dswap_k) SB_SAME(daxpby_k)
  SB_TWIN(dasum_k, ZEN, dasum_k) SB_TWIN(dgemm_beta, ZEN, dgemm_beta)
  // Small-matrix permit and kernels, matrix copies and add.
  DOUBLE_TWIN_SMALL_AND_MATCOPY(SB_SAME)
  // GEMM copies: width 8 inner against the width-8 outer ones, width 4
  // outer against the width-4 inner ones.
  SB_TWIN(dgemm_incopy, ZEN, dgemm_oncopy) SB_TWIN(dgemm_itcopy, HASWELL, dgemm_otcopy)
  SB_TWIN(dgemm_oncopy, HASWELL, dgemm_incopy) SB_TWIN(dgemm_otcopy, HASWELL, dgemm_itcopy)
  // TRSM, TRMM and SYMM copies likewise.
#define SB_TRI(op, l)                                                         \
  SB_TWIN(d##op##_i##l##copy, HASWELL, d##op##_o##l##copy)                    \
  SB_TWIN(d##op##_o##l##copy, HASWELL, d##op##_i##l##copy)
  DOUBLE_TWIN_TRI_COPIES(SB_TRI)
#undef SB_TRI
#undef SB_SAME
#undef SB_TWIN
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// The NEHALEM double slots that are other tables' code: the thirteen Level-1
// kernels of the SANDYBRIDGE set's 128-bit code, the sum, axpby, beta,
// small-matrix and matrix-copy kernels of the sets whose templates it
// instantiates, and its width-8 packing copies against HASWELL's outer ones.
TEST_F(ZenDoubleTwins, NehalemSlotsOfOtherSetsGiveTheirBits) {
  table_runs::twin_pairs pairs;
#define NH_TWIN(slot, other, oslot) DOUBLE_TWIN_IF_RUN(pairs, NEHALEM, slot, other, oslot)
#define NH_SB(slot) NH_TWIN(slot, SANDYBRIDGE, slot)
#define NH_HW(slot) NH_TWIN(slot, HASWELL, slot)
  NH_SB(damax_k) NH_SB(damin_k) NH_SB(dmax_k) NH_SB(dmin_k)
  NH_SB(idamax_k) NH_SB(idamin_k) NH_SB(idmax_k) NH_SB(idmin_k)
  NH_SB(dasum_k) NH_SB(dnrm2_k) NH_SB(dcopy_k) NH_SB(drot_k) NH_SB(dswap_k)
  NH_SB(dsum_k) NH_SB(daxpby_k) NH_TWIN(dgemm_beta, ZEN, dgemm_beta)
  DOUBLE_TWIN_SMALL_AND_MATCOPY(NH_HW)
  NH_HW(dgemm_oncopy) NH_HW(dgemm_otcopy)
#define NH_TRI(op, l) NH_TWIN(d##op##_o##l##copy, HASWELL, d##op##_o##l##copy)
  DOUBLE_TWIN_TRI_COPIES(NH_TRI)
#undef NH_TRI
#undef NH_HW
#undef NH_SB
#undef NH_TWIN
  tz = &kolvane_ZEN;
  th = &kolvane_HASWELL;
  SKIP_IF_NO_PAIR_RAN(pairs);
}
