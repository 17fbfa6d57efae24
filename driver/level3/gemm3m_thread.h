// The threaded 3M drivers: one template for the 48 variants over the
// operation classes of gemm3m_loop.h.
//
// gemm3m_thread (the exported ?gemm3m_thread_XY, ?symm3m_thread_SU,
// ?hemm3m_thread_SU) decides how one product is spread (decide3m): whole to
// the serial driver of the same letters when it is too narrow for its N
// threads; one job of N row threads when the rows are plentiful; otherwise a
// grid of T row threads times G column groups, T the largest divisor of N
// below N whose row threads each get P / W rows. The groups run one after
// another on the calling thread, each one job of T threads over its columns:
// no thread ever waits for a job while it holds a worker, so overlapping
// calls cannot take the workers a running job needs.
//
// A job (gemm3m_job_run) holds the variant's lock for its whole run, so the
// jobs of one variant run one at a time. It walks the columns in steps of
// T x R (R the complex GEMM block_n, capped so that a thread's two
// half-panels fit behind its pack_b in its pool buffer), claims the workers
// of every step afresh (a claim never waits; with fewer workers the step
// runs on fewer threads, with none on the serial driver), rebuilds the
// step's entries with null packing areas for the workers, so that every
// part packs into the buffer of the thread that runs it, and clears the
// panel mailbox.
//
// In a step, thread p (gemm3m_inner) owns rows [row_bounds[p],
// row_bounds[p + 1]) and column part p; it scales its rows of the step's
// columns by beta, then for every depth block and pass packs its column
// part in two halves, lends them to all threads through the mailbox, and
// multiplies its rows with every part's halves.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "driver/level3/gemm3m_loop.h"
#include "driver/level3/panel_mailbox.h"
#include "include/tesmira_records.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::level3 {

// ------------------------------------------------------------- decision

enum class spread3m { serial, one_job, grid };
struct decision3m {
  spread3m how;
  i64 row_threads;    // T
  i64 groups;         // G (1 unless grid)
};

// N threads, W the table's thread_min_width, P the 3M block_m, (m, n) the
// whole extents of C and r the rows of the row range.
inline decision3m decide3m(i64 N, i64 W, i64 P, i64 m, i64 n, i64 r) {
  if (N * W > m || N * W > n) return {spread3m::serial, 1, 1};
  if (W * r >= N * P || N <= 1) return {spread3m::one_job, N, 1};
  i64 T = N;
  for (;;) {
    --T;
    if (T <= 1) return {spread3m::grid, 1, N};
    if (N % T == 0 && T * P <= W * r) return {spread3m::grid, T, N / T};
  }
}

// ------------------------------------------------------------------ job

struct gemm3m_job {
  panel_mailbox mailbox;
  driver_args args;
  const target_table* table;
  i64 threads;
  i64 row_bounds[job_max_threads + 1];
  i64 col_bounds[job_max_threads + 1];
  queue_entry queue[job_max_threads];
};

// Test hook: called on the thread that ran a step, after the step, with
// the step's record (its entries as the step ran them).
using gemm3m_step_observer_fn = void (*)(const gemm3m_job& job);
inline std::atomic<gemm3m_step_observer_fn> gemm3m_step_observer{nullptr};

// The lock of one variant.
template <class Op> struct lock3m {
  static inline std::mutex value;
};

// Reals a thread's two half-panels take for a part of `width` columns.
inline i64 half_panels_reals(i64 width, i64 block_k, i64 unroll_n) {
  const i64 hw = (width + 1) / 2;
  return block_k * (round_up(hw, unroll_n) + (width - hw));
}

// The widest column part whose half-panels fit `room` bytes behind pack_b,
// at most `r`.
template <class P3>
inline i64 part_width_cap(i64 r, i64 room, i64 block_k, i64 unroll_n) {
  const i64 size = sizeof(typename P3::real);
  i64 w = room / (block_k * size) - unroll_n;
  if (w > r) w = r;
  while (w > 1 && half_panels_reals(w, block_k, unroll_n) * size > room) --w;
  return w < 1 ? 1 : w;
}

// -------------------------------------------------------- per-thread body

template <class P3, class Op>
int gemm3m_inner(driver_args* args, index_range*, index_range*, void* pack_a,
                 void* pack_b, std::int64_t part_index) {
  using R = typename P3::real;
  gemm3m_job& job = *static_cast<gemm3m_job*>(args->shared_job);
  panel_mailbox& box = job.mailbox;
  const target_table* t = job.table;
  const i64 p = part_index, T = job.threads;
  const i64 row_first = job.row_bounds[p], row_end = job.row_bounds[p + 1];
  const i64* cb = job.col_bounds;
  const i64 col_first = cb[p], col_end = cb[p + 1];

  R* c = static_cast<R*>(args->c);
  const i64 ldc = args->ldc;
  auto at_c = [&](i64 i, i64 j) { return c + (i + j * ldc) * 2; };
  const R* alpha = static_cast<const R*>(args->alpha);
  const R* beta = static_cast<const R*>(args->beta);
  if (beta != nullptr && !scalar_is_one<P3>(beta))
    call_beta<P3>(t, row_end - row_first, cb[T] - cb[0], beta,
                  at_c(row_first, cb[0]), ldc);
  const i64 K = Op::depth(args);
  if (K <= 0 || alpha == nullptr || scalar_is_zero<P3>(alpha)) return 0;
  R ar, ai;
  alpha3m<Op>(alpha, ar, ai);

  const i64 Q = t->*P3::block_k, UN = t->*P3::unroll_n;
  const i64 P = t->*P3::block_m, UM = t->*P3::unroll_m;
  const i64 M = row_end - row_first;
  R* pa = static_cast<R*>(pack_a);
  R* const pb = static_cast<R*>(pack_b);
  const i64 hw = (col_end - col_first + 1) / 2;
  R* const half_area[2] = {pb, pb + Q * round_up(hw, UN)};

  for (i64 ls = 0; ls < K;) {
    const i64 min_l = depth_block(K - ls, Q);
    for (int pass = 0; pass < 3; ++pass) {
      const i64 row_len = block_extent(M, P, UM);
      Op::pack_a(t, args, pass, min_l, row_len, row_first, ls, pa);

      // Own column part: each half packed in sub-panels of 3 x unroll_n,
      // each multiplied at once, then published to every thread.
      for (int h = 0; h < 2 && col_first + h * hw < col_end; ++h) {
        const i64 xs = col_first + h * hw;
        const i64 xe = xs + hw < col_end ? xs + hw : col_end;
        for (i64 r = 0; r < T; ++r) wait_released(box.half_slot(p, r, h));
        for (i64 jj = xs; jj < xe;) {
          const i64 sub = xe - jj < 3 * UN ? xe - jj : 3 * UN;
          R* dst = half_area[h] + (jj - xs) * min_l;
          Op::pack_b(t, args, Op::v.b_kind[pass], min_l, sub, jj, ls, ar, ai, dst);
          call_kernel3m<P3, Op>(t, pass, row_len, sub, min_l, pa, dst,
                                at_c(row_first, jj), ldc);
          jj += sub;
        }
        const auto address = reinterpret_cast<std::uintptr_t>(half_area[h]);
        for (i64 r = 0; r < T; ++r) store_slot(box.half_slot(p, r, h), address);
      }

      // First row block against every other part's halves, starting after
      // the own part; a thread with one row block is done with them.
      for (i64 step = 1; step <= T; ++step) {
        const i64 q = (p + step) % T;
        const i64 s = cb[q], e = cb[q + 1], d = (e - s + 1) / 2;
        for (int h = 0; h < 2 && s + h * d < e; ++h) {
          const i64 hf = s + h * d;
          if (q != p) {
            const std::uintptr_t v = wait_published(box.half_slot(q, p, h));
            call_kernel3m<P3, Op>(t, pass, row_len, e - hf < d ? e - hf : d,
                                  min_l, pa, reinterpret_cast<const R*>(v),
                                  at_c(row_first, hf), ldc);
          }
          if (row_len == M) store_slot(box.half_slot(q, p, h), 0);
        }
      }

      // Later row blocks against every part's halves, the own part first;
      // the last one gives them back.
      for (i64 rs = row_first + row_len; rs < row_end;) {
        const i64 rl = further_rows(row_end - rs, P, UM);
        Op::pack_a(t, args, pass, min_l, rl, rs, ls, pa);
        const bool last = rs + rl >= row_end;
        for (i64 step = 0; step < T; ++step) {
          const i64 q = (p + step) % T;
          const i64 s = cb[q], e = cb[q + 1], d = (e - s + 1) / 2;
          for (int h = 0; h < 2 && s + h * d < e; ++h) {
            const i64 hf = s + h * d;
            const std::uintptr_t v =
                box.half_slot(q, p, h).load(std::memory_order_acquire);
            call_kernel3m<P3, Op>(t, pass, rl, e - hf < d ? e - hf : d, min_l,
                                  pa, reinterpret_cast<const R*>(v),
                                  at_c(rs, hf), ldc);
            if (last) store_slot(box.half_slot(q, p, h), 0);
          }
        }
        rs += rl;
      }
    }
    ls += min_l;
  }
  // No reader may still use the half-panels when this thread returns.
  for (i64 r = 0; r < T; ++r) {
    wait_released(box.half_slot(p, r, 0));
    wait_released(box.half_slot(p, r, 1));
  }
  return 0;
}

// ------------------------------------------------------------------ job

// One job of up to T row threads over the rows and columns given.
template <class P3, class Op, driver_fn Serial>
int gemm3m_job_run(driver_args* args, index_range* range_m,
                   index_range* range_n, void* pack_a, void* pack_b, i64 T) {
  std::lock_guard<std::mutex> hold(lock3m<Op>::value);
  const target_table* t = current_table();
  const i64 m_from = range_m ? range_m->begin : 0;
  const i64 m_to = range_m ? range_m->end : args->m;
  const i64 n_from = range_n ? range_n->begin : 0;
  const i64 n_to = range_n ? range_n->end : args->n;
  if (m_to <= m_from || n_to <= n_from) return 0;
  if (T > m_to - m_from) T = m_to - m_from;
  if (T > job_max_threads) T = job_max_threads;

  gemm3m_job* const job = T > 1 ? new_job_record<gemm3m_job>() : nullptr;
  if (job == nullptr) {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }
  job->args = *args;
  job->args.shared_job = job;
  job->table = t;

  // Every part's pack_b lies behind the complex GEMM area of its buffer:
  // the entry points place the caller's so, and the entries' mode places
  // the workers' so. The column parts are capped to fit behind it.
  const i64 room = level3_buffer_bytes - level3_pack_layout<P3>(*t).b_offset;
  for (i64 s = n_from; s < n_to;) {
    worker_claim claim;
    claim.count = 1;
    const int got = blas_thread_claim(static_cast<int>(T), &claim);
    const i64 threads = got < T ? got : T;
    if (threads <= 1) {  // no worker free: the rest on this thread alone
      blas_thread_release(&claim);
      index_range rest{s, n_to};
      Serial(args, range_m, &rest, pack_a, pack_b, 0);
      break;
    }
    const i64 R = t->*P3::gemm_r;
    const i64 width_cap = part_width_cap<P3>(R > 0 ? R : 1, room,
                                             t->*P3::block_k, t->*P3::unroll_n);
    const i64 w = n_to - s < threads * width_cap ? n_to - s : threads * width_cap;
    job->threads = threads;
    job->args.num_threads = threads;
    split_parts(m_from, m_to - m_from, threads, 0, 1, job->row_bounds);
    split_parts(s, w, threads, 0, 1, job->col_bounds);
    job->mailbox.clear(threads);
    queue_entry* const queue = job->queue;
    std::memset(static_cast<void*>(queue), 0, sizeof(queue_entry) * threads);
    for (i64 i = 0; i < threads; ++i) {
      queue[i].work_fn = reinterpret_cast<void*>(&gemm3m_inner<P3, Op>);
      queue[i].args = &job->args;
      queue[i].next = i + 1 < threads ? &queue[i + 1] : nullptr;
      queue[i].mode = mode_gemm_driver | P3::mode;
    }
    queue[0].pack_a = pack_a;
    queue[0].pack_b = pack_b;
    exec_blas_claimed(&claim, threads, queue);
    if (gemm3m_step_observer_fn observe =
            gemm3m_step_observer.load(std::memory_order_acquire))
      observe(*job);
    s += w;
  }
  delete_job_record(job);
  return 0;
}

// ---------------------------------------------------------------- entry

template <class P3, class Op, driver_fn Serial>
int gemm3m_thread(driver_args* args, index_range* range_m, index_range* range_n,
                  void* pack_a, void* pack_b) {
  const target_table* t = current_table();
  const i64 r = range_m ? range_m->end - range_m->begin : args->m;
  const decision3m d = decide3m(args->num_threads, t->thread_min_width,
                                t->*P3::block_m, args->m, args->n, r);
  if (d.how == spread3m::serial) {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }
  if (d.how == spread3m::one_job)
    return gemm3m_job_run<P3, Op, Serial>(args, range_m, range_n, pack_a,
                                          pack_b, d.row_threads);
  // Grid: the column groups one after another, each T row threads wide.
  args->num_threads = d.row_threads;
  const i64 n_from = range_n ? range_n->begin : 0;
  const i64 n_to = range_n ? range_n->end : args->n;
  if (n_to <= n_from) return 0;
  i64 bounds[job_max_threads + 1];
  split_parts(n_from, n_to - n_from, d.groups, 0, 1, bounds);
  for (i64 g = 0; g < d.groups && bounds[g] < bounds[g + 1]; ++g) {
    index_range cols{bounds[g], bounds[g + 1]};
    gemm3m_job_run<P3, Op, Serial>(args, range_m, &cols, pack_a, pack_b,
                                   d.row_threads);
  }
  return 0;
}

}  // namespace tesmira::level3
