// Depth limit of the copy of B that the 4 x 8 double-precision GEMM
// micro-kernel of the AVX2/FMA3 targets (the GEMM engine with policy_4x8 on
// simd::avx2<double>, kernel/shared/gemm_engine_4x8.h) builds
// for each 12-column stretch.
#pragma once
#include <cstdint>

namespace tesmira {

// Depth steps the copy holds: 28,608 bytes at 96 bytes (12 doubles) a step,
// on the stack up to 42 steps and on the heap beyond (the engine's
// stack_copy_bytes). Every caller stays at or below it (dgemm_block_k is 256). A deeper call is
// still computed, bit for bit the same, reading B in place from its panels,
// so no depth can run past the copy.
inline constexpr std::int64_t dgemm_4x8_expand_depth = 298;

}  // namespace tesmira
