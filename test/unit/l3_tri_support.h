// Shared pieces of the TRSM and TRMM driver and entry-point tests: the
// variant codes, exact test data, one checked driver call, and a table with
// reference triangular kernels for the precisions whose kernels are not
// built.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "interface/level3_tables.h"
#include "l3_gemm_support.h"
#include "support/ref_tri_kernels.h"

namespace l3test {

struct tri_variant_code {
  int family, side, trans, uplo, diag;  // family 0 TRSM, 1 TRMM
  int index() const { return diag | uplo << 1 | trans << 2 | side << 4; }
  char side_letter() const { return "LR"[side]; }
  char trans_letter() const { return "NTRC"[trans]; }
  char uplo_letter() const { return "UL"[uplo]; }
  char diag_letter() const { return "UN"[diag]; }
};
struct tri_shape {
  i64 m, n;
};
// The ranges handed to the driver.
struct tri_ranges {
  index_range* m = nullptr;
  index_range* n = nullptr;
};

template <class Pr> const driver_fn* tri_table(int family) {
  return family == 0 ? tri_drivers<Pr, 0>::table : tri_drivers<Pr, 1>::table;
}

inline std::string describe(const tri_variant_code& v, tri_shape s) {
  std::ostringstream o;
  o << (v.family == 0 ? "trsm_" : "trmm_") << v.side_letter()
    << v.trans_letter() << v.uplo_letter() << v.diag_letter() << " m " << s.m
    << " n " << s.n;
  return o.str();
}

// Every variant of both families in the precision (R and C for complex).
template <class Pr, class F> void for_all_variants(F f) {
  const int codes = Pr::is_complex ? 4 : 2;
  for (int family = 0; family < 2; ++family)
    for (int side = 0; side < 2; ++side)
      for (int trans = 0; trans < codes; ++trans)
        for (int uplo = 0; uplo < 2; ++uplo)
          for (int diag = 0; diag < 2; ++diag)
            f(tri_variant_code{family, side, trans, uplo, diag});
}

// A triangular k x k matrix (leading dimension lda) of small integers with
// a diagonal of powers of two (complex: also i and 1 + i, whose reciprocals
// are exact); the other triangle, and the diagonal of a unit matrix, hold
// the NaN marker.
template <class E>
std::vector<E> tri_matrix(const tri_variant_code& v, i64 k, i64 lda,
                          std::uint64_t seed) {
  std::vector<E> a(std::size_t(lda * (k > 0 ? k : 1)), naive::marker<E>());
  naive::int_source g(seed);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      E& x = a[std::size_t(i + j * lda)];
      if (i == j) {
        if (v.diag == 0) continue;
        if constexpr (naive::is_complex_v<E>) {
          const E d[4] = {E(1, 0), E(0, 1), E(-2, 0), E(1, 1)};
          x = d[(i + seed) % 4];
        } else {
          const double d[4] = {1, -2, 2, -1};
          x = E(d[(i + seed) % 4]);
        }
      } else if ((v.uplo == 0) == (i < j)) {
        x = g.value<E>(-2, 2);
      }
    }
  return a;
}

// One call on guarded B, checked against the naive reference; only the
// slice [lo, hi) of columns (side L) or rows (side R) may change. TRMM
// multiplies integer B; TRSM is given B = op(A) X / alpha for integer X and
// must give X. `run(a, lda, b, ldb, alpha)` makes the call (alpha null for
// none).
template <class Pr, class Run>
::testing::AssertionResult check_tri_call(const tri_variant_code& v,
                                          tri_shape s, i64 lo, i64 hi,
                                          double alpha_re, bool null_alpha,
                                          std::uint64_t seed, Run run) {
  using E = elem<Pr>;
  const bool left = v.side == side_l;
  const i64 ka = left ? s.m : s.n;
  const i64 lda = ka + 2, ldb = s.m + 3;
  const std::vector<E> a = tri_matrix<E>(v, ka, lda, seed);
  naive::guarded_matrix<E> b(s.m, s.n, ldb);
  b.fill_int(seed + 5);
  const E alpha = null_alpha ? E(1)
                  : v.family == 1 ? scalar<Pr>(alpha_re, Pr::is_complex ? 1 : 0)
                                  : scalar<Pr>(alpha_re);
  const char sd = v.side_letter(), ul = v.uplo_letter(), tr = v.trans_letter(),
             dg = v.diag_letter();
  std::vector<E> want = b.storage();
  if (v.family == 1) {
    naive::trmm<E>(sd, ul, tr, dg, s.m, s.n, alpha, a.data(), lda, want.data(),
                   ldb);
  } else {
    // B := op(A) X / alpha over the whole matrix; want keeps X.
    std::vector<E> rhs = want;
    naive::trmm<E>(sd, ul, tr, dg, s.m, s.n, E(1) / alpha, a.data(), lda,
                   rhs.data(), ldb);
    for (i64 j = 0; j < s.n; ++j)
      for (i64 i = 0; i < s.m; ++i) b(i, j) = rhs[std::size_t(i + j * ldb)];
    b.snapshot();
  }
  run(a.data(), lda, b.data(), ldb, null_alpha ? nullptr : &alpha);
  return b.matches(want, [=](i64 i, i64 j) {
    const i64 x = left ? j : i;
    return x >= lo && x < hi;
  });
}

// One driver call, with the ranges given.
template <class Pr>
::testing::AssertionResult check_tri(const tri_variant_code& v, tri_shape s,
                                     tri_ranges r = {}, double alpha_re = 2,
                                     bool null_alpha = false,
                                     std::uint64_t seed = 1) {
  using E = elem<Pr>;
  const bool left = v.side == side_l;
  const index_range* slice = left ? r.n : r.m;
  const i64 lo = slice ? slice->begin : 0;
  const i64 hi = slice ? slice->end : (left ? s.n : s.m);
  return check_tri_call<Pr>(
      v, s, lo, hi, alpha_re, null_alpha, seed,
      [&](const E* a, i64 lda, E* b, i64 ldb, const E* alpha) {
        driver_args args{};
        args.a = const_cast<E*>(a);
        args.b = b;
        args.beta = const_cast<E*>(alpha);
        args.m = s.m, args.n = s.n, args.lda = lda, args.ldb = ldb;
        run_driver<Pr>(tri_table<Pr>(v.family)[v.index()], &args, r.m, r.n);
      });
}

// reference_table() with reference triangular kernels in s, c and z.
inline target_table tri_reference_table() {
  target_table t = reference_table();
  ref3::ref_tri<prec_s>::install(t);
  ref3::ref_tri<prec_c>::install(t);
  ref3::ref_tri<prec_z>::install(t);
  return t;
}

}  // namespace l3test
