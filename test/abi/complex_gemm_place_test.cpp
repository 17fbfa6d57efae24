// Complex GEMM through the shared library: an element of C gets the same
// bits whether it is computed in a call over the whole matrix, in a call
// over a sub-block that starts at another row or column (so it falls in
// another tile of the micro-kernel), or with one thread or several (another
// partition of C). Callers that split a product into pieces rely on this:
// eigenvalues computed with and without eigenvectors must agree exactly.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "include/public/tesmira.h"

extern "C" {
void zgemm_(const char*, const char*, const int*, const int*, const int*, const void*,
            const void*, const int*, const void*, const int*, const void*, void*, const int*);
void cgemm_(const char*, const char*, const int*, const int*, const int*, const void*,
            const void*, const int*, const void*, const int*, const void*, void*, const int*);
}

namespace {

template <class T> struct entry;
template <> struct entry<float> {
  static constexpr auto gemm = cgemm_;
};
template <> struct entry<double> {
  static constexpr auto gemm = zgemm_;
};

// Full-width mantissas, so that a change of order shows in the last bit.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return double(std::int64_t(s >> 40) - (std::int64_t(1) << 23)) * 0x1p-23;
  }
};

template <class T> void same_bits_wherever_computed() {
  using C = std::complex<T>;
  const int m = 200, n = 150, k = 48;
  const int saved = tesmira_get_num_threads();
  lcg g{2027};
  auto full = [&] { return C(T(g.next() + g.next() * 0x1p-29), T(g.next() + g.next() * 0x1p-29)); };
  const C alpha(T(0.75), T(-1.25)), beta(T(0.5), T(-0.25));
  // Sub-blocks: first row, first column, sizes (rows i0..i0+mm, columns j0..j0+nn).
  const struct {
    int i0, j0, mm, nn;
  } blocks[] = {{1, 0, 199, 150}, {3, 5, 17, 9}, {7, 1, 1, 1}, {0, 149, 200, 1},
                {13, 2, 5, 6}, {66, 71, 101, 79}, {199, 3, 1, 147}};
  for (const char* ops : {"NN", "CN", "NC", "CC", "TT", "TC"}) {
    const bool ta = ops[0] != 'N', tb = ops[1] != 'N';
    const int lda = ta ? k + 1 : m + 2, ldb = tb ? n + 3 : k + 1, ldc = m + 1;
    std::vector<C> a(std::size_t(lda) * (ta ? m : k)), b(std::size_t(ldb) * (tb ? k : n));
    std::vector<C> c0(std::size_t(ldc) * n);
    for (C& v : a) v = full();
    for (C& v : b) v = full();
    for (C& v : c0) v = full();
    auto run = [&](int threads, int i0, int j0, int mm, int nn) {
      std::vector<C> c = c0;
      tesmira_set_num_threads(threads);
      const C* ap = a.data() + (ta ? std::size_t(i0) * lda : i0);
      const C* bp = b.data() + (tb ? j0 : std::size_t(j0) * ldb);
      entry<T>::gemm(&ops[0], &ops[1], &mm, &nn, &k, &alpha, ap, &lda, bp, &ldb, &beta,
                     c.data() + i0 + std::size_t(j0) * ldc, &ldc);
      return c;
    };
    const std::vector<C> whole = run(1, 0, 0, m, n);
    for (int threads : {2, 3, 8}) {
      const std::vector<C> c = run(threads, 0, 0, m, n);
      ASSERT_EQ(std::memcmp(c.data(), whole.data(), c.size() * sizeof(C)), 0)
          << ops << " with " << threads << " threads";
    }
    for (const auto& bl : blocks)
      for (int threads : {1, 8}) {
        const std::vector<C> c = run(threads, bl.i0, bl.j0, bl.mm, bl.nn);
        for (int j = bl.j0; j < bl.j0 + bl.nn; ++j)
          for (int i = bl.i0; i < bl.i0 + bl.mm; ++i)
            ASSERT_EQ(std::memcmp(&c[i + std::size_t(j) * ldc], &whole[i + std::size_t(j) * ldc],
                                  sizeof(C)),
                      0)
                << ops << " block at " << bl.i0 << ',' << bl.j0 << " threads " << threads
                << ": element " << i << ',' << j;
      }
  }
  tesmira_set_num_threads(saved);
}

TEST(ComplexGemmPlace, SingleElementBitsIndependentOfRangeAndThreads) {
  same_bits_wherever_computed<float>();
}
TEST(ComplexGemmPlace, DoubleElementBitsIndependentOfRangeAndThreads) {
  same_bits_wherever_computed<double>();
}

}  // namespace
