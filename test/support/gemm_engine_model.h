// The model of the shared real GEMM engine's order of operations, for any
// engine policy (kernel/shared/gemm_engine_*.h, unit/simd/engine_policy.h):
// each element of C computed alone from its tile's shape.
#pragma once
#include <cstdint>

#include "support/model_operands.h"
#include "support/packed_panel_model.h"

namespace tesmira_test {

// C(i, j) of the engine with policy P: the element's tile is h x w (rows
// in MR tiles then tails; columns in blocks of `block` inside whole groups,
// then NR panels and the tails); its S = splits(h, w) partial sums take
// step kk of each whole group of G into sum kk mod G mod S, the rest into
// sum 0 (after the sums are combined, with rest_after_combine); the first
// step may be the plain product; then C + alpha*sum or fma(alpha, sum, C).
// k = 0 leaves C alone, or with zero_depth_update adds alpha * +0.
template <class P> struct engine_model {
  using i64 = std::int64_t;
  static constexpr bool zero_depth() {
    if constexpr (requires { P::zero_depth_update; })
      return P::zero_depth_update;
    else
      return false;
  }
  static constexpr int group_of(int h, int w) {
    if constexpr (requires { P::split_group_of(1, 1); })
      return P::split_group_of(h, w);
    else
      return P::split_group;
  }
  static constexpr bool late() {
    if constexpr (requires { P::rest_after_combine; })
      return P::rest_after_combine;
    else
      return false;
  }
  template <class T> static T combine(const T* p, int S) {
    return S == 4 ? (p[0] + p[1]) + (p[2] + p[3]) : S == 2 ? p[0] + p[1] : p[0];
  }
  template <class T>
  static void run(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc) {
    if (m <= 0 || n <= 0) return;
    if (k <= 0) {
      if (zero_depth())
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) c[i + j * ldc] = c[i + j * ldc] + alpha * T(0);
      return;
    }
    const i64 grouped = n / P::group * P::group;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        const int h = int(panel_of(i, m, P::MR).width);
        const int w = j < grouped ? P::block : int(panel_of(j, n, P::NR).width);
        const int S = P::splits(h, w), G = group_of(h, w);
        const bool lt = late() && S > 1;
        const i64 split = S > 1 ? k / G * G : 0;
        auto a = [&](i64 kk) { return pa[packed_offset(i, kk, m, k, P::MR)]; };
        auto b = [&](i64 kk) { return pb[packed_offset(j, kk, n, k, P::NR)]; };
        T parts[4] = {T(0), T(0), T(0), T(0)};
        i64 kk = 0;
        if (P::first_product(h, w, k)) parts[0] = a(0) * b(0), kk = 1;
        for (; kk < (lt ? split : k); ++kk) {
          T& s = parts[kk < split ? kk % G % S : 0];
          s = madd(P::fused, a(kk), b(kk), s);
        }
        if (lt) {
          parts[0] = combine(parts, S);
          for (; kk < k; ++kk) parts[0] = madd(P::fused, a(kk), b(kk), parts[0]);
        }
        const T sum = combine(parts, lt ? 1 : S);
        T& cc = c[i + j * ldc];
        cc = P::fused_update ? fma1(alpha, sum, cc) : cc + alpha * sum;
      }
  }
};
}  // namespace tesmira_test
