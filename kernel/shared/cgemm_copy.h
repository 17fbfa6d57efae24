// Complex packing copies on 256-bit registers of doubles, writing the
// layout of gemm_ncopy / gemm_tcopy with R = 2 (kernel/shared/gemm_copy.h)
// byte for byte: values are moved, never computed on, so the bits are the
// same whichever copy packs.
//
// A complex value is moved as one unit: 8 bytes (a float pair, one double
// lane) or 16 bytes (a double pair, a register half). In the calls these
// copies serve the source comes from the shared cache or memory, and the
// plain copies waited on their loads most of their time: each asks for its
// source lines a distance ahead.
//   cgemm_tcopy_ahead: the t form (a depth step's W values contiguous in a
//     source column), the panels of four lines of a column a pass, step
//     kk + D asked for at step kk.
//   cgemm_ncopy_ahead: the n form (each of a panel's W source columns read
//     down the depth), W depth steps of every two columns a pass through
//     registers; the next panel's columns asked for one line each a pass.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace cgemm_copy_detail {

using i64 = std::int64_t;
using V = simd::avx<double>;
using R = V::reg;

// Units a complex value of T takes in double lanes (1: float; 2: double).
template <class T>
constexpr int lanes = int(sizeof(T)) / 4;

// Depth steps a register pass takes: those whose values fill a register
// (four float pairs, two double pairs).
template <class T>
constexpr int pass = 4 / lanes<T>;

// One value (unit) from s to d.
template <class T>
inline void move1(const T* s, T* d) {
  __builtin_memcpy(d, s, 2 * sizeof(T));
}

// One n-form panel of width W (2 or a multiple of the pass): W columns
// 2*lda reals apart, L = pass<T> depth steps a register, every two (float:
// four) columns' runs of L steps exchanged in registers to L rows of the
// panel; the next panel's columns asked for one line each pass where Ahead.
template <int W, class T, bool Ahead>
inline void npanel(i64 k, const T* a, i64 lda, T* b) {
  constexpr int L = pass<T>;
  static_assert(W == 2 || W % L == 0);
  auto at = [&](int j, i64 kk) __attribute__((always_inline)) {
    return reinterpret_cast<const double*>(a + 2 * (kk + j * lda));
  };
  auto to = [&](i64 kk, int j) __attribute__((always_inline)) {
    return reinterpret_cast<double*>(b + 2 * (kk * W + j));
  };
  i64 kk = 0;
  for (; kk + L <= k; kk += L) {
    if constexpr (Ahead) {
      // A pass reads half a line of each column (four float pairs, two
      // double pairs): every second pass reaches new lines.
      if ((kk & (2 * L - 1)) == 0)
        for (int j = 0; j < W; ++j)
          __builtin_prefetch(reinterpret_cast<const char*>(at(j, kk)) + 2 * sizeof(T) * W * lda,
                             0, 3);
    }
    if constexpr (lanes<T> == 2) {
      // Two double pairs a register: columns j, j + 1 at steps kk, kk + 1.
#pragma GCC unroll 8
      for (int j = 0; j < W; j += 2) {
        const R x = V::loadu(at(j, kk)), y = V::loadu(at(j + 1, kk));
        V::storeu(to(kk, j), V::lo_halves(x, y));
        V::storeu(to(kk + 1, j), V::hi_halves(x, y));
      }
    } else if constexpr (W == 2) {
      // Four float pairs a register, two columns: interleaved by unpack.
      const R x = V::loadu(at(0, kk)), y = V::loadu(at(1, kk));
      const R l = V::unpacklo(x, y), h = V::unpackhi(x, y);
      V::storeu(to(kk, 0), V::lo_halves(l, h));
      V::storeu(to(kk + 2, 0), V::hi_halves(l, h));
    } else {
      // Four float pairs a register, four columns: a 4 x 4 transpose.
#pragma GCC unroll 4
      for (int j = 0; j < W; j += 4) {
        R r[4];
        for (int t = 0; t < 4; ++t) r[t] = V::loadu(at(j + t, kk));
        V::transpose(r);
        for (int t = 0; t < 4; ++t) V::storeu(to(kk + t, j), r[t]);
      }
    }
  }
  for (; kk < k; ++kk)
    for (int j = 0; j < W; ++j) move1(a + 2 * (kk + j * lda), b + 2 * (kk * W + j));
}

// G t-form panels of width W side by side: a depth step's G runs of W
// values are contiguous in one source column, read as whole lines in one
// pass (one panel a pass read a line of each of k columns, lda apart, and
// the next panel the next lines a pass later). Step kk + D's lines are
// asked for while step kk is copied, past the depth the next group's first
// steps (where `next`: more of the width follows).
template <int W, class T, int G, int D>
inline void tpanels(i64 k, const T* a, i64 lda, T* b, bool next) {
  constexpr int run = 2 * W;  // reals a panel's step
  // 256-bit registers, or 128-bit ones for a run of two float pairs.
  using VT = std::conditional_t<run % simd::avx<T>::width == 0, simd::avx<T>,
                                typename simd::avx<T>::half>;
  constexpr int NV = run / VT::width;             // registers a run
  constexpr int bytes = G * run * int(sizeof(T));  // a step's source bytes
  static_assert(run % VT::width == 0, "whole registers a run");
  auto ask = [](const T* q) __attribute__((always_inline)) {
    const char* c = reinterpret_cast<const char*>(q);
    for (int o = 0; o < bytes; o += 64) __builtin_prefetch(c + o, 0, 3);
    if constexpr (bytes % 64 != 0) __builtin_prefetch(c + bytes - 1, 0, 3);
  };
  auto step = [&](i64 kk) __attribute__((always_inline)) {
    const T* src = a + 2 * kk * lda;
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v)
        VT::storeu(b + g * run * k + kk * run + v * VT::width,
                   VT::loadu(src + g * run + v * VT::width));
  };
  const i64 near = k > D ? k - D : 0;
  i64 kk = 0;
  for (; kk < near; ++kk) {
    ask(a + 2 * (kk + D) * lda);
    step(kk);
  }
  for (; kk < k; ++kk) {
    if (next && kk + D - k < k) ask(a + 2 * G * W + 2 * (kk + D - k) * lda);
    step(kk);
  }
}

}  // namespace cgemm_copy_detail

template <int W, class T, int D>
inline int cgemm_tcopy_ahead(std::int64_t k, std::int64_t width, const T* a, std::int64_t lda,
                             T* b) {
  using namespace cgemm_copy_detail;
  if (k <= 0 || width <= 0) return 0;
  // The panels whose runs fill four lines of a source column.
  constexpr int G = 256 / (2 * W * int(sizeof(T))) > 1 ? 256 / (2 * W * int(sizeof(T))) : 1;
  const i64 full = width / W;
  i64 p = 0;
  for (; p + G <= full; p += G) {
    tpanels<W, T, G, D>(k, a, lda, b, (p + G) * W < width);
    a += 2 * G * W;
    b += 2 * G * W * k;
  }
  for (; p < full; ++p) {
    tpanels<W, T, 1, D>(k, a, lda, b, (p + 1) * W < width);
    a += 2 * W;
    b += 2 * W * k;
  }
  gemm_copy_detail::tails<W / 2, false, false, T, 2, void>(k, width % W, a, lda, 2, b);
  return 0;
}

template <int W, class T>
inline int cgemm_ncopy_ahead(std::int64_t k, std::int64_t width, const T* a, std::int64_t lda,
                             T* b) {
  using namespace cgemm_copy_detail;
  if (k <= 0 || width <= 0) return 0;
  const i64 full = width / W;
  for (i64 p = 0; p < full; ++p) {
    npanel<W, T, true>(k, a, lda, b);
    a += 2 * W * lda;
    b += 2 * W * k;
  }
  // The tails W/2, ..., 1 as the plain copy packs them.
  gemm_copy_detail::tails<W / 2, true, false, T, 2, void>(k, width % W, a, lda, 2 * lda, b);
  return 0;
}

}  // namespace TESMIRA_KNS
