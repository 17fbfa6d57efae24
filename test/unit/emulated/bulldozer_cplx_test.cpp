// The BULLDOZER complex kernels: the GEMM micro-kernels of both complex
// precisions (the complex engine with fused steps, single 4 x 2 and double
// 2 x 2), the 3M kernels (8 x 4 and 4 x 4), the TRMM tiles and the TRSM
// kernels at the GEMM widths against the models of their orders, bit for
// bit; the slots that are the HASWELL set's code (the
// searches, sums, norms, rotations and axpby, the outer packing copies at
// width 2, which the double-complex inner copies equal, beta, the
// small-matrix kernels, the matrix copies and the row-interchange copy)
// give HASWELL's bits byte for byte. The kernels use FMA4: the tests run
// where the processor has FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/target_table.h"
#include "support/trmm_tile_model.h"
#include "support/trsm_tile_model.h"
#include "unit/cplx_twin_runners.h"
#include "unit/emulated/cplx_kernel_checks.h"
#include "unit/emulated/bulldozer_support.h"

namespace {

using namespace cplx_twins;
using bd_test::bd;
using cplx_checks::check_3m;
using cplx_checks::check_engine;

TEST(BulldozerComplex, GemmKernelsFollowTheEngineOrder) {
  SKIP_WITHOUT_TABLE();
  using cfn = decltype(bd().cgemm_kernel_n);
  using zfn = decltype(bd().zgemm_kernel_n);
  const cfn c[4] = {bd().cgemm_kernel_n, bd().cgemm_kernel_l, bd().cgemm_kernel_r,
                    bd().cgemm_kernel_b};
  const zfn z[4] = {bd().zgemm_kernel_n, bd().zgemm_kernel_l, bd().zgemm_kernel_r,
                    bd().zgemm_kernel_b};
  check_engine<float>(c, 4, 2);
  check_engine<double>(z, 2, 2);
}

TEST(BulldozerComplex, Gemm3mKernelsFollowTheirOrder) {
  SKIP_WITHOUT_TABLE();
  check_3m<float>(bd().cgemm3m_kernel, 8, 4, true);
  check_3m<double>(bd().zgemm3m_kernel, 4, 4, true);
}

const tesmira::target_table& twin_a = kolvane_BULLDOZER;
const tesmira::target_table& twin_b = kolvane_HASWELL;

// The double-complex inner copies (width 2) against HASWELL's outer ones.
#define TW_TRI_IO(k)                                                                        \
  TW2(z##k##_iunucopy, z##k##_ounucopy) TW2(z##k##_iunncopy, z##k##_ounncopy)               \
  TW2(z##k##_iutucopy, z##k##_outucopy) TW2(z##k##_iutncopy, z##k##_outncopy)               \
  TW2(z##k##_ilnucopy, z##k##_olnucopy) TW2(z##k##_ilnncopy, z##k##_olnncopy)               \
  TW2(z##k##_iltucopy, z##k##_oltucopy) TW2(z##k##_iltncopy, z##k##_oltncopy)

// The eight TRMM kernels of each complex precision over each tile's window,
// fused steps (support/trmm_tile_model.h).
TEST(BulldozerComplex, TrmmTilesFollowTheirWindows) {
  SKIP_WITHOUT_TABLE();
  std::vector<tesmira_test::trmm_row<float>> c;
  std::vector<tesmira_test::trmm_row<double>> z;
  tesmira_test::ctrmm_table_rows(c, "BULLDOZER c", bd(), 4, 2, true);
  tesmira_test::ctrmm_table_rows(z, "BULLDOZER z", bd(), 2, 2, true);
  for (const auto& r : c) tesmira_test::check_trmm_row(r);
  for (const auto& r : z) tesmira_test::check_trmm_row(r);
}

// The eight TRSM kernels of each complex precision, subtracting through the
// table's own complex GEMM slots (support/trsm_tile_model.h): full tiles
// and every tail, diagonal blocks at depth 0 and further in.
TEST(BulldozerComplex, TrsmKernelsFollowTheirOrder) {
  SKIP_WITHOUT_TABLE();
  tesmira::target_table t = bd();
  tesmira_test::check_ctrsm_table<float>("BULLDOZER", t, 4, 2,
                                         {{9, 3, 9, 0}, {11, 4, 16, 5}, {1, 1, 1, 0},
                                          {4, 2, 7, 3}, {8, 5, 8, 0}});
  tesmira_test::check_ctrsm_table<double>("BULLDOZER", t, 2, 2,
                                          {{5, 3, 5, 0}, {5, 3, 10, 5}, {1, 1, 1, 0},
                                           {2, 2, 7, 4}, {7, 5, 9, 2}});
}

TEST(BulldozerComplexTwins, SlotsOfTheHaswellSetGiveItsBits) {
  SKIP_WITHOUT_TABLE();
  bd_test::installed on;
  const twin twins[] = {
      // Single complex.
      TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(csrot_k) TW(caxpby_k) TW(cgemm_oncopy) TW(cgemm_otcopy) TW(cgemm_beta)
      TW(csymm_outcopy) TW(csymm_oltcopy) TW(chemm_outcopy) TW(chemm_oltcopy)
      TW_TRI8(c, trsm, o) TW_TRI8(c, trmm, o) TW_SMALL(c) TW_MAT(c) TW(claswp_ncopy)
      // Double complex.
      TW(zamax_k) TW(zamin_k) TW(izamax_k) TW(izamin_k) TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zdrot_k) TW(zaxpby_k) TW(zgemm_oncopy) TW(zgemm_otcopy) TW(zgemm_beta)
      TW2(zgemm_incopy, zgemm_oncopy) TW2(zgemm_itcopy, zgemm_otcopy)
      TW(zsymm_outcopy) TW(zsymm_oltcopy) TW(zhemm_outcopy) TW(zhemm_oltcopy)
      TW2(zsymm_iutcopy, zsymm_outcopy) TW2(zsymm_iltcopy, zsymm_oltcopy)
      TW2(zhemm_iutcopy, zhemm_outcopy) TW2(zhemm_iltcopy, zhemm_oltcopy)
      TW_TRI8(z, trsm, o) TW_TRI8(z, trmm, o) TW_TRI_IO(trsm) TW_TRI_IO(trmm) TW_SMALL(z)
      TW_MAT(z) TW(zlaswp_ncopy)};
  for (const twin& t : twins) {
    ASSERT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot << " differs from HASWELL's";
  }
}
#undef TW_TRI_IO
#undef TW
#undef TW2
#undef TW_SMALL_PAIR
#undef TW_SMALL_ROW
#undef TW_SMALL
#undef TW_MAT
#undef TW_TRI8
#undef TW_TRI_OI

}  // namespace
