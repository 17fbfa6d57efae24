// Updates of real double vectors in place: axpy, axpby, copy, swap, plane
// rotation and scaling. Where a product and a sum meet, whether they are
// fused is fixed per path (see each function); increments other than 1,
// zero and negative ones included, take the element-by-element paths, whose
// order of reads and writes is fixed so that a zero increment has a
// sequential meaning.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace update {

using i64 = std::int64_t;


// y := alpha*x + y. Unit increments: 16*floor(n/16) elements as one fused
// multiply-add each, the rest as a rounded product plus y. Otherwise rounded
// product plus y, four elements a pass (the four x values read before the
// first y is written, each y read just before it is written), then singly.
inline int axpy(i64 n, double alpha, const double* x, i64 incx, double* y,
                i64 incy) {
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    const i64 n16 = n & ~i64(15);
    const __m256d av = _mm256_set1_pd(alpha);
    for (i64 i = 0; i < n16; i += 16) {
      __m256d y0 = _mm256_fmadd_pd(av, _mm256_loadu_pd(x + i), _mm256_loadu_pd(y + i));
      __m256d y1 = _mm256_fmadd_pd(av, _mm256_loadu_pd(x + i + 4), _mm256_loadu_pd(y + i + 4));
      __m256d y2 = _mm256_fmadd_pd(av, _mm256_loadu_pd(x + i + 8), _mm256_loadu_pd(y + i + 8));
      __m256d y3 = _mm256_fmadd_pd(av, _mm256_loadu_pd(x + i + 12), _mm256_loadu_pd(y + i + 12));
      _mm256_storeu_pd(y + i, y0);
      _mm256_storeu_pd(y + i + 4, y1);
      _mm256_storeu_pd(y + i + 8, y2);
      _mm256_storeu_pd(y + i + 12, y3);
    }
    for (i64 i = n16; i < n; ++i) y[i] = alpha * x[i] + y[i];
    return 0;
  }
  const i64 n4 = n & ~i64(3);
  const double* px = x;
  double* py = y;
  for (i64 i = 0; i < n4; i += 4, px += 4 * incx, py += 4 * incy) {
    const double x0 = px[0], x1 = px[incx], x2 = px[2 * incx], x3 = px[3 * incx];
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
// factor's operand is not read, and both zero store +0.0.
inline int axpby(i64 n, double alpha, const double* x, i64 incx, double beta,
                 double* y, i64 incy) {
  if (n <= 0) return 0;
  const bool az = alpha == 0.0, bz = beta == 0.0;
  const double* px = x;
  double* py = y;
  if (bz && az) {
    for (i64 i = 0; i < n; ++i, py += incy) py[0] = 0.0;
  } else if (bz) {
    for (i64 i = 0; i < n; ++i, px += incx, py += incy) py[0] = alpha * px[0];
  } else if (az) {
    for (i64 i = 0; i < n; ++i, py += incy) py[0] = beta * py[0];
  } else {
    for (i64 i = 0; i < n; ++i, px += incx, py += incy)
      py[0] = alpha * px[0] + beta * py[0];
  }
  return 0;
}

// y := x. Unit increments: one leading element when x is not on a 16-byte
// boundary, then blocks of 16, 8, 4 and 2 elements, then the odd last one.
// Otherwise groups of eight (read, then written), then singly: with incx 0
// every y receives x[0]; with incy 0, y[0] ends with the last x.
inline int copy(i64 n, const double* x, i64 incx, double* y, i64 incy) {
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    i64 i = 0;
    if (reinterpret_cast<std::uintptr_t>(x) & 15) {
      y[0] = x[0];
      i = 1;
    }
    for (; n - i >= 16; i += 16) {
      const __m256d v0 = _mm256_loadu_pd(x + i), v1 = _mm256_loadu_pd(x + i + 4);
      const __m256d v2 = _mm256_loadu_pd(x + i + 8), v3 = _mm256_loadu_pd(x + i + 12);
      _mm256_storeu_pd(y + i, v0);
      _mm256_storeu_pd(y + i + 4, v1);
      _mm256_storeu_pd(y + i + 8, v2);
      _mm256_storeu_pd(y + i + 12, v3);
    }
    for (i64 step = 8; step >= 2; step /= 2)
      if (n - i >= step) {
        for (i64 j = 0; j < step; j += 2)
          _mm_storeu_pd(y + i + j, _mm_loadu_pd(x + i + j));
        i += step;
      }
    if (i < n) y[i] = x[i];
    return 0;
  }
  i64 i = 0;
  for (; i + 8 <= n; i += 8) {
    double v[8];
    for (int j = 0; j < 8; ++j) v[j] = x[(i + j) * incx];
    for (int j = 0; j < 8; ++j) y[(i + j) * incy] = v[j];
  }
  for (; i < n; ++i) y[i * incy] = x[i * incx];
  return 0;
}

// Exchanges x and y. Unit increments: the first pair alone when y is not on
// a 16-byte boundary, then 16-byte moves. Otherwise one pair at a time in
// increasing i (both read, then both written): with incx 0 each y_i takes
// the previous y element (y_0 the old x[0]) and x[0] ends with the last y.
inline int swap(i64 n, double* x, i64 incx, double* y, i64 incy) {
  if (n <= 0) return 0;
  if (incx == 1 && incy == 1) {
    i64 i = 0;
    if (reinterpret_cast<std::uintptr_t>(y) & 15) {
      const double t = x[0];
      x[0] = y[0];
      y[0] = t;
      i = 1;
    }
    for (; n - i >= 8; i += 8) {
      __m256d x0 = _mm256_loadu_pd(x + i), x1 = _mm256_loadu_pd(x + i + 4);
      __m256d y0 = _mm256_loadu_pd(y + i), y1 = _mm256_loadu_pd(y + i + 4);
      _mm256_storeu_pd(x + i, y0);
      _mm256_storeu_pd(x + i + 4, y1);
      _mm256_storeu_pd(y + i, x0);
      _mm256_storeu_pd(y + i + 4, x1);
    }
    for (; n - i >= 2; i += 2) {
      __m128d xv = _mm_loadu_pd(x + i), yv = _mm_loadu_pd(y + i);
      _mm_storeu_pd(x + i, yv);
      _mm_storeu_pd(y + i, xv);
    }
    if (i < n) {
      const double t = x[i];
      x[i] = y[i];
      y[i] = t;
    }
    return 0;
  }
  double* px = x;
  double* py = y;
  for (i64 i = 0; i < n; ++i, px += incx, py += incy) {
    const double a = px[0], b = py[0];
    px[0] = b;
    py[0] = a;
  }
  return 0;
}

// Plane rotation, from the old values: x_i := fma(c, x_i, s*y_i) and
// y_i := fma(c, y_i, -(s*x_i)), the products by s rounded first. The same
// formula on every path, so the blocking does not change results.
inline void rot_compute(i64 n, double* x, i64 incx, double* y, i64 incy,
                        double c, double s) {
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    const __m256d cv = _mm256_set1_pd(c), sv = _mm256_set1_pd(s);
    auto rot4 = [&](double* px, double* py) {
      const __m256d xv = _mm256_loadu_pd(px), yv = _mm256_loadu_pd(py);
      const __m256d xn = _mm256_fmadd_pd(cv, xv, _mm256_mul_pd(sv, yv));
      const __m256d yn = _mm256_fmsub_pd(cv, yv, _mm256_mul_pd(sv, xv));
      _mm256_storeu_pd(px, xn);
      _mm256_storeu_pd(py, yn);
    };
    i64 i = 0;
    for (; n - i >= 16; i += 16) {
      rot4(x + i, y + i);
      rot4(x + i + 4, y + i + 4);
      rot4(x + i + 8, y + i + 8);
      rot4(x + i + 12, y + i + 12);
    }
    for (; n - i >= 4; i += 4) rot4(x + i, y + i);
    for (; i < n; ++i) {
      const double xv = x[i], yv = y[i];
      x[i] = fma1(c, xv, s * yv);
      y[i] = fma1(c, yv, -(s * xv));
    }
    return;
  }
  double* px = x;
  double* py = y;
  for (i64 i = 0; i < n; ++i, px += incx, py += incy) {
    const double xv = px[0], yv = py[0];
    px[0] = fma1(c, xv, s * yv);
    py[0] = fma1(c, yv, -(s * xv));
  }
}

// x := alpha*x. alpha counts as zero by ordered equality. flag 1 with a zero
// alpha multiplies (NaN and infinity become NaN, finite values signed
// zeros); any other flag with a zero alpha stores +0.0 without reading x; a
// non-zero or NaN alpha always multiplies. Unit increment: 8*floor(n/8)
// elements in 256-bit groups, the rest singly. Other increments: groups of
// eight, each read completely before it is written (with incx 0 a group
// scales x[0] once), then singly; the zero store writes pairs, then the odd
// last element.
inline int scal(i64 n, double alpha, double* x, i64 incx, i64 flag) {
  if (n <= 0) return 0;
  const bool store_zero = alpha == 0.0 && flag != 1;
  const i64 n8 = n & ~i64(7);
  if (incx == 1) {
    if (store_zero) {
      const __m256d z = _mm256_setzero_pd();
      for (i64 i = 0; i < n8; i += 8) {
        _mm256_storeu_pd(x + i, z);
        _mm256_storeu_pd(x + i + 4, z);
      }
      for (i64 i = n8; i < n; ++i) x[i] = 0.0;
      return 0;
    }
    const __m256d av = _mm256_set1_pd(alpha);
    i64 i = 0;
    for (; n8 - i >= 16; i += 16) {
      __m256d v0 = _mm256_mul_pd(av, _mm256_loadu_pd(x + i));
      __m256d v1 = _mm256_mul_pd(av, _mm256_loadu_pd(x + i + 4));
      __m256d v2 = _mm256_mul_pd(av, _mm256_loadu_pd(x + i + 8));
      __m256d v3 = _mm256_mul_pd(av, _mm256_loadu_pd(x + i + 12));
      _mm256_storeu_pd(x + i, v0);
      _mm256_storeu_pd(x + i + 4, v1);
      _mm256_storeu_pd(x + i + 8, v2);
      _mm256_storeu_pd(x + i + 12, v3);
    }
    if (i < n8) {
      __m256d v0 = _mm256_mul_pd(av, _mm256_loadu_pd(x + i));
      __m256d v1 = _mm256_mul_pd(av, _mm256_loadu_pd(x + i + 4));
      _mm256_storeu_pd(x + i, v0);
      _mm256_storeu_pd(x + i + 4, v1);
    }
    for (i = n8; i < n; ++i) x[i] = alpha * x[i];
    return 0;
  }
  if (store_zero) {
    double* p = x;
    i64 i = 0;
    for (; i + 1 < n; i += 2, p += 2 * incx) {
      p[0] = 0.0;
      p[incx] = 0.0;
    }
    if (i < n) p[0] = 0.0;
    return 0;
  }
  double* p = x;
  for (i64 i = 0; i < n8; i += 8, p += 8 * incx) {
    double v[8];
    for (int j = 0; j < 8; ++j) v[j] = p[j * incx];
    for (int j = 0; j < 8; ++j) p[j * incx] = alpha * v[j];
  }
  for (i64 i = n8; i < n; ++i, p += incx) p[0] = alpha * p[0];
  return 0;
}

// The same updates in the shared Level-1 argument form of the axpy, scal and
// swap slots (n, 0, 0, alpha, x, incx, y, incy, null, flag, buffer), which
// is also the legacy form of a threaded part.
inline int axpy_k(i64 n, i64, i64, double alpha, double* x, i64 incx, double* y,
                  i64 incy, double*, i64, double*) {
  return axpy(n, alpha, x, incx, y, incy);
}
inline int scal_k(i64 n, i64, i64, double alpha, double* x, i64 incx, double*,
                  i64, double*, i64 flag, double*) {
  return scal(n, alpha, x, incx, flag);
}
inline int swap_k(i64 n, i64, i64, double, double* x, i64 incx, double* y,
                  i64 incy, double*, i64, double*) {
  return swap(n, x, incx, y, incy);
}

}  // namespace update
}  // namespace TESMIRA_KNS
