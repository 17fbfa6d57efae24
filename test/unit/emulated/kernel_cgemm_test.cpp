// The complex GEMM kernels of the tables that bind the complex engine
// (kernel/shared/cgemm_engine.h) at 8 x 2 single and 4 x 2 double: the
// HASWELL set's (HASWELL, ZEN) and the AVX-512 set's on 512-bit vectors
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS), one row per table, each where
// this build runs it (the AVX-512 rows on the emulation build here). The
// micro-kernels in their four conjugation letters bit for bit against the
// engine's model (support/cgemm_engine_model.h: alternating pairs, the same
// in every tile) over every tile shape, column group and depth split, with
// signed zeros and NaN or infinity in either part; an element's bits the
// same wherever it sits in the call's ranges; the packing copies against
// the panel layout and an integer product through them; the beta kernel's
// special values; the SYMM/HEMM copies against the full matrix they stand
// for; the small-matrix kernels and permit on worked cases. Then every
// table this build runs: its complex GEMM and 3M micro-kernels at a zero
// depth and a zero alpha, each as its set's rule says.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/target_table.h"
#include "support/cgemm_engine_model.h"
#include "support/packed_panel_model.h"
#include "unit/kernel_gemm_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;
using tesmira_test::complex_engine_model;
using tesmira_test::packed_offset;
using tesmira_test::zero_calls;

// The sixteen small-kernel slots of prefix p, letters n t r c on A, each
// with n t r c on B.
#define TT_SMALL_ROW(p, mid, x)                                                        \
  &target_table::p##gemm_small_kernel_##mid##x##n, &target_table::p##gemm_small_kernel_##mid##x##t, \
      &target_table::p##gemm_small_kernel_##mid##x##r, &target_table::p##gemm_small_kernel_##mid##x##c
#define TT_SMALL_SLOTS(p, mid) \
  { TT_SMALL_ROW(p, mid, n), TT_SMALL_ROW(p, mid, t), TT_SMALL_ROW(p, mid, r), TT_SMALL_ROW(p, mid, c) }

template <class T> struct prec;
// The slots a precision's tests call.
#define TT_PREC_SLOTS(p)                                                              \
  static constexpr auto kernel_n = &target_table::p##gemm_kernel_n;                  \
  static constexpr auto kernel_l = &target_table::p##gemm_kernel_l;                  \
  static constexpr auto kernel_r = &target_table::p##gemm_kernel_r;                  \
  static constexpr auto kernel_b = &target_table::p##gemm_kernel_b;                  \
  static constexpr auto kernel3m = &target_table::p##gemm3m_kernel;                  \
  static constexpr auto unroll_m = &target_table::p##gemm_unroll_m;                  \
  static constexpr auto unroll_n = &target_table::p##gemm_unroll_n;                  \
  static constexpr auto unroll3m_m = &target_table::p##gemm3m_unroll_m;              \
  static constexpr auto unroll3m_n = &target_table::p##gemm3m_unroll_n;              \
  static constexpr auto beta = &target_table::p##gemm_beta;                          \
  static constexpr auto incopy = &target_table::p##gemm_incopy;                      \
  static constexpr auto itcopy = &target_table::p##gemm_itcopy;                      \
  static constexpr auto oncopy = &target_table::p##gemm_oncopy;                      \
  static constexpr auto otcopy = &target_table::p##gemm_otcopy;                      \
  static constexpr auto symm_iut = &target_table::p##symm_iutcopy;                   \
  static constexpr auto symm_ilt = &target_table::p##symm_iltcopy;                   \
  static constexpr auto symm_out = &target_table::p##symm_outcopy;                   \
  static constexpr auto symm_olt = &target_table::p##symm_oltcopy;                   \
  static constexpr auto hemm_iut = &target_table::p##hemm_iutcopy;                   \
  static constexpr auto hemm_ilt = &target_table::p##hemm_iltcopy;                   \
  static constexpr auto hemm_out = &target_table::p##hemm_outcopy;                   \
  static constexpr auto hemm_olt = &target_table::p##hemm_oltcopy;                   \
  static constexpr auto small_nn = &target_table::p##gemm_small_kernel_nn;           \
  static constexpr auto small_tn = &target_table::p##gemm_small_kernel_tn;           \
  static constexpr auto small_b0_nn = &target_table::p##gemm_small_kernel_b0_nn;     \
  static constexpr auto permit = &target_table::p##gemm_small_matrix_permit;         \
  static constexpr decltype(small_nn) small[16] = TT_SMALL_SLOTS(p, );               \
  static constexpr decltype(small_b0_nn) small_b0[16] = TT_SMALL_SLOTS(p, b0_);

template <> struct prec<float> {
  using U = std::uint32_t;
  static constexpr int MR = 8;
  static constexpr float big = 16777216.0f;  // 2^24
  TT_PREC_SLOTS(c)
};
template <> struct prec<double> {
  using U = std::uint64_t;
  static constexpr int MR = 4;
  static constexpr double big = 9007199254740992.0;  // 2^53
  TT_PREC_SLOTS(z)
};

template <class T> typename prec<T>::U ubits(T v) {
  typename prec<T>::U u;
  std::memcpy(&u, &v, sizeof v);
  return u;
}
template <class T> T sentinel() {
  typename prec<T>::U u = sizeof(T) == 4 ? 0x5a5a5a5au : 0x5a5a5a5a5a5a5a5aull;
  T v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
// Equal bits, or both NaN.
template <class T> bool same(T x, T y) {
  return ubits(x) == ubits(y) || (std::isnan(x) && std::isnan(y));
}

struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return double(std::int64_t(s >> 40) - (std::int64_t(1) << 23)) * 0x1p-23;
  }
};

// What each table's complex GEMM micro-kernels (single c, double z) do at
// a zero depth or a zero alpha (support/cgemm_engine_model.h), and whether
// its 3M micro-kernels still update C at a zero depth.
struct zero_rules {
  const char* name;
  zero_calls c, z;
  bool update_3m;
};
constexpr zero_calls kSkip = zero_calls::skip, kSkipDepth = zero_calls::skip_depth,
                     kUpdate = zero_calls::update;
const zero_rules kZeroRules[] = {
    {"PRESCOTT", kUpdate, kUpdate, true},          {"CORE2", kUpdate, kUpdate, true},
    {"NEHALEM", kUpdate, kUpdate, true},           {"BARCELONA", kUpdate, kUpdate, true},
    {"SANDYBRIDGE", kSkipDepth, kUpdate, true},    {"BULLDOZER", kSkipDepth, kSkipDepth, true},
    {"PILEDRIVER", kSkipDepth, kSkipDepth, true},  {"STEAMROLLER", kSkipDepth, kSkipDepth, true},
    {"EXCAVATOR", kSkipDepth, kSkipDepth, true},   {"HASWELL", kSkip, kSkip, false},
    {"ZEN", kSkip, kSkip, false},                  {"SKYLAKEX", kSkipDepth, kSkipDepth, false},
    {"COOPERLAKE", kSkipDepth, kSkipDepth, false}, {"SAPPHIRERAPIDS", kSkipDepth, kSkipDepth, false},
};
const zero_rules& rules_of(const target_table* t) {
  for (const auto& row : table_rows::kRows)
    if (row.t == t)
      for (const zero_rules& r : kZeroRules)
        if (!std::strcmp(r.name, row.name)) return r;
  ADD_FAILURE() << "no zero rules for this table";
  return kZeroRules[0];
}
template <class T> zero_calls gemm_rule(const target_table* t) {
  return sizeof(T) == 4 ? rules_of(t).c : rules_of(t).z;
}

// The tables that bind the complex engine, copies, beta and SYMM/HEMM
// copies at these widths (8 x 2 single, 4 x 2 double: the HASWELL set's
// lines, which ZEN builds too, and the AVX-512 set's engine on 512-bit
// vectors), those this build runs.
const auto kRowsHere = kernel_gemm_rows::avx_rows_here();

// Runs a check on each row, the table's name on a failure.
void on_rows(void (*check)(const target_table*)) {
  kernel_gemm_rows::for_each_row(kRowsHere, [&](const target_table& t) { check(&t); });
}

template <class T> auto kernel_slot(int letter) {
  using P = prec<T>;
  return letter == 0 ? P::kernel_n : letter == 1 ? P::kernel_l : letter == 2 ? P::kernel_r : P::kernel_b;
}

enum class data { random, signed_zeros, specials };

template <class T>
void check_kernel(const target_table& t, int letter, i64 m, i64 n, i64 k, T ar, T ai, data kind) {
  constexpr int MR = prec<T>::MR;
  lcg g{std::uint64_t(m * 1000003 + n * 1009 + k * 7 + letter)};
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  auto value = [&](i64 x) -> T {
    if (kind == data::signed_zeros) return (x % 3 == 0) ? T(0) : -T(0);
    if (kind == data::specials && x % 37 == 5) return x % 2 ? inf : nan;
    // Full-width mantissas, so that the two orders round differently.
    return T(g.next() + g.next() * 0x1p-29);
  };
  std::vector<T> pa(2 * m * k), pb(2 * k * n);
  for (i64 x = 0; x < i64(pa.size()); ++x) pa[x] = value(x);
  for (i64 x = 0; x < i64(pb.size()); ++x) pb[x] = value(x + 11);
  const i64 ldc = m + 3;
  std::vector<T> c(2 * ldc * (n + 1));
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = (x / 2) % ldc, j = (x / 2) / ldc;
    c[x] = (i < m && j < n) ? (kind == data::signed_zeros ? -T(0) : value(x + 5)) : sentinel<T>();
  }
  std::vector<T> want = c;
  complex_engine_model(true, letter, MR, 2, m, n, k, ar, ai, pa.data(), pb.data(), want.data(),
                       ldc, gemm_rule<T>(&t));
  (t.*kernel_slot<T>(letter))(m, n, k, ar, ai, pa.data(), pb.data(), c.data(), ldc);
  for (i64 x = 0; x < i64(c.size()); ++x)
    ASSERT_TRUE(same(c[x], want[x]))
        << "letter " << letter << " m " << m << " n " << n << " k " << k << " at pair " << x / 2
        << " part " << x % 2 << ": " << c[x] << " vs " << want[x];
}

template <class T> void kernel_grid(const target_table* t) {
  // Rows 1 to two panels and one, 13, 15 to 17 and three panels and one;
  // columns 1 to 14 and around two 12-column groups.
  std::vector<i64> ms, ns;
  for (i64 m = 1; m <= 2 * prec<T>::MR + 1; ++m) ms.push_back(m);
  for (i64 m : {i64(13), i64(15), i64(16), i64(17), i64(3 * prec<T>::MR + 1)})
    if (m > 2 * prec<T>::MR + 1) ms.push_back(m);
  for (i64 n = 1; n <= 14; ++n) ns.push_back(n);
  for (i64 n : {23, 24, 25, 26}) ns.push_back(n);
  for (int letter = 0; letter < 4; ++letter)
    for (i64 k : {1, 2, 5, 7, 9, 10, 13, 14, 18, 26, 31})
      for (i64 m : ms)
        for (i64 n : ns) {
          check_kernel<T>(*t, letter, m, n, k, T(0.75), T(-1.25), data::random);
          if (::testing::Test::HasFatalFailure()) return;
        }
}
TEST(CgemmKernel, MatchesEngineModelOverGrid) { on_rows(kernel_grid<float>); }
TEST(ZgemmKernel, MatchesEngineModelOverGrid) { on_rows(kernel_grid<double>); }

// One element's A row, B column and C value placed at every row of every
// call height and every column of every call width (so in every row tile
// and column group, in vector lanes or scalar code) give the same bits as
// the 1 x 1 call: nothing of the result depends on the element's place.
template <class T> void position_independence(const target_table* t) {
  constexpr int MR = prec<T>::MR;
  const i64 k = 13;
  lcg g{77};
  auto full = [&] { return T(g.next() + g.next() * 0x1p-29); };
  std::vector<T> x(2 * k), y(2 * k);
  for (T& v : x) v = full();
  for (T& v : y) v = full();
  const T c0[2] = {full(), full()};
    for (int letter = 0; letter < 4; ++letter) {
      T ref[2] = {c0[0], c0[1]};
      (t->*kernel_slot<T>(letter))(1, 1, k, T(0.75), T(-1.25), x.data(), y.data(), ref, 1);
      for (i64 m = 1; m <= 2 * MR + 1; ++m)
        for (i64 n = 1; n <= 13; ++n) {
          std::vector<T> pa(2 * m * k), pb(2 * k * n), c(2 * m * n);
          for (T& v : pa) v = full();
          for (T& v : pb) v = full();
          for (T& v : c) v = full();
          for (i64 r = 0; r < m; ++r)
            for (i64 s = 0; s < n; ++s) {
              std::vector<T> pa1 = pa, pb1 = pb, c1 = c;
              for (i64 kk = 0; kk < k; ++kk)
                for (int h = 0; h < 2; ++h) {
                  pa1[2 * packed_offset(r, kk, m, k, MR) + h] = x[2 * kk + h];
                  pb1[2 * packed_offset(s, kk, n, k, 2) + h] = y[2 * kk + h];
                }
              c1[2 * (r + s * m)] = c0[0];
              c1[2 * (r + s * m) + 1] = c0[1];
              (t->*kernel_slot<T>(letter))(m, n, k, T(0.75), T(-1.25), pa1.data(), pb1.data(), c1.data(), m);
              for (int h = 0; h < 2; ++h)
                ASSERT_EQ(ubits(c1[2 * (r + s * m) + h]), ubits(ref[h]))
                    << "letter " << letter << " m " << m << " n " << n << " at " << r << ',' << s << " part " << h;
            }
        }
    }
}
TEST(CgemmKernel, ElementBitsIndependentOfPlace) { on_rows(position_independence<float>); }
TEST(ZgemmKernel, ElementBitsIndependentOfPlace) { on_rows(position_independence<double>); }

template <class T> void kernel_specials(const target_table* t) {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  struct row {
    i64 m, n, k;
    T ar, ai;
    data kind;
  } const rows[] = {
      // Signed zeros: the even lane's sign changes at every step.
      {2 * prec<T>::MR + 3, 11, 5, T(1), T(0), data::signed_zeros},
      {prec<T>::MR, 6, 3, T(-1), T(0), data::signed_zeros},
      {prec<T>::MR + 1, 7, 2, T(0), T(1), data::signed_zeros},
      // NaN and infinity in either part of A and B, the TRSM alpha.
      {2 * prec<T>::MR + 3, 13, 12, T(-1), T(0), data::specials},
      {prec<T>::MR + 2, 9, 7, T(0.5), T(2), data::specials},
      // alpha (0, 0) or (-0, 0): HASWELL's sets return at once (NaN in A
      // and C stay out), the AVX-512 set's add 0 times the sums; (0, NaN)
      // runs the product. A zero depth: both return (alpha (inf, 0) too).
      {prec<T>::MR + 3, 7, 9, T(0), T(0), data::specials},
      {prec<T>::MR + 3, 7, 9, T(0), T(0), data::signed_zeros},
      {prec<T>::MR + 3, 7, 9, -T(0), T(0), data::specials},
      {prec<T>::MR + 3, 7, 9, T(0), nan, data::random},
      {0, 5, 4, T(1), T(0), data::random},
      {5, 0, 4, T(1), T(0), data::random},
      {5, 5, 0, T(1), T(0), data::random},
      {5, 5, 0, std::numeric_limits<T>::infinity(), T(0), data::random},
  };
    for (int letter = 0; letter < 4; ++letter)
      for (const row& r : rows) check_kernel<T>(*t, letter, r.m, r.n, r.k, r.ar, r.ai, r.kind);
}
TEST(CgemmKernel, SignedZerosSpecialsAndQuietCalls) { on_rows(kernel_specials<float>); }
TEST(ZgemmKernel, SignedZerosSpecialsAndQuietCalls) { on_rows(kernel_specials<double>); }

// Every table this build runs, each precision's complex GEMM slots in
// their four letters and its 3M slot, at a zero depth and a zero alpha as
// the table's rule says, over row and column counts that reach every tile
// shape; what an element becomes does not depend on the order of the
// operations. The cases, one call each, C finite and non-zero, a canary
// around the block:
//  - zero depth, alpha (inf, 0): where the tiles run, C + alpha * 0 is NaN
//    in both parts (3M weights (inf, 1): the real part NaN, the imaginary
//    part C + 1 * 0, its bits kept); where the call returns, C keeps them;
//  - zero depth, alpha (1.5, -0.5), panels all NaN: C keeps its bits (the
//    panels are not read);
//  - alpha (0, 0), A all NaN: NaN in both parts where the sums are formed
//    (the 3M kernels form them at every weight), C's bits where the call
//    returns;
//  - alpha (0, 0), finite panels: C + 0 * sum keeps C's bits;
//  - zero depth, alpha (1, 0) (3M weights (1, 1)) over C of -0.0: +0.0
//    where the call computes C + 0 (u = (1*0 - 0*0, 1*0 + 0*0)), -0.0
//    where it returns.
enum class becomes { kept, nan_both, nan_real };

// The last case: a block of -0.0 and what it holds after the call.
template <class T, class F> void negative_zeros_at_zero_depth(F kernel, i64 m, i64 n, T ai, bool runs,
                                                             const char* what) {
  std::vector<T> c(2 * m * n, -T(0)), pa(64, std::numeric_limits<T>::quiet_NaN()), pb = pa;
  kernel(m, n, 0, T(1), ai, pa.data(), pb.data(), c.data(), m);
  const T want = runs ? T(0) : -T(0);
  for (i64 x = 0; x < i64(c.size()); ++x)
    ASSERT_EQ(ubits(c[x]), ubits(want)) << what << " m " << m << " n " << n << " at " << x;
}

template <class T, class F>
void zero_call(F kernel, bool real_panels, i64 m, i64 n, i64 k, T ar, T ai, T a_value,
               becomes want, const char* what) {
  const i64 parts = real_panels ? 1 : 2;
  std::vector<T> pa(std::max<i64>(parts * m * k, 64), a_value), pb(std::max<i64>(parts * n * k, 64));
  for (i64 x = 0; x < i64(pb.size()); ++x) pb[x] = std::isnan(a_value) && k == 0 ? a_value : T(0.25) * T(x % 5 + 1);
  if (!std::isnan(a_value))
    for (i64 x = 0; x < i64(pa.size()); ++x) pa[x] = T(0.5) * T(x % 3 + 1);
  const i64 ldc = m + 2;
  std::vector<T> c(2 * ldc * (n + 1));
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = (x / 2) % ldc, j = (x / 2) / ldc;
    c[x] = (i < m && j < n) ? T(0.75) * T(x % 11 + 1) * (x % 2 ? T(-1) : T(1)) : sentinel<T>();
  }
  const std::vector<T> before = c;
  kernel(m, n, k, ar, ai, pa.data(), pb.data(), c.data(), ldc);
  for (i64 x = 0; x < i64(c.size()); ++x) {
    const i64 i = (x / 2) % ldc, j = (x / 2) / ldc;
    const bool in = i < m && j < n;
    const bool nan = in && (want == becomes::nan_both || (want == becomes::nan_real && x % 2 == 0));
    ASSERT_TRUE(nan ? std::isnan(c[x]) : ubits(c[x]) == ubits(before[x]))
        << what << " m " << m << " n " << n << " k " << k << " alpha " << ar << "," << ai
        << " at pair " << x / 2 << " part " << x % 2 << ": " << c[x] << " where " << before[x]
        << (nan ? " and NaN was due" : " was kept");
  }
}

template <class T> void zero_calls_of(const target_table& t) {
  using P = prec<T>;
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const zero_calls rule = gemm_rule<T>(&t);
  const bool depth_runs = rule == zero_calls::update, alpha_runs = rule != zero_calls::skip;
  const i64 um = t.*P::unroll_m, un = t.*P::unroll_n;
  for (int letter = 0; letter < 4; ++letter)
    for (i64 m : {i64(1), 2 * um + 1})
      for (i64 n : {i64(1), std::max<i64>(2 * un + 1, 13)}) {
        const auto kernel = t.*kernel_slot<T>(letter);
        const char* what = "gemm kernel";
        zero_call<T>(kernel, false, m, n, 0, inf, T(0), T(1), depth_runs ? becomes::nan_both : becomes::kept, what);
        zero_call<T>(kernel, false, m, n, 0, T(1.5), T(-0.5), nan, becomes::kept, what);
        zero_call<T>(kernel, false, m, n, 5, T(0), T(0), nan, alpha_runs ? becomes::nan_both : becomes::kept, what);
        zero_call<T>(kernel, false, m, n, 5, -T(0), T(0), T(1), becomes::kept, what);
        negative_zeros_at_zero_depth<T>(kernel, m, n, T(0), depth_runs, what);
        if (::testing::Test::HasFatalFailure()) return;
      }
  const bool update_3m = rules_of(&t).update_3m;
  const i64 m3 = t.*P::unroll3m_m, n3 = t.*P::unroll3m_n;
  for (i64 m : {i64(1), 2 * m3 + 1})
    for (i64 n : {i64(1), std::max<i64>(2 * n3 + 1, 13)}) {
      const auto kernel = t.*P::kernel3m;
      const char* what = "3M kernel";
      zero_call<T>(kernel, true, m, n, 0, inf, T(1), T(1), update_3m ? becomes::nan_real : becomes::kept, what);
      zero_call<T>(kernel, true, m, n, 0, T(1.5), T(-0.5), nan, becomes::kept, what);
      zero_call<T>(kernel, true, m, n, 5, T(0), T(0), nan, becomes::nan_both, what);
      zero_call<T>(kernel, true, m, n, 5, T(0), T(0), T(1), becomes::kept, what);
      negative_zeros_at_zero_depth<T>(kernel, m, n, T(1), update_3m, what);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(CplxGemmZeroCalls, EveryTableAsItsRuleSays) {
  std::vector<table_rows::table_row> rows;
  for (const auto& row : table_rows::kRows)
    if (table_rows::row_runs_here(row.target)) rows.push_back(row);
  kernel_gemm_rows::for_each_row(rows, [](const target_table& t) {
    zero_calls_of<float>(t);
    zero_calls_of<double>(t);
  });
}

// The copies write the panel layout (k-major panels of MR or 2, tails by the
// bits of the width, nothing past the block); a matrix packed in the n form
// and its transpose in the t form give the same buffer. Integer matrices
// packed by the copies and multiplied by each letter give the naive product.
template <class T> void copies_and_product(const target_table* t) {
  using P = prec<T>;
  constexpr int MR = P::MR;
    for (auto [w, k] : {std::array<i64, 2>{13, 5}, {7, 3}, {3, 4}, {1, 6}, {2 * MR + 7, 1}, {0, 3}, {4, 0}})
      for (int inner = 0; inner < 2; ++inner) {
        const int u = inner ? MR : 2;
        const i64 lda = w + k + 2;
        std::vector<T> a(2 * lda * (w + k + 1));
        for (i64 x = 0; x < i64(a.size()); ++x) a[x] = T(x % 2 ? -x : x) + T(0.5);
        std::vector<T> bn(2 * w * k + 2, sentinel<T>()), bt = bn;
        // n form: (j, kk) at a[kk + j*lda]; t form reads the transpose.
        std::vector<T> at(2 * lda * (w + k + 1));
        for (i64 j = 0; j < w; ++j)
          for (i64 kk = 0; kk < k; ++kk)
            for (int r = 0; r < 2; ++r) at[2 * (j + kk * lda) + r] = a[2 * (kk + j * lda) + r];
        (t->*(inner ? P::incopy : P::oncopy))(k, w, a.data(), lda, bn.data());
        (t->*(inner ? P::itcopy : P::otcopy))(k, w, at.data(), lda, bt.data());
        for (i64 j = 0; j < w; ++j)
          for (i64 kk = 0; kk < k; ++kk)
            for (int r = 0; r < 2; ++r)
              ASSERT_EQ(ubits(bn[2 * packed_offset(j, kk, w, k, u) + r]), ubits(a[2 * (kk + j * lda) + r]))
                  << "w " << w << " k " << k << " inner " << inner;
        for (i64 x = 0; x < i64(bn.size()); ++x) ASSERT_EQ(ubits(bn[x]), ubits(bt[x])) << x;
        ASSERT_EQ(ubits(bn[2 * w * k]), ubits(sentinel<T>()));
      }
    for (auto [m, n, k] : {std::array<i64, 3>{2 * MR + 5, 13, 17}, {7, 20, 9}})
      for (int ta = 0; ta < 2; ++ta)
        for (int tb = 0; tb < 2; ++tb)
          for (int letter = 0; letter < 4; ++letter) {
            lcg g{std::uint64_t(m + 7 * n + 31 * k + ta * 2 + tb)};
            auto small_int = [&] { return T(std::round(g.next() * 8)); };
            const i64 lda = ta ? k + 2 : m + 1, ldb = tb ? n + 3 : k + 1;
            std::vector<T> a(2 * lda * (ta ? m : k)), b(2 * ldb * (tb ? k : n));
            for (T& v : a) v = small_int();
            for (T& v : b) v = small_int();
            auto opA = [&](i64 i, i64 l) { return a.data() + 2 * (ta ? l + i * lda : i + l * lda); };
            auto opB = [&](i64 l, i64 j) { return b.data() + 2 * (tb ? j + l * ldb : l + j * ldb); };
            std::vector<T> pa(2 * m * k), pb(2 * k * n);
            (t->*(ta ? P::incopy : P::itcopy))(k, m, a.data(), lda, pa.data());
            (t->*(tb ? P::otcopy : P::oncopy))(k, n, b.data(), ldb, pb.data());
            std::vector<T> c(2 * m * n), want(2 * m * n);
            for (i64 x = 0; x < 2 * m * n; ++x) want[x] = c[x] = small_int();
            const T alr = 2, ali = -1;
            (t->*kernel_slot<T>(letter))(m, n, k, alr, ali, pa.data(), pb.data(), c.data(), m);
            const T ca = (letter & 1) ? -1 : 1, cb = (letter & 2) ? -1 : 1;
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < m; ++i) {
                T sr = 0, si = 0;
                for (i64 l = 0; l < k; ++l) {
                  const T xr = opA(i, l)[0], xi = ca * opA(i, l)[1];
                  const T yr = opB(l, j)[0], yi = cb * opB(l, j)[1];
                  sr += xr * yr - xi * yi;
                  si += xr * yi + xi * yr;
                }
                want[2 * (i + j * m)] += alr * sr - ali * si;
                want[2 * (i + j * m) + 1] += alr * si + ali * sr;
              }
            ASSERT_EQ(c, want) << "m " << m << " n " << n << " k " << k << " ta " << ta << " tb " << tb
                               << " letter " << letter;
          }
}
TEST(CgemmCopy, PanelLayoutAndPackedProduct) { on_rows(copies_and_product<float>); }
TEST(ZgemmCopy, PanelLayoutAndPackedProduct) { on_rows(copies_and_product<double>); }

// beta with each part zero or NaN fills without reading C: (0, 0) clears,
// (-0, 0) stores -0, a NaN part stores NaN; every other beta multiplies,
// (1, 0) included (an infinite part then makes a NaN in the other).
template <class T> void beta_cases(const target_table* t) {
  const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
  struct row {
    T br, bi;
  } const rows[] = {{0, 0}, {-T(0), 0}, {0, nan}, {nan, 0}, {nan, nan}, {nan, 1}, {0, 2}, {2, 0}, {1, 0}, {T(0.5), T(-3)}};
    for (auto [m, n, ldc] : {std::array<i64, 3>{5, 3, 7}, {4, 2, 4}, {1, 3, 2}, {8, 1, 9}})
      for (const row& r : rows) {
        std::vector<T> c(2 * ldc * n + 4, sentinel<T>());
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            T* e = c.data() + 2 * (i + j * ldc);
            e[0] = i == 0 ? inf : T(1.5) + T(i);
            e[1] = i == 1 ? nan : T(j) - T(0.25);
          }
        std::vector<T> want = c;
        const bool zr = r.br == 0 || std::isnan(r.br), zi = r.bi == 0 || std::isnan(r.bi);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            T* e = want.data() + 2 * (i + j * ldc);
            if (zr && zi) {
              e[0] = e[1] = std::isnan(r.bi) ? nan : r.br;
            } else {
              const T re = e[0], im = e[1];
              e[0] = r.br * re - r.bi * im;
              e[1] = r.br * im + r.bi * re;
            }
          }
        (t->*prec<T>::beta)(m, n, 0, r.br, r.bi, nullptr, 0, nullptr, 0, c.data(), ldc);
        for (std::size_t x = 0; x < c.size(); ++x)
          ASSERT_TRUE(same(c[x], want[x])) << "beta (" << r.br << ", " << r.bi << ") m " << m << " at " << x;
      }
    for (auto [m, n] : {std::array<i64, 2>{0, 4}, {4, 0}, {-1, 3}})
      EXPECT_EQ((t->*prec<T>::beta)(m, n, 0, T(0), T(0), nullptr, 0, nullptr, 0, nullptr, 4), 0);
}
TEST(CgemmBeta, ZeroNaNAndProductPaths) { on_rows(beta_cases<float>); }
TEST(ZgemmBeta, ZeroNaNAndProductPaths) { on_rows(beta_cases<double>); }

// SYMM/HEMM copies: place (kk, w) holds M(pos_w + w, pos_k + kk) of the full
// matrix the stored triangle stands for; the other triangle (NaN here) is
// never read; HEMM conjugates the mirrored element (+0 imaginary becomes
// -0) and stores +0 as every diagonal imaginary part.
template <class T> void symm_copies(const target_table* t) {
  using P = prec<T>;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const i64 N = 23, lda = 25;
    for (int upper = 0; upper < 2; ++upper)
      for (int herm = 0; herm < 2; ++herm) {
        std::vector<T> a(2 * lda * N, nan);
        for (i64 c = 0; c < N; ++c)
          for (i64 r = 0; r < N; ++r)
            if (upper ? r <= c : r >= c) {
              a[2 * (r + c * lda)] = T(r * 100 + c);
              a[2 * (r + c * lda) + 1] = (r + c) % 4 == 0 ? T(0) : T(r - c) + T(0.5);
            }
        auto full = [&](i64 r, i64 c, T* out) {
          const bool stored = upper ? r <= c : r >= c;
          const T* s = a.data() + 2 * (stored ? r + c * lda : c + r * lda);
          out[0] = s[0];
          out[1] = s[1];
          if (herm && r == c) out[1] = T(0);
          else if (herm && !stored) out[1] = -s[1];
        };
        for (int inner = 0; inner < 2; ++inner) {
          const int u = inner ? P::MR : 2;
          auto slot = herm ? (upper ? (inner ? P::hemm_iut : P::hemm_out) : (inner ? P::hemm_ilt : P::hemm_olt))
                           : (upper ? (inner ? P::symm_iut : P::symm_out) : (inner ? P::symm_ilt : P::symm_olt));
          for (auto [w, k, pw, pk] : {std::array<i64, 4>{15, 15, 3, 3}, {7, 9, 0, 10}, {9, 6, 12, 1}, {5, 23, 18, 0}}) {
            std::vector<T> buf(2 * w * k + 2, sentinel<T>());
            (t->*slot)(k, w, a.data(), lda, pw, pk, buf.data());
            for (i64 q = 0; q < w; ++q)
              for (i64 kk = 0; kk < k; ++kk) {
                T want[2];
                full(pw + q, pk + kk, want);
                const T* got = buf.data() + 2 * packed_offset(q, kk, w, k, u);
                ASSERT_TRUE(ubits(got[0]) == ubits(want[0]) && ubits(got[1]) == ubits(want[1]))
                    << "upper " << upper << " herm " << herm << " inner " << inner << " w " << w
                    << " at " << q << ',' << kk << ": " << got[0] << ',' << got[1] << " vs " << want[0]
                    << ',' << want[1];
              }
            ASSERT_EQ(ubits(buf[2 * w * k]), ubits(sentinel<T>()));
          }
        }
      }
}
TEST(CsymmCopies, FullMatrixFromStoredTriangle) { on_rows(symm_copies<float>); }
TEST(ZsymmCopies, FullMatrixFromStoredTriangle) { on_rows(symm_copies<double>); }

// Small-matrix kernels: the sum is held in the precision (2^p + 1 + 1
// stays 2^p); the conjugation letters on (0, 1) x (0, 1); beta (0, 0)
// still reads C (a NaN stays) while b0 never does; a t-letter reads A with
// its lda; the permit always declines.
template <class T> void small_cases(const target_table* t) {
  using P = prec<T>;
  const T nan = std::numeric_limits<T>::quiet_NaN();
    {
      const T a[6] = {P::big, 0, 1, 0, 1, 0}, b[6] = {1, 0, 1, 0, 1, 0};
      T c[2] = {nan, nan};
      (t->*P::small_b0_nn)(1, 1, 3, a, 1, T(1), T(0), b, 3, c, 1);
      EXPECT_EQ(c[0], P::big);
      EXPECT_EQ(ubits(c[1]), ubits(T(0)));
    }
    const char letters[] = "ntrc";
    for (int la = 0; la < 4; ++la)
      for (int lb = 0; lb < 4; ++lb) {
        const T a[2] = {0, 1}, b[2] = {0, 1};
        const int conj = ((la & 2) != 0) + ((lb & 2) != 0);
        const T want = conj == 1 ? T(1) : T(-1);
        // The slots run n, t, r, c on A, each with n, t, r, c on B; b0 after.
        T c[2] = {nan, nan}, cb[2] = {5, 7};
        const target_table& tt = *t;
        (tt.*P::small_b0[la * 4 + lb])(1, 1, 1, a, 1, T(1), T(0), b, 1, c, 1);
        (tt.*P::small[la * 4 + lb])(1, 1, 1, a, 1, T(1), T(0), b, 1, T(2), T(0), cb, 1);
        EXPECT_EQ(c[0], want) << letters[la] << letters[lb];
        EXPECT_EQ(c[1], T(0)) << letters[la] << letters[lb];
        EXPECT_EQ(cb[0], T(10) + want) << letters[la] << letters[lb];
        EXPECT_EQ(cb[1], T(14)) << letters[la] << letters[lb];
      }
    {
      // beta (0, 0) multiplies C: a NaN stays; k = 0 gives beta*C.
      T c[4] = {nan, 1, 3, 4};
      const T a[2] = {1, 1}, b[2] = {1, 1};
      (t->*P::small_nn)(2, 1, 0, a, 2, T(1), T(0), b, 1, T(0), T(2), c, 2);
      EXPECT_TRUE(std::isnan(c[0]) && std::isnan(c[1]));
      EXPECT_EQ(c[2], T(-8));
      EXPECT_EQ(c[3], T(6));
    }
    {
      // tn with lda 5: op(A)(i, l) = A[l + 5i]; integer data gives the exact product.
      const i64 m = 3, n = 2, k = 2, lda = 5;
      std::vector<T> a(2 * lda * m), b(2 * k * n), c(2 * m * n + 2, sentinel<T>());
      for (i64 x = 0; x < i64(a.size()); ++x) a[x] = T(x % 7) - 3;
      for (i64 x = 0; x < i64(b.size()); ++x) b[x] = T(x % 5) - 2;
      for (i64 x = 0; x < 2 * m * n; ++x) c[x] = T(x);
      std::vector<T> want = c;
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) {
          T sr = 0, si = 0;
          for (i64 l = 0; l < k; ++l) {
            const T* x = a.data() + 2 * (l + i * lda);
            const T* y = b.data() + 2 * (l + j * k);
            sr += x[0] * y[0] - x[1] * y[1];
            si += x[0] * y[1] + x[1] * y[0];
          }
          T* w = want.data() + 2 * (i + j * m);
          const T cr = w[0], ci = w[1];
          w[0] = (2 * cr - 1 * ci) + (3 * sr - 1 * si);  // beta (2, 1), alpha (3, 1)
          w[1] = (2 * ci + 1 * cr) + (3 * si + 1 * sr);
        }
      (t->*P::small_tn)(m, n, k, a.data(), lda, T(3), T(1), b.data(), k, T(2), T(1), c.data(), m);
      EXPECT_EQ(c, want);
    }
    EXPECT_EQ((t->*P::permit)(0, 0, 1, 1, 1, T(1), T(0), T(0), T(0)), 0);
}
TEST(CgemmSmall, WorkedCases) { on_rows(small_cases<float>); }
TEST(ZgemmSmall, WorkedCases) { on_rows(small_cases<double>); }

}  // namespace
