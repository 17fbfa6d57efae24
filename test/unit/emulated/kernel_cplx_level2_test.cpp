// The complex symmetric and Hermitian products of BARCELONA and the FMA4
// sets (BULLDOZER, PILEDRIVER, STEAMROLLER, EXCAVATOR) that go through the
// table's copy and gemv slots: all six of single complex (csymv_U/L,
// chemv_U/L/V/M) and the reversed-conjugation ones of double complex
// (zhemv_V, zhemv_M), in blocks of 16 columns, the diagonal block expanded
// into a full square. Over column ranges against a naive product on
// integer-valued data, and the gemv calls they make, shape by shape in
// their order. And the FMA4 sets' single-complex gemv forms bit for bit
// against the model of their order on 256-bit vectors (four complex lanes
// in the row forms). Each table where this build runs it.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "unit/cplx_l2_kernel_support.h"
#include "unit/table_rows.h"

using namespace dl;
using tesmira::target_table;

namespace {

const std::vector<symv_form<double>> kRev = {
    {"zhemv_V", &target_table::zhemv_V, true, kind::herm_rev},
    {"zhemv_M", &target_table::zhemv_M, false, kind::herm_rev},
};
const std::vector<symv_form<float>> kSingle = symv_forms<float>();

// The rows of the tables named that this build runs.
std::vector<table_rows::table_row> rows_of(std::initializer_list<const char*> names) {
  std::vector<table_rows::table_row> out;
  for (const auto& row : table_rows::kRows)
    for (const char* name : names)
      if (!std::strcmp(row.name, name) && table_rows::row_runs_here(row.target)) out.push_back(row);
  return out;
}
const auto kBlocked16 = rows_of({"BARCELONA", "BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR"});
const auto kFma4 = rows_of({"BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR"});

#define SKIP_WITHOUT_ROWS(rows) \
  if ((rows).empty()) GTEST_SKIP() << "none of these tables runs in this build"

}  // namespace

// Sizes on both sides of one and two blocks; every caller offset.
template <class T>
void ranges(const std::vector<symv_form<T>>& forms, cplx_t<T> alpha) {
  for (const auto& row : kBlocked16) {
    SCOPED_TRACE(row.name);
    symmetric_cases<T>({row.t}, forms, {1, 2, 15, 16, 17, 20, 33},
                       {{1, 1}, {2, 1}, {1, -2}, {-3, 2}}, alpha, true, range_product<T>,
                       [](const symv_form<T>&, i64) { return i64(-1); });
  }
}

TEST(Blocked16Zhemv, ReversedFormsAddTheirRangesAndMirrors) {
  SKIP_WITHOUT_ROWS(kBlocked16);
  ranges<double>(kRev, {2.0, -1.0});
}

TEST(Blocked16Csymv, EveryFormAddsItsRangeAndMirrors) {
  SKIP_WITHOUT_ROWS(kBlocked16);
  ranges<float>(kSingle, {2.0f, -1.0f});
}

// The FMA4 sets' single-complex gemv: rows in blocks of 2048, fused vector
// steps and rounded scalar ones, the row forms' lanes every fourth row.
TEST(CplxGemv4Fma4, FormsFollowTheirOrderOn256BitVectors) {
  SKIP_WITHOUT_ROWS(kFma4);
  const gemv_form<float> forms[] = {TESMIRA_TEST_GEMV_FORMS(c)};
  const std::pair<i64, i64> shapes[] = {{0, 3},  {3, 0},   {1, 1},    {2, 7},    {3, 5},
                                        {4, 1},  {5, 2},   {8, 3},    {11, 6},   {12, 13},
                                        {37, 9}, {2048, 3}, {2049, 5}, {4100, 2}, {4103, 3}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, -2}, {-1, 3}};
  for (const auto& row : kFma4) {
    SCOPED_TRACE(row.name);
    gemv_cases<float>({{row.name, row.t, true}}, forms, shapes, incs, {0.8660254f, -1.25f}, 2048);
  }
}

namespace {

// The gemv calls of one product, as letter and shape ("n16x16"), each
// passed on to the slot of the table under test.
std::vector<std::string> calls;
const target_table* forward_to = nullptr;

template <class T, char L, auto Slot>
int record(i64 m, i64 n, i64 d, T ar, T ai, const T* a, i64 lda, const T* x, i64 incx, T* y,
           i64 incy, T* buffer) {
  calls.push_back(L + std::to_string(m) + "x" + std::to_string(n));
  return (forward_to->*Slot)(m, n, d, ar, ai, a, lda, x, incx, y, incy, buffer);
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

// The walks of every form on every row's table, its gemv slots recorded
// (patch) and letters(f) the letters of the block's own and mirrored rows.
template <class T, class Patch, class Letters>
void walks_on_rows(const std::vector<symv_form<T>>& forms, Patch patch, Letters letters) {
  for (const auto& row : kBlocked16) {
    SCOPED_TRACE(row.name);
    forward_to = row.t;
    target_table t = *row.t;
    patch(t);
    for (const auto& f : forms) walks<T>(t, f, letters(f).first, letters(f).second);
  }
}

}  // namespace

TEST(Blocked16Zhemv, ReversedFormsCallTheGemvSlotsInBlocksOf16) {
  SKIP_WITHOUT_ROWS(kBlocked16);
  walks_on_rows<double>(
      kRev,
      [](target_table& t) {
        t.zgemv_n = &record<double, 'n', &target_table::zgemv_n>;
        t.zgemv_t = &record<double, 't', &target_table::zgemv_t>;
        t.zgemv_r = &record<double, 'r', &target_table::zgemv_r>;
      },
      [](const symv_form<double>&) { return std::pair<char, char>{'t', 'r'}; });
}

TEST(Blocked16Csymv, EveryFormCallsTheGemvSlotsInBlocksOf16) {
  SKIP_WITHOUT_ROWS(kBlocked16);
  walks_on_rows<float>(
      kSingle,
      [](target_table& t) {
        t.cgemv_n = &record<float, 'n', &target_table::cgemv_n>;
        t.cgemv_t = &record<float, 't', &target_table::cgemv_t>;
        t.cgemv_r = &record<float, 'r', &target_table::cgemv_r>;
        t.cgemv_c = &record<float, 'c', &target_table::cgemv_c>;
      },
      [](const symv_form<float>& f) {
        return std::pair<char, char>{f.k == kind::herm ? 'c' : 't',
                                     f.k == kind::herm_rev ? 'r' : 'n'};
      });
}
