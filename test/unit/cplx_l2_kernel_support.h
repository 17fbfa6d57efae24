// Helpers of the complex Level-2 kernel tests of both widths: a column-major
// complex matrix with canaries, scalar models of the gemv forms (row blocks
// of NB, the column groups of the helpers, the lanes of the row forms), the
// exact product of a symmetric or Hermitian column range on integer data,
// and the work buffer of the symmetric kernels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/kernel_cplx_vectors.h"
#include "unit/table_rows.h"

namespace dl {

// A column-major complex matrix rows x cols with leading dimension lda;
// the rows beyond `rows` and the padding are canaries.
template <class T> struct cmat_t {
  i64 rows, cols, lda;
  std::vector<T> v;
  cmat_t(i64 r, i64 c, i64 l)
      : rows(r), cols(c), lda(l), v(2 * std::max<i64>(l * c, 1) + 8, canary_value<T>()) {
    for (i64 j = 0; j < c; ++j)
      for (i64 i = 0; i < r; ++i) re(i, j) = im(i, j) = T(0);
  }
  T* ptr() { return v.data() + 4; }
  T* at(i64 i, i64 j) { return ptr() + 2 * (i + j * lda); }
  T& re(i64 i, i64 j) { return at(i, j)[0]; }
  T& im(i64 i, i64 j) { return at(i, j)[1]; }
};

template <class T> T random_entry(rng& r, bool integers) {
  return integers ? T(r.below(7) - 3) : random_value<T>(r);
}
template <class T> void fill(cplx_vec<T>& v, rng& r, bool integers = false) {
  for (i64 i = 0; i < v.n(); ++i) {
    v.re(i) = random_entry<T>(r, integers);
    v.im(i) = random_entry<T>(r, integers);
  }
}
template <class T> void fill(cmat_t<T>& a, rng& r, bool integers = false) {
  for (i64 j = 0; j < a.cols; ++j)
    for (i64 i = 0; i < a.rows; ++i) {
      a.re(i, j) = random_entry<T>(r, integers);
      a.im(i, j) = random_entry<T>(r, integers);
    }
}

template <class T> struct cplx_t {
  T re, im;
};
// op(a)*x and y += alpha*s (or alpha*conj(s)), products rounded.
template <class T> cplx_t<T> product(bool conj_a, cplx_t<T> a, cplx_t<T> x) {
  if (conj_a) return {a.re * x.re + a.im * x.im, a.re * x.im - a.im * x.re};
  return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re};
}
template <class T> void add_scaled(bool conj_s, cplx_t<T> alpha, cplx_t<T> s, T& yr, T& yi) {
  if (conj_s) {
    yr = yr + (alpha.re * s.re + alpha.im * s.im);
    yi = yi + (alpha.im * s.re - alpha.re * s.im);
  } else {
    yr = yr + (alpha.re * s.re - alpha.im * s.im);
    yi = yi + (alpha.re * s.im + alpha.im * s.re);
  }
}

// The name of a table the tests run.
inline const char* table_name(const tesmira::target_table* t) {
  return t == &kolvane_ZEN           ? "ZEN"
         : t == &kolvane_SANDYBRIDGE ? "SANDYBRIDGE"
         : t == &kolvane_PRESCOTT    ? "PRESCOTT"
                                     : "HASWELL";
}

using table_rows::table_runs_here;

// Points `kolvane` at a table for the scope (kernels that call other slots
// reach the table under test).
struct table_scope {
  tesmira::target_table* saved;
  explicit table_scope(const tesmira::target_table* t) : saved(kolvane) {
    kolvane = const_cast<tesmira::target_table*>(t);
  }
  ~table_scope() { kolvane = saved; }
};

// ---- gemv models -----------------------------------------------------------

template <class T> struct gemv_form {
  const char* name;
  tesmira::tf_cgemv<T>* tesmira::target_table::*slot;
  bool trans, conj_a, conj_s;
};
// The eight forms of prefix p: n r o s (column forms), t c u d (row forms).
#define TESMIRA_TEST_GEMV_FORMS(p)                                       \
  {"n", &tesmira::target_table::p##gemv_n, false, false, false},         \
      {"r", &tesmira::target_table::p##gemv_r, false, true, false},      \
      {"o", &tesmira::target_table::p##gemv_o, false, true, true},       \
      {"s", &tesmira::target_table::p##gemv_s, false, false, true},      \
      {"t", &tesmira::target_table::p##gemv_t, true, false, false},      \
      {"c", &tesmira::target_table::p##gemv_c, true, true, false},       \
      {"u", &tesmira::target_table::p##gemv_u, true, true, true},        \
      {"d", &tesmira::target_table::p##gemv_d, true, false, true}

// The column groups of one helper pass: groups of 4, then (unit x only) a
// pair, then singles.
inline std::vector<std::pair<i64, i64>> column_groups(i64 n, bool pair) {
  std::vector<std::pair<i64, i64>> g;
  i64 j = 0;
  for (; j + 4 <= n; j += 4) g.push_back({j, 4});
  if (pair && n - j >= 2) g.push_back({j, 2}), j += 2;
  for (; j < n; ++j) g.push_back({j, 1});
  return g;
}

template <class T>
void gemv_n_model(const gemv_form<T>& f, i64 m, i64 n, cplx_t<T> alpha, cmat_t<T>& A,
                  cplx_vec<T>& x, cplx_vec<T>& y, bool fused = true) {
  using cmodel::madd;
  using C = cplx_t<T>;
  const i64 m4 = m & ~i64(3);
  const auto groups = column_groups(n, x.inc() == 1);
  for (i64 i = 0; i < m4; ++i) {
    C acc{0, 0};
    for (auto [j0, w] : groups) {
      C R{0, 0}, I{0, 0};
      for (i64 k = 0; k < w; ++k) {
        const T ar = A.re(i, j0 + k), ai = A.im(i, j0 + k);
        const T xr = x.re(j0 + k), xi = x.im(j0 + k);
        if (k == 0) {
          R = {xr * ar, xr * ai};
          I = {xi * ar, xi * ai};
        } else {
          R = {madd(fused, xr, ar, R.re), madd(fused, xr, ai, R.im)};
          I = {madd(fused, xi, ar, I.re), madd(fused, xi, ai, I.im)};
        }
      }
      const C p = f.conj_a ? C{R.re + I.im, I.re - R.im} : C{R.re - I.im, R.im + I.re};
      acc = {acc.re + p.re, acc.im + p.im};
    }
    add_scaled(f.conj_s, alpha, acc, y.re(i), y.im(i));
  }
  for (i64 i = m4; i < m; ++i) {
    C t{0, 0};
    for (i64 j = 0; j < n; ++j) {
      const C p = product(f.conj_a, C{A.re(i, j), A.im(i, j)}, C{x.re(j), x.im(j)});
      t = {t.re + p.re, t.im + p.im};
    }
    add_scaled(f.conj_s, alpha, t, y.re(i), y.im(i));
  }
}

// Row forms: per block of NB rows and column, L complex lanes (by default
// 16 / sizeof(T), those of a 256-bit register; lane l takes the block's rows
// l, l + L, ...), summed halves first.
template <class T>
void gemv_t_model(const gemv_form<T>& f, i64 m, i64 n, cplx_t<T> alpha, cmat_t<T>& A,
                  cplx_vec<T>& x, cplx_vec<T>& y, i64 NB, bool fused = true,
                  int L = 16 / int(sizeof(T))) {
  using C = cplx_t<T>;
  using cmodel::madd;
  const i64 m4 = m & ~i64(3);
  for (i64 r0 = 0; r0 < m4; r0 += NB) {
    const i64 rows = std::min<i64>(NB, m4 - r0);
    for (i64 j = 0; j < n; ++j) {
      std::vector<C> P(L, C{0, 0}), Q(L, C{0, 0}), c(L);
      for (i64 i = r0; i < r0 + rows; ++i) {
        const int l = int((i - r0) % L);
        const T ar = A.re(i, j), ai = A.im(i, j), xr = x.re(i), xi = x.im(i);
        P[l] = {madd(fused, xr, ar, P[l].re), madd(fused, xr, ai, P[l].im)};
        Q[l] = {madd(fused, xi, ar, Q[l].re), madd(fused, xi, ai, Q[l].im)};
      }
      for (int l = 0; l < L; ++l)
        c[l] = f.conj_a ? C{P[l].re + Q[l].im, Q[l].re - P[l].im}
                        : C{P[l].re - Q[l].im, P[l].im + Q[l].re};
      for (int w = L / 2; w >= 1; w /= 2)
        for (int l = 0; l < w; ++l) c[l] = {c[l].re + c[l + w].re, c[l].im + c[l + w].im};
      if (y.inc() == 1) {
        add_scaled(f.conj_s, alpha, c[0], y.re(j), y.im(j));
      } else {
        T pr = 0, pi = 0;
        add_scaled(f.conj_s, alpha, c[0], pr, pi);
        y.re(j) = y.re(j) + pr;
        y.im(j) = y.im(j) + pi;
      }
    }
  }
  if (m4 == m) return;
  for (i64 j = 0; j < n; ++j) {
    C t = product(f.conj_a, C{A.re(m4, j), A.im(m4, j)}, C{x.re(m4), x.im(m4)});
    for (i64 i = m4 + 1; i < m; ++i) {
      const C p = product(f.conj_a, C{A.re(i, j), A.im(i, j)}, C{x.re(i), x.im(i)});
      t = {t.re + p.re, t.im + p.im};
    }
    add_scaled(f.conj_s, alpha, t, y.re(j), y.im(j));
  }
}

// One form, shape and increment pair: the kernel's y against the model of
// its form (row blocks of NB, fused or not, L lanes in the row forms) on a
// copy; A and x unchanged, the buffer written only within its min(m - m mod
// 4, NB) complex values and not at all when m < 4, n < 1 or a row form has
// a unit x.
template <class T>
void gemv_case(tesmira::tf_cgemv<T>* kernel, const gemv_form<T>& f, i64 m, i64 n, i64 ix,
               i64 iy, cplx_t<T> alpha, i64 NB, bool fused, int L, rng& r) {
  const T canary = canary_value<T>();
  const i64 lx = f.trans ? m : n, ly = f.trans ? n : m;
  cmat_t<T> A(m, n, m + 3);
  fill(A, r);
  cplx_vec<T> x(lx, ix), y(ly, iy), want(ly, iy);
  fill(x, r);
  fill(y, r);
  for (i64 i = 0; i < ly; ++i) want.re(i) = y.re(i), want.im(i) = y.im(i);
  const i64 used = std::min<i64>(m & ~i64(3), NB);
  std::vector<T> buffer(2 * used + 8, canary);
  const auto a_before = A.v;
  EXPECT_EQ(kernel(m, n, 0, alpha.re, alpha.im, A.ptr(), A.lda, x.ptr(), ix, y.ptr(), iy,
                   buffer.data()),
            0);
  if (f.trans)
    gemv_t_model(f, m, n, alpha, A, x, want, NB, fused, L);
  else
    gemv_n_model(f, m, n, alpha, A, x, want, fused);
  ASSERT_TRUE(same_cplx(y, want));
  ASSERT_TRUE(x.canaries_intact());
  ASSERT_TRUE(std::equal(A.v.begin(), A.v.end(), a_before.begin(),
                         [](T p, T q) { return elem_bits(p) == elem_bits(q); }));
  for (i64 k = 2 * used; k < i64(buffer.size()); ++k)
    ASSERT_EQ(elem_bits(buffer[k]), elem_bits(canary)) << "buffer beyond its size";
  if (m < 4 || n < 1 || (f.trans && ix == 1))
    for (T b : buffer) ASSERT_EQ(elem_bits(b), elem_bits(canary)) << "buffer touched";
}

// A table's gemv slots and whether their vector steps fuse.
struct gemv_table {
  const char* name;
  const tesmira::target_table* t;
  bool fused;
};

// Every table, form, shape and increment pair (gemv_case), on the tables
// this build runs here; the test skips where none of them runs.
template <class T, std::size_t F, std::size_t S, std::size_t I>
void gemv_cases(std::initializer_list<gemv_table> tables, const gemv_form<T> (&forms)[F],
                const std::pair<i64, i64> (&shapes)[S], const std::pair<i64, i64> (&incs)[I],
                cplx_t<T> alpha, i64 NB) {
  rng r(23);
  int ran = 0;
  for (const auto& table : tables) {
    if (!table_runs_here(table.t)) continue;
    ++ran;
    for (const auto& f : forms)
      for (auto [m, n] : shapes)
        for (auto [ix, iy] : incs) {
          SCOPED_TRACE(testing::Message() << table.name << " " << f.name << " m " << m << " n "
                                          << n << " incs " << ix << "," << iy);
          gemv_case(table.t->*f.slot, f, m, n, ix, iy, alpha, NB, table.fused,
                    16 / int(sizeof(T)), r);
          if (::testing::Test::HasFatalFailure()) return;
        }
  }
  SKIP_IF_NONE_RAN(ran);
}

// ---- symmetric and Hermitian -----------------------------------------------

enum class kind { sym, herm, herm_rev };
template <class T> struct symv_form {
  const char* name;
  tesmira::tf_csymv<T>* tesmira::target_table::*slot;
  bool upper;
  kind k;
};

// The six symmetric and Hermitian slots of a complex precision (float:
// single complex, double: double complex).
template <class T> std::vector<symv_form<T>> symv_forms() {
  using tesmira::target_table;
  if constexpr (sizeof(T) == 4)
    return {{"csymv_U", &target_table::csymv_U, true, kind::sym},
            {"csymv_L", &target_table::csymv_L, false, kind::sym},
            {"chemv_U", &target_table::chemv_U, true, kind::herm},
            {"chemv_L", &target_table::chemv_L, false, kind::herm},
            {"chemv_V", &target_table::chemv_V, true, kind::herm_rev},
            {"chemv_M", &target_table::chemv_M, false, kind::herm_rev}};
  else
    return {{"zsymv_U", &target_table::zsymv_U, true, kind::sym},
            {"zsymv_L", &target_table::zsymv_L, false, kind::sym},
            {"zhemv_U", &target_table::zhemv_U, true, kind::herm},
            {"zhemv_L", &target_table::zhemv_L, false, kind::herm},
            {"zhemv_V", &target_table::zhemv_V, true, kind::herm_rev},
            {"zhemv_M", &target_table::zhemv_M, false, kind::herm_rev}};
}

// The stored triangle of an m x m matrix with NaN in the other triangle
// (and in the imaginary part of a Hermitian diagonal).
template <class T> cmat_t<T> stored(const symv_form<T>& f, i64 m, rng& r, bool integers) {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  cmat_t<T> A(m, m, m + 2);
  for (i64 j = 0; j < m; ++j)
    for (i64 i = 0; i < m; ++i) {
      const bool in = f.upper ? i <= j : i >= j;
      A.re(i, j) = in ? random_entry<T>(r, integers) : nan;
      A.im(i, j) = in ? random_entry<T>(r, integers) : nan;
      if (i == j && f.k != kind::sym) A.im(i, j) = nan;
    }
  return A;
}

// The column range's contributions, exactly (integer data): M(i, j) from
// the stored entry and its mirror, by kind.
template <class T>
void range_product(const symv_form<T>& f, i64 m, i64 offset, cplx_t<T> alpha, cmat_t<T>& A,
                   cplx_vec<T>& x, cplx_vec<T>& y) {
  using C = cplx_t<T>;
  const i64 j0 = f.upper ? m - offset : 0, j1 = f.upper ? m : offset;
  auto add = [&](i64 row, C a, i64 col) {
    const C ax = product(false, a, C{x.re(col), x.im(col)});
    const C t = product(false, alpha, ax);
    y.re(row) += t.re;
    y.im(row) += t.im;
  };
  for (i64 j = j0; j < j1; ++j)
    for (i64 i = 0; i < m; ++i) {
      if (f.upper ? i > j : i < j) continue;
      const C s{A.re(i, j), A.im(i, j)}, cs{s.re, -s.im};
      if (i == j) {
        add(j, f.k == kind::sym ? s : C{s.re, T(0)}, j);
        continue;
      }
      add(i, f.k == kind::herm_rev ? cs : s, j);
      add(j, f.k == kind::herm ? cs : s, i);
    }
}

// The offsets the callers pass: the whole matrix, and ranges cut at
// multiples of 4 (the last one ending at the matrix's end).
template <class T> std::vector<i64> offsets_of(const symv_form<T>& f, i64 m) {
  std::vector<i64> o = {m, 0};
  for (i64 k = 4; k < m; k += 4) o.push_back(f.upper ? m - k : k);
  return o;
}

// A work buffer of the largest layout with canaries after it, on a 16-byte
// boundary.
template <class T> struct work_t {
  std::vector<T> store;
  i64 count;
  explicit work_t(i64 m) : count(i64((4 * 4096 + 48 * m + 1024 + 16384) / sizeof(T))) {
    store.assign(count + 16, canary_value<T>());
  }
  T* ptr() {
    auto p = reinterpret_cast<std::uintptr_t>(store.data());
    return reinterpret_cast<T*>((p + 15) & ~std::uintptr_t(15));
  }
};

// ---- rank-1 updates --------------------------------------------------------

template <class T> struct ger_form {
  const char* name;
  tesmira::tf_cger<T>* tesmira::target_table::*slot;
  tesmira::tf_cl1<T>* tesmira::target_table::*axpy;
  bool conj_x, conj_y;
};
#define TESMIRA_TEST_GER_FORMS(p)                                                          \
  {"u", &tesmira::target_table::p##geru_k, &tesmira::target_table::p##axpy_k, false, false}, \
      {"c", &tesmira::target_table::p##gerc_k, &tesmira::target_table::p##axpy_k, false, true}, \
      {"v", &tesmira::target_table::p##gerv_k, &tesmira::target_table::p##axpyc_k, true, false}, \
      {"d", &tesmira::target_table::p##gerd_k, &tesmira::target_table::p##axpyc_k, true, true}

// Each form against the per-column axpy it is made of (t = alpha*y_j or
// alpha*conj(y_j), rounded products, x made contiguous), on random and
// integer data; on integer data one entry against the conjugations the
// form's name says; the buffer untouched for unit x and never beyond m. On
// the tables this build runs here; the test skips where none of them runs.
template <class T, std::size_t N>
void rank_one_cases(std::initializer_list<const tesmira::target_table*> tables,
                    const ger_form<T> (&forms)[N], cplx_t<T> alpha) {
  using C = cplx_t<T>;
  const T canary = canary_value<T>();
  const std::pair<i64, i64> shapes[] = {{0, 2}, {1, 1}, {5, 0}, {5, 3}, {17, 4}, {33, 2}, {40, 3}};
  const std::pair<i64, i64> incs[] = {{1, 1}, {2, 3}, {-1, -2}};
  rng r(5);
  int ran = 0;
  for (const auto* table : tables) {
    if (!table_runs_here(table)) continue;
    ++ran;
    table_scope scope(table);
    for (const auto& f : forms)
      for (auto [m, n] : shapes)
        for (auto [ix, iy] : incs)
          for (bool integers : {false, true}) {
            SCOPED_TRACE(testing::Message() << table_name(table) << " "
                                            << f.name << " m " << m << " n " << n << " incs "
                                            << ix << "," << iy);
            cmat_t<T> A(m, n, m + 1), W(m, n, m + 1);
            fill(A, r, integers);
            W.v = A.v;
            cplx_vec<T> x(m, ix), y(n, iy);
            fill(x, r, integers);
            fill(y, r, integers);
            std::vector<T> buffer(2 * m + 4, canary);
            (table->*f.slot)(m, n, 0, alpha.re, alpha.im, x.ptr(), ix, y.ptr(), iy, A.ptr(),
                             A.lda, buffer.data());
            std::vector<T> xc = x.values();
            for (i64 j = 0; j < n; ++j) {
              const T yr = y.re(j), yi = y.im(j);
              const T tr = f.conj_y ? yr * alpha.re + yi * alpha.im : yr * alpha.re - yi * alpha.im;
              const T ti = f.conj_y ? yr * alpha.im - yi * alpha.re : yi * alpha.re + yr * alpha.im;
              (table->*f.axpy)(m, 0, 0, tr, ti, xc.data(), 1, W.at(0, j), 1, nullptr, 0, nullptr);
            }
            for (std::size_t k = 0; k < A.v.size(); ++k)
              ASSERT_EQ(elem_bits(A.v[k]), elem_bits(W.v[k])) << "real " << k;
            if (integers && m > 0 && n > 0) {
              cmat_t<T> B(m, n, m + 1);
              fill(B, r, true);
              const auto before = B.v;
              (table->*f.slot)(m, n, 0, alpha.re, alpha.im, x.ptr(), ix, y.ptr(), iy, B.ptr(),
                               B.lda, buffer.data());
              const i64 i = m - 1, j = n - 1;
              const C xi{x.re(i), f.conj_x ? -x.im(i) : x.im(i)};
              const C yj{y.re(j), f.conj_y ? -y.im(j) : y.im(j)};
              const C t = product(false, alpha, product(false, xi, yj));
              const T* b0 = before.data() + 4 + 2 * (i + j * B.lda);
              EXPECT_EQ(B.re(i, j), b0[0] + t.re);
              EXPECT_EQ(B.im(i, j), b0[1] + t.im);
            }
            if (ix == 1)
              for (T b : buffer) ASSERT_EQ(elem_bits(b), elem_bits(canary)) << "buffer touched";
            for (i64 k = 2 * m; k < i64(buffer.size()); ++k)
              ASSERT_EQ(elem_bits(buffer[k]), elem_bits(canary)) << "buffer beyond m";
          }
  }
  SKIP_IF_NONE_RAN(ran);
}

// Every table, form, size, caller offset and increment pair: the kernel's y
// against model(form, m, offset, alpha, A, x, y) on a copy; written(form,
// m) is the number of reals of the work buffer the kernel may write (a
// negative value: not checked), the rest must keep their canaries. On the
// tables this build runs here; the test skips where none of them runs.
template <class T, class Model, class Written>
void symmetric_cases(std::initializer_list<const tesmira::target_table*> tables,
                     const std::vector<symv_form<T>>& forms, std::initializer_list<i64> sizes,
                     std::initializer_list<std::pair<i64, i64>> incs, cplx_t<T> alpha,
                     bool integers, Model model, Written written) {
  rng r(integers ? 7 : 11);
  int ran = 0;
  for (const auto* table : tables) {
    if (!table_runs_here(table)) continue;
    ++ran;
    table_scope scope(table);
    for (const auto& f : forms)
      for (i64 m : sizes)
        for (i64 offset : offsets_of(f, m))
          for (auto [ix, iy] : incs) {
            SCOPED_TRACE(testing::Message() << table_name(table) << " "
                                            << f.name << " m " << m << " offset " << offset
                                            << " incs " << ix << "," << iy);
            cmat_t<T> A = stored(f, m, r, integers);
            cplx_vec<T> x(m, ix), y(m, iy), want(m, iy);
            fill(x, r, integers);
            fill(y, r, integers);
            for (i64 i = 0; i < m; ++i) want.re(i) = y.re(i), want.im(i) = y.im(i);
            work_t<T> w(m);
            (table->*f.slot)(m, offset, alpha.re, alpha.im, A.ptr(), A.lda, x.ptr(), ix, y.ptr(),
                             iy, w.ptr());
            model(f, m, offset, alpha, A, x, want);
            ASSERT_TRUE(same_cplx(y, want));
            ASSERT_TRUE(x.canaries_intact());
            for (i64 k = written(f, m); k >= 0 && k < w.count; ++k)
              ASSERT_EQ(elem_bits(w.ptr()[k]), elem_bits(canary_value<T>()))
                  << "buffer beyond its layout";
          }
  }
  SKIP_IF_NONE_RAN(ran);
}

}  // namespace dl
