// What the threaded Level-2 drivers share: the even split of a count into
// parts, and a job of independent parts on the driver's stack (16 queue
// entries, 17 part bounds) run through exec_blas.
//
// A threaded driver fills a level2_job: split() cuts rows or columns into
// parts, run() chains one entry per part (part 0 on the calling thread with
// the caller's work area as pack_b, the others with a null pack_b, for which
// the thread server substitutes an area of the worker's own buffer) and
// returns when every part is done. Part i is given the address of bound i as
// its index_range, so it covers [bound i, bound i+1).
#pragma once
#include <cstdint>

#include "include/tesmira_records.h"
#include "runtime/pack_layout.h"
#include "runtime/partition.h"
#include "runtime/precision.h"
#include "runtime/thread_server.h"

namespace tesmira {

using l2_int = std::int64_t;

// The most parts of one threaded Level-2 call. Drivers are exported, so a
// thread count from outside the library is brought into [1, 16] first.
inline int level2_parts_cap(l2_int threads) {
  return threads < 1 ? 1 : threads > max_threads ? max_threads
                                                 : static_cast<int>(threads);
}

// Even split of `count` over `threads` parts: each part takes the rest
// divided by the parts still to place, rounded up (through the reciprocal
// table, in unsigned 32-bit arithmetic), at least 4 and at most the rest.
// Writes bounds[0..parts] and returns the part count (0 for count <= 0).
inline int level2_even_split(l2_int count, int threads, l2_int* bounds) {
  bounds[0] = 0;
  int i = 0;
  l2_int rest = count;
  while (rest > 0) {
    const unsigned d = static_cast<unsigned>(threads - i);
    unsigned w = static_cast<unsigned>(rest + d - 1);
    if (d > 1) w = quick_divide(w, d);
    l2_int width = w < 4 ? 4 : static_cast<l2_int>(w);
    if (width > rest) width = rest;
    bounds[i + 1] = bounds[i] + width;
    rest -= width;
    ++i;
  }
  return i;
}

// The bytes of a worker's own area in a threaded Level-2 job: what is left
// of its pool buffer after the place where the thread server puts pack_b.
template <class Pr> inline l2_int level2_worker_bytes(const target_table* t) {
  const l2_int left = level3_buffer_bytes - level3_pack_layout<Pr>(*t).b_offset;
  return left < 0 ? 0 : left;
}

struct level2_job {
  queue_entry queue[max_threads];
  l2_int bounds[max_threads + 1];

  index_range* range(int i) {
    return reinterpret_cast<index_range*>(&bounds[i]);
  }

  // Runs `parts` entries of `work` on `args`, part i over bounds i..i+1 of
  // the rows (cut_rows) or of the columns.
  void run(int parts, driver_fn work, driver_args* args, bool cut_rows,
           int mode, void* buffer) {
    for (int i = 0; i < parts; ++i) {
      queue_entry& e = queue[i];
      e = queue_entry{};
      e.work_fn = reinterpret_cast<void*>(work);
      e.args = args;
      e.range_m = cut_rows ? range(i) : nullptr;
      e.range_n = cut_rows ? nullptr : range(i);
      e.pack_a = nullptr;
      e.pack_b = i == 0 ? buffer : nullptr;
      e.part_index = i;
      e.mode = mode;
      e.next = i + 1 < parts ? &queue[i + 1] : nullptr;
    }
    if (parts > 0) exec_blas(parts, queue);
  }
};

}  // namespace tesmira
