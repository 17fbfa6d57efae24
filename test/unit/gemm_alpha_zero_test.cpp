// GEMM with alpha 0 reads neither A nor B: C becomes beta C (0 with beta 0,
// whatever C held), also when A and B hold NaN and infinities. On every
// table whose kernels of the precision are built and run here, installed
// directly, in every precision and transposition pair, on the small-matrix
// path, the blocked driver, the threaded driver and the batched executor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/emulated_run.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "runtime/server_internal.h"
#include "runtime/target_table.h"
#include "support/table_runs.h"

namespace {

using idx = std::int64_t;
using tesmira::target_table;

// Every GEMM slot of the precision (kernels, copies, beta, small-matrix
// permit and kernels; not the direct path, which no entry point takes)
// holds a kernel.
bool gemm_built(int target, char letter) {
  // Matching slots are found by name: for letter 's' the prefix is "sgemm_", and `rfind(head, 0)`
  // can match at position 0 alone, which makes it a starts-with test.
  const std::string head = std::string(1, letter) + "gemm_";
  int slots = 0;
  for (int i = 0; i < tesmira::slot_count; ++i) {
    const std::string name = tesmira::slot_name(i);
    if (name.rfind(head, 0) != 0 || name.find("direct") != std::string::npos) continue;
    // One matching slot without a kernel rules the whole table out, since a GEMM call may reach
    // different slots depending on its size and transposition.
    if (!tesmira::slot_bound(target, i)) return false;
    ++slots;
  }
  // A precision for which no slot name matched counts as not built; otherwise an empty scan would
  // pass as a complete table.
  return slots > 0;
}

// Scoped swap of the global table pointer `kolvane`. The initializer list saves the old pointer
// before the body overwrites it, and the destructor puts it back, so calls made during the
// object's lifetime go through `t`.
struct installed {
  target_table* saved;
  explicit installed(target_table* t) : saved(kolvane) {
    // The table's parameters are set up before the pointer is published, so that no call sees the
    // table without them.
    t->init_parameter();
    kolvane = t;
  }
  ~installed() { kolvane = saved; }
};

template <class T> struct ops;
// Maps an element type to its CBLAS calls, with scalars passed by value. `#p[0]` takes the first
// character of the stringized prefix, 's' for `s`. `batch` describes one group holding one
// product, so the address of each by-value parameter serves as an array of length one.
#define TT_REAL_OPS(T, p)                                                              \
  template <> struct ops<T> {                                                               \
    static constexpr char letter = #p[0];                                                   \
    static void gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, T alpha,  \
                     const T* a, int lda, const T* b, int ldb, T beta, T* c, int ldc) {     \
      cblas_##p##gemm(CblasColMajor, ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); \
    }                                                                                       \
    static void batch(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, T alpha, \
                      const T* a, int lda, const T* b, int ldb, T beta, T* c, int ldc) {    \
      const int size = 1;                                                                   \
      cblas_##p##gemm_batch(CblasColMajor, &ta, &tb, &m, &n, &k, &alpha, &a, &lda, &b,      \
                            &ldb, &beta, &c, &ldc, 1, &size);                               \
    }                                                                                       \
  };
// The complex calls take alpha and beta by address. The batch form expects arrays of void
// pointers, and `T**` does not convert to `void**`, hence the copies `av`, `bv` and `cv`.
#define TT_CPLX_OPS(T, p)                                                              \
  template <> struct ops<T> {                                                               \
    static constexpr char letter = #p[0];                                                   \
    static void gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, T alpha,  \
                     const T* a, int lda, const T* b, int ldb, T beta, T* c, int ldc) {     \
      cblas_##p##gemm(CblasColMajor, ta, tb, m, n, k, &alpha, a, lda, b, ldb, &beta, c,     \
                      ldc);                                                                 \
    }                                                                                       \
    static void batch(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, T alpha, \
                      const T* a, int lda, const T* b, int ldb, T beta, T* c, int ldc) {    \
      const int size = 1;                                                                   \
      const void* av = a;                                                                   \
      const void* bv = b;                                                                   \
      void* cv = c;                                                                         \
      cblas_##p##gemm_batch(CblasColMajor, &ta, &tb, &m, &n, &k, &alpha, &av, &lda, &bv,    \
                            &ldb, &beta, &cv, &ldc, 1, &size);                              \
    }                                                                                       \
  };
TT_REAL_OPS(float, s)
TT_REAL_OPS(double, d)
TT_CPLX_OPS(std::complex<float>, c)
TT_CPLX_OPS(std::complex<double>, z)
#undef TT_REAL_OPS
#undef TT_CPLX_OPS

// Operands of m x n x k: A and B full of NaN and infinities, C of small
// integers (or NaN when beta is 0, since C is then not read).
template <class T>
void check_table(const std::string& who, bool batch) {
  using R = decltype(std::real(T{}));
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  // Small-matrix sizes, sizes past the small-matrix permits (blocked), and
  // sizes large enough for threads when they are configured.
  const idx shapes[][3] = {{2, 2, 2}, {19, 7, 23}, {130, 120, 90}, {260, 230, 200}};
  // Three choices for each operand and two betas give 18 calls per shape, 72 per `check_table`.
  const CBLAS_TRANSPOSE letters[] = {CblasNoTrans, CblasTrans, CblasConjTrans};
  for (auto s : shapes)
    for (CBLAS_TRANSPOSE ta : letters)
      for (CBLAS_TRANSPOSE tb : letters)
        for (R beta : {R(2), R(0)}) {
          const idx m = s[0], n = s[1], k = s[2];
          // Each leading dimension exceeds the stored row count by one. For m n k 19 7 23, A
          // untransposed has lda 20 and 460 elements; transposed it has lda 24 and 456.
          const idx lda = (ta == CblasNoTrans ? m : k) + 1, lb = (tb == CblasNoTrans ? k : n) + 1;
          std::vector<T> a(std::size_t(lda * (ta == CblasNoTrans ? k : m)));
          std::vector<T> b(std::size_t(lb * (tb == CblasNoTrans ? n : k)));
          for (std::size_t i = 0; i < a.size(); ++i) a[i] = T(i % 3 == 0 ? nan : i % 3 == 1 ? inf : -inf);
          for (std::size_t i = 0; i < b.size(); ++i) b[i] = T(i % 2 == 0 ? nan : -inf);
          // Two spare rows per column of C; the comparison below covers them too, so a write past
          // row m is caught.
          const idx ldc = m + 2;
          std::vector<T> c(std::size_t(ldc * n));
          // Values cycle through -3..3, and doubling them is exact, so results can be compared
          // with ==. The remainder becomes an int before the subtraction because an unsigned one
          // would wrap.
          for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = beta == R(0) ? T(nan) : T(R(int(i % 7) - 3));
          // Starting from a copy of C leaves the spare rows of `want` at their old contents.
          std::vector<T> want = c;
          for (idx j = 0; j < n; ++j)
            for (idx i = 0; i < m; ++i) {
              T& w = want[std::size_t(i + j * ldc)];
              // Beta 0 assigns zero instead of multiplying, since NaN times 0 is still NaN.
              w = beta == R(0) ? T(0) : w * beta;
            }
          auto run = batch ? &ops<T>::batch : &ops<T>::gemm;
          run(ta, tb, int(m), int(n), int(k), T(0), a.data(), int(lda), b.data(), int(lb),
              T(beta), c.data(), int(ldc));
          idx bad = 0;
          // NaN never equals itself, so a pair of NaNs is accepted separately. With beta 0 that
          // applies to the spare rows only: inside the m x n part `want` is 0, and a leftover NaN
          // counts as bad.
          for (std::size_t i = 0; i < c.size(); ++i)
            if (!(c[i] == want[i]) && !(std::isnan(std::real(want[i])) &&
                                         std::isnan(std::real(c[i]))))
              ++bad;
          EXPECT_EQ(bad, 0) << who << (batch ? " batch" : "") << " m n k " << m << ' ' << n
                            << ' ' << k << " trans " << int(ta) << ' ' << int(tb) << " beta "
                            << beta;
        }
}

// The number of tables checked.
template <class T>
int every_table(int threads) {
  // The caller's thread count is put back at the end; a failed EXPECT does not leave the function,
  // so that line is still reached.
  const int saved = tesmira_get_num_threads();
  tesmira_set_num_threads(threads);
  int tables = 0;
  for (int t = 0; t < tesmira::filled_target_count; ++t) {
    // Both conditions are tested before the table is installed, so a skipped table is never made
    // current.
    if (!gemm_built(t, ops<T>::letter) || !table_runs::rows_run_here(t)) continue;
    // Lives for one iteration: the previous table is back before the next one is examined.
    installed use(tesmira::target_instance(t));
    const std::string who = std::string(tesmira::target_name(t)) + " threads " +
                            std::to_string(threads);
    check_table<T>(who, false);
    check_table<T>(who, true);
    ++tables;
  }
  tesmira_set_num_threads(saved);
  return tables;
}

template <class T> class GemmAlphaZero : public ::testing::Test {
 protected:
  void SetUp() override { tesmira_test::hang_guard::arm(300); }
  void TearDown() override { tesmira_test::hang_guard::disarm(); }
};
using Precisions = ::testing::Types<float, double, std::complex<float>, std::complex<double>>;
TYPED_TEST_SUITE(GemmAlphaZero, Precisions);

TYPED_TEST(GemmAlphaZero, NeitherAnorBReachesC) {
  // Each call restores the thread count it found, so the order in which the two operands are
  // evaluated does not matter. A table run under both settings counts twice; the sum is zero only
  // when no table ran.
  const int tables = every_table<TypeParam>(1) + every_table<TypeParam>(4);
  SKIP_IF_NONE_RAN(tables);
}

}  // namespace
