// The complex symmetric and Hermitian kernels of the HASWELL, ZEN,
// SANDYBRIDGE and PRESCOTT tables: the six of single complex and the eight
// of double complex over column ranges against a naive product on integer
// data (the work buffer checked against the layout each states); the double
// U and L kernels (and those of the AVX-512 tables where they run) bit for
// bit against the model of their order (the scaled x and the column pairs).
// Canaries around every vector, the matrix and the work buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "unit/avx512_tables.h"
#include "unit/cplx_l2_kernel_support.h"
#include "unit/kernel_zvectors.h"

using namespace dl;
using tesmira::target_table;

namespace {

constexpr i64 kRowBlock = 2048;
using cmat = cmat_t<double>;
using cplx = cplx_t<double>;
using symv_form_z = symv_form<double>;

}  // namespace

TEST(CplxSymv, SingleRangesAddTheirEntriesAndMirrors) {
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

namespace {

// ---- symmetric and Hermitian -----------------------------------------------

const std::vector<symv_form_z> kSymForms = symv_forms<double>();

// The model of the U/L kernels: p = alpha*x beside q = i*p; a*p as ar*p +
// ai*q (conj: - ai*q), each product rounded and added on its own.
struct pq_model {
  std::vector<cplx> p, q;
  pq_model(i64 m, cplx alpha, zvec& x) {
    for (i64 k = 0; k < m; ++k) {
      const double xr = x.re(k), xi = x.im(k);
      const cplx pk{xr * alpha.re - xi * alpha.im, xr * alpha.im + xi * alpha.re};
      p.push_back(pk);
      q.push_back({-pk.im, pk.re});
    }
  }
  // acc += op(a)*p(k) (real_only: the real part of a alone).
  void madd(cplx& acc, cplx a, i64 k, bool conj, bool real_only = false) const {
    acc = {acc.re + a.re * p[k].re, acc.im + a.re * p[k].im};
    if (real_only) return;
    const cplx t{a.im * q[k].re, a.im * q[k].im};
    acc = conj ? cplx{acc.re - t.re, acc.im - t.im} : cplx{acc.re + t.re, acc.im + t.im};
  }
};

void scaled_model(const symv_form_z& f, i64 m, i64 offset, cplx alpha, cmat& A, zvec& x,
                  zvec& y) {
  const pq_model P(m, alpha, x);
  const bool herm = f.k == kind::herm;
  auto a = [&](i64 i, i64 j) { return cplx{A.re(i, j), A.im(i, j)}; };
  auto rows = [&](i64 from, i64 to, i64 j, i64 w, cplx* t) {
    for (i64 i = from; i < to; ++i) {
      cplx yi{y.re(i), y.im(i)};
      for (i64 c = 0; c < w; ++c) P.madd(yi, a(i, j + c), j + c, false);
      y.re(i) = yi.re;
      y.im(i) = yi.im;
      for (i64 c = 0; c < w; ++c) P.madd(t[c], a(i, j + c), i, herm);
    }
  };
  auto add_y = [&](i64 j, cplx t) {
    y.re(j) = y.re(j) + t.re;
    y.im(j) = y.im(j) + t.im;
  };
  if (f.upper) {
    i64 j = m - offset;
    for (; j + 2 <= m; j += 2) {
      cplx t[2] = {};
      rows(0, j, j, 2, t);
      P.madd(t[0], a(j, j), j, false, herm);
      P.madd(t[0], a(j, j + 1), j + 1, false);
      P.madd(t[1], a(j, j + 1), j, herm);
      P.madd(t[1], a(j + 1, j + 1), j + 1, false, herm);
      add_y(j, t[0]);
      add_y(j + 1, t[1]);
    }
    if (j < m) {
      cplx t[1] = {};
      rows(0, j, j, 1, t);
      P.madd(t[0], a(j, j), j, false, herm);
      add_y(j, t[0]);
    }
  } else {
    i64 j = 0;
    for (; j + 2 <= offset; j += 2) {
      cplx t[2] = {};
      P.madd(t[0], a(j, j), j, false, herm);
      P.madd(t[0], a(j + 1, j), j + 1, herm);
      P.madd(t[1], a(j + 1, j), j, false);
      P.madd(t[1], a(j + 1, j + 1), j + 1, false, herm);
      rows(j + 2, m, j, 2, t);
      add_y(j, t[0]);
      add_y(j + 1, t[1]);
    }
    if (j < offset) {
      cplx t[1] = {};
      P.madd(t[0], a(j, j), j, false, herm);
      rows(j + 1, m, j, 1, t);
      add_y(j, t[0]);
    }
  }
}

// The U/L kernels write p and q (4m reals), y's copy after the next
// 512-byte boundary; the blocked V/M kernels are not checked here.
i64 scaled_layout(const symv_form_z& f, i64 m) {
  return f.k == kind::herm_rev ? -1 : (48 * m + 512) / 8 + 2;
}

}  // namespace

TEST(CplxSymv, DoubleRangesAddTheirEntriesAndMirrors) {
  symmetric_cases<double>(
      {&kolvane_HASWELL, &kolvane_ZEN, &kolvane_SANDYBRIDGE, &kolvane_PRESCOTT}, kSymForms,
      {1, 2, 3, 4, 5, 8, 9, 10, 17}, {{1, 1}, {2, 1}, {1, -2}, {-3, 2}},
      {2.0, -1.0}, true, range_product<double>, scaled_layout);
}

TEST(CplxSymv, DoubleUAndLFollowTheScaledOrderBitForBit) {
  std::vector<symv_form_z> scaled;
  for (const auto& f : kSymForms)
    if (f.k != kind::herm_rev) scaled.push_back(f);
  // PRESCOTT's symmetric and Hermitian products have an order of their own
  // (prescott_zl2_test.cpp).
  symmetric_cases<double>(
      {&kolvane_HASWELL, &kolvane_ZEN, &kolvane_SANDYBRIDGE}, scaled,
      {1, 2, 3, 6, 7, 16, 33, 70}, {{1, 1}, {3, -1}},
      {-0.7071067811865476, 1.4142135623730951}, false, scaled_model,
      scaled_layout);
}

// The AVX-512 tables' U and L kernels (their own wider passes, or HASWELL's
// code built again with the AVX-512 flags) keep the same order.
TEST(CplxSymv, Avx512TablesDoubleUAndLFollowTheScaledOrderBitForBit) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  std::vector<symv_form_z> scaled;
  for (const auto& f : kSymForms)
    if (f.k != kind::herm_rev) scaled.push_back(f);
  for (const auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    symmetric_cases<double>({table}, scaled, {1, 3, 7, 12, 33, 70}, {{1, 1}, {2, -3}},
                            {0.6180339887498949, -1.7320508075688772}, false, scaled_model,
                            scaled_layout);
  }
}
