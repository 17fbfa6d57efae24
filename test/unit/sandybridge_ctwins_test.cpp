// The complex slots of the SANDYBRIDGE table that are the HASWELL set's code
// built again for AVX without fused multiply-add give HASWELL's bits: the
// searches, sums, norms, rotations and axpby, the packing copies, beta,
// SYMM/HEMM and triangular copies, the small-matrix kernels, the matrix
// copies and the negating and row-interchange copies. Single complex at the
// same widths (8 and 2); double complex, whose panels are 1 and 4 wide, has
// its outer copies equal to HASWELL's 4-wide inner ones. Each slot runs on
// the same data in both tables, over a small table of shapes, and the
// outputs must agree byte for byte.
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "unit/cplx_twin_runners.h"

namespace {

using namespace cplx_twins;
const tesmira::target_table& twin_a = kolvane_SANDYBRIDGE;
const tesmira::target_table& twin_b = kolvane_HASWELL;

TEST(SandybridgeComplexTwins, SlotsOfTheHaswellSetGiveItsBits) {
  const twin twins[] = {
      // Single complex.
      TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(csrot_k) TW(caxpby_k) TW(cgemm_incopy) TW(cgemm_itcopy) TW(cgemm_oncopy)
      TW(cgemm_otcopy) TW(cgemm_beta) TW(csymm_iutcopy) TW(csymm_iltcopy) TW(csymm_outcopy)
      TW(csymm_oltcopy) TW(chemm_iutcopy) TW(chemm_iltcopy) TW(chemm_outcopy)
      TW(chemm_oltcopy) TW_TRI8(c, trsm, i) TW_TRI8(c, trsm, o) TW_TRI8(c, trmm, i)
      TW_TRI8(c, trmm, o) TW_SMALL(c) TW_MAT(c) TW(cneg_tcopy) TW(claswp_ncopy)
      // Double complex.
      TW(zamax_k) TW(zamin_k) TW(izamax_k) TW(izamin_k) TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zdrot_k) TW(zaxpby_k) TW2(zgemm_oncopy, zgemm_incopy)
      TW2(zgemm_otcopy, zgemm_itcopy) TW(zgemm_beta) TW2(zsymm_outcopy, zsymm_iutcopy)
      TW2(zsymm_oltcopy, zsymm_iltcopy) TW2(zhemm_outcopy, zhemm_iutcopy)
      TW2(zhemm_oltcopy, zhemm_iltcopy) TW_TRI_OI(trsm) TW_TRI_OI(trmm) TW_SMALL(z)
      TW_MAT(z)};
  for (const twin& t : twins) {
    ASSERT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot << " differs from HASWELL's";
  }
}

#undef TW
#undef TW2
#undef TW_SMALL_PAIR
#undef TW_SMALL_ROW
#undef TW_SMALL
#undef TW_MAT
#undef TW_TRI8
#undef TW_TRI_OI

}  // namespace
