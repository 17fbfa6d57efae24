// The LU, Cholesky, triangle-product, inverse and triangular-solve entry
// points of every precision against a naive reference, on data whose every
// intermediate value is exact in the precision (small integers and halves,
// diagonals of powers of two), so the results must match bit for bit
// whatever the blocking and the thread count. The sizes sit at the block
// edges of the current table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "include/public/tesmira.h"
#include "l1_entry_support.h"
#include "lapack/triangular.h"
#include "runtime/target_table.h"

extern "C" {
#define TT_TEST_DECL(p)                                                                     \
  int p##getrf_(const int*, const int*, void*, const int*, int*, int*);                    \
  int p##getf2_(const int*, const int*, void*, const int*, int*, int*);                    \
  int p##getrs_(const char*, const int*, const int*, const void*, const int*, const int*,  \
                void*, const int*, int*);                                                  \
  int p##gesv_(const int*, const int*, void*, const int*, int*, void*, const int*, int*);  \
  int p##potrf_(const char*, const int*, void*, const int*, int*);                         \
  int p##potf2_(const char*, const int*, void*, const int*, int*);                         \
  int p##lauum_(const char*, const int*, void*, const int*, int*);                         \
  int p##lauu2_(const char*, const int*, void*, const int*, int*);                         \
  int p##trtri_(const char*, const char*, const int*, void*, const int*, int*);            \
  int p##trti2_(const char*, const char*, const int*, void*, const int*, int*);            \
  int p##trtrs_(const char*, const char*, const char*, const int*, const int*,             \
                const void*, const int*, void*, const int*, int*);                         \
  void p##trsv_(const char*, const char*, const char*, const int*, const void*,            \
                const int*, void*, const int*);
TT_TEST_DECL(s)
TT_TEST_DECL(d)
TT_TEST_DECL(c)
TT_TEST_DECL(z)
#undef TT_TEST_DECL
}

namespace {

using l1test::scoped_threads;
// The table's block sizes through current_table(), which selects it at first
// use: a program that does not link the library's load-time selection
// (block_edge_tests) has no table before its first call, so a test run on
// its own would read none.
using tesmira::current_table;

template <class T> struct entries;
#define TT_TEST_ENTRIES(p, Type, Real)                                     \
  template <> struct entries<Type> {                                       \
    using real = Real;                                                     \
    static constexpr char letter = #p[0];                                  \
    static constexpr bool complex = !std::is_same_v<Type, Real>;           \
    static constexpr auto getrf = &p##getrf_, getf2 = &p##getf2_;          \
    static constexpr auto getrs = &p##getrs_;                              \
    static constexpr auto gesv = &p##gesv_;                                \
    static constexpr auto potrf = &p##potrf_, potf2 = &p##potf2_;          \
    static constexpr auto lauum = &p##lauum_, lauu2 = &p##lauu2_;          \
    static constexpr auto trtri = &p##trtri_, trti2 = &p##trti2_;          \
    static constexpr auto trtrs = &p##trtrs_;                              \
    static constexpr auto trsv = &p##trsv_;                                \
    static int q() { return current_table()->p##gemm_block_k; }            \
    static int rows() { return current_table()->p##gemm_block_m; }         \
    static int u() { return current_table()->p##gemm_unroll_n; }           \
  };
TT_TEST_ENTRIES(s, float, float)
TT_TEST_ENTRIES(d, double, double)
TT_TEST_ENTRIES(c, std::complex<float>, float)
TT_TEST_ENTRIES(z, std::complex<double>, double)
#undef TT_TEST_ENTRIES

template <class T> T conj_of(T v) {
  if constexpr (entries<T>::complex)
    return std::conj(v);
  else
    return v;
}

// A column-major matrix with leading dimension rows + 2; the two padding
// rows hold a canary that no routine may change.
template <class T> struct mat {
  int m, n, ld;
  std::vector<T> v;
  mat(int rows, int cols) : m(rows), n(cols), ld(rows + 2), v(size_t(ld) * std::max(cols, 1), T(-999)) {}
  T& operator()(int i, int j) { return v[size_t(i) + size_t(j) * ld]; }
  T operator()(int i, int j) const { return v[size_t(i) + size_t(j) * ld]; }
  bool padding_untouched() const {
    for (int j = 0; j < n; ++j)
      for (int i = m; i < ld; ++i)
        if (v[size_t(i) + size_t(j) * ld] != T(-999)) return false;
    return true;
  }
};

// Random values of a small set: `pick(g, {0, 1, -1})`; complex types also
// draw the imaginary unit times the values.
template <class T> T pick(std::mt19937& g, std::initializer_list<double> values) {
  const double x = *(values.begin() + g() % values.size());
  if constexpr (entries<T>::complex)
    return g() % 2 ? T(x, 0) : T(0, x);
  else
    return T(x);
}

template <class T> std::vector<int> edge_orders() {
  const int q = entries<T>::q(), u = entries<T>::u(), l2 = current_table()->level2_block;
  std::vector<int> n = {1, 2, 4 * u + 1, 4 * u + 2, l2 / 2 + 1, l2 + 1, q - 1, q, q + 1, 2 * q + 3};
  std::sort(n.begin(), n.end());
  n.erase(std::unique(n.begin(), n.end()), n.end());
  return n;
}

template <class T> class Precisions : public ::testing::Test {};
using Types = ::testing::Types<float, double, std::complex<float>, std::complex<double>>;
TYPED_TEST_SUITE(Precisions, Types);

// P A = L U with L's off-diagonal elements in {0, +-1/2} (complex also
// +-i/2) and U's diagonal powers of two (complex also i): every pivot is
// unique (the row of L's unit diagonal), every value exact, so getrf must
// return exactly this L, U and permutation; getrs then solves A X = B,
// A^T X = B (and A^H X = B) exactly for an integer X.
TYPED_TEST(Precisions, LuFactorsAndSolvesExactlyAtBlockEdges) {
  using T = TypeParam;
  using E = entries<T>;
  const int q = E::q();
  struct shape {
    int m, n;
  };
  std::vector<shape> shapes;
  for (int n : edge_orders<T>()) shapes.push_back({n, n});
  shapes.push_back({q + 9, 40});
  shapes.push_back({50, 2 * q + 1});
  for (int threads : {1, 8}) {
    scoped_threads th(threads);
    for (const shape& s : shapes)
      for (auto factor : {E::getrf, E::getf2}) {
        if (factor == E::getf2 && threads > 1) continue;
        const int m = s.m, n = s.n, k = std::min(m, n);
        std::mt19937 g(unsigned(m * 7 + n));
        mat<T> L(m, k), U(k, n);
        for (int j = 0; j < k; ++j)
          for (int i = 0; i < m; ++i)
            L(i, j) = i < j ? T(0) : i == j ? T(1) : pick<T>(g, {0, 0.5, -0.5});
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < k; ++i)
            U(i, j) = i > j ? T(0) : i == j ? pick<T>(g, {1, -2, 4}) : pick<T>(g, {0, 1, -1});
        // The rows of L U in a random order: row perm[r] of A is row r of L U.
        std::vector<int> perm(m);
        for (int i = 0; i < m; ++i) perm[i] = i;
        std::shuffle(perm.begin(), perm.end(), g);
        mat<T> A(m, n);
        for (int j = 0; j < n; ++j)
          for (int r = 0; r < m; ++r) {
            T sum = 0;
            for (int p = 0; p <= std::min(r, k - 1); ++p) sum += L(r, p) * U(p, j);
            A(perm[r], j) = sum;
          }
        mat<T> F = A;
        std::vector<int> ipiv(k + 1, -7);
        int info = -99;
        factor(&m, &n, F.v.data(), &F.ld, ipiv.data(), &info);
        const std::string where = std::string(1, E::letter) + (factor == E::getf2 ? "getf2 " : "getrf ") +
                                  std::to_string(m) + " x " + std::to_string(n) + ", " +
                                  std::to_string(threads) + " threads";
        ASSERT_EQ(info, 0) << where;
        EXPECT_EQ(ipiv[k], -7) << where;
        EXPECT_TRUE(F.padding_untouched()) << where;
        // The interchanges bring the rows of A into the order of L U: the
        // first k rows are fixed by the unique pivots, the rest (of a tall
        // matrix) may come in any order, with their rows of L.
        std::vector<int> rows(m), row_of(m);
        for (int i = 0; i < m; ++i) rows[i] = i;
        for (int j = 0; j < k; ++j) std::swap(rows[j], rows[ipiv[j] - 1]);
        for (int r = 0; r < m; ++r) row_of[perm[r]] = r;
        for (int r = 0; r < k; ++r) EXPECT_EQ(rows[r], perm[r]) << where;
        int wrong = 0;
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < m; ++i)
            wrong += F(i, j) != (i > j ? (j < k ? L(row_of[rows[i]], j) : T(0)) : U(i, j));
        EXPECT_EQ(wrong, 0) << where;

        if (m != n || factor == E::getf2) continue;
        for (char trans : E::complex ? std::string("NTC") : std::string("NT"))
          for (int nrhs : {1, 3}) {
            mat<T> X(n, nrhs), B(n, nrhs);
            for (int c = 0; c < nrhs; ++c)
              for (int i = 0; i < n; ++i) X(i, c) = pick<T>(g, {0, 1, -1, 2});
            for (int c = 0; c < nrhs; ++c)
              for (int i = 0; i < n; ++i) {
                T sum = 0;
                for (int p = 0; p < n; ++p)
                  sum += (trans == 'N' ? A(i, p) : trans == 'T' ? A(p, i) : conj_of(A(p, i))) * X(p, c);
                B(i, c) = sum;
              }
            int sinfo = -99;
            E::getrs(&trans, &n, &nrhs, F.v.data(), &F.ld, ipiv.data(), B.v.data(), &B.ld, &sinfo);
            ASSERT_EQ(sinfo, 0);
            EXPECT_TRUE(B.v == X.v) << where << " solve " << trans << " nrhs " << nrhs;
          }
      }
  }
}

// A = U^H U (and L L^H with L = U^H) for U with a diagonal of 1 and 2 and
// off-diagonal elements in {0, +-1} (complex also +-i): potrf returns
// exactly U or L, and leaves the other triangle alone.
TYPED_TEST(Precisions, CholeskyIsExactAtBlockEdges) {
  using T = TypeParam;
  using E = entries<T>;
  for (int threads : {1, 8}) {
    scoped_threads th(threads);
    for (int n : edge_orders<T>())
      for (bool upper : {true, false})
        for (auto factor : {E::potrf, E::potf2}) {
          if (factor == E::potf2 && threads > 1) continue;
          std::mt19937 g(unsigned(n * 3 + upper));
          mat<T> U(n, n);
          for (int j = 0; j < n; ++j)
            for (int i = 0; i <= j; ++i) U(i, j) = i == j ? T(g() % 2 ? 1 : 2) : pick<T>(g, {0, 1, -1});
          mat<T> A(n, n);
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
              if (upper ? i > j : i < j) continue;
              T sum = 0;
              for (int p = 0; p <= std::min(i, j); ++p) sum += conj_of(U(p, i)) * U(p, j);
              A(i, j) = sum;
            }
          if constexpr (E::complex)  // only the real part of the diagonal is read
            for (int i = 0; i < n; ++i) A(i, i) += T(0, 5);
          const char uplo = upper ? 'U' : 'l';
          int info = -99;
          factor(&uplo, &n, A.v.data(), &A.ld, &info);
          ASSERT_EQ(info, 0) << n;
          int wrong = 0;
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
              wrong += upper ? (i <= j ? A(i, j) != U(i, j) : A(i, j) != T(-999))
                             : (i >= j ? A(i, j) != conj_of(U(j, i)) : A(i, j) != T(-999));
          EXPECT_EQ(wrong, 0) << E::letter << (factor == E::potf2 ? "potf2 " : "potrf ") << n
                              << (upper ? " upper, " : " lower, ") << threads << " threads";
          EXPECT_TRUE(A.padding_untouched());
        }
  }
}

// The rank-k tiles of the threaded Cholesky and triangle product share the
// packed rows of each step: the first tile to need a block packs it for the
// others. Whoever packs, the same thread count gives the same bits: the
// pooled run, a run whose chunks all go to one entry (the threads callback,
// last entry first), a run whose shared areas could not be had (every
// tile packs its own rows, every solve chunk of the Cholesky its own copy
// of the step's triangle), and a Cholesky run step by step (without the
// table of the one job over all steps).
void last_entry_first(int, tesmira_dispatch_fn dispatch, int n, int size, void* entries, int) {
  for (int i = n - 1; i >= 0; --i) dispatch(i, static_cast<char*>(entries) + i * size);
}
TYPED_TEST(Precisions, ThreadedRankTilesBitsDoNotDependOnWhoPacks) {
  using T = TypeParam;
  using E = entries<T>;
  // At most one thread per 250 columns: four threads, three or more steps,
  // and where it stays small tiles of more than one row block of P; and an
  // order whose Cholesky takes blocks of Q before the narrower ones of its
  // last steps.
  const int orders[] = {
      std::max({1037, 3 * E::q() + 37, std::min(6 * E::rows() + 2 * E::q() + 37, 2000)}),
      8 * E::q() + 2 * E::u() + 37};
  const int threads = 4;
  scoped_threads th(threads);
  for (const int n : orders) {
    std::mt19937 g(7);
    std::uniform_real_distribution<double> d(-1, 1);
    mat<T> A(n, n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        if constexpr (E::complex)
          A(i, j) = i == j ? T(n, 0) : T(d(g), d(g));
        else
          A(i, j) = i == j ? T(n) : T(d(g));
      }
    for (auto routine : {E::potrf, E::lauum}) {
      for (bool upper : {true, false}) {
        const char uplo = upper ? 'U' : 'L';
        const char* name = routine == E::potrf ? "potrf " : "lauum ";
        auto factor = [&] {
          mat<T> F = A;
          int info = -99;
          routine(&uplo, &n, F.v.data(), &F.ld, &info);
          EXPECT_EQ(info, 0);
          return F.v;
        };
        const auto pooled = factor();
        tesmira_set_threads_callback_function(&last_entry_first);
        const auto called = factor();
        tesmira_set_threads_callback_function(nullptr);
        tesmira::lapack::rank_shared_area_refused = true;
        const auto unshared = factor();
        tesmira::lapack::rank_shared_area_refused = false;
        tesmira::lapack::chol_flow_refused = true;
        const auto stepwise = factor();
        tesmira::lapack::chol_flow_refused = false;
        EXPECT_TRUE(pooled == called) << E::letter << name << uplo << " " << n;
        EXPECT_TRUE(pooled == unshared) << E::letter << name << uplo << " " << n;
        EXPECT_TRUE(pooled == stepwise) << E::letter << name << uplo << " " << n;
      }
    }
  }
}

// U U^H and L^H L of an integer triangle with a real diagonal.
TYPED_TEST(Precisions, TriangleProductIsExactAtBlockEdges) {
  using T = TypeParam;
  using E = entries<T>;
  for (int threads : {1, 8}) {
    scoped_threads th(threads);
    for (int n : edge_orders<T>())
      for (bool upper : {true, false})
        for (auto product : {E::lauum, E::lauu2}) {
          if (product == E::lauu2 && threads > 1) continue;
          std::mt19937 g(unsigned(n * 5 + upper));
          mat<T> t(n, n);
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
              if (upper ? i <= j : i >= j) t(i, j) = i == j ? T(double(g() % 5) - 2) : pick<T>(g, {0, 1, -1, 2});
          mat<T> a = t;
          const char uplo = upper ? 'u' : 'L';
          int info = -99;
          product(&uplo, &n, a.v.data(), &a.ld, &info);
          ASSERT_EQ(info, 0);
          int wrong = 0;
          for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
              if (upper ? i > j : i < j) {
                wrong += a(i, j) != T(-999);
                continue;
              }
              T sum = 0;
              for (int p = std::max(i, j); p < n; ++p)
                sum += upper ? t(i, p) * conj_of(t(j, p)) : conj_of(t(p, i)) * t(p, j);
              wrong += a(i, j) != sum;
            }
          EXPECT_EQ(wrong, 0) << E::letter << (product == E::lauu2 ? "lauu2 " : "lauum ") << n
                              << (upper ? " upper, " : " lower, ") << threads << " threads";
        }
  }
}

// The inverse of a triangle whose off-diagonal elements lie on the diagonal
// next to the main one ({0, +-1}, zeros elsewhere in the triangle) and whose
// diagonal holds +-1 (and an occasional 2): every element of the inverse is
// a product of these, computed exactly; it is compared with the inverse
// found column by column.
TYPED_TEST(Precisions, TriangularInverseIsExactAtBlockEdges) {
  using T = TypeParam;
  using E = entries<T>;
  for (int threads : {1, 8}) {
    scoped_threads th(threads);
    for (int n : edge_orders<T>())
      for (bool upper : {true, false})
        for (bool unit : {true, false})
          for (auto invert : {E::trtri, E::trti2}) {
            if (invert == E::trti2 && threads > 1) continue;
            std::mt19937 g(unsigned(n * 11 + 2 * upper + unit));
            mat<T> a(n, n);
            for (int j = 0; j < n; ++j)
              for (int i = 0; i < n; ++i) {
                const int d = upper ? j - i : i - j;
                if (d == 0) a(i, j) = unit ? T(7) : (i % 37 == 5 ? T(2) : pick<T>(g, {1, -1}));
                else if (d == 1) a(i, j) = pick<T>(g, {0, 1, -1});
                else if (d > 1) a(i, j) = T(0);
              }
            // The reference: solve a X = I column by column by substitution.
            mat<T> want(n, n);
            for (int c = 0; c < n; ++c) {
              std::vector<T> x(n, T(0));
              for (int s = 0; s < n; ++s) {
                const int i = upper ? n - 1 - s : s;
                T sum = i == c ? T(1) : T(0);
                const int p = upper ? i + 1 : i - 1;  // the one off-diagonal element of row i
                if (p >= 0 && p < n) sum -= a(i, p) * x[p];
                x[i] = unit ? sum : sum / a(i, i);
              }
              for (int i = 0; i < n; ++i)
                if (upper ? i <= c : i >= c) want(i, c) = (unit && i == c) ? T(7) : x[i];
            }
            const char uplo = upper ? 'U' : 'L', diag = unit ? 'U' : 'n';
            int info = -99;
            invert(&uplo, &diag, &n, a.v.data(), &a.ld, &info);
            ASSERT_EQ(info, 0);
            EXPECT_TRUE(a.v == want.v) << E::letter << (invert == E::trti2 ? "trti2 " : "trtri ") << n
                                       << " " << uplo << diag << ", " << threads << " threads";
          }
  }
}

// op(A) X = B for a dense integer triangle with a diagonal of +-1 and 2 and
// an integer X: exact for every option; one right-hand side gives the
// triangular Level-2 solve's bits on any data.
TYPED_TEST(Precisions, TriangularSolveIsExactAndOneRightHandSideIsTheLevel2Solve) {
  using T = TypeParam;
  using E = entries<T>;
  const int q = E::q();
  const std::string ops = E::complex ? "NTRC" : "NT";
  for (int threads : {1, 8}) {
    scoped_threads th(threads);
    for (int n : {1, 7, q - 1, q + 1, 2 * q + 3})
      for (int opt = 0; opt < 4 * int(ops.size()); ++opt) {
        const bool upper = opt & 1, unit = opt & 2;
        const char op = ops[opt / 4];
        std::mt19937 g(unsigned(n * 13 + opt));
        mat<T> a(n, n);
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            if (upper ? i <= j : i >= j)
              a(i, j) = i == j ? (unit ? T(3) : pick<T>(g, {1, -1, 2})) : pick<T>(g, {0, 0, 1, -1});
        auto element = [&](int i, int j) {  // op(A)(i, j) with unit diagonal
          const int r = op == 'N' || op == 'R' ? i : j, c = op == 'N' || op == 'R' ? j : i;
          if (upper ? r > c : r < c) return T(0);
          if (unit && r == c) return T(1);
          const T v = a(r, c);
          return op == 'R' || op == 'C' ? conj_of(v) : v;
        };
        for (int nrhs : {1, 2, 37}) {
          // X small enough that every partial sum stays exact.
          mat<T> X(n, nrhs), B(n, nrhs);
          for (int c = 0; c < nrhs; ++c)
            for (int i = 0; i < n; ++i) X(i, c) = i % 5 == 0 ? pick<T>(g, {1, -1}) : T(0);
          for (int c = 0; c < nrhs; ++c)
            for (int i = 0; i < n; ++i) {
              T sum = 0;
              for (int p = 0; p < n; ++p) sum += element(i, p) * X(p, c);
              B(i, c) = sum;
            }
          const char uplo = upper ? 'U' : 'L', diag = unit ? 'U' : 'N';
          int info = -99;
          E::trtrs(&uplo, &op, &diag, &n, &nrhs, a.v.data(), &a.ld, B.v.data(), &B.ld, &info);
          ASSERT_EQ(info, 0);
          EXPECT_TRUE(B.v == X.v) << E::letter << "trtrs " << n << " " << uplo << op << diag << " nrhs "
                                  << nrhs << ", " << threads << " threads";
        }
        // Random data, one right-hand side: the same bits as ?trsv_. The
        // elements off the diagonal are below 1 / n, so that the solution of
        // a unit triangle stays finite (with elements up to 1 it overflows
        // in single precision at 2Q + 3, and NaN compares unequal to itself).
        std::uniform_real_distribution<double> d(-1, 1);
        mat<T> r(n, n);
        for (auto& x : r.v) x = T(d(g) / n);
        for (int i = 0; i < n; ++i) r(i, i) = T(2 + d(g));
        std::vector<T> x(n), y;
        for (auto& v : x) v = T(d(g));
        y = x;
        const char uplo = upper ? 'U' : 'L', diag = unit ? 'U' : 'N';
        const int one = 1;
        int info = -99;
        E::trtrs(&uplo, &op, &diag, &n, &one, r.v.data(), &r.ld, x.data(), &n, &info);
        E::trsv(&uplo, &op, &diag, &n, r.v.data(), &r.ld, y.data(), &one);
        EXPECT_TRUE(x == y) << E::letter << "trtrs against trsv " << n << " " << uplo << op << diag;
      }
  }
}

}  // namespace
