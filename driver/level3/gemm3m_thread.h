// The threaded 3M drivers: one template for the 48 variants.
//
// gemm3m_thread (the exported ?gemm3m_thread_XY, ?symm3m_thread_SU,
// ?hemm3m_thread_SU) runs the serial driver of the same letters on slices of
// C: the columns cut by gemm_thread_n when C is at least as wide as it is
// high, else the rows by gemm_thread_m, into the partitioners' parts and
// chunks, which any thread takes by claim (and which an installed threads
// callback runs). Each slice packs its own operands in the packing areas of
// the thread that runs it and writes only its own part of C, so no slice
// waits for another: a worker that the system does not schedule holds the
// product up by at most the one slice it has started, and one that never
// starts holds up nothing. Every element is computed by the serial driver's
// own blocking of the depth, so the result does not depend on which thread
// runs which slice. C narrower and lower than one thread_min_width per
// thread goes to the serial driver whole.
//
// The price against parts that share their packed operands: each column
// slice packs the rows of op(A) again (each row slice the columns of
// op(B)), about one packed element for every slice-width multiply-adds;
// the partitioners' chunks are wide enough for that to stay small.
#pragma once
#include <cstdint>

#include "driver/level3/gemm3m_loop.h"
#include "include/tesmira_records.h"
#include "runtime/partition.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::level3 {

template <class P3, class Op, driver_fn Serial>
int gemm3m_thread(driver_args* args, index_range* range_m, index_range* range_n,
                  void* pack_a, void* pack_b) {
  const target_table* t = current_table();
  const i64 m = range_m ? range_m->end - range_m->begin : args->m;
  const i64 n = range_n ? range_n->end - range_n->begin : args->n;
  if (m <= 0 || n <= 0) return 0;
  i64 threads = args->num_threads;
  if (threads > max_threads) threads = max_threads;
  const i64 w = t->thread_min_width > 0 ? t->thread_min_width : 1;
  const bool by_columns = n >= m;
  if (threads <= 1 || (by_columns ? n : m) < threads * w) {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }
  // The slices' packing areas are those of the complex GEMM of the
  // precision, as the entry points place the caller's.
  constexpr int mode = mode_gemm_driver | P3::mode;
  if (by_columns)
    gemm_thread_n(mode, args, range_m, range_n, Serial, pack_a, pack_b, threads);
  else
    gemm_thread_m(mode, args, range_m, range_n, Serial, pack_a, pack_b, threads);
  return 0;
}

}  // namespace tesmira::level3
