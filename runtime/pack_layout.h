// Where the two packing areas of a Level-3 call lie in one pool buffer.
//
//   pack_a = buffer + pack_a_offset
//   pack_b = pack_a + align(block_m * block_k * E) + pack_b_offset
//
// with align() rounding up by pack_align_mask. Everything is computed in
// 64-bit, so no block size can wrap the offset of pack_b below pack_a. The
// drivers write at most block_m * block_k elements into pack_a and
// block_k * block_n elements into pack_b; level3_areas_fit says whether both
// lie inside the buffer for every precision of a table, which each table's
// block sizes must satisfy once its set-up has run.
#pragma once
#include <cstdint>

#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira {

// Size in bytes of one pool buffer.
inline constexpr std::int64_t level3_buffer_bytes = 134217728;

struct pack_layout {
  std::int64_t a_offset;   // bytes from the buffer start to pack_a
  std::int64_t b_offset;   // bytes from the buffer start to pack_b
  std::int64_t a_bytes;    // most bytes the drivers write into pack_a
  std::int64_t b_bytes;    // most bytes the drivers write into pack_b
};

template <class Pr> inline pack_layout level3_pack_layout(const target_table& t) {
  const std::int64_t e = elem_bytes<Pr>;
  const std::int64_t p = t.*Pr::gemm_p, q = t.*Pr::gemm_q, r = t.*Pr::gemm_r;
  const std::int64_t mask = t.pack_align_mask;
  const std::int64_t size_a = (p * q * e + mask) & ~mask;
  pack_layout l;
  l.a_offset = t.pack_a_offset;
  l.b_offset = l.a_offset + size_a + t.pack_b_offset;
  l.a_bytes = p * q * e;
  l.b_bytes = q * r * e;
  return l;
}

// Both areas inside one buffer, pack_b not overlapping pack_a, and block
// sizes the drivers can run with (every block and unroll at least 1).
template <class Pr> inline bool level3_layout_fits(const target_table& t) {
  if (t.*Pr::gemm_p < 1 || t.*Pr::gemm_q < 1 || t.*Pr::gemm_r < 1 ||
      t.*Pr::gemm_unroll_m < 1 || t.*Pr::gemm_unroll_n < 1 ||
      t.pack_a_offset < 0 || t.pack_b_offset < 0 || t.pack_align_mask < 0)
    return false;
  const pack_layout l = level3_pack_layout<Pr>(t);
  return l.a_offset + l.a_bytes <= l.b_offset &&
         l.b_offset + l.b_bytes <= level3_buffer_bytes;
}

// The check for all four precisions of a table.
inline bool level3_areas_fit(const target_table& t) {
  return level3_layout_fits<prec_s>(t) && level3_layout_fits<prec_d>(t) &&
         level3_layout_fits<prec_c>(t) && level3_layout_fits<prec_z>(t);
}

}  // namespace tesmira
