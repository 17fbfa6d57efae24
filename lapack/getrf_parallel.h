// The threaded LU factorization with look-ahead.
//
// The columns go in panels of at most Q columns. After a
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
// Finally the later panels' interchanges are applied to the earlier
// panels' columns, split by columns over the threads.
#pragma once
#include <atomic>
#include <cstdint>

#include "lapack/lu_serial.h"
#include "runtime/l1_thread.h"
#include "runtime/thread_server.h"

namespace tesmira::lapack {

// What the chunks of one step share (read only while the step runs): the
// matrix, the panel and the column ranges of the chunks.
struct lu_step : chunk_job {
  void* A;      // first element of the whole matrix
  void* a;      // first element of the sub-problem
  i64 lda, off, m;  // sub-problem rows
  i64 is, bk;   // the panel
  const int* ipiv;
  index_range cols[4 * max_threads];
};

template <class Pr>
void lu_step_chunk(chunk_job* job, i64 i, void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  const lu_step& s = *static_cast<const lu_step*>(job);
  update_right<Pr>(static_cast<R*>(s.A), static_cast<R*>(s.a), s.lda, s.off,
                   s.m, s.is, s.bk, s.cols[i].begin, s.cols[i].end, s.ipiv,
                   pack_a, pack_b);
}

// Chunks of a step: columns in whole unroll widths, about two per thread
// but at least lu_chunk_min wide (each chunk packs the panel's rows of L
// once more), at most the step's array.
inline constexpr i64 lu_chunks_per_thread = 2;
inline constexpr i64 lu_chunk_min = 128;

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
  // Panels of an eighth of min(m, n), whole unroll widths, at least four
  // of them and at most Q: enough steps for the look-ahead to overlap the
  // panels with the updates.
  const i64 q = t->*Pr::gemm_q;
  i64 nb = ((mn / 8 + u - 1) / u) * u;
  if (nb < 4 * u) nb = 4 * u;
  if (nb > q) nb = q;
  i64 threads = args->num_threads;
  if (threads > max_threads) threads = max_threads;
  if (mn <= 2 * nb || threads <= 1)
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
  constexpr i64 max_chunks = sizeof(step.cols) / sizeof(step.cols[0]);

  i64 bk = mn < nb ? mn : nb;
  index_range first{off, off + bk};
  int info = getrf_single<Pr>(args, &first, pack_a, pack_b);
  for (i64 is = 0; is < mn;) {
    const i64 next = is + bk;
    if (next >= sub.n) break;
    const i64 bk_next = mn - next < nb ? mn - next : nb;  // 0 past mn
    step.is = is;
    step.bk = bk;
    const i64 band_end = next + bk_next;
    const i64 rest = sub.n - band_end;

    // Chunks of the columns right of the band, claimed by the workers that
    // come while the calling thread updates the band and factorizes the next
    // panel, and then by the calling thread.
    i64 width = (rest + lu_chunks_per_thread * threads - 1) / (lu_chunks_per_thread * threads);
    if (width < lu_chunk_min) width = lu_chunk_min;
    if (width * max_chunks < rest) width = (rest + max_chunks - 1) / max_chunks;
    width = (width + u - 1) / u * u;
    i64 count = 0;
    for (i64 c = band_end; c < sub.n; c += width)
      step.cols[count++] = {c, sub.n - c < width ? sub.n : c + width};
    step.next.store(0, std::memory_order_relaxed);
    step.finished.store(0, std::memory_order_relaxed);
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

  // Later panels' interchanges on the earlier panels' columns.
  R zero[2] = {R(0), R(0)};
  for (i64 is = 0; is < mn; is += nb) {
    const i64 w = mn - is < nb ? mn - is : nb;
    if (is + w >= mn) break;
    blas_level1_thread(Pr::mode, w, off + is + w + 1, off + mn, zero,
                       A + (off + is) * lda * C, lda, nullptr, 0,
                       const_cast<int*>(ipiv), 1,
                       reinterpret_cast<void*>(lapack_slots<Pr>::laswp_plus),
                       static_cast<int>(threads));
  }
  return info;
}

}  // namespace tesmira::lapack
