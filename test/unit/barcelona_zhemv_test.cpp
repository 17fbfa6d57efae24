// BARCELONA's double-complex Hermitian products of reversed conjugation
// (zhemv_V, zhemv_M): blocks of 16 columns through the table's copy and
// gemv slots, the diagonal block expanded into a full square. Over column
// ranges against a naive product on integer-valued data, and the gemv calls
// they make, shape by shape in their order.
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

}  // namespace

TEST(BarcelonaZhemv, ReversedFormsAddTheirRangesAndMirrors) {
  // Sizes on both sides of one and two blocks; every caller offset.
  symmetric_cases<double>({&kolvane_BARCELONA}, kRev, {1, 2, 15, 16, 17, 20, 33},
                          {{1, 1}, {2, 1}, {1, -2}, {-3, 2}}, {2.0, -1.0}, true,
                          range_product<double>,
                          [](const symv_form<double>&, i64) { return i64(-1); });
}

namespace {

// The gemv calls of one product, as letter and shape ("n16x16").
std::vector<std::string> calls;

template <char L, auto Slot>
int record(i64 m, i64 n, i64 d, double ar, double ai, const double* a, i64 lda, const double* x,
           i64 incx, double* y, i64 incy, double* buffer) {
  calls.push_back(L + std::to_string(m) + "x" + std::to_string(n));
  return (kolvane_BARCELONA.*Slot)(m, n, d, ar, ai, a, lda, x, incx, y, incy, buffer);
}

}  // namespace

TEST(BarcelonaZhemv, ReversedFormsCallTheGemvSlotsInBlocksOf16) {
  target_table t = kolvane_BARCELONA;
  t.zgemv_n = &record<'n', &target_table::zgemv_n>;
  t.zgemv_t = &record<'t', &target_table::zgemv_t>;
  t.zgemv_r = &record<'r', &target_table::zgemv_r>;
  struct row {
    bool upper;
    i64 m, offset;
    std::vector<std::string> want;
  };
  const row rows[] = {
      // The upper form walks its range from m - offset: each block's
      // columns above it (transposed, then conjugated mirror), then the
      // diagonal square.
      {true, 20, 20, {"n16x16", "t16x4", "r16x4", "n4x4"}},
      {true, 16, 16, {"n16x16"}},
      {true, 40, 20, {"t20x16", "r20x16", "n16x16", "t36x4", "r36x4", "n4x4"}},
      // The lower form: the diagonal square, then the rows below the block.
      {false, 20, 20, {"n16x16", "t4x16", "r4x16", "n4x4"}},
      {false, 40, 20, {"n16x16", "t24x16", "r24x16", "n4x4", "t20x4", "r20x4"}},
      {false, 33, 33, {"n16x16", "t17x16", "r17x16", "n16x16", "t1x16", "r1x16", "n1x1"}},
  };
  rng r(5);
  for (const row& c : rows) {
    SCOPED_TRACE(testing::Message() << (c.upper ? "zhemv_V" : "zhemv_M") << " m " << c.m
                                    << " offset " << c.offset);
    cmat_t<double> A(c.m, c.m, c.m);
    cplx_vec<double> x(c.m, 1), y(c.m, 1);
    fill(x, r, true);
    fill(y, r, true);
    work_t<double> w(c.m);
    calls.clear();
    table_scope scope(&t);
    (t.*(c.upper ? &target_table::zhemv_V : &target_table::zhemv_M))(
        c.m, c.offset, 1.0, 0.5, A.ptr(), A.lda, x.ptr(), 1, y.ptr(), 1, w.ptr());
    EXPECT_EQ(calls, c.want);
  }
}
