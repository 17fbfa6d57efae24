// The double matrix copy, transpose and add kernels (kernel/shared/
// matcopy.h, geadd.h) of the AVX2 and AVX-512 tables, one row per table
// that binds them (HASWELL, ZEN; SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS), each
// where this build runs it: the out-of-place and in-place copies in every
// storage and transposition on tables of special values (0, -0, 1, NaN,
// infinity) and alphas against the rule each form keeps, with canaries
// around every output; geadd through the table's scal and axpby slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"
#include "unit/kernel_gemm_rows.h"
#include "unit/kernel_gemm_special_values.h"

namespace {

using i64 = std::int64_t;

using namespace gemm_special;

// The element rule of each copy form for an alpha and a source value.
enum class rule { zero_one_scale, always_scale, keep_one_zero_scale };
double apply(rule r, double alpha, double src, double old) {
  switch (r) {
    case rule::zero_one_scale:
      return alpha == 0.0 ? 0.0 : alpha == 1.0 ? src : alpha * src;
    case rule::always_scale:
      return alpha * src;
    case rule::keep_one_zero_scale:
      return alpha == 1.0 ? old : alpha == 0.0 ? 0.0 : alpha * src;
  }
  return 0;
}

void OutOfPlaceMatrixCopies(const tesmira::target_table& T) {
  struct form {
    const char* name;
    tesmira::tf_omatcopy<double>* fn;
    bool row_major, trans;
    rule r;
  } const forms[] = {
      {"cn", T.domatcopy_k_cn, false, false, rule::zero_one_scale},
      {"rn", T.domatcopy_k_rn, true, false, rule::zero_one_scale},
      {"ct", T.domatcopy_k_ct, false, true, rule::zero_one_scale},
      {"rt", T.domatcopy_k_rt, true, true, rule::always_scale},
  };
  for (const form& f : forms) {
    for (auto [rows, cols] : {std::array<i64, 2>{3, 5}, {6, 7}, {1, 1}, {0, 4}}) {
      for (double alpha : kAlphas) {
        // Lines of A: columns (c forms) or rows (r forms); B's lines follow.
        const i64 a_lines = f.row_major ? rows : cols, a_len = f.row_major ? cols : rows;
        const i64 b_len = f.trans ? a_lines : a_len, b_lines = f.trans ? a_len : a_lines;
        const i64 lda = a_len + 2, ldb = b_len + 3;
        std::vector<double> a(lda * a_lines + 1), b(ldb * b_lines + 2);
        for (i64 x = 0; x < i64(a.size()); ++x) a[x] = value(x);
        for (double& v : b) v = from_bits(kSentinel);
        f.fn(rows, cols, alpha, a.data(), lda, b.data(), ldb);
        for (i64 x = 0; x < i64(b.size()); ++x) {
          const i64 line = x / ldb, pos = x % ldb;
          double want = from_bits(kSentinel);
          if (pos < b_len && line < b_lines) {
            const double src = f.trans ? a[line + pos * lda] : a[pos + line * lda];
            want = apply(f.r, alpha, src, 0.0);
          }
          ASSERT_TRUE(same(b[x], want)) << f.name << " " << rows << 'x' << cols
                                        << " alpha " << alpha << " at " << x;
        }
      }
    }
  }
}

void InPlaceMatrixCopies(const tesmira::target_table& T) {
  struct form {
    const char* name;
    tesmira::tf_imatcopy<double>* fn;
    bool row_major, trans;
    rule r;
  } const forms[] = {
      {"cn", T.dimatcopy_k_cn, false, false, rule::keep_one_zero_scale},
      {"rn", T.dimatcopy_k_rn, true, false, rule::keep_one_zero_scale},
      {"ct", T.dimatcopy_k_ct, false, true, rule::zero_one_scale},
      {"rt", T.dimatcopy_k_rt, true, true, rule::always_scale},
  };
  for (const form& f : forms) {
    for (auto [rows, cols] : {std::array<i64, 2>{1, 1}, {2, 2}, {5, 5}, {3, 6}, {0, 0}}) {
      // The transposing forms are square only; another shape stays as it is.
      const bool square_only_skip = f.trans && rows != cols;
      for (double alpha : kAlphas) {
        const i64 a_lines = f.row_major ? rows : cols, a_len = f.row_major ? cols : rows;
        const i64 lda = a_len + 2;
        std::vector<double> a(lda * a_lines + 2);
        for (i64 x = 0; x < i64(a.size()); ++x) a[x] = value(x + 1);
        const std::vector<double> a0 = a;
        f.fn(rows, cols, alpha, a.data(), lda);
        for (i64 x = 0; x < i64(a.size()); ++x) {
          const i64 line = x / lda, pos = x % lda;
          double want = a0[x];
          if (!square_only_skip && pos < a_len && line < a_lines) {
            const double src = f.trans ? a0[line + pos * lda] : a0[x];
            want = apply(f.r, alpha, src, a0[x]);
          }
          ASSERT_TRUE(same(a[x], want)) << f.name << " " << rows << 'x' << cols
                                        << " alpha " << alpha << " at " << x;
        }
      }
    }
  }
}

// geadd reaches the arithmetic through the selected table: a test table
// records each scal and axpby call and carries out a plain reference of it.
struct call {
  char kind;  // 's' scal, 'a' axpby
  i64 n;
  double alpha, beta;
  const double* x;
  double* y;
  i64 incx, incy, flag;
};
std::vector<call> calls;

int ref_scal(i64 n, i64, i64, double alpha, double* x, i64 incx, double*, i64, double*,
             i64 flag, double*) {
  calls.push_back({'s', n, alpha, 0, x, nullptr, incx, 0, flag});
  for (i64 i = 0; i < n; ++i) x[i * incx] = (alpha == 0.0 && flag == 0) ? 0.0 : alpha * x[i * incx];
  return 0;
}
int ref_axpby(i64 n, double alpha, const double* x, i64 incx, double beta, double* y,
              i64 incy) {
  calls.push_back({'a', n, alpha, beta, x, y, incx, incy, 0});
  for (i64 i = 0; i < n; ++i) {
    const double ax = alpha * x[i * incx];
    const double by = beta * y[i * incy];
    y[i * incy] = ax + by;
  }
  return 0;
}

void GeaddGoesThroughScalOrAxpby(const tesmira::target_table& T) {
  tesmira::target_table table = T;
  table.dscal_k = ref_scal;
  table.daxpby_k = ref_axpby;
  tesmira::target_table* const saved = kolvane;
  kolvane = &table;
  for (auto [m, n] : {std::array<i64, 2>{3, 4}, {0, 3}, {3, 0}}) {
    for (double alpha : kAlphas) {
      for (double beta : {0.0, 1.0, -2.0, kNaN}) {
        const i64 lda = m + 1, ldc = m + 2;
        std::vector<double> a(lda * n + 1), c(ldc * n + 1);
        for (i64 x = 0; x < i64(a.size()); ++x) a[x] = value(x);
        for (i64 x = 0; x < i64(c.size()); ++x) c[x] = value(x + 3);
        const std::vector<double> c0 = c;
        calls.clear();
        // alpha 0 must not read A: give it none.
        const double* ap = alpha == 0.0 ? nullptr : a.data();
        T.dgeadd_k(m, n, alpha, ap, lda, beta, c.data(), ldc);
        if (m == 0 || n == 0) {
          EXPECT_TRUE(calls.empty());
          continue;
        }
        ASSERT_EQ(i64(calls.size()), n);
        for (i64 j = 0; j < n; ++j) {
          const call& k = calls[j];
          EXPECT_EQ(k.n, m);
          if (alpha == 0.0) {
            EXPECT_EQ(k.kind, 's');
            EXPECT_TRUE(same(k.alpha, beta));
            EXPECT_EQ(k.x, c.data() + j * ldc);  // scal works on C's column
            EXPECT_EQ(k.incx, 1);
            EXPECT_EQ(k.flag, 0);
          } else {
            EXPECT_EQ(k.kind, 'a');
            EXPECT_TRUE(same(k.alpha, alpha));
            EXPECT_TRUE(same(k.beta, beta));
            EXPECT_EQ(k.x, a.data() + j * lda);
            EXPECT_EQ(k.y, c.data() + j * ldc);
            EXPECT_EQ(k.incx, 1);
            EXPECT_EQ(k.incy, 1);
          }
        }
        // alpha 0 and beta 0 clear C, NaN included.
        if (alpha == 0.0 && beta == 0.0) {
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) EXPECT_EQ(bits(c[i + j * ldc]), bits(0.0));
        }
        for (i64 j = 0; j < n; ++j) {
          for (i64 i = m; i < ldc && i + j * ldc < i64(c.size()); ++i)
            EXPECT_EQ(bits(c[i + j * ldc]), bits(c0[i + j * ldc]));
        }
      }
    }
  }
  kolvane = saved;
}

// The rows this build runs.
const auto kRowsHere = kernel_gemm_rows::avx_rows_here();

TEST(GemmMatcopy, OutOfPlaceMatrixCopies) {
  kernel_gemm_rows::for_each_row(kRowsHere, OutOfPlaceMatrixCopies);
}

TEST(GemmMatcopy, InPlaceMatrixCopies) {
  kernel_gemm_rows::for_each_row(kRowsHere, InPlaceMatrixCopies);
}

TEST(GemmMatcopy, GeaddGoesThroughScalOrAxpby) {
  kernel_gemm_rows::for_each_row(kRowsHere, GeaddGoesThroughScalOrAxpby);
}

}  // namespace
