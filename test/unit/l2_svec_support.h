// Operands of the real Level-2 kernel tests against the scalar models of
// test/support/l2_order_models.h: a strided vector with canaries between
// and around its elements, reproducible values, and work areas of NaN.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "support/model_operands.h"

namespace l2_svec {

using i64 = std::int64_t;
using tesmira_test::same;

template <class T> T canary() { return -std::numeric_limits<T>::infinity(); }

// A strided vector with canaries between and around its elements; ptr() is
// logical element 0 (the last in memory for a negative increment).
template <class T> struct svec {
  std::vector<T> store;
  i64 n, inc, span;
  svec(const std::vector<T>& v, i64 inc_) : n(i64(v.size())), inc(inc_) {
    span = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    store.assign(span + 8, canary<T>());
    for (i64 i = 0; i < n; ++i) (*this)[i] = v[i];
  }
  T* ptr() { return store.data() + 4 + (inc < 0 ? span - 1 : 0); }
  T& operator[](i64 i) { return ptr()[i * inc]; }
  // The logical elements match want and everything else is a canary.
  ::testing::AssertionResult equals(const std::vector<T>& want) {
    std::vector<T> exp(store.size(), canary<T>());
    T* base = exp.data() + 4 + (inc < 0 ? span - 1 : 0);
    for (i64 i = 0; i < n; ++i) base[i * inc] = want[i];
    for (std::size_t k = 0; k < store.size(); ++k)
      if (!same(store[k], exp[k]))
        return ::testing::AssertionFailure() << "storage " << k << ": got " << store[k]
                                             << ", want " << exp[k];
    return ::testing::AssertionSuccess();
  }
};

template <class T> std::vector<T> values(i64 n, unsigned seed) {
  return tesmira_test::operands<T>(n, 0, 0, seed).a;
}

// Work areas filled with NaN: a kernel that read past what it wrote would
// carry them into y.
template <class T> std::vector<T> work_area(i64 m) {
  return std::vector<T>(4 * m + 1024, std::numeric_limits<T>::quiet_NaN());
}
template <class T> T* aligned16(std::vector<T>& v) {
  auto p = reinterpret_cast<std::uintptr_t>(v.data());
  return reinterpret_cast<T*>((p + 15) & ~std::uintptr_t(15));
}

}  // namespace l2_svec
