// The kernels of the SSE sets on a processor with the AVX register state:
// entered with the upper halves of ymm0-15 in use (left so by the caller's
// own 256-bit code), they return with them free. In that state every
// legacy-SSE instruction merges into the whole register, and the SSE
// kernels run several times slower (runtime/vector_state.h).
#include <gtest/gtest.h>
#include <cpuid.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/target_table.h"
#include "runtime/target_table_list.h"
#include "support/table_runs.h"

namespace {

// Why the upper halves' state cannot be read here, or "" where it can: the
// test needs the AVX state (CPUID AVX and OSXSAVE, the OS saving the SSE
// and AVX components) and XINUSE, which XGETBV gives with ECX=1 only where
// CPUID.(EAX=0DH,ECX=1):EAX bit 2 says so (not on Sandy Bridge, which has
// AVX).
std::string in_use_unreadable() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27)) || !(c & (1u << 28)))
    return "no AVX (or no OSXSAVE) on this processor";
  unsigned lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 6) != 6) return "the OS does not save the AVX state";
  __cpuid_count(0xd, 1, a, b, c, d);
  if (!((a >> 2) & 1))
    return "no XGETBV with ECX=1 on this processor: the upper halves' in-use bit cannot be read";
  return "";
}
// Bit 2 of XINUSE: the upper halves of ymm0-15.
bool upper_in_use() {
  unsigned lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo >> 2) & 1;
}
// A 256-bit write as the caller's own code leaves it: no VZEROUPPER after
// it (written out, since a function compiled with AVX ends with one). An
// AVX instruction (the test checks for AVX, not AVX2): 1.0f in every lane.
__attribute__((noinline)) void use_upper() {
  static const float one = 1.0f;
  __asm__ volatile("vbroadcastss %0, %%ymm1" : : "m"(one) : "xmm1");
}

template <class T, class K>
void expect_free_after(const char* name, K kernel) {
  const std::int64_t m = 16, n = 8, k = 12;
  std::vector<T> pa(m * k, T(1)), pb(k * n, T(2)), c(m * n, T(0));
  use_upper();
  ASSERT_TRUE(upper_in_use()) << name;
  kernel(m, n, k, T(1), pa.data(), pb.data(), c.data(), m);
  EXPECT_FALSE(upper_in_use()) << name;
  EXPECT_EQ(c[0], T(2 * k)) << name;
}

const struct {
  const char* name;
  int id;
  const tesmira::target_table* t;
} kSets[] = {{"PRESCOTT", tesmira::target_PRESCOTT, &kolvane_PRESCOTT},
             {"CORE2", tesmira::target_CORE2, &kolvane_CORE2},
             {"BARCELONA", tesmira::target_BARCELONA, &kolvane_BARCELONA},
             {"NEHALEM", tesmira::target_NEHALEM, &kolvane_NEHALEM}};

TEST(SseUpperState, GemmKernelsReturnWithTheUpperHalvesFree) {
  if (const std::string why = in_use_unreadable(); !why.empty()) GTEST_SKIP() << why;
  int ran = 0;
  for (const auto& s : kSets) {
    if (!table_runs::rows_run_here(s.id)) continue;
    ++ran;
    expect_free_after<double>(s.name, s.t->dgemm_kernel);
    expect_free_after<float>(s.name, s.t->sgemm_kernel);
  }
  SKIP_IF_NONE_RAN(ran);
}

// A call with every argument zero or null: no work, and nothing touched.
template <class R, class... A>
void call_empty(R (*f)(A...)) {
  f(A{}...);
}

// Every kernel slot of the four sets clears the mark on entry, whichever
// kernel a call reaches first (the mark slows Level-1 and Level-2 kernels,
// the complex GEMM and the TRSM kernels as much as the real GEMM): each
// bound slot, called on an empty problem with the mark set, returns with it
// free. The table's set-up slot is not a kernel.
TEST(SseUpperState, EveryKernelSlotReturnsWithTheUpperHalvesFree) {
  if (const std::string why = in_use_unreadable(); !why.empty()) GTEST_SKIP() << why;
  int ran = 0;
  for (const auto& s : kSets) {
    if (!table_runs::rows_run_here(s.id)) continue;
    ++ran;
    int called = 0;
    std::string kept;
#define SWEEP_I(name)
#define SWEEP_S(name, T, fam)                                             \
    if (tesmira::slot_bound(s.id, tesmira::slot_##name) && #fam != std::string("init")) { \
      use_upper();                                                        \
      call_empty(s.t->name);                                              \
      ++called;                                                           \
      if (upper_in_use()) kept += " " #name;                              \
    }
    TESMIRA_TABLE(SWEEP_I, SWEEP_S)
#undef SWEEP_I
#undef SWEEP_S
    EXPECT_GT(called, 400) << s.name;
    EXPECT_EQ(kept, "") << s.name << ": slots that left the mark set";
  }
  SKIP_IF_NONE_RAN(ran);
}

}  // namespace
