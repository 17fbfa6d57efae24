// The real TRMM micro-kernels, one row per table that binds them, bit for
// bit against the TRMM model (support/trmm_tile_model.h: each element over
// its own row's or column's depth window, from +0, then alpha * sum):
// - the 4 x 8 double kernels (kernel/shared/dtrmm_kernel_4x8.h; HASWELL
//   and ZEN), fused multiply-adds in the full 4 x 8 tiles only, with C and
//   every unread panel place holding poison; with the set's TRMM copies,
//   the triangular product of every copy/kernel pair, in which an infinity
//   of B meets only the elements the triangle really holds;
// - the 8 x 4 single kernels (kernel/shared/strmm_kernel_8x4.h; HASWELL
//   and ZEN), fused throughout, on a table of shapes that reach every block
//   of the column walk (12, 8, 4, 2, 1) and every row tile (8, 4, 2, 1),
//   with the diagonal before, at and after the first depth, alpha 0, 1 and
//   another value, and special values: the places of the triangle's operand
//   that no window reads hold zeros (as the copies store) or NaN, the other
//   operand infinities, so a product taken outside a window shows as a NaN.
// The kernels whose windows are whole tiles (the GEMM engines' TRMM tiles)
// are rows of test/unit/kernel_model_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tri_kernel_support.h"
#include "support/model_operands.h"
#include "support/packed_panel_model.h"
#include "support/table_runs.h"
#include "support/trmm_tile_model.h"

using namespace dtri;

namespace {

using tesmira_test::packed_offset;
using tesmira_test::trmm_fn;
using tesmira_test::trmm_shape;
using tesmira_test::trmm_window;

// A table whose TRMM kernels are rows here, and its target.
struct trmm_table {
  const char* name;
  const tesmira::target_table* t;
  tesmira::target_id target;
};
void PrintTo(const trmm_table& r, std::ostream* os) { *os << r.name; }
const trmm_table kAvx2Tables[] = {{"HASWELL", &kolvane_HASWELL, tesmira::target_HASWELL},
                                  {"ZEN", &kolvane_ZEN, tesmira::target_ZEN}};
auto table_name = [](const auto& info) { return std::string(info.param.name); };

// The four kernels of a precision: LN and RT take their windows from the
// diagonal to the depth's end, LT and RN from depth 0 to the diagonal.
template <class T> struct trmm_kernel_case {
  const char* name;
  bool left, from_diag;
  trmm_fn<T> (*of)(const tesmira::target_table&);
};
const trmm_kernel_case<double> kDoubleKernels[] = {
    {"LN", true, true, [](const tesmira::target_table& t) { return t.dtrmm_kernel_LN; }},
    {"LT", true, false, [](const tesmira::target_table& t) { return t.dtrmm_kernel_LT; }},
    {"RN", false, false, [](const tesmira::target_table& t) { return t.dtrmm_kernel_RN; }},
    {"RT", false, true, [](const tesmira::target_table& t) { return t.dtrmm_kernel_RT; }},
};
const trmm_kernel_case<float> kSingleKernels[] = {
    {"LN", true, true, [](const tesmira::target_table& t) { return t.strmm_kernel_LN; }},
    {"LT", true, false, [](const tesmira::target_table& t) { return t.strmm_kernel_LT; }},
    {"RN", false, false, [](const tesmira::target_table& t) { return t.strmm_kernel_RN; }},
    {"RT", false, true, [](const tesmira::target_table& t) { return t.strmm_kernel_RT; }},
};

// A row runs where this build runs its table's rows.
class TrmmKernelRow : public ::testing::TestWithParam<trmm_table> {
 protected:
  void SetUp() override { SKIP_UNLESS_TABLE_RUNS(GetParam().target, GetParam().name); }
};
class TrmmKernel4x8 : public TrmmKernelRow {};
class TrmmKernel8x4Single : public TrmmKernelRow {};

}  // namespace

TEST_P(TrmmKernel4x8, KernelsMatchOrderModel) {
  const tesmira::target_table& t = *GetParam().t;
  rng g(5);
  int failures = 0;
  for (const auto& kc : kDoubleKernels)
    for (i64 m : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12})
      for (i64 n : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 24})
        // Depths past the triangle (330: deeper than the left kernels copy
        // B for); the diagonal at the block's start, shifted into it (as the
        // drivers' pieces place it), or before its first depth.
        for (i64 extra : {0, 1, 4, 5, 330})
          for (int shift : {0, 1, -1}) {
            const i64 k = (kc.left ? m : n) + extra;
            const i64 doff = shift * (kc.left ? extra : -extra);
            if (shift != 0 && extra == 0) continue;
            const double alpha = shift != 0 ? 1.5 : 1.0;
            const trmm_shape sh{kc.left, kc.from_diag, false, 4, 8, true};
            // Values where the windows read, poison everywhere else.
            std::vector<double> pa(std::size_t(m * k), kPoison), pb(std::size_t(n * k), kPoison);
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < m; ++i) {
                i64 lo, hi;
                trmm_window(sh, i, j, m, n, k, doff, lo, hi);
                for (i64 kk = lo; kk < hi; ++kk) {
                  pa[std::size_t(packed_offset(i, kk, m, k, 4))] = 1.0;
                  pb[std::size_t(packed_offset(j, kk, n, k, 8))] = 1.0;
                }
              }
            for (auto* v : {&pa, &pb})
              for (double& x : *v)
                if (!same(x, kPoison)) x = g.frac();
            const i64 ldc = m + 3;
            std::vector<double> c(std::size_t(ldc * (n + 1)));
            for (std::size_t i = 0; i < c.size(); ++i) c[i] = 1000.0 + double(i);
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < m; ++i) c[std::size_t(i + j * ldc)] = kPoison;
            std::vector<double> want(c);
            tesmira_test::trmm_model(sh, false, m, n, k, alpha, pa.data(), pb.data(), want.data(),
                                     ldc, doff);
            kc.of(t)(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc, doff);
            for (std::size_t i = 0; i < c.size(); ++i)
              if (!same(c[i], want[i]) && ++failures <= 10)
                ADD_FAILURE() << kc.name << " m=" << m << " n=" << n << " k=" << k
                              << " doff=" << doff << " at " << i << ": " << c[i]
                              << " want " << want[i];
          }
  EXPECT_EQ(failures, 0);
}

namespace {

struct trmm_pair {
  const char* name;
  bool left, upper, trans, unit;
  tesmira::tf_pcopy<double>* copy;
  tesmira::tf_tri_kernel<double>* kernel;
};

// The triangle of A as op(A) sees it (unit diagonal as 1).
double op_a(const trmm_pair& p, const std::vector<double>& a, i64 lda, i64 r, i64 c) {
  const i64 sr = p.trans ? c : r, sc = p.trans ? r : c;
  if (sr == sc) return p.unit ? 1.0 : a[std::size_t(sr + sc * lda)];
  if ((sr < sc) != p.upper) return 0.0;
  return a[std::size_t(sr + sc * lda)];
}

}  // namespace

// Every copy with the kernel its side, triangle and transposition call for,
// packed as the drivers pack a diagonal block: left side in row blocks of 8
// (diag_offset = first row), right side in column slices of 8 (diag_offset =
// -first column) and in one call over the whole block. Integer data, so the
// product is exact; the unstored triangle (and a unit diagonal) is poison.
TEST_P(TrmmKernel4x8, CopiesAndKernelsFormTheTriangularProduct) {
  const auto& t = *GetParam().t;
  const trmm_pair pairs[] = {
      {"LNUU", true, true, false, true, t.dtrmm_iutucopy, t.dtrmm_kernel_LN},
      {"LNUN", true, true, false, false, t.dtrmm_iutncopy, t.dtrmm_kernel_LN},
      {"LTUU", true, true, true, true, t.dtrmm_iunucopy, t.dtrmm_kernel_LT},
      {"LTUN", true, true, true, false, t.dtrmm_iunncopy, t.dtrmm_kernel_LT},
      {"LNLU", true, false, false, true, t.dtrmm_iltucopy, t.dtrmm_kernel_LT},
      {"LNLN", true, false, false, false, t.dtrmm_iltncopy, t.dtrmm_kernel_LT},
      {"LTLU", true, false, true, true, t.dtrmm_ilnucopy, t.dtrmm_kernel_LN},
      {"LTLN", true, false, true, false, t.dtrmm_ilnncopy, t.dtrmm_kernel_LN},
      {"RNUU", false, true, false, true, t.dtrmm_ounucopy, t.dtrmm_kernel_RN},
      {"RNUN", false, true, false, false, t.dtrmm_ounncopy, t.dtrmm_kernel_RN},
      {"RTUU", false, true, true, true, t.dtrmm_outucopy, t.dtrmm_kernel_RT},
      {"RTUN", false, true, true, false, t.dtrmm_outncopy, t.dtrmm_kernel_RT},
      {"RNLU", false, false, false, true, t.dtrmm_olnucopy, t.dtrmm_kernel_RT},
      {"RNLN", false, false, false, false, t.dtrmm_olnncopy, t.dtrmm_kernel_RT},
      {"RTLU", false, false, true, true, t.dtrmm_oltucopy, t.dtrmm_kernel_RN},
      {"RTLN", false, false, true, false, t.dtrmm_oltncopy, t.dtrmm_kernel_RN},
  };
  rng g(17);
  for (const auto& p : pairs)
    for (bool sliced : {true, false}) {
      const i64 N = p.left ? 13 : 19, other = p.left ? 11 : 7, lda = N + 2;
      std::vector<double> a(std::size_t(lda * N), kPoison);
      for (i64 c = 0; c < N; ++c)
        for (i64 r = 0; r < N; ++r)
          if ((r == c && !p.unit) || (r != c && (r < c) == p.upper))
            a[std::size_t(r + c * lda)] = g.small_int(-4, 4);
      // B: N x other (left) or other x N (right), packed as the GEMM copies do.
      const i64 bm = p.left ? N : other, bn = p.left ? other : N;
      std::vector<double> b(std::size_t(bm * bn));
      for (auto& v : b) v = g.small_int(-5, 5);
      b[std::size_t(g.next() % b.size())] = INFINITY;
      b[std::size_t(g.next() % b.size())] = -INFINITY;
      const i64 ldc = (p.left ? N : other) + 2;
      std::vector<double> c(std::size_t(ldc * bn), kPoison);
      if (p.left) {
        auto pb = pack_panel(bn, N, 8, [&](i64 j, i64 kk, int) { return b[std::size_t(kk + j * bm)]; });
        for (i64 is = 0; is < N; is += sliced ? 8 : N) {
          const i64 min_i = std::min<i64>(sliced ? 8 : N, N - is);
          std::vector<double> pa(std::size_t(min_i * N), kUnwritten);
          p.copy(N, min_i, a.data(), lda, 0, is, pa.data());
          p.kernel(min_i, bn, N, 1.0, pa.data(), pb.data(), c.data() + is, ldc, is);
        }
      } else {
        auto pa = pack_panel(bm, N, 4, [&](i64 i, i64 kk, int) { return b[std::size_t(i + kk * bm)]; });
        std::vector<double> pb(std::size_t(N * N), kUnwritten);
        const i64 step = sliced ? 8 : N;
        for (i64 jjs = 0; jjs < N; jjs += step)
          p.copy(N, std::min(step, N - jjs), a.data(), lda, 0, jjs, pb.data() + N * jjs);
        for (i64 jjs = 0; jjs < N; jjs += step)
          p.kernel(bm, std::min(step, N - jjs), N, 1.0, pa.data(), pb.data() + N * jjs,
                   c.data() + jjs * ldc, ldc, -jjs);
      }
      for (i64 j = 0; j < bn; ++j)
        for (i64 i = 0; i < bm; ++i) {
          // Over the triangle's own elements only.
          double want = 0;
          for (i64 l = 0; l < N; ++l) {
            const i64 r = p.left ? i : l, q = p.left ? l : j;
            if (r != q && ((p.trans ? q < r : r < q) != p.upper)) continue;
            want += p.left ? op_a(p, a, lda, i, l) * b[std::size_t(l + j * bm)]
                           : b[std::size_t(i + l * bm)] * op_a(p, a, lda, l, j);
          }
          const double got = c[std::size_t(i + j * ldc)];
          ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
              << p.name << (sliced ? " sliced" : " whole") << " at (" << i << ", " << j
              << "): " << got << " want " << want;
        }
    }
}

// The zeros that the copy stores opposite the diagonal are not multiplied
// in: an infinity of B at depth 0 reaches row 0 only, the row whose triangle
// holds a value there.
TEST_P(TrmmKernel4x8, StoredZerosDoNotMeetInfinities) {
  const auto& t = *GetParam().t;
  std::vector<double> a(16, kPoison);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r <= c; ++r) a[std::size_t(r + 4 * c)] = 1.0;
  std::vector<double> pa(16, kUnwritten), pb(32, 1.0), c(32, kPoison);
  t.dtrmm_iutncopy(4, 4, a.data(), 4, 0, 0, pa.data());
  pb[0] = INFINITY;
  t.dtrmm_kernel_LN(4, 8, 4, 1.0, pa.data(), pb.data(), c.data(), 4, 0);
  EXPECT_EQ(c[0], INFINITY);
  for (int j = 0; j < 8; ++j)
    for (int r = j == 0 ? 1 : 0; r < 4; ++r)
      EXPECT_EQ(c[std::size_t(r + 4 * j)], 4.0 - r) << r << "," << j;
}

INSTANTIATE_TEST_SUITE_P(Tables, TrmmKernel4x8, ::testing::ValuesIn(kAvx2Tables), table_name);

namespace {

struct shape_case {
  i64 m, n, extra, doff;  // k = the triangle's width + extra
};

// What the places outside every window hold, and whether the other operand
// carries infinities.
enum class fill { plain, zeros_inf, nan_inf };

void check_single(const trmm_kernel_case<float>& kc, trmm_fn<float> kernel, const shape_case& sc,
                  float alpha, fill f) {
  const trmm_shape sh{kc.left, kc.from_diag, false, 8, 4};
  const i64 m = sc.m, n = sc.n, width = kc.left ? m : n, k = width + sc.extra;
  const i64 d = kc.left ? sc.doff : -sc.doff;
  tesmira_test::operands<float> in(m * k, n * k, 0, unsigned(m * 97 + n * 13 + k));
  std::vector<float>& tri = kc.left ? in.a : in.b;
  std::vector<float>& other = kc.left ? in.b : in.a;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  if (f != fill::plain) {
    for (i64 e = 0; e < width; ++e)
      for (i64 l = 0; l < k; ++l) {
        i64 lo, hi;
        trmm_window(sh, kc.left ? e : 0, kc.left ? 0 : e, m, n, k, d, lo, hi);
        if (l < lo || l >= hi)
          tri[packed_offset(e, l, width, k, kc.left ? 8 : 4)] = f == fill::nan_inf ? nan : 0.0f;
      }
    for (std::size_t i = 0; i < other.size(); i += 7) other[i] = (i / 7) % 2 ? inf : -inf;
  }
  const i64 ldc = m + 3;
  std::vector<float> want(ldc * n, nan), got = want;
  tesmira_test::trmm_model(sh, true, m, n, k, alpha, in.a.data(), in.b.data(), want.data(), ldc,
                           d);
  kernel(m, n, k, alpha, in.a.data(), in.b.data(), got.data(), ldc, d);
  ASSERT_TRUE(tesmira_test::same_vec(got, want))
      << kc.name << " m " << m << " n " << n << " k " << k << " offset " << d << " alpha "
      << alpha << " fill " << int(f);
}

}  // namespace

TEST_P(TrmmKernel8x4Single, EveryKernelMatchesItsModelBitForBit) {
  const tesmira::target_table& t = *GetParam().t;
  // Rows 8, 4, 2, 1 and every mix of them; columns through blocks of 12,
  // 8, 4, 2 and 1; depth exactly the triangle or beyond it; the diagonal
  // before the first depth (negative), at it, or after it.
  const shape_case shapes[] = {
      {1, 1, 0, 0},   {2, 3, 1, 0},   {3, 12, 0, 2},  {4, 5, 2, -3},  {7, 13, 0, 0},
      {8, 8, 0, 0},   {9, 14, 3, 1},  {15, 20, 0, -2}, {16, 24, 5, 0}, {21, 27, 0, 3},
      {24, 7, 1, -6}, {29, 36, 0, 0}, {37, 40, 4, 5}, {40, 33, 0, -1}, {13, 39, 2, 0},
      {11, 1, 0, 7},  {6, 2, 9, 0},   {33, 15, 0, 11}, {19, 4, 3, -9},
  };
  const float alphas[] = {1.0f, 0.0f, -0.6875f};
  const fill fills[] = {fill::plain, fill::zeros_inf, fill::nan_inf};
  for (const auto& kc : kSingleKernels)
    for (const auto& sc : shapes)
      for (float alpha : alphas)
        for (fill f : fills) {
          check_single(kc, kc.of(t), sc, alpha, f);
          if (HasFatalFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Tables, TrmmKernel8x4Single, ::testing::ValuesIn(kAvx2Tables),
                         table_name);
