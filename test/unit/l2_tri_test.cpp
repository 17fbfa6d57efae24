// Triangular Level-2 drivers and entry points: products (full, packed, band;
// serial and threaded) against the naive reference on integer data, solves
// recovering the integer vector a product made (unit or +-1 diagonals, so
// every step is exact), at block edges of a small level2_block, with
// negative and strided increments; the entry points' checks and row-major
// mapping.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "cblas.h"
#include "driver/level2/tri_drivers.h"
#include "l2_support.h"

extern "C" {
void dtrmv_(const char*, const char*, const char*, const int*, const double*,
            const int*, double*, const int*);
void dtrsv_(const char*, const char*, const char*, const int*, const double*,
            const int*, double*, const int*);
void dtbmv_(const char*, const char*, const char*, const int*, const int*,
            const double*, const int*, double*, const int*);
void dtpsv_(const char*, const char*, const char*, const int*, const double*,
            double*, const int*);
}

using namespace l2test;

namespace {

enum class st { full, packed, band };
constexpr char op_letters[4] = {'N', 'T', 'R', 'C'};

template <class Pr> struct tri_case {
  using E = elem<Pr>;
  using R = typename Pr::real;
  st storage;
  int index;  // diag + 2 uplo + 4 op
  i64 n, k, incx;

  char uplo() const { return (index & 2) ? 'L' : 'U'; }
  char diag() const { return (index & 1) ? 'N' : 'U'; }
  char op() const { return op_letters[index >> 2]; }
  i64 lda() const { return storage == st::band ? k + 3 : n + 2; }

  // The stored array: integers in the triangle, +-1 (complex also +-i) on
  // the diagonal so that a solve is exact; the unit diagonal holds NaN.
  std::vector<E> matrix() const {
    naive::int_source g(100 + index + 7 * n);
    const i64 ld = lda();
    const i64 size = storage == st::packed ? n * (n + 1) / 2 : ld * n;
    std::vector<E> a(size_t(size), E(R(99)));
    auto diag_value = [&](i64 j) {
      if (diag() == 'U') return E(std::numeric_limits<R>::quiet_NaN());
      if constexpr (Pr::is_complex)
        return (j % 3 == 1) ? E(0, (j & 1) ? -1 : 1) : E((j & 2) ? -1 : 1, 0);
      else
        return E((j & 2) ? -1 : 1);
    };
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i) {
        const bool stored = uplo() == 'U' ? i <= j : i >= j;
        if (!stored) continue;
        if (storage == st::band && (uplo() == 'U' ? j - i > k : i - j > k)) continue;
        const E v = i == j ? diag_value(j) : g.value<E>(-2, 2);
        if (storage == st::packed)
          a[size_t(naive::packed_index(uplo(), n, i, j))] = v;
        else if (storage == st::band)
          a[size_t((uplo() == 'U' ? k + i - j : i - j) + j * ld)] = v;
        else
          a[size_t(i + j * ld)] = v;
      }
    return a;
  }

  void naive_product(const std::vector<E>& a, E* x) const {
    if (storage == st::full)
      naive::trmv<E>(uplo(), op(), diag(), n, a.data(), lda(), x, incx);
    else if (storage == st::packed)
      naive::tpmv<E>(uplo(), op(), diag(), n, a.data(), x, incx);
    else
      naive::tbmv<E>(uplo(), op(), diag(), n, k, a.data(), lda(), x, incx);
  }

  // The driver of the case on x (element 0 at the pointer).
  void run(const std::vector<E>& a, E* x0, bool solve, int threads, R* buffer) const {
    using D = tesmira::tri_drivers<Pr>;
    const R* ap = reinterpret_cast<const R*>(a.data());
    R* x = reinterpret_cast<R*>(x0);
    if (storage == st::full) {
      if (solve) D::trsv[index](n, ap, lda(), x, incx, buffer);
      else if (threads > 1) D::trmv_thread[index](n, ap, lda(), x, incx, buffer, threads);
      else D::trmv[index](n, ap, lda(), x, incx, buffer);
    } else if (storage == st::packed) {
      if (solve) D::tpsv[index](n, ap, x, incx, buffer);
      else if (threads > 1) D::tpmv_thread[index](n, ap, x, incx, buffer, threads);
      else D::tpmv[index](n, ap, x, incx, buffer);
    } else {
      if (solve) D::tbsv[index](n, k, ap, lda(), x, incx, buffer);
      else if (threads > 1) D::tbmv_thread[index](n, k, ap, lda(), x, incx, buffer, threads);
      else D::tbmv[index](n, k, ap, lda(), x, incx, buffer);
    }
  }

  std::string what(int threads) const {
    return std::string("storage ") + "FPB"[int(storage)] + " " + op() + uplo() + diag() +
           " n " + std::to_string(n) + " k " + std::to_string(k) + " incx " +
           std::to_string(incx) + " threads " + std::to_string(threads);
  }
};

template <class Pr> void drivers_of_precision() {
  using E = elem<Pr>;
  using R = typename Pr::real;
  l2_test_table table;
  scoped_threads server(16);
  std::vector<R> buffer(size_t(1) << 20);
  const int variants = Pr::is_complex ? 16 : 8;
  // Block edges with small matrices: blocks of 4 columns, and of 24, whose
  // diagonal blocks the full-storage drivers block again at 16 columns.
  for (int block : {4, 24}) {
    table.table().level2_block = block;
    SCOPED_TRACE(testing::Message() << "level2_block " << block);
    const std::vector<st> storages =
        block == 4 ? std::vector<st>{st::full, st::packed, st::band} : std::vector<st>{st::full};
    for (st s : storages)
      for (int index = 0; index < variants; ++index)
        for (i64 n : {1, 5, 23, 40})
          for (i64 k : s == st::band ? std::vector<i64>{0, 2, 41} : std::vector<i64>{0})
            for (i64 incx : {1, -2}) {
              const tri_case<Pr> c{s, index, n, k, incx};
              const std::vector<E> a = c.matrix();
              naive::guarded_vector<E> x(n, incx);
              x.fill_int(31 + index + n);
              const std::vector<E> x0 = x.storage();
              std::vector<E> want = x0;
              c.naive_product(a, want.data());
              for (int threads : {1, 3, 16}) {
                naive::guarded_vector<E> y(n, incx);
                for (i64 i = 0; i < n; ++i) y[i] = x[i];
                y.snapshot();
                c.run(a, &y[0], false, threads, buffer.data());
                ASSERT_TRUE(y.matches(want)) << c.what(threads);
              }
              // The solve of op(A) v = op(A) x gives x back.
              naive::guarded_vector<E> b(n, incx);
              for (i64 i = 0; i < n; ++i) b[i] = want[size_t(naive::vpos(i, n, incx))];
              b.snapshot();
              c.run(a, &b[0], true, 1, buffer.data());
              ASSERT_TRUE(b.matches(x0)) << "solve " << c.what(1);
            }
  }
}

TEST(L2Tri, DriversDouble) { drivers_of_precision<prec_d>(); }
TEST(L2Tri, DriversSingle) { drivers_of_precision<prec_s>(); }
TEST(L2Tri, DriversComplex) { drivers_of_precision<prec_c>(); }
TEST(L2Tri, DriversDoubleComplex) { drivers_of_precision<prec_z>(); }

// The threaded product cuts a triangle into parts of equal area from the
// long-column end, and a narrow band evenly; with more parts than a slice
// area fits, or n = 0, nothing is overrun or touched.
TEST(L2Tri, ThreadedLargeAndEmpty) {
  scoped_threads server(8);
  const i64 n = 600;
  for (int index : {1, 3, 5, 7}) {
    const tri_case<prec_d> c{st::full, index, n, 0, 1};
    const auto a = c.matrix();
    naive::guarded_vector<double> x(n, 1);
    x.fill_int(5);
    std::vector<double> want = x.storage();
    c.naive_product(a, want.data());
    std::vector<double> buffer(size_t(16) * 1024 + 20 * n + 65536);
    c.run(a, x.data(), false, 8, buffer.data());
    EXPECT_TRUE(x.matches(want)) << c.what(8);
  }
  naive::guarded_vector<double> x(1, 1);
  x.fill_int(1);
  double a[1] = {2}, buffer[64];
  EXPECT_EQ(dtrmv_thread_NUN(0, a, 1, x.data(), 1, buffer, 4), 0);
  EXPECT_TRUE(x.unchanged());
}

// Entry points: the naive result through both conventions and layouts, and
// the checks' positions.
TEST(L2TriEntry, DoubleEntriesAndChecks) {
  scoped_threads server(4);
  const int n = 37, lda = 40, incx = -3;
  const tri_case<prec_d> c{st::full, 3, n, 0, incx};  // N L N
  const auto a = c.matrix();
  naive::guarded_vector<double> x(n, incx);
  x.fill_int(9);
  std::vector<double> want = x.storage();
  c.naive_product(a, want.data());
  std::vector<double> a40(size_t(lda) * n);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < n; ++i) a40[size_t(i + j * lda)] = a[size_t(i + j * c.lda())];
  {
    naive::guarded_vector<double> y(n, incx);
    for (i64 i = 0; i < n; ++i) y[i] = x[i];
    y.snapshot();
    dtrmv_("l", "n", "N", &n, a40.data(), &lda, y.data(), &incx);
    EXPECT_TRUE(y.matches(want));
    // Row-major storage of the transpose: upper, transposed.
    naive::guarded_vector<double> z(n, incx);
    for (i64 i = 0; i < n; ++i) z[i] = x[i];
    z.snapshot();
    cblas_dtrmv(CblasRowMajor, CblasUpper, CblasTrans, CblasNonUnit, n, a40.data(), lda,
                z.data(), incx);
    EXPECT_TRUE(z.matches(want));
    // And back with the solve.
    dtrsv_("L", "N", "N", &n, a40.data(), &lda, y.data(), &incx);
    EXPECT_TRUE(y.matches(x.storage()));
  }
  const int zero = 0, one = 1, minus = -1, three = 3;
  double v[4] = {1, 2, 3, 4};
  const struct {
    std::function<void()> call;
    const char* name;
    int pos;
  } checks[] = {
      {[&] { dtrmv_("X", "N", "N", &minus, v, &one, v, &one); }, "DTRMV ", 1},
      {[&] { dtrmv_("U", "Q", "N", &one, v, &one, v, &one); }, "DTRMV ", 2},
      {[&] { dtrmv_("U", "N", "Q", &one, v, &one, v, &one); }, "DTRMV ", 3},
      {[&] { dtrmv_("U", "N", "N", &minus, v, &one, v, &one); }, "DTRMV ", 4},
      {[&] { dtrsv_("U", "N", "N", &zero, v, &zero, v, &one); }, "DTRSV ", 6},
      {[&] { dtrsv_("U", "N", "N", &zero, v, &one, v, &zero); }, "DTRSV ", 8},
      {[&] { dtbmv_("U", "N", "N", &one, &minus, v, &zero, v, &one); }, "DTBMV ", 5},
      {[&] { dtbmv_("U", "N", "N", &one, &three, v, &three, v, &one); }, "DTBMV ", 7},
      {[&] { dtbmv_("U", "N", "N", &zero, &zero, v, &one, v, &zero); }, "DTBMV ", 9},
      {[&] { dtpsv_("U", "N", "N", &one, v, v, &zero); }, "DTPSV ", 7},
      {[&] { cblas_dtrmv(CblasColMajor, CblasUpper, CBLAS_TRANSPOSE(110), CblasUnit, 1, v,
                         1, v, 1); }, "DTRMV ", 2},
      {[&] { cblas_dtrsv(CBLAS_LAYOUT(100), CblasUpper, CblasNoTrans, CblasUnit, 1, v, 1,
                         v, 1); }, "DTRSV ", 0},
  };
  for (const auto& ch : checks) {
    const auto r = reports(ch.call);
    ASSERT_EQ(r.size(), 1u) << ch.name << ch.pos;
    EXPECT_EQ(r[0], std::make_pair(std::string(ch.name), ch.pos));
  }
  // n = 0 returns without reading anything else.
  EXPECT_TRUE(reports([&] { dtrmv_("U", "N", "N", &zero, nullptr, &one, nullptr, &one); })
                  .empty());
}

}  // namespace
