// BARCELONA's complex symmetric and Hermitian products that go through the
// table's copy and gemv slots: all six of single complex (csymv_U/L,
// chemv_U/L/V/M) and the reversed-conjugation ones of double complex
// (zhemv_V, zhemv_M), in blocks of 16 columns, the diagonal block expanded
// into a full square. Over column ranges against a naive product on
// integer-valued data, and the gemv calls they make, shape by shape in
// their order.
#include <string>
#include <vector>

#include "unit/haswell_cplx_l2_support.h"

using namespace dl;
using tesmira::target_table;

namespace {

const std::vector<symv_form<double>> kRev = {
    {"zhemv_V", &target_table::zhemv_V, true, kind::herm_rev},
    {"zhemv_M", &target_table::zhemv_M, false, kind::herm_rev},
};
const std::vector<symv_form<float>> kSingle = symv_forms<float>();

}  // namespace

TEST(BarcelonaZhemv, ReversedFormsAddTheirRangesAndMirrors) {
  // Sizes on both sides of one and two blocks; every caller offset.
  symmetric_cases<double>({&kolvane_BARCELONA}, kRev, {1, 2, 15, 16, 17, 20, 33},
                          {{1, 1}, {2, 1}, {1, -2}, {-3, 2}}, {2.0, -1.0}, true,
                          range_product<double>,
                          [](const symv_form<double>&, i64) { return i64(-1); });
}

TEST(BarcelonaCsymv, EveryFormAddsItsRangeAndMirrors) {
  symmetric_cases<float>({&kolvane_BARCELONA}, kSingle, {1, 2, 15, 16, 17, 20, 33},
                         {{1, 1}, {2, 1}, {1, -2}, {-3, 2}}, {2.0f, -1.0f}, true,
                         range_product<float>,
                         [](const symv_form<float>&, i64) { return i64(-1); });
}

namespace {

// The gemv calls of one product, as letter and shape ("n16x16").
std::vector<std::string> calls;

template <class T, char L, auto Slot>
int record(i64 m, i64 n, i64 d, T ar, T ai, const T* a, i64 lda, const T* x, i64 incx, T* y,
           i64 incy, T* buffer) {
  calls.push_back(L + std::to_string(m) + "x" + std::to_string(n));
  return (kolvane_BARCELONA.*Slot)(m, n, d, ar, ai, a, lda, x, incx, y, incy, buffer);
}

// The calls of the block walk with B standing for the gemv letter of the
// block's own rows (t, or c for the Hermitian forms) and M for that of the
// mirrored rows (n, or r for the reversed conjugation).
struct walk_row {
  bool upper;
  i64 m, offset;
  std::vector<std::string> want;
};
const walk_row walk_rows[] = {
    // The upper forms walk their range from m - offset: each block's
    // columns above it, then the diagonal square.
    {true, 20, 20, {"n16x16", "B16x4", "M16x4", "n4x4"}},
    {true, 16, 16, {"n16x16"}},
    {true, 40, 20, {"B20x16", "M20x16", "n16x16", "B36x4", "M36x4", "n4x4"}},
    // The lower forms: the diagonal square, then the rows below the block.
    {false, 20, 20, {"n16x16", "B4x16", "M4x16", "n4x4"}},
    {false, 40, 20, {"n16x16", "B24x16", "M24x16", "n4x4", "B20x4", "M20x4"}},
    {false, 33, 33, {"n16x16", "B17x16", "M17x16", "n16x16", "B1x16", "M1x16", "n1x1"}},
};

template <class T>
void walks(const target_table& t, const symv_form<T>& f, char beside, char mirror) {
  rng r(5);
  for (const walk_row& c : walk_rows) {
    if (c.upper != f.upper) continue;
    SCOPED_TRACE(testing::Message() << f.name << " m " << c.m << " offset " << c.offset);
    std::vector<std::string> want = c.want;
    for (std::string& s : want)
      if (s[0] == 'B' || s[0] == 'M') s[0] = s[0] == 'B' ? beside : mirror;
    cmat_t<T> A(c.m, c.m, c.m);
    cplx_vec<T> x(c.m, 1), y(c.m, 1);
    fill(x, r, true);
    fill(y, r, true);
    work_t<T> w(c.m);
    calls.clear();
    table_scope scope(&t);
    (t.*f.slot)(c.m, c.offset, T(1), T(0.5), A.ptr(), A.lda, x.ptr(), 1, y.ptr(), 1, w.ptr());
    EXPECT_EQ(calls, want);
  }
}

}  // namespace

TEST(BarcelonaZhemv, ReversedFormsCallTheGemvSlotsInBlocksOf16) {
  target_table t = kolvane_BARCELONA;
  t.zgemv_n = &record<double, 'n', &target_table::zgemv_n>;
  t.zgemv_t = &record<double, 't', &target_table::zgemv_t>;
  t.zgemv_r = &record<double, 'r', &target_table::zgemv_r>;
  for (const auto& f : kRev) walks<double>(t, f, 't', 'r');
}

TEST(BarcelonaCsymv, EveryFormCallsTheGemvSlotsInBlocksOf16) {
  target_table t = kolvane_BARCELONA;
  t.cgemv_n = &record<float, 'n', &target_table::cgemv_n>;
  t.cgemv_t = &record<float, 't', &target_table::cgemv_t>;
  t.cgemv_r = &record<float, 'r', &target_table::cgemv_r>;
  t.cgemv_c = &record<float, 'c', &target_table::cgemv_c>;
  for (const auto& f : kSingle)
    walks<float>(t, f, f.k == kind::herm ? 'c' : 't', f.k == kind::herm_rev ? 'r' : 'n');
}
