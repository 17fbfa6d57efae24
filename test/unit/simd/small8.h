// The AVX-512 small-matrix double GEMM kernels on the exact AVX-512
// emulation (built with the emulation's flags), for comparison with the
// scalar model and the native kernels.
#pragma once
#include <cstdint>

namespace simd_test {
// form: 0 nn, 1 nt, 2 tn, 3 tt; with_beta false: the b0 kernel (beta unused).
int small8_emulated(int form, bool with_beta, std::int64_t m, std::int64_t n, std::int64_t k,
                    const double* a, std::int64_t lda, double alpha, const double* b,
                    std::int64_t ldb, double beta, double* c, std::int64_t ldc);
}  // namespace simd_test
