// The depth loop of the 16 x 12 double GEMM tile on AVX-512 registers,
// written out in assembly: the 24 sums stay in zmm0-zmm23 (column j's rows
// 0-7 in zmm(2j), rows 8-15 in zmm(2j+1)) for the whole loop, A's two
// vectors of a step in zmm24-25 and the broadcast B values in zmm26-29.
// The compiler's own allocation of the same loop kept two sums on the stack
// and moved others between registers every pass (about a tenth of the
// multiply-add slots). Each step is what the vector code does: per column
// j, sum(j, r) := fma(a(r), b(j), sum(j, r)), the steps in increasing order.
#pragma once
#include <immintrin.h>

#include <cstdint>

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {
namespace gemm_engine {
namespace dgemm_16x12_asm {

// The B value of column J at step S of a group of four: panel J / 2 (b0,
// b0 + s, b0 + 2s, b3, b3 + s, b3 + 2s), column J % 2.
#define TK_B_ADDR_0(off) #off "(%[b0])"
#define TK_B_ADDR_1(off) #off "(%[b0],%[s],1)"
#define TK_B_ADDR_2(off) #off "(%[b0],%[s],2)"
#define TK_B_ADDR_3(off) #off "(%%r11)"
#define TK_B_ADDR_4(off) #off "(%%r11,%[s],1)"
#define TK_B_ADDR_5(off) #off "(%%r11,%[s],2)"
#define TK_COL(p, c, off, t, s0, s1)                                      \
  "vbroadcastsd " TK_B_ADDR_##p(off) ", %%zmm" #t "\n\t"                  \
  "vfmadd231pd %%zmm" #t ", %%zmm24, %%zmm" #s0 "\n\t"                    \
  "vfmadd231pd %%zmm" #t ", %%zmm25, %%zmm" #s1 "\n\t"
// Step S: A at 128 S bytes, B at 16 S (+8 for the second column of a panel).
#define TK_STEP(a0, a1, b0, b1)                                           \
  "vmovupd " #a0 "(%[a]), %%zmm24\n\t"                                    \
  "vmovupd " #a1 "(%[a]), %%zmm25\n\t"                                    \
  TK_COL(0, 0, b0, 26, 0, 1) TK_COL(0, 1, b1, 27, 2, 3)                   \
  TK_COL(1, 0, b0, 28, 4, 5) TK_COL(1, 1, b1, 29, 6, 7)                   \
  TK_COL(2, 0, b0, 26, 8, 9) TK_COL(2, 1, b1, 27, 10, 11)                 \
  TK_COL(3, 0, b0, 28, 12, 13) TK_COL(3, 1, b1, 29, 14, 15)               \
  TK_COL(4, 0, b0, 26, 16, 17) TK_COL(4, 1, b1, 27, 18, 19)               \
  TK_COL(5, 0, b0, 28, 20, 21) TK_COL(5, 1, b1, 29, 22, 23)

#define TK_GROUP                                                           \
  "cmp %[end], %[at]\n\t"                                                  \
  "jae 9f\n\t"                                                             \
  "prefetcht1 (%[at])\n\t"                                                 \
  "add $64, %[at]\n\t"                                                     \
  "9:\n\t" TK_STEP(0, 64, 0, 8) TK_STEP(128, 192, 16, 24)                  \
      TK_STEP(256, 320, 32, 40) TK_STEP(384, 448, 48, 56)                   \
  "add $512, %[a]\n\t"                                                     \
  "add $64, %[b0]\n\t"                                                     \
  "add $64, %%r11\n\t"
#define TK_ZERO2(x, y) "vpxord %%zmm" #x ", %%zmm" #x ", %%zmm" #x "\n\tvmovapd %%zmm" #x ", %%zmm" #y "\n\t"
#define TK_PUT(x, y)                                                       \
  "vfmadd213pd (%%r10), %%zmm24, %%zmm" #x "\n\t"                          \
  "vfmadd213pd 64(%%r10), %%zmm24, %%zmm" #y "\n\t"                        \
  "vmovupd %%zmm" #x ", (%%r10)\n\t"                                       \
  "vmovupd %%zmm" #y ", 64(%%r10)\n\t"                                     \
  "add %[ldc], %%r10\n\t"

// C(0..15, 0..11) := fma(alpha, sum, C) after k steps from +0.0 over A
// (16 values a step) and six 2-column B panels `stride` elements apart (2
// values a step); the next group's B lines go to the second-level cache one
// every four steps while `at` < `end`; C's columns are asked for in the last
// 12 groups of four steps (at the start for a short depth).
__attribute__((always_inline)) inline void tile(std::int64_t k, double alpha, const double* a,
                                                const double* b0, std::int64_t stride,
                                                double* c, std::int64_t ldc, const char*& at,
                                                const char* end) {
  const std::int64_t groups = k / 4, c_from = groups > 12 ? groups - 12 : 0;
  if (groups < 12)
    for (std::int64_t j = groups; j < 12; ++j) {
      __builtin_prefetch(c + j * ldc, 1, 3);
      __builtin_prefetch(c + j * ldc + 15, 1, 3);
    }
  std::int64_t n1 = c_from, n2 = groups - c_from, rest = k - groups * 4;
  asm volatile(
      TK_ZERO2(0, 1) TK_ZERO2(2, 3) TK_ZERO2(4, 5) TK_ZERO2(6, 7) TK_ZERO2(8, 9)
      TK_ZERO2(10, 11) TK_ZERO2(12, 13) TK_ZERO2(14, 15) TK_ZERO2(16, 17) TK_ZERO2(18, 19)
      TK_ZERO2(20, 21) TK_ZERO2(22, 23)
      "lea (%[b0],%[s],2), %%r11\n\t"
      "add %[s], %%r11\n\t"
      "test %[n1], %[n1]\n\t"
      "jz 3f\n\t"
      "1:\n\t" TK_GROUP
      "dec %[n1]\n\t"
      "jnz 1b\n\t"
      "3:\n\t"
      "test %[n2], %[n2]\n\t"
      "jz 5f\n\t"
      "mov %[c], %%r10\n\t"
      "4:\n\t"
      "prefetcht0 (%%r10)\n\t"
      "prefetcht0 120(%%r10)\n\t"
      "add %[ldc], %%r10\n\t" TK_GROUP
      "dec %[n2]\n\t"
      "jnz 4b\n\t"
      "5:\n\t"
      "test %[rest], %[rest]\n\t"
      "jz 7f\n\t"
      "6:\n\t" TK_STEP(0, 64, 0, 8)
      "add $128, %[a]\n\t"
      "add $16, %[b0]\n\t"
      "add $16, %%r11\n\t"
      "dec %[rest]\n\t"
      "jnz 6b\n\t"
      "7:\n\t"
      "vbroadcastsd %[alpha], %%zmm24\n\t"
      "mov %[c], %%r10\n\t"
      TK_PUT(0, 1) TK_PUT(2, 3) TK_PUT(4, 5) TK_PUT(6, 7) TK_PUT(8, 9) TK_PUT(10, 11)
      TK_PUT(12, 13) TK_PUT(14, 15) TK_PUT(16, 17) TK_PUT(18, 19) TK_PUT(20, 21)
      TK_PUT(22, 23)
      : [a] "+r"(a), [b0] "+r"(b0), [n1] "+r"(n1), [n2] "+r"(n2), [rest] "+r"(rest),
        [at] "+r"(at)
      : [s] "r"(stride * 8), [end] "r"(end), [c] "r"(c), [ldc] "r"(ldc * 8), [alpha] "m"(alpha)
      : "zmm0", "zmm1", "zmm2", "zmm3", "zmm4", "zmm5", "zmm6", "zmm7", "zmm8", "zmm9",
        "zmm10", "zmm11", "zmm12", "zmm13", "zmm14", "zmm15", "zmm16", "zmm17", "zmm18",
        "zmm19", "zmm20", "zmm21", "zmm22", "zmm23", "zmm24", "zmm25", "zmm26", "zmm27",
        "zmm28", "zmm29", "r10", "r11", "cc", "memory");
}

#undef TK_B_ADDR_0
#undef TK_B_ADDR_1
#undef TK_B_ADDR_2
#undef TK_B_ADDR_3
#undef TK_B_ADDR_4
#undef TK_B_ADDR_5
#undef TK_COL
#undef TK_STEP
#undef TK_GROUP
#undef TK_ZERO2
#undef TK_PUT

}  // namespace dgemm_16x12_asm
}  // namespace gemm_engine
}  // namespace TESMIRA_KNS
