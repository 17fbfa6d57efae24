// The PRESCOTT complex slots that are another set's code give its bits:
// the Level-1 kernels, beta, the small-matrix kernels and the matrix copies
// are the NEHALEM set's; the packing copies at width 4 (single complex's
// inner side) are NEHALEM's 4-wide outer ones, those at width 2 (single
// complex's outer side, every double-complex side) HASWELL's 2-wide outer
// ones, the 3M copies (8 and 4, 4 and 4) HASWELL's. Each slot runs on the
// same data in both tables, over a small table of shapes, and the outputs
// must agree byte for byte.
#include <gtest/gtest.h>

#include "runtime/target_table.h"
#include "unit/cplx_twin_runners.h"

namespace cplx_twins {

// The dot products, over unit, strided and zero increments.
template <class T> bytes run(tesmira::tf_cdot<T>* f) {
  bytes out;
  const auto x = randoms<T>(2 * 3 * 70 + 2, 30), y = randoms<T>(2 * 3 * 70 + 2, 31);
  for (i64 n : {0, 1, 2, 7, 33, 70})
    for (i64 inc : {1, 3, 0}) {
      const auto r = f(n, x.data(), inc, y.data(), 1);
      append(out, &r.re, 1);
      append(out, &r.im, 1);
    }
  return out;
}

}  // namespace cplx_twins

namespace {

using namespace cplx_twins;
using tesmira::target_table;

void expect_twins(const twin* begin, const twin* end, const char* other) {
  for (const twin* t = begin; t != end; ++t) {
    ASSERT_FALSE(t->a.empty()) << t->slot;
    EXPECT_TRUE(t->a == t->b) << t->slot << " differs from " << other << "'s";
  }
}

// The eight TRSM or TRMM copies of side s of twin_a against side o of
// twin_b (prefix p, copy k).
#define TW_TRI_SO(p, k, s)                                                                  \
  TW2(p##k##_##s##unucopy, p##k##_ounucopy) TW2(p##k##_##s##unncopy, p##k##_ounncopy)       \
  TW2(p##k##_##s##utucopy, p##k##_outucopy) TW2(p##k##_##s##utncopy, p##k##_outncopy)       \
  TW2(p##k##_##s##lnucopy, p##k##_olnucopy) TW2(p##k##_##s##lnncopy, p##k##_olnncopy)       \
  TW2(p##k##_##s##ltucopy, p##k##_oltucopy) TW2(p##k##_##s##ltncopy, p##k##_oltncopy)
// The GEMM, SYMM and HEMM copies of side s of twin_a against the outer ones
// of twin_b.
#define TW_COPIES_SO(p, s)                                                                  \
  TW2(p##gemm_##s##ncopy, p##gemm_oncopy) TW2(p##gemm_##s##tcopy, p##gemm_otcopy)           \
  TW2(p##symm_##s##utcopy, p##symm_outcopy) TW2(p##symm_##s##ltcopy, p##symm_oltcopy)       \
  TW2(p##hemm_##s##utcopy, p##hemm_outcopy) TW2(p##hemm_##s##ltcopy, p##hemm_oltcopy)       \
  TW_TRI_SO(p, trsm, s) TW_TRI_SO(p, trmm, s)
// The 3M copies of one kind k.
#define TW_3M_KIND(p, k)                                                                    \
  TW(p##gemm3m_incopy##k) TW(p##gemm3m_itcopy##k) TW(p##gemm3m_oncopy##k)                   \
  TW(p##gemm3m_otcopy##k) TW(p##symm3m_iucopy##k) TW(p##symm3m_ilcopy##k)                   \
  TW(p##symm3m_oucopy##k) TW(p##symm3m_olcopy##k) TW(p##hemm3m_iucopy##k)                   \
  TW(p##hemm3m_ilcopy##k) TW(p##hemm3m_oucopy##k) TW(p##hemm3m_olcopy##k)
#define TW_3M(p) TW_3M_KIND(p, b) TW_3M_KIND(p, r) TW_3M_KIND(p, i)

TEST(PrescottComplexTwins, SlotsOfTheNehalemSetGiveItsBits) {
  const target_table& twin_a = kolvane_PRESCOTT;
  const target_table& twin_b = kolvane_NEHALEM;
  const twin twins[] = {
      // Single complex: Level 1 but for the index searches
      // (prescott_cl1_test.cpp), beta, the small-matrix kernels, the matrix
      // copies, and the inner copies (NEHALEM's outer ones).
      TW(camax_k) TW(camin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(ccopy_k) TW(cswap_k) TW(csrot_k) TW(caxpby_k) TW(cdotu_k) TW(cdotc_k)
      TW(cgemm_beta) TW(cgemm_small_matrix_permit) TW_SMALL(c) TW_MAT(c) TW_COPIES_SO(c, i)
      // Double complex, but for the searches and scal (prescott_cl1_test.cpp).
      TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zcopy_k) TW(zswap_k) TW(zdrot_k) TW(zaxpby_k) TW(zdotu_k) TW(zdotc_k)
      TW(zgemm_beta) TW(zgemm_small_matrix_permit) TW_SMALL(z) TW_MAT(z)};
  expect_twins(std::begin(twins), std::end(twins), "NEHALEM");
}

TEST(PrescottComplexTwins, SlotsOfTheHaswellSetGiveItsBits) {
  const target_table& twin_a = kolvane_PRESCOTT;
  const target_table& twin_b = kolvane_HASWELL;
  const twin twins[] = {
      // Single complex: the outer copies, the row-interchange copy, the 3M
      // copies.
      TW_COPIES_SO(c, o) TW(claswp_ncopy) TW_3M(c)
      // Double complex: both sides against HASWELL's outer copies.
      TW_COPIES_SO(z, i) TW_COPIES_SO(z, o) TW(zlaswp_ncopy) TW_3M(z)};
  expect_twins(std::begin(twins), std::end(twins), "HASWELL");
}

}  // namespace
