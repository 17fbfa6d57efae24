// Byte runners of the slot families that unit/cplx_twin_runners.h and
// unit/emulated/real_twin_runners.h leave out: each runs one
// slot over a small table of shapes on fixed data and returns its outputs
// as bytes, so that two tables' slots that are the same code compare byte
// for byte. With them every slot family of the table has a runner
// (run_slot: by slot name where two families share an argument list).
#pragma once
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "unit/emulated/real_twin_runners.h"

namespace real_twins {

// (Not a template: its argument list differs from the float dot's in the
// result alone.)
inline bytes run(tesmira::tf_dsdot<float>* f) {
  bytes out;
  const auto x = randoms<float>(3 * 70 + 2, 49), y = randoms<float>(3 * 70 + 2, 50);
  for (i64 n : {0, 1, 31, 32, 33, 70})
    for (i64 inc : {1, 3}) {
      const double r = f(n, x.data(), inc, y.data(), inc);
      append(out, &r, 1);
    }
  return out;
}

// Complex dot products (the cdot form).
template <class T> bytes run(tesmira::tf_cdot<T>* f) {
  bytes out;
  const auto x = randoms<T>(2 * 3 * 40 + 2, 51), y = randoms<T>(2 * 3 * 40 + 2, 52);
  for (i64 n : {0, 1, 7, 16, 40})
    for (i64 inc : {1, 3}) {
      const tesmira::cpair<T> r = f(n, x.data(), inc, y.data(), inc);
      append(out, &r.re, 1);
      append(out, &r.im, 1);
    }
  return out;
}

// gemv and ger share an argument list (so do their complex forms): run_slot
// tells them apart by name.

template <class T> bytes run(tesmira::tf_symv<T>* f) {
  bytes out;
  for (i64 m : {1, 6, 13, 40})
    for (i64 offset : {m, m / 2 + 1})
      for (i64 inc : {1, 2}) {
        const auto a = randoms<T>((m + 1) * m, 56), x = randoms<T>(m * inc, 57);
        auto y = randoms<T>(m * inc, 58);
        f(m, offset, T(1.5), a.data(), m + 1, x.data(), inc, y.data(), inc, nullptr);
        append(out, y.data(), i64(y.size()));
      }
  return out;
}

template <class T> bytes run_cgemv(tesmira::tf_cgemv<T>* f) {
  bytes out;
  for (auto [m, n] : {std::pair<i64, i64>{13, 7}, {1, 1}, {21, 5}, {4, 17}})
    for (i64 inc : {1, 2}) {
      const auto a = randoms<T>(2 * (m + 3) * n, 59), x = randoms<T>(2 * 21 * inc, 60);
      auto y = randoms<T>(2 * 21 * inc, 61);
      std::vector<T> buffer(2 * 4096 + 64, T(0));
      f(m, n, 0, T(0.625), T(-1.25), a.data(), m + 3, x.data(), inc, y.data(), inc,
        buffer.data());
      append(out, y.data(), i64(y.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_cger<T>* f) {
  bytes out;
  for (auto [m, n] : {std::pair<i64, i64>{13, 5}, {1, 1}, {20, 3}})
    for (i64 inc : {1, 2}) {
      const auto x = randoms<T>(2 * m * inc, 62), y = randoms<T>(2 * n * inc, 63);
      auto a = randoms<T>(2 * (m + 2) * n, 64);
      std::vector<T> buffer(2 * m + 8);
      f(m, n, 0, T(-0.75), T(0.5), x.data(), inc, y.data(), inc, a.data(), m + 2, buffer.data());
      append(out, a.data(), i64(a.size()));
    }
  return out;
}

template <class T> bytes run(tesmira::tf_csymv<T>* f) {
  bytes out;
  for (i64 m : {1, 6, 13, 20})
    for (i64 offset : {m, m / 2 + 1})
      for (i64 inc : {1, 2}) {
        const auto a = randoms<T>(2 * (m + 1) * m, 65), x = randoms<T>(2 * m * inc, 66);
        auto y = randoms<T>(2 * m * inc, 67);
        std::vector<T> buffer(2 * 4096 + 64, T(0));
        f(m, offset, T(1.5), T(-0.5), a.data(), m + 1, x.data(), inc, y.data(), inc,
          buffer.data());
        append(out, y.data(), i64(y.size()));
      }
  return out;
}

template <class T> bytes run(tesmira::tf_cgeadd<T>* f) {
  bytes out;
  const T ab[][4] = {{T(0.5), T(1), T(-1.5), T(0.25)}, {0, 0, T(2), 0}, {T(1), 0, 0, 0}};
  for (const auto& s : ab) {
    const auto a = randoms<T>(2 * 10 * 6, 68);
    auto c = randoms<T>(2 * 10 * 6, 69);
    f(9, 6, s[0], s[1], a.data(), 10, s[2], s[3], c.data(), 10);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

// Packed panels as the kernels read them (fixed random values): full tiles,
// every row and column tail, depths below and above the blocks of 8.
template <class T> bytes run(tesmira::tf_gemm_kernel<T>* f) {
  bytes out;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{37, 13, 25}, {16, 6, 8}, {7, 5, 3},
                         {1, 1, 1}, {33, 8, 160}})
    for (T alpha : {T(1), T(-0.75)}) {
      const auto a = randoms<T>(m * k, 70), b = randoms<T>(n * k, 71);
      auto c = randoms<T>((m + 1) * n, 72);
      f(m, n, k, alpha, a.data(), b.data(), c.data(), m + 1);
      append(out, c.data(), i64(c.size()));
    }
  return out;
}

// TRMM and TRSM kernels: the result block and both packed panels (the TRSM
// kernels write their solution back into one of them), on shapes whose k
// ranges are whole on either side (offset 0, m and n at most k).
template <class T> bytes run(tesmira::tf_tri_kernel<T>* f) {
  bytes out;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{13, 5, 13}, {19, 7, 19}, {9, 3, 9},
                         {6, 7, 12}}) {
    auto a = randoms<T>(m * k, 73), b = randoms<T>(n * k, 74);
    auto c = randoms<T>((m + 1) * n, 75);
    f(m, n, k, T(-1), a.data(), b.data(), c.data(), m + 1, 0);
    append(out, c.data(), i64(c.size()));
    append(out, a.data(), i64(a.size()));
    append(out, b.data(), i64(b.size()));
  }
  return out;
}

template <class T> bytes run(tesmira::tf_direct<T>* f) {
  bytes out;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{5, 3, 4}, {17, 9, 7}}) {
    const auto a = randoms<T>(20 * 20, 76), b = randoms<T>(20 * 20, 77);
    std::vector<T> c(20 * n, T(7));
    f(m, n, k, a.data(), 20, b.data(), 20, c.data(), 20);
    append(out, c.data(), i64(c.size()));
  }
  return out;
}

// (Not a template: no argument has the scalar type.)
inline bytes run(tesmira::tf_direct_perf<float>* f) {
  bytes out;
  for (i64 s : {1, 8, 100, 2000}) {
    const int r = f(s, s, s);
    append(out, &r, 1);
  }
  return out;
}

// One slot's bytes: the runner of its family, gemv and ger by name (none
// for the block-size set-up, which writes the table).
template <class F> bytes run_slot(const char* name, F* f) {
  const bool ger = std::strstr(name, "ger") != nullptr;
  if constexpr (std::is_same_v<F, tesmira::tf_init<double>>)
    return {};
  else if constexpr (std::is_same_v<F, tesmira::tf_gemv<float>> ||
                     std::is_same_v<F, tesmira::tf_gemv<double>>)
    return ger ? run(f) : run_gemv(f);
  else if constexpr (std::is_same_v<F, tesmira::tf_cgemv<float>> ||
                     std::is_same_v<F, tesmira::tf_cgemv<double>>)
    return ger ? run(f) : run_cgemv(f);
  else
    return run(f);
}

}  // namespace real_twins
