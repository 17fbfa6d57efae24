// The real small-matrix GEMM kernels and permit of kernel/shared/
// gemm_small_matrix.h (double), one row per table that binds them (the
// HASWELL set's lines: HASWELL, ZEN): the kernels in all four forms, with
// beta and without (b0), on special values in C (0, -0, 1, NaN, infinity)
// and zero, NaN and ordinary scalars, against the plain order (each
// product rounded, summed in increasing depth, then alpha*sum, beta*C +
// alpha*sum), with canaries past every column; the permit declines.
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

void SmallMatrixPermitDeclines(const tesmira::target_table& T) {
  for (int ta = 0; ta < 2; ++ta)
    for (i64 s : {1, 2, 16, 100})
      EXPECT_EQ(T.dgemm_small_matrix_permit(ta, 1 - ta, s, s, s, 1.0, 0.0), 0);
}

void SmallMatrixKernels(const tesmira::target_table& T) {
  struct form {
    tesmira::tf_small<double>* with_beta;
    tesmira::tf_small_b0<double>* b0;
    bool ta, tb;
  } const forms[] = {
      {T.dgemm_small_kernel_nn, T.dgemm_small_kernel_b0_nn, false, false},
      {T.dgemm_small_kernel_nt, T.dgemm_small_kernel_b0_nt, false, true},
      {T.dgemm_small_kernel_tn, T.dgemm_small_kernel_b0_tn, true, false},
      {T.dgemm_small_kernel_tt, T.dgemm_small_kernel_b0_tt, true, true},
  };
  const double scalars[] = {0.0, -0.0, 1.0, -2.0, kNaN};
  for (const form& f : forms) {
    for (auto [m, n, k] : {std::array<i64, 3>{2, 1, 3}, {3, 4, 5}, {4, 2, 0}}) {
      for (double alpha : scalars) {
        for (double beta : scalars) {
          for (bool b0 : {false, true}) {
            const i64 lda = (f.ta ? k : m) + 2, ldb = (f.tb ? n : k) + 1, ldc = m + 2;
            std::vector<double> a(lda * (f.ta ? m : k) + 1), b(ldb * (f.tb ? k : n) + 1);
            std::vector<double> c(ldc * n);
            // Ordinary values in the operands (k 3 keeps NaN out of A and B);
            // the special ones in C.
            for (i64 x = 0; x < i64(a.size()); ++x) a[x] = value(6 + x % 3) + x;
            for (i64 x = 0; x < i64(b.size()); ++x) b[x] = value(6 + (x + 1) % 3) - x;
            for (i64 x = 0; x < i64(c.size()); ++x) c[x] = x % ldc < m ? value(x) : from_bits(kSentinel);
            const std::vector<double> c0 = c;
            if (b0)
              f.b0(m, n, k, a.data(), lda, alpha, b.data(), ldb, c.data(), ldc);
            else
              f.with_beta(m, n, k, a.data(), lda, alpha, b.data(), ldb, beta, c.data(), ldc);
            for (i64 j = 0; j < n; ++j) {
              for (i64 i = 0; i < ldc; ++i) {
                double want = c0[i + j * ldc];
                if (i < m) {
                  double sum = 0.0;
                  for (i64 l = 0; l < k; ++l) {
                    const double av = f.ta ? a[l + i * lda] : a[i + l * lda];
                    const double bv = f.tb ? b[j + l * ldb] : b[l + j * ldb];
                    const double p = av * bv;
                    sum = sum + p;
                  }
                  const double t = alpha * sum;
                  if (b0) {
                    want = t;
                  } else {
                    const double s = beta * c0[i + j * ldc];
                    want = s + t;
                  }
                }
                ASSERT_TRUE(same(c[i + j * ldc], want))
                    << "ta " << f.ta << " tb " << f.tb << " b0 " << b0 << " m " << m
                    << " n " << n << " k " << k << " alpha " << alpha << " beta " << beta
                    << " at " << i << ',' << j;
              }
            }
          }
        }
      }
    }
  }
}

// The rows this build runs.
const auto kRowsHere = kernel_gemm_rows::rows_here({"HASWELL", "ZEN"});

TEST(SmallMatrix, PermitDeclines) {
  kernel_gemm_rows::for_each_row(kRowsHere, SmallMatrixPermitDeclines);
}

TEST(SmallMatrix, KernelsOnSpecialValues) {
  kernel_gemm_rows::for_each_row(kRowsHere, SmallMatrixKernels);
}

}  // namespace
