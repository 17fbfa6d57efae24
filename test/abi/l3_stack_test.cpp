// Every Level-3 family, in every precision it has, called from an
// application thread with a 24 KiB stack: small operands (the small-matrix
// paths and the serial drivers) and moderate ones (the threaded drivers),
// on one configured thread and on several. Each call's own stack use, from
// the caller's frame down to the deepest byte it wrote, stays under 16 KiB
// (what a reference implementation needs at most): larger scratch comes from
// the pool or the heap. The results from the small stack equal those from
// the main thread bit for bit.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "support/emulated_run.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "small_stack.h"

namespace {

// The stack is 8 KiB larger than the limit below, so a call that goes moderately over the limit is
// still measured and reported as a number instead of running off the end of the stack.
constexpr std::size_t stack_bytes = 24 * 1024;
constexpr std::size_t call_limit = 16 * 1024;

using cf = std::complex<float>;
using cd = std::complex<double>;
// True for exactly these two types. It guards the code that uses value_type, real() or imag(), and
// the families that have no real form.
template <class T> constexpr bool is_complex = std::is_same_v<T, cf> || std::is_same_v<T, cd>;

// All wrappers below use column-major order and square n x n operands, so the single n serves as
// each size and each leading dimension.
constexpr CBLAS_LAYOUT col = CblasColMajor;

// The CBLAS calls by element type: real scalars by value, complex ones by
// pointer.
#define TT_REAL_CALLS(p, T)                                                                       \
  void gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int n, T al, const T* a, const T* b, T be,   \
            T* c) {                                                                               \
    cblas_##p##gemm(col, ta, tb, n, n, n, al, a, n, b, n, be, c, n);                              \
  }                                                                                               \
  void symm(CBLAS_SIDE s, CBLAS_UPLO u, int n, T al, const T* a, const T* b, T be, T* c) {       \
    cblas_##p##symm(col, s, u, n, n, al, a, n, b, n, be, c, n);                                   \
  }                                                                                               \
  void syrk(CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, T be, T* c) {             \
    cblas_##p##syrk(col, u, t, n, n, al, a, n, be, c, n);                                         \
  }                                                                                               \
  void syr2k(CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, const T* b, T be, T* c) { \
    cblas_##p##syr2k(col, u, t, n, n, al, a, n, b, n, be, c, n);                                  \
  }                                                                                               \
  void trmm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, T* b) {     \
    cblas_##p##trmm(col, s, u, t, CblasNonUnit, n, n, al, a, n, b, n);                            \
  }                                                                                               \
  void trsm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, T* b) {     \
    cblas_##p##trsm(col, s, u, t, CblasUnit, n, n, al, a, n, b, n);                               \
  }                                                                                               \
  void gemmt(CBLAS_UPLO u, CBLAS_TRANSPOSE ta, int n, T al, const T* a, const T* b, T be, T* c) { \
    cblas_##p##gemmt(col, u, ta, CblasTrans, n, n, al, a, n, b, n, be, c, n);                     \
  }
// Each expansion adds overloads with the same names, and the argument types choose the precision.
// They must stay above the run_ templates: for float and double pointers, argument-dependent
// lookup adds nothing, so a later overload would not be found. The real set has no gemm3m, hemm,
// herk or her2k.
TT_REAL_CALLS(s, float)
TT_REAL_CALLS(d, double)
#undef TT_REAL_CALLS

#define TT_COMPLEX_CALLS(p, T, R)                                                                 \
  void gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int n, T al, const T* a, const T* b, T be,   \
            T* c) {                                                                               \
    cblas_##p##gemm(col, ta, tb, n, n, n, &al, a, n, b, n, &be, c, n);                            \
  }                                                                                               \
  void gemm3m(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int n, T al, const T* a, const T* b, T be, \
              T* c) {                                                                             \
    cblas_##p##gemm3m(col, ta, tb, n, n, n, &al, a, n, b, n, &be, c, n);                          \
  }                                                                                               \
  void symm(CBLAS_SIDE s, CBLAS_UPLO u, int n, T al, const T* a, const T* b, T be, T* c) {       \
    cblas_##p##symm(col, s, u, n, n, &al, a, n, b, n, &be, c, n);                                 \
  }                                                                                               \
  void hemm(CBLAS_SIDE s, CBLAS_UPLO u, int n, T al, const T* a, const T* b, T be, T* c) {       \
    cblas_##p##hemm(col, s, u, n, n, &al, a, n, b, n, &be, c, n);                                 \
  }                                                                                               \
  void syrk(CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, T be, T* c) {             \
    cblas_##p##syrk(col, u, t, n, n, &al, a, n, &be, c, n);                                       \
  }                                                                                               \
  void herk(CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, R al, const T* a, R be, T* c) {             \
    cblas_##p##herk(col, u, t, n, n, al, a, n, be, c, n);                                         \
  }                                                                                               \
  void syr2k(CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, const T* b, T be, T* c) { \
    cblas_##p##syr2k(col, u, t, n, n, &al, a, n, b, n, &be, c, n);                                \
  }                                                                                               \
  void her2k(CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, const T* b, R be, T* c) { \
    cblas_##p##her2k(col, u, t, n, n, &al, a, n, b, n, be, c, n);                                 \
  }                                                                                               \
  void trmm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, T* b) {     \
    cblas_##p##trmm(col, s, u, t, CblasNonUnit, n, n, &al, a, n, b, n);                           \
  }                                                                                               \
  void trsm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, int n, T al, const T* a, T* b) {     \
    cblas_##p##trsm(col, s, u, t, CblasUnit, n, n, &al, a, n, b, n);                              \
  }                                                                                               \
  void gemmt(CBLAS_UPLO u, CBLAS_TRANSPOSE ta, int n, T al, const T* a, const T* b, T be, T* c) { \
    cblas_##p##gemmt(col, u, ta, CblasTrans, n, n, &al, a, n, b, n, &be, c, n);                   \
  }
TT_COMPLEX_CALLS(c, cf, float)
TT_COMPLEX_CALLS(z, cd, double)
#undef TT_COMPLEX_CALLS

// Integer-valued data in -3 .. 3 (imaginary parts too), different for each
// seed; a triangular factor has a unit diagonal and small off-diagonal
// values, so that the solves stay finite.
template <class T> std::vector<T> data(int n, int seed, bool triangular = false) {
  // The product is formed in size_t, not int. The elements live on the heap, which the small stack
  // depends on: at n = 150 one matrix of double complex takes 360,000 bytes.
  std::vector<T> v(std::size_t(n) * n);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double re = double((i * 7 + std::size_t(seed) * 13) % 7) - 3;
    // The remainder is unsigned, so it is converted to double before 3 is taken off; otherwise
    // small remainders would wrap. With i = 1 and seed = 1, 8 % 7 is 1 and the imaginary part is
    // -2.
    const double im = double((i * 5 + std::size_t(seed) * 3) % 7) - 3;
    // This has to be if constexpr, because float and double have no value_type and the complex
    // branch would not compile for them.
    if constexpr (is_complex<T>)
      v[i] = T(typename T::value_type(re), typename T::value_type(im));
    else
      v[i] = T(re);
  }
  // Both triangles are filled, so one matrix serves the upper and the lower case. Off-diagonal
  // real parts are at most 3/64 in size; for real types at n = 150, substitution then magnifies
  // the right-hand side less than a thousandfold, by the bound (1 + 3/64)^149.
  if (triangular)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        T& e = v[i + std::size_t(j) * n];
        e = i == j ? T(1) : e / T(64);
      }
  return v;
}

// A sum of the elements in which every element's bits count.
template <class T> double fold(const std::vector<T>& v) {
  double s = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    double x;
    // The factor 3 keeps the two parts apart: 1 + 2i gives 7, while 2 + 1i gives 5.
    if constexpr (is_complex<T>)
      x = double(v[i].real()) + 3 * double(v[i].imag());
    else
      x = double(v[i]);
    // The weights run from 1 to 11 and then start again, so the sum also depends on where a value
    // stands: index 0 and index 11 both weigh 1, index 10 weighs 11.
    s += x * double(i % 11 + 1);
  }
  return s;
}

template <class T> double run_gemm(int n) {
  const auto a = data<T>(n, 1), b = data<T>(n, 2);
  double s = 0;
  // Zero is a separate case in BLAS, where C is written without being read; 2 makes the old
  // contents count.
  for (CBLAS_TRANSPOSE ta : {CblasNoTrans, CblasTrans})
    for (T beta : {T(0), T(2)}) {
      // C is rebuilt for each call because gemm overwrites it. Each of the four results then
      // depends on one call alone, and the sum covers them all.
      auto c = data<T>(n, 3);
      gemm(ta, CblasNoTrans, n, T(1), a.data(), b.data(), beta, c.data());
      s += fold(c);
    }
  return s;
}

template <class T> double run_gemm3m(int n) {
  const auto a = data<T>(n, 4), b = data<T>(n, 5);
  auto c = data<T>(n, 6);
  // This name exists for complex elements only, so the template may be instantiated only from the
  // complex branch of add_families.
  gemm3m(CblasNoTrans, CblasConjTrans, n, T(2), a.data(), b.data(), T(1), c.data());
  return fold(c);
}

template <class T, bool Hermitian> double run_symm(int n) {
  const auto a = data<T>(n, 7), b = data<T>(n, 8);
  double s = 0;
  for (CBLAS_SIDE side : {CblasLeft, CblasRight}) {
    auto c = data<T>(n, 9);
    // The choice is made at compile time because real types have no hemm overload. The two
    // branches also name different triangles, upper for hemm and lower for symm.
    if constexpr (Hermitian)
      hemm(side, CblasUpper, n, T(1), a.data(), b.data(), T(2), c.data());
    else
      symm(side, CblasLower, n, T(1), a.data(), b.data(), T(2), c.data());
    s += fold(c);
  }
  return s;
}

template <class T, bool Hermitian, bool Rank2> double run_rank_k(int n) {
  const auto a = data<T>(n, 10), b = data<T>(n, 11);
  // Hermitian updates take the conjugate transpose as their second form, symmetric ones the plain
  // transpose. The wrong one is an illegal argument for complex routines, and the call would then
  // do no work worth measuring.
  const CBLAS_TRANSPOSE second = Hermitian ? CblasConjTrans : CblasTrans;
  double s = 0;
  for (CBLAS_TRANSPOSE t : {CblasNoTrans, second}) {
    auto c = data<T>(n, 12);
    if constexpr (Hermitian && Rank2)
      her2k(CblasUpper, t, n, T(1), a.data(), b.data(), 2, c.data());
    else if constexpr (Hermitian)
      herk(CblasLower, t, n, 1, a.data(), 2, c.data());
    else if constexpr (Rank2)
      syr2k(CblasLower, t, n, T(1), a.data(), b.data(), T(2), c.data());
    else
      syrk(CblasUpper, t, n, T(1), a.data(), T(2), c.data());
    // The sum runs over the whole of c, not just the updated triangle, so a difference between two
    // runs in the other triangle can show as well.
    s += fold(c);
  }
  return s;
}

template <class T, bool Solve> double run_triangular(int n) {
  // The third argument asks for the well-conditioned triangular data. The wrappers treat its
  // diagonal differently: trmm reads the ones stored there, while trsm is told the diagonal is
  // unit and does not read it.
  const auto a = data<T>(n, 13, true);
  double s = 0;
  for (CBLAS_SIDE side : {CblasLeft, CblasRight})
    for (CBLAS_UPLO uplo : {CblasUpper, CblasLower}) {
      // Both routines replace b with their result, so it is rebuilt for each side and triangle; a
      // is constant and shared by the four calls.
      auto b = data<T>(n, 14);
      if constexpr (Solve)
        trsm(side, uplo, CblasTrans, n, T(2), a.data(), b.data());
      else
        trmm(side, uplo, CblasNoTrans, n, T(1), a.data(), b.data());
      s += fold(b);
    }
  return s;
}

template <class T> double run_gemmt(int n) {
  const auto a = data<T>(n, 15), b = data<T>(n, 16);
  double s = 0;
  for (CBLAS_UPLO uplo : {CblasUpper, CblasLower}) {
    auto c = data<T>(n, 17);
    // The wrapper fixes op(B) as the transpose, so this forms A B^T and updates one triangle of C.
    gemmt(uplo, CblasNoTrans, n, T(1), a.data(), b.data(), T(2), c.data());
    s += fold(c);
  }
  return s;
}

struct family {
  std::string name;
  // A plain function pointer returning double lets instances for all four element types sit in one
  // table, and gives the test a single number to compare.
  double (*run)(int n);
};

template <class T> void add_families(std::vector<family>& out, const char* p) {
  // Held as a std::string so that + joins the prefix to a literal; two C strings cannot be added.
  const std::string l = p;
  out.push_back({l + "gemm", run_gemm<T>});
  out.push_back({l + "symm", run_symm<T, false>});
  out.push_back({l + "syrk", run_rank_k<T, false, false>});
  out.push_back({l + "syr2k", run_rank_k<T, false, true>});
  out.push_back({l + "trmm", run_triangular<T, false>});
  out.push_back({l + "trsm", run_triangular<T, true>});
  out.push_back({l + "gemmt", run_gemmt<T>});
  // With an ordinary if, the real types would instantiate these four as well and fail to find
  // their wrappers. Real types thus get 7 entries and complex ones 11, 36 in all.
  if constexpr (is_complex<T>) {
    out.push_back({l + "gemm3m", run_gemm3m<T>});
    out.push_back({l + "hemm", run_symm<T, true>});
    out.push_back({l + "herk", run_rank_k<T, true, false>});
    out.push_back({l + "her2k", run_rank_k<T, true, true>});
  }
}

std::vector<family> families() {
  std::vector<family> f;
  add_families<float>(f, "s");
  add_families<double>(f, "d");
  add_families<cf>(f, "c");
  add_families<cd>(f, "z");
  return f;
}

class Level3SmallStack : public ::testing::TestWithParam<family> {};

TEST_P(Level3SmallStack, RunsOn24KiB) {
  const tesmira_test::hang_guard guard(300);
  // Six combinations for each family. The reference run is repeated inside the loop, so results
  // are compared at the same thread count and size, and agreement between different thread counts
  // is not required.
  for (int threads : {1, 4})
    for (int n : {8, 24, 150}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, n = " + std::to_string(n));
      tesmira_set_num_threads(threads);
      const double expect = GetParam().run(n);
      // Written by the lambda on the small stack and read after run returns.
      double result = 0;
      const small_stack::use u =
          small_stack::run(stack_bytes, [&] { result = GetParam().run(n); });
      // Fatal on purpose: if the callable did not run, result is still 0 and the stack figure says
      // nothing about the family.
      ASSERT_TRUE(u.ran);
      // Exact comparison, without a tolerance. A NaN in either sum fails too, since it does not
      // equal itself.
      EXPECT_EQ(result, expect);
      EXPECT_LT(u.below, call_limit);
      // Thread count and size are part of the key, as in stack_bytes_4_150, because a repeated key
      // would replace the value recorded before it.
      RecordProperty("stack_bytes_" + std::to_string(threads) + "_" + std::to_string(n),
                     std::to_string(u.below));
    }
  tesmira_set_num_threads(8);
}

// The family name becomes the last part of the test name, so names have to be unique and made of
// letters, digits or underscores, which a new entry in add_families must respect.
INSTANTIATE_TEST_SUITE_P(Families, Level3SmallStack, ::testing::ValuesIn(families()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
