// Level-1 thread splitter: cuts a long vector operation into near-equal
// consecutive pieces and runs the work routine once per piece (at most 16).
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"

// work_fn takes the legacy form (m, n, k, alpha by value, a, lda, b, ldb, c,
// ldc, buffer) unless mode carries mode_thread_call, when it receives the
// part's driver_args pointer alone.
TESMIRA_API int blas_level1_thread(int mode, std::int64_t m, std::int64_t n,
                                   std::int64_t k, void* alpha, void* a,
                                   std::int64_t lda, void* b, std::int64_t ldb,
                                   void* c, std::int64_t ldc, void* work_fn,
                                   int num_threads);
// As above, always the legacy form; part i receives c + 16 * i bytes as its
// c, a 16-byte result slot. The caller combines the slots afterwards.
TESMIRA_API int blas_level1_thread_with_return_value(
    int mode, std::int64_t m, std::int64_t n, std::int64_t k, void* alpha,
    void* a, std::int64_t lda, void* b, std::int64_t ldb, void* c,
    std::int64_t ldc, void* work_fn, int num_threads);
