// The NEHALEM complex slots that are the SANDYBRIDGE set's code give its
// bits: the searches, sums, norms, rotations and axpby, and everything of
// the double-complex set whose widths are SANDYBRIDGE's (1 and 4): copies,
// beta, SYMM/HEMM and triangular copies, the negating and row-interchange
// copies; the matrix copies of both precisions. Each slot runs on the same
// data in both tables, over a small table of shapes, and the outputs must
// agree byte for byte.
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "unit/cplx_twin_runners.h"

namespace {

using namespace cplx_twins;
const tesmira::target_table& twin_a = kolvane_NEHALEM;
const tesmira::target_table& twin_b = kolvane_SANDYBRIDGE;

TEST(NehalemComplexTwins, SlotsOfTheSandybridgeSetGiveItsBits) {
  const twin twins[] = {
      // Single complex.
      TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(csrot_k) TW(caxpby_k) TW_MAT(c)
      // Double complex.
      TW(zamax_k) TW(zamin_k) TW(izamax_k) TW(izamin_k) TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zdrot_k) TW(zaxpby_k) TW(zgemm_incopy) TW(zgemm_itcopy) TW(zgemm_oncopy)
      TW(zgemm_otcopy) TW(zgemm_beta) TW(zsymm_iutcopy) TW(zsymm_iltcopy) TW(zsymm_outcopy)
      TW(zsymm_oltcopy) TW(zhemm_iutcopy) TW(zhemm_iltcopy) TW(zhemm_outcopy)
      TW(zhemm_oltcopy) TW_TRI8(z, trsm, i) TW_TRI8(z, trsm, o) TW_TRI8(z, trmm, i)
      TW_TRI8(z, trmm, o) TW(zneg_tcopy) TW(zlaswp_ncopy) TW_MAT(z)};
  for (const twin& t : twins) {
    ASSERT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot << " differs from SANDYBRIDGE's";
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
