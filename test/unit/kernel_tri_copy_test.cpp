// The real TRMM, TRSM and SYMM packing copies (kernel/shared/tri_copy.h,
// symm_copy.h), one row per table and precision that binds them, at the
// table's panel widths: double HASWELL and ZEN (4 and 8), SANDYBRIDGE (8
// and 4), NEHALEM (2 and 8), CORE2, PRESCOTT and BARCELONA (4 and 4);
// single HASWELL and ZEN (8 and 4, the copies that move the stored steps
// through 256-bit registers), SANDYBRIDGE (16 and 4), NEHALEM (4 and 8),
// CORE2, PRESCOTT and BARCELONA (8 and 4); against an element-wise model of
// the packed content with marker and poison NaNs (kernel_tri_copy_rows.h;
// the AVX-512 tables' double rows, 16 and 2:
// emulated/kernel_tri_avx512_test.cpp; the FMA4 tables' rows, 8 and 2:
// emulated/kernel_tri_copy_fma4_test.cpp). The worked examples of the layout
// at widths 4 and 8, and the same templates at complex element types:
// complex reciprocals, (1, 0) and (0, 0), Hermitian mirroring and real
// diagonals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/table_runs.h"
#include "unit/kernel_tri_copy_rows.h"

#define TESMIRA_KNS tesmira_k_unit_test
#include "kernel/shared/symm_copy.h"
#include "kernel/shared/tri_copy.h"

using namespace tri_copy_rows;

namespace {

// A table's copies of one precision at that precision's panel widths, and
// the table's target.
struct copy_row {
  copy_table copies;
  bool single;
  tesmira::target_id target;
  std::string name() const { return std::string(copies.name) + (single ? "_single" : ""); }
};
void PrintTo(const copy_row& r, std::ostream* os) { *os << r.name(); }

const copy_row kCopyRows[] = {
    {{"HASWELL", &kolvane_HASWELL, 4, 8}, false, tesmira::target_HASWELL},
    {{"ZEN", &kolvane_ZEN, 4, 8}, false, tesmira::target_ZEN},
    {{"SANDYBRIDGE", &kolvane_SANDYBRIDGE, 8, 4}, false, tesmira::target_SANDYBRIDGE},
    {{"NEHALEM", &kolvane_NEHALEM, 2, 8}, false, tesmira::target_NEHALEM},
    {{"CORE2", &kolvane_CORE2, 4, 4}, false, tesmira::target_CORE2},
    {{"PRESCOTT", &kolvane_PRESCOTT, 4, 4}, false, tesmira::target_PRESCOTT},
    {{"BARCELONA", &kolvane_BARCELONA, 4, 4}, false, tesmira::target_BARCELONA},
    {{"HASWELL", &kolvane_HASWELL, 8, 4}, true, tesmira::target_HASWELL},
    {{"ZEN", &kolvane_ZEN, 8, 4}, true, tesmira::target_ZEN},
    {{"SANDYBRIDGE", &kolvane_SANDYBRIDGE, 16, 4}, true, tesmira::target_SANDYBRIDGE},
    {{"NEHALEM", &kolvane_NEHALEM, 4, 8}, true, tesmira::target_NEHALEM},
    {{"CORE2", &kolvane_CORE2, 8, 4}, true, tesmira::target_CORE2},
    {{"PRESCOTT", &kolvane_PRESCOTT, 8, 4}, true, tesmira::target_PRESCOTT},
    {{"BARCELONA", &kolvane_BARCELONA, 8, 4}, true, tesmira::target_BARCELONA},
};

// Runs f.template operator()<T>(copies) at the row's element type T.
template <class F> void at_precision(const copy_row& r, F f) {
  if (r.single)
    f.template operator()<float>(r.copies);
  else
    f.template operator()<double>(r.copies);
}

class TriCopy : public ::testing::TestWithParam<copy_row> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().copies.name); }
};

}  // namespace

TEST_P(TriCopy, TrmmCopiesMatchContentModel) {
  at_precision(GetParam(), []<class T>(const copy_table& r) {
    for (const auto& cs : trmm_copies<T>(r)) sweep<T>(cs, false);
  });
}

TEST_P(TriCopy, TrsmCopiesMatchContentModel) {
  at_precision(GetParam(), []<class T>(const copy_table& r) {
    for (const auto& cs : trsm_copies<T>(r)) sweep<T>(cs, true);
  });
}

TEST_P(TriCopy, SymmCopiesPackTheFullMatrix) {
  at_precision(GetParam(), []<class T>(const copy_table& r) { symm_sweep<T>(*r.t, r.um, r.un); });
}

INSTANTIATE_TEST_SUITE_P(Tables, TriCopy, ::testing::ValuesIn(kCopyRows),
                         [](const auto& info) { return info.param.name(); });

// The worked examples, place by place: an inner t copy of a 6 x 6 upper
// triangle (TRMM keeps zeros opposite the diagonal, TRSM leaves them
// unwritten and stores reciprocals), and an outer unit n copy of order 10,
// at widths 4 and 8.
TEST(TriCopy4x8, WorkedExamples) {
  int ran = 0;
  for (const tesmira::target_table* t : {&kolvane_HASWELL, &kolvane_ZEN}) {
    const bool haswell = t == &kolvane_HASWELL;
    if (!table_runs::rows_run_here(haswell ? tesmira::target_HASWELL : tesmira::target_ZEN))
      continue;
    ++ran;
    SCOPED_TRACE(haswell ? "HASWELL" : "ZEN");
    const i64 L = 7;
    std::vector<double> a(std::size_t(L * 10));
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = 1.0 + double(i);
    auto at = [&](i64 r, i64 c) { return a[std::size_t(r + c * L)]; };
    for (bool trsm : {false, true}) {
      std::vector<double> buf(36, kUnwritten);
      if (trsm)
        t->dtrsm_iutncopy(6, 6, a.data(), L, 0, buf.data());
      else
        t->dtrmm_iutncopy(6, 6, a.data(), L, 0, 0, buf.data());
      auto dg = [&](double v) { return trsm ? 1.0 / v : v; };
      const double other = trsm ? kUnwritten : 0.0;
      std::vector<double> want(36, kUnwritten);
      for (int i = 0; i < 4; ++i) want[std::size_t(5 * i)] = dg(at(i, i));
      const int up[6][3] = {{4, 0, 1}, {8, 0, 2}, {9, 1, 2}, {12, 0, 3}, {13, 1, 3}, {14, 2, 3}};
      for (auto& e : up) want[std::size_t(e[0])] = at(e[1], e[2]);
      for (int p : {1, 2, 3, 6, 7, 11}) want[std::size_t(p)] = other;
      for (int kk = 4; kk < 6; ++kk)
        for (int j = 0; j < 4; ++j) want[std::size_t(16 + (kk - 4) * 4 + j)] = at(j, kk);
      want[32] = dg(at(4, 4));
      want[33] = other;
      want[34] = at(4, 5);
      want[35] = dg(at(5, 5));
      for (int p = 0; p < 36; ++p)
        EXPECT_TRUE(same(buf[std::size_t(p)], want[std::size_t(p)]))
            << (trsm ? "trsm" : "trmm") << " place " << p;
    }
    std::vector<double> b(std::size_t(12 * 10));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 1.0 + double(i);
    std::vector<double> buf(100, kUnwritten);
    t->dtrsm_ounucopy(10, 10, b.data(), 12, 0, buf.data());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[std::size_t(9 * i)], 1.0);
    for (int p = 64; p < 80; ++p) EXPECT_TRUE(same(buf[std::size_t(p)], kUnwritten)) << p;
    for (int p = 80; p < 96; ++p) {
      const int kk = (p - 80) / 2, j = 8 + (p - 80) % 2;
      EXPECT_EQ(buf[std::size_t(p)], b[std::size_t(kk + j * 12)]) << p;
    }
    EXPECT_EQ(buf[96], 1.0);
    EXPECT_EQ(buf[97], b[8 + 9 * 12]);
    EXPECT_TRUE(same(buf[98], kUnwritten));
    EXPECT_EQ(buf[99], 1.0);
  }
  SKIP_IF_NONE_RAN(ran);
}

// ---- The templates at complex element types -----------------------------

// The copies as the complex kernel sets instantiate them (cplx_elem<double>
// in this file's own namespace).
namespace ks = tesmira_k_unit_test;
using zelem = ks::cplx_elem<double>;

TEST(TriCopyComplexTemplates, TrsmCopyStoresComplexReciprocals) {
  // One 4-wide n copy of a 4 x 4 upper block: diagonal (2, 0), (0, 2),
  // (3, 4), (0, 0); the lower triangle is poison and stays unread.
  const double diag[4][2] = {{2, 0}, {0, 2}, {3, 4}, {0, 0}};
  std::vector<double> a(32, kPoison);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r <= c; ++r) {
      a[std::size_t(2 * (r + 4 * c))] = r == c ? diag[c][0] : 10.0 + r;
      a[std::size_t(2 * (r + 4 * c) + 1)] = r == c ? diag[c][1] : -0.0;
    }
  std::vector<double> buf(32, kUnwritten);
  ks::trsm_uncopy<4, zelem, false>(4, 4, a.data(), 4, 0, buf.data());
  auto at = [&](int j, int kk, int q) { return buf[std::size_t(2 * (kk * 4 + j) + q)]; };
  EXPECT_TRUE(same(at(0, 0, 0), 0.5) && same(at(0, 0, 1), -0.0));
  EXPECT_TRUE(same(at(1, 1, 0), 0.0) && same(at(1, 1, 1), -0.5));
  EXPECT_NEAR(at(2, 2, 0), 0.12, 1e-16);
  EXPECT_NEAR(at(2, 2, 1), -0.16, 1e-16);
  EXPECT_TRUE(std::isnan(at(3, 3, 0)) && std::isnan(at(3, 3, 1)));
  for (int j = 0; j < 4; ++j)
    for (int kk = 0; kk < 4; ++kk) {
      if (kk < j) {  // copied: upper elements, signed zero kept
        EXPECT_EQ(at(j, kk, 0), 10.0 + kk);
        EXPECT_TRUE(same(at(j, kk, 1), -0.0));
      } else if (kk > j) {
        EXPECT_TRUE(same(at(j, kk, 0), kUnwritten) && same(at(j, kk, 1), kUnwritten));
      }
    }
  // Unit form: (1, 0) whatever the diagonal holds (here poison).
  for (int c = 0; c < 4; ++c) a[std::size_t(2 * 5 * c)] = a[std::size_t(2 * 5 * c + 1)] = kPoison;
  ks::trsm_uncopy<4, zelem, true>(4, 4, a.data(), 4, 0, buf.data());
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(same(at(j, j, 0), 1.0) && same(at(j, j, 1), 0.0));
}

TEST(TriCopyComplexTemplates, TrmmCopyWritesComplexOneAndZero) {
  std::vector<double> a(2 * 9, kPoison);
  for (int c = 0; c < 3; ++c)
    for (int r = c; r < 3; ++r) a[std::size_t(2 * (r + 3 * c))] = 1 + r, a[std::size_t(2 * (r + 3 * c) + 1)] = 1 + c;
  // 2-wide ln copy (trailing side), order 3: the pair panel's diagonal step
  // holds (1, 0) and (+0, +0) opposite the diagonal.
  std::vector<double> buf(18, kUnwritten);
  ks::trmm_lncopy<2, zelem, true>(3, 3, a.data(), 3, 0, 0, buf.data());
  const double want[18] = {1, 0, 0, 0, 2, 1, 1, 0, 3, 1, 3, 2, kUnwritten, kUnwritten,
                           kUnwritten, kUnwritten, 1, 0};
  for (int p = 0; p < 18; ++p) EXPECT_TRUE(same(buf[std::size_t(p)], want[p])) << p;
}

// HEMM copies pack the Hermitian block from either triangle to the same
// bytes: mirrored values conjugated (+0 imaginary becomes -0), diagonal
// imaginary parts +0 whatever is stored. The SYMM copies change nothing.
TEST(TriCopyComplexTemplates, HermitianAndSymmetricCopies) {
  const i64 N = 11, lda = 12;
  rng g(3);
  // up holds the upper triangle; lo the same Hermitian matrix from below
  // (its diagonal imaginary parts differ: the copies must not use them), ls
  // the symmetric matrix with the same upper triangle from below.
  std::vector<double> up(std::size_t(2 * lda * N), kPoison), lo(up), ls(up);
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r <= c; ++r) {
      const double re = g.small_int(-9, 9), im = g.next() % 3 ? g.small_int(-9, 9) : 0.0;
      const std::size_t u = std::size_t(2 * (r + c * lda)), l = std::size_t(2 * (c + r * lda));
      up[u] = ls[l] = lo[l] = re;
      up[u + 1] = ls[l + 1] = im;
      lo[l + 1] = r == c ? 5.0 : -im;
    }
  auto stored = [&](const std::vector<double>& s, i64 r, i64 c, int q) {
    return s[std::size_t(2 * (r + c * lda) + q)];
  };
  for (i64 width : {1, 3, 4, 7})
    for (i64 pos_w : {0, 2, 4})
      for (i64 pos_k : {0, 1, 4})
        for (i64 k : {1, 4, 7}) {
          const std::size_t len = std::size_t(2 * width * k);
          std::vector<double> hu(len, kUnwritten), hl(hu), su(hu), sl(hu);
          ks::hemm_utcopy<4, zelem>(k, width, up.data(), lda, pos_w, pos_k, hu.data());
          ks::hemm_ltcopy<4, zelem>(k, width, lo.data(), lda, pos_w, pos_k, hl.data());
          ks::symm_ucopy<2, zelem>(k, width, up.data(), lda, pos_w, pos_k, su.data());
          ks::symm_lcopy<2, zelem>(k, width, ls.data(), lda, pos_w, pos_k, sl.data());
          for (i64 j = 0; j < width; ++j)
            for (i64 kk = 0; kk < k; ++kk) {
              const i64 p = pos_w + j, q = pos_k + kk;
              // Hermitian M(p, q) from upper storage.
              double re = stored(up, std::min(p, q), std::max(p, q), 0);
              double im = p == q ? 0.0 : (p < q ? stored(up, p, q, 1) : -stored(up, q, p, 1));
              const std::size_t h = std::size_t(2 * panel_place(width, k, 4, j, kk));
              EXPECT_TRUE(same(hu[h], re) && same(hu[h + 1], im)) << p << "," << q;
              EXPECT_TRUE(same(hl[h], hu[h]) && same(hl[h + 1], hu[h + 1])) << p << "," << q;
              // Symmetric M(p, q): the stored value as it stands.
              const std::size_t s = std::size_t(2 * panel_place(width, k, 2, j, kk));
              EXPECT_TRUE(same(su[s], stored(up, std::min(p, q), std::max(p, q), 0)) &&
                          same(su[s + 1], stored(up, std::min(p, q), std::max(p, q), 1)));
              EXPECT_TRUE(same(sl[s], su[s]) && same(sl[s + 1], su[s + 1]));
            }
        }
}
