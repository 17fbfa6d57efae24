// The masked AVX-512 forms, written once for the native backend and its
// emulation: out receives 8 lanes each of mask_fma, maskz_fma, mask_mov,
// mask_loadu, mask_add, then cmp_lt, cmp_le and cmp_eq as numbers.
#pragma once
#include "kernel/shared/simd/simd.h"

namespace TESMIRA_KNS {
namespace probe_impl {

template <class V>
void masked(const double* a, const double* b, const double* c, unsigned m, double* out) {
  const auto k = typename V::mask(m);
  const auto va = V::loadu(a), vb = V::loadu(b), vc = V::loadu(c);
  V::storeu(out, V::mask_fma(va, k, vb, vc));
  V::storeu(out + 8, V::maskz_fma(k, va, vb, vc));
  V::storeu(out + 16, V::mask_mov(va, k, vb));
  V::storeu(out + 24, V::mask_loadu(vc, k, a));
  V::storeu(out + 32, V::mask_add(vc, k, va, vb));
  out[40] = double(V::cmp_lt(va, vb));
  out[41] = double(V::cmp_le(va, vb));
  out[42] = double(V::cmp_eq(va, vb));
}

}  // namespace probe_impl
}  // namespace TESMIRA_KNS
