// The PRESCOTT double norm in its own order.
//
// dnrm2: every element squared and summed in the 80-bit format, element j
// of every 8-element step into E(j mod 4), the rest into E0; the square
// root of ((E0 + E2) + E1) + E3, rounded once to double; no scaling.
#pragma once
#include <cmath>
#include <cstdint>

#include "kernel/shared/simd/simd.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace prescott {

using i64 = std::int64_t;

inline double dnrm2(i64 n, const double* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0;
  long double e[4] = {0.0L, 0.0L, 0.0L, 0.0L};
  i64 i = 0;
  for (; i + 8 <= n; i += 8)
    for (int j = 0; j < 8; ++j) {
      const long double v = x[(i + j) * incx];
      e[j % 4] = e[j % 4] + v * v;
    }
  for (; i < n; ++i) {
    const long double v = x[i * incx];
    e[0] = e[0] + v * v;
  }
  return double(std::sqrt(((e[0] + e[2]) + e[1]) + e[3]));
}

}  // namespace prescott
}  // namespace TESMIRA_KNS
