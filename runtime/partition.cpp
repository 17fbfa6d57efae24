// Work partitioners and the quick-division table.
//
// Each partitioner cuts the rows, the columns or a triangle of one driver
// call into near-equal parts. Parts are independent (each writes its own
// rows or columns): the grid partitioners run one entry per part through
// exec_blas; the row, column and triangle partitioners cut each part into
// a few chunks and run them as a chunk job (see run_chunks). Thread counts
// are clamped to 1..16: at most 16 parts and 17 bounds per dimension.
#include "runtime/partition.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "runtime/server_internal.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace {

constexpr unsigned quick_entry(int i) {
  return i == 0 ? 0u
         : i == 1
             ? 1u
             : static_cast<unsigned>((std::uint64_t(1) << 32) / unsigned(i)) + 1u;
}

}  // namespace

extern "C" TESMIRA_VISIBLE const unsigned int blas_quick_divide_table[65] = {
#define Q4(i) quick_entry(i), quick_entry(i + 1), quick_entry(i + 2), quick_entry(i + 3)
    Q4(0),  Q4(4),  Q4(8),  Q4(12), Q4(16), Q4(20), Q4(24), Q4(28), Q4(32),
    Q4(36), Q4(40), Q4(44), Q4(48), Q4(52), Q4(56), Q4(60), quick_entry(64)
#undef Q4
};

namespace tesmira {
namespace {

constexpr int max_parts = max_threads;

inline int clamp_parts(std::int64_t t) {
  return t < 1 ? 1 : t > max_parts ? max_parts : static_cast<int>(t);
}

// (row parts, column parts) by thread count: d the largest divisor of i not
// above its square root, except 12, which is split 2 x 6.
struct rule_pair {
  int rows, cols;
};
constexpr rule_pair divide_rule_entry(int i) {
  if (i == 0) return {0, 0};
  if (i == 12) return {2, 6};
  int d = 1;
  for (int c = 1; c * c <= i; ++c)
    if (i % c == 0) d = c;
  return {d, i / d};
}

struct entry_frame {
  queue_entry q[max_parts];
};

void fill_entry(queue_entry& e, int mode, driver_args* args,
                index_range* rm, index_range* rn, driver_fn fn) {
  std::memset(&e, 0, sizeof(e));
  e.work_fn = reinterpret_cast<void*>(fn);
  e.args = args;
  e.range_m = rm;
  e.range_n = rn;
  e.mode = mode;
}

int run_chain(queue_entry* q, int count, void* pack_a, void* pack_b) {
  if (count <= 0) return 0;
  for (int i = 0; i + 1 < count; ++i) q[i].next = &q[i + 1];
  q[count - 1].next = nullptr;
  q[0].pack_a = pack_a;
  q[0].pack_b = pack_b;
  exec_blas(count, q);
  return 0;
}

// Bounds laid out as index_range pairs: part i covers [b[i], b[i + 1]).
static_assert(sizeof(index_range) == 2 * sizeof(std::int64_t));
inline index_range* range_at(std::int64_t* bounds, int i) {
  return reinterpret_cast<index_range*>(bounds + i);
}

inline void whole(index_range* r, std::int64_t extent, std::int64_t* b,
                  std::int64_t* e) {
  if (r) {
    *b = r->begin;
    *e = r->end;
  } else {
    *b = 0;
    *e = extent;
  }
}

int split_grid(int mode, driver_args* args, index_range* range_m,
               index_range* range_n, driver_fn fn, void* pack_a, void* pack_b,
               int row_parts, int col_parts) {
  std::int64_t mb, me, nb, ne;
  whole(range_m, args->m, &mb, &me);
  whole(range_n, args->n, &nb, &ne);
  std::int64_t rows[max_parts + 1], cols[max_parts + 1];
  const int nc = split_range(nb, ne, col_parts, cols);
  if (nc == 0) return 0;
  const int nr = split_range(mb, me, row_parts, rows);
  entry_frame f;
  int count = 0;
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < nr; ++i)
      fill_entry(f.q[count++], mode, args, range_at(rows, i), range_at(cols, j),
                 fn);
  return run_chain(f.q, count, pack_a, pack_b);
}

// gemm_thread_m, gemm_thread_n and syrk_thread: the parts of the split rule,
// each cut again into up to split_chunks_per_part chunks of at least a minimum
// width of rows or columns (whole unroll widths from the part's start), run
// as one job of chunks handed out by claim. A thread that is not scheduled
// then holds up the call by one chunk, not by a share of 1/T, while every
// row or column is still computed by the same driver call shape it had in
// its part.
//
// Every chunk runs the serial driver on its slice, and the drivers behind
// the row and column partitioners (TRSM, TRMM, the LU solve) pack the whole
// triangular factor again for each slice: 2w flops of the slice's w rows or
// columns for each packed element, whatever the factor's order. Their chunks
// are therefore at least split_min_chunk wide, so that packing stays a small
// share of a chunk's work and a row chunk fills the drivers' row blocks;
// narrower parts run as one chunk each (still claimed, so the caller takes
// back the part of a worker that has not started).
//
// When fewer workers are free than the job has parts beyond the caller's
// (some busy elsewhere, or left out while other programs want their cores),
// the parts that would have no thread of their own come last and are cut
// into as many pieces as the job has threads, of at least an eighth of the
// minimum chunk: the threads take them when their own parts are done, so
// the job ends about when an even share would, not one part later. Pieces
// are cut at whole chunk units from the part's start like every chunk;
// which rows or columns a part holds does not change. Only column parts are
// cut finer: the right-side triangle products give different bits when a
// row part's chunks move (a part of 231 rows run whole against pieces of
// 48), and the pieces depend on how many workers are free at the moment,
// so row parts keep the chunks their width alone gives. On a crowded
// machine (a worker left out) the last chunk of each column part with a
// thread also leaves a tail, taken after every other chunk (run_chunks).
constexpr std::int64_t triangle_min_chunk = 32;

struct range_chunks : chunk_job {
  driver_fn fn;
  driver_args* args;
  index_range* other;  // the caller's range of the dimension not split
  bool rows;
  index_range r[max_parts * max_parts];
};

void run_range_chunk(chunk_job* job, std::int64_t i, void* pack_a, void* pack_b) {
  auto* c = static_cast<range_chunks*>(job);
  index_range r = c->r[i];
  if (c->rows)
    c->fn(c->args, &r, c->other, pack_a, pack_b, i);
  else
    c->fn(c->args, c->other, &r, pack_a, pack_b, i);
}

// The unroll width along the split dimension for the mode's precision.
std::int64_t unroll_width(int mode, bool rows) {
  const target_table* t = kolvane;
  if (t == nullptr) return 1;
  const bool cplx = (mode & mode_complex) != 0;
  int u = 1;
  switch (mode & mode_prec_mask) {
    case mode_single:
      u = cplx ? (rows ? t->cgemm_unroll_m : t->cgemm_unroll_n)
               : (rows ? t->sgemm_unroll_m : t->sgemm_unroll_n);
      break;
    case mode_double:
      u = cplx ? (rows ? t->zgemm_unroll_m : t->zgemm_unroll_n)
               : (rows ? t->dgemm_unroll_m : t->dgemm_unroll_n);
      break;
    default: break;
  }
  return u < 1 ? 1 : u;
}

// The column block (block_n) of the mode's precision, 0 when unknown.
std::int64_t column_block(int mode) {
  const target_table* t = kolvane;
  if (t == nullptr) return 0;
  const bool cplx = (mode & mode_complex) != 0;
  switch (mode & mode_prec_mask) {
    case mode_single: return cplx ? t->cgemm_block_n : t->sgemm_block_n;
    case mode_double: return cplx ? t->zgemm_block_n : t->dgemm_block_n;
    default: return 0;
  }
}

std::int64_t gcd(std::int64_t a, std::int64_t b) {
  while (b != 0) {
    const std::int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Runs the parts bounds[0..parts] of the rows or columns as chunks of at
// least min_chunk (one part: as a job of one entry). Parts wider than
// `widest` (0: no limit) run as one chunk. `steady` column parts, like row
// parts, keep the chunks their width alone gives, whatever the workers.
int run_chunks(int mode, driver_args* args, index_range* range_m,
               index_range* range_n, driver_fn fn, void* pack_a, void* pack_b,
               std::int64_t* bounds, int parts, bool rows, std::int64_t unit,
               std::int64_t min_chunk, std::int64_t widest = 0, bool steady = false) {
  if (parts == 0) return 0;
  if (parts == 1) {
    queue_entry q;
    fill_entry(q, mode, args, rows ? range_at(bounds, 0) : range_m,
               rows ? range_n : range_at(bounds, 0), fn);
    return run_chain(&q, 1, pack_a, pack_b);
  }
  auto* record = new_job_record<chunk_job_record<range_chunks>>();
  if (record == nullptr) {
    // No memory for the job: its parts one after the other on this thread.
    for (int p = 0; p < parts; ++p) {
      index_range r = {bounds[p], bounds[p + 1]};
      fn(args, rows ? &r : range_m, rows ? range_n : &r, pack_a, pack_b, p);
    }
    return 0;
  }
  range_chunks& job = record->job;
  job.run = &run_range_chunk;
  job.fn = fn;
  job.args = args;
  job.other = rows ? range_n : range_m;
  job.rows = rows;
  const int helpers = parts - 1;
  // Column parts without a thread of their own at the start (none when a
  // threads callback runs the entries), and whether any worker is left out
  // (other programs want cores); row parts are never cut finer.
  int threadless = 0;
  bool crowded = false;
  if (!rows && !steady) threadless = split_parts_without_thread(helpers, &crowded);
  const int threads = parts - threadless;
  const std::int64_t min_piece = min_chunk / 8 < unit ? unit : min_chunk / 8;
  std::int64_t count = 0;
  index_range tails[max_parts];
  int tail_count = 0;
  for (int p = 0; p < parts; ++p) {
    const std::int64_t width = bounds[p + 1] - bounds[p];
    std::int64_t pieces = width / min_chunk;
    if (pieces > split_chunks_per_part) pieces = split_chunks_per_part;
    if (p >= threads) {
      const std::int64_t finer = width / min_piece;
      const std::int64_t most = finer < threads ? finer : threads;
      if (most > pieces) pieces = most;
    }
    const bool whole = widest > 0 && width > widest;
    if (pieces < 1 || whole) pieces = 1;
    std::int64_t step = (width + pieces - 1) / pieces;
    step = (step + unit - 1) / unit * unit;
    for (std::int64_t c = bounds[p]; c < bounds[p + 1]; c += step) {
      const std::int64_t e = c + step < bounds[p + 1] ? c + step : bounds[p + 1];
      // On a crowded machine the last chunk of a part with a thread of its
      // own leaves its last third or so as a tail, taken after every other
      // chunk: a thread that shares its core without knowing it (as the
      // left-out rule would have it) then holds up the job by about a third
      // of a chunk rather than a whole one, at the price of one more
      // packing of the factor for the tail.
      if (crowded && p < threads && !whole && e == bounds[p + 1] && e - c >= min_chunk / 2) {
        const std::int64_t head = ((2 * (e - c) + 2) / 3 + unit - 1) / unit * unit;
        if (e - (c + head) >= min_piece) {
          job.r[count++] = {c, c + head};
          tails[tail_count++] = {c + head, e};
          continue;
        }
      }
      job.r[count++] = {c, e};
    }
  }
  for (int i = 0; i < tail_count; ++i) job.r[count++] = tails[i];
  job.count = count;
  chunk_job_start(&job, mode, helpers, record->queue);
  chunk_job_finish(&job, helpers, record->queue, pack_a, pack_b);
  delete_job_record(record);
  return 0;
}

int run_split(int mode, driver_args* args, index_range* range_m,
              index_range* range_n, driver_fn fn, void* pack_a, void* pack_b,
              std::int64_t num_threads, bool rows) {
  std::int64_t b, e;
  whole(rows ? range_m : range_n, rows ? args->m : args->n, &b, &e);
  std::int64_t bounds[max_parts + 1];
  const int parts = split_range(b, e, clamp_parts(num_threads), bounds);
  // Column chunks keep the bits of their part's own call (below); row chunks
  // do at whole row tiles.
  return run_chunks(mode, args, range_m, range_n, fn, pack_a, pack_b, bounds,
                    parts, rows, split_chunk_unit(mode, rows), split_min_chunk,
                    rows ? 0 : column_block(mode));
}

}  // namespace

// Rows: the kernels' row tile. Columns: the drivers behind the column
// partitioner (the left-side TRSM and TRMM, the LU solve) walk a column
// block in sub-panels of three unroll widths and their triangle kernels
// take a call's columns in groups of up to 24 from its first, and the
// triangle kernels' edge rows round differently with the group a column
// falls in; a chunk that starts a multiple of both from its part's start
// and is as wide (or ends the part), inside one column block, has the same
// sub-panels and groups as the part's own call, so the result has the bits
// of the split rule's part however its chunks fall, also where they are
// cut finer for lack of free workers.
std::int64_t split_chunk_unit(int mode, bool rows) {
  const std::int64_t u = unroll_width(mode, rows);
  if (rows) return u;
  const std::int64_t sub = 3 * u, groups = 24;
  return sub / gcd(sub, groups) * groups;
}

int split_parts_without_thread(int helpers, bool* crowded) {
  *crowded = false;
  if (std::atomic_ref<threads_callback_fn>(tesmira_threads_callback_)
          .load(std::memory_order_acquire) != nullptr)
    return 0;
  int out = 0;
  const int free = workers_free_now(&out);
  *crowded = out > 0;
  return free < helpers ? helpers - free : 0;
}

int split_range(std::int64_t begin, std::int64_t end, int parts,
                std::int64_t* bounds) {
  parts = clamp_parts(parts);
  std::int64_t width = end - begin;
  bounds[0] = begin;
  if (width <= 0) return 0;
  int i = 0;
  while (width > 0) {
    const int left = parts - i;
    std::int64_t w;
    if (left > 1) {
      const std::int64_t x = width + left - 1;
      w = x < (std::int64_t(1) << 32)
              ? quick_divide(static_cast<unsigned>(x), static_cast<unsigned>(left))
              : x / left;  // beyond the 32-bit split
    } else {
      w = width;
    }
    if (w > width) w = width;
    if (w < 1) w = 1;
    bounds[i + 1] = bounds[i] + w;
    width -= w;
    ++i;
  }
  return i;
}

}  // namespace tesmira

using namespace tesmira;

TESMIRA_API int gemm_thread_m(int mode, driver_args* args, index_range* range_m,
                              index_range* range_n, driver_fn work_fn,
                              void* pack_a, void* pack_b,
                              std::int64_t num_threads) {
  return run_split(mode, args, range_m, range_n, work_fn, pack_a, pack_b,
                   num_threads, true);
}

TESMIRA_API int gemm_thread_n(int mode, driver_args* args, index_range* range_m,
                              index_range* range_n, driver_fn work_fn,
                              void* pack_a, void* pack_b,
                              std::int64_t num_threads) {
  return run_split(mode, args, range_m, range_n, work_fn, pack_a, pack_b,
                   num_threads, false);
}

TESMIRA_API int gemm_thread_mn(int mode, driver_args* args,
                               index_range* range_m, index_range* range_n,
                               driver_fn work_fn, void* pack_a, void* pack_b,
                               std::int64_t num_threads) {
  const rule_pair r = divide_rule_entry(clamp_parts(num_threads));
  return split_grid(mode, args, range_m, range_n, work_fn, pack_a, pack_b,
                    r.rows, r.cols);
}

TESMIRA_API int gemm_thread_variable(int mode, driver_args* args,
                                     index_range* range_m,
                                     index_range* range_n, driver_fn work_fn,
                                     void* pack_a, void* pack_b,
                                     std::int64_t row_parts,
                                     std::int64_t col_parts) {
  // The grid holds at most 16 entries: clamp both counts, then the columns.
  const int rows = clamp_parts(row_parts);
  int cols = clamp_parts(col_parts);
  if (rows * cols > max_parts) cols = max_parts / rows;
  return split_grid(mode, args, range_m, range_n, work_fn, pack_a, pack_b,
                    rows, cols);
}

TESMIRA_API int syrk_thread(int mode, driver_args* args, index_range* range_m,
                            index_range* range_n, driver_fn work_fn,
                            void* pack_a, void* pack_b,
                            std::int64_t num_threads) {
  int u = 1;
  if (const target_table* t = kolvane) {
    const bool cplx = (mode & mode_complex) != 0;
    switch (mode & mode_prec_mask) {
      case mode_single: u = cplx ? t->cgemm_unroll_mn : t->sgemm_unroll_mn; break;
      case mode_double: u = cplx ? t->zgemm_unroll_mn : t->dgemm_unroll_mn; break;
      default: break;
    }
    if (u < 1) u = 1;
  }
  std::int64_t from, to;
  whole(range_n, args->n, &from, &to);
  if (from >= to) return 0;
  const std::int64_t big_n = args->n;
  const int threads = clamp_parts(num_threads);
  const bool lower = (mode & mode_lower) != 0;
  const double dfrom = double(from), dto = double(to), dn = double(big_n);
  const double target =
      lower ? ((dn - dto) * (dn - dto) - (dn - dfrom) * (dn - dfrom)) / threads
            : (dto * dto - dfrom * dfrom) / threads;

  std::int64_t bounds[max_parts + 1];
  bounds[0] = from;
  int count = 0;
  std::int64_t i = from;
  while (i < to) {
    const std::int64_t left = to - i;
    std::int64_t w = left;
    if (threads - count >= 2) {
      double x;
      bool ok;
      if (lower) {
        const double d = dn - double(i);
        const double under = d * d + target;
        ok = under >= 0;
        x = ok ? d - std::sqrt(under) : 0;
      } else {
        const double di = double(i);
        const double under = di * di + target;
        ok = under >= 0;
        x = ok ? std::sqrt(under) - di : 0;
      }
      if (ok) {
        const std::int64_t fl = static_cast<std::int64_t>(std::floor(x));
        std::int64_t cand = fl <= 0 ? 0 : ((fl + u - 1) / u) * u;
        if (cand >= 1 && cand <= left) w = cand;
      }
    }
    bounds[count + 1] = i + w;
    i += w;
    ++count;
  }
  // The real single-precision kernels order a sum by its row's place in
  // the driver's row blocks, which a lower slice starts at its first column
  // and an upper one ends near its last: its chunks keep their place
  // whatever the workers, so that a call's bits do not follow how many of
  // them were free at the moment (SSYR2K moved where some were busy).
  const bool steady = (mode & mode_prec_mask) == mode_single && (mode & mode_complex) == 0;
  return run_chunks(mode, args, range_m, range_n, work_fn, pack_a, pack_b,
                    bounds, count, false, u, triangle_min_chunk, 0, steady);
}
