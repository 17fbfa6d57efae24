// The GEADD and scaled matrix copy entry points: the check orders of both
// conventions and layouts, the slot each order and operation reaches in
// every precision, results against a naive model on integer data (a zero
// alpha with NaN in A, non-square in-place transposes, lda != ldb), and the
// temporary of the in-place copy: its size and release, a failing
// allocator, and a size whose byte count wraps 64 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "interface/geadd_entry.h"
#include "interface/matcopy_entry.h"
#include "support/naive_blas.h"
#include "support/ref_level3_table.h"

extern "C" {
void dgeadd_(const int*, const int*, const double*, const double*, const int*,
             const double*, double*, const int*);
void domatcopy_(const char*, const char*, const int*, const int*,
                const double*, const double*, const int*, double*, const int*);
void dimatcopy_(const char*, const char*, const int*, const int*,
                const double*, double*, const int*, const int*);
}

using namespace tesmira;

namespace {

using i64 = std::int64_t;
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// What `call` wrote on standard output (or, with Err, standard error).
template <bool Err = false, class F> std::string output_of(F call) {
  std::FILE* stream = Err ? stderr : stdout;
  std::fflush(stream);
  if (Err) ::testing::internal::CaptureStderr();
  else ::testing::internal::CaptureStdout();
  call();
  std::fflush(stream);
  return Err ? ::testing::internal::GetCapturedStderr()
             : ::testing::internal::GetCapturedStdout();
}
template <class F> std::string stdout_of(F call) { return output_of<false>(call); }
template <class F> std::string stderr_of(F call) { return output_of<true>(call); }

struct report {
  std::string name;
  int position;
};
// The reports xerbla_ printed while `call` ran.
template <class F> std::vector<report> reports(F call) {
  const std::string out = stdout_of(call);
  std::vector<report> r;
  const std::string head = " ** On entry to ", mid = " parameter number ";
  for (std::size_t p = out.find(head); p != std::string::npos;
       p = out.find(head, p + 1)) {
    const std::size_t q = out.find(mid, p);
    r.push_back({out.substr(p + head.size(), q - p - head.size()),
                 std::atoi(out.c_str() + q + mid.size())});
  }
  return r;
}

int cblas_order_of(char o) {
  return o == 'C' || o == 'c' ? CblasColMajor : o == 'R' || o == 'r' ? CblasRowMajor : 100;
}
int cblas_op_of(char op) {
  switch (op) {
    case 'N': case 'n': return CblasNoTrans;
    case 'T': case 't': return CblasTrans;
    case 'R': case 'r': return CblasConjNoTrans;
    case 'C': case 'c': return CblasConjTrans;
    default: return 110;
  }
}
bool transposing(char op) { return op == 'T' || op == 'C'; }

// ------------------------------------------------------------------ GEADD

struct geadd_error_case {
  int m, n, lda, ldc;
  int fortran, col, row;  // position reported; 0: none
};

TEST(ExtGeadd, CheckOrdersOfEachConventionAndLayout) {
  const geadd_error_case cases[] = {
      {2, 3, 2, 2, 0, 0, 5},    {2, 3, 3, 3, 0, 0, 0},
      {3, 2, 0, 0, 8, 5, 5},    {-1, -1, 1, 1, 1, 1, 2},
      {0, 5, 1, 1, 0, 0, 5},    {0, 5, 0, 1, 5, 5, 5},
      {2, -1, 2, 2, 2, 2, 2},   {-1, 3, 3, 3, 1, 1, 1},
      {2, 3, 1, 2, 5, 5, 5},    {2, 3, 2, 1, 8, 8, 5},
      {3, 2, 2, 3, 5, 5, 0},    {2, 3, 3, 2, 0, 0, 8},
      {-1, 2, 0, 0, 1, 1, 1},   {2, -1, 0, 0, 2, 2, 2},
      {0, 0, 0, 0, 8, 5, 5},
  };
  for (const auto& e : cases) {
    for (int conv : {0, int(CblasColMajor), int(CblasRowMajor)}) {
      std::vector<double> a(64, 1);
      naive::guarded_matrix<double> c(8, 8, 8);
      c.fill_int(1);
      const double alpha = 1, beta = 1;
      auto got = reports([&] {
        if (conv == 0)
          dgeadd_(&e.m, &e.n, &alpha, a.data(), &e.lda, &beta, c.data(), &e.ldc);
        else
          cblas_dgeadd(CBLAS_LAYOUT(conv), e.m, e.n, alpha, a.data(), e.lda,
                       beta, c.data(), e.ldc);
      });
      const int want = conv == 0 ? e.fortran : conv == CblasColMajor ? e.col : e.row;
      const std::string what = "convention " + std::to_string(conv) + " m " +
                               std::to_string(e.m) + " n " + std::to_string(e.n) +
                               " lda " + std::to_string(e.lda) + " ldc " +
                               std::to_string(e.ldc);
      if (want == 0) {
        EXPECT_TRUE(got.empty()) << what;
        continue;
      }
      ASSERT_EQ(got.size(), 1u) << what;
      EXPECT_EQ(got[0].name, "DGEADD ") << what;
      EXPECT_EQ(got[0].position, want) << what;
      EXPECT_TRUE(c.unchanged()) << what;
    }
  }
  for (int layout : {0, 100, 103}) {
    double x = 0;
    auto got = reports([&] { cblas_dgeadd(CBLAS_LAYOUT(layout), 1, 1, 1, &x, 1, 1, &x, 1); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "DGEADD ");
    EXPECT_EQ(got[0].position, 0);
  }
}

// The sum is element by element, so a row-major matrix is checked on the
// column-major view of its storage (its transpose).
TEST(ExtGeadd, ResultsBothConventionsAndLayouts) {
  const int shapes[][2] = {{1, 1}, {7, 5}, {33, 17}, {4, 40}};
  for (auto s : shapes)
    for (int conv : {0, int(CblasColMajor), int(CblasRowMajor)})
      for (double alpha : {3.0, 0.0})
        for (double beta : {-2.0, 0.0, 1.0}) {
          const int m = s[0], n = s[1];
          const bool row = conv == CblasRowMajor;
          const i64 vr = row ? n : m, vc = row ? m : n;
          const int lda = int(vr + 2), ldc = int(vr + 3);
          // A zero alpha leaves A unread: it holds NaN then.
          std::vector<double> a = alpha == 0
                                      ? std::vector<double>(std::size_t(lda * vc), nan_value)
                                      : naive::int_matrix<double>(vr, vc, lda, 11);
          naive::guarded_matrix<double> c(vr, vc, ldc);
          c.fill_int(12);
          std::vector<double> want = c.storage();
          for (i64 j = 0; j < vc; ++j)
            for (i64 i = 0; i < vr; ++i) {
              double& w = want[std::size_t(i + j * ldc)];
              w = alpha == 0 ? beta * w : alpha * a[std::size_t(i + j * lda)] + beta * w;
            }
          if (conv == 0)
            dgeadd_(&m, &n, &alpha, a.data(), &lda, &beta, c.data(), &ldc);
          else
            cblas_dgeadd(CBLAS_LAYOUT(conv), m, n, alpha, a.data(), lda, beta,
                         c.data(), ldc);
          EXPECT_TRUE(c.matches(want)) << "convention " << conv << " " << m << "x"
                                       << n << " alpha " << alpha << " beta " << beta;
        }
}

// ------------------------------------------------ omatcopy and imatcopy checks

struct copy_error_case {
  char order, op;
  int rows, cols, lda, ldb;
  int position;  // 9 stands for ldb (8 in imatcopy); 0: none
};

TEST(ExtMatcopy, CheckOrdersOfBothFamiliesAndConventions) {
  const copy_error_case cases[] = {
      {'X', 'X', 2, 3, 2, 3, 1},  {'C', 'X', -1, 3, 2, 3, 2},
      {'X', 'N', 2, 3, 0, 0, 1},  {'C', 'N', 0, 3, 0, 1, 7},
      {'C', 'T', 5, 3, 5, 3, 0},  {'C', 'T', 5, 3, 5, 2, 9},
      {'R', 'N', 2, 6, 4, 6, 7},  {'R', 'N', 2, 3, 3, 2, 9},
      {'C', 'N', 0, 0, 1, 1, 0},  {'c', 'r', 3, 2, 3, 3, 0},
      {'R', 'C', 3, 2, 2, 3, 0},  {'R', 'C', 3, 2, 2, 2, 9},
      {'R', 'T', 3, 2, 2, 2, 9},  {'C', 'N', 3, -1, 3, 3, 4},
      {'C', 'N', -1, -1, 0, 0, 3}, {'C', 'T', 2, 3, 1, 3, 7},
      {'C', 'C', 2, 3, 2, 2, 9},  {'r', 't', 4, 2, 2, 4, 0},
  };
  for (const auto& e : cases)
    for (bool in_place : {false, true})
      for (bool fortran : {true, false}) {
        std::vector<double> a(64, 1);
        naive::guarded_matrix<double> b(64, 1, 64);
        b.fill_int(3);
        const double alpha = 2;
        auto got = reports([&] {
          if (!in_place && fortran)
            domatcopy_(&e.order, &e.op, &e.rows, &e.cols, &alpha, a.data(), &e.lda,
                       b.data(), &e.ldb);
          else if (!in_place)
            cblas_domatcopy(CBLAS_ORDER(cblas_order_of(e.order)),
                            CBLAS_TRANSPOSE(cblas_op_of(e.op)), e.rows, e.cols,
                            alpha, a.data(), e.lda, b.data(), e.ldb);
          else if (fortran)
            dimatcopy_(&e.order, &e.op, &e.rows, &e.cols, &alpha, b.data(), &e.lda,
                       &e.ldb);
          else
            cblas_dimatcopy(CBLAS_ORDER(cblas_order_of(e.order)),
                            CBLAS_TRANSPOSE(cblas_op_of(e.op)), e.rows, e.cols,
                            alpha, b.data(), e.lda, e.ldb);
        });
        const std::string what = std::string(in_place ? "imatcopy " : "omatcopy ") +
                                 (fortran ? "fortran " : "cblas ") + e.order + e.op +
                                 " " + std::to_string(e.rows) + "x" +
                                 std::to_string(e.cols) + " lda " +
                                 std::to_string(e.lda) + " ldb " + std::to_string(e.ldb);
        if (e.position == 0) {
          EXPECT_TRUE(got.empty()) << what;
          continue;
        }
        ASSERT_EQ(got.size(), 1u) << what;
        EXPECT_EQ(got[0].name, in_place ? "DIMATCOPY" : "DOMATCOPY") << what;
        EXPECT_EQ(got[0].position, e.position == 9 && in_place ? 8 : e.position) << what;
        EXPECT_TRUE(b.unchanged()) << what;
      }
}

// --------------------------------------------------------- numeric results

// alpha x as the copy kernels form it: a zero alpha stores zeros without
// reading A, except in the row-major transposing forms, which always
// multiply (NaN in A stays NaN there).
double scaled(double alpha, double x, bool row, bool transposes) {
  if (alpha == 0 && !(row && transposes)) return 0;
  return alpha * x;
}

// Writes alpha op(A) of the rows x cols matrix A (lda) into b (ldb), both
// stored in the order `row`.
void model_copy(bool row, bool transposes, i64 rows, i64 cols, double alpha,
                const double* a, i64 lda, double* b, i64 ldb) {
  for (i64 i = 0; i < rows; ++i)
    for (i64 j = 0; j < cols; ++j) {
      const double x = row ? a[i * lda + j] : a[i + j * lda];
      const i64 p = transposes ? j : i, q = transposes ? i : j;
      (row ? b[p * ldb + q] : b[p + q * ldb]) = scaled(alpha, x, row, transposes);
    }
}

TEST(ExtOmatcopy, ResultsEveryOrderAndOperation) {
  const int shapes[][2] = {{1, 1}, {5, 3}, {3, 5}, {17, 9}};
  for (auto s : shapes)
    for (char order : {'C', 'R'})
      for (char op : {'N', 'T', 'R', 'C'})
        for (double alpha : {2.0, 1.0, 0.0})
          for (bool fortran : {true, false}) {
            const int rows = s[0], cols = s[1];
            const bool row = order == 'R', tr = transposing(op);
            // Column-major views of the storage of A and of B.
            const i64 avr = row ? cols : rows, avc = row ? rows : cols;
            const i64 br = tr ? cols : rows, bc = tr ? rows : cols;
            const i64 bvr = row ? bc : br, bvc = row ? br : bc;
            const int lda = int(avr + 2), ldb = int(bvr + 1);
            std::vector<double> a = naive::int_matrix<double>(avr, avc, lda, 21);
            if (alpha == 0)
              for (i64 j = 0; j < avc; ++j)
                for (i64 i = 0; i < avr; i += 2) a[std::size_t(i + j * lda)] = nan_value;
            naive::guarded_matrix<double> b(bvr, bvc, ldb);
            b.fill_int(22);
            std::vector<double> want = b.storage();
            model_copy(row, tr, rows, cols, alpha, a.data(), lda, want.data(), ldb);
            if (fortran) {
              const char o = char(order | 0x20);  // lower case is read as upper
              domatcopy_(&o, &op, &rows, &cols, &alpha, a.data(), &lda, b.data(), &ldb);
            } else {
              cblas_domatcopy(CBLAS_ORDER(cblas_order_of(order)),
                              CBLAS_TRANSPOSE(cblas_op_of(op)), rows, cols, alpha,
                              a.data(), lda, b.data(), ldb);
            }
            EXPECT_TRUE(b.matches(want)) << (fortran ? "fortran " : "cblas ") << order
                                         << op << " " << rows << "x" << cols
                                         << " alpha " << alpha;
          }
}

struct imat_case {
  char order, op;  // op N or T; each also runs as R or C
  int rows, cols, lda, ldb;
  bool temporary;  // goes through the temporary
};

// In place (lda == ldb, a transposition only when square) and through the
// temporary: non-square transposes, lda < ldb and lda > ldb.
const imat_case imat_cases[] = {
    {'C', 'N', 4, 3, 5, 5, false}, {'C', 'T', 4, 4, 6, 6, false},
    {'C', 'T', 3, 5, 5, 5, true},  {'C', 'N', 4, 2, 4, 6, true},
    {'C', 'N', 6, 3, 8, 6, true},  {'C', 'T', 4, 4, 4, 7, true},
    {'C', 'T', 4, 4, 7, 5, true},  {'C', 'T', 5, 3, 6, 4, true},
    {'C', 'T', 1, 4, 1, 4, true},  {'R', 'N', 3, 4, 6, 6, false},
    {'R', 'T', 5, 5, 5, 5, false}, {'R', 'T', 2, 6, 6, 3, true},
    {'R', 'N', 3, 5, 5, 9, true},  {'R', 'N', 4, 5, 8, 5, true},
    {'R', 'T', 6, 2, 2, 6, true},  {'R', 'T', 3, 3, 5, 3, true},
    {'R', 'T', 3, 3, 3, 4, true},
};

// Runs one imatcopy on an array as large as both the input (lda) and the
// result (ldb) need, between guard regions, and compares the result with
// the model. Every element of the array is left alone when `untouched`.
::testing::AssertionResult check_imatcopy(const imat_case& e, char op, double alpha,
                                          bool fortran, bool untouched = false) {
  const bool row = e.order == 'R', tr = transposing(op);
  const i64 lines_a = row ? e.rows : e.cols, len_a = row ? e.cols : e.rows;
  const i64 br = tr ? e.cols : e.rows, bc = tr ? e.rows : e.cols;
  const i64 lines_b = row ? br : bc, len_b = row ? bc : br;
  const i64 total = std::max(e.lda * lines_a, e.ldb * lines_b), guard = 16;
  std::vector<double> buf(std::size_t(total + 2 * guard), naive::marker<double>());
  double* ab = buf.data() + guard;
  naive::int_source g(31);
  for (i64 l = 0; l < lines_a; ++l)
    for (i64 x = 0; x < len_a; ++x)
      ab[l * e.lda + x] = (alpha == 0 && x % 2 == 0) ? nan_value : g.value<double>(-4, 4);
  const std::vector<double> before = buf;
  std::vector<double> want(static_cast<std::size_t>(total));
  model_copy(row, tr, e.rows, e.cols, alpha, ab, e.lda, want.data(), e.ldb);

  if (fortran) {
    dimatcopy_(&e.order, &op, &e.rows, &e.cols, &alpha, ab, &e.lda, &e.ldb);
  } else {
    cblas_dimatcopy(CBLAS_ORDER(cblas_order_of(e.order)),
                    CBLAS_TRANSPOSE(cblas_op_of(op)), e.rows, e.cols, alpha, ab,
                    e.lda, e.ldb);
  }
  auto where = [&] {
    return std::string(fortran ? "fortran " : "cblas ") + e.order + op + " " +
           std::to_string(e.rows) + "x" + std::to_string(e.cols) + " lda " +
           std::to_string(e.lda) + " ldb " + std::to_string(e.ldb) + " alpha " +
           std::to_string(alpha) + ": ";
  };
  if (untouched) {
    if (std::memcmp(buf.data(), before.data(), buf.size() * sizeof(double)) != 0)
      return ::testing::AssertionFailure() << where() << "the array changed";
    return ::testing::AssertionSuccess();
  }
  for (i64 p = 0; p < guard; ++p)
    if (!naive::same_bits(buf[std::size_t(p)], before[std::size_t(p)]) ||
        !naive::same_bits(buf[buf.size() - 1 - std::size_t(p)],
                          before[buf.size() - 1 - std::size_t(p)]))
      return ::testing::AssertionFailure() << where() << "guard written";
  for (i64 l = 0; l < lines_b; ++l)
    for (i64 x = 0; x < len_b; ++x) {
      const std::size_t p = std::size_t(l * e.ldb + x);
      if (!naive::close(ab[p], want[p], 0))
        return ::testing::AssertionFailure() << where() << "element " << x << " of line "
                                             << l << ": got " << ab[p] << ", want "
                                             << want[p];
    }
  return ::testing::AssertionSuccess();
}

char twin_letter(char op) { return op == 'N' ? 'R' : 'C'; }

TEST(ExtImatcopy, ResultsInPlaceAndThroughTheTemporary) {
  for (const auto& e : imat_cases)
    for (char op : {e.op, twin_letter(e.op)})
      for (double alpha : {2.0, 1.0, 0.0})
        for (bool fortran : {true, false})
          EXPECT_TRUE(check_imatcopy(e, op, alpha, fortran));
}

// ------------------------------------------------------ the temporary

struct temp_log {
  int allocs = 0, releases = 0;
  std::vector<std::size_t> sizes;
  bool fail = false;
};
temp_log tlog;
void* log_alloc(std::size_t n) {
  ++tlog.allocs;
  tlog.sizes.push_back(n);
  return tlog.fail ? nullptr : std::malloc(n);
}
void log_release(void* p) {
  ++tlog.releases;
  std::free(p);
}
const matcopy_temp_system logged_system{log_alloc, log_release};

class scoped_temp_system {
 public:
  explicit scoped_temp_system(bool fail) {
    tlog = temp_log{};
    tlog.fail = fail;
    matcopy_set_temp_system(&logged_system);
  }
  ~scoped_temp_system() { matcopy_set_temp_system(nullptr); }
};

// rows * cols elements (the result and no more), taken only off the
// in-place paths and always given back.
TEST(ExtImatcopy, TemporarySizeAndRelease) {
  for (const auto& e : imat_cases) {
    scoped_temp_system sys(false);
    EXPECT_TRUE(check_imatcopy(e, e.op, 2, false));
    const std::string what = std::string(1, e.order) + e.op + " " + std::to_string(e.rows) +
                             "x" + std::to_string(e.cols) + " lda " + std::to_string(e.lda) +
                             " ldb " + std::to_string(e.ldb);
    ASSERT_EQ(tlog.allocs, e.temporary ? 1 : 0) << what;
    EXPECT_EQ(tlog.releases, tlog.allocs) << what;
    if (e.temporary) {
      EXPECT_EQ(tlog.sizes[0], std::size_t(e.rows) * std::size_t(e.cols) * 8) << what;
    }
  }
  // Empty matrices take nothing.
  scoped_temp_system sys(false);
  double x[4] = {1, 2, 3, 4};
  cblas_dimatcopy(CblasColMajor, CblasTrans, 0, 3, 2, x, 1, 3);
  cblas_dimatcopy(CblasColMajor, CblasNoTrans, 2, 0, 2, x, 2, 4);
  EXPECT_EQ(tlog.allocs, 0);
  EXPECT_EQ(x[0], 1);
}

// Without a temporary the call still returns: a matrix that is not
// transposed, or is square, is done where it stands; a non-square transpose
// reports the failure on standard error (nothing on standard output) and
// leaves the array as it was.
TEST(ExtImatcopy, FailingAllocatorNeverEndsTheProgram) {
  for (const auto& e : imat_cases) {
    if (!e.temporary) continue;
    for (char op : {e.op, twin_letter(e.op)})
      for (double alpha : {2.0, 1.0, 0.0}) {
        scoped_temp_system sys(true);
        const bool done_in_place = !transposing(op) || e.rows == e.cols;
        std::string out;
        const std::string err = stderr_of([&] {
          out = stdout_of([&] { EXPECT_TRUE(check_imatcopy(e, op, alpha, true, !done_in_place)); });
        });
        const std::string want =
            "Tesmira : DIMATCOPY: memory allocation of " +
            std::to_string(std::size_t(e.rows) * std::size_t(e.cols) * 8) +
            " bytes failed; the matrix is left unchanged.\n";
        EXPECT_EQ(err, done_in_place ? "" : want) << e.order << op << " " << e.rows << "x" << e.cols;
        EXPECT_EQ(out, "");
        EXPECT_EQ(tlog.allocs, 1);
        EXPECT_EQ(tlog.releases, 0);
      }
  }
}

// A column-major transpose of 2^31 - 1 rows by 2^31 - 2 columns passes the
// checks; its (2^31 - 1)(2^31 - 2) elements are about 2^65 bytes, which
// 64-bit arithmetic would wrap to a small temporary that the copy then
// overruns. No allocation is asked for, and the failure is reported.
TEST(ExtImatcopy, TemporarySizeThatOverflowsIsNotAllocated) {
  scoped_temp_system sys(false);
  const int rows = 2147483647, cols = 2147483646, lda = rows, ldb = cols;
  double x[4] = {1, 2, 3, 4};
  const std::string err = stderr_of([&] {
    cblas_dimatcopy(CblasColMajor, CblasTrans, rows, cols, 2, x, lda, ldb);
  });
  EXPECT_EQ(err, "Tesmira : DIMATCOPY: its temporary is too large to allocate; the matrix is "
                 "left unchanged.\n");
  EXPECT_EQ(tlog.allocs, 0);
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[3], 4);
}

// With the system's own allocator: a transpose of 2^25 x 2^22 elements needs
// 2^50 bytes, more than any address space holds, so the allocation fails
// for certain. The failure is reported on standard error and nothing of the
// array is read or written (the array passed is only four elements long).
TEST(ExtImatcopy, AllocationThatCannotSucceedIsReported) {
  const int rows = 1 << 25, cols = 1 << 22, lda = rows, ldb = cols;
  double x[4] = {1, 2, 3, 4};
  std::string out;
  const std::string err = stderr_of([&] {
    out = stdout_of([&] { dimatcopy_("C", "T", &rows, &cols, x, x, &lda, &ldb); });
  });
  EXPECT_EQ(err, "Tesmira : DIMATCOPY: memory allocation of 1125899906842624 bytes failed; the "
                 "matrix is left unchanged.\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[3], 4);
}

// ------------------------------------------- slot selection, every precision

struct slot_call {
  std::string slot;
  std::vector<i64> ints;
  std::vector<double> reals;
  std::vector<const void*> ptrs;
};
std::vector<slot_call> slot_log;

void put(slot_call& c, i64 v) { c.ints.push_back(v); }
void put(slot_call& c, double v) { c.reals.push_back(v); }
void put(slot_call& c, const void* p) { c.ptrs.push_back(p); }

// A slot that logs its name and arguments.
template <int Slot, class F> struct spy;
template <int Slot, class... A> struct spy<Slot, int(A...)> {
  static int call(A... args) {
    slot_call c{slot_name(Slot), {}, {}, {}};
    (put(c, args), ...);
    slot_log.push_back(std::move(c));
    return 0;
  }
};

target_table spy_table() {
  target_table t = *current_table();
#define TT_SPY(name, T, fam) t.name = &spy<slot_##name, tf_##fam<T>>::call;
  TT_OMAT_REAL(TT_SPY, s, omatcopy, float, omatcopy)
  TT_OMAT_REAL(TT_SPY, d, omatcopy, double, omatcopy)
  TT_OMAT_CPLX(TT_SPY, c, omatcopy, float, comatcopy)
  TT_OMAT_CPLX(TT_SPY, z, omatcopy, double, comatcopy)
  TT_OMAT_REAL(TT_SPY, s, imatcopy, float, imatcopy)
  TT_OMAT_REAL(TT_SPY, d, imatcopy, double, imatcopy)
  TT_OMAT_CPLX(TT_SPY, c, imatcopy, float, cimatcopy)
  TT_OMAT_CPLX(TT_SPY, z, imatcopy, double, cimatcopy)
  TT_SPY(sgeadd_k, float, geadd)
  TT_SPY(dgeadd_k, double, geadd)
  TT_SPY(cgeadd_k, float, cgeadd)
  TT_SPY(zgeadd_k, double, cgeadd)
#undef TT_SPY
  return t;
}

// The slot of a family for an order and an operation letter: R and C
// conjugate in the complex precisions and are N and T in the real ones.
template <class Pr> std::string form_slot(const char* family, char order, char op) {
  std::string s(1, Pr::letter);
  s += family;
  s += "_k_";
  s += order == 'C' ? 'c' : 'r';
  s += transposing(op) ? 't' : 'n';
  if (Pr::is_complex && (op == 'R' || op == 'C')) s += 'c';
  return s;
}

::testing::AssertionResult is_call(const slot_call& c, const std::string& slot,
                                   const std::vector<i64>& ints,
                                   const std::vector<double>& reals,
                                   const std::vector<const void*>& ptrs) {
  if (c.slot != slot)
    return ::testing::AssertionFailure() << "slot " << c.slot << ", want " << slot;
  if (c.ints != ints) return ::testing::AssertionFailure() << c.slot << ": sizes differ";
  if (c.reals != reals) return ::testing::AssertionFailure() << c.slot << ": scalars differ";
  if (c.ptrs != ptrs) return ::testing::AssertionFailure() << c.slot << ": pointers differ";
  return ::testing::AssertionSuccess();
}

template <class Pr> void check_slot_selection() {
  using R = typename Pr::real;
  target_table t = spy_table();
  ref3::scoped_table use(&t);
  const R alpha[2] = {R(2), R(-3)}, beta[2] = {R(5), R(7)};
  const std::vector<double> alphas = Pr::is_complex ? std::vector<double>{2, -3}
                                                    : std::vector<double>{2};
  const std::vector<double> ones{1};
  std::vector<R> a(256), b(256);
  const void* pa = a.data();
  const void* pb = b.data();

  for (char order : {'C', 'R'})
    for (char op : {'N', 'T', 'R', 'C'}) {
      SCOPED_TRACE(std::string(1, Pr::letter) + " order " + order + " op " + op);
      const bool tr = transposing(op);
      const int o = cblas_order_of(order), v = cblas_op_of(op);
      int rows = 5, cols = 3, lda = 7, ldb = 6;

      // omatcopy: one call of the form's slot, everything passed on.
      for (bool fortran : {true, false}) {
        slot_log.clear();
        if (fortran)
          omatcopy_fortran<Pr>(&order, &op, &rows, &cols, alpha, a.data(), &lda,
                               b.data(), &ldb);
        else
          omatcopy_cblas<Pr>(o, v, rows, cols, alpha, a.data(), lda, b.data(), ldb);
        ASSERT_EQ(slot_log.size(), 1u);
        EXPECT_TRUE(is_call(slot_log[0], form_slot<Pr>("omatcopy", order, op),
                            {5, 3, 7, 6}, alphas, {pa, pb}));
      }

      // imatcopy in place: square with any operation, any shape without
      // transposition.
      slot_log.clear();
      imatcopy_cblas<Pr>(o, v, 4, 4, alpha, b.data(), 6, 6);
      ASSERT_EQ(slot_log.size(), 1u);
      EXPECT_TRUE(is_call(slot_log[0], form_slot<Pr>("imatcopy", order, op),
                          {4, 4, 6}, alphas, {pb}));
      if (!tr) {
        slot_log.clear();
        const char f_order = char(order | 0x20);
        imatcopy_fortran<Pr>(&f_order, &op, &rows, &cols, alpha, b.data(), &lda, &lda);
        ASSERT_EQ(slot_log.size(), 1u);
        EXPECT_TRUE(is_call(slot_log[0], form_slot<Pr>("imatcopy", order, op),
                            {5, 3, 7}, alphas, {pb}));
      }

      // Through the temporary: alpha op(A) into it with its own leading
      // dimension, then (real data) the plain slot of the order copies it
      // back; complex data is moved back as it stands.
      {
        scoped_temp_system sys(false);
        slot_log.clear();
        imatcopy_cblas<Pr>(o, v, rows, cols, alpha, b.data(), lda, ldb);
        ASSERT_EQ(slot_log.size(), Pr::is_complex ? 1u : 2u);
        ASSERT_EQ(slot_log[0].ptrs.size(), 2u);
        const void* tmp = slot_log[0].ptrs[1];
        const i64 ldt = ((order == 'C') != tr) ? 5 : 3;
        EXPECT_TRUE(is_call(slot_log[0], form_slot<Pr>("omatcopy", order, op),
                            {5, 3, 7, ldt}, alphas, {pb, tmp}));
        if (!Pr::is_complex)
          EXPECT_TRUE(is_call(slot_log[1], form_slot<Pr>("omatcopy", order, 'N'),
                              {tr ? 3 : 5, tr ? 5 : 3, ldt, 6}, ones, {tmp, pb}));
        EXPECT_EQ(tlog.allocs, 1);
        EXPECT_EQ(tlog.releases, 1);
      }

      // Empty matrices reach no slot.
      slot_log.clear();
      omatcopy_cblas<Pr>(o, v, 0, 3, alpha, a.data(), 7, b.data(), 6);
      imatcopy_cblas<Pr>(o, v, 5, 0, alpha, b.data(), 7, 6);
      EXPECT_TRUE(slot_log.empty());
    }

  // GEADD: the caller's m x n, or n x m for a row-major call.
  const std::vector<double> scalars =
      Pr::is_complex ? std::vector<double>{2, -3, 5, 7} : std::vector<double>{2, 5};
  const int m = 5, n = 3, ld = 6;
  slot_log.clear();
  geadd_fortran<Pr>(&m, &n, alpha, a.data(), &ld, beta, b.data(), &ld);
  geadd_cblas<Pr>(CblasColMajor, m, n, alpha, a.data(), ld, beta, b.data(), ld);
  geadd_cblas<Pr>(CblasRowMajor, m, n, alpha, a.data(), ld, beta, b.data(), ld);
  geadd_cblas<Pr>(CblasRowMajor, 0, n, alpha, a.data(), ld, beta, b.data(), ld);
  const int zero = 0;
  geadd_fortran<Pr>(&m, &zero, alpha, a.data(), &ld, beta, b.data(), &ld);
  ASSERT_EQ(slot_log.size(), 3u);  // the empty ones reach no slot
  const std::string geadd = std::string(1, Pr::letter) + "geadd_k";
  EXPECT_TRUE(is_call(slot_log[0], geadd, {5, 3, 6, 6}, scalars, {pa, pb}));
  EXPECT_TRUE(is_call(slot_log[1], geadd, {5, 3, 6, 6}, scalars, {pa, pb}));
  EXPECT_TRUE(is_call(slot_log[2], geadd, {3, 5, 6, 6}, scalars, {pa, pb}));

  // The names reported for the precision.
  const std::string letter(1, Pr::upper);
  auto got = reports([&] {
    geadd_cblas<Pr>(CblasColMajor, -1, 1, alpha, a.data(), 1, beta, b.data(), 1);
    omatcopy_cblas<Pr>(CblasColMajor, 0, 1, 1, alpha, a.data(), 1, b.data(), 1);
    imatcopy_cblas<Pr>(0, CblasNoTrans, 1, 1, alpha, b.data(), 1, 1);
  });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].name, letter + "GEADD ");
  EXPECT_EQ(got[1].name, letter + "OMATCOPY");
  EXPECT_EQ(got[1].position, 2);
  EXPECT_EQ(got[2].name, letter + "IMATCOPY");
  EXPECT_EQ(got[2].position, 1);

  // Without the temporary a non-square transpose reaches no slot and says
  // so on standard error, under the precision's name, asking for the
  // result's 15 elements.
  scoped_temp_system failing(true);
  slot_log.clear();
  const std::string err = stderr_of(
      [&] { imatcopy_cblas<Pr>(CblasRowMajor, CblasTrans, 5, 3, alpha, b.data(), 3, 5); });
  EXPECT_TRUE(slot_log.empty());
  EXPECT_EQ(err, "Tesmira : " + letter + "IMATCOPY: memory allocation of " +
                     std::to_string(15 * elem_bytes<Pr>) +
                     " bytes failed; the matrix is left unchanged.\n");
}

TEST(ExtMatrixSlots, EveryPrecisionOrderAndOperation) {
  check_slot_selection<prec_s>();
  check_slot_selection<prec_d>();
  check_slot_selection<prec_c>();
  check_slot_selection<prec_z>();
}

}  // namespace
