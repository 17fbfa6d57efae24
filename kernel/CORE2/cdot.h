// The CORE2 set's single-complex dot products (cdotu, cdotc). Their order of
// operations depends on where the vectors lie:
//  - Sums: two pairs P and Q of four-lane vectors, a direct one D and a cross
//    one C, all +0.0 at the start. A group of two elements a, b adds
//    (xr_a*yr_a, xi_a*yi_a, xr_b*yr_b, xi_b*yi_b) to D and (xr_a*yi_a,
//    xi_a*yr_a, xr_b*yi_b, xi_b*yr_b) to C of one pair, each product rounded
//    before it is added. A lone element (a peeled first one, or the last of an
//    odd count) adds its two direct and two cross products to lanes 0 and 1
//    of P (lanes 0 and 3 for a first element peeled with both vectors 4 bytes
//    off an 8-byte boundary).
//  - Passes of 16 elements (8 groups), then 8, 4, 2 and 1 elements by the
//    bits of the rest. The groups alternate P, Q, P, Q from the start of each
//    pass and of each remainder step, except where one vector is read
//    realigned (unit increments: x 8-byte aligned with y not, or x not with y
//    8-byte aligned), where every group goes to P.
//  - Unit increments peel the first element when x is 8 bytes past a 16-byte
//    boundary, else when x is 4 bytes off 8 and y 8 past 16, else when both
//    are 4 bytes off 8 and y is 12 past 16. Other increments (0 and negative
//    ones included) never peel and alternate.
//  - At the end D = D_P + D_Q and C = C_P + C_Q lane by lane, d1 = D0 + D2,
//    d2 = D1 + D3, c1 = C0 + C2, c2 = C1 + C3; unconjugated (d1 - d2,
//    c1 + c2), conjugated (d1 + d2, c1 - c2). Never split among threads.
#pragma once
#include <cstdint>

#include "runtime/slot_families.h"
#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace core2 {

template <bool Conj, class V = simd::sse<float>>
::tesmira::cpair<float> cdot(std::int64_t n, const float* x, std::int64_t incx, const float* y,
                             std::int64_t incy) {
  using i64 = std::int64_t;
  using R = typename V::reg;
  if (n <= 0) return {0.0f, 0.0f};
  auto off16 = [](const void* p) { return unsigned(reinterpret_cast<std::uintptr_t>(p) & 15u); };
  R dp = V::zero(), cp = V::zero(), dq = V::zero(), cq = V::zero();
  // A lone element into P, its imaginary part's products in lane `hi`.
  auto lone = [&](const float* px, const float* py, int hi) {
    alignas(16) float d[4], c[4];
    V::store(d, dp);
    V::store(c, cp);
    d[0] = d[0] + px[0] * py[0];
    d[hi] = d[hi] + px[1] * py[1];
    c[0] = c[0] + px[0] * py[1];
    c[hi] = c[hi] + px[1] * py[0];
    dp = V::load(d);
    cp = V::load(c);
  };
  const bool unit = incx == 1 && incy == 1;
  bool alternate = true;
  if (unit) {
    const unsigned ox = off16(x), oy = off16(y);
    int peel_hi = 0;
    if (ox % 8 == 0) {
      if (ox == 8) peel_hi = 1;
      alternate = oy % 8 == 0;  // a peel moves y by 8 bytes
    } else if (oy % 8 == 0) {
      if (oy == 8) peel_hi = 1;
      alternate = false;
    } else if (oy == 12) {
      peel_hi = 3;
    }
    if (peel_hi != 0) {
      lone(x, y, peel_hi);
      x += 2;
      y += 2;
      --n;
    }
  }
  const i64 sx = 2 * incx, sy = 2 * incy;
  auto group = [&](R& d, R& c) {
    const R xv = unit ? V::loadu(x) : V::combine(V::broadcast_pair(x), V::broadcast_pair(x + sx));
    const R yv = unit ? V::loadu(y) : V::combine(V::broadcast_pair(y), V::broadcast_pair(y + sy));
    d = V::add(d, V::mul(xv, yv));
    c = V::add(c, V::mul(xv, V::swap_pairs(yv)));
    x += 2 * sx;
    y += 2 * sy;
  };
  // `groups` groups from P, alternating with Q where the case does.
  auto run = [&](int groups) {
    for (int g = 0; g < groups; ++g) {
      if (alternate && (g & 1))
        group(dq, cq);
      else
        group(dp, cp);
    }
  };
  for (i64 p = n / 16; p > 0; --p) run(8);
  if (n & 8) run(4);
  if (n & 4) run(2);
  if (n & 2) run(1);
  if (n & 1) lone(x, y, 1);
  alignas(16) float d[4], c[4];
  V::store(d, V::add(dp, dq));
  V::store(c, V::add(cp, cq));
  const float d1 = d[0] + d[2], d2 = d[1] + d[3], c1 = c[0] + c[2], c2 = c[1] + c[3];
  if (Conj) return {d1 + d2, c1 - c2};
  return {d1 - d2, c1 + c2};
}

}  // namespace core2
}  // namespace TESMIRA_KNS
