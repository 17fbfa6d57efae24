// The upper halves of the vector registers. On a processor with the AVX
// register state, an instruction of the legacy SSE encoding runs several
// times slower while the upper halves of ymm0-15 are marked in use: it then
// merges its 128-bit result into the whole register, which ties each
// register write to the one before. Measured on an AVX-512 machine, the SSE
// GEMM kernels lose a factor of 3 to 8 in that state. The mark is the
// calling thread's own: 256-bit code that returns without VZEROUPPER (hand
// written or generated at run time) leaves it, and it stays until the next
// VZEROUPPER. Every kernel of the SSE sets therefore clears it on entry
// (kernel/shared/simd/upper_state.h): left set, it slows their Level-1 and
// Level-2 kernels too (up to 7 times) and their complex GEMM and TRSM
// kernels (1.4 to 3.4 times). VEX and EVEX code is not slowed by the mark;
// code compiled without AVX keeps no value in the upper halves, so the clear
// changes no result.
#pragma once

namespace tesmira {

// 1 when the processor and the system keep the AVX register state (so that
// VZEROUPPER exists), 0 otherwise; set when the library is loaded.
extern int vector_upper_live;

// VZEROUPPER. Only where vector_upper_live is 1.
void clear_vector_upper_now();

}  // namespace tesmira
