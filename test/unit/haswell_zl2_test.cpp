// Double-complex Level-2 kernels of the HASWELL set, and the same lines in
// the ZEN table: the eight gemv forms and the symmetric/Hermitian U and L
// kernels bit for bit against scalar models of their order of operations
// (row blocks of 1024, the column groups of the helpers, the lanes of the
// row forms, the scaled x and the column pairs of the symmetric kernels);
// the conjugated Hermitian V and M kernels and all symmetric kernels over
// column ranges against a naive product on integer-valued data; the rank-1
// updates against the per-column axpy they are made of. Canaries around
// every vector, the matrix and the work buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "unit/haswell_zl_support.h"

using namespace dl;
using tesmira::target_table;

namespace {

// A column-major complex matrix rows x cols with leading dimension lda;
// the rows beyond `rows` and the padding are canaries.
struct cmat {
  // The stride lda counts complex elements, while v counts doubles, two to an element. The member
  // order matters little here, but the size does: four canary doubles stand before the matrix and
  // four after it, and the maximum with 1 keeps room for one element when there are no columns.
  i64 rows, cols, lda;
  std::vector<double> v;
  cmat(i64 r, i64 c, i64 l) : rows(r), cols(c), lda(l), v(2 * std::max<i64>(l * c, 1) + 8, kCanary) {
    // Only the rows x cols elements are zeroed, so the padding between row r and the next column
    // keeps its canary.
    for (i64 j = 0; j < c; ++j)
      for (i64 i = 0; i < r; ++i) re(i, j) = im(i, j) = 0.0;
  }
  double* ptr() { return v.data() + 4; }
  // With lda 5, element (1, 2) starts 2 * (1 + 10) = 22 doubles past ptr(), real part first.
  double* at(i64 i, i64 j) { return ptr() + 2 * (i + j * lda); }
  double& re(i64 i, i64 j) { return at(i, j)[0]; }
  double& im(i64 i, i64 j) { return at(i, j)[1]; }
};

// Whole-number data keeps sums and products exact in double, so a model may add in another order
// than the kernel and still agree. The other mode makes roundings visible and suits only a model
// with the kernel's own order.
void fill(zvec& v, rng& r, bool integers = false) {
  for (i64 i = 0; i < v.n(); ++i) {
    v.re(i) = integers ? double(r.below(7) - 3) : r.value();
    v.im(i) = integers ? double(r.below(7) - 3) : r.value();
  }
}
// The loop stops at a.rows, not lda, so a later comparison can still find writes into the padding.
void fill(cmat& a, rng& r, bool integers = false) {
  for (i64 j = 0; j < a.cols; ++j)
    for (i64 i = 0; i < a.rows; ++i) {
      a.re(i, j) = integers ? double(r.below(7) - 3) : r.value();
      a.im(i, j) = integers ? double(r.below(7) - 3) : r.value();
    }
}

::testing::AssertionResult same_values(zvec& got, zvec& want) {
  // The canaries are looked at first, so a write between or around the elements is reported as
  // that and not as a wrong value.
  const auto g = got.values(), w = want.values();
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "canary overwritten";
  return same_vec(g.data(), w.data(), i64(g.size()));
}

struct cplx {
  double re, im;
};
// op(a)*x and alpha*s (or alpha*conj(s)), products rounded.
cplx product(bool conj_a, cplx a, cplx x) {
  // For a = 1+2i and x = 3+4i the conjugated product is (3+8, 4-6) = 11-2i, and the plain one
  // (3-8, 4+6) = -5+10i.
  if (conj_a) return {a.re * x.re + a.im * x.im, a.re * x.im - a.im * x.re};
  return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re};
}
// The two products of a part are combined before y is added, so y takes part in one addition per
// call. Folding y into the products would round differently and break the bit comparison. For
// alpha = 2+i and s = 3+4i the conjugated form adds (6+4, 3-8) = 10-5i.
void add_scaled(bool conj_s, cplx alpha, cplx s, double& yr, double& yi) {
  if (conj_s) {
    yr = yr + (alpha.re * s.re + alpha.im * s.im);
    yi = yi + (alpha.im * s.re - alpha.re * s.im);
  } else {
    yr = yr + (alpha.re * s.re - alpha.im * s.im);
    yi = yi + (alpha.re * s.im + alpha.im * s.re);
  }
}

const target_table* const kTables[] = {&kolvane_HASWELL, &kolvane_ZEN};

// Points `kolvane` at a table for the scope (kernels that call other slots
// reach the table under test).
struct table_scope {
  // The old pointer is stored before the constructor body replaces it. A failing ASSERT returns
  // from the function, and the destructor still restores the pointer, so later tests don't inherit
  // this table.
  target_table* saved;
  explicit table_scope(const target_table* t) : saved(kolvane) {
    kolvane = const_cast<target_table*>(t);
  }
  ~table_scope() { kolvane = saved; }
};

// ---- gemv model ------------------------------------------------------------

struct gemv_form {
  // The slot is a pointer to member, so one row of the list serves both tables through
  // table->*slot. The flag trans picks the model and swaps the lengths of x and y; conj_a
  // conjugates matrix entries, and conj_s the finished sum before alpha is applied.
  const char* name;
  tesmira::tf_cgemv<double>* target_table::*slot;
  bool trans, conj_a, conj_s;
};
// Conjugating both the entries and the sum amounts to conjugating x alone, since conj(conj(A)*x) =
// A*conj(x). That is what "o" and "u" compute, while conj_s alone, in "s" and "d", gives
// conj(A)*conj(x).
const gemv_form kForms[] = {
    {"n", &target_table::zgemv_n, false, false, false},
    {"r", &target_table::zgemv_r, false, true, false},
    {"o", &target_table::zgemv_o, false, true, true},
    {"s", &target_table::zgemv_s, false, false, true},
    {"t", &target_table::zgemv_t, true, false, false},
    {"c", &target_table::zgemv_c, true, true, false},
    {"u", &target_table::zgemv_u, true, true, true},
    {"d", &target_table::zgemv_d, true, false, true},
};

// The column groups of one helper pass: groups of 4, then (unit x only) a
// pair, then singles.
std::vector<std::pair<i64, i64>> column_groups(i64 n, bool pair) {
  // Seven columns split into {0,4}, {4,2}, {6,1} with the pair, and into {0,4}, {4,1}, {5,1},
  // {6,1} without it. The split shows in the result, because products are fused within a group but
  // groups are added with a rounding of their own.
  std::vector<std::pair<i64, i64>> g;
  i64 j = 0;
  for (; j + 4 <= n; j += 4) g.push_back({j, 4});
  if (pair && n - j >= 2) g.push_back({j, 2}), j += 2;
  for (; j < n; ++j) g.push_back({j, 1});
  return g;
}

void gemv_n_model(const gemv_form& f, i64 m, i64 n, cplx alpha, cmat& A, zvec& x, zvec& y) {
  // Rows below m4, the largest multiple of 4 within m, follow the fused column groups; the up to
  // three rows after it use plain products. For m = 11 that is rows 0 to 7 and rows 8 to 10.
  const i64 m4 = m & ~i64(3);
  const auto groups = column_groups(n, x.inc() == 1);
  for (i64 i = 0; i < m4; ++i) {
    // A row's sum runs over all column groups before alpha touches it. Rows don't influence each
    // other here, so the split into row blocks needs no trace in this model.
    cplx acc{0.0, 0.0};
    for (auto [j0, w] : groups) {
      cplx R{0, 0}, I{0, 0};
      for (i64 k = 0; k < w; ++k) {
        const double ar = A.re(i, j0 + k), ai = A.im(i, j0 + k);
        const double xr = x.re(j0 + k), xi = x.im(j0 + k);
        if (k == 0) {
          R = {xr * ar, xr * ai};
          I = {xi * ar, xi * ai};
        } else {
          R = {std::fma(xr, ar, R.re), std::fma(xr, ai, R.im)};
          I = {std::fma(xi, ar, I.re), std::fma(xi, ai, I.im)};
        }
      }
      const cplx p = f.conj_a ? cplx{R.re + I.im, I.re - R.im} : cplx{R.re - I.im, R.im + I.re};
      acc = {acc.re + p.re, acc.im + p.im};
    }
    add_scaled(f.conj_s, alpha, acc, y.re(i), y.im(i));
  }
  for (i64 i = m4; i < m; ++i) {
    cplx t{0.0, 0.0};
    for (i64 j = 0; j < n; ++j) {
      const cplx p = product(f.conj_a, {A.re(i, j), A.im(i, j)}, {x.re(j), x.im(j)});
      t = {t.re + p.re, t.im + p.im};
    }
    add_scaled(f.conj_s, alpha, t, y.re(i), y.im(i));
  }
}

void gemv_t_model(const gemv_form& f, i64 m, i64 n, cplx alpha, cmat& A, zvec& x, zvec& y) {
  const i64 m4 = m & ~i64(3);
  // Each block of up to 1024 rows adds its own scaled sum to y. With m = 2051 a column gets three
  // additions: two full blocks and the three tail rows. Summing the whole column first would round
  // differently.
  for (i64 r0 = 0; r0 < m4; r0 += 1024) {
    const i64 rows = std::min<i64>(1024, m4 - r0);
    for (i64 j = 0; j < n; ++j) {
      // Lane l of the accumulators takes the block's rows of parity l.
      cplx P[2] = {}, Q[2] = {};
      for (i64 i = r0; i < r0 + rows; ++i) {
        const int l = int((i - r0) & 1);
        const double ar = A.re(i, j), ai = A.im(i, j), xr = x.re(i), xi = x.im(i);
        P[l] = {std::fma(xr, ar, P[l].re), std::fma(xr, ai, P[l].im)};
        Q[l] = {std::fma(xi, ar, Q[l].re), std::fma(xi, ai, Q[l].im)};
      }
      // Each lane joins its P and Q before the two lanes are added; adding the lanes first would
      // change the roundings.
      cplx c[2];
      for (int l = 0; l < 2; ++l)
        c[l] = f.conj_a ? cplx{P[l].re + Q[l].im, Q[l].re - P[l].im}
                        : cplx{P[l].re - Q[l].im, P[l].im + Q[l].re};
      const cplx s{c[0].re + c[1].re, c[0].im + c[1].im};
      if (y.inc() == 1) {
        add_scaled(f.conj_s, alpha, s, y.re(j), y.im(j));
      } else {
        // For a strided y the scaled sum passes through +0.0 before it is added. This leaves
        // values alone but turns a negative zero into a positive one, which a bit comparison can
        // see when y itself is -0.0.
        double pr = 0.0, pi = 0.0;
        add_scaled(f.conj_s, alpha, s, pr, pi);
        y.re(j) = y.re(j) + pr;
        y.im(j) = y.im(j) + pi;
      }
    }
  }
  // Without tail rows this return is needed, because the code below reads row m4 unconditionally
  // to start its sum.
  if (m4 == m) return;
  for (i64 j = 0; j < n; ++j) {
    cplx t = product(f.conj_a, {A.re(m4, j), A.im(m4, j)}, {x.re(m4), x.im(m4)});
    for (i64 i = m4 + 1; i < m; ++i) {
      const cplx p = product(f.conj_a, {A.re(i, j), A.im(i, j)}, {x.re(i), x.im(i)});
      t = {t.re + p.re, t.im + p.im};
    }
    add_scaled(f.conj_s, alpha, t, y.re(j), y.im(j));
  }
}

}  // namespace

// The kernel runs first on y and the model then on a copy taken beforehand. The model reads the
// same A and x, which the checks afterwards show to be unchanged.
TEST(HaswellZL2, GemvFormsFollowTheirOrderBitForBit) {
  const std::pair<i64, i64> shapes[] = {{0, 3}, {3, 0}, {1, 1}, {2, 7}, {3, 5}, {4, 1},
                                        {5, 2}, {8, 3}, {11, 6}, {1024, 5}, {1027, 7},
                                        {2051, 9}, {12, 13}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 1}, {1, -2}, {-1, 3}};
  const cplx alpha{0.8660254037844386, -1.25};
  // The fixed seed makes the data repeatable, but the draws run on through the loops, so adding or
  // reordering a case changes the data of those after it.
  rng r(23);
  for (const auto* table : kTables)
    for (const auto& f : kForms)
      for (auto [m, n] : shapes)
        for (auto [ix, iy] : incs) {
          SCOPED_TRACE(testing::Message() << (table == &kolvane_ZEN ? "ZEN " : "HASWELL ")
                                          << f.name << " m " << m << " n " << n << " incs " << ix
                                          << "," << iy);
          const i64 lx = f.trans ? m : n, ly = f.trans ? n : m;
          cmat A(m, n, m + 3);
          fill(A, r);
          zvec x(lx, ix), y(ly, iy), want(ly, iy);
          fill(x, r);
          fill(y, r);
          for (i64 i = 0; i < ly; ++i) want.re(i) = y.re(i), want.im(i) = y.im(i);
          const i64 m4 = m & ~i64(3);
          // The work buffer may be used for one block of x or y at most, two doubles per row. For
          // m = 11 that is 16 doubles, followed by 8 canaries.
          const i64 used = std::min<i64>(m4, 1024);
          std::vector<double> buffer(2 * used + 8, kCanary);
          const auto a_before = A.v;
          EXPECT_EQ((table->*f.slot)(m, n, 0, alpha.re, alpha.im, A.ptr(), A.lda, x.ptr(), ix,
                                     y.ptr(), iy, buffer.data()),
                    0);
          (f.trans ? gemv_t_model : gemv_n_model)(f, m, n, alpha, A, x, want);
          ASSERT_TRUE(same_values(y, want));
          ASSERT_TRUE(x.canaries_intact());
          // Comparing bits over the whole store covers padding and canaries too, and tells -0.0
          // from +0.0.
          ASSERT_TRUE(std::equal(A.v.begin(), A.v.end(), a_before.begin(),
                                 [](double p, double q) { return bits(p) == bits(q); }));
          for (i64 k = 2 * used; k < i64(buffer.size()); ++k)
            ASSERT_EQ(bits(buffer[k]), bits(kCanary)) << "buffer beyond its size";
          // With fewer than four rows there is no block to gather, and a transposed form with
          // contiguous x can read it in place, so here the buffer must stay wholly untouched.
          if (m < 4 || (f.trans && ix == 1))
            for (double b : buffer) ASSERT_EQ(bits(b), bits(kCanary)) << "buffer touched";
        }
}

// Zero times NaN is NaN, so a kernel that returned early for alpha 0 would fail here.
TEST(HaswellZL2, GemvZeroAlphaStillCarriesNaN) {
  for (const auto& f : kForms) {
    SCOPED_TRACE(f.name);
    cmat A(6, 5, 6);
    A.re(1, 2) = kNaN;  // a block row
    A.im(5, 3) = kNaN;  // a tail row
    zvec x(f.trans ? 6 : 5, 1), y(f.trans ? 5 : 6, 1);
    std::vector<double> buffer(64);
    (hw().*f.slot)(6, 5, 0, 0.0, 0.0, A.ptr(), 6, x.ptr(), 1, y.ptr(), 1, buffer.data());
    for (i64 k = 0; k < y.n(); ++k) {
      // With six rows, rows 0 to 3 form the block and 4 and 5 the tail. The NaNs at (1, 2) and (5,
      // 3) reach outputs 1 and 5 when y runs over rows, and outputs 2 and 3 when it runs over
      // columns.
      const bool hit = f.trans ? (k == 2 || k == 3) : (k == 1 || k == 5);
      EXPECT_EQ(std::isnan(y.re(k)), hit) << k;
    }
  }
}

namespace {

// ---- symmetric and Hermitian -----------------------------------------------

enum class kind { sym, herm, herm_rev };
struct symv_form {
  const char* name;
  tesmira::tf_csymv<double>* target_table::*slot;
  bool upper;
  // Decides where the conjugate goes: sym uses the stored entry unchanged on both sides, herm
  // conjugates it at the mirrored place, and herm_rev conjugates it at the stored place and leaves
  // the mirror plain.
  kind k;
};
const symv_form kSymForms[] = {
    {"zsymv_U", &target_table::zsymv_U, true, kind::sym},
    {"zsymv_L", &target_table::zsymv_L, false, kind::sym},
    {"zhemv_U", &target_table::zhemv_U, true, kind::herm},
    {"zhemv_L", &target_table::zhemv_L, false, kind::herm},
    {"zhemv_V", &target_table::zhemv_V, true, kind::herm_rev},
    {"zhemv_M", &target_table::zhemv_M, false, kind::herm_rev},
};

// The stored triangle of an m x m matrix with NaN in the other triangle
// (and in the imaginary part of a Hermitian diagonal).
cmat stored(const symv_form& f, i64 m, rng& r, bool integers) {
  // The NaNs turn a read of the wrong triangle into a NaN in y, which the comparison with the
  // model then reports.
  cmat A(m, m, m + 2);
  for (i64 j = 0; j < m; ++j)
    for (i64 i = 0; i < m; ++i) {
      const bool in = f.upper ? i <= j : i >= j;
      A.re(i, j) = in ? (integers ? double(r.below(7) - 3) : r.value()) : kNaN;
      A.im(i, j) = in ? (integers ? double(r.below(7) - 3) : r.value()) : kNaN;
      // A Hermitian diagonal counts as real, so its stored imaginary part must be ignored and not
      // multiplied by zero, which would still give NaN.
      if (i == j && f.k != kind::sym) A.im(i, j) = kNaN;
    }
  return A;
}

// The column range's contributions, exactly (integer data): M(i, j) from
// the stored entry and its mirror, by kind.
void range_product(const symv_form& f, i64 m, i64 offset, cplx alpha, cmat& A, zvec& x,
                   zvec& y) {
  // Upper forms take the last offset columns, lower forms the first. For m = 10 and offset 6 these
  // are columns 4 to 9 and 0 to 5.
  const i64 j0 = f.upper ? m - offset : 0, j1 = f.upper ? m : offset;
  auto add = [&](i64 row, cplx a, i64 col) {
    const cplx ax = product(false, a, {x.re(col), x.im(col)});
    const cplx t = product(false, alpha, ax);
    y.re(row) += t.re;
    y.im(row) += t.im;
  };
  for (i64 j = j0; j < j1; ++j)
    for (i64 i = 0; i < m; ++i) {
      if (f.upper ? i > j : i < j) continue;
      const cplx s{A.re(i, j), A.im(i, j)}, cs{s.re, -s.im};
      // The diagonal has no mirror and is added once. For the Hermitian kinds its imaginary part
      // is replaced by 0.0, since the stored one is NaN.
      if (i == j) {
        add(j, f.k == kind::sym ? s : cplx{s.re, 0.0}, j);
        continue;
      }
      add(i, f.k == kind::herm_rev ? cs : s, j);
      add(j, f.k == kind::herm ? cs : s, i);
    }
}

// The model of the U/L kernels: p = alpha*x beside q = i*p; a*p as ar*p +
// ai*q (conj: - ai*q), each product rounded and added on its own.
struct pq_model {
  // Both vectors cover all m elements, not just the column range, because mirrored products use x
  // at rows outside it.
  std::vector<cplx> p, q;
  pq_model(i64 m, cplx alpha, zvec& x) {
    for (i64 k = 0; k < m; ++k) {
      const double xr = x.re(k), xi = x.im(k);
      const cplx pk{xr * alpha.re - xi * alpha.im, xr * alpha.im + xi * alpha.re};
      p.push_back(pk);
      // For p = 1+2i, q is -2+i. With a = 3+4i, 3*p + 4*q = (3-8, 6+4) = -5+10i, which is a*p.
      q.push_back({-pk.im, pk.re});
    }
  }
  // acc += op(a)*p(k) (real_only: the real part of a alone).
  void madd(cplx& acc, cplx a, i64 k, bool conj, bool real_only = false) const {
    // The real part's product goes into acc before the imaginary part's, each with its own
    // addition. The early return keeps a NaN in the diagonal's imaginary part out of the sum.
    acc = {acc.re + a.re * p[k].re, acc.im + a.re * p[k].im};
    if (real_only) return;
    const cplx t{a.im * q[k].re, a.im * q[k].im};
    acc = conj ? cplx{acc.re - t.re, acc.im - t.im} : cplx{acc.re + t.re, acc.im + t.im};
  }
};

// Fits only the sym and herm kinds: herm_rev would be treated as sym here, so callers must leave
// it out. Alpha is already inside P, hence y takes the sums without further scaling.
void scaled_model(const symv_form& f, i64 m, i64 offset, cplx alpha, cmat& A, zvec& x,
                  zvec& y) {
  const pq_model P(m, alpha, x);
  const bool herm = f.k == kind::herm;
  auto a = [&](i64 i, i64 j) { return cplx{A.re(i, j), A.im(i, j)}; };
  // One pass over the rows serves both halves of the matrix: y(i) gains the stored entries of w
  // columns, and t[c] gathers their mirrors from p(i). Each y(i) takes its columns one after
  // another, so the width w sets the order of additions.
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
    // Columns go in pairs from the start of the range, and an odd one is left for the end. With m
    // = 7 and offset 7 the pairs start at 0, 2 and 4, and column 6 goes alone.
    i64 j = m - offset;
    for (; j + 2 <= m; j += 2) {
      cplx t[2] = {};
      // The rows above the pair enter t before the 2 x 2 diagonal block does. The lower form does
      // it the other way round, and swapping either order would change the roundings.
      rows(0, j, j, 2, t);
      P.madd(t[0], a(j, j), j, false, herm);
      P.madd(t[0], a(j, j + 1), j + 1, false);
      // Entry (j, j+1) is stored once but used twice: plain for row j just above, and here as the
      // mirror for row j+1, conjugated when Hermitian.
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
      // Below the diagonal the roles turn: entry (j+1, j) is the mirror for row j, so the
      // conjugate falls here and not on the next line.
      P.madd(t[0], a(j + 1, j), j + 1, herm);
      P.madd(t[1], a(j + 1, j), j, false);
      P.madd(t[1], a(j + 1, j + 1), j + 1, false, herm);
      // The rows run to m, not to offset, since the columns of the range reach down to the
      // matrix's last row.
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

// The offsets the callers pass: the whole matrix, and ranges cut at
// multiples of 4 (the last one ending at the matrix's end).
std::vector<i64> offsets_of(const symv_form& f, i64 m) {
  // Offset 0 is an empty range that must leave y as it was. For m = 10 the cuts at 4 and 8 become
  // offsets 6 and 2 for upper forms, 4 and 8 for lower ones.
  std::vector<i64> o = {m, 0};
  for (i64 k = 4; k < m; k += 4) o.push_back(f.upper ? m - k : k);
  return o;
}

// A work buffer of the largest layout (either design) with canaries after it,
// on a 16-byte boundary.
struct work {
  std::vector<double> store;
  i64 doubles;
  explicit work(i64 m) : doubles((4 * 4096 + 48 * m + 1024 + 16384) / 8) {
    // The 16 extra doubles leave room for the shift that ptr() makes to reach its boundary.
    store.assign(doubles + 16, kCanary);
  }
  double* ptr() {
    auto p = reinterpret_cast<std::uintptr_t>(store.data());
    return reinterpret_cast<double*>((p + 15) & ~std::uintptr_t(15));
  }
};

}  // namespace

namespace {

// Every table, form (less the conjugated Hermitian ones when `scaled_only`),
// size, caller offset and increment pair: the kernel's y against
// model(form, m, offset, alpha, A, x, y) on a copy; the U/L kernels write
// nothing beyond their buffer layout.
template <class Model>
void symmetric_cases(std::initializer_list<i64> sizes,
                     std::initializer_list<std::pair<i64, i64>> incs, cplx alpha,
                     bool integers, bool scaled_only, Model model) {
  rng r(integers ? 7 : 11);
  for (const auto* table : kTables) {
    // The scope spans the whole pass over one table, so slots called from inside a kernel come
    // from the table named in the trace.
    table_scope scope(table);
    for (const auto& f : kSymForms) {
      if (scaled_only && f.k == kind::herm_rev) continue;
      for (i64 m : sizes)
        for (i64 offset : offsets_of(f, m))
          for (auto [ix, iy] : incs) {
            SCOPED_TRACE(testing::Message() << (table == &kolvane_ZEN ? "ZEN " : "HASWELL ")
                                            << f.name << " m " << m << " offset " << offset
                                            << " incs " << ix << "," << iy);
            cmat A = stored(f, m, r, integers);
            zvec x(m, ix), y(m, iy), want(m, iy);
            fill(x, r, integers);
            fill(y, r, integers);
            for (i64 i = 0; i < m; ++i) want.re(i) = y.re(i), want.im(i) = y.im(i);
            work w(m);
            (table->*f.slot)(m, offset, alpha.re, alpha.im, A.ptr(), A.lda, x.ptr(), ix, y.ptr(),
                             iy, w.ptr());
            model(f, m, offset, alpha, A, x, want);
            ASSERT_TRUE(same_values(y, want));
            ASSERT_TRUE(x.canaries_intact());
            // The U and L kernels may write the first 6m + 66 doubles, 126 for m = 10; from there
            // on the canaries must stand. The herm_rev kernels are exempt from this bound.
            if (f.k != kind::herm_rev)
              for (i64 k = (48 * m + 512) / 8 + 2; k < w.doubles; ++k)
                ASSERT_EQ(bits(w.ptr()[k]), bits(kCanary)) << "buffer beyond its layout";
          }
    }
  }
}

}  // namespace

// Integer data and an integer alpha keep the sums exact, so the naive product can be compared bit
// for bit although it adds in another order.
TEST(HaswellZL2, SymmetricAndHermitianRangesAddTheirEntriesAndMirrors) {
  symmetric_cases({1, 2, 3, 4, 5, 8, 9, 10, 17}, {{1, 1}, {2, 1}, {1, -2}, {-3, 2}},
                  {2.0, -1.0}, true, false, range_product);
}

TEST(HaswellZL2, SymmetricUAndLFollowTheScaledOrderBitForBit) {
  symmetric_cases({1, 2, 3, 6, 7, 16, 33}, {{1, 1}, {3, -1}},
                  {-0.7071067811865476, 1.4142135623730951}, false, true, scaled_model);
}

TEST(HaswellZL2, RankOneFormsAreTheirPerColumnAxpy) {
  struct form {
    const char* name;
    tesmira::tf_cger<double>* target_table::*slot;
    tesmira::tf_cl1<double>* target_table::*axpy;
    bool conj_x, conj_y;
  };
  const form forms[] = {
      {"u", &target_table::zgeru_k, &target_table::zaxpy_k, false, false},
      {"c", &target_table::zgerc_k, &target_table::zaxpy_k, false, true},
      {"v", &target_table::zgerv_k, &target_table::zaxpyc_k, true, false},
      {"d", &target_table::zgerd_k, &target_table::zaxpyc_k, true, true},
  };
  const std::pair<i64, i64> shapes[] = {{0, 2}, {1, 1}, {5, 0}, {5, 3}, {17, 4}, {33, 2}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 3}, {-1, -2}};
  const cplx alpha{1.25, -0.375};
  rng r(5);
  for (const auto* table : kTables) {
    table_scope scope(table);
    for (const auto& f : forms)
      for (auto [m, n] : shapes)
        for (auto [ix, iy] : incs)
          for (bool integers : {false, true}) {
            SCOPED_TRACE(testing::Message() << (table == &kolvane_ZEN ? "ZEN " : "HASWELL ")
                                            << f.name << " m " << m << " n " << n << " incs "
                                            << ix << "," << iy);
            cmat A(m, n, m + 1), W(m, n, m + 1);
            fill(A, r, integers);
            // Copying the whole store gives W the same canaries as A, so the later comparison also
            // finds writes into padding.
            W.v = A.v;
            zvec x(m, ix), y(n, iy);
            fill(x, r, integers);
            fill(y, r, integers);
            std::vector<double> buffer(2 * m + 4, kCanary);
            (table->*f.slot)(m, n, 0, alpha.re, alpha.im, x.ptr(), ix, y.ptr(), iy, A.ptr(),
                             A.lda, buffer.data());
            // The model: contiguous x, t = alpha*y_j or alpha*conj(y_j).
            std::vector<double> xc = x.values();
            for (i64 j = 0; j < n; ++j) {
              const double yr = y.re(j), yi = y.im(j);
              // Conjugating y happens in this scalar, while conjugating x is left to the axpy slot
              // the form names. Hence t is alpha*y_j or alpha*conj(y_j), and four forms need only
              // two axpy kernels.
              const double tr = f.conj_y ? yr * alpha.re + yi * alpha.im : yr * alpha.re - yi * alpha.im;
              const double ti = f.conj_y ? yr * alpha.im - yi * alpha.re : yi * alpha.re + yr * alpha.im;
              (table->*f.axpy)(m, 0, 0, tr, ti, xc.data(), 1, W.at(0, j), 1, nullptr, 0, nullptr);
            }
            ASSERT_TRUE(same_vec(A.v.data(), W.v.data(), i64(A.v.size())));
            // The axpy comparison can't notice a conjugation that kernel and axpy get wrong
            // together, so the last element is also worked out directly from x, y and alpha.
            if (integers && m > 0 && n > 0) {
              // The forms conjugate what their names say.
              cmat B(m, n, m + 1);
              fill(B, r, true);
              const auto before = B.v;
              (table->*f.slot)(m, n, 0, alpha.re, alpha.im, x.ptr(), ix, y.ptr(), iy, B.ptr(),
                               B.lda, buffer.data());
              const i64 i = m - 1, j = n - 1;
              const cplx xi{x.re(i), f.conj_x ? -x.im(i) : x.im(i)};
              const cplx yj{y.re(j), f.conj_y ? -y.im(j) : y.im(j)};
              const cplx t = product(false, alpha, product(false, xi, yj));
              // Skips the four leading canaries as ptr() does, to reach the element's value from
              // before the update.
              const double* b0 = before.data() + 4 + 2 * (i + j * B.lda);
              // Plain equality holds because the data are integers and alpha's parts are multiples
              // of 1/8, so nothing is rounded.
              EXPECT_EQ(B.re(i, j), b0[0] + t.re);
              EXPECT_EQ(B.im(i, j), b0[1] + t.im);
            }
            // A contiguous x needs no copy, so the buffer must be untouched; for other strides it
            // may hold the m elements of x and no more.
            if (ix == 1)
              for (double b : buffer) ASSERT_EQ(bits(b), bits(kCanary)) << "buffer touched";
            for (i64 k = 2 * m; k < i64(buffer.size()); ++k)
              ASSERT_EQ(bits(buffer[k]), bits(kCanary)) << "buffer beyond m";
          }
  }
}
