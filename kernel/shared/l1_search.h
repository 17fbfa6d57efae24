// Searches of a strided real double vector on 128-bit vectors (the sse
// backend of kernel/shared/simd): the largest or smallest value (or absolute
// value), and the 1-based position of the first element that holds it.
//
// Eight partial extremes P0..P7 live in four two-lane vectors (P0,P1),
// (P2,P3), (P4,P5), (P6,P7). A value w is folded into a partial r by
// f(r, w) = r > w ? r : w (max) or r < w ? r : w (min), and of two equal
// values the later one stays; maxpd/minpd compute exactly f with r as first
// operand. A NaN never beats a number: each incoming w first goes through
// max(w, -inf) (min(w, +inf)), which turns a NaN into the one value that
// cannot replace a partial with other bits. A NaN first element is the
// extreme itself (the value searches return it, the index searches 1), as
// in the reference search. The order in which elements reach the partials
// is fixed (it decides which signed zero survives):
//   - the first element becomes all eight partials;
//   - unit stride with x on a 16-byte boundary: the second element is folded
//     alone into P6 and P7, so the rest is read in aligned pairs;
//   - then groups of 16, element j of a group into P(j mod 8);
//   - the rest t (< 16): eight into P0..P7 when t >= 8, four into P0..P3 when
//     t has the bit of 4, two into P4,P5 when it has the bit of 2, and the odd
//     last element into P6 and P7;
//   - C_l = f(f(P_l, P_2+l), f(P_4+l, P_6+l)) per lane l, result f(C_1, C_0).
//
// The index searches find the extreme e by the same scheme and then scan for
// the first position whose value equals e: blocks of eight are tested at
// once; inside a block that holds a match, and in the four- and
// two-position stretches after the blocks, positions are tested one at a
// time. The eighth position of a matching block and the odd last position
// are taken without a test; a scan that ends without a match gives n.
#pragma once
#include <cstdint>
#include "kernel/shared/vec_ops.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace search {

using i64 = std::int64_t;
using H = simd::sse2<double>;
using reg = H::reg;

template <bool Max> inline reg fold(reg r, reg w) {
  return Max ? H::max(r, w) : H::min(r, w);
}

template <bool Abs> inline reg prep(reg v) {
  return Abs ? H::abs(v) : v;
}

template <bool Abs> inline double prep1(double v) {
  return Abs ? __builtin_fabs(v) : v;
}

// An incoming value with a NaN made -inf (max) or +inf (min).
template <bool Max> inline reg clean(reg w) {
  return Max ? H::max(w, H::set1(-__builtin_inf())) : H::min(w, H::set1(__builtin_inf()));
}

template <bool Max, bool Abs> struct partials {
  reg v0, v1, v2, v3;

  explicit partials(double first) {
    v0 = v1 = v2 = v3 = H::set1(prep1<Abs>(first));
  }

  static reg raw_pair(const double* p, i64 inc) {
    return prep<Abs>(inc == 1 ? H::loadu(p) : H::loads(p, inc));
  }
  static reg pair(const double* p, i64 inc) { return clean<Max>(raw_pair(p, inc)); }
  void fold_last(double w) { v3 = fold<Max>(v3, clean<Max>(H::set1(prep1<Abs>(w)))); }

  // Folds `count` elements from p (step inc) in groups of 16, then the rest.
  template <i64 Inc> void run(const double* p, i64 inc, i64 count) {
    const i64 step = Inc == 1 ? 1 : inc;
    for (; count >= 16; count -= 16, p += 16 * step) {
      v0 = fold<Max>(v0, pair(p, step));
      v1 = fold<Max>(v1, pair(p + 2 * step, step));
      v2 = fold<Max>(v2, pair(p + 4 * step, step));
      v3 = fold<Max>(v3, pair(p + 6 * step, step));
      v0 = fold<Max>(v0, pair(p + 8 * step, step));
      v1 = fold<Max>(v1, pair(p + 10 * step, step));
      v2 = fold<Max>(v2, pair(p + 12 * step, step));
      v3 = fold<Max>(v3, pair(p + 14 * step, step));
    }
    if (count >= 8) {
      v0 = fold<Max>(v0, pair(p, step));
      v1 = fold<Max>(v1, pair(p + 2 * step, step));
      v2 = fold<Max>(v2, pair(p + 4 * step, step));
      v3 = fold<Max>(v3, pair(p + 6 * step, step));
      p += 8 * step;
    }
    if (count & 4) {
      v0 = fold<Max>(v0, pair(p, step));
      v1 = fold<Max>(v1, pair(p + 2 * step, step));
      p += 4 * step;
    }
    if (count & 2) {
      v2 = fold<Max>(v2, pair(p, step));
      p += 2 * step;
    }
    if (count & 1) fold_last(p[0]);
  }

  double result() const {
    // f(C_1, C_0).
    return H::hext_fold<Max>(fold<Max>(fold<Max>(v0, v1), fold<Max>(v2, v3)));
  }
};

// The extreme of n >= 1 elements. align_step: on the unit path, fold the
// second element alone when x lies on a 16-byte boundary.
template <bool Max, bool Abs>
inline double extreme(i64 n, const double* x, i64 incx, bool align_step) {
  partials<Max, Abs> p(x[0]);
  if (n == 1) return p.result();
  if (incx == 1) {
    const double* q = x + 1;
    i64 count = n - 1;
    if (align_step && (reinterpret_cast<std::uintptr_t>(q) & 15) != 0) {
      p.fold_last(q[0]);
      ++q;
      --count;
    }
    p.template run<1>(q, 1, count);
  } else {
    p.template run<0>(x + incx, incx, n - 1);
  }
  return p.result();
}

// A negative increment gives 0.0, or with Backwards walks to lower
// addresses (the strided order, element k at x + k*incx).
template <bool Max, bool Abs, bool Backwards = false>
inline double value_search(i64 n, const double* x, i64 incx) {
  if (n <= 0 || (incx < 0 && !Backwards)) return 0.0;
  if (__builtin_isnan(x[0])) return prep1<Abs>(x[0]);
  return extreme<Max, Abs>(n, x, incx, true);
}

template <bool Abs> inline bool matches(double v, double e) { return prep1<Abs>(v) == e; }

template <bool Max, bool Abs>
inline i64 index_search(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0;
  if (__builtin_isnan(x[0])) return 1;
  const bool aligned_path = incx == 1 && n >= 9 &&
                            (reinterpret_cast<std::uintptr_t>(x) & 7) == 0;
  const double e = extreme<Max, Abs>(n, x, incx, aligned_path);

  i64 pos = 0;  // 0-based position of the next element to test
  if (aligned_path && (reinterpret_cast<std::uintptr_t>(x) & 15) != 0) {
    if (matches<Abs>(x[0], e)) return 1;
    pos = 1;
  }
  const reg ev = H::set1(e);
  for (; n - pos >= 8; pos += 8) {
    const double* p = x + pos * incx;
    using P = partials<Max, Abs>;
    const unsigned hit = H::eq_bits(P::raw_pair(p, incx), ev) |
                         H::eq_bits(P::raw_pair(p + 2 * incx, incx), ev) |
                         H::eq_bits(P::raw_pair(p + 4 * incx, incx), ev) |
                         H::eq_bits(P::raw_pair(p + 6 * incx, incx), ev);
    if (hit == 0) continue;
    for (i64 k = 0; k < 7; ++k)
      if (matches<Abs>(p[k * incx], e)) return pos + k + 1;
    return pos + 8;
  }
  const i64 r = n - pos;
  if (r & 4) {
    for (i64 k = 0; k < 4; ++k, ++pos)
      if (matches<Abs>(x[pos * incx], e)) return pos + 1;
  }
  if (r & 2) {
    for (i64 k = 0; k < 2; ++k, ++pos)
      if (matches<Abs>(x[pos * incx], e)) return pos + 1;
  }
  return n;
}

}  // namespace search
}  // namespace TESMIRA_KNS
