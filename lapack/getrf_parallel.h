// The threaded LU factorization with look-ahead.
//
// The columns go in panels that narrow as the factorization advances
// (lu_panel), at most Q columns. After a
// panel is factorized, one step applies it to everything on its right: the
// calling thread updates the next panel's columns (the look-ahead band) and
// factorizes that panel with the serial blocked driver, while the workers
// update the rest of the trailing matrix in chunks of columns
// (interchanges, rows of U, trailing rows), each chunk taken by whichever
// thread claims it next, the calling thread too once its panel is done.
// The chunks of a step share no data that any of them writes, so they
// never wait on each other: each packs its own copy of the panel's triangle
// and its blocks of L and U in the packing areas of the thread running it.
//
// The thread server never waits for a worker: chunks no worker comes for
// are run by the calling thread, so two application threads that factorize
// at the same time share the pool without holding each other up, and a
// worker that the system does not schedule holds a step up by at most the
// one chunk it has started. All step state lives in this frame (the queue
// entries and the chunks' column bounds); the only recursion is the serial
// driver's, whose depth is log2(Q / unroll).
// Each step also applies its panel's interchanges to the columns of the
// earlier panels, in chunks of their own (nothing else touches those
// columns during the step), so no pass over them is left at the end; the
// last panel's step does only that.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>

#include "lapack/lu_serial.h"
#include "runtime/thread_server.h"

namespace tesmira::lapack {

// What the chunks of one step share (read only while the step runs): the
// matrix, the panel and the column ranges of the chunks. Chunks below
// `swaps` apply the panel's interchanges to columns left of it (the earlier
// panels'); the others update columns right of the band.
struct lu_step : chunk_job {
  void* A;      // first element of the whole matrix
  void* a;      // first element of the sub-problem
  i64 lda, off, m;  // sub-problem rows
  i64 is, bk;   // the panel
  i64 swaps;
  const int* ipiv;
  index_range cols[6 * max_threads];
};

template <class Pr>
void lu_step_chunk(chunk_job* job, i64 i, void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  const lu_step& s = *static_cast<const lu_step*>(job);
  const index_range c = s.cols[i];
  if (i < s.swaps) {
    lk<Pr>::laswp_plus(c.end - c.begin, s.off + s.is + 1, s.off + s.is + s.bk,
                       static_cast<R*>(s.A) + (s.off + c.begin) * s.lda * C, s.lda,
                       s.ipiv);
    return;
  }
  update_right<Pr>(static_cast<R*>(s.A), static_cast<R*>(s.a), s.lda, s.off,
                   s.m, s.is, s.bk, c.begin, c.end, s.ipiv, pack_a, pack_b);
}

// Chunks of a step: columns in whole unroll widths, about two per thread
// but at least lu_chunk_min wide (each chunk packs the panel's rows of L
// once more), at most the step's array; the interchanges left of the panel
// in chunks at least lu_swap_min wide.
inline constexpr i64 lu_chunks_per_thread = 2;
inline constexpr i64 lu_chunk_min = 128;
inline constexpr i64 lu_swap_min = 256;
inline constexpr i64 lu_swap_chunks = 2 * max_threads;

// The width of the panel that starts where `left` columns remain. The
// calling thread updates the next panel's band and factorizes it while
// the other threads update the rest, so its work, about m bk^2 against
// m (left - bk) bk / (threads - 1), is kept no larger: bk about
// (1 - sqrt(1 - 1 / threads)) left, which narrows the panels as the
// factorization advances. Whole unroll widths, at least lu_panel_min
// (narrower panels make the updates' products too shallow), at most Q.
inline i64 lu_panel_min_of(i64 u) { return 4 * u > 32 ? 4 * u : 32; }
inline i64 lu_panel(i64 left, i64 threads, i64 u, i64 q) {
  const double share = 1 - std::sqrt(1 - 1 / double(threads));
  i64 nb = (static_cast<i64>(share * double(left)) + u - 1) / u * u;
  const i64 lo = lu_panel_min_of(u);
  if (nb < lo) nb = lo;
  if (nb > q) nb = q;
  return nb;
}

template <class Pr>
int getrf_parallel(driver_args* args, index_range* range_n, void* pack_a,
                   void* pack_b) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  const lu_range sub = sub_problem(args, range_n);
  if (sub.m <= 0 || sub.n <= 0) return 0;
  const target_table* t = current_table();
  const i64 u = t->*Pr::gemm_unroll_n;
  const i64 mn = sub.m < sub.n ? sub.m : sub.n;
  const i64 q = t->*Pr::gemm_q;
  i64 threads = args->num_threads;
  if (threads > max_threads) threads = max_threads;
  const i64 nb0 = threads > 1 ? lu_panel(sub.n, threads, u, q) : q;
  if (mn <= 2 * nb0 || threads <= 1)
    return getrf_single<Pr>(args, range_n, pack_a, pack_b);

  const i64 lda = args->lda, off = sub.offset;
  R* A = static_cast<R*>(args->a);
  R* a = A + (off + off * lda) * C;
  const int* ipiv = static_cast<const int*>(args->c);
  lu_step step;
  step.run = &lu_step_chunk<Pr>;
  step.A = A;
  step.a = a;
  step.lda = lda;
  step.off = off;
  step.m = sub.m;
  step.ipiv = ipiv;
  queue_entry queue[max_workers];
  constexpr i64 max_chunks = sizeof(step.cols) / sizeof(step.cols[0]) - lu_swap_chunks;

  // Cuts columns [0, c1) into the step's interchange chunks.
  auto swap_chunks = [&](i64 c1) {
    i64 width = (c1 + lu_chunks_per_thread * threads - 1) / (lu_chunks_per_thread * threads);
    if (width < lu_swap_min) width = lu_swap_min;
    if (width * lu_swap_chunks < c1) width = (c1 + lu_swap_chunks - 1) / lu_swap_chunks;
    i64 count = 0;
    for (i64 c = 0; c < c1; c += width)
      step.cols[count++] = {c, c1 - c < width ? c1 : c + width};
    return count;
  };

  i64 bk = mn < nb0 ? mn : nb0;
  index_range first{off, off + bk};
  int info = getrf_single<Pr>(args, &first, pack_a, pack_b);
  i64 is = 0;
  for (;;) {
    const i64 next = is + bk;
    step.is = is;
    step.bk = bk;
    step.next.store(0, std::memory_order_relaxed);
    step.finished.store(0, std::memory_order_relaxed);
    // The interchanges of this panel on the columns left of it.
    i64 count = swap_chunks(is);
    step.swaps = count;
    if (next >= sub.n) {
      // The last panel: only its interchanges to the left remain.
      step.count = count;
      const int helpers = static_cast<int>(count < threads - 1 ? count : threads - 1);
      chunk_job_start(&step, Pr::mode, helpers, queue);
      chunk_job_finish(&step, helpers, queue, pack_a, pack_b);
      break;
    }
    const i64 nb = lu_panel(sub.n - next, threads, u, q);
    const i64 bk_next = mn - next < nb ? mn - next : nb;  // 0 past mn
    const i64 band_end = next + bk_next;
    const i64 rest = sub.n - band_end;

    // Chunks of the columns right of the band, claimed by the workers that
    // come while the calling thread updates the band and factorizes the next
    // panel, and then by the calling thread.
    i64 width = (rest + lu_chunks_per_thread * threads - 1) / (lu_chunks_per_thread * threads);
    if (width < lu_chunk_min) width = lu_chunk_min;
    if (width * max_chunks < rest) width = (rest + max_chunks - 1) / max_chunks;
    width = (width + u - 1) / u * u;
    for (i64 c = band_end; c < sub.n; c += width)
      step.cols[count++] = {c, sub.n - c < width ? sub.n : c + width};
    step.count = count;
    const int helpers = static_cast<int>(count < threads - 1 ? count : threads - 1);
    chunk_job_start(&step, Pr::mode, helpers, queue);
    // The calling thread: the band, then the next panel.
    update_right<Pr>(A, a, lda, off, sub.m, is, bk, next, band_end, ipiv,
                     pack_a, pack_b);
    if (bk_next > 0) {
      index_range panel{off + next, off + band_end};
      const int iinfo = getrf_single<Pr>(args, &panel, pack_a, pack_b);
      if (iinfo != 0 && info == 0) info = iinfo + static_cast<int>(next);
    }
    chunk_job_finish(&step, helpers, queue, pack_a, pack_b);
    if (bk_next == 0) break;
    is = next;
    bk = bk_next;
  }
  return info;
}

}  // namespace tesmira::lapack
