// The threaded GEMM, SYMM and HEMM drivers: one template for every
// precision and variant, over the operation classes of gemm_loop.h (which
// say how op(A) and op(B) are packed and which kernel multiplies them).
//
// gemm_thread (the exported ?gemm_thread_XY, ?symm_thread_SU,
// ?hemm_thread_SU) chooses a grid of row_parts x column_groups threads for
// the rows and columns of C given; a grid of one thread runs the serial
// driver. Otherwise it takes that many units of the variant's thread budget
// (at most 16 threads of one variant run at once; fewer units give a grid
// chosen again for them) and runs one job of T parts through the thread
// server, each part the per-thread body inner_thread. The parts need not
// run at the same time: any of them may be left to the submitting thread
// (no idle worker, a worker slow to start, a threads callback that runs the
// parts one after another), and the job still ends, with the same result.
//
// Thread p belongs to column group g = p div row_parts. The columns go in
// steps of R x T (R = the block_n of the precision); in each step column
// part p is the p-th of the split, and the parts of group g tile the
// group's columns. The threads of a group share the rows of C in chunks,
// taken one at a time from the group's counter, depth block by depth block:
// a thread packs the chunk's rows of op(A) into its pack_a and multiplies
// them by both halves of every column part of the group, each half packed
// once per depth block by the first thread that needs it, into its own
// place in the submitting thread's pack_b (every half of the step has one
// there, so no packed half ever depends on the thread that packed it).
// Threads that run faster take more chunks, and a thread whose group has
// no chunk left takes those of the other groups, so a thread slowed down
// by other work on its core holds up the job less, and a part that never
// started holds up nothing; a part returns as soon as no group has a chunk
// left to take, since what it packed belongs to the job, and the job ends
// when the last chunk ends. Which chunk and which half a kernel call
// covers does not depend on the thread that makes it, so the result has
// the same bits however the chunks fall. When nothing is to be multiplied
// (depth 0, alpha 0), each part scales its fixed row part of its group's
// columns by beta.
//
// A job of one depth block and one column step whose row parts hold few
// rows (own_columns) keeps the same kernel calls on the same halves, but
// every thread packs the halves of its group's columns itself, into its
// own pack_b, and the chunks of a group lie in one range for each of its
// threads, which takes its own range first and then what is left of the
// others'. A half that one core packs and the others of its group read
// costs its packer, at the next call, the invalidation of every line of it
// in their caches: 5-6 us a 200 x 8 half on this Zen 3, where packing it
// into lines of its own takes under 1 us; and a thread that takes the same
// rows call after call finds its rows of C in its own cache.
//
// A real double job of one row part whose groups' columns at one depth
// block take more than the second-level cache, and whose rows take at most
// half of it (streamed), runs a group's rows as one chunk a phase, which
// packs the group's columns a sub-panel at a time into the group's place in
// the shared area and multiplies each at once, while it is in the
// first-level cache; a helper takes such a phase whole.
//
// A triangle operation (the threaded rank-k update and GEMMT, see
// triangle_op below) runs on the same job with one column group: all T
// threads take the row chunks of the whole step, so every half of op(B)
// and every chunk of op(A) is packed once per depth block, whichever thread
// needs it first. Chunks and halves that do not reach the stored triangle
// are neither packed nor multiplied; the others go through the triangle
// kernel at their place. Every cut (chunk rows, column parts, halves, the
// column steps) is a multiple of unroll_mn, as the triangle kernel needs.
// The lower triangle takes its chunks from the bottom, where the rows are
// longest, so the short ones fill in at the end of each depth block.
#pragma once
#include <sched.h>
#include <x86intrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "driver/level3/gemm_loop.h"
#include "driver/level3/panel_mailbox.h"
#include "include/tesmira_records.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::level3 {

// A triangle operation gives, besides depth, pack_a and pack_b:
//   static constexpr bool upper;                  // the stored triangle
//   static bool alpha_is_zero(const R* alpha);
//   static bool beta_is_one(const R* beta);
//   static void scale(t, beta, c, ldc, i0, i1, j0, j1);
//       // beta on the triangle's part of rows [i0, i1) x columns [j0, j1)
//   static void kernel_at(t, m, n, k, alpha, pa, pb, c, ldc, i, j);
//       // the m x n block of C at row i, column j (c points at it)
// instead of the plain kernel.
template <class Op>
concept triangle_op = requires { Op::upper; };

template <class Pr, class Op>
inline bool op_alpha_is_zero(const typename Pr::real* alpha) {
  if constexpr (triangle_op<Op>) return Op::alpha_is_zero(alpha);
  else return scalar_is_zero<Pr>(alpha);
}
template <class Pr, class Op>
inline bool op_beta_is_one(const typename Pr::real* beta) {
  if constexpr (triangle_op<Op>) return Op::beta_is_one(beta);
  else return scalar_is_one<Pr>(beta);
}

// Real double precision, not a triangle operation. The rows of a chunk may
// start anywhere on a whole unroll width from the job's first row: every
// double kernel's tiles then lie where they did, and an element keeps its
// bits. The halves of a column part are cut on whole unroll widths as
// well, so that a kernel call meets the narrow panels and the tail of the
// serial driver's last panel only at a part's end.
template <class Pr, class Op>
inline constexpr bool whole_tiles =
    !triangle_op<Op> && Pr::comp == 1 && sizeof(typename Pr::real) == 8;

// Width of the first half of a column part `width` wide (the second takes
// the rest): half of it; for a triangle operation rounded up to whole units
// u, so that the second half starts on a band; with whole_tiles rounded up
// to whole unroll widths un, so that no half but the part's last ends in a
// narrow panel of the kernel (a part 12 columns wide goes in 8 and 4, not
// in 6 and 6, whose 4- and 2-column panels run at a fraction of the
// 8-column one's speed), and the second half keeps whatever tail the part
// has, where the serial driver's last panel has it.
template <class Pr, class Op> inline i64 first_half(i64 width, i64 u, i64 un) {
  i64 h = (width + 1) >> 1;
  if constexpr (triangle_op<Op>) h = round_up(h, u);
  else if constexpr (whole_tiles<Pr, Op>) h = round_up(h, un);
  (void)u, (void)un;
  return h < width ? h : width;
}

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

// The block rules (round_up, block_extent, half_subpanel) are those of
// block_rules.h, shared with the serial drivers.

// ------------------------------------------------------------------- job

// Chunks of one group whose phases are followed one by one, and places
// (sets of every part's two halves) the shared packing area may hold for
// consecutive phases.
inline constexpr i64 tracked_chunks = 128;
inline constexpr i64 most_half_sets = 4;
// The least work of a chunk of a real job, in multiply-adds: a quarter of
// what the entry points' thread rule gives each thread at least, so that a
// small job's row part still goes in a few chunks that its threads can even
// out. At 2^18, 200 x 200 x 200 on 15 threads (3 x 5, 67-row parts) went
// in 40-row chunks, five for a group of three threads (ranges of 1, 2 and
// 2); at 2^16, medians of interleaved calls: SGEMM 200 on 15 threads
// 1.19-1.24x, DGEMM 200 on 15 1.05-1.17x, 128 on 8 and 15 and 160 on 10
// 1.12-1.26x; 200 SGEMM on 8 threads 0.93-0.96x, the other shapes of
// 160-300 on 6-15 threads and the larger jobs within 0.97-1.03x.
inline constexpr i64 least_chunk_work = i64(1) << 16;
// The least rows of a chunk of real single precision: the 16-row tiles of
// the AVX2 single kernel's zig-zag. A chunk of 8 rows runs only its 8-row
// tiles and still reads every packed half of its group: 256 SGEMM on 8 and
// 10 threads and 300 on 10 cut 8-row chunks and ran 1.5-1.6x faster at 16,
// the other shapes of 128-500 on 4-15 threads within 0.99-1.04. Tables
// whose single panels are 16 rows or more cut whole panels anyway.
inline constexpr i64 single_chunk_rows = 16;
// Rows of C a row part holds at most for the threads of a group to pack
// the group's columns each on its own (own_columns).
inline constexpr i64 own_columns_rows = 128;

// Packed columns of a triangle operation's step at one depth block above
// which its chunks grow taller (the second-level cache of this Zen 3), and
// the rows they grow to at most: a 64 x 256 double A block takes 128 KiB of
// that cache, beside the halves streaming through it. A group of one thread
// whose halves at one depth block take more than those bytes goes in two
// chunks a phase.
inline constexpr i64 tri_chunk_halves_bytes = i64(512) << 10;
inline constexpr i64 tri_chunk_rows = 64;

// Multiply-adds that one packed element of op(A) or op(B) costs about as
// much time as, for one_block_grid: more than its copy, since a thread
// that packs all of op(B) also reads it back from the shared cache for
// every chunk. Measured on this Zen 3: 256 DGEMM on 7 threads ran 1.2x
// faster on 6 (2 x 3) than on 7 x 1, which 24 gives and 8 did not.
inline constexpr i64 one_block_pack = 24;

// Grid g of m x n with its row parts and column groups exchanged where it
// has more row parts than groups, the rows are short (own_columns) and C is
// no taller than wide: the jobs of one depth block (one_block_grid,
// single_block_grid) take it.
inline thread_grid swapped_grid(thread_grid g, i64 m, i64 n) {
  const i64 r = g.row_parts, c = g.column_groups;
  if (c > 1 && r > c && n >= m && m <= c * own_columns_rows) return thread_grid{c, r};
  return g;
}

// The grid of a real double job of one depth block (not a triangle
// operation) for m x n of C on at most t0 threads, parts at least w wide.
//
// Each thread multiplies ceil(m/r) x ceil(n/g) of C and packs ceil(m/r)
// rows of op(A) and ceil(n/g) columns of op(B) a depth step, every thread
// its group's columns where the row parts are short (own_columns). Where
// t0 factors badly (a prime: 11 threads give 11 x 1, every thread packing
// all of op(B)), one or two threads fewer on a better grid end sooner: of
// choose_grid's grids for t0, t0 - 1 and t0 - 2 threads, the one of least
// such time a thread, the most threads on a tie. 200, 160 and 256 DGEMM on
// 11 threads: 2 x 5 on 10 threads, the medians of 600 calls 6-20 % lower
// than 11 x 1 (the grid's threads do not enter the bits of real double
// precision). Composite counts keep their grid (16: 4 x 4, 15: 3 x 5,
// 12: 3 x 4, 8: 2 x 4).
//
// A grid of more row parts than column groups then goes as many row parts
// as it had groups, where that reads no more of A and B: each thread then
// packs fewer columns of op(B), whose copy costs more an element than that
// of op(A) (200 x 200 x 200 and 256 x 256 x 256 DGEMM on 15 threads, 3 x 5
// in place of 5 x 3: medians 8-10 % lower on a loaded machine).
inline thread_grid one_block_grid(i64 m, i64 n, i64 t0, i64 w) {
  auto cost = [&](thread_grid g) {
    const i64 rows = (m + g.row_parts - 1) / g.row_parts;
    const i64 cols = (n + g.column_groups - 1) / g.column_groups;
    return rows * cols + one_block_pack * (rows + cols);
  };
  thread_grid best = swapped_grid(choose_grid(m, n, t0, w), m, n);
  for (i64 fewer = 1; fewer <= 2 && t0 - fewer >= 2; ++fewer) {
    const thread_grid g = swapped_grid(choose_grid(m, n, t0 - fewer, w), m, n);
    if (cost(g) < cost(best)) best = g;
  }
  return best;
}

// The grid of a real single-precision job of one depth block, on the same
// measure, where choose_grid's grid for t0 is one row part or one column
// group (a prime t0: 11 x 1); any other grid stays (or swaps, below). Here
// the column parts are multiples of `multiple` cut from the whole step, not
// from each group's columns, so a group's width is that of its parts as
// split_parts cuts them (200 columns on 10 threads in 5 x 2: groups of 120
// and 80), and a chunk holds whole unroll widths um of rows. A single
// multiply-add takes half the time of a double one, so a packed element
// weighs twice as many. The grid enters the bits of the single-precision
// kernels (which order some sums by a call's rows and columns), so the
// result of such a thread count changes with it, as it does between thread
// counts. 200 SGEMM on 11 threads: 3 x 3 on 9 threads, the median of 600
// calls 1.44x faster than 11 x 1 (10 threads in 5 x 2 ran slower than 11). A
// grid of more row parts than column groups swaps them as the double grid
// does (medians of interleaved calls, 128-256 SGEMM: 6, 8 and 10 threads
// 1.02-1.18x, 15 threads 0.96-1.05x; 300 on 15 threads 1.06x).
inline thread_grid single_block_grid(i64 m, i64 n, i64 t0, i64 w, i64 um, i64 multiple) {
  thread_grid best = choose_grid(m, n, t0, w);
  if (best.row_parts > 1 && best.column_groups > 1) return swapped_grid(best, m, n);
  auto cost = [&](thread_grid g) {
    i64 cb[job_max_threads + 1];
    split_parts(0, n, g.threads(), w, multiple, cb);
    i64 cols = 0;
    for (i64 c = 0; c < g.column_groups; ++c) {
      const i64 width = cb[(c + 1) * g.row_parts] - cb[c * g.row_parts];
      if (width > cols) cols = width;
    }
    const i64 rows = round_up((m + g.row_parts - 1) / g.row_parts, um);
    return rows * cols + 2 * one_block_pack * (rows + cols);
  };
  for (i64 fewer = 1; fewer <= 2 && t0 - fewer >= 2; ++fewer) {
    const thread_grid g = choose_grid(m, n, t0 - fewer, w);
    if (cost(g) < cost(best)) best = g;
  }
  return best;
}

// Columns a thread at least (half as many in complex) that a job with C no
// taller than wide takes on its own (see plain_grid); a real job of several
// depth blocks from one full panel of double's columns a thread, a
// single-precision job of one depth block whose row parts are short from
// single_block_columns.
inline constexpr i64 wide_columns = 24;
inline constexpr i64 real_wide_columns = 8;
inline constexpr i64 single_block_columns = 20;

// The grid gemm_thread gives a job that is not a triangle operation, of
// depth k, in precision Pr on table t: for a real job of one depth block
// that of one_block_grid or single_block_grid, else choose_grid's.
//
// A job (but one of short row parts at one depth block) whose C is no
// taller than wide and holds at least wide_columns / comp columns a thread
// then goes in column groups only, one thread each: every thread packs all
// of op(A) for its own columns and shares nothing, where a grid of row
// parts had each group's threads read the halves one of them packed, chunk
// after chunk, from the others' caches. Medians of interleaved calls on this
// Zen 3, against the grid before:
//   several depth blocks: SGEMM 400 on 8, 10 and 15 threads 1.15-1.26x,
//   500-1000 1.03-1.10x, 2000 1.05x, 4000 1.00x; DGEMM 400 on 8 and 15
//   threads 1.05-1.27x, 600-2000 1.03-1.18x; 200 x 200 x 8000 on 8
//   threads 2.3x (single) and 3.1x (double); ZGEMM and CGEMM 200-500 on 8
//   and 15 threads 1.07-1.20x, 1000 1.02-1.06x, 2000 1.00x;
//   one depth block, where the row parts are too tall to pack their own
//   halves (own_columns_rows): 1000 x 1000 x 64 on 15 threads 1.75x
//   (double) and 1.52x (single), 4000 x 4000 x 128 1.21x and 1.28x, 2000
//   x 2000 x 256 1.20x; where they are short, a thread's own halves serve
//   already, and 256 DSYMM and DGEMM on 8 threads ran 0.90-0.98x.
// Where C is taller than wide (600 x 400 x 1000, 4000 x 1000 x 1000 in
// real precisions) it ran 0.85-0.95x and the grid stays.
//
// Below 24 columns a thread the column groups still win for a real job of
// several depth blocks: medians of interleaved calls against the grid of
// row parts, 15 threads: DGEMM 128 x 128 x 300 (8.5 columns a thread)
// 1.12x, 170 x 170 x 300 1.18x, 200 x 200 x 300 1.14x, 256 x 256 x 300
// 1.15x, 270 1.19x, 300 1.25x, 330 1.13x, 240 x 240 x 2000 1.05x, 300 x
// 300 x 600 1.00x; SGEMM 240 x 240 x 400 1.17x, 300 x 300 x 400 1.24x, 170
// x 170 x 400 1.01x; 8 threads: DGEMM 100 x 100 x 400 1.28x, 130 1.13x, 180
// 1.27x, SGEMM 140 x 140 x 400 1.07x. So do single-precision jobs of one
// depth block whose short row parts pack their own halves, from about 20
// columns a thread: 200 and 256 on 8 threads 1.10-1.11x, 300 1.14x, 300 on
// 15 threads 1.09x; at 13-17 columns a thread (200 and 256 on 15) 1.00-1.02x
// and 160 on 8 1.00x. Double jobs of one depth block keep their grid (200
// and 256 on 8 threads, 25-32 columns a thread, ran 0.90x in groups).
template <class Pr>
inline thread_grid plain_grid(const target_table& t, i64 m, i64 n, i64 k, i64 t0) {
  const i64 w = t.thread_min_width;
  const bool one_block = Pr::comp == 1 && k <= t.*Pr::gemm_q;
  thread_grid g{};
  if (!one_block)
    g = choose_grid(m, n, t0, w);
  else if constexpr (sizeof(typename Pr::real) == 8)
    g = one_block_grid(m, n, t0, w);
  else
    g = single_block_grid(m, n, t0, w, t.*Pr::gemm_unroll_m, split_multiple<Pr>);
  // Short row parts of one depth block already pack their group's halves
  // each on its own (own_columns); in single precision, wide enough groups
  // of one thread still end sooner.
  const bool wide = g.row_parts > 1 && m <= n;
  if (one_block && m <= g.row_parts * own_columns_rows) {
    if constexpr (sizeof(typename Pr::real) == 4)
      if (wide && n >= single_block_columns * g.threads()) return thread_grid{1, g.threads()};
    return g;
  }
  const i64 least = Pr::comp == 1 && !one_block ? real_wide_columns : wide_columns / Pr::comp;
  if (wide && n >= least * g.threads()) return thread_grid{1, g.threads()};
  return g;
}

// Room for a T that the job constructs only where it uses it. A job
// record is new for every call, on lines that the threads of the previous
// job wrote last; constructing all of it (about 20 KB, most of it the
// chunk phases of sixteen groups) cost the submitting thread 1-2 us of a
// 200 x 200 x 200 DGEMM on 15 threads, which takes about 60.
template <class T> struct job_slot {
  union {
    T value;
  };
  job_slot() {}
  auto& operator[](i64 i) { return value[i]; }
  const auto& operator[](i64 i) const { return value[i]; }
};

// The state of one column group, on cache lines of its own.
struct alignas(64) gemm_group_state {
  // Chunks taken: ticket t is chunk t mod chunks of the group's depth block
  // t div chunks, counted over all column steps (a depth block of a step is
  // a phase of the group).
  std::atomic<i64> ticket{0};
  alignas(64) std::atomic<i64> done{0};  // chunks finished, over all phases
  // Phases finished of each chunk (when the job follows chunks one by one;
  // constructed only then).
  alignas(64) job_slot<std::atomic<i64>[tracked_chunks]> chunk_phases;
};

// A counter on a cache line of its own.
struct alignas(64) line_counter {
  std::atomic<i64> v;
};

// Everything the parts of one job share, on the heap for the length of the
// job. args.shared_job points here.
struct gemm_job {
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
  i64 phases;               // depth blocks over all steps (0: no product)
  i64 blocks;               // depth blocks of one step
  void* halves;             // the submitting thread's pack_b: every packed half
  i64 half_place;           // elements of the place of one half there
  // Phase d's halves lie in set d mod half_sets of the shared area. With
  // one set, a chunk of phase d starts once every chunk of its group's
  // phase d - 1 has ended; with more (per_chunk), once its own rows'
  // chunk of phase d - 1 has, and a half of phase d is packed once every
  // chunk of phase d - half_sets has ended.
  i64 half_sets;
  bool per_chunk;
  bool own_columns;  // each thread packs its group's halves itself
  bool streamed;     // each chunk packs op(B) a sub-panel at a time, used at once

  // The states of the column groups the job has (threads / row_parts).
  job_slot<gemm_group_state[job_max_threads]> group;
  // With own_columns, the next chunk of the range of each part (part
  // g row_parts + r holds range r of group g's chunks).
  job_slot<line_counter[job_max_threads]> range_next;
  // Half h of column part o in set s: its state (2 phase + 1 while being
  // packed, 2 phase + 2 once packed; any lower value belongs to an earlier
  // phase of the set), for the sets and parts the job has.
  alignas(64) job_slot<std::atomic<i64>[most_half_sets][job_max_threads][2]> halves_state;
  queue_entry queue[job_max_threads];

  std::atomic<i64>& half_state(i64 set, i64 o, int h) { return halves_state.value[set][o][h]; }

  // True when every chunk of every phase ran.
  bool complete() const {
    const i64 groups = threads / row_parts;
    for (i64 g = 0; g < groups; ++g)
      if (group[g].done.load(std::memory_order_acquire) != phases * chunks) return false;
    return true;
  }
};

// Test hooks: called on the calling thread after every job has ended; and
// by part `part` when it has taken ticket `ticket` of its group, before it
// runs that chunk (a hook that blocks holds up a part already started).
using gemm_job_observer_fn = void (*)(const gemm_job& job);
inline std::atomic<gemm_job_observer_fn> gemm_job_observer{nullptr};
using gemm_chunk_hook_fn = void (*)(const gemm_job& job, i64 part, i64 ticket);
inline std::atomic<gemm_chunk_hook_fn> gemm_chunk_hook{nullptr};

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

// Waits until `word` reaches at least `value`: it counts work that running
// threads have taken, so the wait is short; spins for spin_ticks, then
// yields, then sleeps until the next store, all timed by one spin_budget.
// The yields end early, in sleep, when one shows the core wanted or the
// budget's look finds the machine oversubscribed.
inline void wait_at_least(const std::atomic<i64>& word, i64 value) {
  spin_budget budget(4 * spin_ticks);
  for (;;) {
    const i64 v = word.load(std::memory_order_acquire);
    if (v >= value) return;
    if (budget.elapsed() < spin_ticks) _mm_pause();
    else if (budget.spent() || yield_was_contended())
      word.wait(v, std::memory_order_acquire);
  }
}

inline void add_and_wake(std::atomic<i64>& word, i64 v) {
  word.fetch_add(v, std::memory_order_release);
  word.notify_all();
}

// The column parts of a step of `width` columns from `from`: bounds
// cb[0 .. 16], part o is [cb[o], cb[o + 1]), the parts of group g are
// g row_parts .. (g + 1) row_parts - 1. One split of the step into the
// threads' parts, each a multiple of `multiple` but the last; with
// whole_tiles a split into the column groups first, then of each group's
// columns into its parts, all on whole unroll widths: the double kernels
// run a 4- or 12-column panel in the time of an 8- or 16-column one, and
// the groups' shares of the columns, which set how long their threads
// take, stay within one unroll width of each other (200 columns on 15
// threads in 5 x 3 went in groups of 80, 60 and 60 columns, every part of
// the last two 12 wide and half of their kernel calls 4 columns wide;
// they now go in 72, 64 and 64, every half 8 wide). One group as well:
// there every thread multiplies its chunks by all of the group's parts, so
// their widths only set what is packed at a time, and 128 columns on 11
// threads (11 x 1) went in parts of 12 and 8, every 12 as halves of 8 and
// 4; they now go in 16 and 8, every half 8 wide.
template <class Pr, class Op>
inline void column_parts(i64 from, i64 width, i64 threads, i64 row_parts, i64 min_width,
                         i64 multiple, i64 unroll_n, i64* cb) {
  const i64 groups = row_parts > 0 ? threads / row_parts : 1;
  if constexpr (whole_tiles<Pr, Op>) {
    if (groups >= 1 && unroll_n > 0) {
      i64 gb[job_max_threads + 1], pb[job_max_threads + 1];
      split_parts(from, width, groups, min_width, unroll_n, gb);
      for (i64 g = 0; g < groups; ++g) {
        split_parts(gb[g], gb[g + 1] - gb[g], row_parts, min_width, unroll_n, pb);
        for (i64 o = 0; o < row_parts; ++o) cb[g * row_parts + o] = pb[o];
      }
      for (i64 o = groups * row_parts; o <= job_max_threads; ++o) cb[o] = gb[groups];
      return;
    }
  }
  (void)unroll_n;
  split_parts(from, width, threads, min_width, multiple, cb);
}

// Elements a packed half of `width` columns takes (whole unroll widths,
// kept 64-element aligned so that every half starts where the first would).
template <class Pr>
inline i64 half_elements(i64 width, i64 block_k, i64 unroll_n) {
  return round_up(block_k * unroll_n * ((width + unroll_n - 1) / unroll_n) * Pr::comp, 64);
}

// The shared packing area holds one place for each column part: its two
// halves, each room for half of the widest part a step can have (a split
// of fewer columns has no wider part), so a part's halves keep their place
// from step to step and never fall on those of another group, which may
// still be reading the previous step's. half_places gives the elements of
// one half's place; a part takes two.
template <class Pr, class Op>
inline i64 widest_half(i64 step_width, i64 threads, i64 row_parts, i64 min_width, i64 multiple,
                       i64 unroll_n) {
  i64 cb[job_max_threads + 1];
  column_parts<Pr, Op>(0, step_width, threads, row_parts, min_width, multiple, unroll_n, cb);
  i64 widest = 0;
  for (i64 o = 0; o < threads; ++o)
    if (cb[o + 1] - cb[o] > widest) widest = cb[o + 1] - cb[o];
  return first_half<Pr, Op>(widest, multiple, unroll_n);
}
template <class Pr, class Op>
inline i64 half_places(i64 step_width, i64 threads, i64 row_parts, i64 min_width, i64 multiple,
                       i64 block_k, i64 unroll_n) {
  return half_elements<Pr>(
      widest_half<Pr, Op>(step_width, threads, row_parts, min_width, multiple, unroll_n), block_k,
      unroll_n);
}

// The thread body. Part p belongs to column group g = p div row_parts and
// takes the group's row chunks by ticket: ticket t is chunk t mod C of the
// group's phase t div C (a depth block of a column step), so the ticket
// alone says what to compute, whoever takes it. A chunk of phase d starts
// only when its rows' chunk of phase d - 1 has ended (with one set of
// halves: every chunk of phase d - 1; either way all of them were taken
// before, by threads that run), so a chunk held by a thread that lost its
// core holds up its own rows' later chunks, and the packing of the phase
// that next reuses its set of halves, not its whole group. Each half of
// the group's column parts is packed once per phase, by the first thread
// that needs it, into its place in the job's shared area; the others wait
// for it only while it is being packed. Once its group has no ticket left, a part takes the tickets of
// the other groups in turn, so a group whose parts no worker took, or whose
// threads run slowly, is helped by every thread that has run out of work.
// So no thread ever waits for a part that has not started: a part that no
// worker took runs later on the submitting thread and finds what is left,
// or nothing. A part returns once it finds no ticket left in any group: the
// halves it packed are the job's, kept until every chunk has ended (the
// submitting thread returns only then), so nobody waits for the readers of
// its halves.
template <class Pr, class Op>
int inner_thread(driver_args* args, index_range*, index_range*, void* pack_a, void* pack_b,
                 std::int64_t part_index) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  gemm_job& job = *static_cast<gemm_job*>(args->shared_job);
  const target_table* t = job.table;
  const i64 p = part_index, T = job.threads, rp = job.row_parts;
  const i64 groups = T / rp;
  const i64 own = p / rp, q = p - own * rp;
  const i64 Q = job.block_k, UN = job.unroll_n, UM = t->*Pr::gemm_unroll_m;

  R* c = static_cast<R*>(args->c);
  const i64 ldc = args->ldc;
  const R* alpha = static_cast<const R*>(args->alpha);
  const R* beta = static_cast<const R*>(args->beta);
  const bool scale = beta != nullptr && !op_beta_is_one<Pr, Op>(beta);
  constexpr bool tri = triangle_op<Op>;
  // Beta on rows [i0, i1) of the group's columns [j0, j1).
  auto scale_rows = [&](i64 i0, i64 i1, i64 j0, i64 j1) {
    if constexpr (tri)
      Op::scale(t, beta, c, ldc, i0, i1, j0, j1);
    else
      call_beta<Pr>(t, i1 - i0, j1 - j0, beta, c + (i0 + j0 * ldc) * cs, ldc);
  };
  const i64 K = Op::depth(args);
  R* pa = static_cast<R*>(pack_a);
  R* const shared = static_cast<R*>(job.halves);
  auto at_c = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };
  const i64 C = job.chunks, cr = job.chunk_rows;
  // Packing room of this thread's own (a worker's, or a part taken back by
  // the submitting thread), for a half it packs itself; the submitting
  // thread's own area holds the job's halves.
  R* const own_b = pack_b != nullptr && pack_b != job.halves ? static_cast<R*>(pack_b) : nullptr;

  i64 cb[job_max_threads + 1];
  if (job.phases == 0) {
    // Nothing to multiply: beta on the part's fixed rows of its group's
    // columns, step by step.
    const i64 first = own * rp, end = first + rp;
    for (i64 s_from = job.n_from; s_from < job.n_to; s_from += job.step) {
      const i64 width = job.n_to - s_from < job.step ? job.n_to - s_from : job.step;
      column_parts<Pr, Op>(s_from, width, T, rp, job.min_width, job.multiple, UN, cb);
      const i64 m_from = job.row_bounds[q], m = job.row_bounds[q + 1] - m_from;
      if (scale && m > 0 && cb[end] > cb[first])
        scale_rows(m_from, m_from + m, cb[first], cb[end]);
    }
    return 0;
  }

  // The column step whose split cb holds, and the start of depth block
  // `at_block` of a step: the serial driver's depth rule (a remainder
  // between one and two blocks halved and rounded up to the kernel's rows),
  // so the same split of k on every thread count keeps an element's bits
  // independent of the partition; each depth block adds its partial
  // product into C.
  i64 cb_step = -1, at_block = 0, at_ls = 0;
  // With own_columns: this thread's packing room, and the group and phase
  // whose columns it holds.
  R* const mine = static_cast<R*>(pack_b);
  i64 mine_group = -1, mine_phase = -1;
  std::uint64_t mine_packed = 0;
  for (i64 k = 0; k < groups; ++k) {
    const i64 g = own + k < groups ? own + k : own + k - groups;  // own group first
    const i64 first = g * rp, end = first + rp;
    gemm_group_state& gs = job.group[g];
    for (;;) {
      i64 ticket;
      if (job.own_columns) {
        // One phase: a ticket is a chunk. This part's own range first,
        // then what is left of the ranges of the group's other parts.
        ticket = -1;
        for (i64 s2 = 0; s2 < rp; ++s2) {
          const i64 r = q + s2 < rp ? q + s2 : q + s2 - rp;
          const i64 lim = (r + 1) * C / rp;
          std::atomic<i64>& next = job.range_next[first + r].v;
          if (next.load(std::memory_order_relaxed) >= lim) continue;
          const i64 x = next.fetch_add(1, std::memory_order_relaxed);
          if (x < lim) { ticket = x; break; }
        }
        if (ticket < 0) break;
      } else {
        ticket = gs.ticket.fetch_add(1, std::memory_order_relaxed);
      }
      if (ticket >= job.phases * C) break;
      if (gemm_chunk_hook_fn hook = gemm_chunk_hook.load(std::memory_order_relaxed))
        hook(job, p, ticket);
      const i64 phase = ticket / C;
      i64 chunk = ticket - phase * C;
      if constexpr (tri)
        if (!Op::upper) chunk = C - 1 - chunk;
      const i64 st = phase / job.blocks, block = phase - st * job.blocks;
      if (st != cb_step) {
        const i64 s_from = job.n_from + st * job.step;
        const i64 width = job.n_to - s_from < job.step ? job.n_to - s_from : job.step;
        column_parts<Pr, Op>(s_from, width, T, rp, job.min_width, job.multiple, UN, cb);
        cb_step = st;
      }
      if (block < at_block) at_block = 0, at_ls = 0;
      for (; at_block < block; ++at_block) at_ls += block_extent(K - at_ls, Q, UM);
      const i64 ls = at_ls, min_l = block_extent(K - ls, Q, UM);
      const i64 N_from = cb[first], N_to = cb[end];
      auto pack_half = [&](R* dst, i64 js, i64 je) {
        for (i64 jj = js; jj < je;) {
          const i64 min_jj = half_subpanel(je - jj, UN);
          Op::pack_b(t, args, min_l, min_jj, jj, ls, dst + (jj - js) * min_l * cs);
          jj += min_jj;
        }
      };
      // Half h of column part o for this phase, packed here if no thread
      // has taken it yet. One that another thread is packing is waited for
      // a while (about twice the time the packing takes, less on an
      // oversubscribed machine); then a thread with packing room of its own
      // packs its own copy (the same values) for this chunk, rather than
      // wait for a packer that may have lost its core for a time slice.
      auto half = [&](i64 o, int h, i64 js, i64 je) -> const R* {
        if (job.own_columns) {  // this thread's copy, packed at its first use
          if (mine_group != g || mine_phase != phase) mine_group = g, mine_phase = phase, mine_packed = 0;
          const i64 x = (o - first) * 2 + h;
          R* const dst = mine + x * job.half_place;
          if ((mine_packed >> x & 1) == 0) {
            pack_half(dst, js, je);
            mine_packed |= std::uint64_t(1) << x;
          }
          return dst;
        }
        const i64 set = phase % job.half_sets;
        std::atomic<i64>& hs = job.half_state(set, o, h);
        const i64 packing = 2 * phase + 1, ready = packing + 1;
        R* const dst = shared + ((set * T + o) * 2 + h) * job.half_place;
        const std::uint64_t bytes = std::uint64_t(min_l * (je - js) * cs) * sizeof(R);
        spin_budget patience(2 * bytes > spin_ticks ? 2 * bytes : spin_ticks);
        for (;;) {
          i64 v = hs.load(std::memory_order_acquire);
          if (v == ready) return dst;
          if (v < packing) {
            // The set's last phase is read by the group's chunks of phase
            // `phase - half_sets`: all taken by running threads, which
            // need nothing of this chunk to end them.
            if (job.per_chunk && phase >= job.half_sets)
              for (i64 x = 0; x < C; ++x)
                wait_at_least(gs.chunk_phases[x], phase - job.half_sets + 1);
            if (!hs.compare_exchange_strong(v, packing, std::memory_order_acq_rel)) continue;
            pack_half(dst, js, je);
            hs.store(ready, std::memory_order_release);
            hs.notify_all();
            return dst;
          }
          if (own_b == nullptr) {
            wait_at_least(hs, ready);  // being packed by a running thread
            continue;
          }
          if (!patience.spent()) {
            _mm_pause();
            continue;
          }
          pack_half(own_b, js, je);
          return own_b;
        }
      };
      if (phase > 0) {
        if (job.per_chunk) wait_at_least(gs.chunk_phases[chunk], phase);  // its rows' last phase
        else wait_at_least(gs.done, phase * C);
      }
      const i64 is = job.m_from + chunk * cr;
      const i64 rows = job.m_to - is < cr ? job.m_to - is : cr;
      // Whether rows [is, is + rows) reach the triangle in columns [j0, j1).
      auto reaches = [&](i64 j0, i64 j1) {
        if constexpr (tri) return Op::upper ? is < j1 : is + rows > j0;
        else return j0 < j1;
      };
      if (ls == 0 && scale) scale_rows(is, is + rows, N_from, N_to);
      if (job.streamed) {
        // The group's rows in one chunk: each sub-panel of its columns is
        // packed into the group's place in the shared area and multiplied
        // at once (never a triangle operation).
        if constexpr (!tri) {
          R* const sub = shared + first * 2 * job.half_place;
          Op::pack_a(t, args, min_l, rows, is, ls, pa);
          for (i64 jj = N_from; jj < N_to;) {
            const i64 min_jj = half_subpanel(N_to - jj, UN);
            Op::pack_b(t, args, min_l, min_jj, jj, ls, sub);
            Op::kernel(t, rows, min_jj, min_l, alpha, pa, sub, at_c(is, jj), ldc);
            jj += min_jj;
          }
        }
      } else if (reaches(N_from, N_to)) {
        Op::pack_a(t, args, min_l, rows, is, ls, pa);
        for (i64 turn = 0; turn < rp; ++turn) {
          const i64 o = first + (q + turn < rp ? q + turn : q + turn - rp);
          const i64 o_from = cb[o], o_to = cb[o + 1];
          const i64 hw_o = first_half<Pr, Op>(o_to - o_from, job.multiple, UN);
          for (int h = 0; h < 2; ++h) {
            const i64 js = o_from + h * hw_o;
            if (js >= o_to) break;
            const i64 je = o_to - js < hw_o ? o_to : js + hw_o;
            if (!reaches(js, je)) continue;
            const R* y = half(o, h, js, je);
            if constexpr (tri)
              Op::kernel_at(t, rows, je - js, min_l, alpha, pa, y, at_c(is, js), ldc, is, js);
            else
              Op::kernel(t, rows, je - js, min_l, alpha, pa, y, at_c(is, js), ldc);
          }
        }
      }
      if (job.per_chunk) {
        gs.chunk_phases[chunk].store(phase + 1, std::memory_order_release);
        gs.chunk_phases[chunk].notify_all();
      }
      add_and_wake(gs.done, 1);
    }
  }
  return 0;
}

// ----------------------------------------------------------------- entry

template <class Pr, class Op, driver_fn Serial>
int gemm_thread(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b) {
  const target_table* t = current_table();
  i64 m_from = 0, m_to = args->m, n_from = 0, n_to = args->n;
  if (range_m) m_from = range_m->begin, m_to = range_m->end;
  if (range_n) n_from = range_n->begin, n_to = range_n->end;
  const i64 m = m_to - m_from, n = n_to - n_from;
  if (m <= 0 || n <= 0) return 0;  // nothing of C to compute

  constexpr bool tri = triangle_op<Op>;
  // A triangle operation cuts at multiples of u = unroll_mn (from row and
  // column 0: it takes no ranges) and runs as one column group.
  const i64 u = tri ? i64(t->*Pr::gemm_unroll_mn) : 1;
  const i64 multiple = tri ? u : split_multiple<Pr>;
  const i64 w = tri && t->thread_min_width < u ? u : t->thread_min_width;
  auto grid_for = [&](i64 threads) {
    if constexpr (tri) {
      const thread_grid g = choose_grid(m, n, threads, w);
      return thread_grid{g.threads(), 1};
    } else {
      return plain_grid<Pr>(*t, m, n, Op::depth(args), threads);
    }
  };
  thread_grid grid = grid_for(args->num_threads);
  if (tri && (m_from != 0 || n_from != 0 || u < 1 || t->*Pr::gemm_p < u)) grid = {1, 1};
  if (grid.threads() <= 1) {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }

  // Units of the variant's budget, which may give fewer threads than the
  // grid asked for; the grid follows. How many workers are free does not
  // change the grid: parts that find none run on this thread.
  thread_budget& budget = budget_of<Op>::value;
  const i64 units =
      take_units(budget, grid.threads(), server_current_worker() < 0);
  if (units < grid.threads()) grid = grid_for(units);

  const i64 T = grid.threads();
  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, R = t->*Pr::gemm_r;
  const i64 UN = t->*Pr::gemm_unroll_n;
  // Column steps whose halves fit the packing area of the submitting
  // thread's pool buffer.
  const i64 room = level3_buffer_bytes - level3_pack_layout<Pr>(*t).b_offset;
  auto need = [&](i64 st) {
    return 2 * T * half_places<Pr, Op>(st < n ? st : n, T, grid.row_parts, w, multiple, Q, UN) *
           i64(sizeof(typename Pr::real));
  };
  i64 step = (R > 0 ? R : 1) * T;
  if (tri) step = round_up(step, u);
  if (T > 1)
    while (step > T && need(step) > room) {
      const i64 next = tri ? round_up((step + 1) / 2, u) : (step + 1) / 2;
      if (next >= step) break;
      step = next;
    }
  gemm_job* const shared =
      T <= 1 || need(step) > room ? nullptr : new_job_record<gemm_job>();
  if (shared == nullptr) {  // one thread, parts that do not fit, or no memory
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
  job.halves = pack_b;
  job.half_place = half_places<Pr, Op>(step < n ? step : n, T, grid.row_parts, w, multiple, Q, UN);
  job.threads = T;
  job.row_parts = grid.row_parts;
  split_parts(m_from, m, grid.row_parts, 0, split_multiple<Pr>, job.row_bounds);
  job.n_from = n_from;
  job.n_to = n_to;
  job.step = step;
  job.min_width = w;
  job.multiple = multiple;
  job.block_k = Q;
  job.unroll_n = UN;
  job.m_from = m_from;
  job.m_to = m_to;
  {
    // Depth blocks over all column steps, when there is a product at all.
    const i64 K = Op::depth(args);
    const bool multiply =
        K > 0 && args->alpha != nullptr &&
        !op_alpha_is_zero<Pr, Op>(static_cast<const typename Pr::real*>(args->alpha));
    i64 blocks = 0;
    if (multiply)
      for (i64 ls = 0; ls < K; ls += block_extent(K - ls, Q, t->*Pr::gemm_unroll_m)) ++blocks;
    job.blocks = blocks;
    job.phases = blocks * ((n + step - 1) / step);
  }
  // More sets of halves where the packing area has room (and the sets
  // beyond the first take at most extra_bytes of it), so that a chunk held
  // up by a thread that lost its core holds up only its own rows' next
  // phases, not every chunk of its group; only for jobs of at most
  // tracked_chunks chunks, whose phases can be followed chunk by chunk.
  i64 sets = 1;
  {
    constexpr i64 extra_bytes = i64(16) << 20;
    const i64 set_bytes = need(step);
    if (set_bytes > 0) {
      sets = job.phases < most_half_sets ? job.phases : most_half_sets;
      if (sets > room / set_bytes) sets = room / set_bytes;
      if (sets > 1 + extra_bytes / set_bytes) sets = 1 + extra_bytes / set_bytes;
      if (sets < 1) sets = 1;
    }
  }
  {
    // Whole unroll widths, at most one packed A block. About eight chunks
    // of a depth block for each thread of a group; with more than one set
    // of halves, eight tickets for each over the whole job instead (the
    // chunks over the phases): there a chunk's rows go on to their next
    // phase without waiting for the rest of the group, so the tickets of
    // the job keep the threads even, and a taller chunk reads each packed
    // half from the shared cache fewer times (a group's halves at a depth
    // of 384 take about 2 MB, more than the second-level cache) and gives
    // the kernel's prefetch of the next column group, spread over the
    // 16-row tiles of a call, the tiles to bring all of it. Real precisions
    // only, and not for a triangle operation, whose short rows fill in the
    // end of each depth block. The chunks still start on whole unroll
    // widths from the job's first row, so every tile of the double kernels
    // lies where it did and an element keeps its bits. The single-precision
    // kernel of some tables orders an element's sums by the rows of the
    // call (the 8 x 4 zig-zag's first and last tiles), so there the chunk
    // rule sets the bits of a threaded call, as the grid does; one thread
    // runs the serial driver and is not touched. Eight chunks a thread had
    // cut single-precision jobs into 24-row chunks, each of which read all
    // its group's packed halves again: 300 SGEMM on 15 threads 1.3-1.45x,
    // 256 and 2000 1.1-1.2x, 1000 1.07-1.14x on 4-15 threads with these
    // rules.
    //
    // Two more cases. With one row part, a
    // group is one thread and its chunks serve only the threads that help
    // it once their own group is done, while every chunk reads the
    // group's packed halves (its whole column part at one depth block)
    // again: where those take more than the second-level cache (a wide C)
    // the rows go in two chunks a phase, each at most one packed A block
    // (128 x 8000 x 1000 on 15 threads: 64-row chunks, 16 before), two so
    // that a group whose part found no worker is still shared by two
    // helpers a phase, whose phases follow one another. Where the group's
    // rows are few enough for their packed A block to take at most half
    // the second-level cache, they go in one chunk a phase instead, which
    // packs the group's columns a sub-panel at a time, each into the same
    // place and multiplied at once while it is in the first-level cache
    // (streamed): op(B) then goes from memory into the kernel once, where
    // the halves were written out to the shared cache or memory and read
    // back by each chunk. Helpers take such a group's phases whole.
    // Medians of interleaved calls on 15 threads of this Zen 3 (loaded
    // machine): 64 x 8000 x 1000 1.24x, 96-160 rows 1.05-1.10x; 192 and
    // 256 rows, whose A blocks fill the cache, ran 0.95-0.98x. Narrower groups
    // keep eight chunks a phase, so that a thread done with its own
    // columns takes a small piece of another's: 400-1000 SGEMM and 400
    // DGEMM on 15 threads (1 x 15) 1.05-1.16x faster than in two chunks a
    // phase (at 1000 four of up to 320 rows, the last of 40), 2000 and 4000
    // unchanged. A job of one phase (a
    // short depth) with more rows than one packed A block for each row
    // part cuts them into chunks of at most one such block, a multiple of
    // the row parts of them, so that the threads of a group take the same
    // number of chunks and end together (4000 x 4000 x 128 on 15 threads,
    // 5 row parts: 25 chunks of 160 rows, where 36 of 112 gave some
    // threads a chunk more than the others); fewer rows keep eight chunks
    // for each thread.
    const i64 um = tri ? u : i64(t->*Pr::gemm_unroll_m);
    constexpr bool whole_job = !tri && Pr::comp == 1;
    const i64 rp = grid.row_parts;
    const i64 over = whole_job && sets > 1 ? job.phases : 1;
    const i64 share = rp * 8;
    // A depth block of the job, and the columns of a group.
    const i64 K = Op::depth(args);
    const i64 depth = K < Q ? K : Q;
    const i64 groups = T / rp;
    const i64 cols = (n + groups - 1) / groups;
    i64 cr = round_up((m * over + share - 1) / share, um);
    job.streamed = false;
    if (whole_job && rp == 1) {
      const i64 elem = i64(sizeof(typename Pr::real));
      if (whole_tiles<Pr, Op> && m <= P && cols * depth * elem > tri_chunk_halves_bytes &&
          m * depth * elem <= tri_chunk_halves_bytes / 2) {
        cr = round_up(m, um);
        job.streamed = true;
      } else if (cols * depth * elem > tri_chunk_halves_bytes)
        cr = round_up((m + 1) / 2, um);
      else
        cr = round_up((m + share - 1) / share, um);
    } else if (whole_job && job.phases == 1 && m > rp * P) {
      const i64 each = (m + rp * P - 1) / (rp * P);  // chunks per thread
      cr = round_up((m + rp * each - 1) / (rp * each), um);
    }
    if (whole_job) {
      // At least least_chunk_work multiply-adds a chunk (at a depth block
      // of the job), so that a small job is not cut finer than its threads
      // can use: 128 x 128 x 128 on 8 threads, 4 row parts, went in 4-row
      // chunks, each packing its rows of A and calling the kernel four
      // times for 4 x 8 tiles; it went in 32-row chunks at 2^18, one a
      // thread, and runs 1.17x faster in the shorter ones of 2^16.
      // Never fewer chunks a phase than the group has threads, though: a
      // thin job of deep products (64 x 64 x 4096 on 8 threads, 4 row
      // parts, 256-step depth blocks) would leave half of them idle.
      if (depth > 0 && cols > 0) {
        i64 least = round_up((least_chunk_work + cols * depth - 1) / (cols * depth), um);
        if (sizeof(typename Pr::real) == 4 && least < single_chunk_rows)
          least = round_up(single_chunk_rows, um);
        const i64 each = round_up((m + rp - 1) / rp, um);  // a chunk for each thread
        if (least > each) least = each;
        if (cr < least) cr = least;
      }
    }
    if constexpr (tri && Pr::comp == 1 && sizeof(typename Pr::real) == 8) {
      // A triangle operation's chunk reads every packed half it reaches,
      // which for a wide step are more than the second-level cache holds
      // at one depth block, so each chunk brings them from the shared cache
      // again: where they do not fit, a chunk takes at least a share of
      // the rows that leaves two chunks a thread, up to tri_chunk_rows.
      // 1000 DSYRK and DGEMMT on 11 threads: 48-row chunks in place of 16,
      // 1.15-1.27x faster, 500 and 2000 1.15-1.23x; at 200 the halves fit
      // and the chunks stay. Real double precision only: its kernels'
      // tiles lie where they did whatever the chunk (an element keeps its
      // bits), where the single-precision kernels may order an element's
      // sums by the rows of the call.
      if (n * depth * Pr::comp * i64(sizeof(typename Pr::real)) > tri_chunk_halves_bytes) {
        i64 tall = round_up((m + 2 * rp - 1) / (2 * rp), um);
        if (tall > tri_chunk_rows) tall = tri_chunk_rows / um * um;
        if (cr < tall) cr = tall;
      }
    }
    if (cr > P) cr = tri ? P / um * um : P;
    if (cr < 1) cr = 1;
    job.chunk_rows = cr;
    job.chunks = (m + cr - 1) / cr;
    // A streamed job packs each sub-panel into its group's place in the
    // shared area, which only one chunk of the group uses at a time.
    if (job.chunks != 1 || 2 * job.half_place < 3 * UN * depth * Pr::comp) job.streamed = false;
  }
  if (job.chunks > tracked_chunks) sets = 1;
  job.half_sets = sets;
  job.per_chunk = sets > 1;
  // Own halves for a job of one phase whose row parts hold at most
  // own_columns_rows rows each, where its group's halves fit every
  // thread's packing room: packing all of them costs a thread about as
  // much as the multiplications of a few rows against them. 200 x 200 x
  // 200 DGEMM on 15 threads (5 x 3, 40 rows a row part): the halves a
  // thread packs take 0.9 us each where the shared ones took 5.5, and
  // the call 25-35 % less time on a loaded machine.
  job.own_columns = false;
  if constexpr (!tri) {
    const i64 rp = grid.row_parts;
    job.own_columns = job.phases == 1 && rp > 1 && m <= rp * own_columns_rows &&
                      2 * rp * job.half_place * i64(sizeof(typename Pr::real)) <= room;
  }
  // The state the job uses, all of it zero: its groups, their chunk phases
  // when it follows them, and the halves of its parts in its sets.
  for (i64 g = 0; g < T / grid.row_parts; ++g) {
    gemm_group_state& x = *std::construct_at(&job.group[g]);
    for (i64 r = 0; r < grid.row_parts; ++r)
      std::construct_at(&job.range_next[g * grid.row_parts + r].v, r * job.chunks / grid.row_parts);
    if (job.per_chunk)
      for (i64 c = 0; c < job.chunks; ++c) std::construct_at(&x.chunk_phases[c], 0);
  }
  for (i64 set = 0; set < sets; ++set)
    for (i64 o = 0; o < T; ++o)
      for (int h = 0; h < 2; ++h) std::construct_at(&job.half_state(set, o, h), 0);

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
  exec_blas(T, queue);

  if (gemm_job_observer_fn observe =
          gemm_job_observer.load(std::memory_order_acquire))
    observe(job);
  delete_job_record(shared);
  give_units(budget, T);
  return 0;
}

}  // namespace tesmira::level3
