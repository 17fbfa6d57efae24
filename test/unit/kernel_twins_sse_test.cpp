// The slots of the SSE and unfused AVX tables that are another set's code,
// built again with their own flags, give that set's bytes for the same input
// (support of the runners: unit/cplx_twin_runners.h,
// unit/emulated/real_twin_runners.h, unit/emulated/table_twin_runners.h):
//  - explicit lists of (table, twin table, slot) rows, one test row per pair
//    of tables: PRESCOTT's complex slots of the NEHALEM and HASWELL sets,
//    NEHALEM's of the SANDYBRIDGE set, SANDYBRIDGE's of the HASWELL set,
//    BARCELONA's single slots of the NEHALEM, PRESCOTT and ZEN sets;
//  - sweeps over every slot of a kind but a table's own kernels: CORE2's
//    complex and single slots, BARCELONA's complex slots, and the float dot
//    in double under its second name (sdsdot_k_<T>, which no slot holds);
//  - the single slots of the NEHALEM set's code on NEHALEM's, PRESCOTT's and
//    CORE2's tables and SANDYBRIDGE's single slots of the HASWELL and ZEN
//    sets, compared value for value (a NaN matching any NaN).
// Each slot runs with `kolvane` at its own table where it calls other slots.
// A test of several pairs of tables compares those whose code runs here
// (table_runs::twin_pairs) and skips only where none does.
// The double twins: double_twins_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/float_bits.h"
#include "support/table_runs.h"
#include "support/unfused_tile_model.h"
#include "unit/cplx_twin_runners.h"
#include "unit/emulated/table_twin_runners.h"
#include "unit/kernel_twins_sse_single.h"
#include "unit/table_rows.h"
#include "unit/kernel_vectors.h"

namespace cplx_twins {

// The dot products, over unit, strided and zero increments.
template <class T> bytes run(tesmira::tf_cdot<T>* f) {
  bytes out;
  const auto x = randoms<T>(2 * 3 * 70 + 2, 30), y = randoms<T>(2 * 3 * 70 + 2, 31);
  for (i64 n : {0, 1, 2, 7, 33, 70})
    for (i64 inc : {1, 3, 0}) {
      const auto r = f(n, x.data(), inc, y.data(), 1);
      append(out, &r.re, 1);
      append(out, &r.im, 1);
    }
  return out;
}

}  // namespace cplx_twins

extern "C" double sdsdot_k_CORE2(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
extern "C" double sdsdot_k_PRESCOTT(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);
extern "C" double sdsdot_k_BARCELONA(std::int64_t, const float*, std::int64_t, const float*, std::int64_t);

namespace {

// Points `kolvane` at a table while it lives.
struct on_table {
  tesmira::target_table* saved = kolvane;
  explicit on_table(const tesmira::target_table& t) { kolvane = const_cast<tesmira::target_table*>(&t); }
  ~on_table() { kolvane = saved; }
};

template <class F>
cplx_twins::bytes bytes_on(const tesmira::target_table& t, const char* name, F* f) {
  on_table on(t);
  return real_twins::run_slot(name, f);
}

// ---- explicit lists -----------------------------------------------------------

namespace twin_lists {

using namespace cplx_twins;
using tesmira::target_table;

// The eight TRSM or TRMM copies of side s of twin_a against side o of
// twin_b (prefix p, copy k).
#define TW_TRI_SO(p, k, s)                                                                  \
  TW2(p##k##_##s##unucopy, p##k##_ounucopy) TW2(p##k##_##s##unncopy, p##k##_ounncopy)       \
  TW2(p##k##_##s##utucopy, p##k##_outucopy) TW2(p##k##_##s##utncopy, p##k##_outncopy)       \
  TW2(p##k##_##s##lnucopy, p##k##_olnucopy) TW2(p##k##_##s##lnncopy, p##k##_olnncopy)       \
  TW2(p##k##_##s##ltucopy, p##k##_oltucopy) TW2(p##k##_##s##ltncopy, p##k##_oltncopy)
// The GEMM, SYMM and HEMM copies of side s of twin_a against the outer ones
// of twin_b.
#define TW_COPIES_SO(p, s)                                                                  \
  TW2(p##gemm_##s##ncopy, p##gemm_oncopy) TW2(p##gemm_##s##tcopy, p##gemm_otcopy)           \
  TW2(p##symm_##s##utcopy, p##symm_outcopy) TW2(p##symm_##s##ltcopy, p##symm_oltcopy)       \
  TW2(p##hemm_##s##utcopy, p##hemm_outcopy) TW2(p##hemm_##s##ltcopy, p##hemm_oltcopy)       \
  TW_TRI_SO(p, trsm, s) TW_TRI_SO(p, trmm, s)
// The 3M copies of one kind k.
#define TW_3M_KIND(p, k)                                                                    \
  TW(p##gemm3m_incopy##k) TW(p##gemm3m_itcopy##k) TW(p##gemm3m_oncopy##k)                   \
  TW(p##gemm3m_otcopy##k) TW(p##symm3m_iucopy##k) TW(p##symm3m_ilcopy##k)                   \
  TW(p##symm3m_oucopy##k) TW(p##symm3m_olcopy##k) TW(p##hemm3m_iucopy##k)                   \
  TW(p##hemm3m_ilcopy##k) TW(p##hemm3m_oucopy##k) TW(p##hemm3m_olcopy##k)
#define TW_3M(p) TW_3M_KIND(p, b) TW_3M_KIND(p, r) TW_3M_KIND(p, i)

// PRESCOTT's complex slots of the NEHALEM set: the Level-1 kernels, beta,
// the small-matrix kernels and the matrix copies, and the single-complex
// inner copies at width 4 (NEHALEM's 4-wide outer ones).
std::vector<twin> prescott_nehalem() {
  const target_table& twin_a = kolvane_PRESCOTT;
  const target_table& twin_b = kolvane_NEHALEM;
  return {
      // Single complex: Level 1 but for the index searches
      // (kernel_l1_cplx_forms_test.cpp), beta, the small-matrix kernels, the matrix
      // copies, and the inner copies (NEHALEM's outer ones).
      TW(camax_k) TW(camin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(ccopy_k) TW(cswap_k) TW(csrot_k) TW(caxpby_k) TW(cdotu_k) TW(cdotc_k)
      TW(cgemm_beta) TW(cgemm_small_matrix_permit) TW_SMALL(c) TW_MAT(c) TW_COPIES_SO(c, i)
      // Double complex, but for the searches and scal (kernel_l1_cplx_forms_test.cpp).
      TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zcopy_k) TW(zswap_k) TW(zdrot_k) TW(zaxpby_k) TW(zdotu_k) TW(zdotc_k)
      TW(zgemm_beta) TW(zgemm_small_matrix_permit) TW_SMALL(z) TW_MAT(z)};
}

// PRESCOTT's complex slots of the HASWELL set: the copies at width 2 (the
// single-complex outer side, every double-complex side) HASWELL's 2-wide
// outer ones, the 3M copies (8 and 4, 4 and 4).
std::vector<twin> prescott_haswell() {
  const target_table& twin_a = kolvane_PRESCOTT;
  const target_table& twin_b = kolvane_HASWELL;
  return {
      // Single complex: the outer copies, the row-interchange copy, the 3M
      // copies.
      TW_COPIES_SO(c, o) TW(claswp_ncopy) TW_3M(c)
      // Double complex: both sides against HASWELL's outer copies.
      TW_COPIES_SO(z, i) TW_COPIES_SO(z, o) TW(zlaswp_ncopy) TW_3M(z)};
}

// NEHALEM's complex slots of the SANDYBRIDGE set: the searches, sums, norms,
// rotations and axpby, and everything of the double-complex set whose widths
// are SANDYBRIDGE's (1 and 4): copies, beta, SYMM/HEMM and triangular
// copies, the negating and row-interchange copies; the matrix copies of both
// precisions.
std::vector<twin> nehalem_sandybridge() {
  const target_table& twin_a = kolvane_NEHALEM;
  const target_table& twin_b = kolvane_SANDYBRIDGE;
  return {
      // Single complex.
      TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(csrot_k) TW(caxpby_k) TW_MAT(c)
      // Double complex.
      TW(zamax_k) TW(zamin_k) TW(izamax_k) TW(izamin_k) TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zdrot_k) TW(zaxpby_k) TW(zgemm_incopy) TW(zgemm_itcopy) TW(zgemm_oncopy)
      TW(zgemm_otcopy) TW(zgemm_beta) TW(zsymm_iutcopy) TW(zsymm_iltcopy) TW(zsymm_outcopy)
      TW(zsymm_oltcopy) TW(zhemm_iutcopy) TW(zhemm_iltcopy) TW(zhemm_outcopy)
      TW(zhemm_oltcopy) TW_TRI8(z, trsm, i) TW_TRI8(z, trsm, o) TW_TRI8(z, trmm, i)
      TW_TRI8(z, trmm, o) TW(zneg_tcopy) TW(zlaswp_ncopy) TW_MAT(z)};
}

// SANDYBRIDGE's complex slots of the HASWELL set built for AVX without fused
// multiply-add: the searches, sums, norms, rotations and axpby, the packing
// copies, beta, SYMM/HEMM and triangular copies, the small-matrix kernels,
// the matrix copies and the negating and row-interchange copies. Single
// complex at the same widths (8 and 2); double complex, whose panels are 1
// and 4 wide, has its outer copies equal to HASWELL's 4-wide inner ones.
std::vector<twin> sandybridge_haswell() {
  const target_table& twin_a = kolvane_SANDYBRIDGE;
  const target_table& twin_b = kolvane_HASWELL;
  return {
      // Single complex.
      TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(csrot_k) TW(caxpby_k) TW(cgemm_incopy) TW(cgemm_itcopy) TW(cgemm_oncopy)
      TW(cgemm_otcopy) TW(cgemm_beta) TW(csymm_iutcopy) TW(csymm_iltcopy) TW(csymm_outcopy)
      TW(csymm_oltcopy) TW(chemm_iutcopy) TW(chemm_iltcopy) TW(chemm_outcopy)
      TW(chemm_oltcopy) TW_TRI8(c, trsm, i) TW_TRI8(c, trsm, o) TW_TRI8(c, trmm, i)
      TW_TRI8(c, trmm, o) TW_SMALL(c) TW_MAT(c) TW(cneg_tcopy) TW(claswp_ncopy)
      // Double complex.
      TW(zamax_k) TW(zamin_k) TW(izamax_k) TW(izamin_k) TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zdrot_k) TW(zaxpby_k) TW2(zgemm_oncopy, zgemm_incopy)
      TW2(zgemm_otcopy, zgemm_itcopy) TW(zgemm_beta) TW2(zsymm_outcopy, zsymm_iutcopy)
      TW2(zsymm_oltcopy, zsymm_iltcopy) TW2(zhemm_outcopy, zhemm_iutcopy)
      TW2(zhemm_oltcopy, zhemm_iltcopy) TW_TRI_OI(trsm) TW_TRI_OI(trmm) TW_SMALL(z)
      TW_MAT(z)};
}

// The single slots that are other sets' code built again, byte for byte
// against those sets' slots: the 128-bit Level 1 of BULLDOZER's (which
// NEHALEM's set shares), NEHALEM's sum, axpby and rank-1 update, PRESCOTT's
// dot and gemv, ZEN's beta, PRESCOTT's width-8 A-side copies, TRSM, TRMM and
// SYMM copies,
// small-matrix and matrix-copy kernels; the B-side copies through the MMX
// registers write PRESCOTT's layout. (The symmetric products, PILEDRIVER's
// code: emulated/kernel_twins_fma4_test.cpp.) Those of one set, twin_b, at
// a time: a row for each pair of tables.
std::vector<twin> barcelona_single(const target_table& twin_b) {
  const target_table& bc = kolvane_BARCELONA;
  on_table on(bc);
  using real_twins::run;
  std::vector<cplx_twins::twin> twins;
#define BC_TW_RUN(slot, other, runner)                                        \
  if (&kolvane_##other == &twin_b)                                            \
    twins.push_back({#slot " / " #other, runner(bc.slot), runner(kolvane_##other.slot)});
#define BC_TW(slot, other) BC_TW_RUN(slot, other, run)
#define BC_NH(slot) BC_TW(slot, NEHALEM)
#define BC_PR(slot) BC_TW(slot, PRESCOTT)
#define BC_GEMV(slot) BC_TW_RUN(slot, PRESCOTT, real_twins::run_gemv)
#define BC_SMALL(x, y) BC_PR(sgemm_small_kernel_##x##y) BC_PR(sgemm_small_kernel_b0_##x##y)
#define BC_TRI(op, l) BC_PR(s##op##_i##l##copy) BC_PR(s##op##_o##l##copy)
#define BC_TRI_ALL(op)                                                        \
  BC_TRI(op, unu) BC_TRI(op, unn) BC_TRI(op, utu) BC_TRI(op, utn)             \
  BC_TRI(op, lnu) BC_TRI(op, lnn) BC_TRI(op, ltu) BC_TRI(op, ltn)
  BC_NH(samax_k) BC_NH(samin_k) BC_NH(smax_k) BC_NH(smin_k) BC_NH(isamax_k)
  BC_NH(isamin_k) BC_NH(ismax_k) BC_NH(ismin_k) BC_NH(snrm2_k) BC_NH(sasum_k)
  BC_NH(ssum_k) BC_NH(scopy_k) BC_NH(sswap_k) BC_NH(srot_k) BC_NH(sscal_k) BC_NH(saxpy_k)
  BC_NH(saxpby_k) BC_PR(sdot_k) BC_NH(sger_k) BC_GEMV(sgemv_n) BC_GEMV(sgemv_t)
  BC_TW(sgemm_beta, ZEN) BC_PR(sgemm_incopy) BC_PR(sgemm_itcopy) BC_PR(sgemm_oncopy)
  BC_PR(sgemm_otcopy) BC_PR(sneg_tcopy) BC_PR(slaswp_ncopy)
  BC_PR(sgemm_small_matrix_permit) BC_SMALL(n, n) BC_SMALL(n, t) BC_SMALL(t, n)
  BC_SMALL(t, t)
  BC_PR(somatcopy_k_cn) BC_PR(somatcopy_k_ct) BC_PR(somatcopy_k_rn) BC_PR(somatcopy_k_rt)
  BC_PR(simatcopy_k_cn) BC_PR(simatcopy_k_ct) BC_PR(simatcopy_k_rn) BC_PR(simatcopy_k_rt)
  BC_PR(sgeadd_k)
  BC_TRI_ALL(trsm) BC_TRI_ALL(trmm) BC_TRI(symm, ut) BC_TRI(symm, lt)
#undef BC_TRI_ALL
#undef BC_TRI
#undef BC_SMALL
#undef BC_GEMV
#undef BC_PR
#undef BC_NH
#undef BC_TW
#undef BC_TW_RUN
  return twins;
}
std::vector<twin> barcelona_nehalem() { return barcelona_single(kolvane_NEHALEM); }
std::vector<twin> barcelona_prescott() { return barcelona_single(kolvane_PRESCOTT); }
std::vector<twin> barcelona_zen() { return barcelona_single(kolvane_ZEN); }

#undef TW_3M
#undef TW_3M_KIND
#undef TW_COPIES_SO
#undef TW_TRI_SO

// The lists compare table a's slots with table b's.
struct twin_pair {
  const char* name;
  std::vector<twin> (*twins)();
  tesmira::target_id a, b;
};
void PrintTo(const twin_pair& p, std::ostream* os) { *os << p.name; }

class SseTwinLists : public ::testing::TestWithParam<twin_pair> {};
INSTANTIATE_TEST_SUITE_P(Tables, SseTwinLists,
                         ::testing::Values(twin_pair{"PRESCOTT_NEHALEM", &prescott_nehalem,
                                                     tesmira::target_PRESCOTT, tesmira::target_NEHALEM},
                                           twin_pair{"PRESCOTT_HASWELL", &prescott_haswell,
                                                     tesmira::target_PRESCOTT, tesmira::target_HASWELL},
                                           twin_pair{"NEHALEM_SANDYBRIDGE", &nehalem_sandybridge,
                                                     tesmira::target_NEHALEM,
                                                     tesmira::target_SANDYBRIDGE},
                                           twin_pair{"SANDYBRIDGE_HASWELL", &sandybridge_haswell,
                                                     tesmira::target_SANDYBRIDGE,
                                                     tesmira::target_HASWELL},
                                           twin_pair{"BARCELONA_NEHALEM_single", &barcelona_nehalem,
                                                     tesmira::target_BARCELONA, tesmira::target_NEHALEM},
                                           twin_pair{"BARCELONA_PRESCOTT_single", &barcelona_prescott,
                                                     tesmira::target_BARCELONA,
                                                     tesmira::target_PRESCOTT},
                                           twin_pair{"BARCELONA_ZEN_single", &barcelona_zen,
                                                     tesmira::target_BARCELONA, tesmira::target_ZEN}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each slot runs on the same data in both tables, over a small table of
// shapes; the outputs agree byte for byte.
TEST_P(SseTwinLists, SlotsGiveTheirTwinsBytes) {
  SKIP_UNLESS_TWINS_RUN(GetParam().a, GetParam().b, GetParam().name);
  const std::vector<twin> twins = GetParam().twins();
  EXPECT_FALSE(twins.empty());
  for (const twin& t : twins) {
    EXPECT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot << " differs from its twin";
  }
}

}  // namespace twin_lists

// ---- sweeps over every slot of a kind ---------------------------------------------

// CORE2's slots that are other sets' code: the single- and double-complex
// sets are PRESCOTT's code built again for CORE2's class but for the
// single-complex dot products and axpy (the set's own,
// unit/core2_cdot_test.cpp) and the double-complex gemv and symmetric and
// Hermitian products (NEHALEM's code): every other complex slot (extension
// slots included) gives the bytes of its set's slot (the single-complex
// GEMM kernels, which expand B on the stack for 256 steps where PRESCOTT's
// expand 128, too: the same values in the same operations;
// unit/kernel_model_test.cpp checks them against the engine's model at the
// depth of the expansion). The single slots that are not the set's own give
// the bytes of the set whose code they are.
namespace core2_sweeps {

// The single- and double-complex slots: their names start with c or z, or
// i and one of those.
bool complex_slot(const char* name) {
  const char p = name[0] == 'i' ? name[1] : name[0];
  return p == 'c' || p == 'z';
}

// The set's own kernels: the dot products and axpy, the GEMM kernels,
// whose B expansion holds 256 steps, and the left double-complex TRSM
// kernels, which sum their solved part in passes of 4 where PRESCOTT's take
// 8 (their model rows are their check).
bool own_kernel(const char* name) {
  for (const char* own : {"cdotu_k", "cdotc_k", "caxpy_k", "caxpyc_k", "cgemm_kernel_n",
                          "cgemm_kernel_l", "cgemm_kernel_r", "cgemm_kernel_b",
                          "ztrsm_kernel_LN", "ztrsm_kernel_LT", "ztrsm_kernel_LR",
                          "ztrsm_kernel_LC"})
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

TEST(SseTwinSweeps, Core2EveryOtherComplexSlotGivesItsSetsBytes) {
  const tesmira::target_table& c2 = kolvane_CORE2;
  const tesmira::target_table& pr = kolvane_PRESCOTT;
  table_runs::twin_pairs pairs;
  int slots = 0;
#define C2_I(name)
#define C2_S(name, T, fam)                                                      \
  if (complex_slot(#name) && !own_kernel(#name)) {                              \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    EXPECT_NE(c2.name, pr.name); /* built for CORE2, not borrowed */            \
    const tesmira::target_table& tw = twin_of(#name, pr);                       \
    if (pairs.runs(tesmira::target_CORE2, table_rows::target_of(&tw))) {        \
      const cplx_twins::bytes a = bytes_on(c2, #name, c2.name);                 \
      EXPECT_FALSE(a.empty());                                                  \
      const cplx_twins::bytes b = bytes_on(reaches_axpy(#name) ? c2 : tw, #name, tw.name); \
      if (std::strstr(#name, "trsm_kernel"))                                    \
        EXPECT_TRUE(same_values<T>(a, b));                                      \
      else                                                                      \
        EXPECT_TRUE(a == b);                                                    \
    }                                                                           \
  }
  TESMIRA_TABLE(C2_I, C2_S)
#undef C2_S
#undef C2_I
  // 188 single-complex and 188 double-complex slots, less the twelve own ones.
  EXPECT_EQ(slots, 2 * 188 - 12);
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// The set whose code each single slot holds; null for the set's own
// kernels (the GEMM, TRMM and TRSM kernels, axpy, the symmetric products:
// their model rows are in kernel_gemm_sse_test.cpp, kernel_tri_sse_test.cpp,
// kernel_l1_sse_single_test.cpp and kernel_l2_sse_test.cpp). The packing copies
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
TEST(SseTwinSweeps, Core2SingleSlotsOfOtherSetsGiveTheirBytes) {
  const tesmira::target_table& c2 = kolvane_CORE2;
  table_runs::twin_pairs pairs;
  int slots = 0;
#define C2_S(name, T, fam)                                                      \
  if (const tesmira::target_table* other = single_twin(#name)) {                \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    EXPECT_NE(c2.name, other->name); /* built for CORE2, not borrowed */        \
    if (pairs.runs(tesmira::target_CORE2, table_rows::target_of(other))) {      \
      const cplx_twins::bytes a = bytes_on(c2, #name, c2.name);                 \
      EXPECT_FALSE(a.empty());                                                  \
      EXPECT_TRUE(a == bytes_on(*other, #name, other->name));                   \
    }                                                                           \
  }
  TT_SLOTS_s(C2_S)
  TT_SLOTS_OPEN_s(C2_S)
#undef C2_S
  EXPECT_GT(slots, 60);
  // The float dot in double under its second name, which no slot holds.
  if (pairs.runs(tesmira::target_CORE2, tesmira::target_PRESCOTT)) {
    const cplx_twins::bytes d = bytes_on(c2, "sdsdot_k", &sdsdot_k_CORE2);
    EXPECT_TRUE(d == bytes_on(kolvane_PRESCOTT, "sdsdot_k", &sdsdot_k_PRESCOTT));
    EXPECT_TRUE(d == bytes_on(c2, "dsdot_k", c2.dsdot_k));
  }
  SKIP_IF_NO_PAIR_RAN(pairs);
}

}  // namespace core2_sweeps

// The BARCELONA complex slots are other sets' code compiled again with
// BARCELONA's flags, or the set's own Level-1 kernels in the same orders
// (the dots, axpys, scal and sums with the AMD prefetch): every single- and
// double-complex slot gives the bytes of that set's slot over its family's
// shapes, PRESCOTT's but for the double-complex gemv and the symmetric and
// Hermitian products over the scaled copy of x (NEHALEM's code, which the
// BULLDOZER family shares). Not here: the TRMM and TRSM micro-kernels, which
// sum in the set's own orders (held to their models in kernel_ctri_test.cpp),
// and the products through the gemv slots in blocks of 16 columns, all six
// of single complex and the reversed-conjugation ones of double complex
// (emulated/kernel_cplx_level2_test.cpp). (The GEMM micro-kernels, whose
// B BARCELONA expands on the stack up to a depth of 224 where PRESCOTT's
// stop at 128, are held to the complex engine's model at depths on both
// sides of those limits in kernel_model_test.cpp.)
namespace barcelona_sweeps {

using i64 = std::int64_t;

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

TEST(SseTwinSweeps, BarcelonaEveryComplexSlotGivesItsSetsBytes) {
  const tesmira::target_table& bc = kolvane_BARCELONA;
  table_runs::twin_pairs pairs;
  for (char p : {'c', 'z'}) {
    int slots = 0;
#define BC_I(name)
#define BC_S(name, T, fam)                                                      \
  if (complex_slot(#name, p) && !own_order(#name)) {                            \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    const tesmira::target_table& tw = twin_of(#name);                           \
    ASSERT_NE(bc.name, tw.name);                                                \
    if (pairs.runs(tesmira::target_BARCELONA, table_rows::target_of(&tw))) {    \
      const cplx_twins::bytes a = bytes_on(bc, #name, bc.name);                 \
      EXPECT_FALSE(a.empty());                                                  \
      EXPECT_TRUE(a == bytes_on(tw, #name, tw.name));                           \
    }                                                                           \
  }
    TESMIRA_TABLE(BC_I, BC_S)
#undef BC_S
#undef BC_I
    // 188 slots of each complex precision, extension slots included, but
    // the sixteen TRMM and TRSM micro-kernels and the products in blocks of
    // 16 (six of single complex, two of double complex).
    EXPECT_EQ(slots, p == 'c' ? 166 : 170) << p;
  }
  SKIP_IF_NO_PAIR_RAN(pairs);
}


// sdsdot_k_BARCELONA, which no slot holds, is dsdot_k's code: the same
// results, products that cancel in single precision included.
TEST(SseTwinSweeps, BarcelonaSdsdotIsDsdotsCode) {
  SKIP_UNLESS_TABLE_RUNS(tesmira::target_BARCELONA, "BARCELONA");
  const tesmira::target_table& bc = kolvane_BARCELONA;
  const float c[3] = {1.0e8f, 1.0f, -1.0e8f}, ones[3] = {1.0f, 1.0f, 1.0f};
  EXPECT_EQ(sdsdot_k_BARCELONA(3, c, 1, ones, 1), 1.0);
  std::vector<float> x(203), y(203);
  dl::rng r(13);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(r.value()), y[i] = float(r.value());
  for (i64 n : {0, 1, 7, 32, 33, 100})
    for (i64 inc : {1, 2})
      EXPECT_TRUE(dl::same(sdsdot_k_BARCELONA(n, x.data(), inc, y.data(), inc),
                       bc.dsdot_k(n, x.data(), inc, y.data(), inc)))
          << "n " << n << " inc " << inc;
}

}  // namespace barcelona_sweeps

// ---- single slots value for value --------------------------------------------------

namespace single_twins {

using i64 = std::int64_t;
using tesmira_test::fbits;
const tesmira::target_table& sb = kolvane_SANDYBRIDGE;
const tesmira::target_table& hw = kolvane_HASWELL;
const tesmira::target_table& zen = kolvane_ZEN;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kCanary = tesmira_test::from_fbits(0x7fa0c0deu);

using namespace nehalem_single_code;

using reduce_pair = std::pair<tesmira::tf_reduce<float>*, tesmira::tf_reduce<float>*>;
using ireduce_pair = std::pair<tesmira::tf_ireduce<float>*, tesmira::tf_ireduce<float>*>;

// Pairs of value and index reductions over the lengths ns, increments 1, 2,
// 0 and -1 and four placements, a NaN and a -0.0 among the values.
void expect_same_reductions(const std::vector<reduce_pair>& reduces,
                            const std::vector<ireduce_pair>& ireduces, std::vector<i64> ns, rng& r) {
  for (i64 n : ns)
    for (i64 inc : {1, 2, 0, -1})
      for (int shift : {0, 1, 2, 3}) {
        std::vector<float> v = randoms(n * (inc < 0 ? -inc : inc) + 8, r);
        if (n > 5) v[shift + 4] = kNaN;
        if (n > 7) v[shift + 6] = -0.0f;
        const float* x = v.data() + shift + (inc < 0 ? (n - 1) * -inc : 0);
        for (std::size_t k = 0; k < reduces.size(); ++k)
          EXPECT_TRUE(same(reduces[k].first(n, x, inc), reduces[k].second(n, x, inc)))
              << "reduction " << k << " n " << n << " inc " << inc;
        for (auto [s, h] : ireduces) EXPECT_EQ(s(n, x, inc), h(n, x, inc)) << "n " << n;
      }
}

// Two betas over the shapes, beta zero of both signs, a value and NaN, a
// NaN in C.
void expect_same_beta(tesmira::tf_beta<float>* a, tesmira::tf_beta<float>* b,
                      std::vector<std::pair<i64, i64>> shapes, rng& r) {
  for (auto [m, n] : shapes)
    for (float beta : {0.0f, -0.0f, 2.5f, kNaN}) {
      std::vector<float> c1 = randoms((m + 2) * n + 1, r);
      if (c1.size() > 1) c1[1] = kNaN;
      std::vector<float> c2 = c1;
      a(m, n, 0, beta, nullptr, 0, nullptr, 0, c1.data(), m + 2);
      b(m, n, 0, beta, nullptr, 0, nullptr, 0, c2.data(), m + 2);
      EXPECT_TRUE(same_vec(c1, c2)) << "sgemm_beta " << beta;
    }
}

// The table of a row, by its name.
int target_of(const single_code& c) { return table_rows::target_named(c.name); }

class SseNehalemSingleCode : public ::testing::TestWithParam<single_code> {};
INSTANTIATE_TEST_SUITE_P(Tables, SseNehalemSingleCode, ::testing::ValuesIn(tables()), row_name);

// The slots that are other sets' code give their bits: the fourteen Level-1
// kernels of the SANDYBRIDGE set and its plain sum (on a table with searches
// of its own the norm, the sums, copy, swap, rotation and scal); ZEN's beta; HASWELL's
// small-matrix, matrix-copy and direct-product kernels, and its width-8
// inner copies (the outer ones here).
TEST_P(SseNehalemSingleCode, SlotsOfOtherSetsGiveTheirBits) {
  const tesmira::target_table& nh = *GetParam().table;
  const int self = target_of(GetParam());
  const std::string name = GetParam().name;
  table_runs::twin_pairs pairs;
  rng r(6);
  if (pairs.runs(self, tesmira::target_SANDYBRIDGE)) {
    SCOPED_TRACE(name + " and SANDYBRIDGE");
    std::vector<reduce_pair> reduces = {
        {nh.samax_k, sb.samax_k}, {nh.samin_k, sb.samin_k}, {nh.smax_k, sb.smax_k},
        {nh.smin_k, sb.smin_k},   {nh.snrm2_k, sb.snrm2_k}, {nh.sasum_k, sb.sasum_k},
        {nh.ssum_k, sb.ssum_k}};
    std::vector<ireduce_pair> ireduces = {{nh.isamax_k, sb.isamax_k}, {nh.isamin_k, sb.isamin_k},
                                          {nh.ismax_k, sb.ismax_k},   {nh.ismin_k, sb.ismin_k}};
    // The first four reductions are searches.
    if (GetParam().own_l1) reduces.erase(reduces.begin(), reduces.begin() + 4), ireduces.clear();
    expect_same_reductions(reduces, ireduces, {0, 1, 3, 8, 9, 37, 100, 300}, r);
    for (i64 n : {0, 1, 7, 33, 70})
      for (auto [incx, incy] : {std::pair<i64, i64>{1, 1}, {2, 3}, {3, 1}}) {
        const i64 ax = incx < 0 ? -incx : incx, ay = incy < 0 ? -incy : incy;
        const std::vector<float> x = randoms(n * ax + 2, r), y = randoms(n * ay + 2, r);
        auto both = [&](auto&& call) {
          std::vector<float> x1 = x, y1 = y, x2 = x, y2 = y;
          call(nh, x1, y1);
          call(sb, x2, y2);
          return same_vec(x1, x2) && same_vec(y1, y2);
        };
        EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>& yy) {
          t.scopy_k(n, xx.data(), incx, yy.data(), incy);
        })) << "scopy " << n;
        EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>& yy) {
          t.sswap_k(n, 0, 0, 0.0f, xx.data(), incx, yy.data(), incy, nullptr, 0, nullptr);
        })) << "sswap " << n;
        EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>& yy) {
          t.srot_k(n, xx.data(), incx, yy.data(), incy, 0.8125f, -0.59375f);
        })) << "srot " << n;
        for (float a : {1.375f, 0.0f, kNaN})
          for (i64 flag : {0, 1})
            EXPECT_TRUE(both([&](const tesmira::target_table& t, std::vector<float>& xx, std::vector<float>&) {
              t.sscal_k(n, 0, 0, a, xx.data(), incx, nullptr, 0, nullptr, flag, nullptr);
            })) << "sscal " << n << " alpha " << a << " flag " << flag;
      }
  }
  if (pairs.runs(self, tesmira::target_ZEN)) {
    SCOPED_TRACE(name + " and ZEN");
    expect_same_beta(nh.sgemm_beta, zen.sgemm_beta, {{7, 3}, {16, 5}, {9, 1}, {0, 2}}, r);
  }
  if (pairs.runs(self, tesmira::target_HASWELL)) {
    SCOPED_TRACE(name + " and HASWELL");
    for (auto [m, n, k] : {std::tuple<i64, i64, i64>{70, 80, 64}, {100, 100, 100}, {128, 127, 129},
                           {200, 200, 200}, {1, 1, 1}})
      EXPECT_EQ(nh.sgemm_direct_performant(m, n, k), hw.sgemm_direct_performant(m, n, k));
    nh.sgemm_direct(3, 3, 3, nullptr, 3, nullptr, 3, nullptr, 3);  // reads and writes nothing
    using gcopy = tesmira::tf_gcopy<float>;
    const bool inner8 = GetParam().inner == 8;
    const std::pair<gcopy*, gcopy*> gcopies[] = {
        {inner8 ? nh.sgemm_incopy : nh.sgemm_oncopy, hw.sgemm_incopy},
        {inner8 ? nh.sgemm_itcopy : nh.sgemm_otcopy, hw.sgemm_itcopy}};
    const std::vector<float> a = randoms(70 * 64, r);
    for (auto [k, w] : {std::pair<i64, i64>{5, 7}, {16, 8}, {3, 29}, {0, 3}})
      for (auto [s, h] : gcopies) {
        std::vector<float> b1(k * w + 8, kCanary), b2 = b1;
        s(k, w, a.data(), 70, b1.data());
        h(k, w, a.data(), 70, b2.data());
        EXPECT_TRUE(same_vec(b1, b2)) << "outer copy " << k << "x" << w;
      }
  }
  SKIP_IF_NO_PAIR_RAN(pairs);
}

// The row-major transposing copy of these sets: every element multiplied,
// a zero alpha included (NaN and infinity give NaN, negatives -0.0).
int always_scaled_rt(i64 rows, i64 cols, float alpha, const float* a, i64 lda, float* b,
                     i64 ldb) {
  for (i64 i = 0; i < rows; ++i)
    for (i64 j = 0; j < cols; ++j) b[j * ldb + i] = alpha * a[i * lda + j];
  return 0;
}

// HASWELL's small-matrix kernels and permit, and its matrix copies, give
// their bits here, but for the row-major transposing copy, which multiplies
// every element where HASWELL's clears B for a zero alpha.
TEST_P(SseNehalemSingleCode, SmallAndMatrixCopySlotsGiveHaswellBits) {
  SKIP_UNLESS_TWINS_RUN(target_of(GetParam()), tesmira::target_HASWELL,
                        GetParam().name + std::string(" and HASWELL"));
  const tesmira::target_table& nh = *GetParam().table;
  rng r(9);
  const i64 shapes[][3] = {{1, 1, 1}, {3, 5, 4}, {7, 2, 9}, {16, 8, 3}, {0, 3, 2}};
#define NH_SMALL(x)                                                                    \
  {nh.sgemm_small_kernel_##x, hw.sgemm_small_kernel_##x,                              \
   nh.sgemm_small_kernel_b0_##x, hw.sgemm_small_kernel_b0_##x, #x}
  const struct {
    tesmira::tf_small<float>*nb, *hb;
    tesmira::tf_small_b0<float>*n0, *h0;
    const char* name;
  } smalls[] = {NH_SMALL(nn), NH_SMALL(nt), NH_SMALL(tn), NH_SMALL(tt)};
#undef NH_SMALL
  for (auto& k : smalls)
    for (auto& sh : shapes) {
      const i64 m = sh[0], n = sh[1], d = sh[2], ld = std::max({m, n, d}) + 1;
      const std::vector<float> a = randoms(ld * ld, r), b = randoms(ld * ld, r);
      std::vector<float> c1 = randoms(ld * n + 1, r), c2 = c1, z1(ld * n + 1, kCanary), z2 = z1;
      k.nb(m, n, d, a.data(), ld, 1.5f, b.data(), ld, -0.5f, c1.data(), ld);
      k.hb(m, n, d, a.data(), ld, 1.5f, b.data(), ld, -0.5f, c2.data(), ld);
      k.n0(m, n, d, a.data(), ld, 1.5f, b.data(), ld, z1.data(), ld);
      k.h0(m, n, d, a.data(), ld, 1.5f, b.data(), ld, z2.data(), ld);
      EXPECT_TRUE(same_vec(c1, c2) && same_vec(z1, z2)) << k.name << " " << m << "x" << n << "x" << d;
      EXPECT_EQ(nh.sgemm_small_matrix_permit(0, 1, m, n, d, 1.5f, -0.5f),
                hw.sgemm_small_matrix_permit(0, 1, m, n, d, 1.5f, -0.5f));
    }
  const std::pair<tesmira::tf_omatcopy<float>*, tesmira::tf_omatcopy<float>*> omats[] = {
      {nh.somatcopy_k_cn, hw.somatcopy_k_cn}, {nh.somatcopy_k_ct, hw.somatcopy_k_ct},
      {nh.somatcopy_k_rn, hw.somatcopy_k_rn}, {nh.somatcopy_k_rt, always_scaled_rt}};
  const std::pair<tesmira::tf_imatcopy<float>*, tesmira::tf_imatcopy<float>*> imats[] = {
      {nh.simatcopy_k_cn, hw.simatcopy_k_cn}, {nh.simatcopy_k_ct, hw.simatcopy_k_ct},
      {nh.simatcopy_k_rn, hw.simatcopy_k_rn}, {nh.simatcopy_k_rt, hw.simatcopy_k_rt}};
  for (auto [rows, cols] : {std::pair<i64, i64>{1, 1}, {7, 7}, {16, 16}, {5, 9}})
    for (float alpha : {0.0f, 1.0f, -1.75f}) {
      const i64 ld = std::max(rows, cols) + 2;
      const std::vector<float> a = randoms(ld * ld, r);
      for (auto [f, g] : omats) {
        std::vector<float> b1(ld * ld + 4, kCanary), b2 = b1;
        f(rows, cols, alpha, a.data(), ld, b1.data(), ld);
        g(rows, cols, alpha, a.data(), ld, b2.data(), ld);
        EXPECT_TRUE(same_vec(b1, b2)) << "omatcopy " << rows << "x" << cols;
      }
      if (rows != cols) continue;
      for (auto [f, g] : imats) {
        std::vector<float> a1 = a, a2 = a;
        f(rows, cols, alpha, a1.data(), ld);
        g(rows, cols, alpha, a2.data(), ld);
        EXPECT_TRUE(same_vec(a1, a2)) << "imatcopy " << rows << "x" << cols;
      }
    }
}

// The slots that are other sets' code give their bits: the searches and the
// norm HASWELL's, the sum of absolute values ZEN's, the beta ZEN's, the
// outer copies (width 4) HASWELL's.
TEST(SseSingleTwins, SandybridgeSlotsOfOtherSetsGiveTheirBits) {
  table_runs::twin_pairs pairs;
  rng r(6);
  if (pairs.runs(tesmira::target_SANDYBRIDGE, tesmira::target_ZEN)) {
    SCOPED_TRACE("SANDYBRIDGE and ZEN");
    expect_same_reductions({{sb.sasum_k, zen.sasum_k}}, {}, {0, 1, 3, 8, 9, 37, 100}, r);
    expect_same_beta(sb.sgemm_beta, zen.sgemm_beta, {{7, 3}, {16, 5}, {0, 2}}, r);
  }
  if (pairs.runs(tesmira::target_SANDYBRIDGE, tesmira::target_HASWELL)) {
    SCOPED_TRACE("SANDYBRIDGE and HASWELL");
    expect_same_reductions({{sb.samax_k, hw.samax_k}, {sb.samin_k, hw.samin_k}, {sb.smax_k, hw.smax_k},
                            {sb.smin_k, hw.smin_k}, {sb.snrm2_k, hw.snrm2_k}},
                           {{sb.isamax_k, hw.isamax_k}, {sb.isamin_k, hw.isamin_k},
                            {sb.ismax_k, hw.ismax_k}, {sb.ismin_k, hw.ismin_k}},
                           {0, 1, 3, 8, 9, 37, 100}, r);
    using gcopy = tesmira::tf_gcopy<float>;
    using tcopy = tesmira::tf_trsm_copy<float>;
    using pcopy = tesmira::tf_pcopy<float>;
    const std::pair<gcopy*, gcopy*> gcopies[] = {{sb.sgemm_oncopy, hw.sgemm_oncopy},
                                                 {sb.sgemm_otcopy, hw.sgemm_otcopy}};
    const std::vector<float> a = randoms(70 * 64, r);
    for (auto [k, w] : {std::pair<i64, i64>{5, 7}, {16, 4}, {3, 13}, {0, 3}}) {
      for (auto [s, h] : gcopies) {
        std::vector<float> b1(k * w + 8, kCanary), b2 = b1;
        s(k, w, a.data(), 70, b1.data());
        h(k, w, a.data(), 70, b2.data());
        EXPECT_TRUE(same_vec(b1, b2)) << "gemm copy " << k << "x" << w;
      }
#define SB_O(op) {sb.strsm_##op, hw.strsm_##op}
      const std::pair<tcopy*, tcopy*> tcopies[] = {
          SB_O(ounucopy), SB_O(ounncopy), SB_O(outucopy), SB_O(outncopy),
          SB_O(olnucopy), SB_O(olnncopy), SB_O(oltucopy), SB_O(oltncopy)};
#undef SB_O
      for (auto [s, h] : tcopies)
        for (i64 off : {0, 4, 8}) {
          std::vector<float> b1((k + off) * w + 8, kCanary), b2 = b1;
          s(k + off, w, a.data(), 70, off, b1.data());
          h(k + off, w, a.data(), 70, off, b2.data());
          EXPECT_TRUE(same_vec(b1, b2)) << "trsm copy " << k << "x" << w << " offset " << off;
        }
#define SB_O(op) {sb.strmm_##op, hw.strmm_##op}
      const std::pair<pcopy*, pcopy*> pcopies[] = {
          SB_O(ounucopy), SB_O(ounncopy), SB_O(outucopy), SB_O(outncopy),
          SB_O(olnucopy), SB_O(olnncopy), SB_O(oltucopy), SB_O(oltncopy),
          {sb.ssymm_outcopy, hw.ssymm_outcopy}, {sb.ssymm_oltcopy, hw.ssymm_oltcopy}};
#undef SB_O
      for (auto [s, h] : pcopies)
        for (auto [p1, p2] : {std::pair<i64, i64>{0, 0}, {8, 0}, {0, 8}, {20, 24}}) {
          std::vector<float> b1(k * w + 8, kCanary), b2 = b1;
          s(k, w, a.data(), 70, p1, p2, b1.data());
          h(k, w, a.data(), 70, p1, p2, b2.data());
          EXPECT_TRUE(same_vec(b1, b2)) << "pcopy " << k << "x" << w << " at " << p1 << "," << p2;
        }
    }
  }
  SKIP_IF_NO_PAIR_RAN(pairs);
}

}  // namespace single_twins

}  // namespace
