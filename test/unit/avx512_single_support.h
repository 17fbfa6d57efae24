// What the single-precision tests of the AVX-512 tables share: the tables
// (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS: the same single code), whether they
// run here, values with full significands (a changed order of
// operations shows in the bits) and bitwise equality with NaN equal to NaN.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "unit/avx512_tables.h"

namespace avx512_single {

// The AVX-512 tables whose rows this build runs here (unit/avx512_tables.h).
using avx512_tables::here;

inline float value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return float(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0f;
}

inline bool same(float a, float b) {
  return tesmira_test::fbits(a) == tesmira_test::fbits(b) || (std::isnan(a) && std::isnan(b));
}

}  // namespace avx512_single
