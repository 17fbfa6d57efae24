// The threaded LU factorization with look-ahead.
//
// The columns go in panels that narrow as the factorization advances
// (lu_panel), at most Q columns, after a few narrow first ones that ramp up
// to that width (lu_panels). After a panel is factorized, one step
// applies it to everything on its right. The next panel's columns (the
// look-ahead band) come first: the calling thread interchanges and solves
// their rows of U, and every thread takes the band's trailing rows in
// pieces (lu_band_piece); once those are done the calling thread
// factorizes the next panel with the serial blocked driver, while the
// other threads go on with the rest of the trailing matrix in chunks of
// columns (interchanges, rows of U, trailing rows), each chunk taken by
// whichever thread claims it next, the calling thread too once its panel
// is done.
//
// The steps run as one flow of work (getrf_flow): the workers enter once,
// and a step's chunks wait only for the previous step's chunks of their
// own columns, not for the whole step. A chunk that ends after the next
// panel is factorized applies that panel's interchanges to its columns at
// once, and the next step leaves those columns' interchanges out. Where
// the flow's areas cannot be had, each step is a job of its own that ends
// when all its chunks are done (getrf_steps), with the same results.
//
// The packed row blocks of the panel's L are shared by the chunks of the
// step (lu_shared_l): the band's pieces pack them, and a chunk that finds
// its block not complete packs its own copy rather than wait. The panel's
// unit lower triangle is packed once a step, by the calling thread before
// any chunk starts, into the same area. The calling thread waits for the
// band's pieces that other threads have started: it spins a while and then
// sleeps until the last of them wakes it.
//
// The thread server never waits for a worker: work no worker comes for is
// run by the calling thread, so two application threads that factorize at
// the same time share the pool without holding each other up, and a worker
// that the system does not schedule holds the work up by at most the one
// chunk it has started. The only recursion is the serial driver's, whose
// depth is log2(Q / unroll). The interchanges of each panel on the columns
// of the earlier panels wait: in the last steps, which leave most threads
// waiting, those threads apply the interchanges known by then to the
// columns that no step reads any more, and at the end one pass of chunks
// applies the rest column by column (lu_swaps).
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>

#include "lapack/lu_serial.h"
#include "lapack/shared_area.h"
#include "runtime/thread_server.h"

namespace tesmira::lapack {

// What the chunks of one step share (read only while the step runs): the
// matrix, the panel, the column ranges of the chunks and the step's packed
// rows of L.
// The matrix of a threaded factorization, as its jobs hold it.
struct lu_matrix {
  void* A;      // first element of the whole matrix
  void* a;      // first element of the sub-problem
  i64 lda, off, m;  // sub-problem rows
  const int* ipiv;
};
template <class Pr> lu_matrix lu_matrix_of(const driver_args* args, const lu_range& sub) {
  auto* A = static_cast<typename Pr::real*>(args->a);
  return {A, A + (sub.offset + sub.offset * args->lda) * Pr::comp, args->lda, sub.offset,
          sub.m, static_cast<const int*>(args->c)};
}

struct lu_step : chunk_job, lu_matrix {
  i64 is, bk;   // the panel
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
                     shared, static_cast<const R*>(s.triangle), true);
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

// The chunks of a step of the flow over the columns [c0, c1), whose first
// columns [c0, ahead) are the next panel's: the calling thread waits for
// them before it factorizes that panel's band and goes on with the next
// step, so the chunks of lu_cut_chunks that hold them are split into
// narrow ones that several threads take at once and finish together (a
// thread that the system does not schedule then holds back only a narrow
// one). A chunk splits from its first column in widths of `w`, a whole
// number of the kernels' column blocks (lu_ahead_chunk), so that every
// column goes through the kernels as in the chunk it came from: the
// results are the same. Where `room` would not hold the narrow chunks, the
// chunks are lu_cut_chunks'.
inline constexpr i64 lu_ahead_room = 64;
inline i64 lu_cut_step_chunks(i64 c0, i64 ahead, i64 c1, i64 threads, i64 u, i64 w,
                              index_range* cols, i64 room) {
  const i64 count = lu_cut_chunks(c0, c1, threads, u, cols, room);
  index_range split[lu_ahead_room];
  i64 n = 0, j = 0;
  for (; j < count && cols[j].begin < ahead; ++j) {
    i64 b = cols[j].begin;
    for (; b < ahead && b + w < cols[j].end; b += w) {
      if (n + 1 >= lu_ahead_room) return count;
      split[n++] = {b, b + w};
    }
    split[n++] = {b, cols[j].end};
  }
  const i64 added = n - j;
  if (added <= 0 || count + added > room) return count;
  for (i64 i = count - 1; i >= j; --i) cols[i + added] = cols[i];
  for (i64 i = 0; i < n; ++i) cols[i] = split[i];
  return count + added;
}

// The width of those narrow chunks: lu_ahead_columns or more, whole
// solve_step widths (the triangular solve of the rows of U takes that
// many columns at a time from a chunk's first) and whole column groups of
// the GEMM kernels. The kernels walk a chunk's columns in groups from its
// first column and some sum the rows of their last row tiles in split sums
// only inside a whole group (the AVX-512 double kernel's 12-column groups
// under 2-column unroll widths), so a narrow chunk must begin a whole
// number of groups after its chunk's first column; every kernel's group
// divides lu_kernel_group.
inline constexpr i64 lu_ahead_columns = 16;
inline constexpr i64 lu_kernel_group = 24;
inline i64 lu_ahead_chunk(i64 u) {
  const i64 step = solve_step(u);
  i64 w = step;
  while (w % lu_kernel_group != 0) w += step;
  return (lu_ahead_columns + w - 1) / w * w;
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
// factorization advances, times `scale` (lu_panel_scale). Whole unroll
// widths, at least lu_panel_min (narrower panels make the updates'
// products too shallow), at most Q.
inline i64 lu_panel_min_of(i64 u) { return 4 * u > 32 ? 4 * u : 32; }
inline i64 lu_panel(i64 left, i64 threads, i64 u, i64 q, double scale = 1) {
  const double share = scale * (1 - std::sqrt(1 - 1 / double(threads)));
  i64 nb = (static_cast<i64>(share * double(left)) + u - 1) / u * u;
  const i64 lo = lu_panel_min_of(u);
  if (nb < lo) nb = lo;
  if (nb > q) nb = q;
  return nb;
}

// The scale of that rule in each precision. The balance above counts the
// panel's and the update's work alike, but the update's products run
// faster the deeper they are (in double, at depth 96 about 0.7 of their
// rate at full depth, at 136 about 0.8, at 192 about 0.87), and in double
// the calling thread has room to spare beside its panels: panels 1.5
// times as wide end the factorization sooner. In the other precisions,
// whose panels take the calling thread longer against the update, the
// rule stands as it is.
template <class Pr> constexpr double lu_panel_scale() {
  return sizeof(typename Pr::real) == 8 && Pr::comp == 1 ? 1.5 : 1.0;
}

// The panels of a threaded factorization of n columns, mn = min(m, n):
// each lu_panel of the columns left, cut at mn, but the first ones ramp up
// to it: the first is lu_panel_min wide and each next one at most
// lu_panel_ramp times the columns before it. The first panel is factorized
// while the other threads wait (there is nothing else to do yet), so it is
// kept narrow; the next ones are factorized while the others update the
// trailing matrix with the panel before, whose work grows with that
// panel's width. `widest` is lu_panel of all n columns at `scale` (the
// widest the rule gives: it narrows as the columns left do).
inline constexpr i64 lu_panel_ramp = 2;
struct lu_panels {
  i64 n, mn, threads, u, q, widest;
  double scale = 1;  // of lu_panel
  i64 width_at(i64 next) const {
    i64 nb = next == 0 ? lu_panel_min_of(u) : lu_panel(n - next, threads, u, q, scale);
    if (next > 0 && nb > lu_panel_ramp * next) nb = lu_panel_ramp * next;
    return mn - next < nb ? mn - next : nb;  // 0 past mn
  }
};

// The interchanges of the later panels on the columns of the earlier ones,
// left to the end: then each column takes all of them at once while it is
// in cache, where a pass per panel would fetch its rows again every step.
// They go through interchange_columns, as in the one-thread driver: the
// rows that move gathered column by column in the thread's pack_b, or a
// block of columns an interchange where that does not pay. Chunk i holds
// columns [i w, (i + 1) w) of [0, end).
//
// The flow takes the first part of them early (lu_early_swaps): once the
// panels up to row `rows` are factorized and the steps that read the
// columns of a chunk are over, the interchanges of rows up to `rows` on that
// chunk's columns are work for threads that have nothing else to do (the
// last steps leave most threads waiting); the final pass then applies only
// the rest to those chunks, rows rows + 1 .. min(m, n). Each column takes
// the same interchanges in the same order either way.
inline constexpr i64 lu_early_room = 8 * max_threads;
struct lu_early_swaps {
  i64 rows = 0;                  // 0: none taken early
  i64 count = 0;                 // chunks that hold columns left of `rows`
  std::atomic<i64> next{0};      // chunks taken
  std::atomic<std::uint8_t> done[lu_early_room] = {};
};

struct lu_swaps : chunk_job {
  void* A;
  i64 lda, off, end, width;
  const int* ipiv;
  lu_panels panels;
  const lu_early_swaps* early = nullptr;
};

// On the columns [c0, c1) of the panels, the interchanges of rows from + 1
// .. to (whole-matrix rows off + from + 1 ..) that come after each column's
// own panel.
template <class Pr>
void lu_swap_columns(typename Pr::real* A, i64 lda, i64 off, const int* ipiv,
                     const lu_panels& panels, i64 c0, i64 c1, i64 from, i64 to,
                     void* scratch) {
  constexpr i64 C = Pr::comp;
  for (i64 is = 0; is < c1;) {
    const i64 bk = panels.width_at(is);
    if (bk <= 0) break;
    const i64 e = is + bk;
    const i64 b = is > c0 ? is : c0, f = e < c1 ? e : c1;
    const i64 k1 = e > from ? e : from;
    if (b < f && k1 < to)
      interchange_columns<typename Pr::real, C>(f - b, off + k1 + 1, off + to,
                                                A + (off + b) * lda * C, lda, ipiv, scratch,
                                                scratch != nullptr ? pack_b_room<Pr>() : 0);
    is = e;
  }
}

template <class Pr>
void lu_swap_chunk(chunk_job* job, i64 i, void*, void* pack_b) {
  using R = typename Pr::real;
  const lu_swaps& s = *static_cast<const lu_swaps*>(job);
  const i64 c0 = i * s.width, c1 = c0 + s.width < s.end ? c0 + s.width : s.end;
  const bool early = s.early != nullptr && i < s.early->count &&
                     s.early->done[i].load(std::memory_order_acquire) != 0;
  lu_swap_columns<Pr>(static_cast<R*>(s.A), s.lda, s.off, s.ipiv, s.panels, c0, c1,
                      early ? s.early->rows : 0, s.panels.mn, pack_b);
}
inline constexpr i64 lu_swap_min = 32;

// The width of the chunks of the final pass over `end` columns: whole
// multiples of lu_swap_block (the columns an interchange moves at once where
// they go through interchange_block).
inline i64 lu_swap_width(i64 end, i64 threads) {
  i64 w = (end + 4 * threads - 1) / (4 * threads);
  if (w < lu_swap_min) w = lu_swap_min;
  return (w + lu_swap_block - 1) / lu_swap_block * lu_swap_block;
}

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

// The factorization as one flow of work instead of a job per step: the
// workers enter once and take work until the factorization ends, and a
// step's chunks need not wait for the whole previous step, only for its
// chunks of the same columns. The calling thread publishes step k (the
// panel's packed triangle, the band's rows of U, the band's pieces and the
// column chunks right of the band) as soon as panel k is factorized and the
// previous step's chunks of the band's columns are done; the threads take
// the newest step's band pieces first, then the column chunks of the oldest
// step that has any left, each waiting, before it starts, for the previous
// step's chunks of its columns (already taken: a step's chunks are taken
// only once all of the previous step's are). So the threads that finish a
// step early go on with the next one while the last chunks of a step and
// the next panel's factorization still run, and no step ends with a
// barrier. Three shared areas serve the steps in turn: step k reuses the
// area of step k - 3 once all of that step's chunks are done.
struct lu_flow_step {
  i64 is, bk;                   // the panel
  i64 next_col, band_end;       // the band: the next panel's columns
  i64 band, piece;              // its pieces of rows
  i64 count;                    // column chunks right of the band
  const void* shared;           // lu_shared_l of the step's area
  const void* band_u;
  const void* triangle;
  std::atomic<i64> band_next{0};
  chunk_counter band_done;
  std::atomic<i64> next{0};     // column chunks taken
  std::atomic<i64> finished{0}; // and done
  index_range cols[6 * max_threads];
  std::atomic<std::uint8_t> done[6 * max_threads];
  // Chunks that took the next panel's interchanges (lu_flow_take).
  std::atomic<std::uint8_t> swapped[6 * max_threads];
};

// The column ranges of step p's chunks over [c0, c1) that took the next
// panel's interchanges, ascending, at `out` (room for all of p's chunks);
// returns how many.
inline i64 lu_swapped_over(const lu_flow_step& p, i64 c0, i64 c1, index_range* out) {
  i64 n = 0;
  for (i64 j = 0; j < p.count && p.cols[j].begin < c1; ++j)
    if (p.cols[j].end > c0 && p.swapped[j].load(std::memory_order_acquire) != 0)
      out[n++] = p.cols[j];
  return n;
}

// The early interchanges take the rows up to where the last
// (1 / lu_early_part) of the columns start.
inline constexpr i64 lu_early_part = 6;

// Shared areas the steps take in turn.
inline constexpr i64 lu_flow_areas = 3;

struct lu_flow : chunk_job, lu_matrix {
  lu_flow_step* steps;
  std::atomic<i64> front{0};  // steps published
  std::atomic<bool> over{false};
  std::atomic<std::uint32_t> generation{0};
  std::atomic<std::uint32_t> sleepers{0};
  // The interchanges taken early (null: none), the columns of the final
  // pass and its chunks' width, and the steps over (all of steps [0,
  // over_steps) are).
  lu_early_swaps* early = nullptr;
  const lu_panels* panels = nullptr;
  i64 swap_end = 0, swap_width = 0;
  std::atomic<bool> early_open{false};
  std::atomic<i64> over_steps{0};
  std::atomic<i64> factored{0};  // panels factorized
};

// Whether all chunks of a step are done.
inline bool lu_step_over(const lu_flow_step& s) {
  return s.finished.load(std::memory_order_acquire) >= s.count &&
         s.band_done.count.load(std::memory_order_acquire) >= static_cast<std::uint32_t>(s.band);
}

// The next chunk of the early interchanges if it can be taken now: its
// columns' steps are over (the steps read those columns' rows of L); -1 if
// not.
inline i64 lu_flow_early_ready(lu_flow& f) {
  if (f.early == nullptr || !f.early_open.load(std::memory_order_acquire)) return -1;
  const lu_early_swaps& e = *f.early;
  const i64 i = e.next.load(std::memory_order_relaxed);
  if (i >= e.count) return -1;
  const i64 front = f.front.load(std::memory_order_acquire);
  i64 c = f.over_steps.load(std::memory_order_acquire);
  while (c < front && lu_step_over(f.steps[c]))
    if (f.over_steps.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) ++c;
  i64 c1 = (i + 1) * f.swap_width;
  if (c1 > e.rows) c1 = e.rows;
  // The steps of the panels left of c1 must be over.
  return c >= front || f.steps[c].is >= c1 ? i : -1;
}

template <class Pr>
bool lu_flow_early_take(lu_flow& f, void* pack_b) {
  using R = typename Pr::real;
  for (i64 i = lu_flow_early_ready(f); i >= 0; i = lu_flow_early_ready(f)) {
    if (!f.early->next.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) continue;
    const i64 c0 = i * f.swap_width;
    i64 c1 = c0 + f.swap_width;
    if (c1 > f.swap_end) c1 = f.swap_end;
    lu_swap_columns<Pr>(static_cast<R*>(f.A), f.lda, f.off, f.ipiv, *f.panels, c0, c1, 0,
                        f.early->rows, pack_b);
    f.early->done[i].store(1, std::memory_order_release);
    return true;
  }
  return false;
}

// Waits, spinning a while and then sleeping a little at a time, until
// `ready` holds: for work that another thread has started. A yield now and
// then that shows other threads waiting for the core ends the spinning, and
// so does an oversubscribed machine (spin_budget).
template <class F> void lu_wait_for(F ready) {
  spin_budget budget;
  bool spin = true;
  for (unsigned n = 1; !ready(); ++n) {
    if (spin && !budget.spent()) {
      _mm_pause();
      if (n % 512 == 0 && yield_was_contended()) spin = false;
      continue;
    }
    const timespec pause{0, 20000};
    nanosleep(&pause, nullptr);
  }
}

// Waits until step j's column chunks that cover [c0, c1) are done.
inline void lu_flow_wait_columns(const lu_flow_step& p, i64 c0, i64 c1) {
  for (i64 j = 0; j < p.count && p.cols[j].begin < c1; ++j) {
    if (p.cols[j].end <= c0) continue;
    lu_wait_for([&] { return p.done[j].load(std::memory_order_acquire) != 0; });
  }
}

// Takes and runs one piece of work; false when none is left to take.
// `oldest` (the caller's) is the first step that may have column chunks
// left. The early interchanges come last, and only for `early` (workers:
// the calling thread has the panels to factorize).
template <class Pr>
bool lu_flow_take(lu_flow& f, i64& oldest, void* pack_a, void* pack_b, bool early = false) {
  using R = typename Pr::real;
  const i64 front = f.front.load(std::memory_order_acquire);
  if (front == 0) return false;
  R* A = static_cast<R*>(f.A);
  R* a = static_cast<R*>(f.a);
  lu_flow_step& s = f.steps[front - 1];
  for (i64 c = s.band_next.load(std::memory_order_relaxed); c < s.band;) {
    if (!s.band_next.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) continue;
    update_piece<Pr>(a, f.lda, s.is, s.bk, f.m, c, s.next_col, s.band_end,
                     static_cast<const R*>(s.band_u), pack_a,
                     static_cast<const lu_shared_l<R>*>(s.shared), s.piece);
    s.band_done.add();
    return true;
  }
  for (i64 k = oldest; k < front; ++k) {
    lu_flow_step& t = f.steps[k];
    for (i64 c = t.next.load(std::memory_order_relaxed); c < t.count;) {
      if (!t.next.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) continue;
      const index_range cols = t.cols[c];
      index_range swapped[6 * max_threads];
      i64 swaps = 0;
      if (k > 0) {
        lu_flow_wait_columns(f.steps[k - 1], cols.begin, cols.end);
        swaps = lu_swapped_over(f.steps[k - 1], cols.begin, cols.end, swapped);
      }
      update_right<Pr>(A, a, f.lda, f.off, f.m, t.is, t.bk, cols.begin, cols.end, f.ipiv,
                       pack_a, pack_b, static_cast<const lu_shared_l<R>*>(t.shared),
                       static_cast<const R*>(t.triangle), true, swapped, swaps);
      // Once the next panel is factorized, its interchanges on these
      // columns are taken here, while the columns' lines are still near
      // from the update, instead of by the next step, which fetches them
      // from memory again: the next step's chunks and band skip them
      // (each column takes the same interchanges in the same order).
      if (t.band_end > t.next_col && f.factored.load(std::memory_order_acquire) > k + 1) {
        interchange_block<R, Pr::comp, lu_top_swap_block>(
            cols.end - cols.begin, f.off + t.next_col + 1, f.off + t.band_end,
            A + (f.off + cols.begin) * f.lda * Pr::comp, f.lda, f.ipiv);
        t.swapped[c].store(1, std::memory_order_relaxed);
      }
      t.done[c].store(1, std::memory_order_release);
      t.finished.fetch_add(1, std::memory_order_release);
      return true;
    }
    if (k == oldest) ++oldest;
  }
  return early && lu_flow_early_take<Pr>(f, pack_b);
}

// A worker of the flow: takes work until the factorization is over; when
// there is none it waits for the next step, spinning a while (shorter on an
// oversubscribed machine, spin_budget), then asleep.
template <class Pr>
void lu_flow_worker(chunk_job* job, i64, void* pack_a, void* pack_b) {
  lu_flow& f = *static_cast<lu_flow*>(job);
  i64 oldest = 0;
  for (;;) {
    const i64 seen = f.front.load(std::memory_order_acquire);
    if (lu_flow_take<Pr>(f, oldest, pack_a, pack_b, true)) continue;
    spin_budget budget;
    bool spin = true;
    for (unsigned n = 1;; ++n) {
      if (f.over.load(std::memory_order_acquire)) {
        if (!lu_flow_take<Pr>(f, oldest, pack_a, pack_b, true)) return;
        break;
      }
      if (f.front.load(std::memory_order_acquire) != seen || lu_flow_early_ready(f) >= 0) break;
      if (spin && !budget.spent()) {
        _mm_pause();
        if (n % 512 == 0 && yield_was_contended()) spin = false;
        continue;
      }
      const std::uint32_t g = f.generation.load(std::memory_order_seq_cst);
      f.sleepers.fetch_add(1, std::memory_order_seq_cst);
      if (f.front.load(std::memory_order_seq_cst) == seen &&
          !f.over.load(std::memory_order_seq_cst) && lu_flow_early_ready(f) < 0)
        word_sleep(reinterpret_cast<std::uint32_t*>(&f.generation), g);
      f.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
  }
}

// Wakes the workers that sleep waiting for a step.
inline void lu_flow_wake(lu_flow& f) {
  f.generation.fetch_add(1, std::memory_order_seq_cst);
  if (f.sleepers.load(std::memory_order_seq_cst) != 0)
    word_wake(reinterpret_cast<std::uint32_t*>(&f.generation));
}

// The calling thread's waits: until step j's column chunks [j0, j1) are
// done, taking work (the oldest first) while any of them is not taken yet.
template <class Pr>
void lu_flow_need(lu_flow& f, i64 j, i64 j0, i64 j1, i64& oldest, void* pack_a,
                  void* pack_b) {
  lu_flow_step& s = f.steps[j];
  while (s.next.load(std::memory_order_acquire) < j1)
    if (!lu_flow_take<Pr>(f, oldest, pack_a, pack_b)) break;
  for (i64 c = j0; c < j1; ++c)
    lu_wait_for([&] { return s.done[c].load(std::memory_order_acquire) != 0; });
}

// The first and one past the last chunk of step s that cover [c0, c1).
inline index_range lu_chunks_over(const lu_flow_step& s, i64 c0, i64 c1) {
  i64 j0 = 0;
  while (j0 < s.count && s.cols[j0].end <= c0) ++j0;
  i64 j1 = j0;
  while (j1 < s.count && s.cols[j1].begin < c1) ++j1;
  return {j0, j1};
}

template <class Pr>
int getrf_flow(driver_args* args, const lu_range& sub, const lu_panels& panels,
               lu_shared_area<typename Pr::real>* areas, lu_flow_step* steps,
               lu_early_swaps* early, i64 swap_end, void* pack_a, void* pack_b, i64* last) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const i64 lda = args->lda, off = sub.offset, threads = panels.threads, u = panels.u;
  const i64 p = t->*Pr::gemm_p;
  R* A = static_cast<R*>(args->a);
  R* a = A + (off + off * lda) * C;
  const int* ipiv = static_cast<const int*>(args->c);
  lu_flow f;
  f.run = &lu_flow_worker<Pr>;
  static_cast<lu_matrix&>(f) = lu_matrix_of<Pr>(args, sub);
  f.steps = steps;
  f.count = threads - 1;
  f.early = early;
  f.panels = &panels;
  f.swap_end = swap_end;
  f.swap_width = lu_swap_width(swap_end, threads);
  queue_entry queue[max_workers];
  const int helpers = static_cast<int>(threads - 1);
  chunk_job_start(&f, Pr::mode, helpers, queue);
  constexpr i64 max_chunks = sizeof(steps[0].cols) / sizeof(steps[0].cols[0]);

  i64 bk = panels.width_at(0);
  index_range first{off, off + bk};
  int info = getrf_single<Pr>(args, &first, pack_a, pack_b);
  f.factored.store(1, std::memory_order_release);
  i64 oldest = 0, is = 0, k = 0;
  for (;; ++k) {
    const i64 next = is + bk;
    if (next >= sub.n) break;
    const i64 bk_next = panels.width_at(next);
    const i64 band_end = next + bk_next;
    lu_shared_area<R>& area = areas[k % lu_flow_areas];
    // The area's previous step must be over.
    if (k >= lu_flow_areas) {
      const lu_flow_step& old = steps[k - lu_flow_areas];
      lu_flow_need<Pr>(f, k - lu_flow_areas, 0, old.count, oldest, pack_a, pack_b);
      lu_wait_for([&] { return old.band_done.count.load(std::memory_order_acquire) >=
                               static_cast<std::uint32_t>(old.band); });
    }
    lu_flow_step& s = steps[k];
    s.is = is;
    s.bk = bk;
    s.next_col = next;
    s.band_end = band_end;
    s.piece = bk_next > 0 ? lu_band_piece(sub.m - next, p, threads, t->*Pr::gemm_unroll_m) : 0;
    s.shared = area.fresh(s.piece);
    (t->*lapack_slots<Pr>::trsm_iltucopy)(bk, bk, a + (is + is * lda) * C, lda, 0,
                                          area.triangle);
    s.triangle = area.triangle;
    s.band = 0;
    s.band_u = area.band_u;
    if (bk_next > 0) {
      // The band's columns as the previous step left them.
      index_range swapped[6 * max_threads];
      i64 swaps = 0;
      if (k >= 1) {
        const index_range need = lu_chunks_over(steps[k - 1], next, band_end);
        lu_flow_need<Pr>(f, k - 1, need.begin, need.end, oldest, pack_a, pack_b);
        swaps = lu_swapped_over(steps[k - 1], next, band_end, swapped);
      }
      update_top<Pr>(A, a, lda, off, is, bk, next, band_end, ipiv, area.triangle,
                     area.band_u, true, swapped, swaps);
      s.band = lu_piece_count(sub.m - next, p, s.piece);
    }
    s.count = lu_cut_step_chunks(band_end, band_end + panels.width_at(band_end), sub.n, threads,
                                 u, lu_ahead_chunk(u), s.cols, max_chunks);
    f.front.store(k + 1, std::memory_order_release);
    // The pivots of the rows up to the early interchanges' are all known.
    if (early != nullptr && next >= early->rows) f.early_open.store(true, std::memory_order_release);
    lu_flow_wake(f);
    // The band's pieces here too, then the wait for those others took, and
    // the next panel.
    if (bk_next > 0) {
      while (s.band_next.load(std::memory_order_relaxed) < s.band)
        if (!lu_flow_take<Pr>(f, oldest, pack_a, pack_b)) break;
      s.band_done.wait_at_least(static_cast<std::uint32_t>(s.band));
      index_range panel{off + next, off + band_end};
      const int iinfo = getrf_single<Pr>(args, &panel, pack_a, pack_b);
      if (iinfo != 0 && info == 0) info = iinfo + static_cast<int>(next);
      f.factored.store(k + 2, std::memory_order_release);
    }
    if (bk_next == 0) {
      ++k;
      break;
    }
    is = next;
    bk = bk_next;
  }
  *last = is;
  // The rest of the work, then every chunk done before the workers go.
  while (lu_flow_take<Pr>(f, oldest, pack_a, pack_b)) {
  }
  for (i64 j = 0; j < k; ++j) {
    const lu_flow_step& s = steps[j];
    lu_wait_for([&] { return s.finished.load(std::memory_order_acquire) >= s.count; });
    lu_wait_for([&] { return s.band_done.count.load(std::memory_order_acquire) >=
                             static_cast<std::uint32_t>(s.band); });
  }
  f.over.store(true, std::memory_order_seq_cst);
  lu_flow_wake(f);
  chunk_job_finish(&f, helpers, queue, pack_a, pack_b);
  return info;
}

// The later panels' interchanges on the columns of the earlier panels, the
// last of which starts at `last` (it takes no interchanges after its own);
// with `early`, less those the flow has taken early.
template <class Pr>
void lu_final_swaps(driver_args* args, const lu_range& sub, const lu_panels& panels,
                    i64 last, const lu_early_swaps* early, void* pack_a, void* pack_b) {
  const i64 threads = panels.threads;
  lu_swaps swaps;
  swaps.run = &lu_swap_chunk<Pr>;
  swaps.A = args->a;
  swaps.lda = args->lda;
  swaps.off = sub.offset;
  swaps.end = last;
  swaps.ipiv = static_cast<const int*>(args->c);
  swaps.panels = panels;
  swaps.early = early;
  const i64 w = lu_swap_width(swaps.end, threads);
  swaps.width = w;
  swaps.count = (swaps.end + w - 1) / w;
  if (swaps.count > 0) {
    queue_entry queue[max_workers];
    const int helpers = static_cast<int>(swaps.count < threads - 1 ? swaps.count : threads - 1);
    chunk_job_start(&swaps, Pr::mode, helpers, queue);
    chunk_job_finish(&swaps, helpers, queue, pack_a, pack_b);
  }
}

// The steps one job each, for when the flow's areas cannot be had: each
// step ends when all its chunks are done, and without the shared area the
// calling thread updates the band and every chunk packs its own rows of L.
template <class Pr>
int getrf_steps(driver_args* args, const lu_range& sub, const lu_panels& panels,
                void* pack_a, void* pack_b, i64* last) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const i64 lda = args->lda, off = sub.offset, threads = panels.threads, u = panels.u;
  R* A = static_cast<R*>(args->a);
  R* a = A + (off + off * lda) * C;
  const int* ipiv = static_cast<const int*>(args->c);
  lu_shared_area<R> shared(sub.m, t->*Pr::gemm_p, panels.widest, C);
  lu_step step;
  step.run = &lu_step_chunk<Pr>;
  static_cast<lu_matrix&>(step) = lu_matrix_of<Pr>(args, sub);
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
                     shared.band_u, true);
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
                       static_cast<const R*>(step.triangle), true);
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

  *last = is;
  return info;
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

  constexpr double scale = lu_panel_scale<Pr>();
  const lu_panels panels{sub.n, mn, threads, u, q, lu_panel(sub.n, threads, u, q, scale), scale};
  int info = 0;
  i64 last = 0;
  // The flow when its two areas and its step records can be had.
  i64 steps = 0;
  for (i64 at = 0, w = panels.width_at(0); at + w < sub.n && w > 0; ++steps) {
    at += w;
    w = panels.width_at(at);
  }
  const i64 p = t->*Pr::gemm_p, w = panels.widest;
  lu_shared_area<R> areas[lu_flow_areas] = {{sub.m, p, w, C}, {sub.m, p, w, C}, {sub.m, p, w, C}};
  lu_early_swaps early;
  bool had = steps > 0;
  for (const auto& area : areas) had = had && area.l.data != nullptr;
  // The early interchanges: rows up to the first panel in the last
  // lu_early_part of the columns, on the final pass's chunks left of them.
  i64 swap_end = 0;
  for (i64 at = 0;;) {
    const i64 w = panels.width_at(at);
    if (at + w >= mn) break;
    at += w;
    if (early.rows == 0 && mn - at <= mn / lu_early_part) early.rows = at;
    swap_end = at;
  }
  bool had_early = false;
  if (early.rows > 0) {
    early.count = (early.rows + lu_swap_width(swap_end, threads) - 1) / lu_swap_width(swap_end, threads);
    if (early.count > lu_early_room) early.rows = early.count = 0;
  }
  const std::size_t bytes = (std::size_t(steps) * sizeof(lu_flow_step) + 63) / 64 * 64;
  void* memory = had ? std::aligned_alloc(64, bytes) : nullptr;
  if (memory != nullptr) {
    auto* records = static_cast<lu_flow_step*>(memory);
    for (i64 j = 0; j < steps; ++j) new (&records[j]) lu_flow_step();
    info = getrf_flow<Pr>(args, sub, panels, areas, records, early.rows > 0 ? &early : nullptr,
                          swap_end, pack_a, pack_b, &last);
    had_early = early.rows > 0;
    for (i64 j = 0; j < steps; ++j) records[j].~lu_flow_step();
    std::free(memory);
  } else {
    info = getrf_steps<Pr>(args, sub, panels, pack_a, pack_b, &last);
  }
  lu_final_swaps<Pr>(args, sub, panels, last, had_early ? &early : nullptr, pack_a, pack_b);
  return info;
}

}  // namespace tesmira::lapack
