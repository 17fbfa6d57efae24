// Sum of absolute values of a double vector in 128-bit registers, serial.
// Eight partial sums are held as four two-lane accumulators A0..A3, all
// starting at +0.0; the order in which elements reach them fixes the
// rounding of the result:
//  - n <= 0 or incx <= 0: 0.0, x not read.
//  - incx 1: when x is not 16-byte aligned, x[0] goes alone to lane 0 of A0
//    and the rest starts one element later. Then blocks of 16 elements, read
//    as eight pairs: pair p of a block is added lane-wise to A(p mod 4). The
//    r = n mod 16 remaining elements: if r & 8, four pairs to A0, A1, A2, A3;
//    then if r & 4, two pairs to A0, A1; then if r & 2, one pair to A3; then
//    if r is odd, the last element to lane 0 of A0.
//  - any other incx > 0: blocks of 8 elements, elements 2q and 2q+1 of a
//    block to lanes 0 and 1 of Aq; the n mod 8 remaining ones one at a time
//    to lane 0 of A0.
//  - result: S = (A0 + A1) + (A2 + A3) lane-wise, then lane 0 + lane 1.
// The absolute value clears the sign bit: a NaN stays a NaN, -0.0 and
// -infinity become +0.0 and +infinity.
#pragma once
#include <cstdint>

#include "kernel/shared/simd/amd_prefetch.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace asum_sse2_detail {

using i64 = std::int64_t;
using H = simd::sse2<double>;

// The pair x[0], x[1] (Abs: their absolute values). The loads need no
// alignment, so a caller's pointer that is not even 8-byte aligned is still
// read correctly.
template <bool Abs = true> inline H::reg pair_at(const double* x) {
  return Abs ? H::abs(H::loadu(x)) : H::loadu(x);
}
// x[0] (Abs: |x[0]|) in lane 0, +0.0 in lane 1.
template <bool Abs = true> inline H::reg single_at(const double* x) {
  return Abs ? H::abs(H::load_first(x, 1)) : H::load_first(x, 1);
}

// The incx 1 form over n doubles into a[0..3] (Abs: of their absolute
// values), each 16-double block asking Ahead for its lines five blocks on.
template <bool Abs, class Ahead>
inline void stream(i64 n, const double* x, H::reg (&a)[4]) {
  if (reinterpret_cast<std::uintptr_t>(x) % 16 != 0) {
    a[0] = H::add(a[0], single_at<Abs>(x));
    ++x;
    --n;
  }
  const i64 blocks = n / 16;
  for (i64 b = 0; b < blocks; ++b, x += 16) {
    Ahead::read(x);
    for (int u = 0; u < 8; ++u) a[u & 3] = H::add(a[u & 3], pair_at<Abs>(x + 2 * u));
  }
  const i64 r = n % 16;
  if (r & 8) {
    for (int u = 0; u < 4; ++u) a[u] = H::add(a[u], pair_at<Abs>(x + 2 * u));
    x += 8;
  }
  if (r & 4) {
    a[0] = H::add(a[0], pair_at<Abs>(x));
    a[1] = H::add(a[1], pair_at<Abs>(x + 2));
    x += 4;
  }
  if (r & 2) {
    a[3] = H::add(a[3], pair_at<Abs>(x));
    x += 2;
  }
  if (r & 1) a[0] = H::add(a[0], single_at<Abs>(x));
}

// S = (a0 + a1) + (a2 + a3) lane-wise, then lane 0 + lane 1.
inline double finish(const H::reg (&a)[4]) {
  return H::hsum_fold(H::add(H::add(a[0], a[1]), H::add(a[2], a[3])));
}

}  // namespace asum_sse2_detail

inline double asum_sse2(std::int64_t n, const double* x, std::int64_t incx) {
  using namespace asum_sse2_detail;
  if (n <= 0 || incx <= 0) return 0.0;
  H::reg a[4] = {H::zero(), H::zero(), H::zero(), H::zero()};
  if (incx == 1) {
    stream<true, simd::ahead_none>(n, x, a);
  } else {
    const i64 blocks = n / 8;
    const i64 s = incx;
    for (i64 b = 0; b < blocks; ++b, x += 8 * s)
      for (int q = 0; q < 4; ++q) a[q] = H::add(a[q], H::abs(H::loads(x + 2 * q * s, s)));
    for (i64 i = 0; i < n % 8; ++i, x += s) a[0] = H::add(a[0], single_at(x));
  }
  return finish(a);
}

}  // namespace TESMIRA_KNS
