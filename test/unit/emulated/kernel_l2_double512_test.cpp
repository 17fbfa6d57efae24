// The double matrix-vector and symmetric matrix-vector kernels, the paired
// row-interchange copy and the rank-1 update of the AVX-512 tables
// (SKYLAKEX, COOPERLAKE and SAPPHIRERAPIDS bind the same code), one row per
// table where this build runs it (natively where the processor has AVX-512,
// on the emulation build elsewhere) and, in the production build, the
// templates' instance on the exact AVX-512 emulation (unit/simd/dl12.h),
// which runs everywhere; bit for bit against scalar models of their orders:
// row blocks of 2048, the four-, two- and one-column steps, the tail rows,
// the symmetric kernels' blocks of four columns around the diagonal;
// canaries around y and the work buffer, and NaN in the triangle a
// symmetric kernel must not read; the rank-1 update against the per-column
// axpy it is made of, over columns long enough for the stretch that asks
// for lines ahead. (Their Level-1 kernels: kernel_l1_double512_test.cpp.)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/avx512_tables.h"
#include "unit/kernel_vectors.h"
#include "unit/simd/dl12.h"

using namespace dl;

namespace {

using std::fma;

// A row's kernels: the Level-2 slots of dl12_kernels (unit/simd/dl12.h),
// the only ones a table row fills.
using set = simd_test::dl12_kernels;

struct row {
  const char* name;
  set k;
  // The table, made the current one while its row runs (the rank-1 update
  // calls the current table's axpy); none for the emulated instance.
  tesmira::target_table* t = nullptr;
};

// The rows this build runs here: the emulated instance (production build;
// code built with the emulation's AVX2 and FMA3 flags) where the processor
// executes that code, and the tables where they run (support/table_runs.h).
std::vector<row> rows() {
  std::vector<row> out;
#ifndef TESMIRA_TEST_EMULATED_TABLES
  if (table_runs::class_runs_here("avx2")) {
    const auto& e = simd_test::dl12_emulated();
    out.push_back({"instance on the AVX-512 emulation", e});
  }
#endif
  for (const auto& [name, t] : avx512_tables::here())
    out.push_back({name, {.dgemv_n = t->dgemv_n, .dgemv_t = t->dgemv_t, .dsymv_U = t->dsymv_U,
                          .dsymv_L = t->dsymv_L, .dlaswp_ncopy = t->dlaswp_ncopy,
                          .dger_k = t->dger_k},
                      const_cast<tesmira::target_table*>(t)});
  return out;
}

template <class F>
void for_each_set(F f) {
  const std::vector<row> rs = rows();
  SKIP_IF_NONE_RAN(rs.size());
  for (const row& r : rs) {
    SCOPED_TRACE(r.name);
    tesmira::target_table* const saved = kolvane;
    if (r.t) kolvane = r.t;
    f(r.k);
    kolvane = saved;
    if (::testing::Test::HasFailure()) return;
  }
}

// place >= 0: A(0, 0) that many doubles past a 64-byte boundary.
struct matrix {
  i64 m, n, lda, start = 0;
  std::vector<double> v;
  matrix(i64 m_, i64 n_, i64 lda_, rng& r, int place = -1)
      : m(m_), n(n_), lda(lda_), v(lda_ * n_ + 9) {
    for (double& x : v) x = r.value();
    if (place >= 0) start = (place - i64(reinterpret_cast<std::uintptr_t>(v.data()) / 8) % 8 + 8) % 8;
  }
  double operator()(i64 i, i64 j) const { return v[start + i + j * lda]; }
  const double* data() const { return v.data() + start; }
};

// ---- gemv ---------------------------------------------------------------

// Every row, in a block or among the last m mod 4, in one order: the target
// is y_r (incy 1) or +0.0 then added to y_r.
void gemv_n_model(const matrix& A, double alpha, strided& x, strided& y) {
  const i64 m = A.m, n = A.n;
  for (i64 i = 0; i < m; ++i) {
    double T = y.inc() == 1 ? y[i] : 0.0;
    i64 j = 0;
    for (; j + 4 <= n; j += 4) {
      double t = x[j + 1] * A(i, j + 1);
      t = fma(x[j], A(i, j), t);
      t = fma(x[j + 2], A(i, j + 2), t);
      t = fma(x[j + 3], A(i, j + 3), t);
      T = fma(t, alpha, T);
    }
    if (x.inc() == 1 && (n & 2)) {
      T = fma(fma(x[j], A(i, j), x[j + 1] * A(i, j + 1)), alpha, T);
      j += 2;
    }
    for (; j < n; ++j) T = T + A(i, j) * (x[j] * alpha);
    y[i] = y.inc() == 1 ? T : y[i] + T;
  }
}

void gemv_t_model(const matrix& A, double alpha, strided& x, strided& y) {
  const i64 m = A.m, n = A.n, m4 = m & ~i64(3);
  for (i64 r0 = 0; r0 < m4; r0 += 2048) {
    const i64 nb = std::min<i64>(2048, m4 - r0);
    // Every column, in a group of four or among the last n mod 4, in one
    // order.
    for (i64 j = 0; j < n; ++j) {
      double l[4] = {};
      for (i64 i = 0; i < nb; ++i) l[i % 4] = fma(A(r0 + i, j), x[r0 + i], l[i % 4]);
      const double d = (l[0] + l[2]) + (l[1] + l[3]);
      y[j] = y.inc() == 1 ? y[j] + d * alpha : fma(d, alpha, y[j]);
    }
  }
  if (m4 == m) return;
  double axr[3];
  for (i64 k = 0; k < m - m4; ++k) axr[k] = alpha * x[m4 + k];
  for (i64 j = 0; j < n; ++j) {
    if (m - m4 == 1) {
      y[j] = fma(A(m4, j), axr[0], y[j]);
      continue;
    }
    double t = fma(axr[0], A(m4, j), axr[1] * A(m4 + 1, j));
    if (m - m4 == 3) t = fma(axr[2], A(m4 + 2, j), t);
    y[j] = y[j] + t;
  }
}

const std::pair<i64, i64> kGemvIncs[] = {{1, 1}, {2, 1}, {1, -2}, {-3, 3}};

// Runs one gemv kernel and its model on the same data; the work buffer has
// canaries after the doubles the kernel may use, and is not touched at all
// by gemv_n with incy 1.
template <class Model>
void check_gemv(tesmira::tf_gemv<double>* kernel, Model model, bool trans, i64 m, i64 n,
                i64 lda, i64 incx, i64 incy, double alpha, rng& r, int place = -1) {
  matrix A(m, n, lda, r, place);
  const i64 lx = trans ? m : n, ly = trans ? n : m;
  strided x(lx, incx, 1), y(ly, incy, 3), want(ly, incy, 3);
  fill_random(x, r);
  fill_random(y, r);
  for (i64 i = 0; i < ly; ++i) want[i] = y[i];
  const i64 used = std::min<i64>(m, 2048) + std::min<i64>(n, 2048);
  std::vector<double> buffer(used + 8, kCanary);
  kernel(m, n, 0, alpha, A.data(), lda, x.ptr(), incx, y.ptr(), incy, buffer.data());
  model(A, alpha, x, want);
  SCOPED_TRACE(testing::Message() << (trans ? "t" : "n") << " m " << m << " n " << n << " lda "
                                  << lda << " incs " << incx << "," << incy << " place "
                                  << place);
  ASSERT_TRUE(same_vec(y.values().data(), want.values().data(), ly));
  ASSERT_TRUE(y.canaries_intact());
  const i64 free_from = !trans && incy == 1 ? 0 : used;
  for (i64 i = free_from; i < i64(buffer.size()); ++i)
    ASSERT_EQ(bits(buffer[i]), bits(kCanary)) << "buffer " << i;
}

TEST(Double512Gemv, BlocksStepsAndTailsMatchTheirOrders) {
  rng r(11);
  for_each_set([&](const set& k) {
    for (bool trans : {false, true})
      for (i64 m : {0, 1, 2, 3, 4, 5, 7, 8, 12, 13, 21, 2053})
        for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 15, 21})
          for (auto [ix, iy] : kGemvIncs)
            for (i64 lda : {m, m + 3}) {
              if (lda < 1) continue;
              for (double alpha : {0.75, 0.0}) {
                if (trans)
                  check_gemv(k.dgemv_t, gemv_t_model, true, m, n, lda, ix, iy, alpha, r);
                else
                  check_gemv(k.dgemv_n, gemv_n_model, false, m, n, lda, ix, iy, alpha, r);
                if (::testing::Test::HasFatalFailure()) return;
              }
            }
    // Column blocks of 2048 in the transposed product; three row blocks
    // with a copied x.
    check_gemv(k.dgemv_t, gemv_t_model, true, 8, 2049, 8, 1, 1, 1.5, r);
    check_gemv(k.dgemv_t, gemv_t_model, true, 8, 2051, 9, 2, -1, 1.5, r);
    check_gemv(k.dgemv_t, gemv_t_model, true, 4100, 3, 4100, 3, 1, -0.5, r);
  });
}

// A matrix off a line, its columns sharing the place (lda a multiple of
// 8): the rows before the boundary take the rows' order too, whatever the
// place and whether a block or a tail follows.
TEST(Double512Gemv, RowsBeforeALineFollowTheOrder) {
  rng r(12);
  for_each_set([&](const set& k) {
    for (int place = 0; place < 8; ++place)
      for (i64 m : {32, 37, 70})
        for (i64 n : {5, 16, 21})
          for (auto [ix, iy] : kGemvIncs) {
            check_gemv(k.dgemv_n, gemv_n_model, false, m, n, 72, ix, iy, 0.75, r, place);
            if (::testing::Test::HasFatalFailure()) return;
          }
  });
}

// Columns sharing their place in a line with incy 1 go in 8-row steps on
// A's line grid, the first and the last under a mask: every row in the
// rows' order, whatever the place, at one row inside one step, across the
// 2048-row blocks and in passes of 16 or (a leading dimension a multiple
// of 128, 128 rows or more) 4 columns; y's canaries stay.
TEST(Double512Gemv, LineGridStepsFollowTheOrder) {
  struct shape {
    i64 m, n, lda;
  };
  const shape shapes[] = {{1, 5, 8},     {3, 6, 8},       {9, 17, 16},    {127, 19, 128},
                          {128, 19, 128}, {133, 35, 256}, {2053, 7, 2056}, {2060, 22, 2176},
                          {4100, 5, 4224}};
  rng r(13);
  for_each_set([&](const set& k) {
    for (const shape& s : shapes)
      for (int place : {0, 1, 5, 7})
        for (i64 ix : {1, -3}) {
          check_gemv(k.dgemv_n, gemv_n_model, false, s.m, s.n, s.lda, ix, 1, -1.25, r, place);
          if (::testing::Test::HasFatalFailure()) return;
        }
  });
}

// Leading dimensions that put the columns of a pass in few first-level
// cache sets take passes of fewer columns (4 for gemv_n, 8 for gemv_t) on
// 128 rows or more: the sums stay those of their orders, on the line grid
// (lda 1024) and off it (1025, a strided y). The last two shapes have row
// blocks whose columns take 1-4 MiB, where gemv_t goes four columns a call
// with lines asked for ahead: single columns and tail rows after them, and
// a whole 2048-row block before the tail rows. The last one's block takes
// 4-16 MiB, where gemv_t goes four columns a call without the requests.
TEST(Double512Gemv, ColumnsInFewCacheSetsKeepTheirOrders) {
  struct shape {
    i64 m, n, lda;
  };
  const shape shapes[] = {{128, 16, 1024}, {130, 27, 1024}, {131, 21, 1025},
                          {300, 13, 2048}, {515, 263, 1024}, {2051, 70, 2560},
                          {2051, 263, 2048}};
  rng r(14);
  for_each_set([&](const set& k) {
    for (const shape& s : shapes)
      for (auto [ix, iy] : kGemvIncs) {
        check_gemv(k.dgemv_n, gemv_n_model, false, s.m, s.n, s.lda, ix, iy, 0.5, r, 3);
        check_gemv(k.dgemv_t, gemv_t_model, true, s.m, s.n, s.lda, ix, iy, 0.5, r, 3);
        if (::testing::Test::HasFatalFailure()) return;
      }
  });
}

// The count of columns per cache set that picks the passes above (closed
// form where lda is a multiple of 8) against a count of the sets that the
// columns' first lines fall into (a helper of the emulated instance).
#ifndef TESMIRA_TEST_EMULATED_TABLES
TEST(Double512Gemv, ColumnsPerSetCountsTheColumnsOfTheFullestSet) {
  SKIP_UNLESS_CLASS_RUNS("avx2");
  const auto count = simd_test::dl12_emulated().columns_per_set;
  for (i64 lda = 1; lda <= 8192 + 64; ++lda)
    for (int c : {1, 4, 8, 12, 16, 33}) {
      int in_set[64] = {}, most = 0;
      for (i64 j = 0; j < c; ++j) most = std::max(most, ++in_set[(lda * j / 8) % 64]);
      ASSERT_EQ(count(lda, c), most) << "lda " << lda << " columns " << c;
    }
}
#endif

// A zero alpha still reads A and x: a NaN in A reaches y.
TEST(Double512Gemv, AlphaZeroReadsA) {
  for_each_set([&](const set& k) {
    for (bool trans : {false, true}) {
      const i64 m = 9, n = 6;
      std::vector<double> a(m * n, 1.0), x(9, 1.0), y(9, 2.0), buffer(32);
      a[4 + 2 * m] = kNaN;
      (trans ? k.dgemv_t : k.dgemv_n)(m, n, 0, 0.0, a.data(), m, x.data(), 1, y.data(), 1,
                                      buffer.data());
      EXPECT_TRUE(std::isnan(y[trans ? 2 : 4])) << trans;
      EXPECT_EQ(y[trans ? 3 : 5], 2.0) << trans;
    }
  });
}

// ---- symv ---------------------------------------------------------------

void symv_U_model(i64 m, i64 offset, double alpha, const matrix& A, strided& x, strided& y) {
  auto single = [&](i64 j) {
    const double t1 = alpha * x[j];
    double t2 = 0.0;
    for (i64 i = 0; i < j; ++i) {
      y[i] = fma(t1, A(i, j), y[i]);
      t2 = fma(A(i, j), x[i], t2);
    }
    y[j] = fma(t1, A(j, j), alpha * t2) + y[j];
  };
  const i64 first = m - offset;
  if (x.inc() != 1 || y.inc() != 1 || offset < 16) {
    for (i64 j = first; j < m; ++j) single(j);
    return;
  }
  const i64 jend = m - offset % 4;
  for (i64 j = first; j < jend; j += 4) {
    double t1[4], t2[4] = {};
    for (int c = 0; c < 4; ++c) t1[c] = alpha * x[j + c];
    const i64 j1 = j / 8 * 8;
    if (j1 > 0) {
      double acc[4][4] = {};
      for (i64 i = 0; i < j1; ++i) {
        double v = y[i];
        for (int c = 0; c < 4; ++c) v = fma(A(i, j + c), t1[c], v);
        y[i] = v;
        for (int c = 0; c < 4; ++c) acc[c][i % 4] = fma(A(i, j + c), x[i], acc[c][i % 4]);
      }
      for (int c = 0; c < 4; ++c)
        t2[c] = ((acc[c][0] + acc[c][2]) + (acc[c][1] + acc[c][3])) + t2[c];
    }
    double p[4] = {};
    for (i64 i = j1; i < j; ++i) {
      double t = t1[1] * A(i, j + 1);
      t = fma(A(i, j), t1[0], t);
      t = fma(t1[2], A(i, j + 2), t);
      t = fma(t1[3], A(i, j + 3), t);
      y[i] = t + y[i];
      for (int c = 0; c < 4; ++c) p[c] = fma(A(i, j + c), x[i], p[c]);
    }
    for (int c = 0; c < 4; ++c) t2[c] = t2[c] + p[c];
    for (int c = 0; c < 4; ++c) {
      for (i64 i = j; i < j + c; ++i) {
        y[i] = fma(A(i, j + c), t1[c], y[i]);
        t2[c] = fma(A(i, j + c), x[i], t2[c]);
      }
      y[j + c] = fma(t1[c], A(j + c, j + c), alpha * t2[c]) + y[j + c];
    }
  }
  for (i64 j = jend; j < m; ++j) single(j);
}

void symv_L_model(i64 m, i64 offset, double alpha, const matrix& A, strided& x, strided& y) {
  auto single = [&](i64 j) {
    const double t1 = alpha * x[j];
    y[j] = fma(A(j, j), t1, y[j]);
    double t2 = 0.0;
    for (i64 i = j + 1; i < m; ++i) {
      y[i] = fma(A(i, j), t1, y[i]);
      t2 = fma(A(i, j), x[i], t2);
    }
    y[j] = fma(t2, alpha, y[j]);
  };
  if (x.inc() != 1 || y.inc() != 1) {
    for (i64 j = 0; j < offset; ++j) single(j);
    return;
  }
  const i64 off4 = offset / 4 * 4, m4 = m / 4 * 4;
  for (i64 j = 0; j < off4; j += 4) {
    double t1[4], t2[4] = {};
    for (int c = 0; c < 4; ++c) {
      t1[c] = alpha * x[j + c];
      y[j + c] = fma(A(j + c, j + c), t1[c], y[j + c]);
    }
    for (int c = 0; c < 3; ++c)
      for (i64 i = j + c + 1; i < j + 4; ++i) {
        y[i] = fma(A(i, j + c), t1[c], y[i]);
        t2[c] = fma(A(i, j + c), x[i], t2[c]);
      }
    i64 i = j + 4;
    if (m - j > 12) {
      const i64 v0 = i, r8 = (m4 - v0) / 8 * 8;
      double acc[4][8] = {}, f[4][4];
      auto vector_row = [&](i64 row, double* lanes, int lane) {
        double t = t1[1] * A(row, j + 1);
        t = fma(t1[0], A(row, j), t);
        t = fma(t1[2], A(row, j + 2), t);
        t = fma(t1[3], A(row, j + 3), t);
        y[row] = t + y[row];
        for (int c = 0; c < 4; ++c)
          lanes[c * 8 + lane] = fma(x[row], A(row, j + c), lanes[c * 8 + lane]);
      };
      for (; i < v0 + r8; ++i) vector_row(i, &acc[0][0], int((i - v0) % 8));
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 4; ++l) f[c][l] = acc[c][l] + acc[c][l + 4];
      if (i < m4) {
        double g[4][8];
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < 4; ++l) g[c][l] = f[c][l];
        for (int l = 0; l < 4; ++l, ++i) vector_row(i, &g[0][0], l);
        for (int c = 0; c < 4; ++c)
          for (int l = 0; l < 4; ++l) f[c][l] = g[c][l];
      }
      for (int c = 0; c < 4; ++c) t2[c] = t2[c] + ((f[c][0] + f[c][2]) + (f[c][1] + f[c][3]));
    }
    for (; i < m; ++i) {
      double v = fma(A(i, j), t1[0], y[i]);
      for (int c = 1; c < 4; ++c) v = fma(t1[c], A(i, j + c), v);
      y[i] = v;
      for (int c = 0; c < 4; ++c) t2[c] = fma(A(i, j + c), x[i], t2[c]);
    }
    for (int c = 0; c < 4; ++c) y[j + c] = fma(t2[c], alpha, y[j + c]);
  }
  for (i64 j = off4; j < offset; ++j) single(j);
}

TEST(Double512Ger, EachColumnIsOneAxpy) {
  for_each_set([](const set& k) {
    check_ger_columns(k.dger_k, {1, 16, 33, 1031, 2080}, {0, 1, 3}, 44);
    // A matrix of more than 2 MiB, whose columns ask for memory ahead.
    check_ger_columns(k.dger_k, {1100}, {260}, 45);
    // Columns that share their distance to a 64-byte boundary go four a
    // pass: whole groups and a rest, rows around the vector steps, every
    // start before the boundary taken by some column group.
    for (i64 start : {0, 3, 5, 7})
      check_ger_columns(k.dger_k, {1, 7, 12, 21, 45, 1030}, {4, 9}, 46, 8, start);
    // Beyond 16 MiB (the last-level cache's stretch goes column by column).
    check_ger_columns(k.dger_k, {2051}, {1031}, 47, 8, 3);
  });
}

// Each triangle's kernel on a matrix whose other triangle holds NaN (never
// read), over column ranges around the fast paths' edges.
TEST(Double512Symv, ColumnBlocksMatchTheirOrders) {
  rng r(12);
  for_each_set([&](const set& k) {
    for (bool upper : {true, false})
      for (i64 m : {1, 4, 12, 13, 16, 17, 20, 24, 27, 28, 33, 36, 40, 101})
        for (i64 offset : {i64(0), m, m - 5, i64(15), i64(16), i64(7)}) {
          if (offset < 0 || offset > m) continue;
          for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, -1}}) {
            matrix A(m, m, m + 2, r);
            for (i64 j = 0; j < m; ++j)
              for (i64 i = 0; i < m; ++i)
                if (upper ? i > j : i < j) A.v[i + j * A.lda] = kNaN;
            strided x(m, ix, 2), y(m, iy, 1), want(m, iy, 1);
            fill_random(x, r);
            fill_random(y, r);
            for (i64 i = 0; i < m; ++i) want[i] = y[i];
            const double alpha = 1.25;
            (upper ? k.dsymv_U : k.dsymv_L)(m, offset, alpha, A.data(), A.lda, x.ptr(), ix,
                                            y.ptr(), iy, nullptr);
            (upper ? symv_U_model : symv_L_model)(m, offset, alpha, A, x, want);
            SCOPED_TRACE(testing::Message() << (upper ? "U" : "L") << " m " << m << " offset "
                                            << offset << " incs " << ix << "," << iy);
            ASSERT_TRUE(same_vec(y.values().data(), want.values().data(), m));
            ASSERT_TRUE(y.canaries_intact());
          }
        }
  });
}

// ---- paired row interchanges ---------------------------------------------

// The outcome of exchanging row i with p1, then row i+1 with p2, for one
// column, as the case table gives it.
void pair_cases(double* col, i64 i, i64 p1, i64 p2, double* b0, double* b1) {
  const double a1 = col[i - 1], a2 = col[i], B1 = col[p1 - 1], B2 = col[p2 - 1];
  if (p1 == i) {
    *b0 = a1;
    *b1 = p2 == i + 1 ? a2 : B2;
    if (p2 != i + 1) col[p2 - 1] = a2;
  } else if (p1 == i + 1) {
    *b0 = a2;
    *b1 = p2 == i + 1 ? a1 : B2;
    if (p2 != i + 1) col[p2 - 1] = a1;
  } else if (p2 == i + 1) {
    *b0 = B1, *b1 = a2;
    col[p1 - 1] = a1;
  } else if (p2 == p1) {
    *b0 = B1, *b1 = a1;
    col[p1 - 1] = a2;
  } else {
    *b0 = B1, *b1 = B2;
    col[p1 - 1] = a1;
    col[p2 - 1] = a2;
  }
}

void laswp_model(i64 n, i64 k1, i64 k2, double* a, i64 lda, const int* ipiv, double* buf) {
  for (i64 j0 = 0; j0 < n; j0 += 2) {
    const int w = n - j0 >= 2 ? 2 : 1;
    i64 i = k1;
    for (; i + 1 <= k2; i += 2, buf += 2 * w)
      for (int c = 0; c < w; ++c)
        pair_cases(a + (j0 + c) * lda, i, ipiv[i - 1], ipiv[i], buf + c, buf + w + c);
    if (i == k2) {
      for (int c = 0; c < w; ++c) {
        double* col = a + (j0 + c) * lda;
        const i64 p = ipiv[i - 1];
        buf[c] = col[p - 1];
        if (p != i) col[p - 1] = col[i - 1];
      }
      buf += w;
    }
  }
}

TEST(Double512Laswp, PairedRowsMatchTheCaseTable) {
  rng r(13);
  for_each_set([&](const set& k) {
    const i64 lda = 14;
    for (i64 n : {1, 2, 3, 5})
      for (auto [k1, k2] : {std::pair<i64, i64>{1, 1}, {1, 6}, {2, 7}, {3, 12}})
        for (int trial = 0; trial < 12; ++trial) {
          // Pivots p >= i: itself, the next row, the previous pivot, or any.
          std::vector<int> ipiv(lda);
          for (i64 i = k1; i <= k2; ++i) {
            const int pick = trial == 0 ? 0 : r.below(4);
            i64 p = pick == 0 ? i : pick == 1 ? std::min(i + 1, lda) : pick == 2 && i > k1 ? ipiv[i - 2] : i + r.below(int(lda - i + 1));
            ipiv[i - 1] = int(std::max(p, i));
          }
          std::vector<double> a(lda * n), want_a, buf(n * (k2 - k1 + 1) + 4, kCanary);
          for (double& v : a) v = r.value();
          want_a = a;
          std::vector<double> want_buf = buf;
          k.dlaswp_ncopy(n, k1, k2, a.data(), lda, ipiv.data(), buf.data());
          laswp_model(n, k1, k2, want_a.data(), lda, ipiv.data(), want_buf.data());
          SCOPED_TRACE(testing::Message() << "n " << n << " rows " << k1 << ".." << k2
                                          << " trial " << trial);
          ASSERT_TRUE(same_vec(buf.data(), want_buf.data(), i64(buf.size()))) << "buffer";
          ASSERT_TRUE(same_vec(a.data(), want_a.data(), i64(a.size()))) << "A";
        }
  });
}

}  // namespace
