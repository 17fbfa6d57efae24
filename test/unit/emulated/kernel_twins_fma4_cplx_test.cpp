// The complex slots of the BULLDOZER and PILEDRIVER tables that hold
// another set's code give that set's bits for the same input (the byte
// runners of unit/cplx_twin_runners.h): BULLDOZER's slots that are the
// HASWELL set's code (the searches, sums, norms, rotations and axpby, the
// outer packing copies at width 2, which the double-complex inner copies
// equal, beta, the small-matrix kernels, the matrix copies and the
// row-interchange copy); every PILEDRIVER single- and double-complex slot,
// which hold BULLDOZER's code built again for the class (axpy and dot on
// the FMA3 backends, which round each operation as FMA4 does; the 3M
// products on both without fused forms), each run with `kolvane` at its
// own table. STEAMROLLER's and EXCAVATOR's:
// kernel_twins_steamroller_cplx_test.cpp and kernel_twins_excavator_test.cpp.
// Each test runs where this build runs both tables it compares
// (table_runs::twins_run_here).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/cplx_twin_runners.h"
#include "unit/emulated/fma4_table.h"

namespace {

using namespace cplx_twins;
using fma4_test::installed;

const tesmira::target_table& pd() { return kolvane_PILEDRIVER; }

const tesmira::target_table& twin_a = kolvane_BULLDOZER;
const tesmira::target_table& twin_b = kolvane_HASWELL;

// The double-complex inner copies (width 2) against HASWELL's outer ones.
#define TW_TRI_IO(k)                                                                        \
  TW2(z##k##_iunucopy, z##k##_ounucopy) TW2(z##k##_iunncopy, z##k##_ounncopy)               \
  TW2(z##k##_iutucopy, z##k##_outucopy) TW2(z##k##_iutncopy, z##k##_outncopy)               \
  TW2(z##k##_ilnucopy, z##k##_olnucopy) TW2(z##k##_ilnncopy, z##k##_olnncopy)               \
  TW2(z##k##_iltucopy, z##k##_oltucopy) TW2(z##k##_iltncopy, z##k##_oltncopy)

TEST(BulldozerComplexTwins, SlotsOfTheHaswellSetGiveItsBits) {
  SKIP_UNLESS_TWINS_RUN(tesmira::target_BULLDOZER, tesmira::target_HASWELL,
                        "BULLDOZER and HASWELL");
  installed on(kolvane_BULLDOZER);
  const twin twins[] = {
      // Single complex.
      TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(casum_k) TW(csum_k)
      TW(csrot_k) TW(caxpby_k) TW(cgemm_oncopy) TW(cgemm_otcopy) TW(cgemm_beta)
      TW(csymm_outcopy) TW(csymm_oltcopy) TW(chemm_outcopy) TW(chemm_oltcopy)
      TW_TRI8(c, trsm, o) TW_TRI8(c, trmm, o) TW_SMALL(c) TW_MAT(c) TW(claswp_ncopy)
      // Double complex.
      TW(zamax_k) TW(zamin_k) TW(izamax_k) TW(izamin_k) TW(znrm2_k) TW(zasum_k) TW(zsum_k)
      TW(zdrot_k) TW(zaxpby_k) TW(zgemm_oncopy) TW(zgemm_otcopy) TW(zgemm_beta)
      TW2(zgemm_incopy, zgemm_oncopy) TW2(zgemm_itcopy, zgemm_otcopy)
      TW(zsymm_outcopy) TW(zsymm_oltcopy) TW(zhemm_outcopy) TW(zhemm_oltcopy)
      TW2(zsymm_iutcopy, zsymm_outcopy) TW2(zsymm_iltcopy, zsymm_oltcopy)
      TW2(zhemm_iutcopy, zhemm_outcopy) TW2(zhemm_iltcopy, zhemm_oltcopy)
      TW_TRI8(z, trsm, o) TW_TRI8(z, trmm, o) TW_TRI_IO(trsm) TW_TRI_IO(trmm) TW_SMALL(z)
      TW_MAT(z) TW(zlaswp_ncopy)};
  for (const twin& t : twins) {
    ASSERT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot << " differs from HASWELL's";
  }
}
#undef TW_TRI_IO
#undef TW
#undef TW2
#undef TW_SMALL_PAIR
#undef TW_SMALL_ROW
#undef TW_SMALL
#undef TW_MAT
#undef TW_TRI8
#undef TW_TRI_OI

// Runners of the families the shared ones leave out or run narrowly (the
// axpy and scal forms of cl1 with a non-zero alpha), named by family so
// that slots of one function type (gemv and the rank-1 updates) take their
// own.
struct by_family {
#define PD_SHARED(fam) \
  template <class F> static bytes fam(F* f) { return run(f); }
  PD_SHARED(reduce) PD_SHARED(ireduce) PD_SHARED(copy) PD_SHARED(rot) PD_SHARED(gcopy)
  PD_SHARED(cbeta) PD_SHARED(trsm_copy) PD_SHARED(pcopy) PD_SHARED(csmall) PD_SHARED(csmall_b0)
  PD_SHARED(comatcopy) PD_SHARED(cimatcopy) PD_SHARED(laswp) PD_SHARED(cpermit)
  PD_SHARED(cgemm_kernel) PD_SHARED(ctri_kernel) PD_SHARED(gcopy3m) PD_SHARED(pcopy3m)
  PD_SHARED(caxpby)
#undef PD_SHARED

  template <class T> static bytes cdot(tesmira::tf_cdot<T>* f) {
    bytes out;
    for (i64 n : {1, 15, 16, 17, 100, 301})
      for (i64 inc : {1, 2}) {
        const auto x = randoms<T>(2 * n * inc, 52), y = randoms<T>(2 * n * inc, 53);
        const auto r = f(n, x.data(), inc, y.data(), inc);
        append(out, &r, 1);
      }
    return out;
  }
  template <class T> static bytes cl1(tesmira::tf_cl1<T>* f) {
    bytes out;
    const T alphas[][2] = {{T(0.75), T(-1.25)}, {0, T(1.5)}, {0, 0}};
    for (const auto& al : alphas)
      for (i64 n : {1, 7, 33, 301})
        for (i64 inc : {1, 2}) {
          auto x = randoms<T>(2 * n * inc, 54), y = randoms<T>(2 * n * inc, 55);
          f(n, 0, 0, al[0], al[1], x.data(), inc, y.data(), inc, nullptr, 0, nullptr);
          append(out, x.data(), i64(x.size()));
          append(out, y.data(), i64(y.size()));
        }
    return out;
  }
  template <class T> static bytes cgemv(tesmira::tf_cgemv<T>* f) {
    bytes out;
    for (auto [m, n] : {std::pair<i64, i64>{3, 5}, {16, 8}, {37, 13}, {2100, 3}})
      for (i64 inc : {1, 2}) {
        const i64 lda = m + 3, len = m > n ? m : n;
        const auto a = randoms<T>(2 * lda * n, 56), x = randoms<T>(2 * len * inc, 57);
        auto y = randoms<T>(2 * len * inc, 58);
        std::vector<T> buffer(4 * 4096 + 64);
        f(m, n, 0, T(0.75), T(-1.25), a.data(), lda, x.data(), inc, y.data(), inc, buffer.data());
        append(out, y.data(), i64(y.size()));
      }
    return out;
  }
  template <class T> static bytes cger(tesmira::tf_cger<T>* f) {
    bytes out;
    for (auto [m, n] : {std::pair<i64, i64>{13, 5}, {1, 1}, {40, 3}})
      for (i64 inc : {1, 2}) {
        const auto x = randoms<T>(2 * m * inc, 59), y = randoms<T>(2 * n * inc, 60);
        auto a = randoms<T>(2 * (m + 2) * n, 61);
        std::vector<T> buffer(2 * m + 16);
        f(m, n, 0, T(-0.75), T(0.5), x.data(), inc, y.data(), inc, a.data(), m + 2, buffer.data());
        append(out, a.data(), i64(a.size()));
      }
    return out;
  }
  template <class T> static bytes csymv(tesmira::tf_csymv<T>* f) {
    bytes out;
    for (i64 m : {1, 5, 8, 13, 30})
      for (i64 inc : {1, 2}) {
        const auto a = randoms<T>(2 * (m + 1) * m, 62), x = randoms<T>(2 * m * inc, 63);
        auto y = randoms<T>(2 * m * inc, 64);
        std::vector<T> buffer(16 * m + 4 * 64 + 8192);
        f(m, m, T(0.75), T(-1.25), a.data(), m + 1, x.data(), inc, y.data(), inc, buffer.data());
        append(out, y.data(), i64(y.size()));
      }
    return out;
  }
  template <class T> static bytes cgeadd(tesmira::tf_cgeadd<T>* f) {
    bytes out;
    const T ab[][4] = {{T(0.5), T(1), T(-1.5), T(0.25)}, {0, 0, T(2), 0}, {T(1), 0, 0, 0}};
    for (const auto& s : ab) {
      const auto a = randoms<T>(2 * 10 * 6, 65);
      auto c = randoms<T>(2 * 10 * 6, 66);
      f(9, 6, s[0], s[1], a.data(), 10, s[2], s[3], c.data(), 10);
      append(out, c.data(), i64(c.size()));
    }
    return out;
  }
};

template <class Run> bytes on(const tesmira::target_table& t, Run r) {
  installed i(t);
  return r();
}

TEST(PiledriverComplexTwins, EverySlotGivesBulldozersBits) {
  SKIP_UNLESS_TWINS_RUN(tesmira::target_PILEDRIVER, tesmira::target_BULLDOZER,
                        "PILEDRIVER and BULLDOZER");
#define PD_CTWIN(name, T, fam)                                                       \
  twin{#name, on(pd(), [] { return by_family::fam(pd().name); }),                    \
       on(kolvane_BULLDOZER, [] { return by_family::fam(kolvane_BULLDOZER.name); })},
  const twin twins[] = {TT_SLOTS_c(PD_CTWIN) TT_SLOTS_z(PD_CTWIN)};
#undef PD_CTWIN
  for (const twin& t : twins) {
    EXPECT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot;
  }
}

}  // namespace
