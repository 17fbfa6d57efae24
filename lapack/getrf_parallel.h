// The threaded LU factorization with look-ahead.
//
// The columns go in panels that narrow as the factorization advances
// (lu_panel), at most Q columns, after a few narrow first ones that ramp up
// to that width (lu_panels). After a panel is factorized, one step
// applies it to everything on its right. The next panel's columns (the
// look-ahead band) come first: the calling thread interchanges and solves
// their rows of U, and every thread takes the band's trailing rows in row
// blocks of P; once those are done the calling thread factorizes the next
// panel with the serial blocked driver, while the other threads go on with
// the rest of the trailing matrix in chunks of columns (interchanges, rows
// of U, trailing rows), each chunk taken by whichever thread claims it
// next, the calling thread too once its panel is done.
//
// The packed row blocks of the panel's L are shared by the chunks of the
// step (lu_shared_l): the first thread to need one packs it, and a thread
// that finds it being packed packs its own copy rather than wait, so no
// chunk waits on another. The panel's unit lower triangle is packed once a
// step, by the calling thread before any chunk starts, into the same area. The only wait is the calling thread's for the
// band's row blocks that other threads have started (one block each): it
// spins a while and then sleeps until the last of them wakes it.
//
// The thread server never waits for a worker: chunks no worker comes for
// are run by the calling thread, so two application threads that factorize
// at the same time share the pool without holding each other up, and a
// worker that the system does not schedule holds a step up by at most the
// one chunk it has started. All step state lives in this frame (the queue
// entries, the chunks' column bounds and the area of shared rows of L); the
// only recursion is the serial driver's, whose depth is log2(Q / unroll).
// The interchanges of each panel on the columns of the earlier panels wait
// for the end, where one pass of chunks applies all of them column by
// column (lu_swaps).
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "lapack/lu_serial.h"
#include "lapack/shared_area.h"
#include "runtime/thread_server.h"

namespace tesmira::lapack {

// What the chunks of one step share (read only while the step runs): the
// matrix, the panel, the column ranges of the chunks and the step's packed
// rows of L.
struct lu_step : chunk_job {
  void* A;      // first element of the whole matrix
  void* a;      // first element of the sub-problem
  i64 lda, off, m;  // sub-problem rows
  i64 is, bk;   // the panel
  const int* ipiv;
  const void* shared;  // lu_shared_l of the precision, or null
  // Chunks below `band` update row blocks of P of the next panel's columns
  // [next, band_end) from the packed rows of U at band_u; band_done counts
  // those finished. The others update cols[i - band].
  i64 band, next_col, band_end, piece;
  const void* band_u;
  const void* triangle;  // the panel's packed unit lower triangle, or null
  chunk_counter band_done;
  index_range cols[6 * max_threads];
};

template <class Pr>
void lu_step_chunk(chunk_job* job, i64 i, void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  const lu_step& s = *static_cast<const lu_step*>(job);
  const auto* shared = static_cast<const lu_shared_l<R>*>(s.shared);
  if (i < s.band) {
    update_piece<Pr>(static_cast<R*>(s.a), s.lda, s.is, s.bk, s.m, i, s.next_col,
                     s.band_end, static_cast<const R*>(s.band_u), pack_a, shared, s.piece);
    static_cast<lu_step*>(job)->band_done.add();
  } else {
    const index_range c = s.cols[i - s.band];
    update_right<Pr>(static_cast<R*>(s.A), static_cast<R*>(s.a), s.lda, s.off,
                     s.m, s.is, s.bk, c.begin, c.end, s.ipiv, pack_a, pack_b,
                     shared, static_cast<const R*>(s.triangle));
  }
}

// Chunks of a step: columns in whole unroll widths that narrow as the step
// goes on, each about a (lu_chunks_per_thread * threads)-th of the columns
// still to hand out but at least lu_chunk_min wide, at most the step's
// array. The first chunks are wide; the last ones, claimed when most
// threads have finished, are narrow, so the threads end the step close
// together (with equal chunks the last round leaves most threads waiting
// for a few whole-width chunks).
inline constexpr i64 lu_chunks_per_thread = 2;
inline constexpr i64 lu_chunk_min = 32;

// Cuts the columns [c0, c1) into such chunks at `cols` (room for `room`);
// returns how many.
inline i64 lu_cut_chunks(i64 c0, i64 c1, i64 threads, i64 u, index_range* cols,
                         i64 room) {
  i64 count = 0;
  for (i64 c = c0; c < c1;) {
    const i64 left = c1 - c, slots = room - count;
    i64 w = left / (lu_chunks_per_thread * threads);
    if (w < lu_chunk_min) w = lu_chunk_min;
    if (w * slots < left) w = (left + slots - 1) / slots;
    w = (w + u - 1) / u * u;
    if (w > left) w = left;
    cols[count++] = {c, c + w};
    c += w;
  }
  return count;
}

// The height of the pieces of a band of `rows` rows below the panel: the
// band's chunks, which every thread takes first while the calling thread
// waits for them all before it factorizes the next panel, so they are cut
// to about lu_band_pieces_per_thread per thread (whole unroll_m heights, at
// least lu_band_piece_min rows, an even share of a row block of P).
inline constexpr i64 lu_band_pieces_per_thread = 2;
inline constexpr i64 lu_band_piece_min = 32;
inline i64 lu_band_piece(i64 rows, i64 p, i64 threads, i64 um) {
  const i64 parts = lu_band_pieces_per_thread * threads;
  i64 h = (rows + parts - 1) / parts;
  if (h < lu_band_piece_min) h = lu_band_piece_min;
  if (h >= p) return p;
  h = (p + (p + h - 1) / h - 1) / ((p + h - 1) / h);  // an even share of P
  h = (h + um - 1) / um * um;
  return h < p ? h : p;
}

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

// The panels of a threaded factorization of n columns, mn = min(m, n):
// each lu_panel of the columns left, cut at mn, but the first ones ramp up
// to it: the first is lu_panel_min wide and each next one at most
// lu_panel_ramp times the columns before it. The first panel is factorized
// while the other threads wait (there is nothing else to do yet), so it is
// kept narrow; the next ones are factorized while the others update the
// trailing matrix with the panel before, whose work grows with that
// panel's width. `widest` is lu_panel of all n columns (the widest the
// rule gives: it narrows as the columns left do).
inline constexpr i64 lu_panel_ramp = 2;
struct lu_panels {
  i64 n, mn, threads, u, q, widest;
  i64 width_at(i64 next) const {
    i64 nb = next == 0 ? lu_panel_min_of(u) : lu_panel(n - next, threads, u, q);
    if (next > 0 && nb > lu_panel_ramp * next) nb = lu_panel_ramp * next;
    return mn - next < nb ? mn - next : nb;  // 0 past mn
  }
};

// The interchanges of the later panels on the columns of the earlier ones,
// left to the end: then each column takes all of them at once while it is
// in cache, where a pass per panel would fetch its rows again every step.
// They go through interchange_block, as in the one-thread driver: a block of
// columns an interchange, the pivot rows asked for ahead. Chunk i holds
// columns [i w, (i + 1) w) of [0, end).
struct lu_swaps : chunk_job {
  void* A;
  i64 lda, off, end, width;
  const int* ipiv;
  lu_panels panels;
};

// Columns an interchange moves at once (interchange_block); the chunks are
// whole multiples of it.
inline constexpr i64 lu_swap_block = 24;

template <class Pr>
void lu_swap_chunk(chunk_job* job, i64 i, void*, void*) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  const lu_swaps& s = *static_cast<const lu_swaps*>(job);
  const i64 c0 = i * s.width, c1 = c0 + s.width < s.end ? c0 + s.width : s.end;
  R* A = static_cast<R*>(s.A);
  for (i64 is = 0; is < c1;) {
    const i64 bk = s.panels.width_at(is);
    if (bk <= 0) break;
    const i64 e = is + bk;
    const i64 b = is > c0 ? is : c0, f = e < c1 ? e : c1;
    if (b < f && e < s.panels.mn)
      interchange_block<R, C, lu_swap_block>(f - b, s.off + e + 1, s.off + s.panels.mn,
                                             A + (s.off + b) * s.lda * C, s.lda, s.ipiv);
    is = e;
  }
}
inline constexpr i64 lu_swap_min = 32;

// The packed rows of L that the chunks of a step share: one area of
// ceil(m / P) row blocks of P x w elements and their states, w the widest
// panel (lu_panels::widest),
// taken for the whole factorization; none when it cannot be had (each
// chunk then packs its own).
// Test seam: when set, the shared area is never had, as when its
// allocation fails.
inline std::atomic<bool> lu_shared_area_refused{false};

template <class R> struct lu_shared_area {
  lu_shared_l<R> l{nullptr, 0, nullptr};
  i64 blocks = 0;
  R* band_u = nullptr;    // w x w elements: the packed rows of U of a band
  R* triangle = nullptr;  // w x w elements: the step's packed unit lower triangle
  shared_block_area memory;
  lu_shared_area(i64 m, i64 p, i64 w, i64 c)
      : blocks((m + p - 1) / p),
        memory(std::size_t(blocks * packed_block_stride(p, w, c) +
                           2 * packed_block_stride(w, w, c)) * sizeof(R),
               blocks, lu_shared_area_refused.load(std::memory_order_relaxed)) {
    if (memory.data() == nullptr) return;
    l.stride = packed_block_stride(p, w, c);
    l.data = static_cast<R*>(memory.data());
    band_u = l.data + blocks * l.stride;
    triangle = band_u + packed_block_stride(w, w, c);
    l.state = memory.states();
  }
  // Null, or the area with every row block unpacked, packed by a band's
  // pieces of `piece` rows (0: by the chunks that need them).
  const lu_shared_l<R>* fresh(i64 piece) {
    if (l.data == nullptr) return nullptr;
    for (i64 b = 0; b < blocks; ++b) l.state[b].store(0, std::memory_order_relaxed);
    l.piece = piece;
    return &l;
  }
};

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
  const lu_panels panels{sub.n, mn, threads, u, q, nb0};
  lu_shared_area<R> shared(sub.m, t->*Pr::gemm_p, panels.widest, C);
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

  i64 bk = panels.width_at(0);
  index_range first{off, off + bk};
  int info = getrf_single<Pr>(args, &first, pack_a, pack_b);
  i64 is = 0;
  for (;;) {
    const i64 next = is + bk;
    if (next >= sub.n) break;
    const i64 bk_next = panels.width_at(next);
    const i64 band_end = next + bk_next;
    step.is = is;
    step.bk = bk;
    step.next.store(0, std::memory_order_relaxed);
    step.finished.store(0, std::memory_order_relaxed);
    const i64 p = t->*Pr::gemm_p;
    const i64 piece =
        bk_next > 0 ? lu_band_piece(sub.m - next, p, threads, t->*Pr::gemm_unroll_m) : 0;
    step.shared = shared.fresh(piece);
    // The band's rows of U on the calling thread, and its trailing rows in
    // chunks of P rows that every thread takes first.
    step.band = 0;
    step.band_done.reset();
    // The panel's packed triangle, for the band and every chunk of the step.
    step.triangle = nullptr;
    if (step.shared != nullptr) {
      (t->*lapack_slots<Pr>::trsm_iltucopy)(bk, bk, a + (is + is * lda) * C, lda, 0,
                                            shared.triangle);
      step.triangle = shared.triangle;
    }
    if (step.shared != nullptr && bk_next > 0) {
      update_top<Pr>(A, a, lda, off, is, bk, next, band_end, ipiv, shared.triangle,
                     shared.band_u);
      step.band = lu_piece_count(sub.m - next, p, piece);
      step.piece = piece;
      step.next_col = next;
      step.band_end = band_end;
      step.band_u = shared.band_u;
    }

    // Chunks of the columns right of the band, claimed by the workers that
    // come while the calling thread updates the band and factorizes the next
    // panel, and then by the calling thread.
    const i64 count = lu_cut_chunks(band_end, sub.n, threads, u, step.cols, max_chunks);
    step.count = count + step.band;
    const int helpers = static_cast<int>(step.count < threads - 1 ? step.count : threads - 1);
    chunk_job_start(&step, Pr::mode, helpers, queue);
    // The calling thread: the band (its chunks, then the wait for the
    // ones other threads took), then the next panel.
    if (step.band > 0) {
      i64 c = step.next.load(std::memory_order_relaxed);
      while (c < step.band) {
        if (step.next.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) {
          lu_step_chunk<Pr>(&step, c, pack_a, pack_b);
          step.finished.fetch_add(1, std::memory_order_release);
          c = step.next.load(std::memory_order_relaxed);
        }
      }
      step.band_done.wait_at_least(static_cast<std::uint32_t>(step.band));
    } else {
      update_right<Pr>(A, a, lda, off, sub.m, is, bk, next, band_end, ipiv,
                       pack_a, pack_b, static_cast<const lu_shared_l<R>*>(step.shared),
                       static_cast<const R*>(step.triangle));
    }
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

  // The later panels' interchanges on the columns of the earlier panels.
  lu_swaps swaps;
  swaps.run = &lu_swap_chunk<Pr>;
  swaps.A = A;
  swaps.lda = lda;
  swaps.off = off;
  swaps.end = is;  // the last panel takes no interchanges after its own
  swaps.ipiv = ipiv;
  swaps.panels = panels;
  i64 w = (swaps.end + 4 * threads - 1) / (4 * threads);
  if (w < lu_swap_min) w = lu_swap_min;
  w = (w + lu_swap_block - 1) / lu_swap_block * lu_swap_block;
  swaps.width = w;
  swaps.count = (swaps.end + w - 1) / w;
  if (swaps.count > 0) {
    const int helpers = static_cast<int>(swaps.count < threads - 1 ? swaps.count : threads - 1);
    chunk_job_start(&swaps, Pr::mode, helpers, queue);
    chunk_job_finish(&swaps, helpers, queue, pack_a, pack_b);
  }
  return info;
}

}  // namespace tesmira::lapack
