// The 3M packing copies of a table against the reference 3M copies at the
// table's own widths (the models read them from the current table: run
// under ref3::scoped_table of the table): the GEMM3M copies in both source
// forms with special values and alphas, and the SYMM3M/HEMM3M copies on,
// across and off the diagonal of a matrix whose other triangle (and a
// Hermitian diagonal's imaginary parts) hold NaN; nothing written past the
// panel.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "l3_gemm3m_support.h"

namespace l3test::copies3m {

template <class R> bool same_bits(R x, R y) { return std::memcmp(&x, &y, sizeof(R)) == 0; }

// Values that are not integers, some of them negative zeros.
template <class R> std::vector<R> values(i64 count, double seed) {
  std::vector<R> v(std::size_t(count > 0 ? count : 1));
  for (i64 e = 0; e < count; ++e) {
    const double x = std::sin(seed + 0.61 * double(e)) * 3.0;
    v[std::size_t(e)] = e % 29 == 5 ? R(-0.0) : R(x);
  }
  return v;
}

template <class Pr> struct set3m {
  using R = typename Pr::real;
  using P3 = p3m<Pr>;
  using ref = ref3::ref3m_kernels<Pr>;
};

// Runs copy `got` and model `want` into buffers with sentinels past the
// panel; both must agree bit for bit and leave the sentinels alone.
template <class R, class F, class G>
::testing::AssertionResult same_panel(i64 depth, i64 width, F got, G want) {
  const i64 size = depth * width;
  std::vector<R> g(std::size_t(size + 8), R(77)), w(std::size_t(size + 8), R(77));
  got(g.data());
  want(w.data());
  for (i64 e = 0; e < size + 8; ++e)
    if (!same_bits(g[std::size_t(e)], w[std::size_t(e)]))
      return ::testing::AssertionFailure()
             << (e < size ? "value " : "past the panel, ") << e << ": " << g[std::size_t(e)]
             << " against " << w[std::size_t(e)];
  return ::testing::AssertionSuccess();
}

template <class Pr> void gemm_copies(const target_table& t, const char* name) {
  using R = typename Pr::real;
  using P3 = p3m<Pr>;
  using ref = typename set3m<Pr>::ref;
  const R inf = std::numeric_limits<R>::infinity();
  const R alphas[][2] = {{R(0.7), R(-1.3)}, {1, 0}, {0, 1}, {inf, 0}, {0, -inf}};
  const i64 ld = 40;
  std::vector<R> src = values<R>(2 * ld * 40, 0.9);
  src[2 * (3 + 2 * ld) + 1] = inf;  // an infinite imaginary part
  src[2 * (5 + 1 * ld)] = std::numeric_limits<R>::quiet_NaN();
  const decltype(P3::itcopy)* inner[2] = {&P3::incopy, &P3::itcopy};
  const decltype(P3::oncopy)* outer[2] = {&P3::oncopy, &P3::otcopy};
  using inner_fn = int (*)(i64, i64, const R*, i64, R*);
  using outer_fn = int (*)(i64, i64, const R*, i64, R, R, R*);
  const inner_fn ref_inner[2][3] = {
      {&ref::template inner_copy<0, true>, &ref::template inner_copy<1, true>,
       &ref::template inner_copy<2, true>},
      {&ref::template inner_copy<0, false>, &ref::template inner_copy<1, false>,
       &ref::template inner_copy<2, false>}};
  const outer_fn ref_outer[2][3] = {
      {&ref::template outer_copy<0, true>, &ref::template outer_copy<1, true>,
       &ref::template outer_copy<2, true>},
      {&ref::template outer_copy<0, false>, &ref::template outer_copy<1, false>,
       &ref::template outer_copy<2, false>}};
  for (int form = 0; form < 2; ++form)
    for (int kind = 0; kind < 3; ++kind)
      for (i64 width : {1, 2, 3, 5, 7, 8, 9, 13, 15, 17})
        for (i64 depth : {1, 3, 7, 8, 9}) {
          EXPECT_TRUE(same_panel<R>(
              depth, width,
              [&](R* d) { (t.*(*inner[form])[kind])(depth, width, src.data(), ld, d); },
              [&](R* d) { ref_inner[form][kind](depth, width, src.data(), ld, d); }))
              << name << " " << Pr::letter << " inner form " << form << " kind " << kind
              << " width " << width << " depth " << depth;
          for (const auto& al : alphas)
            EXPECT_TRUE(same_panel<R>(
                depth, width,
                [&](R* d) {
                  (t.*(*outer[form])[kind])(depth, width, src.data(), ld, al[0], al[1], d);
                },
                [&](R* d) { ref_outer[form][kind](depth, width, src.data(), ld, al[0], al[1], d); }))
                << name << " " << Pr::letter << " outer form " << form << " kind " << kind
                << " width " << width << " depth " << depth << " alpha " << al[0] << "," << al[1];
        }
}

// The symmetric and Hermitian copies over blocks on, across and off the
// diagonal of a matrix whose other triangle and Hermitian diagonal
// imaginary parts hold NaN (a copy that reads them differs from the model).
template <class Pr, bool Herm> void symm_copies(const target_table& t, const char* name) {
  using R = typename Pr::real;
  using P3 = p3m<Pr>;
  using ref = typename set3m<Pr>::ref;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const i64 order = 30, ld = 33;
  for (int upper = 0; upper < 2; ++upper) {
    std::vector<R> a = values<R>(2 * ld * order, 2.1);
    for (i64 j = 0; j < order; ++j)
      for (i64 i = 0; i < order; ++i) {
        const bool stored = upper ? i <= j : i >= j;
        if (!stored) a[2 * (i + j * ld)] = a[2 * (i + j * ld) + 1] = nan;
        if (Herm && i == j) a[2 * (i + j * ld) + 1] = nan;
      }
    const auto& in = Herm ? (upper ? P3::hemm_iu : P3::hemm_il) : (upper ? P3::symm_iu : P3::symm_il);
    const auto& out = Herm ? (upper ? P3::hemm_ou : P3::hemm_ol) : (upper ? P3::symm_ou : P3::symm_ol);
    using inner_fn = int (*)(i64, i64, const R*, i64, i64, i64, R*);
    using outer_fn = int (*)(i64, i64, const R*, i64, i64, i64, R, R, R*);
    const inner_fn rin[2][3] = {
        {&ref::template symm_inner<0, false, Herm>, &ref::template symm_inner<1, false, Herm>,
         &ref::template symm_inner<2, false, Herm>},
        {&ref::template symm_inner<0, true, Herm>, &ref::template symm_inner<1, true, Herm>,
         &ref::template symm_inner<2, true, Herm>}};
    const outer_fn rout[2][3] = {
        {&ref::template symm_outer<0, false, Herm>, &ref::template symm_outer<1, false, Herm>,
         &ref::template symm_outer<2, false, Herm>},
        {&ref::template symm_outer<0, true, Herm>, &ref::template symm_outer<1, true, Herm>,
         &ref::template symm_outer<2, true, Herm>}};
    for (int kind = 0; kind < 3; ++kind)
      for (i64 pos_w : {0, 3, 8, 20})
        for (i64 pos_k : {0, 3, 11, 21})
          for (i64 width : {1, 4, 7, 8, 10})
            for (i64 depth : {1, 3, 8, 9}) {
              EXPECT_TRUE(same_panel<R>(
                  depth, width,
                  [&](R* d) { (t.*in[kind])(depth, width, a.data(), ld, pos_w, pos_k, d); },
                  [&](R* d) { rin[upper][kind](depth, width, a.data(), ld, pos_w, pos_k, d); }))
                  << name << " " << Pr::letter << (Herm ? " hemm" : " symm") << " inner upper "
                  << upper << " kind " << kind << " pos " << pos_w << "," << pos_k
                  << " width " << width << " depth " << depth;
              EXPECT_TRUE(same_panel<R>(
                  depth, width,
                  [&](R* d) {
                    (t.*out[kind])(depth, width, a.data(), ld, pos_w, pos_k, R(-0.8), R(1.9), d);
                  },
                  [&](R* d) {
                    rout[upper][kind](depth, width, a.data(), ld, pos_w, pos_k, R(-0.8), R(1.9), d);
                  }))
                  << name << " " << Pr::letter << (Herm ? " hemm" : " symm") << " outer upper "
                  << upper << " kind " << kind << " pos " << pos_w << "," << pos_k
                  << " width " << width << " depth " << depth;
            }
  }
}

}  // namespace l3test::copies3m
