// HASWELL double-precision beta, small-matrix, matrix copy/transpose/add
// and row-interchange kernels on tables of special values (0, -0, 1, NaN,
// infinity) against the rules each kernel keeps, with canaries around every
// output.
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/target_table.h"
#include "support/packed_panel_model.h"

namespace {

using i64 = std::int64_t;

using tesmira_test::bits;
using tesmira_test::from_bits;

constexpr double kNaN = __builtin_nan("");
constexpr double kInf = __builtin_inf();
// Finite bit pattern written into cells that must stay untouched. Those cells are compared by
// their bits, so a rewrite with any other value shows.
constexpr std::uint64_t kSentinel = 0x5a5a5a5a5a5a5a5aull;
// Zero and one select special branches in some copy rules, while the others force a
// multiplication. -0.0 compares equal to 0.0, so it takes the zero branch where a rule has one,
// and elsewhere leaves its sign in the product.
const double kAlphas[] = {0.0, -0.0, 1.0, 2.5, kNaN, kInf};
// Special values, then ordinary ones, cycled through the inputs.
const double kValues[] = {0.0, -0.0, 1.0, kNaN, kInf, -kInf, -3.5, 0.75, 7.0};
// The index must not be negative, since x % 9 would then be negative as well. Indices 6 to 8 give
// the finite nonzero values -3.5, 0.75 and 7.0.
double value(i64 x) { return kValues[x % 9]; }

// Same bits, or both NaN (the payload of a NaN that arithmetic makes is not
// part of any rule here).
::testing::AssertionResult same(double got, double want) {
  // Comparing bits separates 0.0 from -0.0, which == would treat as equal. The NaN clause is
  // needed because two NaNs may differ in payload.
  if (bits(got) == bits(want) || (std::isnan(got) && std::isnan(want)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " (0x" << std::hex << bits(got)
                                       << ") where " << want << " (0x" << bits(want)
                                       << ") was due";
}

// Bound straight to the HASWELL table, so calls through T do not depend on which table kolvane
// points to.
const tesmira::target_table& T = kolvane_HASWELL;

TEST(HaswellDgemmSpecial, SmallMatrixPermitDeclines) {
  // Each ta is paired with 1 - ta, so the pairs tried are (0, 1) and (1, 0). A result of 0 means
  // the small-matrix path is declined.
  for (int ta = 0; ta < 2; ++ta)
    for (i64 s : {1, 2, 16, 100})
      EXPECT_EQ(T.dgemm_small_matrix_permit(ta, 1 - ta, s, s, s, 1.0, 0.0), 0);
}

TEST(HaswellDgemmSpecial, SmallMatrixKernels) {
  // Pairs the two kernels of one transposition form. The b0 kernel takes no beta, so both can
  // share one loop and one model of the product.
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
    // The last shape has k = 0: the sum stays 0.0, yet C is still written, with alpha * 0.0 in the
    // b0 form and with beta * C + alpha * 0.0 otherwise.
    for (auto [m, n, k] : {std::array<i64, 3>{2, 1, 3}, {3, 4, 5}, {4, 2, 0}}) {
      for (double alpha : scalars) {
        for (double beta : scalars) {
          for (bool b0 : {false, true}) {
            // Each leading dimension exceeds the stored line length, so a kernel that mistook one
            // for the other would read or write the wrong cells. For m 2, n 1, k 3 with A
            // transposed, lda is 5 and ldc is 4.
            const i64 lda = (f.ta ? k : m) + 2, ldb = (f.tb ? n : k) + 1, ldc = m + 2;
            std::vector<double> a(lda * (f.ta ? m : k) + 1), b(ldb * (f.tb ? k : n) + 1);
            std::vector<double> c(ldc * n);
            // Ordinary values in the operands (k 3 keeps NaN out of A and B);
            // the special ones in C.
            for (i64 x = 0; x < i64(a.size()); ++x) a[x] = value(6 + x % 3) + x;
            // Entries of A and B are small multiples of 1/4, so their products are multiples of
            // 1/16 and the sums over k are exact. The order in which a kernel adds them, or its
            // use of fused operations, therefore cannot change the expected result.
            for (i64 x = 0; x < i64(b.size()); ++x) b[x] = value(6 + (x + 1) % 3) - x;
            // Rows m to ldc - 1 of each column are padding and hold the sentinel. With m 2 and ldc
            // 4 those are rows 2 and 3.
            for (i64 x = 0; x < i64(c.size()); ++x) c[x] = x % ldc < m ? value(x) : from_bits(kSentinel);
            // The beta term needs the value C had before the call, and the padding check needs the
            // same snapshot.
            const std::vector<double> c0 = c;
            if (b0)
              f.b0(m, n, k, a.data(), lda, alpha, b.data(), ldb, c.data(), ldc);
            else
              f.with_beta(m, n, k, a.data(), lda, alpha, b.data(), ldb, beta, c.data(), ldc);
            for (i64 j = 0; j < n; ++j) {
              // Runs to ldc rather than m so that the padding rows are checked too; for them want
              // stays at the old value.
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
                    // The old C does not enter here, so a NaN or infinity in it must be gone after
                    // the call. The sign of a zero still counts: alpha -0.0 times a positive sum
                    // is -0.0.
                    want = t;
                  } else {
                    // A zero beta is no shortcut in this form: 0.0 times a NaN or an infinity in C
                    // gives NaN, and the result must keep it.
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

// The element rule of each copy form for an alpha and a source value.
enum class rule { zero_one_scale, always_scale, keep_one_zero_scale };
// Gives the value one destination element must hold. The zero branches matter for special sources:
// with alpha 0.0 and an infinite src they yield 0.0, while always_scale yields NaN. A NaN alpha
// fails both comparisons and reaches the multiplication. The argument old matters only to
// keep_one_zero_scale, which at alpha 1 leaves the element alone.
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

TEST(HaswellDgemmSpecial, OutOfPlaceMatrixCopies) {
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
    // The 0 x 4 shape has no elements to copy, so the whole of B must keep its sentinels.
    for (auto [rows, cols] : {std::array<i64, 2>{3, 5}, {6, 7}, {1, 1}, {0, 4}}) {
      for (double alpha : kAlphas) {
        // Lines of A: columns (c forms) or rows (r forms); B's lines follow.
        const i64 a_lines = f.row_major ? rows : cols, a_len = f.row_major ? cols : rows;
        // Transposing swaps line length and line count. For ct with 3 rows and 5 columns, A has 5
        // lines of 3 and B has 3 lines of 5, so lda is 5 and ldb is 8.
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

TEST(HaswellDgemmSpecial, InPlaceMatrixCopies) {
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
        // Sources must come from this copy, because a transposition in place overwrites elements
        // that are the source of others. For 2 x 2 with lda 4, a[1] takes its value from a0[4] and
        // a[4] from a0[1].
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
// Shared by the two reference functions below, which are installed as plain function pointers and
// so have no other place to record into. It must be cleared before each dgeadd_k call, since the
// checks index it by column from 0.
std::vector<call> calls;

int ref_scal(i64 n, i64, i64, double alpha, double* x, i64 incx, double*, i64, double*,
             i64 flag, double*) {
  calls.push_back({'s', n, alpha, 0, x, nullptr, incx, 0, flag});
  // With flag 0 a zero alpha stores 0.0 even over NaN; with another flag the product is formed and
  // NaN survives.
  for (i64 i = 0; i < n; ++i) x[i * incx] = (alpha == 0.0 && flag == 0) ? 0.0 : alpha * x[i * incx];
  return 0;
}
int ref_axpby(i64 n, double alpha, const double* x, i64 incx, double beta, double* y,
              i64 incy) {
  calls.push_back({'a', n, alpha, beta, x, y, incx, incy, 0});
  for (i64 i = 0; i < n; ++i) {
    // No shortcut for a zero alpha or beta, so a NaN in either operand reaches y.
    const double ax = alpha * x[i * incx];
    const double by = beta * y[i * incy];
    y[i * incy] = ax + by;
  }
  return 0;
}

TEST(HaswellDgemmSpecial, GeaddGoesThroughScalOrAxpby) {
  // A copy, so replacing the two entries leaves the HASWELL table itself as it was.
  tesmira::target_table table = kolvane_HASWELL;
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
        // One call per column, in ascending column order, as calls[j] is matched with column j
        // below.
        ASSERT_EQ(i64(calls.size()), n);
        for (i64 j = 0; j < n; ++j) {
          const call& k = calls[j];
          EXPECT_EQ(k.n, m);
          // Also true for alpha -0.0, which must take the scal path and likewise gets a null A.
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

// Row interchanges with packing: the model applies them column by column
// (the kernel's column groups do not interact).
void laswp_model(i64 n, i64 k1, i64 k2, std::vector<double>& a, i64 lda,
                 const std::vector<int>& ipiv, std::vector<double>& buf) {
  // Number of rows packed per column; row k1 of A becomes packed row 0.
  const i64 depth = k2 - k1 + 1;
  for (i64 j = 0; j < n; ++j) {
    // Ascending order matters, since a later step reads what earlier ones stored in A. Row i
    // itself is not rewritten: its new value goes to the buffer alone. With rows x1 to x4 and
    // pivots 3, 3, 4, 1, the buffer receives x3, x1, x4, x1.
    for (i64 i = k1; i <= k2; ++i) {
      i64 p = ipiv[i - 1];
      if (p < 1 || p > lda) p = i;  // out-of-range pivots do not interchange
      const double vi = a[(i - 1) + j * lda];
      double out = vi;
      if (p != i) {
        out = a[(p - 1) + j * lda];
        a[(p - 1) + j * lda] = vi;
      }
      buf[tesmira_test::packed_offset(j, i - k1, n, depth, 8)] = out;
    }
  }
}

TEST(HaswellDgemmSpecial, LaswpNcopy) {
  const i64 rows = 9;
  struct pivots {
    const char* name;
    i64 k1, k2;
    std::vector<int> ipiv;
  } const cases[] = {
      {"identity", 1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"interchanges", 2, 7, {1, 5, 3, 9, 5, 2, 8, 8, 9}},
      {"chained", 1, 4, {3, 3, 4, 1, 5, 6, 7, 8, 9}},
      {"out of range", 1, 6, {0, -4, 10, 1 << 30, 2, 6, 7, 8, 9}},
  };
  for (const pivots& pc : cases) {
    // Widths below, equal to and above the packing width of 8, including ones that leave a
    // remainder: 15 is 8 + 7 and 22 is 16 + 6.
    for (i64 n : {1, 3, 8, 15, 22}) {
      const i64 lda = rows;  // tight: a pivot past the rows would leave A
      std::vector<double> a(lda * n + 4), want_a;
      // Adding x makes the finite entries of a row differ between columns, so a value taken from
      // the wrong column shows. Values are moved and not computed, so NaNs too are compared by
      // bits.
      for (i64 x = 0; x < i64(a.size()); ++x) a[x] = x < lda * n ? value(x) + x : from_bits(kSentinel);
      want_a = a;
      const i64 depth = pc.k2 - pc.k1 + 1;
      // Exactly n * depth cells are to be filled; the 8 after them are canaries.
      std::vector<double> buf(n * depth + 8, from_bits(kSentinel)), want_buf = buf;
      laswp_model(n, pc.k1, pc.k2, want_a, lda, pc.ipiv, want_buf);
      T.dlaswp_ncopy(n, pc.k1, pc.k2, a.data(), lda, pc.ipiv.data(), buf.data());
      for (i64 x = 0; x < i64(a.size()); ++x)
        ASSERT_EQ(bits(a[x]), bits(want_a[x])) << pc.name << " n " << n << " A at " << x;
      for (i64 x = 0; x < i64(buf.size()); ++x)
        ASSERT_EQ(bits(buf[x]), bits(want_buf[x])) << pc.name << " n " << n << " buffer at " << x;
    }
  }
  // Rows outside the leading dimension, or none: nothing is written.
  std::vector<double> a(18, 1.0), buf(8, from_bits(kSentinel));
  const std::vector<int> ipiv(12, 1);
  // With 9 as leading dimension, the first range starts below row 1, the second ends past row 9
  // and the third is empty.
  for (auto [k1, k2] : {std::array<i64, 2>{0, 3}, {1, 10}, {4, 3}}) {
    T.dlaswp_ncopy(2, k1, k2, a.data(), 9, ipiv.data(), buf.data());
    for (double v : buf) ASSERT_EQ(bits(v), kSentinel);
    for (double v : a) ASSERT_EQ(v, 1.0);
  }
}

}  // namespace
