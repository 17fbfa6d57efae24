// Operands and comparisons of the kernel model tests: values with full
// significands (signed zeros and infinities in some cases), a*b + c fused
// or with a rounded product, and equality of bits (NaN matches NaN).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace tesmira_test {

template <class T> using bits_of = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
template <class T> bool same(T a, T b) {
  bits_of<T> x, y;
  std::memcpy(&x, &a, sizeof a);
  std::memcpy(&y, &b, sizeof b);
  return (std::isnan(a) && std::isnan(b)) || x == y;
}
template <class T> T fma1(T a, T b, T c) {
  if constexpr (sizeof(T) == 8) return std::fma(a, b, c);
  else return std::fmaf(a, b, c);
}
// a*b + c, fused or with the product rounded first. The empty asm keeps the
// compiler from rewriting the negation of an operand into the other forms.
template <class T> T madd(bool fused, T a, T b, T c) {
  asm("" : "+x"(c));
  return fused ? fma1(a, b, c) : a * b + c;
}

// Values with full significands; signed zeros in every third case, an
// infinity in A in every fifth (NaNs then reach the sums it meets).
struct lcg {
  std::uint64_t s;
  template <class T> T next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return T(double(std::int64_t(s >> 11) - (1ll << 52)) * 0x1p-52);
  }
};
template <class T> struct operands {
  std::vector<T> a, b, c;
  T alpha, beta;
  operands(std::int64_t na, std::int64_t nb, std::int64_t nc, unsigned seed) : a(na), b(nb), c(nc) {
    lcg g{seed * 0x9e3779b97f4a7c15ull + 7};
    for (auto& v : a) v = g.next<T>();
    for (auto& v : b) v = g.next<T>();
    for (auto& v : c) v = g.next<T>();
    alpha = g.next<T>(), beta = g.next<T>();
    if (seed % 3 == 0) {
      for (auto& v : a) v = T(-0.0);
      for (auto& v : b) v = std::fabs(v);
      for (auto& v : c) v = T(-0.0);
    }
    if (seed % 5 == 1 && !a.empty()) a[a.size() / 2] = std::numeric_limits<T>::infinity();
  }
};

template <class T>
::testing::AssertionResult same_vec(const std::vector<T>& got, const std::vector<T>& want) {
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure() << "value " << i << ": got " << got[i] << ", want "
                                           << want[i];
  return ::testing::AssertionSuccess();
}

}  // namespace tesmira_test
