// The batched GEMM executors sgemm_batch_thread ... zgemm_batch_thread: one
// pool buffer for the batch; the products in array order on the calling
// thread when one thread is configured, otherwise in groups of as many
// products as threads, one product per thread, as jobs of independent parts.
// A product is never split over threads.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "driver/level3/level3_thread.h"
#include "runtime/counts.h"
#include "runtime/memory.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira {

// End the process when the pool has no buffer, or when the table's packing
// areas would not fit one buffer (with the entry-point frame).
[[noreturn]] void work_buffer_unavailable(const char* routine);
[[noreturn]] void pack_areas_unfit(const char* routine);

namespace {

std::atomic<void* (*)(std::size_t)> alloc_fn{nullptr};
std::atomic<void (*)(void*)> release_fn{nullptr};

// Runs a record whose routine is a small-matrix kernel: returns 1 and calls
// nothing when the record names a driver.
template <class Pr>
int inner_small_matrix_thread(driver_args* a, index_range*, index_range*,
                              void*, void*, std::int64_t) {
  using R = typename Pr::real;
  if (!(a->batch_mode & mode_small_kernel)) return 1;
  const R* al = static_cast<const R*>(a->alpha);
  const R* be = static_cast<const R*>(a->beta);
  const R* x = static_cast<const R*>(a->a);
  const R* y = static_cast<const R*>(a->b);
  R* c = static_cast<R*>(a->c);
  if (a->batch_mode & mode_small_beta0) {
    if constexpr (Pr::is_complex)
      reinterpret_cast<tf_csmall_b0<R>*>(a->batch_routine)(
          a->m, a->n, a->k, x, a->lda, al[0], al[1], y, a->ldb, c, a->ldc);
    else
      reinterpret_cast<tf_small_b0<R>*>(a->batch_routine)(
          a->m, a->n, a->k, x, a->lda, al[0], y, a->ldb, c, a->ldc);
  } else {
    if constexpr (Pr::is_complex)
      reinterpret_cast<tf_csmall<R>*>(a->batch_routine)(
          a->m, a->n, a->k, x, a->lda, al[0], al[1], y, a->ldb, be[0], be[1],
          c, a->ldc);
    else
      reinterpret_cast<tf_small<R>*>(a->batch_routine)(
          a->m, a->n, a->k, x, a->lda, al[0], y, a->ldb, be[0], c, a->ldc);
  }
  return 0;
}

template <class Pr>
void* work_routine(const driver_args& a) {
  return (a.batch_mode & mode_small_kernel)
             ? reinterpret_cast<void*>(&inner_small_matrix_thread<Pr>)
             : a.batch_routine;
}

template <class Pr>
int gemm_batch(driver_args* args, std::int64_t count, const char* routine) {
  if (count <= 0) return 0;
  const target_table* t = current_table();
  if (!level3_layout_fits<Pr>(*t)) pack_areas_unfit(routine);
  void* buffer = blas_memory_alloc(0);
  if (buffer == nullptr) work_buffer_unavailable(routine);
  const pack_layout l = level3_pack_layout<Pr>(*t);
  void* pack_a = static_cast<char*>(buffer) + l.a_offset;
  void* pack_b = static_cast<char*>(buffer) + l.b_offset;

  int cpus = std::atomic_ref<int>(blas_cpu_number).load(std::memory_order_relaxed);
  if (cpus > thread_count_ceiling) cpus = thread_count_ceiling;

  queue_entry* queue = nullptr;
  if (cpus > 1)
    queue = static_cast<queue_entry*>(
        batch_alloc(sizeof(queue_entry) * static_cast<std::size_t>(count)));

  if (queue == nullptr) {
    // One thread, or no memory for the queue: every product in order here.
    for (std::int64_t i = 0; i < count; ++i)
      reinterpret_cast<driver_fn>(work_routine<Pr>(args[i]))(
          &args[i], nullptr, nullptr, pack_a, pack_b, 0);
  } else {
    std::memset(static_cast<void*>(queue), 0,
                sizeof(queue_entry) * static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
      queue[i].work_fn = work_routine<Pr>(args[i]);
      queue[i].args = &args[i];
      queue[i].next = i + 1 < count ? &queue[i + 1] : nullptr;
      queue[i].mode = args[i].batch_mode;
    }
    for (std::int64_t start = 0; start < count; start += cpus) {
      const std::int64_t size = count - start < cpus ? count - start : cpus;
      queue_entry* group = &queue[start];
      group->pack_a = pack_a;
      group->pack_b = pack_b;
      queue_entry* last = &queue[start + size - 1];
      last->next = nullptr;
      exec_blas(size, group);
    }
    batch_free(queue);
  }
  blas_memory_free(buffer);
  return 0;
}

}  // namespace

void set_batch_allocator(const batch_allocator* a) {
  alloc_fn.store(a ? a->alloc : nullptr, std::memory_order_release);
  release_fn.store(a ? a->release : nullptr, std::memory_order_release);
}

void* batch_alloc(std::size_t bytes) {
  auto f = alloc_fn.load(std::memory_order_acquire);
  return f ? f(bytes) : std::malloc(bytes);
}

void batch_free(void* p) {
  auto f = release_fn.load(std::memory_order_acquire);
  if (f) f(p);
  else std::free(p);
}

}  // namespace tesmira

using namespace tesmira;

TESMIRA_API int sgemm_batch_thread(driver_args* args, std::int64_t count) {
  return gemm_batch<prec_s>(args, count, "sgemm_batch_thread");
}
TESMIRA_API int dgemm_batch_thread(driver_args* args, std::int64_t count) {
  return gemm_batch<prec_d>(args, count, "dgemm_batch_thread");
}
TESMIRA_API int cgemm_batch_thread(driver_args* args, std::int64_t count) {
  return gemm_batch<prec_c>(args, count, "cgemm_batch_thread");
}
TESMIRA_API int zgemm_batch_thread(driver_args* args, std::int64_t count) {
  return gemm_batch<prec_z>(args, count, "zgemm_batch_thread");
}
