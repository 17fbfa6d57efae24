// The BARCELONA complex slots are the PRESCOTT set's code compiled again
// with BARCELONA's flags, or the set's own Level-1 kernels in the same
// orders (the dots, axpys, scal and sums with the AMD prefetch): every
// single- and double-complex slot gives PRESCOTT's bytes over its family's
// shapes, but for the TRMM and TRSM micro-kernels, which sum in the set's
// own orders (held to their models in haswell_ctri_test.cpp), and the
// reversed-conjugation Hermitian products of double
// complex, whose blocks are 16 columns wide (barcelona_zhemv_test.cpp). (The GEMM micro-kernels, whose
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
         std::strstr(name, "trmm_kernel_") != nullptr || std::strstr(name, "trsm_kernel_") != nullptr;
}

TEST(BarcelonaComplexTwins, EveryComplexSlotGivesPrescottsBytes) {
  const tesmira::target_table& bc = kolvane_BARCELONA;
  const tesmira::target_table& pr = kolvane_PRESCOTT;
  for (char p : {'c', 'z'}) {
    int slots = 0;
#define BC_I(name)
#define BC_S(name, T, fam)                                                      \
  if (complex_slot(#name, p) && !own_order(#name)) {                            \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    ASSERT_NE(bc.name, pr.name);                                                \
    const cplx_twins::bytes a = bytes_on(bc, #name, bc.name);                   \
    EXPECT_FALSE(a.empty());                                                    \
    EXPECT_TRUE(a == bytes_on(pr, #name, pr.name));                             \
  }
    TESMIRA_TABLE(BC_I, BC_S)
#undef BC_S
#undef BC_I
    // 188 slots of each complex precision, extension slots included, but
    // the sixteen TRMM and TRSM micro-kernels and the two Hermitian
    // products of double complex with an order of their own.
    EXPECT_EQ(slots, p == 'c' ? 172 : 170) << p;
  }
}

}  // namespace
