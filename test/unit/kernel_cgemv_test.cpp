// The complex gemv of four-column helpers in its eight forms (cgemv_4,
// LINES_CPLX_GEMV) in the HASWELL and ZEN tables in both precisions, and the
// same lines in the SANDYBRIDGE table's double complex (whose vector steps
// round each product before the sum): bit for bit against scalar models of
// their order (row blocks of 2048 single, 1024 double, the column groups of
// the helpers, the lanes of the row forms), the conjugations they name on a
// 1 x 1 case, and a NaN in A reaching y through a zero alpha. Canaries
// around every vector, the matrix and the work buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "unit/cplx_l2_kernel_support.h"

using namespace dl;
using tesmira::target_table;

namespace {

const target_table* const kFusedTables[] = {&kolvane_HASWELL, &kolvane_ZEN};
const gemv_form<float> kCForms[] = {TESMIRA_TEST_GEMV_FORMS(c)};
const gemv_form<double> kZForms[] = {TESMIRA_TEST_GEMV_FORMS(z)};
constexpr i64 kRowBlock = 2048;

}  // namespace

TEST(CplxGemv4, SingleFormsFollowTheirOrderBitForBit) {
  const std::pair<i64, i64> shapes[] = {{0, 3},    {3, 0},    {1, 1},    {2, 7},   {3, 5},
                                        {4, 1},    {5, 2},    {8, 3},    {11, 6},  {12, 13},
                                        {2048, 3}, {2049, 5}, {4100, 2}, {4103, 3}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, -2}, {-1, 3}};
  gemv_cases<float>({{"HASWELL", &kolvane_HASWELL, true}, {"ZEN", &kolvane_ZEN, true}},
                    kCForms, shapes, incs, {0.8660254f, -1.25f}, kRowBlock);
}

TEST(CplxGemv4, DoubleFormsFollowTheirOrderBitForBit) {
  const std::pair<i64, i64> shapes[] = {{0, 3}, {3, 0}, {1, 1}, {2, 7}, {3, 5}, {4, 1},
                                        {5, 2}, {8, 3}, {11, 6}, {1024, 5}, {1027, 7},
                                        {2051, 9}, {12, 13}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, -2}, {-1, 3}};
  gemv_cases<double>({{"HASWELL", &kolvane_HASWELL, true},
                      {"ZEN", &kolvane_ZEN, true},
                      {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, false}},
                     kZForms, shapes, incs, {0.8660254037844386, -1.25}, 1024);
}

TEST(CplxGemv4, SingleFormsConjugateWhatTheyName) {
  // A = [[i]], x = [i], alpha = 1, y = 0; then a 5 x 5 matrix (block rows
  // and a tail row) with the same entry at (4, 4) and (0, 0).
  const float want[] = {-1, -1, 1, 1, 1, 1, -1, -1};  // n t r c o u s d
  const char order[] = "ntrcousd";
  int ran = 0;
  for (const auto* table : kFusedTables) {
    if (!table_runs_here(table)) continue;
    ++ran;
    for (const auto& f : kCForms) {
      const float w = want[std::find(order, order + 8, f.name[0]) - order];
      for (i64 m : {1, 5}) {
        cmat_t<float> A(m, m, m);
        A.im(0, 0) = A.im(m - 1, m - 1) = 1;
        cplx_vec<float> x(m, 1), y(m, 1);
        x.im(0) = x.im(m - 1) = 1;
        std::vector<float> buffer(64);
        (table->*f.slot)(m, m, 0, 1.0f, 0.0f, A.ptr(), m, x.ptr(), 1, y.ptr(), 1, buffer.data());
        EXPECT_TRUE(y.re(0) == w && y.im(0) == 0 && y.re(m - 1) == w && y.im(m - 1) == 0)
            << f.name << " m " << m << ": " << y.re(0) << "," << y.im(0);
      }
    }
  }
  SKIP_IF_NONE_RAN(ran);
}

TEST(CplxGemv4, DoubleZeroAlphaStillCarriesNaN) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_HASWELL, "HASWELL");
  for (const auto& f : kZForms) {
    SCOPED_TRACE(f.name);
    cmat_t<double> A(6, 5, 6);
    A.re(1, 2) = kNaN;  // a block row
    A.im(5, 3) = kNaN;  // a tail row
    cplx_vec<double> x(f.trans ? 6 : 5, 1), y(f.trans ? 5 : 6, 1);
    std::vector<double> buffer(64);
    (kolvane_HASWELL.*f.slot)(6, 5, 0, 0.0, 0.0, A.ptr(), 6, x.ptr(), 1, y.ptr(), 1, buffer.data());
    for (i64 k = 0; k < y.n(); ++k) {
      const bool hit = f.trans ? (k == 2 || k == 3) : (k == 1 || k == 5);
      EXPECT_EQ(std::isnan(y.re(k)), hit) << k;
    }
  }
}
