// Updates of real vectors in place: axpy, axpby, copy, swap, plane rotation
// and scaling, each written once over a vector backend V (kernel/shared/simd)
// and its element type; the sets' lines name the instances.
// Where a product and a sum meet, whether they are fused is fixed per path (see each function); increments other than 1,
// zero and negative ones included, take the element-by-element paths, whose
// order of reads and writes is fixed so that a zero increment has a
// sequential meaning.
#pragma once
#include <cstdint>
#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace update {

using i64 = std::int64_t;

// y := alpha*x + y. Unit increments: every element as one multiply-add
// (fused where V is), U*W*floor(n/(U*W)) of them (W the backend's width) U
// vectors a pass, the rest one at a time, so that an element's bits do not
// depend on its distance from the start of the call (a rank-1 update of a
// sub-block, a part of a threaded call). With AlignY the elements before y's
// first register boundary go one at a time first, the vectors from there:
// where y was 16 bytes off a 32-byte boundary, half of the 256-bit stores
// split a cache line (daxpy at n = 4096 in the second-level cache: 1.15x
// the time). Otherwise rounded product plus y, four elements a pass (the
// four x values read before the first y is written, each y read just
// before it is written), then singly.
template <class V, int U = 4, bool AlignY = false>
inline int axpy_v(i64 n, typename V::elem alpha, const typename V::elem* x,
                  i64 incx, typename V::elem* y, i64 incy) {
  using T = typename V::elem;
  constexpr i64 B = i64(U) * V::width;
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    i64 i0 = 0;
    if constexpr (AlignY)
      for (; i0 < n && (reinterpret_cast<std::uintptr_t>(y + i0) & (sizeof(typename V::reg) - 1));
           ++i0)
        y[i0] = simd::madd_scalar<V::fused>(alpha, x[i0], y[i0]);
    const i64 nb = i0 + (n - i0) / B * B;
    const auto av = V::set1(alpha);
    for (i64 i = i0; i < nb; i += B) {
      typename V::reg r[U];
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u)
        r[u] = simd::madd<V>(av, V::loadu(x + i + u * V::width), V::loadu(y + i + u * V::width));
#pragma GCC unroll 8
      for (int u = 0; u < U; ++u) V::storeu(y + i + u * V::width, r[u]);
    }
    for (i64 i = nb; i < n; ++i) y[i] = simd::madd_scalar<V::fused>(alpha, x[i], y[i]);
    return 0;
  }
  const i64 n4 = n & ~i64(3);
  const T* px = x;
  T* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    const T x0 = px[0], x1 = px[incx], x2 = px[2 * incx], x3 = px[3 * incx];
    py[0] = alpha * x0 + py[0];
    py[incy] = alpha * x1 + py[incy];
    py[2 * incy] = alpha * x2 + py[2 * incy];
    py[3 * incy] = alpha * x3 + py[3 * incy];
  }
  for (i64 i = n4; i < n; ++i, px += incx, py += incy) py[0] = alpha * px[0] + py[0];
  return 0;
}
// y := alpha*x + beta*y element by element in increasing i. alpha and beta
// count as zero by ordered equality (-0.0 is zero, a NaN is not); a zero
// factor's operand is not read, and both zero store +0.0. With both
// non-zero, y_i = alpha*x_i + beta*y_i with both products rounded, or with
// Fused fma(alpha, x_i, beta*y_i).
template <class T, bool Fused = false>
inline int axpby_t(i64 n, T alpha, const T* x, i64 incx, T beta, T* y, i64 incy) {
  if (n <= 0) return 0;
  const bool az = alpha == T(0), bz = beta == T(0);
  const T* px = x;
  T* py = y;
  if (bz && az) {
    for (i64 i = 0; i < n; ++i, py += incy) py[0] = T(0);
  } else if (bz) {
    for (i64 i = 0; i < n; ++i, px += incx, py += incy) py[0] = alpha * px[0];
  } else if (az) {
    for (i64 i = 0; i < n; ++i, py += incy) py[0] = beta * py[0];
  } else {
    for (i64 i = 0; i < n; ++i, px += incx, py += incy) {
      py[0] = simd::madd_scalar<Fused>(alpha, px[0], beta * py[0]);
    }
  }
  return 0;
}
inline int axpby(i64 n, double alpha, const double* x, i64 incx, double beta,
                 double* y, i64 incy) {
  return axpby_t<double>(n, alpha, x, incx, beta, y, incy);
}

// y := x. Unit increments: one leading element when x is not on a 16-byte
// boundary (with RegAligned: single elements until y is on the register's
// boundary, so that no store splits a cache line), then blocks of 4
// vectors, then blocks of 8, 4 and 2 elements (for a 256-bit double
// backend: 16, then 8, 4 and 2 elements) in 128-bit moves, then the odd
// last one. Otherwise groups of eight (read, then written), then singly:
// with incx 0 every y receives x[0]; with incy 0, y[0] ends with the last x.
template <class V, bool RegAligned = false>
inline int copy_v(i64 n, const typename V::elem* x, i64 incx, typename V::elem* y,
                  i64 incy) {
  using T = typename V::elem;
  using H = simd::sse2<T>;
  constexpr int W = V::width;
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    i64 i = 0;
    if constexpr (RegAligned) {
      for (; i < n && (reinterpret_cast<std::uintptr_t>(y + i) & (sizeof(typename V::reg) - 1));
           ++i)
        y[i] = x[i];
    } else if (reinterpret_cast<std::uintptr_t>(x) & 15) {
      y[0] = x[0];
      i = 1;
    }
    for (; n - i >= 4 * W; i += 4 * W) {
      const auto v0 = V::loadu(x + i), v1 = V::loadu(x + i + W);
      const auto v2 = V::loadu(x + i + 2 * W), v3 = V::loadu(x + i + 3 * W);
      V::storeu(y + i, v0);
      V::storeu(y + i + W, v1);
      V::storeu(y + i + 2 * W, v2);
      V::storeu(y + i + 3 * W, v3);
    }
    for (i64 step = 2 * W; step >= H::width; step /= 2)
      if (n - i >= step) {
        for (i64 j = 0; j < step; j += H::width) H::storeu(y + i + j, H::loadu(x + i + j));
        i += step;
      }
    for (; i < n; ++i) y[i] = x[i];
    return 0;
  }
  i64 i = 0;
  for (; i + 8 <= n; i += 8) {
    T v[8];
    for (int j = 0; j < 8; ++j) v[j] = x[(i + j) * incx];
    for (int j = 0; j < 8; ++j) y[(i + j) * incy] = v[j];
  }
  for (; i < n; ++i) y[i * incy] = x[i * incx];
  return 0;
}
// Exchanges x and y. Unit increments: the first pair alone when y is not on
// a 16-byte boundary, then two vectors at a time, then 128-bit moves, then
// the last pair. With RegAligned (a 256-bit V), single pairs until y is on
// the register's boundary instead, then two vectors at a time, x through
// 128-bit halves where it is not on that boundary too, so that no access
// of y nor (where both share their place in the line) of x splits a cache
// line: from the second-level cache, with x and y both 16 bytes off, the
// split moves took 1.8x the time. Otherwise one pair at a time in
// increasing i (both read, then both written): with incx 0 each y_i takes
// the previous y element (y_0 the old x[0]) and x[0] ends with the last y.
template <class V, bool RegAligned = false>
inline int swap_v(i64 n, typename V::elem* x, i64 incx, typename V::elem* y,
                  i64 incy) {
  using T = typename V::elem;
  using H = simd::sse2<T>;
  constexpr int W = V::width;
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    i64 i = 0;
    if constexpr (RegAligned) {
      constexpr std::uintptr_t rb = sizeof(typename V::reg) - 1;
      for (; i < n && (reinterpret_cast<std::uintptr_t>(y + i) & rb); ++i) {
        const T t = x[i];
        x[i] = y[i];
        y[i] = t;
      }
      if (reinterpret_cast<std::uintptr_t>(x + i) & rb) {
        using Hf = typename V::half;
        for (; n - i >= 2 * W; i += 2 * W) {
          typename Hf::reg xh[4];
#pragma GCC unroll 4
          for (int u = 0; u < 4; ++u) xh[u] = Hf::loadu(x + i + u * Hf::width);
          const auto y0 = V::load(y + i), y1 = V::load(y + i + W);
          Hf::storeu(x + i, V::lo(y0));
          Hf::storeu(x + i + Hf::width, V::hi(y0));
          Hf::storeu(x + i + 2 * Hf::width, V::lo(y1));
          Hf::storeu(x + i + 3 * Hf::width, V::hi(y1));
          V::store(y + i, V::combine(xh[0], xh[1]));
          V::store(y + i + W, V::combine(xh[2], xh[3]));
        }
      }
    } else if (reinterpret_cast<std::uintptr_t>(y) & 15) {
      const T t = x[0];
      x[0] = y[0];
      y[0] = t;
      i = 1;
    }
    for (; n - i >= 2 * W; i += 2 * W) {
      const auto x0 = V::loadu(x + i), x1 = V::loadu(x + i + W);
      const auto y0 = V::loadu(y + i), y1 = V::loadu(y + i + W);
      V::storeu(x + i, y0);
      V::storeu(x + i + W, y1);
      V::storeu(y + i, x0);
      V::storeu(y + i + W, x1);
    }
    for (; n - i >= H::width; i += H::width) {
      const auto xv = H::loadu(x + i), yv = H::loadu(y + i);
      H::storeu(x + i, yv);
      H::storeu(y + i, xv);
    }
    for (; i < n; ++i) {
      const T t = x[i];
      x[i] = y[i];
      y[i] = t;
    }
    return 0;
  }
  T* px = x;
  T* py = y;
  for (i64 i = 0; i < n; ++i, px += incx, py += incy) {
    const T a = px[0], b = py[0];
    px[0] = b;
    py[0] = a;
  }
  return 0;
}
// Plane rotation, from the old values: x_i := fma(c, x_i, s*y_i) and
// y_i := fma(c, y_i, -(s*x_i)), the products by s rounded first (on a V
// without fused operations every product rounded, then the sum). The same
// formula on every path, so the blocking does not change results. Unit
// increments: four vectors a pass, then single vectors, then the last
// n mod W either singly or (MaskedTail) as one vector of which only the
// first lanes are read and written; each vector's x is stored before its y.
// Other increments: pair by pair, x stored first, or y with YFirst (which
// decides the outcome only where x and y share elements).
template <class V, bool MaskedTail = false, bool YFirst = false>
inline void rot_v(i64 n, typename V::elem* x, i64 incx, typename V::elem* y,
                  i64 incy, typename V::elem c, typename V::elem s) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    const auto cv = V::set1(c), sv = V::set1(s);
    auto rot1 = [&](T* px, T* py, int lanes) __attribute__((always_inline)) {
      const auto xv = lanes == W ? V::loadu(px) : V::load_first(px, lanes);
      const auto yv = lanes == W ? V::loadu(py) : V::load_first(py, lanes);
      const auto xn = simd::madd<V>(cv, xv, V::mul(sv, yv));
      const auto yn = simd::msub<V>(cv, yv, V::mul(sv, xv));
      if (lanes == W) {
        V::storeu(px, xn);
        V::storeu(py, yn);
      } else {
        V::store_first(px, xn, lanes);
        V::store_first(py, yn, lanes);
      }
    };
    i64 i = 0;
    for (; n - i >= 4 * W; i += 4 * W) {
      rot1(x + i, y + i, W);
      rot1(x + i + W, y + i + W, W);
      rot1(x + i + 2 * W, y + i + 2 * W, W);
      rot1(x + i + 3 * W, y + i + 3 * W, W);
    }
    for (; n - i >= W; i += W) rot1(x + i, y + i, W);
    if (MaskedTail && i < n) {
      rot1(x + i, y + i, int(n - i));
      return;
    }
    for (; i < n; ++i) {
      const T xv = x[i], yv = y[i];
      x[i] = simd::madd_scalar<V::fused>(c, xv, s * yv);
      y[i] = simd::madd_scalar<V::fused>(c, yv, -(s * xv));
    }
    return;
  }
  T* px = x;
  T* py = y;
  for (i64 i = 0; i < n; ++i, px += incx, py += incy) {
    const T xv = px[0], yv = py[0];
    const T xn = simd::madd_scalar<V::fused>(c, xv, s * yv);
    const T yn = simd::madd_scalar<V::fused>(c, yv, -(s * xv));
    if constexpr (YFirst) {
      py[0] = yn;
      px[0] = xn;
    } else {
      px[0] = xn;
      py[0] = yn;
    }
  }
}
// The rotation in the rot slot's form.
template <class V, bool MaskedTail = false, bool YFirst = false>
inline int rot_k(i64 n, typename V::elem* x, i64 incx, typename V::elem* y, i64 incy,
                 typename V::elem c, typename V::elem s) {
  rot_v<V, MaskedTail, YFirst>(n, x, incx, y, incy, c, s);
  return 0;
}

// x := alpha*x. alpha counts as zero by ordered equality. flag 1 with a zero
// alpha multiplies (NaN and infinity become NaN, finite values signed
// zeros); any other flag with a zero alpha stores +0.0 without reading x; a
// non-zero or NaN alpha always multiplies. Unit increment: 2W*floor(n/2W)
// elements (W the width) in vectors, four a pass, then two, the rest singly.
// Other increments: the first 8*floor(n/8) elements in groups of G (8, 4
// or 2), each group read completely before it is written (with incx 0 a group
// scales x[0] once), then singly; the zero store writes pairs, then the odd
// last element. With AlignX, a unit-increment x takes the elements before
// its first register boundary singly first, then the rest as above from
// there (the same value for every element).
template <class V, int G = 8, bool AlignX = false>
inline int scal_v(i64 n, typename V::elem alpha, typename V::elem* x, i64 incx,
                  i64 flag) {
  using T = typename V::elem;
  constexpr int W = V::width;
  if (n <= 0) return 0;
  const bool store_zero = alpha == T(0) && flag != 1;
  if constexpr (AlignX) {
    if (incx == 1) {
      i64 i0 = 0;
      for (; i0 < n && (reinterpret_cast<std::uintptr_t>(x + i0) & (sizeof(typename V::reg) - 1));
           ++i0)
        x[i0] = store_zero ? T(0) : alpha * x[i0];
      return scal_v<V, G>(n - i0, alpha, x + i0, 1, flag);
    }
  }
  const i64 n8 = n / (2 * W) * (2 * W);
  if (incx == 1) {
    if (store_zero) {
      const auto z = V::zero();
      for (i64 i = 0; i < n8; i += 2 * W) {
        V::storeu(x + i, z);
        V::storeu(x + i + W, z);
      }
      for (i64 i = n8; i < n; ++i) x[i] = T(0);
      return 0;
    }
    const auto av = V::set1(alpha);
    i64 i = 0;
    for (; n8 - i >= 4 * W; i += 4 * W) {
      const auto v0 = V::mul(av, V::loadu(x + i));
      const auto v1 = V::mul(av, V::loadu(x + i + W));
      const auto v2 = V::mul(av, V::loadu(x + i + 2 * W));
      const auto v3 = V::mul(av, V::loadu(x + i + 3 * W));
      V::storeu(x + i, v0);
      V::storeu(x + i + W, v1);
      V::storeu(x + i + 2 * W, v2);
      V::storeu(x + i + 3 * W, v3);
    }
    if (i < n8) {
      const auto v0 = V::mul(av, V::loadu(x + i));
      const auto v1 = V::mul(av, V::loadu(x + i + W));
      V::storeu(x + i, v0);
      V::storeu(x + i + W, v1);
    }
    for (i = n8; i < n; ++i) x[i] = alpha * x[i];
    return 0;
  }
  if (store_zero) {
    T* p = x;
    i64 i = 0;
    for (; i + 1 < n; i += 2, p += 2 * incx) {
      p[0] = T(0);
      p[incx] = T(0);
    }
    if (i < n) p[0] = T(0);
    return 0;
  }
  const i64 g8 = n & ~i64(7);
  T* p = x;
  static_assert(G == 2 || G == 4 || G == 8, "groups of 2, 4 or 8");
  for (i64 i = 0; i < g8; i += G, p += G * incx) {
    T v[G];
    for (int j = 0; j < G; ++j) v[j] = p[j * incx];
    for (int j = 0; j < G; ++j) p[j * incx] = alpha * v[j];
  }
  for (i64 i = g8; i < n; ++i, p += incx) p[0] = alpha * p[0];
  return 0;
}
// The same updates in the shared Level-1 argument form of the axpy, scal and
// swap slots (n, 0, 0, alpha, x, incx, y, incy, null, flag, buffer), which
// is also the legacy form of a threaded part.
template <class V, int U = 4, bool AlignY = false>
inline int axpy_kv(i64 n, i64, i64, typename V::elem alpha, typename V::elem* x,
                   i64 incx, typename V::elem* y, i64 incy, typename V::elem*, i64,
                   typename V::elem*) {
  return axpy_v<V, U, AlignY>(n, alpha, x, incx, y, incy);
}
template <class V, int G = 8, bool AlignX = false>
inline int scal_kv(i64 n, i64, i64, typename V::elem alpha, typename V::elem* x,
                   i64 incx, typename V::elem*, i64, typename V::elem*, i64 flag,
                   typename V::elem*) {
  return scal_v<V, G, AlignX>(n, alpha, x, incx, flag);
}
template <class V, bool RegAligned = false>
inline int swap_kv(i64 n, i64, i64, typename V::elem, typename V::elem* x, i64 incx,
                   typename V::elem* y, i64 incy, typename V::elem*, i64,
                   typename V::elem*) {
  return swap_v<V, RegAligned>(n, x, incx, y, incy);
}

}  // namespace update
}  // namespace TESMIRA_KNS
