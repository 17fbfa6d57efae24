// The call forms of the thread server: how an entry's work routine is
// called (driver form, thread-call form, legacy form), where its packing
// areas come from when it leaves them null, and the runs of an entry on the
// submitting thread and through a threads callback.
#include <atomic>
#include <cstdint>

#include "runtime/memory.h"
#include "runtime/server_internal.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira {
namespace {

// The unpacked call of a legacy-form work routine.
template <class T>
using legacy_real_fn = int (*)(std::int64_t, std::int64_t, std::int64_t, T,
                               void*, std::int64_t, void*, std::int64_t, void*,
                               std::int64_t, void*);
template <class T>
using legacy_cplx_fn = int (*)(std::int64_t, std::int64_t, std::int64_t, T, T,
                               void*, std::int64_t, void*, std::int64_t, void*,
                               std::int64_t, void*);

template <class T>
void legacy_call(void* fn, int mode, driver_args* a, void* buffer) {
  const T* alpha = static_cast<const T*>(a->alpha);
  if (mode & mode_complex) {
    reinterpret_cast<legacy_cplx_fn<T>>(fn)(a->m, a->n, a->k, alpha[0],
                                            alpha[1], a->a, a->lda, a->b,
                                            a->ldb, a->c, a->ldc, buffer);
  } else {
    reinterpret_cast<legacy_real_fn<T>>(fn)(a->m, a->n, a->k, alpha[0], a->a,
                                            a->lda, a->b, a->ldb, a->c, a->ldc,
                                            buffer);
  }
}

}  // namespace

void legacy_exec(void* fn, int mode, driver_args* args, void* buffer) {
  switch (mode & mode_prec_mask) {
    case mode_single: legacy_call<float>(fn, mode, args, buffer); break;
    case mode_double: legacy_call<double>(fn, mode, args, buffer); break;
    default: break;  // no legacy work of other precisions exists
  }
}

void call_work(queue_entry* e, void* pack_a, void* pack_b,
               std::int64_t part_index) {
  const int mode = e->mode;
  if (mode & mode_legacy) {
    legacy_exec(e->work_fn, mode, e->args, pack_b);
  } else if (mode & mode_thread_call) {
    reinterpret_cast<int (*)(void*)>(e->work_fn)(e->args);
  } else {
    reinterpret_cast<driver_fn>(e->work_fn)(
        e->args, e->range_m, e->range_n, pack_a, pack_b, part_index);
  }
}

void substitute_packs(queue_entry* e, void* buffer, void** pack_a,
                      void** pack_b) {
  const target_table* t = kolvane;
  char* pa = static_cast<char*>(e->pack_a);
  if (pa == nullptr && buffer != nullptr)
    pa = static_cast<char*>(buffer) + (t ? t->pack_a_offset : 0);
  char* pb = static_cast<char*>(e->pack_b);
  if (pb == nullptr && pa != nullptr && t != nullptr) {
    const int mode = e->mode;
    const bool cplx = (mode & mode_complex) != 0;
    std::int64_t pq = -1, elem = 0;
    switch (mode & mode_prec_mask) {
      case mode_single:
        pq = cplx ? std::int64_t(t->cgemm_block_m) * t->cgemm_block_k * 2
                  : std::int64_t(t->sgemm_block_m) * t->sgemm_block_k;
        elem = 4;
        break;
      case mode_double:
        pq = cplx ? std::int64_t(t->zgemm_block_m) * t->zgemm_block_k * 2
                  : std::int64_t(t->dgemm_block_m) * t->dgemm_block_k;
        elem = 8;
        break;
      default: break;
    }
    if (pq >= 0) {
      const std::int64_t mask = t->pack_align_mask;
      pb = pa + ((pq * elem + mask) & ~mask) + t->pack_b_offset;
      e->pack_b = pb;
    }
  }
  *pack_a = pa;
  *pack_b = pb;
}

namespace server {

// Runs an entry on the submitting thread: entries with null packing areas get
// a pool buffer of their own (the thread's areas may be in use by the part
// that submitted this job).
void run_inline(queue_entry* e, void** temp) {
  void* buffer = nullptr;
  if (e->pack_a == nullptr || e->pack_b == nullptr) {
    if (*temp == nullptr) *temp = blas_memory_alloc(2);
    buffer = *temp;
  }
  void *pa, *pb;
  substitute_packs(e, buffer, &pa, &pb);
  call_work(e, pa, pb, e->part_index);
  mark_done(e);
}

}  // namespace server

int run_entry_here(queue_entry* e, std::int64_t part_index) {
  call_work(e, e->pack_a, e->pack_b, part_index);
  return 0;
}

// The dispatch routine handed to a threads callback: runs entry `index` on
// whatever thread the callback chose. The workers' slots are not touched;
// entries with null packing areas get a pool buffer for their run.
int exec_threads(int index, void* entry) {
  queue_entry* e = static_cast<queue_entry*>(entry);
  void* buffer = nullptr;
  if (e->pack_a == nullptr || e->pack_b == nullptr)
    buffer = blas_memory_alloc(2);
  void *pa, *pb;
  substitute_packs(e, buffer, &pa, &pb);
  call_work(e, pa, pb, e->part_index);
  if (buffer != nullptr) blas_memory_free(buffer);
  return 0;
}

}  // namespace tesmira
