// The library's own Cholesky factorization (potf2, potrf), product of a
// triangle with its (conjugate) transpose (lauu2, lauum), triangular inverse
// (trti2, trtri) and triangular solve (trtrs): one template per routine over
// the precision and the option letters.
//
// The unblocked forms work column by column through the Level-1 and Level-2
// slots of the current table and the Level-2 triangular drivers. The
// one-thread blocked Cholesky and triangle product work on packed panels
// with the triangular and rank-k triangle kernels directly: the panel is
// solved (or multiplied) while it is packed, and the packed copy serves the
// update. The one-thread inverse and every threaded form cut the matrix
// into diagonal blocks and do the work off the diagonal with the Level-3
// drivers (TRSM, TRMM, rank-k, GEMM), split over the threads by the
// partitioners; the steps of one routine never overlap.
//
// Failures (a pivot that is not positive) are 1-based columns counted from
// the first column of the range a driver was given; each recursion level
// adds the start of the failing block.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "include/tesmira_records.h"
#include "driver/level3/syrk_driver.h"
#include "driver/level3/trsm_loop.h"
#include "lapack/kernels.h"
#include "lapack/shared_area.h"
#include "runtime/partition.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::lapack {

// The matrix of a driver call: the record's a, n and lda, moved to the
// diagonal block of range_n when one is given.
template <class Pr> struct square {
  using R = typename Pr::real;
  static constexpr i64 C = Pr::comp;
  R* a;
  i64 n;
  i64 lda;
  square(driver_args* args, const index_range* range_n)
      : a(static_cast<R*>(args->a)), n(args->n), lda(args->lda) {
    if (range_n != nullptr) {
      a += range_n->begin * (lda + 1) * C;
      n = range_n->end - range_n->begin;
    }
  }
  R* at(i64 i, i64 j) const { return a + (i + j * lda) * C; }
  // The real part of element (i, j).
  R& re(i64 i, i64 j) const { return a[(i + j * lda) * C]; }
  // Stores (v, 0) into element (i, j).
  void set_real(i64 i, i64 j, R v) const {
    R* p = at(i, j);
    p[0] = v;
    if constexpr (C == 2) p[1] = R(0);
  }
};

// A record for the diagonal block of order `order` at `a`.
inline driver_args block_record(void* a, i64 order, i64 lda, i64 threads) {
  driver_args r{};
  r.a = a;
  r.n = order;
  r.lda = r.ldb = r.ldc = lda;
  r.num_threads = threads;
  return r;
}

// Runs a Level-3 driver on the whole record, split over `threads` by rows
// (ByRows) or columns; one thread calls it directly.
template <class Pr, bool ByRows>
inline void split_run(driver_fn f, driver_args* r, void* pack_a, void* pack_b,
                      i64 threads, int mode = Pr::mode) {
  if (threads <= 1) {
    f(r, nullptr, nullptr, pack_a, pack_b, 0);
  } else if (ByRows) {
    gemm_thread_m(mode, r, nullptr, nullptr, f, pack_a, pack_b, threads);
  } else {
    gemm_thread_n(mode, r, nullptr, nullptr, f, pack_a, pack_b, threads);
  }
}

// The packed rows of A that the tiles of one rank-k update share: per tile
// block b of the order (and the band's first range, which every band chunk
// of a Cholesky step multiplies, as block `blocks`), its rows in the inner
// form (the row pieces of P one after another, as a tile packs them) at
// slot 2b and in the outer form at slot 2b + 1, each slot `stride` reals
// with a state (0 not packed, 1 packing, 2 ready). Every tile of a row (column) block packs the same
// values, so the first tile to need a slot packs it there and the others
// read it; a tile that finds a slot being packed packs its own copy rather
// than wait, and the results do not depend on who packs.
template <class R> struct rank_shared {
  R* data;
  i64 stride;
  std::atomic<int>* state;
};

// The slot's packed rows, packed by `pack` into the slot or, when another
// thread is packing it (or there is no slot: none shared, or slot < 0),
// into `own`.
template <class R, class Pack>
inline R* shared_pack(const rank_shared<R>* sh, i64 slot, R* own, Pack pack) {
  if (sh != nullptr && slot >= 0) {
    std::atomic<int>& st = sh->state[slot];
    R* place = sh->data + slot * sh->stride;
    int v = st.load(std::memory_order_acquire);
    if (v == 0 && st.compare_exchange_strong(v, 1, std::memory_order_acq_rel)) {
      pack(place);
      st.store(2, std::memory_order_release);
      return place;
    }
    if (v == 2) return place;
  }
  pack(own);
  return own;
}

// The threaded rank-k update of the record's triangle (Upper or lower; c,
// n, k, lda, alpha; form N: A is n x k, Trans: k x n, the complex forms
// Hermitian), cut into square tiles of the stored triangle that any thread
// may take: a tile packs its own rows and columns of A and multiplies them
// with the triangle kernel, as the serial driver does for each of its
// blocks. Column chunks of the serial driver would each pack A's rows from
// the top of the triangle to the chunk's end again; a tile packs only its
// own, and with `shared` (k at most Q) takes those of row block bi and
// column block bj from the blocks' shared slots (a block below 0: none). The tiles are laid out by the
// order alone, so the bits do not depend on which thread runs which tile.
template <class Pr, bool Upper, bool Trans>
void rank_tile(const driver_args* r, i64 i0, i64 i1, i64 j0, i64 j1, void* pack_a,
               void* pack_b, const void* shared, i64 bi, i64 bj) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  constexpr bool herm = Pr::is_complex;
  constexpr int kind = level3::rank_kind<Trans, herm>;
  const target_table* t = current_table();
  const i64 k = r->k, lda = r->lda, ldc = r->ldc;
  const R* a = static_cast<const R*>(r->a);
  R* c = static_cast<R*>(r->c);
  const R* alpha_in = static_cast<const R*>(r->alpha);
  const R alpha[2] = {alpha_in[0], R(0)};
  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, u = t->*Pr::gemm_unroll_mn;
  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);
  const auto* sh = k <= Q ? static_cast<const rank_shared<R>*>(shared) : nullptr;
  for (i64 l0 = 0; l0 < k;) {
    const i64 kb = level3::depth_block(k - l0, Q);
    R* outer = shared_pack(sh, bj < 0 ? -1 : 2 * bj + 1, pb, [&](R* dst) {
      level3::rank_pack_outer<Pr, Trans>(t, kb, j1 - j0, a, lda, j0, l0, dst);
    });
    // The row pieces packed at once into the block's slot, or one by one
    // into pack_a when the slot is someone else's.
    R* inner = shared_pack(sh, bi < 0 ? -1 : 2 * bi, static_cast<R*>(nullptr), [&](R* dst) {
      if (dst == nullptr) return;
      for (i64 i = i0; i < i1;) {
        const i64 mb = level3::block_extent(i1 - i, P, u);
        level3::rank_pack_inner<Pr, Trans>(t, kb, mb, a, lda, i, l0, dst);
        dst += mb * kb * C;
        i += mb;
      }
    });
    for (i64 i = i0; i < i1;) {
      const i64 mb = level3::block_extent(i1 - i, P, u);
      R* x = inner;
      if (x == nullptr) {
        level3::rank_pack_inner<Pr, Trans>(t, kb, mb, a, lda, i, l0, pa);
        x = pa;
      } else {
        inner += mb * kb * C;
      }
      level3::tri_kernel<Pr, Upper, kind, false>(mb, j1 - j0, kb, alpha, x, outer,
                                                 c + (i + j0 * ldc) * C, ldc, i - j0, 1);
      i += mb;
    }
    l0 += kb;
  }
}

// Claims and runs on the calling thread, with its packing areas, the
// chunks of `job` below `end` that no thread has taken.
inline void claim_job_below(chunk_job& job, i64 end, void* pack_a, void* pack_b) {
  for (i64 c = job.next.load(std::memory_order_relaxed); c < end;) {
    if (job.next.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) {
      job.run(&job, c, pack_a, pack_b);
      job.finished.fetch_add(1, std::memory_order_release);
      c = job.next.load(std::memory_order_relaxed);
    }
  }
}

// The tiles: column block j of the order holds row blocks 0 .. j (upper)
// or j .. blocks - 1 (lower), chunk numbers column block by column block,
// the tiles' rows and columns counted from `base`. Chunks below `band` come
// first: the rectangles band_rows[c] x band_cols[c] of the triangle, which
// band_done counts as they finish.
struct rank_tiles : chunk_job {
  const driver_args* r;
  i64 n, side, blocks;
  void (*tile)(const driver_args*, i64, i64, i64, i64, void*, void*,
               const void*, i64, i64);
  i64 base = 0, band = 0;
  std::atomic<const void*> shared{nullptr};  // rank_shared of the precision, or null
  static constexpr i64 max_band = 4 * max_threads;
  index_range band_rows[max_band], band_cols[max_band];
  chunk_counter band_done;
  // Tiles that reach rows and columns from `held` on (below 0: none) wait
  // for held_done: the calling thread is still working on that corner.
  i64 held = -1;
  chunk_counter held_done;
  // The tiles that start within `corner` rows and columns of the order
  // (corner_count of them) add to corner_done as they finish.
  i64 corner = 0;
  std::uint32_t corner_count = 0;
  chunk_counter corner_done;
  // Chunks of another job that a thread runs before its next tile, those
  // of `urgent` below urgent_end (set once they may run): work the next
  // step waits for, which would otherwise come after every tile.
  std::atomic<chunk_job*> urgent{nullptr};
  i64 urgent_end = 0;
};
template <bool Upper>
void rank_tile_chunk(chunk_job* job, i64 index, void* pack_a, void* pack_b) {
  rank_tiles& g = *static_cast<rank_tiles*>(job);
  if (index < g.band) {
    // The diagonal block's whole range (the other side of the last band
    // chunk) is the row or column side of every band chunk beyond the
    // diagonal block and of its last piece: packed once, in the slots after
    // the tile blocks'.
    const index_range r = g.band_rows[index], c = g.band_cols[index];
    const index_range f = Upper ? g.band_rows[g.band - 1] : g.band_cols[g.band - 1];
    auto slot = [&](index_range x) {
      return x.begin == f.begin && x.end == f.end ? g.blocks : i64(-1);
    };
    g.tile(g.r, r.begin, r.end, c.begin, c.end, pack_a, pack_b,
           g.shared.load(std::memory_order_acquire), slot(r), slot(c));
    g.band_done.add();
    return;
  }
  if (chunk_job* u = g.urgent.load(std::memory_order_acquire))
    claim_job_below(*u, g.urgent_end, pack_a, pack_b);
  index -= g.band;
  i64 j = 0;
  for (;; ++j) {
    const i64 in_column = Upper ? j + 1 : g.blocks - j;
    if (index < in_column) break;
    index -= in_column;
  }
  const i64 i = Upper ? index : j + index;
  auto end = [&](i64 b) { return g.base + std::min(g.n, (b + 1) * g.side); };
  if (g.held >= 0 && end(i) > g.held && end(j) > g.held) g.held_done.wait_at_least(1);
  g.tile(g.r, g.base + i * g.side, end(i), g.base + j * g.side, end(j), pack_a, pack_b,
         g.shared.load(std::memory_order_acquire), i, j);
  if (i * g.side < g.corner && j * g.side < g.corner) g.corner_done.add();
}

// Tiles of about rank_tiles_per_thread a thread (a few to spare, for the
// threads that run faster), whole unroll_mn widths, at least rank_tile_min
// (each tile packs its rows and columns once for side^2 products of them)
// and at most R.
inline constexpr i64 rank_tiles_per_thread = 4;
inline constexpr i64 rank_tile_min = 128;

// Tile blocks along a side of the triangle for `threads` threads (at most;
// fewer where the tiles reach rank_tile_min).
inline i64 rank_blocks_per_side(i64 threads) {
  return static_cast<i64>(std::ceil(std::sqrt(2.0 * rank_tiles_per_thread * threads)));
}
template <class Pr> inline i64 rank_tile_side(i64 n, i64 threads) {
  const target_table* t = current_table();
  const i64 u = t->*Pr::gemm_unroll_mn;
  const i64 per_side = rank_blocks_per_side(threads);
  i64 side = (n + per_side - 1) / per_side;
  side = std::max(side, rank_tile_min);
  side = std::min(side, i64(t->*Pr::gemm_r));
  return (side + u - 1) / u * u;
}

// Lays out the tiles of the triangle of order n from `base` of the record
// r for `threads` threads (band chunks none yet).
template <class Pr, bool Upper, bool Trans>
inline void rank_layout(rank_tiles& g, const driver_args* r, i64 base, i64 n,
                        i64 threads) {
  const i64 side = rank_tile_side<Pr>(n, threads);
  g.run = &rank_tile_chunk<Upper>;
  g.r = r;
  g.n = n;
  g.base = base;
  g.side = side;
  g.blocks = n > 0 ? (n + side - 1) / side : 0;
  g.tile = &rank_tile<Pr, Upper, Trans>;
  g.count = g.blocks * (g.blocks + 1) / 2;
}

// Test seam: when set, the area of shared packed rows is never had, as when
// its allocation fails.
inline std::atomic<bool> rank_shared_area_refused{false};

// The area of rank_shared slots for the tiles of the rank-k updates of one
// factorization: `blocks` tile blocks (and the band's) of at most side x k
// elements, taken for the whole call (the first update's tiles are the
// widest); none when it cannot be had (every tile then packs its own).
template <class R> struct rank_shared_area {
  rank_shared<R> s{nullptr, 0, nullptr};
  shared_block_area memory;
  i64 slots = 0;
  rank_shared_area(i64 blocks, i64 side, i64 k, i64 c)
      : memory(std::size_t(2 * (blocks + 1) * packed_block_stride(side, k, c)) * sizeof(R),
               2 * (blocks + 1), rank_shared_area_refused.load(std::memory_order_relaxed)) {
    if (memory.data() == nullptr) return;
    s.stride = packed_block_stride(side, k, c);
    slots = 2 * (blocks + 1);
    s.data = static_cast<R*>(memory.data());
    s.state = memory.states();
  }
  // Null, or the area with every slot unpacked, for a layout of `blocks`
  // blocks (and the band's) of at most side x k elements.
  const rank_shared<R>* fresh(i64 blocks, i64 side, i64 k, i64 c) {
    if (s.data == nullptr || 2 * (blocks + 1) > slots || side * k * c > s.stride)
      return nullptr;
    for (i64 b = 0; b < 2 * (blocks + 1); ++b)
      s.state[b].store(0, std::memory_order_relaxed);
    return &s;
  }
};

// Runs the rank-k update of the record's triangle on `threads` threads in
// tiles (one thread: the serial driver f), the tiles sharing their packed
// rows in `area` when it has room. The calling thread first runs `held_work`
// on the corner of the triangle from row and column `held` on (below 0:
// none), which the tiles that reach it wait for; the others start at once.
template <class Pr, bool Upper, bool Trans, class Held>
inline void rank_run(driver_fn f, driver_args* r, void* pack_a, void* pack_b,
                     i64 threads, rank_shared_area<typename Pr::real>* area, i64 held,
                     Held&& held_work) {
  if (threads <= 1) {
    if (held >= 0) held_work();
    f(r, nullptr, nullptr, pack_a, pack_b, 0);
    return;
  }
  rank_tiles g;
  rank_layout<Pr, Upper, Trans>(g, r, 0, r->n, threads);
  g.shared.store(area->fresh(g.blocks, g.side, r->k, Pr::comp), std::memory_order_relaxed);
  g.held = held;
  g.held_done.reset();
  queue_entry queue[max_workers];
  const int helpers = static_cast<int>(std::min<i64>(g.count, threads) - 1);
  chunk_job_start(&g, Pr::mode, helpers, queue);
  if (held >= 0) {
    held_work();
    g.held_done.add();
  }
  chunk_job_finish(&g, helpers, queue, pack_a, pack_b);
}

template <class Pr> constexpr typename Pr::real plus_one[2] = {1, 0};
template <class Pr> constexpr typename Pr::real minus_one[2] = {-1, 0};

// The block sizes of the current table for one precision.
template <class Pr> struct blocks {
  i64 P, Q, R, un, umn, mpq;
  explicit blocks(const target_table* t)
      : P(t->*Pr::gemm_p), Q(t->*Pr::gemm_q), R(t->*Pr::gemm_r),
        un(t->*Pr::gemm_unroll_n), umn(t->*Pr::gemm_unroll_mn),
        mpq(std::max(t->*Pr::gemm_p, t->*Pr::gemm_q)) {}
};

// The panel area of the fused one-thread drivers: max(P, Q) Q elements
// behind pack_b (aligned, plus pack_b_offset), and how many columns of a
// panel bk deep it holds with `extra` columns to spare, at most `want`, in
// whole multiples of unroll_mn (the triangle kernels cut only there).
template <class Pr> struct panel_area {
  using R = typename Pr::real;
  R* at;
  i64 room;  // elements
  panel_area(const target_table* t, const blocks<Pr>& b, void* pack_b) {
    const i64 mask = t->pack_align_mask;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(pack_b);
    const std::uintptr_t p =
        ((base + b.mpq * b.Q * elem_bytes<Pr> + mask) & ~std::uintptr_t(mask)) +
        t->pack_b_offset;
    at = reinterpret_cast<R*>(p);
    room = b.Q * b.R - i64(p - base) / elem_bytes<Pr>;
  }
  i64 columns(i64 bk, i64 want, i64 extra, i64 umn) const {
    i64 w = std::min(want, room / std::max<i64>(bk, 1) - extra);
    w = (w / umn) * umn;
    return w < umn ? umn : w;
  }
};

// The plan of a threaded blocked Cholesky or triangle product on the
// record's whole matrix: diagonal blocks of Q, each factored (multiplied)
// on the calling thread by the one-thread form, everything off the
// diagonal by the threaded drivers. A few long threaded steps instead of a
// recursion down to narrow blocks: a threaded step waits for its slowest
// part, so steps of a few microseconds would each wait on any worker that
// is not running at that moment. Below 2Q columns the whole matrix goes to
// the one-thread form.
template <class Pr> struct threaded_plan {
  square<Pr> A;
  i64 threads, blocking;
  bool serial;
  explicit threaded_plan(driver_args* args)
      : A(args, nullptr), threads(args->num_threads) {
    blocking = current_table()->*Pr::gemm_q;
    serial = threads <= 1 || A.n < 2 * blocking;
  }
};

// ---------------------------------------------------------------------------
// Unblocked Cholesky: A = U^T U or L L^T (complex U^H U, L L^H), column by
// column. Only the real part of a diagonal element is read; a diagonal
// value that is not positive (also NaN) is stored, as (value, 0), and its
// column returned; every diagonal element reached leaves as (sqrt, 0).
template <class Pr, bool Upper>
int potf2(driver_args* args, index_range*, index_range* range_n, void*,
          void* pack_b, i64) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  using S = lapack_slots<Pr>;
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  R* buf = static_cast<R*>(pack_b);
  for (i64 j = 0; j < n; ++j) {
    R* col = A.at(0, j);
    R* row = A.at(j, 0);
    R ajj = A.re(j, j);
    if (j > 0) ajj -= Upper ? K::dot_re(j, col, 1, col, 1)
                            : K::dot_re(j, row, lda, row, lda);
    if (!(ajj > 0)) {
      A.set_real(j, j, ajj);
      return static_cast<int>(j + 1);
    }
    ajj = std::sqrt(ajj);
    A.set_real(j, j, ajj);
    const i64 rest = n - j - 1;
    if (rest <= 0) continue;
    if (Upper) {
      if (j > 0)
        K::gemv(S::gemv_tc, j, rest, R(-1), A.at(0, j + 1), lda, col, 1,
                A.at(j, j + 1), lda, buf);
      K::scal(rest, R(1) / ajj, R(0), A.at(j, j + 1), lda);
    } else {
      if (j > 0)
        K::gemv(S::gemv_nc, rest, j, R(-1), A.at(j + 1, 0), lda, row, lda,
                A.at(j + 1, j), 1, buf);
      K::scal(rest, R(1) / ajj, R(0), A.at(j + 1, j), 1);
    }
  }
  return 0;
}

// Blocked Cholesky on one thread: diagonal blocks of Q (of a quarter of the
// order up to 4Q: upper rounded up, lower down), factored by recursion down
// to the unblocked form at level2_block / 2. Upper: the block row is solved
// (U^T X = B) in the packed copy of each group of unroll_n columns, which is
// then the right operand of the update of the trailing triangle. Lower: each
// row block of the block column is solved (X L^T = B) in its packed left
// operand, which then updates the rows of the first column chunk at once.
template <class Pr, bool Upper>
int potrf_single(driver_args* args, index_range*, index_range* range_n,
                 void* pack_a, void* pack_b, i64) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  using S = lapack_slots<Pr>;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  if (n <= t->level2_block / 2)
    return potf2<Pr, Upper>(args, nullptr, range_n, pack_a, pack_b, 0);
  const blocks<Pr> b(t);
  const i64 blocking = n > 4 * b.Q ? b.Q : (Upper ? (n + 3) / 4 : n / 4);
  const i64 base = range_n != nullptr ? range_n->begin : 0;
  R* sa = static_cast<R*>(pack_a);
  R* sb = static_cast<R*>(pack_b);
  const panel_area<Pr> area(t, b, pack_b);
  R* panel = area.at;

  for (i64 i = 0; i < n; i += blocking) {
    const i64 bk = std::min(blocking, n - i);
    index_range diag{base + i, base + i + bk};
    const int r = potrf_single<Pr, Upper>(args, nullptr, &diag, pack_a, pack_b, 0);
    if (r != 0) return r + static_cast<int>(i);
    if (n - i - bk <= 0) break;

    if (Upper) {
      (t->*S::trsm_iunncopy)(bk, bk, A.at(i, i), lda, 0, sb);
      const i64 step = area.columns(bk, b.R - b.mpq, 0, b.umn);
      const i64 solve_w = solve_step(b.un);
      for (i64 js = i + bk; js < n; js += step) {
        const i64 min_j = std::min(n - js, step);
        for (i64 jjs = js; jjs < js + min_j; jjs += solve_w) {
          const i64 min_jj = std::min(solve_w, js + min_j - jjs);
          R* pj = panel + bk * (jjs - js) * C;
          (t->*Pr::gemm_oncopy)(bk, min_jj, A.at(i, jjs), lda, pj);
          for (i64 is = 0; is < bk; is += b.P)
            K::tri_kernel(S::chol_solve_U, std::min(b.P, bk - is), min_jj, bk,
                          R(-1), sb + bk * is * C, pj, A.at(i + is, jjs), lda,
                          is);
        }
        for (i64 is = i + bk; is < js + min_j;) {
          i64 min_i = js + min_j - is;
          if (min_i >= 2 * b.P)
            min_i = b.P;
          else if (min_i > b.P)
            min_i = b.umn * ((min_i / 2 + b.umn - 1) / b.umn);
          (t->*Pr::gemm_incopy)(bk, min_i, A.at(i, is), lda, sa);
          S::chol_update_U(min_i, min_j, bk, R(-1), sa, panel, A.at(is, js),
                           lda, is - js);
          is += min_i;
        }
      }
    } else {
      (t->*S::trsm_oltncopy)(bk, bk, A.at(i, i), lda, 0, sb);
      // The first chunk's panel takes each solved row block whole, so it
      // holds P columns more than the chunk.
      const i64 step = area.columns(bk, b.R - 2 * b.mpq, b.P, b.umn);
      const i64 first = std::min(n - i - bk, step), e = i + bk + first;
      for (i64 is = i + bk; is < n; is += b.P) {
        const i64 min_i = std::min(b.P, n - is);
        (t->*Pr::gemm_itcopy)(bk, min_i, A.at(is, i), lda, sa);
        K::tri_kernel(S::chol_solve_L, min_i, bk, bk, R(-1), sa, sb,
                      A.at(is, i), lda, 0);
        if (is < e)
          (t->*Pr::gemm_otcopy)(bk, min_i, A.at(is, i), lda,
                                panel + bk * (is - i - bk) * C);
        S::chol_update_L(min_i, first, bk, R(-1), sa, panel, A.at(is, i + bk),
                         lda, is - i - bk);
      }
      for (i64 js = e; js < n; js += step) {
        const i64 min_j = std::min(n - js, step);
        (t->*Pr::gemm_otcopy)(bk, min_j, A.at(js, i), lda, panel);
        for (i64 is = js; is < n; is += b.P) {
          const i64 min_i = std::min(b.P, n - is);
          (t->*Pr::gemm_itcopy)(bk, min_i, A.at(is, i), lda, sa);
          S::chol_update_L(min_i, min_j, bk, R(-1), sa, panel, A.at(is, js),
                           lda, is - js);
        }
      }
    }
  }
  return 0;
}

// The TRSM form of a Cholesky step's solve: upper U^T X = B (complex U^H),
// lower X L^T = B (complex X L^H), non-unit diagonal.
template <class Pr, bool Upper>
using chol_solve_variant =
    level3::tri_variant<Pr, level3::family_trsm, Upper ? side_l : side_r,
                        Pr::is_complex ? trans_c : trans_t, Upper ? uplo_u : uplo_l, diag_nonunit>;

// Bytes of one share of a solve's triangle of order at most `order` (whole
// 64-byte lines, so that shares laid one after another stay aligned).
template <class Pr, bool Upper> i64 chol_share_bytes(const target_table* t, i64 order) {
  using V = chol_solve_variant<Pr, Upper>;
  return level3::tri_share_bytes<Pr>(t, V::left, V::upper, order);
}

// Lays a share of the triangle of the solve record s out in `memory`
// (`bytes` long), points s at it and packs every piece of it, as the TRSM
// driver packs them for its calls, on the calling thread (which has just
// factored the block, so it is in its cache); then every driver call on s,
// on any part of it, reads that copy. False, s unchanged, when the memory
// is too small or absent: the calls then pack for themselves.
template <class Pr, bool Upper>
bool chol_share_triangle(driver_args* s, level3::tri_share& share, void* memory, i64 bytes,
                         void* pack_a, void* pack_b) {
  using V = chol_solve_variant<Pr, Upper>;
  using R = typename Pr::real;
  const target_table* t = current_table();
  if (!level3::tri_share_init<Pr>(share, t, V::left, V::upper, Upper ? s->m : s->n, s->a,
                                  s->lda, memory, bytes))
    return false;
  s->shared_job = &share;
  level3::tri_share_pack<V>(t, s, static_cast<R*>(pack_a), static_cast<R*>(pack_b));
  return true;
}

// The solve of a block row (columns split) or block column (rows split)
// in chunks, as a job that follows the update of a Cholesky step: by the
// TRSM driver fn, on the share of the step's packed triangle where the
// record points at one. The chunks below `head` add to head_done as they
// finish.
struct solve_chunks : chunk_job {
  driver_fn fn;
  driver_args* s;
  bool rows;
  index_range r[4 * max_threads];
  i64 head = 0;
  chunk_counter head_done;
};
inline void solve_chunk(chunk_job* job, i64 i, void* pack_a, void* pack_b) {
  solve_chunks& c = *static_cast<solve_chunks*>(job);
  index_range r = c.r[i];
  if (c.rows)
    c.fn(c.s, &r, nullptr, pack_a, pack_b, 0);
  else
    c.fn(c.s, nullptr, &r, pack_a, pack_b, 0);
  if (i < c.head) c.head_done.add();
}

// Cuts [0, n) into about `per_thread` ranges a thread, at least `least`
// wide (whole multiples of u), at most `most` ranges, into r from
// r[first]; returns the ranges' end index.
inline i64 cut_ranges(index_range* r, i64 first, i64 from, i64 n, i64 threads,
                      i64 per_thread, i64 least, i64 u, i64 most) {
  i64 w = (n - from + per_thread * threads - 1) / (per_thread * threads);
  w = std::max(w, least);
  if (w * (most - first) < n - from) w = (n - from + most - first - 1) / (most - first);
  w = (w + u - 1) / u * u;
  i64 k = first;
  for (i64 c = from; c < n; c += w) r[k++] = {c, std::min(n, c + w)};
  return k;
}
inline constexpr i64 chol_solve_min = 128;
// The flow's diagonal block is updated in pieces of about this order each,
// taken by as many threads: the chain of diagonal blocks and solves, which
// every later step waits for, would otherwise wait for one thread's whole
// rank-k update of the block before each factor.
inline constexpr i64 chol_piece_order = 128;
inline i64 chol_pieces(i64 order) { return std::max<i64>(1, order / chol_piece_order); }
// The solve chunks on the rows (columns) of the next diagonal block, which
// waits for them, are of this order: the first of each step's solve chunks
// are on the chain too.
inline constexpr i64 chol_head_order = 64;
// The order of the diagonal block that a threaded step takes off a
// trailing triangle of order `rest`: Q (`blocking`) while the triangle is
// large, about rest / chol_tail_parts below chol_tail_parts Q (whole
// multiples of u, at least chol_tail_block): near the end each step's
// chain (the block's update, its one-thread factor, the head solves) is
// what every thread waits for while the update around it is small, and a
// narrower block shortens that chain more than its shallower update costs.
inline constexpr i64 chol_tail_parts = 6;
inline constexpr i64 chol_tail_block = 96;
inline i64 chol_next_block(i64 rest, i64 blocking, i64 u) {
  const i64 least = (chol_tail_block + u - 1) / u * u;
  const i64 b = std::max(rest / chol_tail_parts / u * u, least);
  return std::min({b, blocking, rest});
}
// Band and solve chunks a thread: the next step waits for both, so a
// worker that the system runs late should hold up only a small share.
inline constexpr i64 chol_chunks_per_thread = 2;

// Cuts the diagonal block of order bk2 into at most `pieces` ranges of its
// rows (lower) or columns (upper), whole multiples of u, into r: a range
// [a, b) of the triangle holds about b^2 - a^2 of its elements, so the ends
// go at bk2 sqrt(c / pieces) for about as much work a range. Returns how
// many.
inline i64 diagonal_pieces(i64 bk2, i64 pieces, i64 u, index_range* r) {
  i64 count = 0;
  for (i64 c = 1, at = 0; c <= pieces && at < bk2; ++c) {
    const double x = double(bk2) * std::sqrt(double(c) / double(pieces));
    const i64 end = c == pieces ? bk2 : std::min<i64>(bk2, (std::llround(x) + u / 2) / u * u);
    if (end <= at) continue;
    r[count++] = {at, end};
    at = end;
  }
  return count;
}

// The update of one threaded Cholesky step, into `up` and `g`: the trailing
// triangle T of order `rest` at i + bk less the solved block at i (bk
// wide). T's first bk2 rows (upper) or columns (lower), the order of the
// next diagonal block (at most rest), are the band, cut into ranges: the
// first `pieces` cover the next diagonal block, the others the rest of the
// band; the tiles cover the rest of T.
template <class Pr, bool Upper>
i64 chol_update_layout(driver_args& up, rank_tiles& g, const square<Pr>& A, i64 i, i64 bk,
                       i64 rest, i64 threads, i64 next, i64 u, i64 pieces) {
  const i64 bk2 = std::min(next, rest), rest2 = rest - bk2;
  up = block_record(nullptr, rest, A.lda, threads);
  up.k = bk;
  up.c = A.at(i + bk, i + bk);
  up.a = Upper ? A.at(i, i + bk) : A.at(i + bk, i);
  up.alpha = const_cast<typename Pr::real*>(minus_one<Pr>);
  rank_layout<Pr, Upper, Upper>(g, &up, bk2, rest2, threads);
  index_range ranges[rank_tiles::max_band];
  const i64 d = diagonal_pieces(bk2, pieces, u, ranges);
  g.band = cut_ranges(ranges, d, bk2, rest, threads, chol_chunks_per_thread, rank_tile_min, u,
                      rank_tiles::max_band);
  // A piece [a, b) of the diagonal block reaches only the first b columns
  // (lower) or rows (upper) of the triangle: it packs only those.
  for (i64 c = 0; c < g.band; ++c) {
    const index_range other{0, c < d ? ranges[c].end : bk2};
    g.band_rows[c] = Upper ? other : ranges[c];
    g.band_cols[c] = Upper ? ranges[c] : other;
  }
  g.band_done.reset();
  return d;
}

// The chunks of the solve `s` (by `fn`) of a block row (upper) or column
// (lower) `rest` long; the first `head` reach into its first `lead` rows
// (columns).
template <bool Upper>
void chol_solve_layout(solve_chunks& sj, driver_fn fn, driver_args* s, i64 rest, i64 lead,
                       i64 threads, i64 u, i64 head_order) {
  sj.run = &solve_chunk;
  sj.fn = fn;
  sj.s = s;
  sj.rows = !Upper;
  constexpr i64 most = sizeof(sj.r) / sizeof(sj.r[0]);
  const i64 head_end = head_order > 0 ? std::min(lead, rest) : 0;
  sj.count = head_end > 0 ? cut_ranges(sj.r, 0, 0, head_end, threads, 1, head_order, u, most / 2)
                          : 0;
  sj.count = cut_ranges(sj.r, sj.count, head_end, rest, threads, chol_chunks_per_thread,
                        chol_solve_min, u, most);
  sj.head = 0;
  while (sj.head < sj.count && sj.r[sj.head].begin < lead) ++sj.head;
  sj.head_done.reset();
}

// The chunks of the first solve `s` (by `fn`) of a block row (upper) or
// column (lower) `rest` long, as the row or column partitioner cuts them for
// `threads` threads when every worker is free (the parts of the split rule,
// each in up to split_chunks_per_part chunks of at least split_min_chunk, a
// column part wider than a column block whole): each row or column is then
// solved by the driver call shape the partitioner gives it, with its bits.
// The first `head` reach into its first `lead` rows (columns).
template <class Pr, bool Upper>
void chol_first_solve_layout(solve_chunks& sj, driver_fn fn, driver_args* s, i64 rest, i64 lead,
                             i64 threads) {
  constexpr bool rows = !Upper;
  sj.run = &solve_chunk;
  sj.fn = fn;
  sj.s = s;
  sj.rows = rows;
  // Up to max_threads parts of up to split_chunks_per_part chunks each.
  static_assert(sizeof(sj.r) / sizeof(sj.r[0]) >= std::size_t(split_chunks_per_part) * max_threads,
                "room for every chunk the partitioner's cut can give");
  const i64 unit = split_chunk_unit(Pr::mode, rows);
  const i64 widest = rows ? 0 : i64(current_table()->*Pr::gemm_r);
  i64 bounds[max_threads + 1];
  const int parts = split_range(0, rest, static_cast<int>(std::min<i64>(threads, max_threads)),
                                bounds);
  sj.count = 0;
  for (int q = 0; q < parts; ++q) {
    const i64 width = bounds[q + 1] - bounds[q];
    i64 cuts = std::min<i64>(width / split_min_chunk, split_chunks_per_part);
    if (cuts < 1 || (widest > 0 && width > widest)) cuts = 1;
    const i64 step = ((width + cuts - 1) / cuts + unit - 1) / unit * unit;
    for (i64 c = bounds[q]; c < bounds[q + 1]; c += step)
      sj.r[sj.count++] = {c, std::min(c + step, bounds[q + 1])};
  }
  sj.head = 0;
  while (sj.head < sj.count && sj.r[sj.head].begin < lead) ++sj.head;
  sj.head_done.reset();
}

// One step of the threaded Cholesky as chunks of one job over the whole
// factorization: the update by the solved block at p (bk wide) of the
// trailing triangle of order `rest` (`up`, `g`: band and tiles) and the
// solve of the next block row or column (`srec`, `sj`: rest2 long beyond
// the next diagonal block, bk2). The step's chunks, in the job's order:
// the band chunks (the first `pieces` of them the next diagonal block's
// update), the tiles, the next diagonal block factored, and the solve's
// chunks (each reads only chunks before it); state per chunk 0 free, 1
// running, 2 done.
struct chol_step {
  driver_args up{};
  driver_args srec{};
  level3::tri_share share{};
  rank_tiles g;
  solve_chunks sj;
  i64 p = 0, bk = 0, bk2 = 0, rest = 0, rest2 = 0;
  i64 first = 0, chunks = 0, pieces = 1;
  std::atomic<std::uint8_t>* state = nullptr;
  // Band chunks and tiles done, of bt_total: the step's area of shared
  // packed rows serves the step after next once they are.
  std::atomic<i64> bt_done{0};
  i64 bt_total = 0;
  // Solve chunks done: the area of the step's packed triangle serves a
  // later step once they are.
  std::atomic<i64> solve_done{0};
  i64 tiles() const { return g.count; }
  i64 band_index(i64 c) const { return c; }
  i64 tile_index(i64 t) const { return g.band + t; }
  i64 diag_index() const { return g.band + tiles(); }
  i64 solve_index(i64 c) const { return g.band + tiles() + 1 + c; }
  bool done(i64 local) const { return state[local].load(std::memory_order_acquire) == 2; }
};

// Areas of packed triangles a flow keeps: the solves of as many steps may
// run at once before one of them packs its own again.
inline constexpr i64 chol_tri_areas = 3;

// A chunk of a flow: step and the chunk's place in it; step < 0 for none.
struct flow_ref {
  i64 step = -1, local = 0;
};

// The whole factorization as one chunk job (its first step, with no update,
// factors the first diagonal block and solves its block row or column):
// every chunk waits only for the chunks whose
// results it reads (of its own step and the one before), so the threads go
// on into the next step while the last tiles of one run. A thread runs,
// before its own chunk and while that waits, the next diagonal blocks and
// the solves once they may run (the work every later step waits for). A
// chunk that another thread has claimed but not started is run by a thread
// that waits for it. A failed factor of block k ends the flow after the
// update by block k - 1: later chunks are skipped.
template <class Pr, bool Upper> struct chol_flow : chunk_job {
  using R = typename Pr::real;
  const square<Pr>* A = nullptr;
  chol_step* steps = nullptr;
  i64 nsteps = 0;
  rank_shared_area<R>* area[2] = {nullptr, nullptr};
  std::atomic<i64> area_owner[2];
  std::atomic<i64> fail_step{std::numeric_limits<i64>::max()};
  int fail_r = 0;
  std::atomic<i64> next_diag{0};   // step whose diagonal chunk comes next
  std::atomic<i64> next_solve{0};  // step * 128 + chunk of the next solve chunk
  // The areas of the steps' shares of packed triangles (tri_bytes each,
  // null when not had): step s takes area s % chol_tri_areas once the step
  // that had it last (tri_owner, below 0 none) has finished its solve; until
  // then its solve chunks pack their own. Only the diagonal chunks, which
  // run one after another, take them.
  char* tri = nullptr;
  i64 tri_bytes = 0;
  i64 tri_owner[chol_tri_areas] = {-1, -1, -1};
  // Chunks of the flow finished: a thread that waits for any of them sleeps
  // on it once it has spun a while.
  chunk_counter progress;
};

// The flow takes a step's tiles by the lower of their two blocks, then the
// higher: the tiles on the next step's band (the first block row or
// column of the triangle) come first in both forms. Tile t of that order:
// its blocks lo <= hi; and the place of the tile of blocks lo, hi.
inline void flow_tile_blocks(const rank_tiles& g, i64 t, i64& lo, i64& hi) {
  for (lo = 0;; ++lo) {
    if (t < g.blocks - lo) break;
    t -= g.blocks - lo;
  }
  hi = lo + t;
}
inline i64 flow_tile_place(const rank_tiles& g, i64 lo, i64 hi) {
  return lo * g.blocks - lo * (lo - 1) / 2 + (hi - lo);
}

// The step-s tiles on the part of the triangle that rows (columns) a x b
// cover, all positions counted from the matrix's first: the first not done.
inline flow_ref flow_tiles_pending(const chol_step& st, i64 s, i64 a0, i64 a1, i64 b0, i64 b1) {
  const rank_tiles& g = st.g;
  const i64 origin = st.p + st.bk + st.bk2;
  if (g.blocks == 0 || a1 <= a0 || b1 <= b0) return {};
  auto block = [&](i64 x) { return std::clamp((x - origin) / g.side, i64(0), g.blocks - 1); };
  for (i64 x = block(a0); x <= block(a1 - 1); ++x)
    for (i64 y = block(b0); y <= block(b1 - 1); ++y) {
      const i64 tile = st.tile_index(flow_tile_place(g, std::min(x, y), std::max(x, y)));
      if (!st.done(tile)) return {s, tile};
    }
  return {};
}

// The step-s solve chunks on rows (columns) [x0, x1): the first not done.
inline flow_ref flow_solve_pending(const chol_step& st, i64 s, i64 x0, i64 x1) {
  const i64 origin = st.p + st.bk + st.bk2;
  for (i64 c = 0; c < st.sj.count; ++c)
    if (origin + st.sj.r[c].begin < x1 && origin + st.sj.r[c].end > x0 &&
        !st.done(st.solve_index(c)))
      return {s, st.solve_index(c)};
  return {};
}

// The step-s band chunks beyond the diagonal block on rows (columns) [x0, x1).
template <bool Upper>
inline flow_ref flow_band_pending(const chol_step& st, i64 s, i64 x0, i64 x1) {
  const i64 origin = st.p + st.bk;
  for (i64 c = st.pieces; c < st.g.band; ++c) {
    const index_range r = Upper ? st.g.band_cols[c] : st.g.band_rows[c];
    if (origin + r.begin < x1 && origin + r.end > x0 && !st.done(st.band_index(c)))
      return {s, st.band_index(c)};
  }
  return {};
}

// What a chunk is: 0 the diagonal one, 1 solve, 2 band, 3 tile; and its
// number among its kind.
inline int flow_kind(const chol_step& st, i64 local, i64& k) {
  if (local < st.g.band) return k = local, 2;
  if (local < st.diag_index()) return k = local - st.tile_index(0), 3;
  if (local == st.diag_index()) return k = 0, 0;
  return k = local - st.solve_index(0), 1;
}

// The first chunk that chunk `local` of step s reads the results of and
// that is not done.
template <class Pr, bool Upper>
flow_ref flow_pending(const chol_flow<Pr, Upper>& f, i64 s, i64 local) {
  const chol_step& st = f.steps[s];
  const chol_step* prev = s > 0 ? &f.steps[s - 1] : nullptr;
  const i64 p1 = st.p + st.bk, p2 = p1 + st.bk2;
  flow_ref r;
  auto first = [&](flow_ref x) {
    if (r.step < 0) r = x;
  };
  i64 k;
  switch (flow_kind(st, local, k)) {
    case 0:  // the next diagonal block: its update, a piece no thread has first
      for (i64 c = 0; c < st.pieces; ++c)
        if (st.state[st.band_index(c)].load(std::memory_order_acquire) == 0)
          return {s, st.band_index(c)};
      for (i64 c = 0; c < st.pieces; ++c)
        if (!st.done(st.band_index(c))) return {s, st.band_index(c)};
      break;
    case 1:  // a solve chunk: the band on its rows (which need not wait for the
             // factor, so a thread that pulls the solve takes them first), the
             // factored diagonal block
      first(flow_band_pending<Upper>(st, s, p2 + st.sj.r[k].begin, p2 + st.sj.r[k].end));
      if (r.step < 0 && !st.done(st.diag_index())) return {s, st.diag_index()};
      break;
    case 2: {  // a band chunk: the solved rows of both its sides, the tiles on it
      const index_range b = Upper ? st.g.band_cols[k] : st.g.band_rows[k];
      if (prev != nullptr) {
        first(flow_solve_pending(*prev, s - 1, p1 + b.begin, p1 + b.end));
        first(flow_solve_pending(*prev, s - 1, p1, p2));
        first(flow_tiles_pending(*prev, s - 1, p1 + b.begin, p1 + b.end, p1, p2));
      }
      break;
    }
    default: {  // a tile: the solved rows of both its sides, the tiles on it
      if (prev == nullptr) break;
      i64 i, j;
      flow_tile_blocks(st.g, k, i, j);
      const i64 side = st.g.side, n = st.g.n;
      const i64 i0 = p2 + i * side, i1 = p2 + std::min(n, (i + 1) * side);
      const i64 j0 = p2 + j * side, j1 = p2 + std::min(n, (j + 1) * side);
      first(flow_solve_pending(*prev, s - 1, i0, i1));
      first(flow_solve_pending(*prev, s - 1, j0, j1));
      first(flow_tiles_pending(*prev, s - 1, i0, i1, j0, j1));
      break;
    }
  }
  return r;
}

// The area of shared packed rows for the band and tiles of step s: one of
// two, taken over from step s - 2 once every band chunk and tile of that
// step is done; until then (and when it is too small) none, and the tiles
// pack their own.
template <class Pr, bool Upper> void flow_open_area(chol_flow<Pr, Upper>& f, i64 s) {
  const i64 h = s & 1;
  i64 owner = f.area_owner[h].load(std::memory_order_acquire);
  if (owner != s - 2) return;
  if (s >= 2 && f.steps[s - 2].bt_done.load(std::memory_order_acquire) < f.steps[s - 2].bt_total)
    return;
  if (!f.area_owner[h].compare_exchange_strong(owner, std::numeric_limits<i64>::min(),
                                               std::memory_order_acq_rel))
    return;
  chol_step& st = f.steps[s];
  st.g.shared.store(f.area[h]->fresh(st.g.blocks, std::max(st.g.side, st.bk2), st.bk, Pr::comp),
                    std::memory_order_release);
  f.area_owner[h].store(s, std::memory_order_release);
}

// Packs the triangle of step s's solve (just factored) into a share for its
// solve chunks, where an area is free.
template <class Pr, bool Upper>
void flow_pack_triangle(chol_flow<Pr, Upper>& f, i64 s, void* pack_a, void* pack_b) {
  if (f.tri == nullptr) return;
  const i64 h = s % chol_tri_areas, owner = f.tri_owner[h];
  if (owner >= 0 &&
      f.steps[owner].solve_done.load(std::memory_order_acquire) < f.steps[owner].sj.count)
    return;
  f.tri_owner[h] = s;
  chol_step& st = f.steps[s];
  chol_share_triangle<Pr, Upper>(&st.srec, st.share, f.tri + h * f.tri_bytes, f.tri_bytes,
                                 pack_a, pack_b);
}

// Runs chunk `local` of step s, which the calling thread has claimed and
// whose inputs are done (or skips it after a failed factor).
template <class Pr, bool Upper>
void flow_run(chol_flow<Pr, Upper>& f, i64 s, i64 local, void* pack_a, void* pack_b) {
  chol_step& st = f.steps[s];
  i64 k;
  const int kind = flow_kind(st, local, k);
  const i64 gate = kind == 1 ? s + 1 : s;
  if (f.fail_step.load(std::memory_order_acquire) > gate) {
    if (kind >= 2) flow_open_area(f, s);
    if (kind == 0) {
      const i64 p1 = st.p + st.bk;
      driver_args diag = block_record(f.A->at(p1, p1), st.bk2, f.A->lda, 1);
      const int r = potrf_single<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
      if (r != 0) {
        f.fail_r = r;
        f.fail_step.store(s + 1, std::memory_order_release);
      } else if (st.sj.count > 0) {
        flow_pack_triangle(f, s, pack_a, pack_b);
      }
    } else if (kind == 1) {
      solve_chunk(&st.sj, k, pack_a, pack_b);
    } else if (kind == 2) {
      rank_tile_chunk<Upper>(&st.g, k, pack_a, pack_b);
    } else {
      // The tile's number in the layout: column block by column block.
      i64 lo, hi;
      flow_tile_blocks(st.g, k, lo, hi);
      rank_tile_chunk<Upper>(&st.g, st.g.band + (Upper ? hi * (hi + 1) / 2 + lo : k), pack_a,
                             pack_b);
    }
  }
  if (kind >= 2) st.bt_done.fetch_add(1, std::memory_order_acq_rel);
  if (kind == 1) st.solve_done.fetch_add(1, std::memory_order_acq_rel);
  st.state[local].store(2, std::memory_order_release);
  f.progress.add();
}

// Runs chunk `local` of step s if no thread has it and its inputs are done,
// else (to `depth` levels) the first input it waits for in the same way;
// whether it ran one.
template <class Pr, bool Upper>
bool flow_pull(chol_flow<Pr, Upper>& f, i64 s, i64 local, int depth, void* pack_a,
               void* pack_b) {
  std::atomic<std::uint8_t>& state = f.steps[s].state[local];
  if (state.load(std::memory_order_acquire) != 0) return false;
  const flow_ref r = flow_pending(f, s, local);
  if (r.step >= 0)
    return depth > 0 && flow_pull(f, r.step, r.local, depth - 1, pack_a, pack_b);
  std::uint8_t free = 0;
  if (!state.compare_exchange_strong(free, 1, std::memory_order_acq_rel)) return false;
  flow_run(f, s, local, pack_a, pack_b);
  return true;
}

// Runs the next diagonal chunk or solve chunk when it may run, or an input
// of it that no thread has started (two levels down: so the chain of
// diagonal blocks and solves, which every later step waits for, goes ahead
// of the tiles in the job's order); whether it ran one.
template <class Pr, bool Upper> bool flow_lead(chol_flow<Pr, Upper>& f, void* pack_a, void* pack_b) {
  for (i64 d = f.next_diag.load(std::memory_order_acquire); d < f.nsteps;) {
    if (f.steps[d].state[f.steps[d].diag_index()].load(std::memory_order_acquire) == 0) {
      if (flow_pull(f, d, f.steps[d].diag_index(), 2, pack_a, pack_b)) return true;
      break;
    }
    f.next_diag.compare_exchange_weak(d, d + 1, std::memory_order_acq_rel);
  }
  for (i64 e = f.next_solve.load(std::memory_order_acquire); e / 128 < f.nsteps;) {
    const i64 s = e / 128, c = e % 128;
    if (c >= f.steps[s].sj.count) {
      f.next_solve.compare_exchange_weak(e, (s + 1) * 128, std::memory_order_acq_rel);
      continue;
    }
    const i64 local = f.steps[s].solve_index(c);
    if (f.steps[s].state[local].load(std::memory_order_acquire) == 0)
      return flow_pull(f, s, local, 2, pack_a, pack_b);
    f.next_solve.compare_exchange_weak(e, e + 1, std::memory_order_acq_rel);
  }
  return false;
}

// Chunk `index` of the flow's order: the leading work that may run first,
// then the chunk once its inputs are done (meanwhile the leading work, or
// an input that no thread has started), unless another thread has it.
template <class Pr, bool Upper>
void flow_chunk(chunk_job* job, i64 index, void* pack_a, void* pack_b) {
  auto& f = *static_cast<chol_flow<Pr, Upper>*>(job);
  i64 s = 0;
  for (i64 lo = 0, hi = f.nsteps - 1; lo <= hi;) {
    const i64 mid = (lo + hi) / 2;
    if (f.steps[mid].first <= index) s = mid, lo = mid + 1;
    else hi = mid - 1;
  }
  const i64 local = index - f.steps[s].first;
  std::atomic<std::uint8_t>& state = f.steps[s].state[local];
  while (state.load(std::memory_order_acquire) == 0) {
    if (flow_lead(f, pack_a, pack_b)) continue;
    const std::uint32_t seen = f.progress.count.load(std::memory_order_acquire);
    const flow_ref r = flow_pending(f, s, local);
    if (r.step < 0) {
      std::uint8_t free = 0;
      if (state.compare_exchange_strong(free, 1, std::memory_order_acq_rel))
        flow_run(f, s, local, pack_a, pack_b);
      break;
    }
    if (flow_pull(f, r.step, r.local, 1, pack_a, pack_b)) continue;
    f.progress.wait_past(seen);
  }
}

// Test seam: when set, the table of a flow is never had, as when its
// allocation fails (the threaded Cholesky then runs step by step).
inline std::atomic<bool> chol_flow_refused{false};

// The flow's steps and chunk states for the factorization; null when not
// had.
struct chol_flow_table {
  chol_step* steps = nullptr;
  std::atomic<std::uint8_t>* states = nullptr;
  i64 nsteps = 0;
  explicit chol_flow_table(i64 count) {
    if (chol_flow_refused.load(std::memory_order_relaxed)) return;
    steps = static_cast<chol_step*>(std::malloc(std::size_t(count) * sizeof(chol_step)));
    if (steps == nullptr) return;
    nsteps = count;
    for (i64 s = 0; s < nsteps; ++s) new (&steps[s]) chol_step;
  }
  // The states of `chunks` chunks, each 0; whether they were had.
  bool take_states(i64 chunks) {
    states = static_cast<std::atomic<std::uint8_t>*>(std::malloc(std::size_t(chunks)));
    if (states == nullptr) return false;
    for (i64 c = 0; c < chunks; ++c) new (&states[c]) std::atomic<std::uint8_t>(0);
    return true;
  }
  ~chol_flow_table() {
    for (i64 s = 0; s < nsteps; ++s) steps[s].~chol_step();
    std::free(steps);
    std::free(states);
  }
  chol_flow_table(const chol_flow_table&) = delete;
  chol_flow_table& operator=(const chol_flow_table&) = delete;
};

// Blocked Cholesky on several threads, right-looking, with look-ahead:
// diagonal blocks of Q, narrower near the end (chol_next_block). The first
// diagonal block is factored on one thread and its block row (upper:
// U^T X = B, complex U^H) or block column (lower: X L^T = B, complex
// X L^H) solved over the threads. Each step
// then takes the solved block from the trailing triangle in one job: first
// the part of the update that falls on the next block row (column), in
// chunks every thread takes first; once those are done the calling thread
// factors the next diagonal block and hands out the solve of the next block
// row (column) in chunks of a job that follows the first, while the other
// threads update the rest of the triangle in tiles. The tiles of a row
// or column block of the triangle share its packed rows of the solved block
// (rank_shared): each is packed once a step, not once a tile.
// All steps run as one job of those chunks (chol_flow) where its table can
// be had: each chunk waits only for those it reads, so no step waits for the
// last tile of the one before; otherwise step by step, where no chunk waits
// for another and only the calling thread waits, for the next block's
// chunks. Both run the same chunks, with the same bits.
template <class Pr, bool Upper>
int potrf_parallel(driver_args* args, index_range*, index_range*, void* pack_a,
                   void* pack_b, i64) {
  using S = lapack_slots<Pr>;
  const threaded_plan<Pr> plan(args);
  if (plan.serial)
    return potrf_single<Pr, Upper>(args, nullptr, nullptr, pack_a, pack_b, 0);
  const square<Pr>& A = plan.A;
  const i64 n = A.n, lda = A.lda, threads = plan.threads, blocking = plan.blocking;
  const target_table* t = current_table();
  const i64 u = t->*Pr::gemm_unroll_mn;
  // The partitioners' mode words: the transposed solve, and for the lower
  // form the right side and lower triangle.
  constexpr int solve_mode = Pr::mode | 0x10 | (Upper ? 0 : 0xc00);
  const driver_fn solve = Upper ? S::chol_trsm_U : S::chol_trsm_L;
  // The solve record of the block row (column) of the diagonal block at i,
  // bk wide, `rest` long.
  auto solve_record = [&](i64 i, i64 bk, i64 rest) {
    driver_args s = block_record(A.at(i, i), bk, lda, threads);
    s.b = Upper ? A.at(i, i + bk) : A.at(i + bk, i);
    s.m = Upper ? bk : rest;
    s.n = Upper ? rest : bk;
    return s;
  };

  i64 bk = std::min(blocking, n);
  // The tiles' shared packed rows, sized for the first update's layout.
  const i64 first_rest = std::max<i64>(n - bk - chol_next_block(n - bk, blocking, u), 0);
  const i64 first_side = rank_tile_side<Pr>(first_rest, threads);
  const i64 area_blocks =
      std::max(rank_blocks_per_side(threads), (first_rest + first_side - 1) / first_side);
  rank_shared_area<typename Pr::real> shared(area_blocks, std::max(first_side, blocking),
                                             blocking, Pr::comp);
  // The shares of the solves' packed triangles, of order at most Q: the
  // first solve's and the flow's.
  const i64 tri_bytes = chol_share_bytes<Pr, Upper>(t, blocking);
  shared_block_area tri_area(std::size_t(chol_tri_areas * tri_bytes), 0,
                             rank_shared_area_refused.load(std::memory_order_relaxed));
  auto* triangles = static_cast<char*>(tri_area.data());
  // The order is at least 2Q (smaller ones stay serial): a block row
  // (column) follows the first diagonal block.
  i64 rest = n - bk;
  // All of it as one flow of chunks where its table can be had. Its first
  // step updates nothing: it factors the first diagonal block and solves
  // that block's row (column) in the flow's chunks, so the first update's
  // band and tiles start on the rows solved first while the other solve
  // chunks run, and a worker that starts late holds up one chunk rather
  // than a whole share of the first solve.
  i64 steps = 1;
  for (i64 r = rest; r > 0; r -= chol_next_block(r, blocking, u)) ++steps;
  chol_flow_table table(steps);
  if (table.steps != nullptr) {
    i64 chunks = 0;
    for (i64 k = 0, i = 0, b = 0, r = n; k < table.nsteps; ++k) {
      chol_step& st = table.steps[k];
      st.p = i;
      st.bk = b;
      st.rest = r;
      st.bk2 = k == 0 ? bk : chol_next_block(r, blocking, u);
      st.rest2 = r - st.bk2;
      if (k == 0) {
        // No band or tiles; the solve cut as the step-by-step form's.
        rank_layout<Pr, Upper, Upper>(st.g, &st.up, 0, 0, threads);
        st.pieces = 0;
        st.srec = solve_record(0, bk, rest);
        chol_first_solve_layout<Pr, Upper>(st.sj, solve, &st.srec, rest,
                                           chol_next_block(rest, blocking, u), threads);
      } else {
        st.pieces = chol_update_layout<Pr, Upper>(st.up, st.g, A, i, b, r, threads, st.bk2, u,
                                                  chol_pieces(st.bk2));
      }
      if (k > 0 && st.rest2 > 0) {
        st.srec = solve_record(i + b, st.bk2, st.rest2);
        chol_solve_layout<Upper>(st.sj, solve, &st.srec, st.rest2,
                                 chol_next_block(st.rest2, blocking, u), threads, u,
                                 chol_head_order);
      }
      st.first = chunks;
      st.chunks = st.g.band + st.tiles() + 1 + st.sj.count;
      st.bt_total = st.g.band + st.tiles();
      chunks += st.chunks;
      i += b;
      b = st.bk2;
      r = st.rest2;
    }
    if (table.take_states(chunks)) {
      rank_shared_area<typename Pr::real> second(area_blocks, std::max(first_side, blocking),
                                                 blocking, Pr::comp);
      for (i64 k = 0; k < table.nsteps; ++k)
        table.steps[k].state = table.states + table.steps[k].first;
      chol_flow<Pr, Upper> f;
      f.run = &flow_chunk<Pr, Upper>;
      f.count = chunks;
      f.A = &A;
      f.steps = table.steps;
      f.nsteps = table.nsteps;
      f.area[0] = &shared;
      f.area[1] = &second;
      // Step 1 takes area 1 and step 2 area 0, as from a step that has had
      // it (the first, with no band or tiles).
      f.area_owner[0].store(0, std::memory_order_relaxed);
      f.area_owner[1].store(-1, std::memory_order_relaxed);
      f.tri = triangles;
      f.tri_bytes = tri_bytes;
      queue_entry queue[max_workers];
      const int helpers = static_cast<int>(std::min<i64>(chunks, threads) - 1);
      chunk_job_start(&f, Pr::mode, helpers, queue);
      chunk_job_finish(&f, helpers, queue, pack_a, pack_b);
      const i64 failed = f.fail_step.load(std::memory_order_acquire);
      return failed < table.nsteps + 1
                 ? f.fail_r + static_cast<int>(table.steps[failed - 1].p + table.steps[failed - 1].bk)
                 : 0;
    }
  }
  // Step by step: the first diagonal block on the calling thread, its block
  // row (column) split as the driver would be, each part on one packed copy
  // of the triangle.
  {
    driver_args diag = block_record(A.a, bk, lda, 1);
    const int r = potrf_single<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
    if (r != 0) return r;
  }
  {
    driver_args s = solve_record(0, bk, rest);
    level3::tri_share share;
    chol_share_triangle<Pr, Upper>(&s, share, triangles, tri_bytes, pack_a, pack_b);
    split_run<Pr, !Upper>(solve, &s, pack_a, pack_b, threads, solve_mode);
  }
  // The update of the diagonal block of order `order` at `at` by the solved
  // block of width `width` beside it (the first `pieces` band chunks of a
  // step's job), in the flow's pieces: the kernels of some tables give an
  // element bits that depend on the shape of the call that makes it.
  auto diagonal_update = [&](i64 at, i64 order, i64 width, rank_tiles* g, i64 pieces) {
    if (g != nullptr) {
      for (i64 c = 0; c < pieces; ++c) rank_tile_chunk<Upper>(g, c, pack_a, pack_b);
      return;
    }
    driver_args up = block_record(nullptr, order, lda, threads);
    up.k = width;
    up.c = A.at(at, at);
    up.a = Upper ? A.at(at - width, at) : A.at(at, at - width);
    up.alpha = const_cast<typename Pr::real*>(minus_one<Pr>);
    index_range r[rank_tiles::max_band];
    const i64 d = diagonal_pieces(order, chol_pieces(order), u, r);
    for (i64 c = 0; c < d; ++c) {
      const i64 i0 = Upper ? 0 : r[c].begin, j0 = Upper ? r[c].begin : 0;
      rank_tile<Pr, Upper, Upper>(&up, i0, r[c].end, j0, r[c].end, pack_a, pack_b, nullptr, -1,
                                  -1);
    }
  };
  // Whether the next step's diagonal block is updated and factored already
  // (by the look-ahead below), and the factor's result.
  bool next_ready = false;
  int next_r = 0;
  for (i64 i = 0; rest > 0;) {
    const i64 bk2 = chol_next_block(rest, blocking, u), rest2 = rest - bk2;
    driver_args up;
    rank_tiles g;
    const i64 pieces =
        chol_update_layout<Pr, Upper>(up, g, A, i, bk, rest, threads, bk2, u, chol_pieces(bk2));
    g.shared.store(shared.fresh(g.blocks, std::max(g.side, bk2), bk, Pr::comp),
                   std::memory_order_relaxed);
    // The tiles on the next step's diagonal block.
    const i64 bk3 = chol_next_block(rest2, blocking, u);
    g.corner = bk3;
    if (g.blocks > 0) {
      const i64 cb = std::min(g.blocks - 1, (bk3 - 1) / g.side);
      g.corner_count = static_cast<std::uint32_t>((cb + 1) * (cb + 2) / 2);
    }
    g.corner_done.reset();
    const i64 tiles_end = g.count + g.band;
    g.count += g.band;
    queue_entry queue[max_workers];
    const int helpers = static_cast<int>(std::min<i64>(g.count, threads) - 1);
    // The band chunks on the next diagonal block are the calling thread's:
    // it updates and factors the block at once (unless the step before did)
    // while the others take the rest of the band and then the tiles,
    // instead of factoring only once every band chunk is done (the factor
    // needs only its own block).
    g.next.store(pieces, std::memory_order_relaxed);
    chunk_job_start(&g, Pr::mode, helpers, queue);
    int r = next_r;
    if (!next_ready) {
      diagonal_update(i + bk, bk2, bk, &g, pieces);
    } else {
      for (i64 c = 0; c < pieces; ++c) g.band_done.add();
    }
    // They count as finished like every claimed chunk.
    g.finished.fetch_add(pieces, std::memory_order_release);
    if (!next_ready) {
      driver_args diag = block_record(A.at(i + bk, i + bk), bk2, lda, 1);
      r = potrf_single<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
    }
    // The band chunks still unclaimed here too, then the wait for those
    // others took: the solve of the next block row (column) reads them all.
    claim_job_below(g, g.band, pack_a, pack_b);
    g.band_done.wait_at_least(static_cast<std::uint32_t>(g.band));
    // The next block row (column) as the job that follows.
    driver_args s = solve_record(i + bk, bk2, rest2);
    solve_chunks sj;
    next_ready = false;
    if (r == 0 && rest2 > 0) {
      chol_solve_layout<Upper>(sj, solve, &s, rest2, bk3, threads, u, chol_head_order);
      g.then.store(&sj, std::memory_order_release);
      g.urgent_end = sj.head;
      g.urgent.store(&sj, std::memory_order_release);
      // Look-ahead: the next step's diagonal block, once the solve's first
      // chunks (its rows of the block row or column) and the tiles on it
      // are done, is updated and factored here while the others go on with
      // the tiles, so that the next step starts with its band. The caller
      // takes tiles itself while those on the block are not done (with a
      // threads callback the entries run only once the caller finishes).
      claim_job_below(sj, sj.head, pack_a, pack_b);
      sj.head_done.wait_at_least(static_cast<std::uint32_t>(sj.head));
      while (g.corner_done.count.load(std::memory_order_acquire) < g.corner_count) {
        i64 c = g.next.load(std::memory_order_relaxed);
        if (c >= tiles_end) {
          g.corner_done.wait_at_least(g.corner_count);
          break;
        }
        if (g.next.compare_exchange_weak(c, c + 1, std::memory_order_relaxed)) {
          rank_tile_chunk<Upper>(&g, c, pack_a, pack_b);
          g.finished.fetch_add(1, std::memory_order_release);
        }
      }
      diagonal_update(i + bk + bk2, bk3, bk2, nullptr, 0);
      driver_args diag = block_record(A.at(i + bk + bk2, i + bk + bk2), bk3, lda, 1);
      next_r = potrf_single<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
      next_ready = true;
    }
    chunk_job_finish(&g, helpers, queue, pack_a, pack_b);
    if (r != 0) return r + static_cast<int>(i + bk);
    i += bk;
    bk = bk2;
    rest = rest2;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Unblocked U U^T (upper) or L^T L (lower), complex U U^H and L^H L, in
// place. Only the real part of a diagonal element scales its column (row);
// the scaling by a zero diagonal element multiplies (0 times NaN stays NaN)
// instead of storing zeros, so a NaN in the row or column stays visible.
template <class Pr>
inline void scale_keeping_nan(i64 n, typename Pr::real alpha,
                              typename Pr::real* x, i64 incx) {
  if (alpha == 0)
    lk<Pr>::multiply(n, alpha, 0, x, incx);
  else
    lk<Pr>::scal(n, alpha, 0, x, incx);
}

template <class Pr, bool Upper>
int lauu2(driver_args* args, index_range*, index_range* range_n, void*,
          void* pack_b, i64) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  using S = lapack_slots<Pr>;
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  R* buf = static_cast<R*>(pack_b);
  for (i64 i = 0; i < n; ++i) {
    const R aii = A.re(i, i);
    const i64 rest = n - i - 1;
    if (Upper) {
      scale_keeping_nan<Pr>(i + 1, aii, A.at(0, i), 1);
      if (rest <= 0) continue;
      R* r = A.at(i, i + 1);
      A.set_real(i, i, K::dot_re(rest, r, lda, r, lda) + A.re(i, i));
      if (i > 0)
        K::gemv(S::gemv_nc, i, rest, R(1), A.at(0, i + 1), lda, r, lda,
                A.at(0, i), 1, buf);
    } else {
      scale_keeping_nan<Pr>(i + 1, aii, A.at(i, 0), lda);
      if (rest <= 0) continue;
      R* c = A.at(i + 1, i);
      A.set_real(i, i, K::dot_re(rest, c, 1, c, 1) + A.re(i, i));
      if (i > 0)
        K::gemv(S::gemv_tc, rest, i, R(1), A.at(i + 1, 0), lda, c, 1,
                A.at(i, 0), lda, buf);
    }
  }
  return 0;
}

// Blocked U U^T / L^T L on one thread, left-looking: blocks as in the
// one-thread Cholesky (a quarter of the order rounded up up to 4Q), the
// unblocked form at level2_block. For each block column (upper) or block
// row (lower) the leading triangle takes the block's rank-k product through
// the triangle kernels, column chunk by column chunk; the block is then
// multiplied by the transposed diagonal triangle from its packed copy
// (upper: each row block right after its update in the last chunk; lower:
// each chunk after its update), and the diagonal block recurses.
template <class Pr, bool Upper>
int lauum_single(driver_args* args, index_range*, index_range* range_n,
                 void* pack_a, void* pack_b, i64) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  using S = lapack_slots<Pr>;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  if (n <= t->level2_block)
    return lauu2<Pr, Upper>(args, nullptr, range_n, pack_a, pack_b, 0);
  const blocks<Pr> b(t);
  const i64 blocking = n > 4 * b.Q ? b.Q : (n + 3) / 4;
  const i64 base = range_n != nullptr ? range_n->begin : 0;
  R* sa = static_cast<R*>(pack_a);
  R* sb = static_cast<R*>(pack_b);
  const panel_area<Pr> area(t, b, pack_b);
  R* panel = area.at;

  for (i64 i = 0; i < n; i += blocking) {
    const i64 bk = std::min(blocking, n - i);
    const i64 step = area.columns(bk, b.R - b.mpq, 0, b.umn);
    if (i > 0 && Upper) {
      (t->*S::trmm_outncopy)(bk, bk, A.at(i, i), lda, 0, 0, sb);
      // The multiply of rows [r, r + rows) of the block column.
      auto multiply = [&](i64 r, i64 rows) {
        for (i64 jj = 0; jj < bk; jj += b.P)
          K::tri_kernel(S::lauum_trmm_U, rows, std::min(b.P, bk - jj), bk, R(1),
                        sa, sb + bk * jj * C, A.at(r, i + jj), lda, -jj);
      };
      for (i64 ls = 0; ls < i; ls += step) {
        const i64 min_l = std::min(i - ls, step);
        const bool last = ls + step >= i;
        const i64 min_i = std::min(b.P, ls + min_l);
        (t->*Pr::gemm_itcopy)(bk, min_i, A.at(0, i), lda, sa);
        for (i64 jjs = ls; jjs < ls + min_l; jjs += b.P) {
          const i64 min_jj = std::min(b.P, ls + min_l - jjs);
          R* pj = panel + bk * (jjs - ls) * C;
          (t->*Pr::gemm_otcopy)(bk, min_jj, A.at(jjs, i), lda, pj);
          S::lauum_update_U(min_i, min_jj, bk, R(1), sa, pj, A.at(0, jjs), lda,
                            -jjs);
        }
        if (last) multiply(0, min_i);
        for (i64 is = min_i; is < ls + min_l; is += b.P) {
          const i64 rows = std::min(b.P, ls + min_l - is);
          (t->*Pr::gemm_itcopy)(bk, rows, A.at(is, i), lda, sa);
          S::lauum_update_U(rows, min_l, bk, R(1), sa, panel, A.at(is, ls), lda,
                            is - ls);
          if (last) multiply(is, rows);
        }
      }
    } else if (i > 0) {
      (t->*S::trmm_ilnncopy)(bk, bk, A.at(i, i), lda, 0, 0, sb);
      for (i64 ls = 0; ls < i; ls += step) {
        const i64 min_l = std::min(i - ls, step);
        const i64 min_i = std::min(b.P, i - ls);
        (t->*Pr::gemm_incopy)(bk, min_i, A.at(i, ls), lda, sa);
        for (i64 jjs = ls; jjs < ls + min_l; jjs += b.P) {
          const i64 min_jj = std::min(b.P, ls + min_l - jjs);
          R* pj = panel + bk * (jjs - ls) * C;
          (t->*Pr::gemm_oncopy)(bk, min_jj, A.at(i, jjs), lda, pj);
          S::lauum_update_L(min_i, min_jj, bk, R(1), sa, pj, A.at(ls, jjs), lda,
                            ls - jjs);
        }
        for (i64 is = ls + min_i; is < i; is += b.P) {
          const i64 rows = std::min(b.P, i - is);
          (t->*Pr::gemm_incopy)(bk, rows, A.at(i, is), lda, sa);
          S::lauum_update_L(rows, min_l, bk, R(1), sa, panel, A.at(is, ls), lda,
                            is - ls);
        }
        for (i64 jj = 0; jj < bk; jj += b.P)
          K::tri_kernel(S::lauum_trmm_L, std::min(b.P, bk - jj), min_l, bk, R(1),
                        sb + bk * jj * C, panel, A.at(i + jj, ls), lda, jj);
      }
    }
    index_range diag{base + i, base + i + bk};
    lauum_single<Pr, Upper>(args, nullptr, &diag, pack_a, pack_b, 0);
  }
  return 0;
}

// Blocked U U^T / L^T L on several threads, left-looking: per diagonal
// block of Q the rank-k update of the leading triangle (in tiles that share
// their packed rows), the block times the transposed diagonal triangle
// split by rows (upper) or columns (lower), then the diagonal block on the
// calling thread, which does it while the next update starts: each element
// still takes its parts in the same order.
template <class Pr, bool Upper>
int lauum_parallel(driver_args* args, index_range*, index_range*, void* pack_a,
                   void* pack_b, i64) {
  using S = lapack_slots<Pr>;
  const threaded_plan<Pr> plan(args);
  if (plan.serial)
    return lauum_single<Pr, Upper>(args, nullptr, nullptr, pack_a, pack_b, 0);
  const square<Pr>& A = plan.A;
  const i64 n = A.n, lda = A.lda, threads = plan.threads, blocking = plan.blocking;
  constexpr int multiply_mode = Pr::mode | 0x10 | (Upper ? 0x400 : 0);
  // The tiles' shared packed rows, sized for the last (widest) update.
  const i64 last = (n - 1) / blocking * blocking, last_side = rank_tile_side<Pr>(last, threads);
  rank_shared_area<typename Pr::real> shared(
      std::max(rank_blocks_per_side(threads), (last + last_side - 1) / last_side), last_side,
      blocking, Pr::comp);

  // The diagonal block of the step before (from `prev`, prev_bk wide) is
  // multiplied by the calling thread while the other threads start the
  // next update: only the tiles on its corner of the triangle wait for it.
  auto diagonal = [&](i64 at, i64 order) {
    driver_args diag = block_record(A.at(at, at), order, lda, 1);
    lauum_single<Pr, Upper>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
  };
  i64 prev = 0, prev_bk = std::min(blocking, n);
  for (i64 i = prev_bk; i < n; i += blocking) {
    const i64 bk = std::min(blocking, n - i);
    driver_args u = block_record(nullptr, i, lda, threads);
    u.k = bk;
    u.c = A.a;
    u.alpha = const_cast<typename Pr::real*>(plus_one<Pr>);
    driver_args s = block_record(A.at(i, i), 0, lda, threads);
    auto held = [&] { diagonal(prev, prev_bk); };
    if (Upper) {
      u.a = A.at(0, i);
      rank_run<Pr, true, false>(S::lauum_rank_U, &u, pack_a, pack_b, threads, &shared, prev,
                                held);
      s.b = A.at(0, i);
      s.m = i;
      s.n = bk;
      split_run<Pr, true>(S::lauum_trmm_U_drv, &s, pack_a, pack_b, threads, multiply_mode);
    } else {
      u.a = A.at(i, 0);
      rank_run<Pr, false, true>(S::lauum_rank_L, &u, pack_a, pack_b, threads, &shared, prev,
                                held);
      s.b = A.at(i, 0);
      s.m = bk;
      s.n = i;
      split_run<Pr, false>(S::lauum_trmm_L_drv, &s, pack_a, pack_b, threads, multiply_mode);
    }
    prev = i;
    prev_bk = bk;
  }
  diagonal(prev, prev_bk);
  return 0;
}

// ---------------------------------------------------------------------------
// Triangular inverse.

// Unblocked inverse, one column at a time: upper forward, lower backward;
// the diagonal element becomes its reciprocal (complex: by the ratio
// method), the part of the column off the diagonal is multiplied by the
// inverted triangle beside it (the triangular product driver) and by minus
// the new diagonal element.
template <class Pr, bool Upper, bool Unit>
int trti2(driver_args* args, index_range*, index_range* range_n, void*,
          void* pack_b, i64) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  constexpr int v = (Upper ? 0 : 2) + (Unit ? 0 : 1);
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  R* buf = static_cast<R*>(pack_b);
  auto column = [&](i64 j, i64 first, i64 len) {
    R dr = 1, di = Unit && Pr::is_complex ? R(-0.0) : R(0);
    if (!Unit) {
      R* d = A.at(j, j);
      if constexpr (Pr::is_complex)
        ratio_reciprocal(d[0], d[1], &d[0], &d[1]);
      else
        d[0] = R(1) / d[0];
      dr = d[0];
      if constexpr (Pr::is_complex) di = d[1];
    }
    lapack_slots<Pr>::trmv[v](len, A.at(first, first), lda, A.at(first, j), 1,
                              buf);
    K::scal(len, -dr, Unit ? di : -di, A.at(first, j), 1);
  };
  if (Upper) {
    for (i64 j = 0; j < n; ++j) column(j, 0, j);
  } else {
    for (i64 j = n - 1; j >= 0; --j) column(j, j + 1, n - 1 - j);
  }
  return 0;
}

// Blocked inverse on one thread: blocks of Q, upper forward and lower
// backward; the part of each block column off the diagonal is multiplied by
// the already inverted triangle (TRMM) and by minus the inverse of its own
// diagonal block (TRSM), then the diagonal block is inverted.
template <class Pr, bool Upper, bool Unit>
int trtri_single(driver_args* args, index_range*, index_range* range_n,
                 void* pack_a, void* pack_b, i64) {
  using S = lapack_slots<Pr>;
  constexpr int v = (Upper ? 0 : 2) + (Unit ? 0 : 1);
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  const i64 q = current_table()->*Pr::gemm_q;
  auto invert = [&](i64 i, i64 bk) {
    driver_args r = block_record(A.at(i, i), bk, lda, 1);
    trti2<Pr, Upper, Unit>(&r, nullptr, nullptr, pack_a, pack_b, 0);
  };
  if (Upper ? n <= q : n < q) {
    invert(0, n);
    return 0;
  }
  auto off_diagonal = [&](void* tri, void* b, i64 m, i64 bk, i64 i) {
    driver_args s = block_record(tri, 0, lda, 1);
    s.b = b;
    s.m = m;
    s.n = bk;
    s.beta = const_cast<typename Pr::real*>(plus_one<Pr>);
    S::trmm_left_n[v](&s, nullptr, nullptr, pack_a, pack_b, 0);
    s.a = A.at(i, i);
    s.beta = const_cast<typename Pr::real*>(minus_one<Pr>);
    S::trsm_right_n[v](&s, nullptr, nullptr, pack_a, pack_b, 0);
  };
  if (Upper) {
    for (i64 i = 0; i < n; i += q) {
      const i64 bk = std::min(q, n - i);
      if (i > 0) off_diagonal(A.a, A.at(0, i), i, bk, i);
      invert(i, bk);
    }
  } else {
    for (i64 i = ((n - 1) / q) * q; i >= 0; i -= q) {
      const i64 bk = std::min(q, n - i);
      const i64 below = n - i - bk;
      if (below > 0) off_diagonal(A.at(i + bk, i + bk), A.at(i + bk, i), below, bk, i);
      invert(i, bk);
    }
  }
  return 0;
}

// Blocked inverse on several threads: blocks of Q from 4Q on, else four
// blocks; per block, in this order: the rows beside the diagonal block times
// minus its inverse (TRSM, split by rows), the diagonal block on the calling
// thread by the one-thread form, the GEMM that carries the block's
// contribution to the columns beyond it, and the diagonal block's inverse
// times its own rows beyond it (TRMM); the last two split by columns.
// Unblocked at level2_block. The diagonal blocks are not inverted by
// recursion: a threaded step waits for its slowest part, and the steps of
// a recursion into narrow blocks would each wait on any worker that is not
// running at that moment, for work of a few microseconds.
template <class Pr, bool Upper, bool Unit>
int trtri_parallel(driver_args* args, index_range*, index_range* range_n,
                   void* pack_a, void* pack_b, i64) {
  using S = lapack_slots<Pr>;
  using R = typename Pr::real;
  constexpr int v = (Upper ? 0 : 2) + (Unit ? 0 : 1);
  const target_table* t = current_table();
  const square<Pr> A(args, range_n);
  const i64 n = A.n, lda = A.lda;
  const i64 threads = args->num_threads < 1 ? 1 : args->num_threads;
  if (n <= t->level2_block) {
    driver_args r = block_record(A.a, n, lda, 1);
    return trti2<Pr, Upper, Unit>(&r, nullptr, nullptr, pack_a, pack_b, 0);
  }
  const i64 q = t->*Pr::gemm_q;
  const i64 w = n >= 4 * q ? q : (n + 3) / 4;
  R* const one = const_cast<R*>(plus_one<Pr>);
  R* const mone = const_cast<R*>(minus_one<Pr>);
  // One block: the diagonal block at i of order bk; `side` rows beside it
  // (above for upper, below for lower) at `side_at`, `beyond` columns of
  // the block's own rows at `rows_at`, reached by the side rows at `c_at`.
  auto block = [&](i64 i, i64 bk, R* side_at, i64 side, R* rows_at,
                   R* gemm_a, R* c_at, i64 beyond) {
    if (side > 0) {
      driver_args s = block_record(A.at(i, i), 0, lda, threads);
      s.b = side_at;
      s.m = side;
      s.n = bk;
      s.beta = mone;
      split_run<Pr, true>(S::trsm_right_n[v], &s, pack_a, pack_b, threads);
    }
    driver_args diag = block_record(A.at(i, i), bk, lda, 1);
    trtri_single<Pr, Upper, Unit>(&diag, nullptr, nullptr, pack_a, pack_b, 0);
    if (beyond <= 0) return;
    if (side > 0) {
      driver_args g = block_record(gemm_a, 0, lda, threads);
      g.b = rows_at;
      g.c = c_at;
      g.m = side;
      g.n = beyond;
      g.k = bk;
      g.alpha = one;
      split_run<Pr, false>(S::gemm_nn, &g, pack_a, pack_b, threads);
    }
    driver_args s = block_record(A.at(i, i), 0, lda, threads);
    s.b = rows_at;
    s.m = bk;
    s.n = beyond;
    split_run<Pr, false>(S::trmm_left_n[v], &s, pack_a, pack_b, threads);
  };
  if (Upper) {
    for (i64 i = 0; i < n; i += w) {
      const i64 bk = std::min(w, n - i);
      block(i, bk, A.at(0, i), i, A.at(i, i + bk), A.at(0, i), A.at(0, i + bk),
            n - i - bk);
    }
  } else {
    for (i64 i = ((n - 1) / w) * w; i >= 0; i -= w) {
      const i64 bk = std::min(w, n - i);
      block(i, bk, A.at(i + bk, i), n - i - bk, A.at(i, 0), A.at(i + bk, i),
            A.at(i + bk, 0), i);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Triangular solve op(A) X = B for the right-hand sides of the record (m the
// order, n their count); V = diag + 2 uplo + 4 op, the index of the Level-2
// and Level-3 driver tables. One right-hand side goes to the triangular
// Level-2 solve (never threaded); several to the TRSM driver of the left
// side, split by columns over the threads when Parallel.
template <class Pr, int V, bool Parallel>
int trtrs(driver_args* args, index_range*, index_range*, void* pack_a,
          void* pack_b, i64) {
  using R = typename Pr::real;
  using S = lapack_slots<Pr>;
  if (args->n == 1) {
    S::trsv[V](args->m, static_cast<const R*>(args->a), args->lda,
               static_cast<R*>(args->b), 1, static_cast<R*>(pack_b));
    return 0;
  }
  split_run<Pr, false>(S::trsm_left[V], args, pack_a, pack_b,
                       Parallel ? args->num_threads : 1);
  return 0;
}

// The first exactly zero element (both parts, either sign) of the diagonal
// of the order-n matrix at a, 1-based, or 0. Every element is compared, so
// a NaN before it changes nothing.
template <class Pr>
inline int first_zero_diagonal(const typename Pr::real* a, i64 n, i64 lda) {
  constexpr i64 C = Pr::comp;
  for (i64 i = 0; i < n; ++i) {
    const typename Pr::real* d = a + i * (lda + 1) * C;
    if (d[0] == 0 && d[C - 1] == 0) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace tesmira::lapack
