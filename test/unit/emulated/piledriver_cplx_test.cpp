// The PILEDRIVER complex kernels: the 3M products of both precisions (this
// set's own, every product rounded before its sum) against the model of
// their order, bit for bit; every other single- and double-complex slot
// holds BULLDOZER's code built again for the class (axpy and dot on the
// FMA3 backends, which round each operation as FMA4 does), and gives the
// BULLDOZER slot's bytes for the same input, each run with `kolvane` at its
// own table. The kernels use FMA4: the tests run where the processor has
// FMA4, and on the emulation build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "unit/emulated/bulldozer_support.h"
#include "unit/emulated/cplx_kernel_checks.h"

namespace {

using namespace cplx_twins;
using bd_test::installed;

const tesmira::target_table& pd() { return kolvane_PILEDRIVER; }

TEST(PiledriverComplex, EveryComplexSlotHoldsAKernel) {
#define PD_BOUND(name, T, fam) \
  EXPECT_TRUE(tesmira::slot_bound(tesmira::target_PILEDRIVER, tesmira::slot_##name)) << #name;
  TT_SLOTS_c(PD_BOUND) TT_SLOTS_z(PD_BOUND)
#undef PD_BOUND
}

TEST(PiledriverComplex, Gemm3mKernelsRoundEveryProduct) {
  SKIP_WITHOUT_FMA4_TABLE();
  cplx_checks::check_3m<float>(pd().cgemm3m_kernel, 8, 4, false);
  cplx_checks::check_3m<double>(pd().zgemm3m_kernel, 4, 4, false);
}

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

TEST(PiledriverComplexTwins, EverySlotButThe3mKernelsGivesBulldozersBits) {
  SKIP_WITHOUT_FMA4_TABLE();
#define PD_CTWIN(name, T, fam)                                                       \
  twin{#name, on(pd(), [] { return by_family::fam(pd().name); }),                    \
       on(kolvane_BULLDOZER, [] { return by_family::fam(kolvane_BULLDOZER.name); })},
  const twin twins[] = {TT_SLOTS_c(PD_CTWIN) TT_SLOTS_z(PD_CTWIN)};
#undef PD_CTWIN
  for (const twin& t : twins) {
    const std::string slot = t.slot;
    if (slot == "cgemm3m_kernel" || slot == "zgemm3m_kernel") continue;
    EXPECT_FALSE(t.a.empty()) << t.slot;
    EXPECT_TRUE(t.a == t.b) << t.slot;
  }
}

}  // namespace
