// Shared pieces of the 3M driver and kernel tests: the drivers by index, a
// table of reference 3M kernels with small blocks, and one product on
// integer data with its naive result.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "driver/level3/gemm3m_loop.h"
#include "driver/level3/level3_3m.h"
#include "kernel/reference/level3_3m.h"
#include "l3_gemm_support.h"

namespace l3test {

using tesmira::p3m;

// Drivers by index: GEMM3M transa + 4 transb; SYMM3M/HEMM3M uplo + 2 side.
template <class Pr> struct drivers3m;
#define TT_G3(p, v, ta, tb) &p##gemm3m_##v,
#define TT_G3T(p, v, ta, tb) &p##gemm3m_thread_##v,
#define TT_S3(p, v, s, u) &p##symm3m_##v,
#define TT_S3T(p, v, s, u) &p##symm3m_thread_##v,
#define TT_H3(p, v, s, u) &p##hemm3m_##v,
#define TT_H3T(p, v, s, u) &p##hemm3m_thread_##v,
#define TT_DRIVERS3M(p, Pr)                                                   \
  template <> struct drivers3m<Pr> {                                          \
    static constexpr driver_fn gemm[2][16] = {                                \
        {TESMIRA_GEMM_COMPLEX_VARIANTS(TT_G3, p)},                            \
        {TESMIRA_GEMM_COMPLEX_VARIANTS(TT_G3T, p)}};                          \
    static constexpr driver_fn symm[2][2][4] = {                              \
        {{TESMIRA_SYMM_VARIANTS(TT_S3, p)}, {TESMIRA_SYMM_VARIANTS(TT_S3T, p)}}, \
        {{TESMIRA_SYMM_VARIANTS(TT_H3, p)}, {TESMIRA_SYMM_VARIANTS(TT_H3T, p)}}}; \
  };
TT_DRIVERS3M(c, prec_c)
TT_DRIVERS3M(z, prec_z)

// 3M blocks and unrolls of the test table (p, q, r, um, un), small enough
// that every shape3m below crosses them, and a thread_min_width of 2.
constexpr ref3::ref_dims dims_c{12, 5, 14, 4, 2};
constexpr ref3::ref_dims dims_z{8, 6, 10, 2, 4};

inline target_table table3m() {
  target_table t = reference_table();
  ref3::use_reference3m<prec_c>(t, dims_c);
  ref3::use_reference3m<prec_z>(t, dims_z);
  t.thread_min_width = 2;
  return t;
}

struct shape3m {
  i64 m, n, k;
};

// One product on integer data and its naive result. Symm members (symm
// true) take the symmetric or Hermitian matrix from its stored triangle; the
// other triangle holds NaN and a Hermitian diagonal holds imaginary parts,
// neither of which may reach C.
template <class Pr> struct case3m {
  using E = elem<Pr>;
  using R = typename Pr::real;
  shape3m s;
  E alpha, beta;
  i64 lda, ldb, ldc;
  std::vector<E> a, b, c0, want;

  static E nan() { return E(std::numeric_limits<R>::quiet_NaN(), 7); }

  // GEMM3M of the letters ta, tb.
  case3m(int ta, int tb, shape3m s_, E alpha_, E beta_)
      : s(s_), alpha(alpha_), beta(beta_) {
    const i64 ra = stored_rows(ta, s.m, s.k), ca = stored_cols(ta, s.m, s.k);
    const i64 rb = stored_rows(tb, s.k, s.n), cb = stored_cols(tb, s.k, s.n);
    lda = ra + 2, ldb = rb + 3, ldc = s.m + 1;
    a = naive::int_matrix<E>(ra, ca, lda, 1);
    b = naive::int_matrix<E>(rb, cb, ldb, 6);
    finish([&](E* w) {
      naive::gemm<E>(trans_letter[ta], trans_letter[tb], s.m, s.n, s.k, alpha,
                     a.data(), lda, b.data(), ldb, beta, w, ldc);
    });
  }
  // SYMM3M (herm false) or HEMM3M of side 0 L / 1 R and uplo 0 U / 1 L.
  case3m(bool herm, int side, int uplo, shape3m s_, E alpha_, E beta_)
      : s(s_), alpha(alpha_), beta(beta_) {
    const i64 order = side == 0 ? s.m : s.n;
    lda = order + 2, ldb = s.m + 3, ldc = s.m + 1;
    a = naive::int_matrix<E>(order, order, lda, 2);
    const char ul = uplo == 0 ? 'U' : 'L';
    for (i64 j = 0; j < order; ++j)
      for (i64 i = 0; i < order; ++i)
        if (i != j && !naive::detail::stored(ul, i, j)) a[i + j * lda] = nan();
    b = naive::int_matrix<E>(s.m, s.n, ldb, 6);
    std::vector<E> clean = a;  // what the reference sees
    for (i64 i = 0; i < order; ++i)
      if (herm) a[i + i * lda] = E(a[i + i * lda].real(), R(5));
    const char sd = side == 0 ? 'L' : 'R';
    finish([&](E* w) {
      if (herm)
        naive::hemm<E>(sd, ul, s.m, s.n, alpha, a.data(), lda, b.data(), ldb,
                       beta, w, ldc);
      else
        naive::symm<E>(sd, ul, s.m, s.n, alpha, clean.data(), lda, b.data(),
                       ldb, beta, w, ldc);
    });
    // Side R: the general matrix is `a` of the driver, the symmetric `b`.
    if (side == 1) std::swap(a, b), std::swap(lda, ldb);
  }

  template <class F> void finish(F reference) {
    c0 = naive::int_matrix<E>(s.m, s.n, ldc, 10);
    want = c0;
    reference(want.data());
  }

  driver_args args(E* c, i64 threads) {
    driver_args x{};
    x.a = a.data(), x.b = b.data(), x.c = c;
    x.alpha = &alpha, x.beta = &beta;
    x.m = s.m, x.n = s.n, x.k = s.k;
    x.lda = lda, x.ldb = ldb, x.ldc = ldc;
    x.num_threads = threads;
    return x;
  }

  // Runs the driver; only the ranged block of C may change.
  ::testing::AssertionResult run(driver_fn fn, i64 threads = 1,
                                 index_range* rm = nullptr,
                                 index_range* rn = nullptr) {
    naive::guarded_matrix<E> c(s.m, s.n, ldc);
    std::copy(c0.begin(), c0.end(), c.data());
    c.snapshot();
    driver_args x = args(c.data(), threads);
    run_driver<Pr>(fn, &x, rm, rn);
    const i64 i0 = rm ? rm->begin : 0, i1 = rm ? rm->end : s.m;
    const i64 j0 = rn ? rn->begin : 0, j1 = rn ? rn->end : s.n;
    return c.matches(want, [=](i64 i, i64 j) {
      return i >= i0 && i < i1 && j >= j0 && j < j1;
    });
  }
};

}  // namespace l3test
