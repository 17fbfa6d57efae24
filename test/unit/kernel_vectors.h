// Helpers of the double Level-1/Level-2 kernel tests of every table: bit-exact
// comparison, deterministic data whose products round (so that fused and
// unfused operations give different bits), vectors placed at a chosen
// offset from a 32-byte boundary with any increment (negative ones point at
// the first logical element, as callers pass them), and canaries.
#pragma once
#include "support/float_bits.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/counts.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace dl {

using i64 = std::int64_t;

using tesmira_test::bits;
using tesmira_test::from_bits;
// Equal bits, or both NaN (the payload of a NaN is not part of any result).
inline bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}
inline ::testing::AssertionResult same_vec(const double* got, const double* want,
                                           i64 count) {
  for (i64 i = 0; i < count; ++i)
    if (!same(got[i], want[i]))
      return ::testing::AssertionFailure()
             << "element " << i << ": got " << got[i] << " (0x" << std::hex
             << bits(got[i]) << "), want " << want[i] << " (0x" << bits(want[i])
             << std::dec << ")";
  return ::testing::AssertionSuccess();
}

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();
// Marks places no call may write.
inline const double kCanary = from_bits(0x7ff4c0ffee0000a5ULL);

struct rng {
  std::uint64_t s;
  explicit rng(std::uint64_t seed) : s(seed * 0x9e3779b97f4a7c15ULL + 7) {}
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // A value in (-1, 1) with a full 53-bit significand, scaled by 2^e for e
  // in [-3, 3]: sums of such values round in different places.
  double value() {
    const double f = double(std::int64_t(next() >> 11) - (1LL << 52)) / double(1LL << 52);
    return std::ldexp(f, int(next() % 7) - 3);
  }
  int below(int n) { return int(next() % std::uint64_t(n)); }
};

// A strided vector of n logical elements. Storage starts `offset` doubles
// after a 32-byte boundary and has canaries before and after it; ptr()
// points at logical element 0 (the far end of the storage for a negative
// increment).
class strided {
 public:
  strided(i64 n, i64 inc, int offset = 0, double fill = 0.0)
      : n_(n), inc_(inc) {
    span_ = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    store_.assign(span_ + 2 * kPad + 8, kCanary);
    auto base = reinterpret_cast<std::uintptr_t>(store_.data() + kPad);
    const std::uintptr_t aligned = (base + 31) & ~std::uintptr_t(31);
    first_ = reinterpret_cast<double*>(aligned) + offset;
    for (i64 i = 0; i < n_; ++i) (*this)[i] = fill;
  }
  double* ptr() { return inc_ < 0 ? first_ + span_ - 1 : first_; }
  double& operator[](i64 i) { return ptr()[i * inc_]; }
  i64 inc() const { return inc_; }
  i64 n() const { return n_; }
  // Storage between the logical elements and around them is untouched.
  bool canaries_intact() const {
    const double* begin = store_.data();
    const double* end = begin + store_.size();
    for (const double* p = begin; p < end; ++p) {
      if (p >= first_ && p < first_ + span_) {
        const i64 k = p - first_;
        const i64 step = inc_ < 0 ? -inc_ : inc_;
        if (step == 0 || k % step == 0) continue;
      }
      if (bits(*p) != bits(kCanary)) return false;
    }
    return true;
  }
  // Logical elements as a plain array.
  std::vector<double> values() {
    std::vector<double> v(n_);
    for (i64 i = 0; i < n_; ++i) v[i] = (*this)[i];
    return v;
  }

 private:
  static constexpr i64 kPad = 16;
  i64 n_, inc_, span_ = 0;
  std::vector<double> store_;
  double* first_ = nullptr;
};

inline void fill_random(strided& v, rng& r) {
  for (i64 i = 0; i < v.n(); ++i) v[i] = r.value();
}

inline double fma_(double a, double b, double c) { return std::fma(a, b, c); }

// A rank-1 update kernel (dger_k slot) against the per-column fused axpy it
// is made of, a_ij = fma(alpha*y_j, x_i, a_ij), for the rows `ms`, with the
// copy of x in a buffer of exactly m doubles when incx != 1 (also for n 0).
template <class Ger>
// lda_step 0: lda = m + 1; else m rounded up to a multiple of lda_step,
// the matrix starting `start` elements into its array.
void check_ger_columns(Ger* ger, std::initializer_list<i64> ms, std::initializer_list<i64> ns,
                       std::uint64_t seed, i64 lda_step = 0, i64 start = 0) {
  rng r(seed);
  const std::pair<i64, i64> incs[] = {{1, 1}, {-1, 1}, {2, -3}, {1, 2}};
  for (i64 m : ms)
    for (i64 n : ns)
      for (auto [ix, iy] : incs) {
        const i64 lda = lda_step == 0 ? m + 1 : (m + lda_step - 1) / lda_step * lda_step;
        std::vector<double> a(start + lda * std::max<i64>(n, 1)), want;
        for (double& d : a) d = r.value();
        want = a;
        strided x(m, ix, 1), y(std::max<i64>(n, 1), iy);
        fill_random(x, r);
        fill_random(y, r);
        const double alpha = r.value();
        std::vector<double> buf(m + 8, kCanary);
        ger(m, n, 0, alpha, x.ptr(), ix, y.ptr(), iy, a.data() + start, lda,
            ix == 1 ? nullptr : buf.data());
        for (i64 j = 0; j < n; ++j) {
          const double s = alpha * y[j];
          for (i64 i = 0; i < m; ++i) {
            double& w = want[start + i + j * lda];
            w = std::fma(s, x[i], w);
          }
        }
        SCOPED_TRACE(testing::Message() << "m " << m << " n " << n << " incs " << ix << "," << iy);
        ASSERT_TRUE(same_vec(a.data(), want.data(), i64(a.size())));
        for (i64 i = m; i < m + 8; ++i) ASSERT_EQ(bits(buf[i]), bits(kCanary));
        if (ix != 1) {
          for (i64 i = 0; i < m; ++i) ASSERT_EQ(buf[i], x[i]) << "the copy of x, also for n 0";
        }
      }
}

inline const tesmira::target_table& hw() { return kolvane_HASWELL; }

// Starts the thread server and restores the configured thread count after
// a test that changes it.
class threads_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    blas_get_cpu_number();
    saved_ = blas_cpu_number;
    blas_thread_init();
  }
  void TearDown() override { pelk_set_num_threads(saved_); }
  int saved_ = 1;
};

// The part widths of a threaded Level-1 split of n elements into `parts`:
// near-equal consecutive parts, wider first (ceil(left / parts left)).
inline std::vector<i64> split_widths(i64 n, int parts) {
  std::vector<i64> w;
  i64 rest = n;
  for (int p = parts; p > 0; --p) {
    const i64 width = (rest + p - 1) / p;
    w.push_back(width);
    rest -= width;
  }
  return w;
}

// What a threaded Level-1 reduction over n elements split into `parts`
// gives: the per-part results part(first, width) added in part order from
// +0.0, or the serial result part(0, n) for one part.
template <class T, class Part> T split_sum(i64 n, int parts, Part part) {
  if (parts <= 1) return part(0, n);
  T s = T(0);
  i64 first = 0;
  for (i64 w : split_widths(n, parts)) {
    s = s + part(first, w);
    first += w;
  }
  return s;
}

}  // namespace dl
