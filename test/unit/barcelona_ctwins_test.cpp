// The BARCELONA complex slots are other sets' code compiled again with
// BARCELONA's flags, or the set's own Level-1 kernels in the same orders
// (the dots, axpys, scal and sums with the AMD prefetch): every single- and
// double-complex slot gives the bytes of that set's slot over its family's
// shapes, PRESCOTT's but for the double-complex gemv and the symmetric and
// Hermitian products over the scaled copy of x (NEHALEM's code, which the
// BULLDOZER family shares). Not here: the TRMM and TRSM micro-kernels, which
// sum in the set's own orders (held to their models in haswell_ctri_test.cpp),
// and the products through the gemv slots in blocks of 16 columns, all six
// of single complex and the reversed-conjugation ones of double complex
// (emulated/kernel_cplx_level2_test.cpp). (The GEMM micro-kernels, whose
// B BARCELONA expands on the stack up to a depth of 224 where PRESCOTT's
// stop at 128, are held to the complex engine's model at depths on both
// sides of those limits in kernel_model_test.cpp.) Both kernels of a pair
// run with `kolvane` at their own table, so that those calling other slots
// reach their own set's kernels.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/target_table_list.h"
#include "unit/double_twin_runners.h"
#include "unit/emulated/table_twin_runners.h"

namespace {

template <class F>
cplx_twins::bytes bytes_on(const tesmira::target_table& t, const char* name, F* f) {
  return on(t, [&] { return real_twins::run_slot(name, f); });
}

// The single-complex and double-complex slots (extension slots included):
// their names start with c or z, or i and one of those.
bool complex_slot(const char* name, char p) {
  return (name[0] == 'i' ? name[1] : name[0]) == p;
}
bool own_order(const char* name) {
  return std::strcmp(name, "zhemv_V") == 0 || std::strcmp(name, "zhemv_M") == 0 ||
         std::strncmp(name, "csymv_", 6) == 0 || std::strncmp(name, "chemv_", 6) == 0 ||
         std::strstr(name, "trmm_kernel_") != nullptr || std::strstr(name, "trsm_kernel_") != nullptr;
}
// The set whose code a slot holds.
const tesmira::target_table& twin_of(const char* name) {
  const bool nehalem = std::strncmp(name, "zgemv_", 6) == 0 ||
                       std::strncmp(name, "zsymv_", 6) == 0 || std::strcmp(name, "zhemv_U") == 0 ||
                       std::strcmp(name, "zhemv_L") == 0;
  return nehalem ? kolvane_NEHALEM : kolvane_PRESCOTT;
}

TEST(BarcelonaComplexTwins, EveryComplexSlotGivesItsSetsBytes) {
  const tesmira::target_table& bc = kolvane_BARCELONA;
  for (char p : {'c', 'z'}) {
    int slots = 0;
#define BC_I(name)
#define BC_S(name, T, fam)                                                      \
  if (complex_slot(#name, p) && !own_order(#name)) {                            \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    const tesmira::target_table& tw = twin_of(#name);                           \
    ASSERT_NE(bc.name, tw.name);                                                \
    const cplx_twins::bytes a = bytes_on(bc, #name, bc.name);                   \
    EXPECT_FALSE(a.empty());                                                    \
    EXPECT_TRUE(a == bytes_on(tw, #name, tw.name));                             \
  }
    TESMIRA_TABLE(BC_I, BC_S)
#undef BC_S
#undef BC_I
    // 188 slots of each complex precision, extension slots included, but
    // the sixteen TRMM and TRSM micro-kernels and the products in blocks of
    // 16 (six of single complex, two of double complex).
    EXPECT_EQ(slots, p == 'c' ? 166 : 170) << p;
  }
}

}  // namespace
