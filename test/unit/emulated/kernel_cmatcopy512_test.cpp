// The single-complex matrix copies of the AVX-512 tables (SKYLAKEX,
// COOPERLAKE, SAPPHIRERAPIDS: the same code), one row per table, bit for bit
// against the model of their scaling (fused products), out of place in four
// orders and in place in four (the small-matrix kernels:
// emulated/kernel_small_cplx_test.cpp). They run where the processor has
// AVX-512, and on the emulation build anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/avx512_tables.h"
#include "unit/emulated/kernel_l1_cplx512_models.h"

namespace {

using namespace cplx512;
using tesmira::target_table;


// ---- Matrix copies -----------------------------------------------------------

// alpha*x = (fma(ar, re, -rnd(ai*im)), fma(ar, im, rnd(ai*re))), alpha*conj(x)
// = (fma(ar, re, rnd(ai*im)), fma(-ar, im, rnd(ai*re))).
void scaled(bool conj, float ar, float ai, const float* s, float* d) {
  const float re = s[0], im = s[1];
  d[0] = fma(ar, re, conj ? mul(ai, im) : -mul(ai, im));
  d[1] = fma(conj ? -ar : ar, im, mul(ai, re));
}

TEST(Cplx512Matcopy, MatrixCopiesFuseTheScaling) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  struct ocase {
    const char* name;
    decltype(&target_table::comatcopy_k_cn) slot;
    bool row, trans, conj;
  };
  const ocase outs[] = {{"cn", &target_table::comatcopy_k_cn, false, false, false},
                        {"rt", &target_table::comatcopy_k_rt, true, true, false},
                        {"ctc", &target_table::comatcopy_k_ctc, false, true, true},
                        {"rnc", &target_table::comatcopy_k_rnc, true, false, true}};
  const float ar = 0.7f, ai = -1.3f;
  const i64 rows = 5, cols = 4, ld = 7;
  const auto a = values(2 * ld * ld, 23);
  for (const auto& [name, t] : tables) {
    for (const ocase& c : outs) {
      std::vector<float> want(2 * ld * ld, 7.0f), got = want;
      const i64 lines = c.row ? rows : cols, len = c.row ? cols : rows;
      for (i64 l = 0; l < lines; ++l)
        for (i64 x = 0; x < len; ++x)
          scaled(c.conj, ar, ai, a.data() + 2 * (x + l * ld),
                 want.data() + 2 * (c.trans ? l + x * ld : x + l * ld));
      (t->*c.slot)(rows, cols, ar, ai, a.data(), ld, got.data(), ld);
      ASSERT_TRUE(same_all(got, want)) << name << " comatcopy_k_" << c.name;
    }
    // In place, square: plain and transposed, conjugated or not.
    const std::pair<const char*, decltype(&target_table::cimatcopy_k_cn)> ins[] = {
        {"cnc", &target_table::cimatcopy_k_cnc}, {"ct", &target_table::cimatcopy_k_ct},
        {"rtc", &target_table::cimatcopy_k_rtc}, {"rn", &target_table::cimatcopy_k_rn}};
    for (const auto& [letters, slot] : ins) {
      const std::string l = letters;
      const bool conj = l.back() == 'c', trans = l[1] == 't';
      std::vector<float> got(a.begin(), a.begin() + 2 * ld * 4), want = got;
      for (i64 j = 0; j < 4; ++j)
        for (i64 i = 0; i < 4; ++i)
          scaled(conj, ar, ai, got.data() + 2 * (i + j * ld),
                 want.data() + 2 * (trans ? j + i * ld : i + j * ld));
      (t->*slot)(4, 4, ar, ai, got.data(), ld);
      ASSERT_TRUE(same_all(got, want)) << name << " cimatcopy_k_" << letters;
    }
  }
}

}  // namespace
