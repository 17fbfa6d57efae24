// CORE2's slots that are other sets' code built again give those sets'
// bytes for the same input. The single- and double-complex sets are
// PRESCOTT's code built again for CORE2's class but for the single-complex
// dot products and axpy (the set's own, unit/core2_cdot_test.cpp) and the
// double-complex gemv and symmetric and Hermitian products (NEHALEM's code):
// every other complex slot (extension slots included) gives the bytes of
// its set's slot (the
// single-complex GEMM kernels, which expand B on the stack for 256 steps
// where PRESCOTT's expand 128, too: the same values in the same operations;
// unit/kernel_model_test.cpp checks them against the engine's model at the
// depth of the expansion). The single slots that are not the set's own
// (core2_skernels_test.cpp) give the bytes of the set whose code they are.
// Each slot runs with `kolvane` at its own table, so the kernels that call
// other slots (the rank-1 updates, the Hermitian products, the matrix adds)
// reach their own table's.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "runtime/target_table_list.h"
#include "unit/double_twin_runners.h"
#include "unit/emulated/table_twin_runners.h"

extern "C" double sdsdot_k_CORE2(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
extern "C" double sdsdot_k_PRESCOTT(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);

namespace {

template <class F>
cplx_twins::bytes bytes_on(const tesmira::target_table& t, const char* name, F* f) {
  return on(t, [&] { return real_twins::run_slot(name, f); });
}

// The single- and double-complex slots: their names start with c or z, or
// i and one of those.
bool complex_slot(const char* name) {
  const char p = name[0] == 'i' ? name[1] : name[0];
  return p == 'c' || p == 'z';
}

// The set's own kernels: the dot products and axpy, and the GEMM kernels,
// whose B expansion holds 256 steps (their model rows are their check).
bool own_kernel(const char* name) {
  for (const char* own : {"cdotu_k", "cdotc_k", "caxpy_k", "caxpyc_k", "cgemm_kernel_n",
                          "cgemm_kernel_l", "cgemm_kernel_r", "cgemm_kernel_b"})
    if (!std::strcmp(name, own)) return true;
  return false;
}

// The single-complex rank-1 updates add their columns through the table's
// axpy slots, which CORE2 fills with its own kernels: PRESCOTT's code runs
// with `kolvane` at CORE2's table for them, so that both reach the same
// axpy.
bool reaches_axpy(const char* name) { return !std::strncmp(name, "cger", 4); }

// The set whose code a complex slot holds: NEHALEM's for the double-complex
// gemv and symmetric and Hermitian products (zsymv, zhemv: the products over
// the scaled copy of x, HASWELL's terms in HASWELL's order), PRESCOTT's for
// the others.
const tesmira::target_table& twin_of(const char* name, const tesmira::target_table& pr) {
  const bool nehalem = !std::strncmp(name, "zgemv_", 6) || !std::strncmp(name, "zsymv_", 6) ||
                       !std::strncmp(name, "zhemv_", 6);
  return nehalem ? kolvane_NEHALEM : pr;
}

// Outputs of element type T equal bit for bit, a NaN matching any NaN: the
// TRSM kernels reach their table's GEMM kernels through `kolvane`, and the
// two builds' instructions may take a NaN's sign or payload from either
// operand.
template <class T> bool same_values(const cplx_twins::bytes& a, const cplx_twins::bytes& b) {
  if (a.size() != b.size() || a.size() % sizeof(T) != 0) return false;
  for (std::size_t i = 0; i < a.size(); i += sizeof(T)) {
    T x, y;
    std::memcpy(&x, &a[i], sizeof(T));
    std::memcpy(&y, &b[i], sizeof(T));
    if (std::memcmp(&x, &y, sizeof(T)) != 0 && !(x != x && y != y)) return false;
  }
  return true;
}

TEST(Core2ComplexTwins, EveryOtherComplexSlotGivesItsSetsBytes) {
  const tesmira::target_table& c2 = kolvane_CORE2;
  const tesmira::target_table& pr = kolvane_PRESCOTT;
  int slots = 0;
#define C2_I(name)
#define C2_S(name, T, fam)                                                      \
  if (complex_slot(#name) && !own_kernel(#name)) {                              \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    EXPECT_NE(c2.name, pr.name); /* built for CORE2, not borrowed */            \
    const cplx_twins::bytes a = bytes_on(c2, #name, c2.name);                   \
    EXPECT_FALSE(a.empty());                                                    \
    const tesmira::target_table& tw = twin_of(#name, pr);                       \
    const cplx_twins::bytes b = bytes_on(reaches_axpy(#name) ? c2 : tw, #name, tw.name); \
    if (std::strstr(#name, "trsm_kernel"))                                      \
      EXPECT_TRUE(same_values<T>(a, b));                                        \
    else                                                                        \
      EXPECT_TRUE(a == b);                                                      \
  }
  TESMIRA_TABLE(C2_I, C2_S)
#undef C2_S
#undef C2_I
  // 188 single-complex and 188 double-complex slots, less the eight own ones.
  EXPECT_EQ(slots, 2 * 188 - 8);
}

// The set whose code each single slot holds; null for the set's own
// kernels (the GEMM, TRMM and TRSM kernels, axpy, the symmetric products:
// their model rows are in core2_skernels_test.cpp). The packing copies
// (the outer ones the set's own, the same panels), the triangular and
// symmetric copies, the small-matrix and matrix-copy kernels are
// PRESCOTT's at the same widths.
const tesmira::target_table* single_twin(std::string_view name) {
  for (std::string_view own : {"sgemm_kernel", "strmm_kernel", "strsm_kernel", "saxpy_k", "ssymv_"})
    if (name.substr(0, own.size()) == own) return nullptr;
  struct row {
    const char* slot;
    const tesmira::target_table* set;
  };
  const row rows[] = {
      {"samax_k", &kolvane_HASWELL},  {"samin_k", &kolvane_HASWELL},
      {"smax_k", &kolvane_HASWELL},   {"smin_k", &kolvane_HASWELL},
      {"isamax_k", &kolvane_HASWELL}, {"isamin_k", &kolvane_HASWELL},
      {"ismax_k", &kolvane_HASWELL},  {"ismin_k", &kolvane_HASWELL},
      {"snrm2_k", &kolvane_HASWELL},  {"scopy_k", &kolvane_HASWELL},
      {"sswap_k", &kolvane_HASWELL},  {"sasum_k", &kolvane_ZEN},
      {"sgemm_beta", &kolvane_ZEN},   {"ssum_k", &kolvane_NEHALEM},
      {"saxpby_k", &kolvane_NEHALEM}, {"sger_k", &kolvane_NEHALEM},
      {"sdot_k", &kolvane_PRESCOTT},  {"sgemv_n", &kolvane_PRESCOTT},
      {"sgemv_t", &kolvane_PRESCOTT}, {"srot_k", &kolvane_PRESCOTT},
      {"sscal_k", &kolvane_PRESCOTT}};
  for (const row& r : rows)
    if (name == r.slot) return r.set;
  return &kolvane_PRESCOTT;
}

// (The rotation and the scaling are the 128-bit code on x's own 16-byte
// boundaries, PRESCOTT's as well; sse_single_checks.h compares them with
// their model on every placement.)
TEST(Core2SingleTwins, SlotsOfOtherSetsGiveTheirBytes) {
  const tesmira::target_table& c2 = kolvane_CORE2;
  int slots = 0;
#define C2_S(name, T, fam)                                                      \
  if (const tesmira::target_table* other = single_twin(#name)) {                \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    EXPECT_NE(c2.name, other->name); /* built for CORE2, not borrowed */        \
    const cplx_twins::bytes a = bytes_on(c2, #name, c2.name);                   \
    EXPECT_FALSE(a.empty());                                                    \
    EXPECT_TRUE(a == bytes_on(*other, #name, other->name));                     \
  }
  TT_SLOTS_s(C2_S)
  TT_SLOTS_OPEN_s(C2_S)
#undef C2_S
  EXPECT_GT(slots, 60);
  // The float dot in double under its second name, which no slot holds.
  const cplx_twins::bytes d = bytes_on(c2, "sdsdot_k", &sdsdot_k_CORE2);
  EXPECT_TRUE(d == bytes_on(kolvane_PRESCOTT, "sdsdot_k", &sdsdot_k_PRESCOTT));
  EXPECT_TRUE(d == bytes_on(c2, "dsdot_k", c2.dsdot_k));
}

}  // namespace
