// The tables that hold the NEHALEM set's single code (NEHALEM's, and
// PRESCOTT's and CORE2's, built again with their flags) as rows of the tests
// of that code, and the float helpers those tests share: the slots that are
// other sets' code (kernel_twins_sse_test.cpp) and the Level-1 orders
// (kernel_l1_sse_single_test.cpp, which takes its rows by table). The
// tables' own GEMM and TRMM kernels are rows of kernel_gemm_sse_test.cpp
// and kernel_tri_sse_test.cpp, PRESCOTT's TRSM kernels of
// kernel_trsm_test.cpp.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "support/unfused_tile_model.h"

namespace nehalem_single_code {

using i64 = std::int64_t;
using unfused_tile_model::rng;

inline bool same(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || tesmira_test::fbits(a) == tesmira_test::fbits(b);
}
inline ::testing::AssertionResult same_vec(const std::vector<float>& got,
                                           const std::vector<float>& want) {
  return unfused_tile_model::same_bits(got, want);
}
inline std::vector<float> randoms(i64 n, rng& r) { return r.values<float>(n); }

// inner: the width of the table's inner copies (the outer ones are 12 -
// inner wide); own_l1: the searches and the dot product are the table's
// own or PRESCOTT's (prescott_sl1_test.cpp; CORE2's searches are HASWELL's,
// the CORE2 sweep of kernel_twins_sse_test.cpp).
struct single_code {
  const char* name;
  const tesmira::target_table* table;
  int inner;
  bool own_l1 = false;
};
inline void PrintTo(const single_code& c, std::ostream* os) { *os << c.name; }
inline std::string row_name(const ::testing::TestParamInfo<single_code>& info) {
  return info.param.name;
}
inline std::vector<single_code> tables() {
  return {{"NEHALEM", &kolvane_NEHALEM, 4},
          {"PRESCOTT", &kolvane_PRESCOTT, 8, true},
          {"CORE2", &kolvane_CORE2, 8, true}};
}

}  // namespace nehalem_single_code
