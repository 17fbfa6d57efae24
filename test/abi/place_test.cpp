// Through the shared library: an element of a product gets the same bits
// whether it is computed in a call over the whole operand, in a call over a
// sub-block that starts at another row or column (so it falls in another
// tile, row block or tail of the kernel), or with one thread or several
// (another partition of the work). Callers that split a product into pieces
// rely on this: reference LAPACK checks that eigenvalues computed with and
// without eigenvectors agree exactly.
//
// One table of families (the Level-1 routines that cut a vector among
// threads, the Level-2 families of full storage and the Level-3 families, in
// the four precisions), one fixture: each family makes its call over a
// region of its output (the whole of it, or a sub-block) with a given thread
// count; the regions' elements are compared bit for bit with the full call on
// one thread. The full calls are past the sizes from which their drivers cut
// the work among threads (the short wide gemv past the one from which its
// columns are cut). Families whose order of operations is fixed by their
// kernel's or driver's design in a way that ties bits to the place are
// listed in `known_place_dependent` with the reason and the tables it holds
// on; for them the test reports what it measures instead of failing, and
// fails when such a family is place independent on a table its entry names,
// so that the list holds family by family and shows what is left. CTest runs
// it once per table, forced with TESMIRA_CORETYPE, in the build that executes
// the table's kernels (test/emulation.cmake).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "runtime/target_table.h"

extern "C" {
#define TT_DECLARE(p)                                                                            \
  void p##gemv_(const char*, const int*, const int*, const void*, const void*, const int*,       \
                const void*, const int*, const void*, void*, const int*);                        \
  void p##trmv_(const char*, const char*, const char*, const int*, const void*, const int*,      \
                void*, const int*);                                                              \
  void p##trsv_(const char*, const char*, const char*, const int*, const void*, const int*,      \
                void*, const int*);                                                              \
  void p##symv_(const char*, const int*, const void*, const void*, const int*, const void*,      \
                const int*, const void*, void*, const int*);                                     \
  void p##gemm_(const char*, const char*, const int*, const int*, const int*, const void*,       \
                const void*, const int*, const void*, const int*, const void*, void*,            \
                const int*);                                                                     \
  void p##gemmt_(const char*, const char*, const char*, const int*, const int*, const void*,     \
                 const void*, const int*, const void*, const int*, const void*, void*,           \
                 const int*);                                                                    \
  void p##symm_(const char*, const char*, const int*, const int*, const void*, const void*,      \
                const int*, const void*, const int*, const void*, void*, const int*);            \
  void p##syrk_(const char*, const char*, const int*, const int*, const void*, const void*,      \
                const int*, const void*, void*, const int*);                                     \
  void p##syr2k_(const char*, const char*, const int*, const int*, const void*, const void*,     \
                 const int*, const void*, const int*, const void*, void*, const int*);
TT_DECLARE(s)
TT_DECLARE(d)
TT_DECLARE(c)
TT_DECLARE(z)
#define TT_DECLARE_TRI3(p)                                                                        \
  void p##trmm_(const char*, const char*, const char*, const char*, const int*, const int*,      \
                const void*, const void*, const int*, void*, const int*);                        \
  void p##trsm_(const char*, const char*, const char*, const char*, const int*, const int*,      \
                const void*, const void*, const int*, void*, const int*);
TT_DECLARE_TRI3(s)
TT_DECLARE_TRI3(d)
TT_DECLARE_TRI3(c)
TT_DECLARE_TRI3(z)
#define TT_DECLARE_COMPLEX(p)                                                                    \
  void p##geru_(const int*, const int*, const void*, const void*, const int*, const void*,       \
                const int*, void*, const int*);                                                  \
  void p##gerc_(const int*, const int*, const void*, const void*, const int*, const void*,       \
                const int*, void*, const int*);                                                  \
  void p##hemv_(const char*, const int*, const void*, const void*, const int*, const void*,      \
                const int*, const void*, void*, const int*);                                     \
  void p##hemm_(const char*, const char*, const int*, const int*, const void*, const void*,      \
                const int*, const void*, const int*, const void*, void*, const int*);            \
  void p##herk_(const char*, const char*, const int*, const int*, const void*, const void*,      \
                const int*, const void*, void*, const int*);                                     \
  void p##her2k_(const char*, const char*, const int*, const int*, const void*, const void*,     \
                 const int*, const void*, const int*, const void*, void*, const int*);           \
  void p##gemm3m_(const char*, const char*, const int*, const int*, const int*, const void*,     \
                  const void*, const int*, const void*, const int*, const void*, void*,          \
                  const int*);
TT_DECLARE_COMPLEX(c)
TT_DECLARE_COMPLEX(z)
#define TT_DECLARE_LEVEL1(p)                                                                     \
  void p##axpy_(const int*, const void*, const void*, const int*, void*, const int*);            \
  void p##scal_(const int*, const void*, void*, const int*);
TT_DECLARE_LEVEL1(s)
TT_DECLARE_LEVEL1(d)
TT_DECLARE_LEVEL1(c)
TT_DECLARE_LEVEL1(z)
void srot_(const int*, void*, const int*, void*, const int*, const void*, const void*);
void drot_(const int*, void*, const int*, void*, const int*, const void*, const void*);
void sger_(const int*, const int*, const void*, const void*, const int*, const void*, const int*,
           void*, const int*);
void dger_(const int*, const int*, const void*, const void*, const int*, const void*, const int*,
           void*, const int*);
}

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

// The entry points of one precision; null where the precision has none.
struct entries {
  const char* p;
  decltype(&daxpy_) axpy;
  decltype(&dscal_) scal;
  decltype(&drot_) rot;
  decltype(&dgemv_) gemv;
  decltype(&dger_) ger, geru, gerc;
  decltype(&dsymv_) symv, hemv;
  decltype(&dtrmv_) trmv, trsv;
  decltype(&dgemm_) gemm, gemm3m;
  decltype(&dgemmt_) gemmt;
  decltype(&dsymm_) symm, hemm;
  decltype(&dsyrk_) syrk, herk;
  decltype(&dsyr2k_) syr2k, her2k;
  decltype(&dtrmm_) trmm, trsm;
  void (*gemv_row_major)(CBLAS_LAYOUT, CBLAS_TRANSPOSE, int, int, const void*, const void*, int,
                         const void*, int, const void*, void*, int);
};

template <class E> entries entries_of();
template <> entries entries_of<float>() {
  return {"s", saxpy_, sscal_, srot_,
          sgemv_,  sger_,   nullptr, nullptr, ssymv_,  nullptr, strmv_, strsv_,
          sgemm_,  nullptr, sgemmt_, ssymm_,  nullptr, ssyrk_,  nullptr, ssyr2k_, nullptr,
          strmm_,  strsm_,  nullptr};
}
template <> entries entries_of<double>() {
  return {"d", daxpy_, dscal_, drot_,
          dgemv_,  dger_,   nullptr, nullptr, dsymv_,  nullptr, dtrmv_, dtrsv_,
          dgemm_,  nullptr, dgemmt_, dsymm_,  nullptr, dsyrk_,  nullptr, dsyr2k_, nullptr,
          dtrmm_,  dtrsm_,  nullptr};
}
template <> entries entries_of<cf>() {
  return {"c", caxpy_, cscal_, nullptr,
          cgemv_,  nullptr, cgeru_,  cgerc_, csymv_,  chemv_,  ctrmv_, ctrsv_,
          cgemm_,   cgemm3m_, cgemmt_, csymm_, chemm_, csyrk_,  cherk_,  csyr2k_, cher2k_,
          ctrmm_,   ctrsm_,  cblas_cgemv};
}
template <> entries entries_of<cd>() {
  return {"z", zaxpy_, zscal_, nullptr,
          zgemv_,   nullptr, zgeru_,  zgerc_, zsymv_, zhemv_, ztrmv_, ztrsv_,
          zgemm_,  zgemm3m_, zgemmt_, zsymm_,  zhemm_, zsyrk_, zherk_, zsyr2k_, zher2k_,
          ztrmm_,  ztrsm_,   cblas_zgemv};
}

// The depth block of the running table's GEMM in precision E, which the
// TRMM and TRSM drivers cut the triangle by.
template <class E> int depth_block() {
  if constexpr (std::is_same_v<E, float>) return kolvane->sgemm_block_k;
  if constexpr (std::is_same_v<E, double>) return kolvane->dgemm_block_k;
  if constexpr (std::is_same_v<E, cf>) return kolvane->cgemm_block_k;
  return kolvane->zgemm_block_k;
}

template <class E> constexpr bool is_complex = !std::is_floating_point_v<E>;
template <class E> struct real_of { using type = E; };
template <class R> struct real_of<std::complex<R>> { using type = R; };

// Full-width mantissas, so that a change of order shows in the last bit.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return double(std::int64_t(s >> 40) - (std::int64_t(1) << 23)) * 0x1p-23;
  }
  template <class E> E value() {
    using R = typename real_of<E>::type;
    auto one = [&] { return R(next() + next() * 0x1p-29); };
    if constexpr (is_complex<E>) {
      const R re = one();
      return E(re, one());
    } else {
      return one();
    }
  }
};

// The region of the output a call computes: rows i0 .. i0+mm, columns
// j0 .. j0+nn (a vector output has one column).
struct region {
  int i0, j0, mm, nn;
};

// A family's calls: `call(threads, r, out)` computes region r of the output
// `out` (a copy of the initial output, column-major with the family's ld).
struct family {
  std::string name;  // e.g. "dgemv N", the key of the known table
  int rows, cols, ld;
  char triangle;  // 'U' or 'L': only that triangle of the output is computed
  std::vector<region> blocks;
  std::size_t elem;
  std::vector<unsigned char> out0;  // initial output
  std::function<void(int, const region&, void*)> call;
};

// What a family shows: elements of sub-block calls and of other thread counts
// whose bits differ from the full call on one thread.
struct measured {
  long sub = 0, threads = 0;
  std::string first;
};

const int thread_counts[] = {2, 3, 8, 15};

measured measure(const family& f) {
  measured res;
  auto run = [&](int threads, const region& r) {
    std::vector<unsigned char> out = f.out0;
    tesmira_set_num_threads(threads);
    f.call(threads, r, out.data());
    return out;
  };
  auto inside = [&](int i, int j) {
    return f.triangle == 0 || (f.triangle == 'U' ? i <= j : i >= j);
  };
  auto compare = [&](const std::vector<unsigned char>& got, const std::vector<unsigned char>& want,
                     const region& r, long& count, const std::string& what) {
    for (int j = r.j0; j < r.j0 + r.nn; ++j) {
      const std::size_t column = (std::size_t(r.i0) + std::size_t(j) * f.ld) * f.elem;
      if (std::memcmp(&got[column], &want[column], std::size_t(r.mm) * f.elem) == 0) continue;
      for (int i = r.i0; i < r.i0 + r.mm; ++i) {
        if (!inside(i, j)) continue;
        const std::size_t at = (std::size_t(i) + std::size_t(j) * f.ld) * f.elem;
        if (std::memcmp(&got[at], &want[at], f.elem) == 0) continue;
        if (count++ == 0 && res.first.empty())
          res.first = what + ": element " + std::to_string(i) + "," + std::to_string(j);
      }
    }
  };
  const region all{0, 0, f.rows, f.cols};
  const std::vector<unsigned char> whole = run(1, all);
  for (int threads : thread_counts)
    compare(run(threads, all), whole, all, res.threads, std::to_string(threads) + " threads");
  for (const region& b : f.blocks)
    for (int threads : {1, 8})
      compare(run(threads, b), whole, b, res.sub,
              "block at " + std::to_string(b.i0) + "," + std::to_string(b.j0) + " size " +
                  std::to_string(b.mm) + "x" + std::to_string(b.nn) + ", " +
                  std::to_string(threads) + " threads");
  return res;
}

// Builds the families of one precision.
template <class E> struct families {
  using R = typename real_of<E>::type;
  const entries e = entries_of<E>();
  std::vector<family> list;
  lcg g{0};

  std::vector<E> fill(std::size_t n) {
    std::vector<E> v(n);
    for (E& x : v) x = g.value<E>();
    return v;
  }
  // A triangular matrix with a diagonal of about sqrt(n), as large as the
  // rest of a row's sum: a change in that sum's order then shows in the
  // result (a diagonal of about n swamps most of them in a solve), and the
  // solves stay well conditioned.
  std::vector<E> triangular(int n, int lda) {
    std::vector<E> a = fill(std::size_t(lda) * n);
    const R d = R(std::sqrt(double(n)));
    for (int i = 0; i < n; ++i) a[i + std::size_t(i) * lda] += E(d);
    return a;
  }
  // A family without its initial output. The operands a family fills next
  // come from a generator seeded by its name alone, so that they stay as
  // they are when families are added to the table or moved in it.
  family make(std::string name, int rows, int cols, int ld) {
    family f;
    f.name = e.p + name;
    f.rows = rows;
    f.cols = cols;
    f.ld = ld;
    f.triangle = 0;
    f.elem = sizeof(E);
    g.s = 14695981039346656037ull;
    for (unsigned char c : f.name) g.s = (g.s ^ c) * 1099511628211ull;
    return f;
  }
  static std::vector<unsigned char> bytes(const std::vector<E>& v) {
    std::vector<unsigned char> b(v.size() * sizeof(E));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
  }
  // Row blocks of an n-element output: one row further down, short blocks at
  // offsets, the last rows.
  static std::vector<region> vector_blocks(int n) {
    return {{1, 0, n - 1, 1}, {3, 0, 17, 1}, {n / 2 + 1, 0, n / 2 - 2, 1}, {n - 5, 0, 5, 1},
            {n - 1, 0, 1, 1}};
  }
  static std::vector<region> matrix_blocks(int m, int n) {
    return {{1, 0, m - 1, n},  {3, 5, 17, 9},          {7, 1, 1, 1},   {0, n - 1, m, 1},
            {13, 2, 5, 6},     {m / 3, n / 2, m / 2, n / 3}, {m - 1, 3, 1, n - 3}};
  }
  // Diagonal blocks of an n x n triangle.
  static std::vector<region> diagonal_blocks(int n) {
    return {{1, 1, n - 1, n - 1}, {3, 3, 17, 17}, {n / 2 + 1, n / 2 + 1, n / 2 - 1, n / 2 - 1},
            {0, 0, n - 3, n - 3}};
  }

  static E scalar(R re, R im) {
    if constexpr (is_complex<E>)
      return E(re, im);
    else
      return re;
  }
  const E alpha = scalar(R(0.75), R(-1.25)), beta = scalar(R(0.5), R(-0.25));
  const R ralpha = R(0.75), rbeta = R(0.5);

  // Level 1: the routines whose driver cuts a long vector into parts among
  // threads, a slot call on each: axpy above 10000 elements, scal above
  // 1048576, the real rotations above the table's length (100000 where it
  // has one). The lengths put the full call and its longest block past the
  // cut.
  void axpy() {
    const int n = 20011;
    family f = make("axpy", n, 1, n);
    auto x = fill(n);
    f.out0 = bytes(fill(n));
    f.blocks = vector_blocks(n);
    f.call = [=, this](int, const region& r, void* out) {
      const int one = 1;
      e.axpy(&r.mm, &alpha, x.data() + r.i0, &one, static_cast<E*>(out) + r.i0, &one);
    };
    list.push_back(std::move(f));
  }
  void scal() {
    const int n = (1 << 20) + 101;
    family f = make("scal", n, 1, n);
    f.out0 = bytes(fill(n));
    f.blocks = {{1, 0, n - 1, 1}, {3, 0, 17, 1}, {n - 5, 0, 5, 1}};
    f.call = [=, this](int, const region& r, void* out) {
      const int one = 1;
      e.scal(&r.mm, &alpha, static_cast<E*>(out) + r.i0, &one);
    };
    list.push_back(std::move(f));
  }
  // x and y of the rotation are the two columns of the output.
  void rot() {
    const int n = 100103;
    family f = make("rot", n, 2, n);
    f.out0 = bytes(fill(2 * std::size_t(n)));
    for (region b : vector_blocks(n)) f.blocks.push_back({b.i0, 0, b.mm, 2});
    f.call = [=, this](int, const region& r, void* out) {
      const int one = 1;
      const R c = R(0.6), s = R(0.8);
      E* x = static_cast<E*>(out) + r.i0;
      e.rot(&r.mm, x, &one, x + n, &one, &c, &s);
    };
    list.push_back(std::move(f));
  }

  void gemv(char op, bool row_major) {
    // Sizes past the threaded entry's threshold.
    const int m = is_complex<E> ? 101 : 701, n = is_complex<E> ? 90 : 690, lda = m + 3;
    const bool by_rows = op == 'N' || op == 'R';
    const int leny = by_rows ? m : n, lenx = by_rows ? n : m;
    family f = make(std::string("gemv ") + op, leny, 1, leny);
    auto a = fill(std::size_t(lda) * n), x = fill(lenx);
    f.out0 = bytes(fill(leny));
    f.blocks = vector_blocks(leny);
    f.call = [=, this](int, const region& r, void* out) {
      const E* ap = a.data() + (by_rows ? r.i0 : std::size_t(r.i0) * lda);
      E* yp = static_cast<E*>(out) + r.i0;
      const int mm = by_rows ? r.mm : m, nn = by_rows ? n : r.mm, one = 1;
      if (row_major)  // conj(A) x: A is the row-major n x m matrix at a.
        e.gemv_row_major(CblasRowMajor, CblasConjTrans, nn, mm, &alpha, ap, lda, x.data(), 1,
                         &beta, yp, 1);
      else
        e.gemv(&op, &mm, &nn, &alpha, ap, &lda, x.data(), &one, &beta, yp, &one);
    };
    list.push_back(std::move(f));
  }

  // A short wide product: the threaded driver cuts the columns when the rows
  // leave threads idle and the product has more than 9216 elements. At 8
  // threads 10 rows or fewer leave threads idle, at 2 and 3 the rows are cut.
  // n puts the full call and its blocks past both sizes: the real products
  // thread from 460800 elements (the blocks of 5 and 9 rows), the complex
  // ones from 4096 (every block, the one-row block too). The complex R form
  // (conj(A) x) is reached as for gemv.
  void gemv_wide(char op) {
    const int m = 10, n = is_complex<E> ? 9300 : 92200, lda = m + 1;
    family f = make(std::string("gemv wide ") + op, m, 1, m);
    auto a = fill(std::size_t(lda) * n), x = fill(n);
    f.out0 = bytes(fill(m));
    f.blocks = {{1, 0, m - 1, 1}, {3, 0, 5, 1}, {m - 1, 0, 1, 1}};
    f.call = [=, this](int, const region& r, void* out) {
      const int one = 1;
      const E* ap = a.data() + r.i0;
      E* yp = static_cast<E*>(out) + r.i0;
      if (op == 'R')
        e.gemv_row_major(CblasRowMajor, CblasConjTrans, n, r.mm, &alpha, ap, lda, x.data(), 1,
                         &beta, yp, 1);
      else
        e.gemv("N", &r.mm, &n, &alpha, ap, &lda, x.data(), &one, &beta, yp, &one);
    };
    list.push_back(std::move(f));
  }

  void ger(const char* name, decltype(&dger_) fn) {
    const int m = 101, n = 97, lda = m + 2;
    family f = make(name, m, n, lda);
    auto x = fill(m), y = fill(n);
    f.out0 = bytes(fill(std::size_t(lda) * n));
    f.blocks = matrix_blocks(m, n);
    f.call = [=, this](int, const region& r, void* out) {
      const int one = 1;
      fn(&r.mm, &r.nn, &alpha, x.data() + r.i0, &one, y.data() + r.j0, &one,
         static_cast<E*>(out) + r.i0 + std::size_t(r.j0) * lda, &lda);
    };
    list.push_back(std::move(f));
  }

  // The product sums over the whole matrix, so only the thread count moves.
  void symv(const char* name, decltype(&dsymv_) fn, char uplo) {
    const int n = is_complex<E> ? 373 : 230, lda = n + 1;
    family f = make(std::string(name) + " " + uplo, n, 1, n);
    auto a = fill(std::size_t(lda) * n), x = fill(n);
    f.out0 = bytes(fill(n));
    f.call = [=, this](int, const region&, void* out) {
      const int one = 1;
      fn(&uplo, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, static_cast<E*>(out), &one);
    };
    list.push_back(std::move(f));
  }

  // An element of op(A) x over a lower op(A) depends on the elements above
  // it only, so the leading block is a call of its own; over an upper op(A),
  // the trailing block. Product and solve alike.
  void tri(const char* name, decltype(&dtrmv_) fn, char uplo, char trans) {
    const int n = 150, lda = n + 2;
    family f = make(std::string(name) + " " + uplo + trans, n, 1, n);
    auto a = triangular(n, lda);
    f.out0 = bytes(fill(n));
    const bool leading = (uplo == 'L') == (trans == 'N');
    if (leading)
      f.blocks = {{0, 0, n - 1, 1}, {0, 0, n / 2 + 3, 1}, {0, 0, 9, 1}};
    else
      f.blocks = {{1, 0, n - 1, 1}, {3, 0, n - 3, 1}, {n / 2 - 1, 0, n / 2 + 1, 1},
                  {n - 9, 0, 9, 1}};
    f.call = [=](int, const region& r, void* out) {
      const int one = 1;
      const char diag = 'N';
      fn(&uplo, &trans, &diag, &r.mm, a.data() + r.i0 + std::size_t(r.i0) * lda, &lda,
         static_cast<E*>(out) + r.i0, &one);
    };
    list.push_back(std::move(f));
  }

  // k = 48 is one depth block; k = 300 two, split between one and two
  // blocks' depth, each adding its part of the sum into C.
  void gemm(const char* name, decltype(&dgemm_) fn, const char* ops, int k = 48) {
    const int m = 200, n = 150;
    const bool ta = ops[0] != 'N', tb = ops[1] != 'N';
    const int lda = ta ? k + 1 : m + 2, ldb = tb ? n + 3 : k + 1, ldc = m + 1;
    family f = make(std::string(name) + " " + ops + (k == 48 ? "" : " deep"), m, n, ldc);
    auto a = fill(std::size_t(lda) * (ta ? m : k)), b = fill(std::size_t(ldb) * (tb ? k : n));
    f.out0 = bytes(fill(std::size_t(ldc) * n));
    f.blocks = matrix_blocks(m, n);
    f.call = [=, this](int, const region& r, void* out) {
      const E* ap = a.data() + (ta ? std::size_t(r.i0) * lda : r.i0);
      const E* bp = b.data() + (tb ? r.j0 : std::size_t(r.j0) * ldb);
      fn(&ops[0], &ops[1], &r.mm, &r.nn, &k, &alpha, ap, &lda, bp, &ldb, &beta,
         static_cast<E*>(out) + r.i0 + std::size_t(r.j0) * ldc, &ldc);
    };
    list.push_back(std::move(f));
  }

  void gemmt(char uplo, const char* ops) {
    const int n = 170, k = 40;
    const bool ta = ops[0] != 'N', tb = ops[1] != 'N';
    const int lda = ta ? k + 1 : n + 2, ldb = tb ? n + 3 : k + 1, ldc = n + 1;
    family f = make(std::string("gemmt ") + uplo + ops, n, n, ldc);
    auto a = fill(std::size_t(lda) * (ta ? n : k)), b = fill(std::size_t(ldb) * (tb ? k : n));
    f.out0 = bytes(fill(std::size_t(ldc) * n));
    f.triangle = uplo;
    f.blocks = diagonal_blocks(n);
    f.call = [=, this](int, const region& r, void* out) {
      const E* ap = a.data() + (ta ? std::size_t(r.i0) * lda : r.i0);
      const E* bp = b.data() + (tb ? r.j0 : std::size_t(r.j0) * ldb);
      e.gemmt(&uplo, &ops[0], &ops[1], &r.mm, &k, &alpha, ap, &lda, bp, &ldb, &beta,
              static_cast<E*>(out) + r.i0 + std::size_t(r.j0) * ldc, &ldc);
    };
    list.push_back(std::move(f));
  }

  // syrk/herk (two_k false) and syr2k/her2k: diagonal blocks of C are calls
  // on the rows (trans N) or columns of A and B from the block's first.
  template <class F>
  void rank_k(const char* name, F fn, bool herm, bool two_k, char uplo, char trans) {
    const int n = 170, k = 40;
    const bool t = trans != 'N';
    const int lda = t ? k + 1 : n + 2, ldc = n + 1;
    family f = make(std::string(name) + " " + uplo + trans, n, n, ldc);
    auto a = fill(std::size_t(lda) * (t ? n : k)), b = fill(std::size_t(lda) * (t ? n : k));
    f.out0 = bytes(fill(std::size_t(ldc) * n));
    f.triangle = uplo;
    f.blocks = diagonal_blocks(n);
    f.call = [=, this](int, const region& r, void* out) {
      const std::size_t off = t ? std::size_t(r.i0) * lda : r.i0;
      E* cp = static_cast<E*>(out) + r.i0 + std::size_t(r.i0) * ldc;
      const void* al = herm && !two_k ? static_cast<const void*>(&ralpha) : &alpha;
      const void* be = herm ? static_cast<const void*>(&rbeta) : &beta;
      if constexpr (std::is_same_v<F, decltype(&dsyrk_)>)
        fn(&uplo, &trans, &r.mm, &k, al, a.data() + off, &lda, be, cp, &ldc);
      else
        fn(&uplo, &trans, &r.mm, &k, al, a.data() + off, &lda, b.data() + off, &lda, be, cp,
           &ldc);
    };
    list.push_back(std::move(f));
  }

  // symm/hemm: each column of C (side L) or row (side R) on its own.
  void symm(const char* name, decltype(&dsymm_) fn, char side, char uplo) {
    const int m = 160, n = 130, ldc = m + 1, ldb = m + 2;
    const int na = side == 'L' ? m : n, lda = na + 1;
    family f = make(std::string(name) + " " + side + uplo, m, n, ldc);
    auto a = fill(std::size_t(lda) * na), b = fill(std::size_t(ldb) * n);
    f.out0 = bytes(fill(std::size_t(ldc) * n));
    if (side == 'L')
      f.blocks = {{0, 1, m, n - 1}, {0, 5, m, 9}, {0, n - 1, m, 1}, {0, n / 2, m, n / 3}};
    else
      f.blocks = {{1, 0, m - 1, n}, {3, 0, 17, n}, {m - 1, 0, 1, n}, {m / 2, 0, m / 3, n}};
    f.call = [=, this](int, const region& r, void* out) {
      const std::size_t boff = r.i0 + std::size_t(r.j0) * ldb;
      fn(&side, &uplo, &r.mm, &r.nn, &alpha, a.data(), &lda, b.data() + boff, &ldb, &beta,
         static_cast<E*>(out) + r.i0 + std::size_t(r.j0) * ldc, &ldc);
    };
    list.push_back(std::move(f));
  }

  // trmm/trsm: B's columns (side L) or rows (side R) each on their own, and
  // along the triangle the leading or trailing block, as for trmv. The
  // triangle is of order 150 beside 120 columns (side L) or rows (side R)
  // of B: its sub-problem of order 143 (7 mod 8) ends in every narrower tile
  // of 8, 4 or 2 along it, where the full call's tiles there are whole. A
  // deep case takes a triangle of `order`, past the table's depth block,
  // beside 32 columns or rows of B: the full call then cuts the triangle
  // into depth blocks, its sub-problem of order - 7 at other bounds.
  void tri3(const char* name, decltype(&dtrmm_) fn, char side, char uplo, char trans,
            int order = 0) {
    const bool deep = order != 0;
    const int tri = deep ? order : 150, other = deep ? 32 : 120;
    const int m = side == 'L' ? tri : other, n = side == 'R' ? tri : other;
    const int ldb = m + 1, na = side == 'L' ? m : n, lda = na + 2;
    family f = make(std::string(name) + (deep ? " deep " : " ") + side + uplo + trans, m, n, ldb);
    auto a = triangular(na, lda);
    f.out0 = bytes(fill(std::size_t(ldb) * n));
    const bool upper_op = (uplo == 'U') == (trans == 'N');
    const bool leading = side == 'L' ? !upper_op : upper_op;
    if (side == 'L') {
      f.blocks = {{0, 1, m, n - 1}, {0, 5, m, 9}, {0, n - 1, m, 1}};
      f.blocks.push_back(leading ? region{0, 0, m - 7, n} : region{7, 0, m - 7, n});
      f.blocks.push_back(leading ? region{0, 3, 21, 11} : region{m - 21, 3, 21, 11});
    } else {
      f.blocks = {{1, 0, m - 1, n}, {3, 0, 17, n}, {m - 1, 0, 1, n}};
      f.blocks.push_back(leading ? region{0, 0, m, n - 7} : region{0, 7, m, n - 7});
      f.blocks.push_back(leading ? region{5, 0, 13, 21} : region{5, n - 21, 13, 21});
    }
    f.call = [=, this](int, const region& r, void* out) {
      const int d = side == 'L' ? r.i0 : r.j0;
      const char diag = 'N';
      fn(&side, &uplo, &trans, &diag, &r.mm, &r.nn, &alpha, a.data() + d + std::size_t(d) * lda,
         &lda, static_cast<E*>(out) + r.i0 + std::size_t(r.j0) * ldb, &ldb);
    };
    list.push_back(std::move(f));
  }

  families() {
    axpy();
    scal();
    if (e.rot) rot();
    for (char op : std::string(is_complex<E> ? "NTC" : "NT")) gemv(op, false);
    if constexpr (is_complex<E>) gemv('R', true);
    gemv_wide('N');
    if constexpr (is_complex<E>) gemv_wide('R');
    if (e.ger) ger("ger", e.ger);
    if (e.geru) ger("geru", e.geru);
    if (e.gerc) ger("gerc", e.gerc);
    for (char uplo : {'U', 'L'}) {
      symv("symv", e.symv, uplo);
      if (e.hemv) symv("hemv", e.hemv, uplo);
    }
    for (const char* ut : {"UN", "LN", "UT", "LT", "UC", "LC"}) {
      if (ut[1] == 'C' && !is_complex<E>) continue;
      tri("trmv", e.trmv, ut[0], ut[1]);
      tri("trsv", e.trsv, ut[0], ut[1]);
    }
    for (const char* ops : is_complex<E> ? std::vector<const char*>{"NN", "CN", "NC", "CC", "TT", "TC"}
                                         : std::vector<const char*>{"NN", "TN", "NT", "TT"})
      gemm("gemm", e.gemm, ops);
    gemm("gemm", e.gemm, "NN", 300);
    if (e.gemm3m)
      for (const char* ops : {"NN", "CT"}) gemm("gemm3m", e.gemm3m, ops);
    gemmt('U', "NN");
    gemmt('L', "TN");
    const char t = is_complex<E> ? 'C' : 'T';
    for (const char* ut : {"UN", "LT"}) {
      rank_k("syrk", e.syrk, false, false, ut[0], ut[1]);
      rank_k("syr2k", e.syr2k, false, true, ut[0], ut[1]);
      if (e.herk) rank_k("herk", e.herk, true, false, ut[0], ut[1] == 'T' ? t : 'N');
      if (e.her2k) rank_k("her2k", e.her2k, true, true, ut[0], ut[1] == 'T' ? t : 'N');
    }
    for (const char* su : {"LU", "RL"}) {
      symm("symm", e.symm, su[0], su[1]);
      if (e.hemm) symm("hemm", e.hemm, su[0], su[1]);
    }
    // Every form of each side; past the depth block one form a side. The
    // driver counts the depth blocks from the call's first column on the
    // right, which a leading block keeps, so there a trailing form moves
    // them; on the left every form does (a lower op(A) counts from the last
    // row).
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char trans : std::string(is_complex<E> ? "NTC" : "NT")) {
          tri3("trmm", e.trmm, side, uplo, trans);
          tri3("trsm", e.trsm, side, uplo, trans);
        }
    const int past_depth_block = depth_block<E>() + 9;
    for (const char* sut : {"LLN", "RUT"}) {
      tri3("trmm", e.trmm, sut[0], sut[1], sut[2], past_depth_block);
      tri3("trsm", e.trsm, sut[0], sut[1], sut[2], past_depth_block);
    }
  }
};

// The kernel tables, as bits of a set: an entry of the list below names the
// tables it holds on.
enum : unsigned {
  HASWELL = 1u << 0, ZEN = 1u << 1, SKYLAKEX = 1u << 2, COOPERLAKE = 1u << 3,
  SAPPHIRERAPIDS = 1u << 4, SANDYBRIDGE = 1u << 5, NEHALEM = 1u << 6, PRESCOTT = 1u << 7,
  CORE2 = 1u << 8, BARCELONA = 1u << 9, BULLDOZER = 1u << 10, PILEDRIVER = 1u << 11,
  STEAMROLLER = 1u << 12, EXCAVATOR = 1u << 13,
};
constexpr unsigned AVX2_TABLES = HASWELL | ZEN;
constexpr unsigned AVX512_TABLES = SKYLAKEX | COOPERLAKE | SAPPHIRERAPIDS;
constexpr unsigned SSE_TABLES = NEHALEM | PRESCOTT | CORE2 | BARCELONA;
// The SSE tables whose real GEMM kernels keep one chain an element in every
// tile (their TRMM kernels and NEHALEM's TRSM updates keep split sums).
constexpr unsigned ONE_CHAIN_SSE = NEHALEM | CORE2 | BARCELONA;
constexpr unsigned FMA4_TABLES = BULLDOZER | PILEDRIVER | STEAMROLLER | EXCAVATOR;
constexpr unsigned ALL_TABLES =
    AVX2_TABLES | AVX512_TABLES | SANDYBRIDGE | SSE_TABLES | FMA4_TABLES;

// The names tesmira_get_corename() (and TESMIRA_CORETYPE) gives them.
constexpr struct {
  const char* name;
  unsigned bit;
} table_names[] = {
    {"Haswell", HASWELL},         {"Zen", ZEN},           {"SkylakeX", SKYLAKEX},
    {"Cooperlake", COOPERLAKE},   {"SapphireRapids", SAPPHIRERAPIDS},
    {"Sandybridge", SANDYBRIDGE}, {"Nehalem", NEHALEM},   {"Prescott", PRESCOTT},
    {"Core2", CORE2},             {"Barcelona", BARCELONA}, {"Bulldozer", BULLDOZER},
    {"Piledriver", PILEDRIVER},   {"Steamroller", STEAMROLLER}, {"Excavator", EXCAVATOR},
};

bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = char(std::tolower(static_cast<unsigned char>(*a)));
    if (x != std::tolower(static_cast<unsigned char>(*b))) return false;
    if (x == 0) return true;
  }
}

// Families whose bits depend on the place of an element, with the reason and
// the tables it holds on. `families` is a family name's first word (its
// routine), then the rest of the names it covers, separated by '|', each the
// whole rest of a name or, ending in '*', the start of it ("dtrsv UN|LT",
// "dtrmm L*"); the routine alone covers all of its families. An entry holds
// for every family it covers on every table it names: each of them must
// depend on the place there.
struct known {
  const char* families;
  const char* reason;
  unsigned on;
};
// Level 1.
const char* const caxpy_reason =
    "the complex axpy kernel's first elements (whole vector steps) add their two products to y "
    "one after the other, fused where the table fuses, and the rest add the complex product "
    "formed first, so an element's order follows its distance from the first element of its "
    "call; the threaded driver's parts are calls of their own";
const char* const caxpy_peel_reason =
    "the complex axpy kernel takes a vector's first element alone, its two products summed "
    "before y, when it lies 8 bytes past a 16-byte boundary, and adds y between the two "
    "products everywhere else, so whether an element opens the call or a thread's part "
    "decides its bits";
// Level 2.
const char* const gemv_n_reason =
    "the last m mod 4 rows take the scalar tail (each column's complex product added in turn, "
    "then alpha), the others sum each group of four columns in real and imaginary cross-term "
    "chains combined once a group, then alpha times the block's sum; threads cut the rows, "
    "which moves the tail";
const char* const gemv_wide_reason =
    "when the rows leave threads idle the threaded driver cuts the columns instead, and the "
    "parts' partial vectors are added into y, so each sum is split by the partition";
const char* const ger_axpy_reason =
    "each column goes through the complex axpy kernel (see caxpy), so a row's order follows "
    "its distance from the call's first row";
const char* const ger_axpy_peel_reason =
    "each column goes through the complex axpy kernel (see caxpy), so whether a row opens the "
    "call decides its bits";
const char* const dgemv_t_sse_reason =
    "the columns go four at a time (one sum a column over groups of four rows), the last n mod "
    "4 columns as a pair in two-lane sums and a single column in two two-lane sums; the call's "
    "first column and the thread parts decide which columns are which";
const char* const dgemv_t_fma4_reason =
    "the columns of the 8- and 4-column blocks sum their row pairs in one two-lane "
    "accumulator, those of the last 2- and 1-column blocks in two; the call's first column "
    "and the thread parts decide which columns are which";
const char* const dgemv_n_aligned_reason =
    "the products go straight into y when y lies on a 16-byte boundary, else into a cleared "
    "work vector added into y afterwards, so the address of the call's first row and of each "
    "thread part decides an element's rounding";
const char* const symv_reason =
    "with threads each part adds its columns into a vector of its own and the parts are added "
    "into y in order, so the split of every sum follows the partition";
const char* const trmv_reason =
    "blocks along the diagonal from the call's first row: each block's rectangle goes through "
    "gemv, its triangle column by column, so the split of a sum follows the block bounds; "
    "threads add partial vectors";
const char* const trsv_reason =
    "blocks along the diagonal from the call's first row (LN, UT) or from its last (UN, LT), "
    "the update between blocks through the table's gemv kernel of the form (N for the plain "
    "forms, each solved block updating the rows still to solve; T for the transposed ones, "
    "each block first taking the sum over the rows solved): the call's range sets the rows "
    "and columns of those gemv calls, and on this table that kernel's order follows a row's "
    "or a column's place in its call (see gemv)";
// Level 3.
const char* const gemmt_reason =
    "the band blocks on the diagonal, cut at multiples of the unroll from the call's first "
    "column, are computed into a scratch block and added into the beta-scaled C, the rest "
    "fused into C by the GEMM kernel; threads cut the columns into parts of equal area";
const char* const rank_k_reason =
    "the band blocks on the diagonal, cut at multiples of the unroll from the call's first "
    "row, are computed into a scratch block and added, the rest fused into C by the GEMM "
    "kernel";
const char* const dsyrk_avx2_reason =
    "the blocks off the diagonal band go through the GEMM kernel, whose 4 x 1 tiles (see "
    "dgemm) take the last column of a call of odd width: in the upper triangle that column's "
    "rows above the band";
const char* const trsm_tiles_reason =
    "the TRSM kernels cut B's rows (side L) or columns (side R) into tiles counted from the "
    "call's first, the narrower tiles at its end, and solve the tiles in turn, each first "
    "taking off the sum over the unknowns solved before it (through the GEMM kernel, or in "
    "sums of its own) and then solving its own small system one unknown at a time, so the "
    "tile bounds split each element's sum; sets that solve their full tiles otherwise than "
    "the narrower ones (fused, or in registers) let the tile an element falls in decide its "
    "bits across B's other dimension too; the call's range and the thread partition set the "
    "tiles";
const char* const trsm_right_width_reason =
    "the right TRSM kernels cut B's columns into tiles of four from the call's first column, "
    "the last n mod 4 columns into a tile of two and one of one, and each tile takes off the "
    "sum over the columns solved before it (through the GEMM kernel, or in sums of its own) "
    "before solving its own columns one at a time; a call of 3 mod 4 columns solves its last "
    "column alone, the two columns before it inside that sum, where a wider call from the "
    "same first column holds it in a tile of four and takes them off one at a time in the "
    "tile's solve, so the call's width decides the bits of its last column (the other "
    "widths' narrower tiles start where a tile of four does and keep its order)";
const char* const dtrmm_avx2_reason =
    "the TRMM kernels sum the full 4 x 8 tiles with one fused multiply-add a product and "
    "every other tile with each product and each addition rounded, so the tile an element "
    "falls in, set by the call's range and the thread partition, decides its bits";
const char* const dtrmm_avx512_left_reason =
    "the left TRMM kernels walk B's columns in the GEMM kernel's 12-column blocks, whose "
    "4-row tails keep two partial sums (pairs of steps) and 2- and 1-row tails four (groups "
    "of four steps) where the 16-row tiles, the narrower column blocks and the single column "
    "keep one fused chain, so the rows and columns of a call or thread part decide which "
    "elements take the split sums";
const char* const tri3_depth_reason =
    "the triangle is deeper than the table's depth block, so the driver cuts it into depth "
    "blocks counted from the call's first row or column (from its last row on the left over a "
    "lower op(A)), each block's partial product added into B: the split of a sum follows the "
    "block bounds, which the call's range moves";
const char* const barcelona_ctri_reason =
    "BARCELONA's complex TRMM and TRSM kernels take the columns in pairs from the call's first "
    "column and an odd last column alone, and in that column's tiles of at most two rows "
    "(single complex) or one row (double complex) the odd depths of each pass go into second "
    "sums added at the end, so the call's width and the rows of its thread parts decide which "
    "elements take the split sums";
const char* const gemm_sse_reason =
    "the narrow edge tiles keep split sums (even and odd depths, or four depth classes) where "
    "the other tiles keep one chain, so the tile an element falls in, set by the call's range "
    "and the thread partition, decides its bits";
const char* const symm_sse_reason =
    "the symmetric operand is packed and multiplied by the GEMM kernel, whose narrow edge "
    "tiles keep split sums where the other tiles keep one chain, so the tile an element falls "
    "in, set by the call's range and the thread partition, decides its bits";
const char* const prescott_trmm_reason =
    "the TRMM kernels run the GEMM kernel's tiles over each tile's window of depths, and the "
    "tiles of the row and column tails keep split sums (even and odd depths, or four depth "
    "classes; eight in the single 2 x 1 tiles) where the full tiles keep one chain, so the "
    "tile an element falls in, set by the call's first row or column and the thread "
    "partition, decides its bits; the depth blocks of 128 also split the sums along the "
    "triangle, each block's partial product added into B";
const char* const trmm_split_reason =
    "the TRMM kernels sum each tile over its window of depths, and the narrow tiles of the "
    "row and column tails keep split sums (even and odd depths, or four depth classes) where "
    "the full tiles and every tile of the GEMM kernel keep one chain, so the tile an element "
    "falls in, set by the call's first row or column and the thread partition, decides its "
    "bits";
const char* const nehalem_trsm_reason =
    "NEHALEM's TRSM kernels sum each tile's solved part in the split rules of its TRMM "
    "kernels (split sums in the one-row tiles of four columns or fewer and in the two-row "
    "tiles of one or two columns; the 1 x 8 tile keeps one sum, as the wider two-row tiles "
    "do) where its GEMM kernel keeps one chain, so the tile an element falls in, set by the "
    "call's first row and the thread partition, decides its bits";
const char* const barcelona_ctrmm_left_reason =
    "BARCELONA's complex TRMM kernels keep split sums in their one-column tiles of at most two "
    "rows (single complex) or one row (double complex), the odd depths of each pass in second "
    "sums added at the end, so the columns and rows a call or thread part starts at decide "
    "which elements take them";
const char* const sgemm_reason =
    "on the AVX2 tables the 8 x 6 tiles that open and close a zig-zag and the 8 x 4 tiles keep "
    "two sums (odd and even depths) where the other tiles keep one chain, so the tile an "
    "element falls in, set by the call's range and the thread partition, decides its bits; on "
    "the AVX-512 tables (one chain an element in every tile) small calls take the small-matrix "
    "kernels, whose transposed-A products and short row tails sum in sixteen lane chains";
const char* const dgemm_avx2_reason =
    "the 4 x 1 tiles, the last column of a call of odd width, keep four partial sums over "
    "groups of eight depths where the other tiles keep one chain, so the call's columns decide "
    "which elements take them";
const char* const dgemm_avx512_reason =
    "small calls take the small-matrix kernels, whose orders are their own";
const char* const symm_avx2_reason =
    "the symmetric operand is packed and multiplied by the GEMM kernel, whose 8 x 4 single "
    "tiles (see sgemm) and 4 x 1 double tiles (see dgemm) keep split sums where the other "
    "tiles keep one chain, so the tile an element falls in, set by the call's range and the "
    "thread partition, decides its bits; with the symmetric operand on the right the double "
    "calls keep all columns, and with them the tiles of each";

// An entry names families of one routine that depend on the place on the
// tables it names, for one reason. Families of a routine that depend on
// other tables, or on another table for another reason, take entries of
// their own: a kernel change that moves a family onto or off a table edits
// the tables of its entry, or gives the family an entry apart.
const known known_place_dependent[] = {
    // Level 1.
    {"caxpy", caxpy_reason, ALL_TABLES & ~SSE_TABLES},
    {"caxpy", caxpy_peel_reason, SSE_TABLES & ~CORE2},
    {"zaxpy", caxpy_reason, ALL_TABLES & ~SSE_TABLES},
    // Level 2.
    {"sgemv N",
     "the rows of a block go in a 4-row and an 8-row head (both summing the even and the odd "
     "columns apart, then alpha) and 16-row blocks (one fused chain, alpha fused into y), the "
     "last m mod 4 rows in a plain sum; the call's first row and the thread parts decide which "
     "rows are which", AVX2_TABLES | AVX512_TABLES},
    {"sgemv N",
     "the rows of a block go in a 4-row and an 8-row head (both summing the even and the odd "
     "columns apart) and 16-row blocks (one sum over each group's columns), every product "
     "rounded and alpha applied to each group's sum, the last m mod 4 rows in a plain sum; the "
     "call's first row and the thread parts decide which rows are which", SANDYBRIDGE},
    {"sgemv N",
     "in a block of 4 mod 8 rows the first four rows sum the even and the odd columns in two "
     "fused chains and the other rows each group's columns in one (alpha fused into y in "
     "both), the last m mod 4 rows in a plain sum; the call's first row and the thread parts "
     "decide which rows are which", FMA4_TABLES},
    {"sgemv N",
     "the last m mod 4 rows take a plain sum over all columns, then alpha; the others add "
     "alpha times each group of eight columns, the even and the odd columns summed apart; "
     "threads cut the rows, which moves the tail", NEHALEM},
    {"sgemv N",
     "the first m - m mod 16 rows add each group of four columns times alpha x into a cleared "
     "buffer and then into y, the last m mod 16 rows take a plain sum over all columns, then "
     "alpha; threads cut the rows, which moves the last rows", PRESCOTT | CORE2 | BARCELONA},
    {"sgemv T",
     "on the AVX-512 tables the columns of a group of four add alpha times their sum unfused "
     "into y (fused for strided y), the last pair and column sum rounded products in 4-lane "
     "vectors, and short gap-free columns take formulas of their own by the step they fall "
     "in; the call's first column and the thread parts decide which columns are which",
     AVX512_TABLES},
    {"sgemv T",
     "the four-column helper sums the second column of each group with its 16-row halves in "
     "the other accumulator, so where the rows leave a 4- or 8-row head that column's sum is "
     "split otherwise; the call's first column and the thread parts decide which columns are "
     "second", SANDYBRIDGE},
    {"sgemv T",
     "the last column of an odd column count sums its rows in two 4-lane accumulators "
     "(alternate halves of each 8 rows) where the other columns keep one; the call's last "
     "column and the thread parts decide which column that is", NEHALEM},
    {"cgemv N|R", gemv_n_reason, ALL_TABLES & ~SSE_TABLES & ~SANDYBRIDGE},
    {"zgemv N|R", gemv_n_reason, ALL_TABLES & ~SSE_TABLES},
    {"dgemv T", dgemv_t_sse_reason, SSE_TABLES},
    {"dgemv T", dgemv_t_fma4_reason, BULLDOZER | PILEDRIVER},
    {"dgemv N", dgemv_n_aligned_reason, SANDYBRIDGE | BULLDOZER | PILEDRIVER},
    {"dgemv N",
     "the last m mod 4 rows take a plain sum over all columns, then alpha, the others add "
     "alpha times each group of four columns (alpha times x for the last pair and column); "
     "threads cut the rows, which moves the tail", NEHALEM},
    {"sgemv wide N", gemv_wide_reason, ALL_TABLES},
    {"dgemv wide N", gemv_wide_reason, ALL_TABLES},
    {"cgemv wide N|wide R", gemv_wide_reason, ALL_TABLES},
    {"zgemv wide N|wide R", gemv_wide_reason, ALL_TABLES},
    {"cgeru", ger_axpy_reason, ALL_TABLES & ~SSE_TABLES},
    {"cgerc", ger_axpy_reason, ALL_TABLES & ~SSE_TABLES},
    {"cgeru", ger_axpy_peel_reason, SSE_TABLES & ~CORE2},
    {"cgerc", ger_axpy_peel_reason, SSE_TABLES & ~CORE2},
    {"zgeru", ger_axpy_reason, ALL_TABLES & ~SSE_TABLES},
    {"zgerc", ger_axpy_reason, ALL_TABLES & ~SSE_TABLES},
    {"ssymv", symv_reason, ALL_TABLES},
    {"dsymv", symv_reason, ALL_TABLES},
    {"csymv", symv_reason, ALL_TABLES},
    {"chemv", symv_reason, ALL_TABLES},
    {"zsymv", symv_reason, ALL_TABLES},
    {"zhemv", symv_reason, ALL_TABLES},
    {"strmv", trmv_reason, ALL_TABLES},
    {"dtrmv", trmv_reason, ALL_TABLES},
    {"ctrmv", trmv_reason, ALL_TABLES},
    {"ztrmv", trmv_reason, ALL_TABLES},
    {"strsv UN|LN", trsv_reason, ALL_TABLES},
    {"strsv UT", trsv_reason, NEHALEM},
    {"strsv LT", trsv_reason, AVX512_TABLES},
    {"dtrsv UN", trsv_reason, SANDYBRIDGE | NEHALEM | BULLDOZER | PILEDRIVER},
    {"dtrsv UT", trsv_reason, CORE2 | BARCELONA | BULLDOZER | PILEDRIVER},
    {"dtrsv LT", trsv_reason, SSE_TABLES},
    {"ctrsv UN", trsv_reason, AVX2_TABLES | AVX512_TABLES | FMA4_TABLES},
    {"ctrsv LN", trsv_reason, AVX2_TABLES | FMA4_TABLES},
    {"ztrsv UN|LN", trsv_reason, ALL_TABLES & ~SSE_TABLES},
    // Level 3.
    {"sgemm", sgemm_reason, AVX2_TABLES | AVX512_TABLES},
    {"sgemm", gemm_sse_reason, PRESCOTT},
    {"dgemm", dgemm_avx2_reason, AVX2_TABLES},
    {"dgemm", dgemm_avx512_reason, AVX512_TABLES},
    {"dgemm", gemm_sse_reason, PRESCOTT},
    {"sgemmt", gemmt_reason, ALL_TABLES},
    {"dgemmt", gemmt_reason, ALL_TABLES},
    {"cgemmt", gemmt_reason, ALL_TABLES},
    {"zgemmt", gemmt_reason, ALL_TABLES},
    {"ssyrk", rank_k_reason, ALL_TABLES & ~SANDYBRIDGE & ~ONE_CHAIN_SSE},
    {"dsyrk", rank_k_reason, AVX512_TABLES | FMA4_TABLES | PRESCOTT},
    {"dsyrk UN", dsyrk_avx2_reason, AVX2_TABLES},
    {"csyrk", rank_k_reason, ALL_TABLES},
    {"zsyrk", rank_k_reason, ALL_TABLES},
    {"cherk", rank_k_reason, AVX2_TABLES | AVX512_TABLES | FMA4_TABLES},
    {"zherk", rank_k_reason, AVX2_TABLES | AVX512_TABLES | FMA4_TABLES},
    {"ssyr2k", rank_k_reason, ALL_TABLES},
    {"dsyr2k", rank_k_reason, ALL_TABLES},
    {"csyr2k", rank_k_reason, ALL_TABLES},
    {"zsyr2k", rank_k_reason, ALL_TABLES},
    {"cher2k", rank_k_reason, ALL_TABLES},
    {"zher2k", rank_k_reason, ALL_TABLES},
    {"ssymm", symm_avx2_reason, AVX2_TABLES},
    {"dsymm LU", symm_avx2_reason, AVX2_TABLES},
    {"ssymm", symm_sse_reason, PRESCOTT},
    {"dsymm", symm_sse_reason, PRESCOTT},
    // The TRMM and TRSM families by side and form: the tiles and blocks
    // along the triangle follow the call's first or last row (left) or
    // column (right). The deep TRMM families, which the depth blocks set
    // apart on every table, take entries of their own; the deep TRSM ones
    // go with their side's forms. Where a table's depth block is shorter
    // than the triangle of order 150 (PRESCOTT's, the AVX-512 tables'
    // double complex one) the forms whose sub-calls move the depth blocks
    // take the depth blocks' reason too.
    {"strmm L*|R*", prescott_trmm_reason, PRESCOTT},
    {"strmm LUT|LLN|RUN|RLT", trmm_split_reason, ONE_CHAIN_SSE},
    {"strmm LUN|LLT", trmm_split_reason, CORE2},
    {"strmm RLN", trmm_split_reason, NEHALEM},
    {"strmm deep*", tri3_depth_reason, ALL_TABLES},
    {"strsm L*|RUT|RLN|deep*", trsm_tiles_reason, ALL_TABLES},
    {"strsm RUN|RLT", trsm_tiles_reason, ALL_TABLES & ~AVX512_TABLES & ~SANDYBRIDGE},
    {"strsm RUN|RLT", trsm_right_width_reason, AVX512_TABLES | SANDYBRIDGE},
    {"dtrmm L*|R*", dtrmm_avx2_reason, AVX2_TABLES},
    {"dtrmm L*", dtrmm_avx512_left_reason, AVX512_TABLES},
    {"dtrmm L*|R*", prescott_trmm_reason, PRESCOTT},
    {"dtrmm L*|RUN|RLT", trmm_split_reason, ONE_CHAIN_SSE},
    {"dtrmm RUT|RLN", trmm_split_reason, NEHALEM | BARCELONA},
    {"dtrmm deep*", tri3_depth_reason, ALL_TABLES},
    {"dtrsm L*|deep LLN", trsm_tiles_reason, ALL_TABLES & ~NEHALEM},
    {"dtrsm L*|deep LLN", nehalem_trsm_reason, NEHALEM},
    {"dtrsm R*|deep RUT", trsm_tiles_reason, AVX2_TABLES | SSE_TABLES},
    {"dtrsm RUT|RLN|deep RUT", trsm_tiles_reason, AVX512_TABLES | SANDYBRIDGE | FMA4_TABLES},
    {"dtrsm RUN|RLT", trsm_right_width_reason, SANDYBRIDGE},
    {"ctrmm L*|RUT|RUC|RLN", tri3_depth_reason, PRESCOTT},
    {"ctrmm LUT|LUC|LLN", barcelona_ctrmm_left_reason, BARCELONA},
    {"ctrmm RUN|RLT|RLC", barcelona_ctri_reason, BARCELONA},
    {"ctrmm deep*", tri3_depth_reason, ALL_TABLES},
    {"ctrsm L*|deep LLN", trsm_tiles_reason, ALL_TABLES & ~NEHALEM},
    {"ctrsm LUN|LLT|LLC", trsm_tiles_reason, NEHALEM},
    {"ctrsm RUT|RUC|RLN|deep RUT", trsm_tiles_reason, ALL_TABLES & ~BARCELONA},
    {"ctrsm RUN|RLT|RLC", trsm_right_width_reason, NEHALEM},
    {"ctrsm R*|deep RUT", barcelona_ctri_reason, BARCELONA},
    {"ztrmm L*|RUT|RUC|RLN", tri3_depth_reason, AVX512_TABLES | PRESCOTT},
    {"ztrmm LUT|LUC|LLN", barcelona_ctrmm_left_reason, BARCELONA},
    {"ztrmm RUN|RLT|RLC", barcelona_ctri_reason, BARCELONA},
    {"ztrmm deep*", tri3_depth_reason, ALL_TABLES},
    {"ztrsm L*", trsm_tiles_reason, ALL_TABLES & ~SANDYBRIDGE & ~FMA4_TABLES},
    {"ztrsm LUN|LUT|LLN|LLT|LLC", trsm_tiles_reason, FMA4_TABLES},
    {"ztrsm deep LLN", trsm_tiles_reason, SSE_TABLES | FMA4_TABLES},
    {"ztrsm RUT|RUC|RLN|deep RUT", trsm_tiles_reason, ALL_TABLES & ~BARCELONA},
    {"ztrsm RUN|RLT|RLC", trsm_right_width_reason, SANDYBRIDGE | NEHALEM},
    {"ztrsm R*|deep RUT", barcelona_ctri_reason, BARCELONA},
};

// The table this process runs, as its bit (0 for none of the fourteen).
unsigned this_table() {
  const char* core = tesmira_get_corename();
  for (const auto& t : table_names)
    if (same_name(core, t.name)) return t.bit;
  return 0;
}

// Whether the entry covers the family `name` ("dtrsv UN", "cgeru").
bool covers(const known& k, const std::string& name) {
  const std::string family_list = k.families;
  const std::size_t space = family_list.find(' ');
  const std::string routine = family_list.substr(0, space);
  const std::size_t name_space = name.find(' ');
  if (name.substr(0, name_space) != routine) return false;
  if (space == std::string::npos) return true;
  const std::string rest = name_space == std::string::npos ? "" : name.substr(name_space + 1);
  for (std::size_t from = space + 1;;) {
    const std::size_t bar = family_list.find('|', from);
    const std::string v = family_list.substr(from, bar == std::string::npos ? bar : bar - from);
    if (!v.empty() && v.back() == '*' ? rest.rfind(v.substr(0, v.size() - 1), 0) == 0
                                       : rest == v)
      return true;
    if (bar == std::string::npos) return false;
    from = bar + 1;
  }
}

template <class E> void same_bits_wherever_computed() {
  // A table forced with TESMIRA_CORETYPE must be the one that runs: a build
  // whose library cannot execute it runs a table down its fallback chain,
  // whose figures are that table's (the emulation build runs the AVX-512 and
  // FMA4 tables on any AVX2 processor).
  const char* forced = std::getenv("TESMIRA_CORETYPE");
  if (forced != nullptr && *forced != '\0')
    ASSERT_TRUE(same_name(forced, tesmira_get_corename()))
        << "TESMIRA_CORETYPE=" << forced << " but the " << tesmira_get_corename()
        << " table runs";
  const unsigned table = this_table();
  ASSERT_NE(table, 0u) << "no kernel table of the list runs: " << tesmira_get_corename();
  const int saved = tesmira_get_num_threads();
  families<E> fs;
  std::vector<const known*> entries_used;
  for (const family& f : fs.list) {
    const measured got = measure(f);
    const bool dependent = got.sub != 0 || got.threads != 0;
    const known* k = nullptr;
    for (const known& c : known_place_dependent) {
      if ((c.on & table) == 0 || !covers(c, f.name)) continue;
      if (k != nullptr)
        ADD_FAILURE() << f.name << " is covered on the " << tesmira_get_corename()
                      << " table by two entries: \"" << k->families << "\" and \""
                      << c.families << "\"";
      else
        k = &c;
    }
    if (k == nullptr) {
      EXPECT_FALSE(dependent) << f.name << ": " << got.sub << " sub-block and " << got.threads
                              << " thread-count elements differ; first at " << got.first;
      continue;
    }
    std::printf("known place-dependent %-14s sub-block elements %5ld, thread counts %5ld\n",
                f.name.c_str(), got.sub, got.threads);
    entries_used.push_back(k);
    EXPECT_TRUE(dependent) << f.name << " is place independent on the "
                           << tesmira_get_corename() << " table, which the entry \""
                           << k->families << "\" names: take the family or the table off it";
  }
  // An entry of this precision that names this table covers one of its
  // families at least (a misspelt name covers none).
  for (const known& k : known_place_dependent) {
    if ((k.on & table) == 0 || k.families[0] != fs.e.p[0]) continue;
    const bool used = std::find(entries_used.begin(), entries_used.end(), &k) != entries_used.end();
    EXPECT_TRUE(used) << "the entry \"" << k.families << "\" names the "
                      << tesmira_get_corename() << " table but covers none of the families";
  }
  tesmira_set_num_threads(saved);
}

TEST(Place, SingleElementBitsIndependentOfRangeAndThreads) {
  same_bits_wherever_computed<float>();
}
TEST(Place, DoubleElementBitsIndependentOfRangeAndThreads) {
  same_bits_wherever_computed<double>();
}
TEST(Place, SingleComplexElementBitsIndependentOfRangeAndThreads) {
  same_bits_wherever_computed<cf>();
}
TEST(Place, DoubleComplexElementBitsIndependentOfRangeAndThreads) {
  same_bits_wherever_computed<cd>();
}

}  // namespace
