// Complex Level-1 kernels: interleaved (re, im) pairs, element i at 2*i*inc
// reals from the pointer passed. All of them serve double complex; axpy,
// dot, copy, swap, axpby and the rotation, whose order is the same at both
// widths, serve single complex too (templates over the real type, with the
// other single-complex kernels in cl1.h). The long contiguous stretches of
// axpy, dot and scal run on 256-bit vectors of the AVX2 backend; everything
// else is scalar code whose order of operations is the one the comments
// give: a product and a sum meet in one rounding only where fma is written
// out.
#pragma once
#include <cstdint>

#include "include/tesmira_records.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/vec_ops.h"
#include "runtime/slot_families.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

// Scalar complex products below: the vectorizers are off (vec_ops.h).
TESMIRA_SCALAR_ORDER_BEGIN

namespace TESMIRA_KNS {
namespace zl1 {

using i64 = std::int64_t;
using zpair = ::tesmira::cpair<double>;

inline double zabs1(const double* p) { return __builtin_fabs(p[0]) + __builtin_fabs(p[1]); }
inline bool not_finite(double v) { return !(v - v == 0.0); }

// The vector kernels below take their backend V (a 256-bit one by default)
// and whether they fuse (Fused, the backend's own by default; without it a
// rounded product, then the sum), and M, the multiple of elements the
// vector part ends at (by default one loop step; a larger multiple leaves
// the elements past it to the scalar steps).

// y := y + alpha*x, or y + alpha*conj(x). Unit increments: the first
// M*floor(n/M) elements in steps of eight vectors (4W complex elements for W lanes: 16
// double or 32 float on 256 bits) by two multiply-adds a vector,
// y := fma(x, A, y) then fma(swap(x), B, y);
// the rest, and every element of strided calls, by rounded products added
// to y, or with FusedTail each part as one fused product pair added to y:
// re = yr + fma(ar, xr, -(ai*xi)), im = yi + fma(ar, xi, ai*xr) (conjugated:
// yr + fma(ar, xr, ai*xi), yi - fma(ar, xi, -(ai*xr))). alpha is not tested.
template <bool Conj, class T = double, class V = simd::avx2<T>, bool Fused = V::fused,
          bool FusedTail = false, int M = 4 * V::width>
int axpy(i64 n, i64, i64, T ar, T ai, T* x, i64 incx, T* y, i64 incy, T*, i64, T*) {
  constexpr int W = V::width;
  constexpr unsigned odd = V::alternate();
  static_assert(M > 0 && M % (4 * W) == 0);
  if (n <= 0) return 0;
  i64 h = 0;
  if (incx == 1 && incy == 1 && n >= M) {
    h = n / M * M;
    const auto A = Conj ? V::template blend<odd>(V::set1(ar), V::set1(-ar)) : V::set1(ar);
    const auto B = Conj ? V::set1(ai) : V::template blend<odd>(V::set1(-ai), V::set1(ai));
    for (i64 i = 0; i < 2 * h; i += 8 * W) {
      typename V::reg r[8];
#pragma GCC unroll 8
      for (int u = 0; u < 8; ++u) {
        const auto xv = V::loadu(x + i + W * u);
        r[u] = simd::madd<V, Fused>(xv, A, V::loadu(y + i + W * u));
        r[u] = simd::madd<V, Fused>(V::swap_pairs(xv), B, r[u]);
      }
#pragma GCC unroll 8
      for (int u = 0; u < 8; ++u) V::storeu(y + i + W * u, r[u]);
    }
  }
  const T* px = x + 2 * h * incx;
  T* py = y + 2 * h * incy;
  for (i64 i = h; i < n; ++i, px += 2 * incx, py += 2 * incy) {
    const T xr = px[0], xi = px[1];
    if constexpr (FusedTail) {
      if (Conj) {
        py[0] = py[0] + fma1(ar, xr, ai * xi);
        py[1] = py[1] - fma1(ar, xi, -(ai * xr));
      } else {
        py[0] = py[0] + fma1(ar, xr, -(ai * xi));
        py[1] = py[1] + fma1(ar, xi, ai * xr);
      }
    } else if (Conj) {
      py[0] = (ar * xr + ai * xi) + py[0];
      py[1] = py[1] - (ar * xi - ai * xr);
    } else {
      py[0] = (ar * xr - ai * xi) + py[0];
      py[1] = (ar * xi + ai * xr) + py[1];
    }
  }
  return 0;
}

// The four partial sums s0 = sum xr*yr, s1 = sum xi*yi, s2 = sum xr*yi,
// s3 = sum xi*yr. Unit increments: the first M*floor(n/M) elements in
// steps of four vectors (2W complex elements: 8 double or 16 float on 256 bits) on eight
// accumulators (j: fma(x_j, y_j), 4+j: fma(x_j, swap(y_j))), summed
// (a0 + a1) + (a2 + a3) and folded upper half onto lower until one pair of
// lanes is left (256 bits: double lanes 0 + 2 and 1 + 3; float lanes
// (l + 4) then (l + 2)). The rest, and every element of strided calls, by
// rounded products added in order, or with FusedTail each sum by a fused
// multiply-add (s0 = fma(xr, yr, s0), ...). R, a backend twice as wide as V
// whose halves are V, runs the eight accumulators two to a register (a_j
// and a_j+1 side by side: the same sums, half the instructions) while the
// two vectors' blocks take at most 16 MiB, cache-resident sizes; longer
// ones, streamed from memory, keep one accumulator to a register (the
// wider registers showed no gain there, one run lower), as with the
// default R = V.
template <bool Conj, class T = double, class V = simd::avx2<T>, bool Fused = V::fused,
          bool FusedTail = false, class R = V, int M = 2 * V::width>
void dot_compute(i64 n, const T* x, i64 incx, const T* y, i64 incy, T* out) {
  constexpr int W = V::width;
  static_assert(R::width == W || R::width == 2 * W);
  static_assert(M > 0 && M % (2 * W) == 0);
  out[0] = 0;
  out[1] = 0;
  if (n <= 0) return;
  T s[4] = {0, 0, 0, 0};
  i64 h = 0;
  if (incx == 1 && incy == 1) {
    h = n / M * M;
    if (h > 0) {
      typename V::reg p, q;
      bool paired = false;
      if constexpr (R::width == 2 * W) {
        paired = 4 * h * i64(sizeof(T)) <= (i64(16) << 20);
        if (paired) {
          // b[k] holds a_2k and a_2k+1 (k < 2), b[2 + k] a_4+2k and a_5+2k.
          typename R::reg b[4];
          for (auto& r : b) r = R::zero();
          for (i64 i = 0; i < 2 * h; i += 4 * W) {
#pragma GCC unroll 2
            for (int k = 0; k < 2; ++k) {
              const auto xv = R::loadu(x + i + 2 * W * k), yv = R::loadu(y + i + 2 * W * k);
              b[k] = simd::madd<R, Fused>(xv, yv, b[k]);
              b[2 + k] = simd::madd<R, Fused>(xv, R::swap_pairs(yv), b[2 + k]);
            }
          }
          p = V::add(R::fold(b[0]), R::fold(b[1]));
          q = V::add(R::fold(b[2]), R::fold(b[3]));
        }
      }
      if (!paired) {
        typename V::reg a[8];
        for (auto& r : a) r = V::zero();
        for (i64 i = 0; i < 2 * h; i += 4 * W) {
#pragma GCC unroll 4
          for (int j = 0; j < 4; ++j) {
            const auto xv = V::loadu(x + i + W * j), yv = V::loadu(y + i + W * j);
            a[j] = simd::madd<V, Fused>(xv, yv, a[j]);
            a[4 + j] = simd::madd<V, Fused>(xv, V::swap_pairs(yv), a[4 + j]);
          }
        }
        p = V::add(V::add(a[0], a[1]), V::add(a[2], a[3]));
        q = V::add(V::add(a[4], a[5]), V::add(a[6], a[7]));
      }
      auto pl = V::spill(p), ql = V::spill(q);
      for (int w = W / 2; w >= 2; w /= 2)
        for (int l = 0; l < w; ++l) {
          pl.t[l] = pl.t[l] + pl.t[l + w];
          ql.t[l] = ql.t[l] + ql.t[l + w];
        }
      s[0] = pl.t[0];
      s[1] = pl.t[1];
      s[2] = ql.t[0];
      s[3] = ql.t[1];
    }
  }
  const T* px = x + 2 * h * incx;
  const T* py = y + 2 * h * incy;
  for (i64 i = h; i < n; ++i, px += 2 * incx, py += 2 * incy) {
    if constexpr (FusedTail) {
      s[0] = fma1(px[0], py[0], s[0]);
      s[1] = fma1(px[1], py[1], s[1]);
      s[2] = fma1(px[0], py[1], s[2]);
      s[3] = fma1(px[1], py[0], s[3]);
    } else {
      s[0] = s[0] + px[0] * py[0];
      s[1] = s[1] + px[1] * py[1];
      s[2] = s[2] + px[0] * py[1];
      s[3] = s[3] + px[1] * py[0];
    }
  }
  out[0] = Conj ? s[0] + s[1] : s[0] - s[1];
  out[1] = Conj ? s[2] - s[3] : s[2] + s[3];
}

// How a dot product's real part leaves the kernel: as its two sums give it,
// or formed once more as re + im*0.0 (a rounded product, then a rounded
// sum; with FusedTail as fma(im, 0.0, re), the same bits, as the product
// is exact), so that an infinite or NaN imaginary part makes the real part
// NaN too. A finite one leaves a non-zero real part as it is, but not always
// the sign of a zero one. The sums start at +0.0, and a rounded product
// added to them never gives -0.0; a fused step whose exact product is too
// small for T does (fma(1e-30f, -1e-30f, +0.0f) is -0.0f), so with fused
// sums the real part can be -0.0: sixteen (1e-30, 0)*(-1e-30, 0) in the
// vector part of the unconjugated single dot give (-0.0, +0.0). The step
// makes such a -0.0 +0.0, unless im*0.0 is -0.0 (im negative or -0.0).
enum class cdot_real { as_summed, once_more };

// The dot product in the slot's form, its real part as Real says.
template <bool Conj, class T, cdot_real Real, class V = simd::avx2<T>, bool FusedTail = false,
          class R = V, int M = 2 * V::width>
::tesmira::cpair<T> dot_serial(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  alignas(8) T r[2];
  dot_compute<Conj, T, V, V::fused, FusedTail, R, M>(n, x, incx, y, incy, r);
  if constexpr (Real == cdot_real::once_more) {
    if constexpr (FusedTail)
      r[0] = fma1(r[1], T(0), r[0]);
    else
      r[0] = r[0] + r[1] * T(0);
  }
  return {r[0], r[1]};
}

// x := alpha*x by the case of alpha (a part is zero when it compares equal
// to 0.0): both zero store (+0, +0) without reading; a zero imaginary part
// scales both parts by ar; a zero real part gives NaN for a part that is
// NaN or infinite and the rotated product otherwise; else the full complex
// product, products rounded apart (with FullProduct the full product for
// every alpha but zero, so an infinite or NaN part always meets both parts
// of alpha). The full product's real part is re*ar - im*ai, or with
// NegatedFromZero re*ar + im*(0 - ai): -ai formed as a difference from +0,
// so a zero ai of either sign gives im*(+0), and (-0, 1) times (2, 0) is
// (+0, 2) where the other form gives (-0, 2). Unit increments: the first
// E*floor(n/E) elements in vectors of W lanes (E = 2W by default: 8 on 256
// bits; the full-product formula there also for the zero-real-part case).
template <bool NegatedFromZero = false>
inline void scal_one(double ar, double ai, int kind, double* p) {
  const double re = p[0], im = p[1];
  switch (kind) {
    case 0: p[0] = 0.0; p[1] = 0.0; break;
    case 1: p[0] = ar * re; p[1] = ar * im; break;
    case 2:
      p[0] = not_finite(re) ? __builtin_nan("") : -ai * im;
      p[1] = not_finite(im) ? __builtin_nan("") : ai * re;
      break;
    default:
      p[0] = NegatedFromZero ? re * ar + im * (0.0 - ai) : ar * re - ai * im;
      p[1] = ar * im + ai * re;
      break;
  }
}

template <class V = simd::avx2<double>, int E = 2 * V::width, bool FullProduct = false,
          bool NegatedFromZero = false>
int scal(i64 n, i64, i64, double ar, double ai, double* x, i64 incx, double*, i64, double*,
         i64, double*) {
  constexpr int W = V::width;
  constexpr int U = 2 * E / W;  // vectors a block
  static_assert(U >= 1 && U * W == 2 * E);
  if (n <= 0) return 0;
  const bool rz = ar == 0.0, iz = ai == 0.0;
  const int kind = rz && iz ? 0 : FullProduct ? 3 : iz ? 1 : rz ? 2 : 3;
  if (incx == 1) {
    i64 h = 0;
    if (n >= E) {
      h = n / E * E;
      if (kind == 0) {
        for (i64 i = 0; i < 2 * h; i += 2 * E)
          for (int u = 0; u < U; ++u) V::storeu(x + i + W * u, V::zero());
      } else if (kind == 1 && ar == ar) {
        const auto av = V::set1(ar);
        for (i64 i = 0; i < 2 * h; i += 2 * E)
          for (int u = 0; u < U; ++u)
            V::storeu(x + i + W * u, V::mul(V::loadu(x + i + W * u), av));
      } else if (NegatedFromZero) {
        // (re*ar + im*(0 - ai), im*ar + re*ai): a sum lane by lane.
        const auto av = V::set1(ar);
        const auto bv = V::template blend<V::alternate()>(V::set1(0.0 - ai), V::set1(ai));
        for (i64 i = 0; i < 2 * h; i += 2 * E)
          for (int u = 0; u < U; ++u) {
            const auto v = V::loadu(x + i + W * u);
            V::storeu(x + i + W * u, V::add(V::mul(v, av), V::mul(V::swap_pairs(v), bv)));
          }
      } else {
        const auto av = V::set1(ar), bv = V::set1(ai);
        for (i64 i = 0; i < 2 * h; i += 2 * E)
          for (int u = 0; u < U; ++u) {
            const auto v = V::loadu(x + i + W * u);
            V::storeu(x + i + W * u,
                       V::addsub(V::mul(v, av), V::mul(V::swap_pairs(v), bv)));
          }
      }
    }
    for (i64 i = h; i < n; ++i) scal_one<NegatedFromZero>(ar, ai, kind, x + 2 * i);
    return 0;
  }
  // Two elements a step, both read before either is written, then the odd one.
  double* p = x;
  i64 i = 0;
  for (; i + 1 < n; i += 2, p += 4 * incx) {
    double a[2] = {p[0], p[1]}, b[2] = {p[2 * incx], p[2 * incx + 1]};
    scal_one<NegatedFromZero>(ar, ai, kind, a);
    scal_one<NegatedFromZero>(ar, ai, kind, b);
    p[0] = a[0];
    p[1] = a[1];
    p[2 * incx] = b[0];
    p[2 * incx + 1] = b[1];
  }
  if (i < n) scal_one<NegatedFromZero>(ar, ai, kind, p);
  return 0;
}

// scal with the full product for every non-zero alpha; scal_full_from_zero
// its real part as re*ar + im*(0 - ai) (above).
template <class V = simd::avx2<double>, bool NegatedFromZero = false>
int scal_full(i64 n, i64 d1, i64 d2, double ar, double ai, double* x, i64 incx, double* y,
              i64 incy, double* z, i64 flag, double* w) {
  return scal<V, 2 * V::width, true, NegatedFromZero>(n, d1, d2, ar, ai, x, incx, y, incy, z,
                                                      flag, w);
}
template <class V = simd::avx2<double>>
int scal_full_from_zero(i64 n, i64 d1, i64 d2, double ar, double ai, double* x, i64 incx,
                        double* y, i64 incy, double* z, i64 flag, double* w) {
  return scal_full<V, true>(n, d1, d2, ar, ai, x, incx, y, incy, z, flag, w);
}

// The copy and the swap move bits only; unit increments run as 2n reals.
template <class T = double, class V = simd::avx2<T>>
int copy(i64 n, const T* x, i64 incx, T* y, i64 incy) {
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) return update::copy_v<V>(2 * n, x, 1, y, 1);
  for (i64 i = 0; i < n; ++i) {
    y[2 * i * incy] = x[2 * i * incx];
    y[2 * i * incy + 1] = x[2 * i * incx + 1];
  }
  return 0;
}

template <class T = double, class V = simd::avx2<T>>
int swap(i64 n, i64, i64, T, T, T* x, i64 incx, T* y, i64 incy, T*, i64, T*) {
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) return update::swap_v<V>(2 * n, x, 1, y, 1);
  for (i64 i = 0; i < n; ++i) {
    T* px = x + 2 * i * incx;
    T* py = y + 2 * i * incy;
    const T a0 = px[0], a1 = px[1], b0 = py[0], b1 = py[1];
    px[0] = b0;
    px[1] = b1;
    py[0] = a0;
    py[1] = a1;
  }
  return 0;
}

// y := alpha*x + beta*y in one scalar loop; alpha (beta) is zero when both
// its parts compare equal to 0.0, and a zero factor's operand is not read.
// Each complex product's parts are a rounded product then a sum, or with
// Fused one fused multiply-add over the rounded second product
// (fma(ar, xr, -(ai*xi)), fma(ar, xi, ai*xr)); the two products added last.
template <class T = double, bool Fused = false>
int axpby(i64 n, T ar, T ai, const T* x, i64 incx, T br, T bi, T* y, i64 incy) {
  if (n <= 0) return 0;
  const bool az = ar == 0 && ai == 0, bz = br == 0 && bi == 0;
  // The parts of the product u*v.
  auto re = [](T ur, T ui, T vr, T vi) {
    if constexpr (Fused) return fma1(ur, vr, -(ui * vi));
    else return ur * vr - ui * vi;
  };
  auto im = [](T ur, T ui, T vr, T vi) {
    if constexpr (Fused) return fma1(ur, vi, ui * vr);
    else return ur * vi + ui * vr;
  };
  const T* px = x;
  T* py = y;
  for (i64 i = 0; i < n; ++i, px += 2 * incx, py += 2 * incy) {
    if (az && bz) {
      py[0] = 0;
      py[1] = 0;
    } else if (bz) {
      const T xr = px[0], xi = px[1];
      py[0] = re(ar, ai, xr, xi);
      py[1] = im(ar, ai, xr, xi);
    } else if (az) {
      const T yr = py[0], yi = py[1];
      py[0] = re(br, bi, yr, yi);
      py[1] = im(br, bi, yr, yi);
    } else {
      const T xr = px[0], xi = px[1], yr = py[0], yi = py[1];
      py[0] = re(ar, ai, xr, xi) + re(br, bi, yr, yi);
      py[1] = im(ar, ai, xr, xi) + im(br, bi, yr, yi);
    }
  }
  return 0;
}

// Plane rotation with real c and s on both parts, from the old values:
// x' = c*x + s*y, y' = c*y - s*x, products rounded apart.
template <class T = double>
int rot(i64 n, T* x, i64 incx, T* y, i64 incy, T c, T s) {
  if (n <= 0) return 0;
  for (i64 i = 0; i < n; ++i) {
    T* px = x + 2 * i * incx;
    T* py = y + 2 * i * incy;
    for (int k = 0; k < 2; ++k) {
      const T xv = px[k], yv = py[k];
      px[k] = c * xv + s * yv;
      py[k] = c * yv - s * xv;
    }
  }
  return 0;
}

// Sum of |re| + |im| (Abs) or of re + im over four two-lane accumulators.
// Unit increment: 2n doubles; a leading double 8 bytes off a 16-byte
// boundary seeds lane 0 of a0; then 16 doubles a step (pair v into
// a(v mod 4)), then blocks of 8 (a0..a3), 4 (a0, a1), 2 (a3) and 1 (lane 0
// of a0). Strided: element g of each group of four into a(g), the rest
// into a0. Result: (a0 + a1) + (a2 + a3), then lane 0 + lane 1.
template <bool Abs>
double sum(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  auto v = [](double d) { return Abs ? __builtin_fabs(d) : d; };
  double a[4][2] = {};
  auto add = [&](int k, const double* p) {
    a[k][0] = a[k][0] + v(p[0]);
    a[k][1] = a[k][1] + v(p[1]);
  };
  if (incx == 1) {
    i64 m = 2 * n;
    const double* p = x;
    if (reinterpret_cast<std::uintptr_t>(p) & 8) {
      a[0][0] = v(p[0]);
      ++p;
      --m;
    }
    for (; m >= 16; m -= 16, p += 16)
      for (int u = 0; u < 8; ++u) add(u & 3, p + 2 * u);
    if (m >= 8) {
      for (int u = 0; u < 4; ++u) add(u, p + 2 * u);
      p += 8;
      m -= 8;
    }
    if (m >= 4) {
      add(0, p);
      add(1, p + 2);
      p += 4;
      m -= 4;
    }
    if (m >= 2) {
      add(3, p);
      p += 2;
      m -= 2;
    }
    if (m >= 1) a[0][0] = a[0][0] + v(p[0]);
  } else {
    const double* p = x;
    const i64 n4 = n & ~i64(3);
    for (i64 i = 0; i < n4; i += 4, p += 8 * incx)
      for (int g = 0; g < 4; ++g) add(g, p + 2 * g * incx);
    for (i64 i = n4; i < n; ++i, p += 2 * incx) add(0, p);
  }
  const double r0 = (a[0][0] + a[1][0]) + (a[2][0] + a[3][0]);
  const double r1 = (a[0][1] + a[1][1]) + (a[2][1] + a[3][1]);
  return r0 + r1;
}

// Euclidean norm in the 80-bit extended format without scaling: of each
// group of four elements, pairs (e, f) add re_e^2, im_e^2, re_f^2, im_f^2
// to A, B, C, D; the rest add re^2 and im^2 to A and B. Result:
// sqrt(D + ((C + A) + B)) in extended precision, rounded once.
static_assert(__LDBL_MANT_DIG__ == 64, "the norm needs the x87 80-bit format");
inline double nrm2(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0;
  long double A = 0.0L, B = 0.0L, C = 0.0L, D = 0.0L;
  auto sq = [](double d) {
    const long double e = d;
    return e * e;
  };
  const double* p = x;
  const i64 n4 = n & ~i64(3);
  const i64 s = 2 * incx;
  for (i64 i = 0; i < n4; i += 4, p += 4 * s)
    for (int k = 0; k < 4; k += 2) {
      A = A + sq(p[k * s]);
      B = B + sq(p[k * s + 1]);
      C = C + sq(p[(k + 1) * s]);
      D = D + sq(p[(k + 1) * s + 1]);
    }
  for (i64 i = n4; i < n; ++i, p += s) {
    A = A + sq(p[0]);
    B = B + sq(p[1]);
  }
  return static_cast<double>(__builtin_sqrtl(D + ((C + A) + B)));
}

// Keeps the running value when it is greater (less) or the incoming one is
// a NaN: a NaN never beats a number.
template <bool Max> inline double keep(double run, double in) {
  return ((Max ? run > in : run < in) || in != in) ? run : in;
}

// The largest (smallest) |re| + |im| over eight lanes seeded with element
// 0: elements 1 + 8g + l into lane l, then a group of four into lanes 0-3,
// a pair into lanes 0-1 (with StridedPairHigh and an increment other than
// 1, lanes 4-5), a last element into lane 4 (unit increment) or 6; lanes
// reduced (0-1 with 2-3, 4-5 with 6-7, then the two), last the upper lane
// against the lower. A NaN element 0 is the result itself.
template <bool Max, bool StridedPairHigh = false>
double value(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0;
  double l[8];
  const double seed = zabs1(x);
  if (seed != seed) return seed;
  for (double& v : l) v = seed;
  const i64 s = 2 * incx;
  const double* p = x + s;
  i64 r = n - 1;
  for (; r >= 8; r -= 8, p += 8 * s)
    for (int k = 0; k < 8; ++k) l[k] = keep<Max>(l[k], zabs1(p + k * s));
  if (r >= 4) {
    for (int k = 0; k < 4; ++k) l[k] = keep<Max>(l[k], zabs1(p + k * s));
    r -= 4;
    p += 4 * s;
  }
  if (r >= 2) {
    const int base = StridedPairHigh && incx != 1 ? 4 : 0;
    for (int k = 0; k < 2; ++k) l[base + k] = keep<Max>(l[base + k], zabs1(p + k * s));
    r -= 2;
    p += 2 * s;
  }
  if (r >= 1) {
    const int k = incx == 1 ? 4 : 6;
    l[k] = keep<Max>(l[k], zabs1(p));
  }
  double a[2], b[2];
  for (int k = 0; k < 2; ++k) {
    a[k] = keep<Max>(l[k], l[2 + k]);
    b[k] = keep<Max>(l[4 + k], l[6 + k]);
    a[k] = keep<Max>(a[k], b[k]);
  }
  return keep<Max>(a[1], a[0]);
}

// 1-based index of the first element whose value equals the extreme m:
// groups of four are skipped when none equals m, otherwise the first equal
// one is taken; then two single tests when n mod 4 is 2 or 3; failing all,
// the count so far plus one, or with EndsAtN n itself (the same: m is an
// element's value, and only the last of n = 1 mod 4 is left untested). The
// extreme is value<Max, StridedPairHigh>'s; a NaN element 0 gives 1.
template <bool Max, bool StridedPairHigh = false, bool EndsAtN = false>
i64 index(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0;
  const double m = value<Max, StridedPairHigh>(n, x, incx);
  if (m != m) return 1;
  auto hit = [m](double v) { return v == m; };
  const i64 s = 2 * incx;
  const double* p = x;
  i64 c = 0;
  for (; n - c >= 4; c += 4, p += 4 * s) {
    const double v[4] = {zabs1(p), zabs1(p + s), zabs1(p + 2 * s), zabs1(p + 3 * s)};
    if (v[0] == m || v[1] == m || v[2] == m || v[3] == m)
      for (int k = 0; k < 4; ++k)
        if (hit(v[k])) return c + k + 1;
  }
  if ((n & 3) >= 2)
    for (int k = 0; k < 2; ++k, ++c, p += s)
      if (hit(zabs1(p))) return c + 1;
  return EndsAtN ? n : c + 1;
}

}  // namespace zl1
}  // namespace TESMIRA_KNS

TESMIRA_SCALAR_ORDER_END
