// The single-precision matrix-vector products of the STEAMROLLER set:
// the fused four-lane column helpers (kernel/shared/sl2_fused_4lane.h)
// under the frames of kernel/shared/sl2.h, in row blocks of 2048 where
// BULLDOZER and PILEDRIVER bind the frames' 4096. The block decides which
// rows open a block's 4-row head (gemv_n) and where the partial column
// sums meet y (gemv_t), so the two give other bits from 2048 rows on.
// Work buffer: that of the frames at 2048 rows.
#pragma once
#include <cstdint>

#include "kernel/shared/sl2_fused_4lane.h"
#include "kernel/shared/sl2.h"

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace steamroller {

using i64 = std::int64_t;

inline constexpr i64 gemv_block_rows = 2048;

template <class V>
struct gemv_n_sweep : sl2::n_sweep<false, sl2_4lane::gemv_n_cols<V>> {
  static constexpr i64 block_rows = gemv_block_rows;
};
template <class V>
struct gemv_t_parts : sl2::t_parts<&sl2_4lane::gemv_t_4x4<V>> {
  static constexpr i64 block_rows = gemv_block_rows;
};

template <class V>
inline int sgemv_n(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy, float* buffer) {
  return gemv::gemv_n_frame<gemv_n_sweep<V>>(m, n, alpha, a, lda, x, incx, y, incy, buffer);
}
template <class V>
inline int sgemv_t(i64 m, i64 n, i64, float alpha, const float* a, i64 lda, const float* x,
                   i64 incx, float* y, i64 incy, float* buffer) {
  return gemv::gemv_t_frame<gemv_t_parts<V>>(m, n, alpha, a, lda, x, incx, y, incy, buffer);
}

}  // namespace steamroller
}  // namespace TESMIRA_KNS
