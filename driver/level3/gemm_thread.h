// The threaded GEMM, SYMM and HEMM drivers: one template for every
// precision and variant, over the operation classes of gemm_loop.h (which
// say how op(A) and op(B) are packed and which kernel multiplies them).
//
// gemm_thread (the exported ?gemm_thread_XY, ?symm_thread_SU,
// ?hemm_thread_SU) chooses a grid of row_parts x column_groups threads for
// the rows and columns of C given; a grid of one thread runs the serial
// driver. Otherwise it takes that many units of the variant's thread budget
// (at most 16 threads of one variant run at once), claims the workers from
// the thread server (a claim never waits and may give fewer: the grid is
// then chosen again for what was claimed), and runs one job of T parts, all
// at the same time, each part the per-thread body inner_thread.
//
// Thread p belongs to column group g = p div row_parts. The columns go in
// steps of R x T (R = the block_n of the precision); in each step thread p
// owns column part p, and the parts of group g tile the group's columns.
// For every depth block, thread p packs its own column part of op(B) in two
// halves into its pack_b and publishes them to its group through the panel
// mailbox; then the threads of the group share the rows of C in chunks,
// taken one at a time from the group's counter: a thread packs the chunk's
// rows of op(A) into its pack_a and multiplies them by every half of the
// group. Threads that run faster take more chunks, so a thread slowed down
// by other work on its core holds up its group less. When nothing is to be
// multiplied (depth 0, alpha 0), each thread scales its fixed row part of
// its group's columns by beta.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "driver/level3/gemm_loop.h"
#include "driver/level3/panel_mailbox.h"
#include "include/tesmira_records.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::level3 {

// ------------------------------------------------------------------ grid

struct thread_grid {
  i64 row_parts;
  i64 column_groups;
  i64 threads() const { return row_parts * column_groups; }
};

// The grid for m x n of C on at most t0 threads, parts at least w wide.
// With m < 2w the rows stay whole and the columns spread over up to t0
// groups (none when n < w: the serial driver runs). Otherwise as many row
// parts as keep w rows each (halving from t0), the column groups that the
// rest of t0 allows, and then factors of two move from row parts to column
// groups while that lowers n x row_parts + m x column_groups, the amount of
// A and B packed and read.
inline thread_grid choose_grid(i64 m, i64 n, i64 t0, i64 w) {
  if (w < 1) w = 1;
  if (t0 > job_max_threads) t0 = job_max_threads;
  if (t0 < 1) t0 = 1;
  if (m < 2 * w) {
    if (n < w) return {1, 1};
    i64 groups = (n + w - 1) / w;
    return {1, groups > t0 ? t0 : groups};
  }
  i64 rows = t0;
  while (rows * w > m) rows >>= 1;
  if (n < rows * w) return {rows, 1};
  i64 groups = (n + rows * w - 1) / (rows * w);
  if (rows * groups > t0) groups = rows >= 2 ? t0 / rows : t0;
  while (rows % 2 == 0 &&
         n * (rows / 2) + 2 * m * groups < n * rows + m * groups) {
    rows /= 2;
    groups *= 2;
  }
  // The same measure over every other way of writing the thread count as
  // row parts x column groups (15 threads: 5 x 3 rather than 15 x 1),
  // fewer row parts only where that reads strictly less.
  const i64 threads = rows * groups;
  for (i64 r = rows - 1; r >= 1; --r) {
    if (threads % r != 0) continue;
    const i64 g = threads / r;
    if (n * r + m * g < n * rows + m * groups) rows = r, groups = g;
  }
  return {rows, groups};
}

// Rows and columns of the parts are rounded to this multiple: 8 for single
// precision (real and complex), 4 for double.
template <class Pr>
inline constexpr i64 split_multiple = sizeof(typename Pr::real) == 4 ? 8 : 4;

// The block rules (round_up, depth_block, half_subpanel) are those of
// block_rules.h, shared with the serial drivers.

// ------------------------------------------------------------------- job

// Everything the parts of one job share, on the heap for the length of the
// job (with the mailbox it is 33 KiB, which the calling thread's stack
// cannot spare beside the micro-kernel's own buffer). args.shared_job points
// here.
struct gemm_job {
  panel_mailbox mailbox;
  driver_args args;
  const target_table* table;
  i64 threads;
  i64 row_parts;
  i64 row_bounds[job_max_threads + 1];
  i64 n_from, n_to, step;  // column steps of `step` columns
  i64 min_width, multiple;
  i64 block_k, unroll_n;
  i64 m_from, m_to;         // the rows of C of the job
  i64 chunk_rows, chunks;   // a depth block's rows go in `chunks` chunks
  // Chunks taken by each group: ticket t is chunk t mod chunks of the
  // group's depth block t div chunks, counted over all column steps.
  alignas(64) std::atomic<i64> ticket[job_max_threads];
  queue_entry queue[job_max_threads];
};


// Test hook: called on the calling thread after every job has ended.
using gemm_job_observer_fn = void (*)(const gemm_job& job);
inline std::atomic<gemm_job_observer_fn> gemm_job_observer{nullptr};

// ---------------------------------------------------------------- budget

// Thread units of one variant: at most 16 of its threads run at once. A
// caller that finds too few units waits for running jobs of the variant to
// give theirs back (they never wait for anything, so they always do); a
// caller that is itself a worker of the thread server takes what is free
// instead, since the job it belongs to may hold the units it would wait for.
//
// The budget is one atomic word: the fork generation it was written in
// (high half) and the units free (low half). Units held at a fork belong to
// threads the child does not have, so the child's first take finds an older
// generation and starts the budget afresh.
struct thread_budget {
  std::atomic<std::uint64_t> word{job_max_threads};

  static constexpr std::uint64_t units_mask = 0xffffffffu;
  static std::uint64_t make(std::uint32_t generation, i64 units) {
    return (std::uint64_t(generation) << 32) | std::uint64_t(units);
  }
  // Units free now, as the next take in this process would see them.
  i64 available() const {
    const std::uint64_t w = word.load(std::memory_order_acquire);
    return std::uint32_t(w >> 32) == fork_generation() ? i64(w & units_mask)
                                                      : i64(job_max_threads);
  }
};

template <class Variant> struct budget_of {
  static inline constinit thread_budget value{};
};

inline i64 take_units(thread_budget& b, i64 want, bool may_wait) {
  const std::uint32_t gen = fork_generation();
  std::uint64_t w = b.word.load(std::memory_order_acquire);
  for (;;) {
    if (std::uint32_t(w >> 32) != gen) {
      const std::uint64_t fresh = thread_budget::make(gen, job_max_threads);
      if (!b.word.compare_exchange_weak(w, fresh, std::memory_order_acq_rel)) continue;
      w = fresh;
    }
    const i64 free_units = i64(w & thread_budget::units_mask);
    i64 take = want;
    if (free_units < want) {
      if (may_wait) {
        b.word.wait(w, std::memory_order_acquire);
        w = b.word.load(std::memory_order_acquire);
        continue;
      }
      take = free_units;
    }
    if (b.word.compare_exchange_weak(w, thread_budget::make(gen, free_units - take),
                                     std::memory_order_acq_rel))
      return take;
  }
}

inline void give_units(thread_budget& b, i64 units) {
  if (units <= 0) return;
  b.word.fetch_add(std::uint64_t(units), std::memory_order_acq_rel);
  // Every waiter looks again: any of them may fit now.
  b.word.notify_all();
}

// ------------------------------------------------------- per-thread body

template <class Pr, class Op>
int inner_thread(driver_args* args, index_range*, index_range*, void* pack_a,
                 void* pack_b, std::int64_t part_index) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  gemm_job& job = *static_cast<gemm_job*>(args->shared_job);
  panel_mailbox& box = job.mailbox;
  const target_table* t = job.table;
  const i64 p = part_index, T = job.threads, rp = job.row_parts;
  const i64 g = p / rp, q = p - g * rp;
  const i64 first = g * rp, end = first + rp;
  const i64 Q = job.block_k, UN = job.unroll_n;

  R* c = static_cast<R*>(args->c);
  const i64 ldc = args->ldc;
  const R* alpha = static_cast<const R*>(args->alpha);
  const R* beta = static_cast<const R*>(args->beta);
  const bool scale = beta != nullptr && !scalar_is_one<Pr>(beta);
  const i64 K = Op::depth(args);
  const bool multiply = K > 0 && alpha != nullptr && !scalar_is_zero<Pr>(alpha);
  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);
  auto at_c = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };
  std::atomic<i64>& tickets = job.ticket[g];
  const i64 C = job.chunks, cr = job.chunk_rows;
  i64 held = -1;      // a ticket taken but not yet run
  i64 kblock = 0;     // k blocks done by this thread, over all steps

  i64 cb[job_max_threads + 1];
  for (i64 s_from = job.n_from; s_from < job.n_to; s_from += job.step) {
    const i64 width = job.n_to - s_from < job.step ? job.n_to - s_from : job.step;
    split_parts(s_from, width, T, job.min_width, job.multiple, cb);
    const i64 n_from = cb[p], n_to = cb[p + 1];
    const i64 N_from = cb[first], N_to = cb[end];

    if (!multiply) {
      const i64 m_from = job.row_bounds[q], m = job.row_bounds[q + 1] - m_from;
      if (scale && m > 0 && N_to > N_from)
        call_beta<Pr>(t, m, N_to - N_from, beta, at_c(m_from, N_from), ldc);
      continue;
    }
    const i64 hw = (n_to - n_from + 1) >> 1;
    R* const half_area[2] = {pb, pb + Q * UN * ((hw + UN - 1) / UN) * cs};

    for (i64 ls = 0; ls < K; ++kblock) {
      const i64 min_l = depth_block(K - ls, Q);
      // Own column part, packed and published.
      for (int h = 0; h < 2; ++h) {
        const i64 xs = n_from + h * hw;
        if (xs >= n_to) break;
        for (i64 r = first; r < end; ++r) wait_released(box.half_slot(p, r, h));
        const i64 xe = xs + hw < n_to ? xs + hw : n_to;
        for (i64 jj = xs; jj < xe;) {
          const i64 min_jj = half_subpanel(xe - jj, UN);
          Op::pack_b(t, args, min_l, min_jj, jj, ls, half_area[h] + (jj - xs) * min_l * cs);
          jj += min_jj;
        }
        const auto address = reinterpret_cast<std::uintptr_t>(half_area[h]);
        for (i64 r = first; r < end; ++r) store_slot(box.half_slot(p, r, h), address);
      }
      // Row chunks of this k block, as many as this thread gets.
      std::uintptr_t seen[job_max_threads][2] = {};
      for (;;) {
        if (held < 0) held = tickets.fetch_add(1, std::memory_order_relaxed);
        if (held >= (kblock + 1) * C) break;  // a chunk of a later k block
        const i64 chunk = held - kblock * C;
        held = -1;
        const i64 is = job.m_from + chunk * cr;
        const i64 rows = job.m_to - is < cr ? job.m_to - is : cr;
        if (ls == 0 && scale)
          call_beta<Pr>(t, rows, N_to - N_from, beta, at_c(is, N_from), ldc);
        Op::pack_a(t, args, min_l, rows, is, ls, pa);
        for (i64 step = 0; step < rp; ++step) {
          const i64 o = p + step < end ? p + step : p + step - rp;
          const i64 o_from = cb[o], o_to = cb[o + 1];
          const i64 hw_o = (o_to - o_from + 1) >> 1;
          for (int h = 0; h < 2; ++h) {
            const i64 js = o_from + h * hw_o;
            if (js >= o_to) break;
            std::uintptr_t& v = seen[o - first][h];
            if (v == 0) v = wait_published(box.half_slot(o, p, h));
            Op::kernel(t, rows, o_to - js < hw_o ? o_to - js : hw_o, min_l, alpha, pa,
                       reinterpret_cast<const R*>(v), at_c(is, js), ldc);
          }
        }
      }
      // Done with the group's halves of this k block.
      for (i64 o = first; o < end; ++o) {
        const i64 o_from = cb[o], o_to = cb[o + 1];
        const i64 hw_o = (o_to - o_from + 1) >> 1;
        for (int h = 0; h < 2; ++h) {
          if (o_from + h * hw_o >= o_to) break;
          if (seen[o - first][h] == 0) wait_published(box.half_slot(o, p, h));
          store_slot(box.half_slot(o, p, h), 0);
        }
      }
      ls += min_l;
    }
    for (i64 r = first; r < end; ++r) {
      wait_released(box.half_slot(p, r, 0));
      wait_released(box.half_slot(p, r, 1));
    }
  }
  return 0;
}

// ----------------------------------------------------------------- entry

// Bytes a thread's pack_b needs for the widest column part of a step of
// `width` columns.
template <class Pr>
inline i64 column_part_bytes(i64 width, i64 threads, i64 min_width,
                             i64 block_k, i64 unroll_n) {
  i64 cb[job_max_threads + 1];
  split_parts(0, width, threads, min_width, split_multiple<Pr>, cb);
  i64 widest = 0;
  for (i64 i = 0; i < threads; ++i)
    if (cb[i + 1] - cb[i] > widest) widest = cb[i + 1] - cb[i];
  const i64 hw = (widest + 1) >> 1;
  return 2 * block_k * unroll_n * ((hw + unroll_n - 1) / unroll_n) *
         elem_bytes<Pr>;
}

template <class Pr, class Op, driver_fn Serial>
int gemm_thread(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b) {
  const target_table* t = kolvane;
  i64 m_from = 0, m_to = args->m, n_from = 0, n_to = args->n;
  if (range_m) m_from = range_m->begin, m_to = range_m->end;
  if (range_n) n_from = range_n->begin, n_to = range_n->end;
  const i64 m = m_to - m_from, n = n_to - n_from;
  if (m <= 0 || n <= 0) return 0;  // nothing of C to compute

  const i64 w = t->thread_min_width;
  thread_grid grid = choose_grid(m, n, args->num_threads, w);
  if (grid.threads() <= 1) {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }

  // Units of the variant's budget, then the workers; each may give fewer
  // threads than the grid asked for, and the grid follows.
  thread_budget& budget = budget_of<Op>::value;
  const i64 units =
      take_units(budget, grid.threads(), server_current_worker() < 0);
  if (units < grid.threads()) grid = choose_grid(m, n, units, w);
  worker_claim claim;
  claim.count = 1;
  if (grid.threads() > 1) {
    const int got = blas_thread_claim(static_cast<int>(grid.threads()), &claim);
    if (got < grid.threads()) grid = choose_grid(m, n, got, w);
  }

  const i64 T = grid.threads();
  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, R = t->*Pr::gemm_r;
  const i64 UN = t->*Pr::gemm_unroll_n;
  // Column steps whose parts fit the packing areas of one pool buffer.
  const i64 room = level3_buffer_bytes - level3_pack_layout<Pr>(*t).b_offset;
  i64 step = (R > 0 ? R : 1) * T;
  if (T > 1)
    while (step > T &&
           column_part_bytes<Pr>(step < n ? step : n, T, w, Q, UN) > room)
      step = (step + 1) / 2;
  gemm_job* const shared =
      T <= 1 || column_part_bytes<Pr>(step < n ? step : n, T, w, Q, UN) > room
          ? nullptr
          : new_job_record<gemm_job>();
  if (shared == nullptr) {  // one thread, parts that do not fit, or no memory
    blas_thread_release(&claim);
    give_units(budget, units);
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }
  give_units(budget, units - T);
  args->num_threads = T;

  gemm_job& job = *shared;
  job.args = *args;
  job.args.shared_job = &job;
  job.args.num_threads = T;
  job.table = t;
  job.threads = T;
  job.row_parts = grid.row_parts;
  split_parts(m_from, m, grid.row_parts, 0, split_multiple<Pr>, job.row_bounds);
  job.n_from = n_from;
  job.n_to = n_to;
  job.step = step;
  job.min_width = w;
  job.multiple = split_multiple<Pr>;
  job.block_k = Q;
  job.unroll_n = UN;
  job.mailbox.clear(T);
  job.m_from = m_from;
  job.m_to = m_to;
  {
    // About eight chunks for each thread of a group, whole unroll widths,
    // at most one packed A block.
    const i64 um = t->*Pr::gemm_unroll_m;
    i64 cr = round_up((m + grid.row_parts * 8 - 1) / (grid.row_parts * 8), um);
    if (cr > P) cr = P;
    if (cr < 1) cr = 1;
    job.chunk_rows = cr;
    job.chunks = (m + cr - 1) / cr;
  }
  for (auto& x : job.ticket) x.store(0, std::memory_order_relaxed);

  queue_entry* const queue = job.queue;
  std::memset(static_cast<void*>(queue), 0, sizeof(queue_entry) * T);
  for (i64 i = 0; i < T; ++i) {
    queue[i].work_fn = reinterpret_cast<void*>(&inner_thread<Pr, Op>);
    queue[i].args = &job.args;
    queue[i].next = i + 1 < T ? &queue[i + 1] : nullptr;
    queue[i].mode = mode_gemm_driver | Pr::mode;
  }
  queue[0].pack_a = pack_a;
  queue[0].pack_b = pack_b;
  exec_blas_claimed(&claim, T, queue);

  if (gemm_job_observer_fn observe =
          gemm_job_observer.load(std::memory_order_acquire))
    observe(job);
  delete_job_record(shared);
  give_units(budget, T);
  return 0;
}

}  // namespace tesmira::level3
