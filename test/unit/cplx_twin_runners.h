// Runners of the complex twin tests: each runs one slot of a table over a
// small table of shapes on fixed data (a NaN, an infinity and a signed zero
// among the values) and returns its outputs as bytes, so that two tables'
// slots that are the same code compare byte for byte. The TW macros build
// a twin from slot `slot` of the tables twin_a and twin_b, which the test
// names where it expands them.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"

namespace cplx_twins {

using i64 = std::int64_t;

template <class T> std::vector<T> randoms(i64 n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<T> d(T(-2), T(2));
  std::vector<T> v(n > 0 ? n : 1);
  for (T& x : v) x = d(gen);
  // A NaN, an infinity and a signed zero among the values.
  if (v.size() > 9) {
    v[3] = std::numeric_limits<T>::quiet_NaN();
    v[6] = -std::numeric_limits<T>::infinity();
    v[9] = T(-0.0);
  }
  return v;
}

using bytes = std::vector<unsigned char>;

template <class T> void append(bytes& out, const T* p, i64 n) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n * sizeof(T));
}

// ---- runners: one slot's outputs over its shapes ----

template <class T> bytes run(tesmira::tf_reduce<T>* f) {
  bytes out;
  const auto x = randoms<T>(2 * 3 * 70 + 2, 1);
  for (i64 n : {0, 1, 2, 7, 33, 70})
    for (i64 inc : {1, 3, 0}) {
      const T r = f(n, x.data(), inc);
      append(out, &r, 1);
    }
  return out;
}

template <class T> bytes run(tesmira::tf_ireduce<T>* f) {
  bytes out;
  const auto x = randoms<T>(2 * 3 * 70 + 2, 2);
  for (i64 n : {0, 1, 2, 7, 33, 70})
    for (i64 inc : {1, 3}) {
      const i64 r = f(n, x.data(), inc);
      append(out, &r, 1);
    }
  return out;
}

template <class T> bytes run(tesmira::tf_rot<T>* f) {
  bytes out;
  for (i64 n : {1, 9, 40})
    for (i64 inc : {1, 2}) {
      auto x = randoms<T>(2 * n * inc, 3), y = randoms<T>(2 * n * inc, 4);
      f(n, x.data(), inc, y.data(), inc, T(0.6), T(-0.8));
      append(out, x.data(), i64(x.size()));
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_caxpby<T>* f) {
  bytes out;
  const T ab[][4] = {{T(0.5), T(-1.5), T(2), T(0.25)}, {0, 0, T(1.5), 0}, {T(1), T(1), 0, 0}};
  for (const auto& s : ab)
    for (i64 inc : {1, 2}) {
      const auto x = randoms<T>(2 * 21 * inc, 5);
      auto y = randoms<T>(2 * 21 * inc, 6);
      f(21, s[0], s[1], x.data(), inc, s[2], s[3], y.data(), inc);
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

// The shapes of the copies: (k extent, width) with every panel tail.
constexpr i64 kShapes[][2] = {{5, 7}, {16, 4}, {3, 13}, {1, 1}, {9, 9}};
constexpr i64 kLda = 20;

// Each shape (and, with positions, each (p1, p2) of the packing copies
// that take them): a buffer of `reals` reals an element filled with 7s,
// written by write(buffer, shape, p1, p2), then appended.
template <class T, class Write>
bytes over_shapes(i64 reals, bool positions, Write write) {
  bytes out;
  using places = std::vector<std::pair<i64, i64>>;
  const places at = positions ? places{{0, 0}, {4, 0}, {0, 4}, {8, 12}} : places{{0, 0}};
  for (const auto& s : kShapes)
    for (auto [p1, p2] : at) {
      std::vector<T> buf(reals * s[0] * s[1] + 8, T(7));
      write(buf.data(), s, p1, p2);
      append(out, buf.data(), i64(buf.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_gcopy<T>* f) {
  const auto a = randoms<T>(2 * kLda * kLda, 7);
  return over_shapes<T>(2, false, [&](T* buf, const i64* s, i64, i64) {
    f(s[0], s[1], a.data(), kLda, buf);
  });
}

template <class T> bytes run(tesmira::tf_cbeta<T>* f) {
  bytes out;
  const T betas[][2] = {{0, 0}, {T(-0.0), 0}, {T(1.5), T(-0.5)}, {0, T(2)}};
  for (const auto& b : betas) {
    auto c = randoms<T>(2 * 9 * 5, 8);
    f(7, 5, 0, b[0], b[1], nullptr, 0, nullptr, 0, c.data(), 9);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_trsm_copy<T>* f) {
  bytes out;
  const auto a = randoms<T>(2 * kLda * kLda, 9);
  for (const auto& s : kShapes)
    for (i64 off : {0, 2, 4}) {
      std::vector<T> buf(2 * (s[0] + off) * s[1] + 8, T(7));
      f(s[0] + off < kLda ? s[0] + off : s[0], s[1], a.data(), kLda, off, buf.data());
      append(out, buf.data(), i64(buf.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_pcopy<T>* f) {
  const i64 lda = 40;
  const auto a = randoms<T>(2 * lda * lda, 10);
  return over_shapes<T>(2, true, [&](T* buf, const i64* s, i64 p1, i64 p2) {
    f(s[0], s[1], a.data(), lda, p1, p2, buf);
  });
}

template <class T> bytes run(tesmira::tf_csmall<T>* f) {
  bytes out;
  const auto a = randoms<T>(2 * 11 * 11, 11), b = randoms<T>(2 * 11 * 11, 12);
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{3, 5, 4}, {7, 2, 9}, {1, 1, 0}}) {
    auto c = randoms<T>(2 * 11 * n, 13);
    f(m, n, k, a.data(), 11, T(0.75), T(-1.25), b.data(), 11, T(0.5), T(2), c.data(), 11);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_csmall_b0<T>* f) {
  bytes out;
  const auto a = randoms<T>(2 * 11 * 11, 14), b = randoms<T>(2 * 11 * 11, 15);
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{3, 5, 4}, {7, 2, 9}}) {
    std::vector<T> c(2 * 11 * n, T(7));
    f(m, n, k, a.data(), 11, T(0.75), T(-1.25), b.data(), 11, c.data(), 11);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_comatcopy<T>* f) {
  bytes out;
  const auto a = randoms<T>(2 * 15 * 15, 16);
  for (auto [r, c] : {std::pair<i64, i64>{13, 11}, {4, 4}}) {
    std::vector<T> b(2 * 15 * 15, T(7));
    f(r, c, T(0.7), T(-1.3), a.data(), 15, b.data(), 15);
    append(out, b.data(), i64(b.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_cimatcopy<T>* f) {
  bytes out;
  for (const T ar : {T(-0.9), T(1)}) {
    auto a = randoms<T>(2 * 12 * 12, 17);
    f(12, 12, ar, ar == T(1) ? T(0) : T(1.1), a.data(), 12);
    append(out, a.data(), i64(a.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_laswp<T>* f) {
  bytes out;
  const int ipiv[] = {3, 2, 5, 5, 6, 8, 7, 8};
  for (i64 n : {1, 2, 5}) {
    auto a = randoms<T>(2 * 10 * n, 18);
    std::vector<T> buf(2 * 8 * n + 8, T(7));
    f(n, 1, 8, a.data(), 10, ipiv, buf.data());
    append(out, a.data(), i64(a.size()));
    append(out, buf.data(), i64(buf.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_copy<T>* f) {
  bytes out;
  for (i64 n : {1, 7, 40})
    for (i64 inc : {1, 2}) {
      const auto x = randoms<T>(2 * n * inc, 19);
      std::vector<T> y(2 * n * inc + 2, T(7));
      f(n, x.data(), inc, y.data(), inc);
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

// The swap (the cl1 form; alpha and the trailing arguments unread).
template <class T> bytes run(tesmira::tf_cl1<T>* f) {
  bytes out;
  for (i64 n : {1, 7, 40})
    for (i64 inc : {1, 2}) {
      auto x = randoms<T>(2 * n * inc, 20), y = randoms<T>(2 * n * inc, 21);
      f(n, 0, 0, T(0), T(0), x.data(), inc, y.data(), inc, nullptr, 0, nullptr);
      append(out, x.data(), i64(x.size()));
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_cpermit<T>* f) {
  bytes out;
  for (i64 s : {1, 8, 100}) {
    const int r = f(0, 0, s, s, s, T(1), T(0), T(1), T(0));
    append(out, &r, 1);
  }
  return out;
}

// Packed panels as the kernels read them (fixed random values; the copies
// that would write them are twins on their own).
template <class T> bytes run(tesmira::tf_cgemm_kernel<T>* f) {
  bytes out;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{13, 7, 9}, {8, 12, 3}, {1, 1, 1}}) {
    const auto a = randoms<T>(2 * m * k, 22), b = randoms<T>(2 * n * k, 23);
    auto c = randoms<T>(2 * (m + 1) * n, 24);
    f(m, n, k, T(0.75), T(-1.25), a.data(), b.data(), c.data(), m + 1);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_ctri_kernel<T>* f) {
  bytes out;
  // Shapes whose k ranges are whole on either side (offset 0, m and n at
  // most k); the last two wide and tall enough for tiles of several panels
  // (an odd and an even count of full row panels, column groups of every
  // width up to three panels).
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{13, 5, 13}, {6, 7, 12}, {9, 3, 9},
                         {43, 19, 45}, {40, 10, 47}}) {
    auto a = randoms<T>(2 * m * k, 25), b = randoms<T>(2 * n * k, 26);
    std::vector<T> c(2 * (m + 1) * n, T(7));
    f(m, n, k, T(0.75), T(-1.25), a.data(), b.data(), c.data(), m + 1, 0);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_gcopy3m<T>* f) {
  const auto a = randoms<T>(2 * kLda * kLda, 27);
  return over_shapes<T>(1, false, [&](T* buf, const i64* s, i64, i64) {
    f(s[0], s[1], a.data(), kLda, T(0.5), T(-1.5), buf);
  });
}

template <class T> bytes run(tesmira::tf_pcopy3m<T>* f) {
  const i64 lda = 40;
  const auto a = randoms<T>(2 * lda * lda, 28);
  return over_shapes<T>(1, true, [&](T* buf, const i64* s, i64 p1, i64 p2) {
    f(s[0], s[1], a.data(), lda, p1, p2, T(0.5), T(-1.5), buf);
  });
}

// Slot `slot` of twin_a (a) and of twin_b (b).
struct twin {
  const char* slot;
  bytes a, b;
};

#define TW(slot) twin{#slot, run(twin_a.slot), run(twin_b.slot)},
#define TW2(slot, other) twin{#slot, run(twin_a.slot), run(twin_b.other)},
#define TW_SMALL_PAIR(p, x, y) TW(p##gemm_small_kernel_##x##y) TW(p##gemm_small_kernel_b0_##x##y)
#define TW_SMALL_ROW(p, x) \
  TW_SMALL_PAIR(p, x, n) TW_SMALL_PAIR(p, x, t) TW_SMALL_PAIR(p, x, r) TW_SMALL_PAIR(p, x, c)
#define TW_SMALL(p) TW_SMALL_ROW(p, n) TW_SMALL_ROW(p, t) TW_SMALL_ROW(p, r) TW_SMALL_ROW(p, c)
#define TW_MAT(p)                                                                           \
  TW(p##omatcopy_k_cn) TW(p##omatcopy_k_ct) TW(p##omatcopy_k_rn) TW(p##omatcopy_k_rt)       \
  TW(p##omatcopy_k_cnc) TW(p##omatcopy_k_ctc) TW(p##omatcopy_k_rnc) TW(p##omatcopy_k_rtc)   \
  TW(p##imatcopy_k_cn) TW(p##imatcopy_k_ct) TW(p##imatcopy_k_rn) TW(p##imatcopy_k_rt)       \
  TW(p##imatcopy_k_cnc) TW(p##imatcopy_k_ctc) TW(p##imatcopy_k_rnc) TW(p##imatcopy_k_rtc)
#define TW_TRI8(p, k, s)                                                                    \
  TW(p##k##_##s##unucopy) TW(p##k##_##s##unncopy) TW(p##k##_##s##utucopy)                   \
  TW(p##k##_##s##utncopy) TW(p##k##_##s##lnucopy) TW(p##k##_##s##lnncopy)                   \
  TW(p##k##_##s##ltucopy) TW(p##k##_##s##ltncopy)
// The double-complex outer copies against HASWELL's inner ones.
#define TW_TRI_OI(k)                                                                        \
  TW2(z##k##_ounucopy, z##k##_iunucopy) TW2(z##k##_ounncopy, z##k##_iunncopy)               \
  TW2(z##k##_outucopy, z##k##_iutucopy) TW2(z##k##_outncopy, z##k##_iutncopy)               \
  TW2(z##k##_olnucopy, z##k##_ilnucopy) TW2(z##k##_olnncopy, z##k##_ilnncopy)               \
  TW2(z##k##_oltucopy, z##k##_iltucopy) TW2(z##k##_oltncopy, z##k##_iltncopy)


}  // namespace cplx_twins
