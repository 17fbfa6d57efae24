// Single-complex Level-2 kernels of the HASWELL set, and the same lines in the
// ZEN and SANDYBRIDGE tables (whose gemv vector steps round each product
// before the sum): the eight gemv forms bit for bit against scalar models of
// their order (row blocks of 2048, the column groups of the helpers, four
// lanes in the row forms), the conjugations they name on a 1 x 1 case; the six
// symmetric and Hermitian kernels over column ranges against a naive product
// on integer data; the rank-1 updates against the per-column axpy they are
// made of; the symmetric, Hermitian and rank-1 kernels also on the PRESCOTT
// table. Canaries around every vector, the matrix and the work buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "unit/haswell_cplx_l2_support.h"

using namespace dl;
using tesmira::target_table;

namespace {

using cvec = cplx_vec<float>;
using cmat = cmat_t<float>;
using cplx = cplx_t<float>;

const target_table* const kTables[] = {&kolvane_HASWELL, &kolvane_ZEN};
const gemv_form<float> kForms[] = {TESMIRA_TEST_GEMV_FORMS(c)};
constexpr i64 kRowBlock = 2048;

}  // namespace

TEST(HaswellCL2, GemvFormsFollowTheirOrderBitForBit) {
  const std::pair<i64, i64> shapes[] = {{0, 3},    {3, 0},    {1, 1},    {2, 7},   {3, 5},
                                        {4, 1},    {5, 2},    {8, 3},    {11, 6},  {12, 13},
                                        {2048, 3}, {2049, 5}, {4100, 2}, {4103, 3}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, -2}, {-1, 3}};
  gemv_cases<float>({{"HASWELL", &kolvane_HASWELL, true},
                     {"ZEN", &kolvane_ZEN, true},
                     {"SANDYBRIDGE", &kolvane_SANDYBRIDGE, false}},
                    kForms, shapes, incs, {0.8660254f, -1.25f}, kRowBlock);
}

TEST(HaswellCL2, GemvFormsConjugateWhatTheyName) {
  // A = [[i]], x = [i], alpha = 1, y = 0; then a 5 x 5 matrix (block rows
  // and a tail row) with the same entry at (4, 4) and (0, 0).
  const float want[] = {-1, -1, 1, 1, 1, 1, -1, -1};  // n t r c o u s d
  const char order[] = "ntrcousd";
  for (const auto* table : kTables)
    for (const auto& f : kForms) {
      const float w = want[std::find(order, order + 8, f.name[0]) - order];
      for (i64 m : {1, 5}) {
        cmat A(m, m, m);
        A.im(0, 0) = A.im(m - 1, m - 1) = 1;
        cvec x(m, 1), y(m, 1);
        x.im(0) = x.im(m - 1) = 1;
        std::vector<float> buffer(64);
        (table->*f.slot)(m, m, 0, 1.0f, 0.0f, A.ptr(), m, x.ptr(), 1, y.ptr(), 1, buffer.data());
        EXPECT_TRUE(y.re(0) == w && y.im(0) == 0 && y.re(m - 1) == w && y.im(m - 1) == 0)
            << f.name << " m " << m << ": " << y.re(0) << "," << y.im(0);
      }
    }
}

TEST(HaswellCL2, SymmetricAndHermitianRangesAddTheirEntriesAndMirrors) {
  const std::vector<symv_form<float>> forms = symv_forms<float>();
  // The expanded block, then up to 4095 bytes to a page boundary, the
  // copies of y and x each rounded up to a page, the gemv scratch.
  auto layout = [](const symv_form<float>&, i64 m) {
    return (4608 + 2 * (8 * m + 4096) + 8 * std::min<i64>(m, kRowBlock)) / 4;
  };
  symmetric_cases<float>(
      {&kolvane_HASWELL, &kolvane_ZEN, &kolvane_SANDYBRIDGE, &kolvane_PRESCOTT}, forms,
      {1, 2, 3, 4, 5, 8, 9, 10, 17, 30}, {{1, 1}, {2, 1}, {1, -2}, {-3, 2}},
      {2.0f, -1.0f}, true, range_product<float>, layout);
}

TEST(HaswellCL2, RankOneFormsAreTheirPerColumnAxpy) {
  const ger_form<float> forms[] = {TESMIRA_TEST_GER_FORMS(c)};
  rank_one_cases<float>(
      {&kolvane_HASWELL, &kolvane_ZEN, &kolvane_SANDYBRIDGE, &kolvane_PRESCOTT}, forms,
      {1.25f, -0.375f});
}
