// The complex small-matrix GEMM kernels (kernel/shared/gemm_small_matrix.h)
// in both precisions and all sixteen letter pairs, with beta and without
// (b0), one row per table that binds them, each where this build runs it:
// the HASWELL set's (HASWELL, ZEN: rounded products) and the AVX-512 set's
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS: fused product pairs), bit for bit
// against one model of the order, fused or not; the permit declines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "runtime/target_table.h"
#include "support/model_operands.h"
#include "unit/kernel_gemm_rows.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;

// One rounding; the asm keeps the compiler from merging a product into it
// or rewriting a negation.
template <class T> T fma_once(T a, T b, T c) {
  asm("" : "+x"(c));
  return tesmira_test::fma1(a, b, c);
}
template <class T> T rounded(T v) {
  asm("" : "+x"(v));
  return v;
}

// C := alpha*s + beta*C with s the sum from (+0, +0) of op(A)(i, l) *
// op(B)(l, j) in increasing l (letters 0 n, 1 t, 2 r, 3 c; the conjugation
// in the signs of the loaded parts). Fused: each term (fma(xr, yr,
// -rnd(xi*yi)), fma(xr, yi, rnd(xi*yr))), the store from rnd(ci*bi)
// (rnd(cr*bi)) in three fused steps, or without beta (fma(ar, sr,
// -rnd(ai*si)), fma(ar, si, rnd(ai*sr))). Not fused: every product rounded,
// term (xr*yr - xi*yi, xr*yi + xi*yr), store ((br*cr - bi*ci) + ar*sr) -
// ai*si, ((br*ci + bi*cr) + ar*si) + ai*sr, or (ar*sr - ai*si, ar*si +
// ai*sr), left to right.
template <class T>
void small_model(bool fused, int la, int lb, bool with_beta, i64 m, i64 n, i64 k, const T* a,
                 i64 lda, T ar, T ai, const T* b, i64 ldb, T br, T bi, T* c, i64 ldc) {
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) {
      T sr = 0, si = 0;
      for (i64 l = 0; l < k; ++l) {
        const T* x = a + 2 * ((la & 1) ? l + i * lda : i + l * lda);
        const T* y = b + 2 * ((lb & 1) ? j + l * ldb : l + j * ldb);
        const T xr = x[0], xi = (la & 2) ? -x[1] : x[1];
        const T yr = y[0], yi = (lb & 2) ? -y[1] : y[1];
        if (fused) {
          sr = sr + fma_once(xr, yr, -rounded(xi * yi));
          si = si + fma_once(xr, yi, rounded(xi * yr));
        } else {
          sr = sr + (rounded(xr * yr) - rounded(xi * yi));
          si = si + (rounded(xr * yi) + rounded(xi * yr));
        }
      }
      T* cc = c + 2 * (i + j * ldc);
      if (fused && with_beta) {
        const T r = fma_once(cc[0], br, -rounded(cc[1] * bi));
        const T s = fma_once(cc[1], br, rounded(cc[0] * bi));
        cc[0] = fma_once(-ai, si, fma_once(ar, sr, r));
        cc[1] = fma_once(ai, sr, fma_once(ar, si, s));
      } else if (fused) {
        cc[0] = fma_once(ar, sr, -rounded(ai * si));
        cc[1] = fma_once(ar, si, rounded(ai * sr));
      } else if (with_beta) {
        const T rr = rounded(br * cc[0]) - rounded(bi * cc[1]);
        const T ri = rounded(br * cc[1]) + rounded(bi * cc[0]);
        cc[0] = (rr + rounded(ar * sr)) - rounded(ai * si);
        cc[1] = (ri + rounded(ar * si)) + rounded(ai * sr);
      } else {
        cc[0] = rounded(ar * sr) - rounded(ai * si);
        cc[1] = rounded(ar * si) + rounded(ai * sr);
      }
    }
}

// Full significands, signed.
template <class T> std::vector<T> values(std::size_t n, std::uint64_t s) {
  std::vector<T> v(n);
  for (T& x : v) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = T(double(std::int64_t(s >> 11)) * 0x1p-52 / 3.0);
  }
  return v;
}

// The sixteen letter pairs in slot order, op(A) outer: n t r c.
#define SMALL_ROW(p, x) p##x##n, p##x##t, p##x##r, p##x##c
#define SMALL_SLOTS(q, b0)                                                        \
  {SMALL_ROW(&target_table::q##gemm_small_kernel_##b0, n),                       \
   SMALL_ROW(&target_table::q##gemm_small_kernel_##b0, t),                       \
   SMALL_ROW(&target_table::q##gemm_small_kernel_##b0, r),                       \
   SMALL_ROW(&target_table::q##gemm_small_kernel_##b0, c)}
template <class T> struct slots;
template <> struct slots<float> {
  static constexpr decltype(&target_table::cgemm_small_kernel_nn) with[16] = SMALL_SLOTS(c, );
  static constexpr decltype(&target_table::cgemm_small_kernel_b0_nn) b0[16] = SMALL_SLOTS(c, b0_);
  static constexpr auto permit = &target_table::cgemm_small_matrix_permit;
};
template <> struct slots<double> {
  static constexpr decltype(&target_table::zgemm_small_kernel_nn) with[16] = SMALL_SLOTS(z, );
  static constexpr decltype(&target_table::zgemm_small_kernel_b0_nn) b0[16] = SMALL_SLOTS(z, b0_);
  static constexpr auto permit = &target_table::zgemm_small_matrix_permit;
};
#undef SMALL_SLOTS
#undef SMALL_ROW

template <class T> void check_table(const table_rows::table_row& row) {
  const bool fused = std::strcmp(row.name, "HASWELL") && std::strcmp(row.name, "ZEN");
  const target_table& t = *row.t;
  const i64 ld = 11;
  const auto a = values<T>(2 * ld * ld, 19), b = values<T>(2 * ld * ld, 20);
  EXPECT_EQ((t.*slots<T>::permit)(0, 0, 1, 1, 1, T(1), T(0), T(1), T(0)), 0) << row.name;
  for (int la = 0; la < 4; ++la)
    for (int lb = 0; lb < 4; ++lb)
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{3, 5, 4}, {7, 2, 9}, {5, 4, 7}, {1, 1, 0}}) {
        std::vector<T> want = values<T>(2 * ld * n, 21), got = want;
        small_model(fused, la, lb, true, m, n, k, a.data(), ld, T(0.75), T(-1.25), b.data(), ld,
                    T(0.5), T(2), want.data(), ld);
        (t.*slots<T>::with[la * 4 + lb])(m, n, k, a.data(), ld, T(0.75), T(-1.25), b.data(), ld,
                                         T(0.5), T(2), got.data(), ld);
        ASSERT_TRUE(tesmira_test::same_vec(got, want))
            << row.name << " with beta, letters " << la << lb << " m " << m << " n " << n
            << " k " << k;
        want = values<T>(2 * ld * n, 22), got = want;
        small_model(fused, la, lb, false, m, n, k, a.data(), ld, T(0.75), T(-1.25), b.data(), ld,
                    T(0), T(0), want.data(), ld);
        (t.*slots<T>::b0[la * 4 + lb])(m, n, k, a.data(), ld, T(0.75), T(-1.25), b.data(), ld,
                                       got.data(), ld);
        ASSERT_TRUE(tesmira_test::same_vec(got, want))
            << row.name << " b0, letters " << la << lb << " m " << m << " n " << n << " k " << k;
      }
}

TEST(SmallCplx, KernelsFollowTheirOrder) {
  const auto rows = kernel_gemm_rows::avx_rows_here();
  if (rows.empty()) GTEST_SKIP() << "no row runs in this build";
  for (const auto& row : rows) {
    check_table<float>(row);
    check_table<double>(row);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
