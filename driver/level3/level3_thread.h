// The exported threaded Level-3 drivers of the GEMM family and the batched
// GEMM executors: ?gemm_thread_XY, ?symm_thread_SU, ?hemm_thread_SU (the
// threaded twins of the serial drivers of level3.h, same driver_fn
// signature and variant lists) and ?gemm_batch_thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/level3/level3.h"
#include "include/tesmira_export.h"
#include "include/tesmira_records.h"

#define TT_L3_DECL_GEMM_THREAD(p, v, ta, tb) \
  TESMIRA_API int p##gemm_thread_##v TESMIRA_DRIVER_PARAMS;
#define TT_L3_DECL_SYMM_THREAD(p, v, s, u) \
  TESMIRA_API int p##symm_thread_##v TESMIRA_DRIVER_PARAMS;
#define TT_L3_DECL_HEMM_THREAD(p, v, s, u) \
  TESMIRA_API int p##hemm_thread_##v TESMIRA_DRIVER_PARAMS;
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DECL_GEMM_THREAD, s)
TESMIRA_GEMM_REAL_VARIANTS(TT_L3_DECL_GEMM_THREAD, d)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DECL_GEMM_THREAD, c)
TESMIRA_GEMM_COMPLEX_VARIANTS(TT_L3_DECL_GEMM_THREAD, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM_THREAD, s)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM_THREAD, d)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM_THREAD, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_SYMM_THREAD, z)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_HEMM_THREAD, c)
TESMIRA_SYMM_VARIANTS(TT_L3_DECL_HEMM_THREAD, z)
#undef TT_L3_DECL_GEMM_THREAD
#undef TT_L3_DECL_SYMM_THREAD
#undef TT_L3_DECL_HEMM_THREAD

// Batched GEMM: runs `count` independent products, one driver_args record
// each, whose batch_routine is a serial GEMM driver (batch_mode: the
// precision code, with mode_complex for complex data) or a small-matrix
// kernel slot's function (mode_small_kernel, with mode_small_beta0 for the
// form without beta). With one configured thread the products run in order
// on the calling thread, otherwise as many at a time as there are threads,
// one product per thread. Returns 0; every product has been computed.
TESMIRA_API int sgemm_batch_thread(tesmira::driver_args* args, std::int64_t count);
TESMIRA_API int dgemm_batch_thread(tesmira::driver_args* args, std::int64_t count);
TESMIRA_API int cgemm_batch_thread(tesmira::driver_args* args, std::int64_t count);
TESMIRA_API int zgemm_batch_thread(tesmira::driver_args* args, std::int64_t count);

namespace tesmira {

// Allocation seam of the batched GEMM (its record array and its queue), for
// tests. Null members use malloc and free. Set only while no batch runs.
struct batch_allocator {
  void* (*alloc)(std::size_t bytes);
  void (*release)(void* p);
};
void set_batch_allocator(const batch_allocator* a);  // null: malloc and free
void* batch_alloc(std::size_t bytes);
void batch_free(void* p);

}  // namespace tesmira
