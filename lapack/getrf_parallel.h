// The threaded LU factorization with look-ahead.
//
// The columns go in panels of at most Q columns. After a
// panel is factorized, one step applies it to everything on its right: the
// calling thread updates the next panel's columns (the look-ahead band) and
// factorizes that panel with the serial blocked driver, while the workers
// update the rest of the trailing matrix, each its own contiguous block of
// columns (interchanges, rows of U, trailing rows). The parts of a step
// share no data that any of them writes, so they never wait on each other:
// each worker packs its own copy of the panel's triangle and its own blocks
// of L and U in its own packing areas.
//
// Workers are claimed for each step from the thread server, which never
// waits: the step is cut for the workers it obtained, and with none the
// calling thread does the whole step itself. So two application threads
// that factorize at the same time share the pool without holding each
// other up, and nothing spins on another thread's progress beyond the
// server's own wait for a started part to end. All step state lives in
// this frame (about 3 KiB: the queue entries and column bounds); the only
// recursion is the serial driver's, whose depth is log2(Q / unroll).
// Finally the later panels' interchanges are applied to the earlier
// panels' columns, split by columns over the threads.
#pragma once
#include <cstdint>
#include <cstring>

#include "lapack/lu_serial.h"
#include "runtime/l1_thread.h"
#include "runtime/thread_server.h"

namespace tesmira::lapack {

// What the parts of one step share (read only while the step runs).
struct lu_step {
  void* A;      // first element of the whole matrix
  void* a;      // first element of the sub-problem
  i64 lda, off, m;  // sub-problem rows
  i64 is, bk;   // the panel
  const int* ipiv;
};

template <class Pr>
int lu_step_part(driver_args* args, index_range*, index_range* range_n,
                 void* pack_a, void* pack_b, i64) {
  using R = typename Pr::real;
  const lu_step& s = *static_cast<const lu_step*>(args->shared_job);
  update_right<Pr>(static_cast<R*>(s.A), static_cast<R*>(s.a), s.lda, s.off,
                   s.m, s.is, s.bk, range_n->begin, range_n->end, s.ipiv,
                   pack_a, pack_b);
  return 0;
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
  // A worker's columns: at least a few unroll widths, so that a part is
  // worth its start.
  const i64 min_part = 4 * u;

  lu_step step{A, a, lda, off, sub.m, 0, 0, ipiv};
  driver_args part_args{};
  part_args.shared_job = &step;
  queue_entry queue[max_workers];
  index_range ranges[max_workers];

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

    // Parts for the workers that can be had now.
    i64 want = rest / min_part;
    if (want > threads - 1) want = threads - 1;
    worker_claim claim;
    claim.count = 1;
    i64 workers = 0;
    if (want > 0) {
      const int got = blas_thread_claim(static_cast<int>(want + 1), &claim);
      workers = got - 1;
    }
    if (workers > 0) {
      const i64 per = ((rest + workers - 1) / workers + u - 1) / u * u;
      i64 c = band_end, used = 0;
      for (i64 w = 0; w < workers && c < sub.n; ++w) {
        const i64 e = sub.n - c < per ? sub.n : c + per;
        ranges[w] = {c, e};
        std::memset(static_cast<void*>(&queue[w]), 0, sizeof(queue_entry));
        queue[w].work_fn = reinterpret_cast<void*>(&lu_step_part<Pr>);
        queue[w].args = &part_args;
        queue[w].range_n = &ranges[w];
        queue[w].mode = Pr::mode;
        c = e;
        ++used;
      }
      for (i64 w = 0; w < used; ++w)
        queue[w].next = w + 1 < used ? &queue[w + 1] : nullptr;
      workers = used;
      exec_blas_async_claimed(&claim, 0, queue);
    } else {
      blas_thread_release(&claim);
    }
    // The calling thread: the band (and, without workers, everything), then
    // the next panel.
    update_right<Pr>(A, a, lda, off, sub.m, is, bk, next,
                     workers > 0 ? band_end : sub.n, ipiv, pack_a, pack_b);
    if (bk_next > 0) {
      index_range panel{off + next, off + band_end};
      const int iinfo = getrf_single<Pr>(args, &panel, pack_a, pack_b);
      if (iinfo != 0 && info == 0) info = iinfo + static_cast<int>(next);
    }
    if (workers > 0) exec_blas_async_wait(workers, queue);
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
