// The TRSM and TRMM entry points of every precision: op(A) X = alpha B or
// X op(A) = alpha B (TRSM, X overwriting B), B := alpha op(A) B or
// alpha B op(A) (TRMM), A triangular. The two operations differ only in
// their driver table and their name. There is no threaded driver: above the
// split size the entry point cuts B by columns (side L) or rows (side R) as
// the partitioners do (tri_split), into chunks that share one packed
// triangle, and every chunk runs the serial driver on its slice.
#pragma once
#include <algorithm>
#include <cstdint>

#include "driver/level3/trsm_loop.h"
#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "interface/level3_tables.h"
#include "runtime/memory.h"
#include "runtime/pack_layout.h"
#include "runtime/partition.h"
#include "runtime/thread_server.h"

namespace tesmira {

// The threaded TRSM and TRMM: B's columns (side L) or rows (side R) in the
// parts of the column or row partitioner (one a thread), the chunks of every
// part claimed by the threads as they come free, all reading one copy of
// the packed triangle (level3::tri_share), which the threads pack between
// them as they start: no chunk packs the triangle again (a TRMM part of 67
// rows at order 1000 packed it for 134 flops an element, 16 % of the
// threads' time on 15 threads). On the left side each
// part is cut into up to trsm_chunks_per_part chunks, so a thread that runs
// late or shares its core holds up the call by about one chunk; they start
// a whole chunk unit (split_chunk_unit) from their part's start, are as
// wide or end the part, and lie inside one column block of the part, so
// every column gets the kernel calls it had in its part's own call. The
// right-side kernels round a row by the extent of the call it is in, so row
// parts keep the row partitioner's chunks. Either way the results are the
// partitioners', bit for bit. The share lives in the caller's pool buffer
// after its packing areas, else in a pool buffer of its own; when neither
// holds it, the partitioner runs the call as before.
//
// Every chunk reads the whole packed triangle, and a chunk of w columns does
// 2w flops a packed element: where the triangle is larger than about half
// the last-level cache, the chunks read it from memory, and chunks narrower
// than trsm_far_chunk columns would make the call wait for it (72-column
// chunks at order 4000, 64 MiB of triangle, ran 0.87x as fast as the
// column partitioner's 266 against 1.0x for 133).
//
// Those widths leave a part of a small call whole (at order 500 on 15
// threads the parts are 33 or 34 columns): where some part would wait for a
// thread (workers busy, or left out while another program wants a core),
// the parts left over then run whole after the first ones, one more part's
// time (about 150 us after 400 at order 500 with one worker left out). So
// on such a machine every part of a small triangle is cut at whole chunk
// units whatever the widths above: the threads that have a core share the
// leftover parts in pieces of a unit or so. Only up to trsm_fine_bytes of
// triangle (order 1000 or so): larger calls keep the widths above, since
// each further chunk reads the triangle again from the last-level cache,
// and their leftover parts are a smaller share of the call.
inline constexpr std::int64_t trsm_chunks_per_part = 4;
inline constexpr std::int64_t trsm_fine_bytes = std::int64_t(6) << 20;
inline constexpr std::int64_t trsm_near_bytes = std::int64_t(24) << 20;
inline constexpr std::int64_t trsm_far_chunk = 128;
inline constexpr std::int64_t trsm_own_bytes = std::int64_t(1) << 20;
inline constexpr std::int64_t trsm_near_chunk = 96;

struct trsm_chunk_job : chunk_job {
  driver_fn fn;
  driver_args* args;
  index_range r[4 * trsm_chunks_per_part * max_threads];
};

template <bool Rows>
void run_trsm_chunk(chunk_job* job, std::int64_t i, void* pack_a, void* pack_b) {
  auto* c = static_cast<trsm_chunk_job*>(job);
  index_range r = c->r[i];
  if (Rows)
    c->fn(c->args, &r, nullptr, pack_a, pack_b, i);
  else
    c->fn(c->args, nullptr, &r, pack_a, pack_b, i);
}

// Cuts the parts bounds[0..parts] into chunks (see above) at least `least`
// wide into job.r, widest first; returns how many, or -1 when they would not
// fit. Row parts (`rows`) are cut as the row partitioner cuts them, into
// one chunk for each split_min_chunk rows, at most split_chunks_per_part.
inline std::int64_t trsm_cut_chunks(trsm_chunk_job& job, const std::int64_t* bounds,
                                    int parts, bool rows, std::int64_t unit,
                                    std::int64_t least, std::int64_t column_block) {
  std::int64_t count = 0;
  constexpr std::int64_t most = sizeof(job.r) / sizeof(job.r[0]);
  for (int p = 0; p < parts; ++p) {
    const std::int64_t from = bounds[p], to = bounds[p + 1];
    const std::int64_t pieces =
        rows ? std::clamp<std::int64_t>((to - from) / split_min_chunk, 1, split_chunks_per_part)
             : trsm_chunks_per_part;
    std::int64_t step = (to - from + pieces - 1) / pieces;
    step = std::max(step, least);
    step = std::max(unit, (step + unit - 1) / unit * unit);
    for (std::int64_t blk = from; blk < to; blk += column_block) {
      const std::int64_t blk_end = std::min(to, blk + column_block);
      for (std::int64_t c = blk; c < blk_end; c += step) {
        if (count == most) return -1;
        job.r[count++] = {c, std::min(blk_end, c + step)};
      }
    }
  }
  std::stable_sort(job.r, job.r + count, [](const index_range& x, const index_range& y) {
    return x.end - x.begin > y.end - y.begin;
  });
  return count;
}

template <class Pr, int Family, bool Left, bool Upper>
int tri_split(int mode, driver_args* args, index_range* range_m,
               index_range* range_n, driver_fn fn, void* pack_a, void* pack_b,
               std::int64_t num_threads) {
  const partitioner_fn before = Left ? &gemm_thread_n : &gemm_thread_m;
  const target_table* t = current_table();
  std::int64_t bounds[max_threads + 1];
  const int parts = split_range(0, Left ? args->n : args->m,
                                int(std::min<std::int64_t>(num_threads, max_threads)), bounds);
  const std::int64_t unit = split_chunk_unit(mode, !Left);
  // The right side's loops have no blocks of rows but the packing's.
  const std::int64_t block = Left ? t->*Pr::gemm_r : args->m;
  const std::int64_t order = Left ? args->m : args->n;
  const std::int64_t need = level3::tri_share_bytes<Pr>(t, Left, Upper, order, Family);
  const pack_layout l = level3_pack_layout<Pr>(*t);
  char* const buffer = static_cast<char*>(pack_a) - l.a_offset;
  char* room = static_cast<char*>(pack_b) + (l.b_bytes + 63) / 64 * 64;
  void* own = nullptr;
  // A small triangle, some part without a free thread: the finest chunks.
  bool crowded = false;
  const bool finest = Left && parts >= 2 && need <= trsm_fine_bytes &&
                      (split_parts_without_thread(parts - 1, &crowded) > 0 || crowded);
  auto* chunks = new_job_record<chunk_job_record<trsm_chunk_job>>();
  if (chunks == nullptr)
    return before(mode, args, range_m, range_n, fn, pack_a, pack_b, num_threads);
  trsm_chunk_job& job = chunks->job;
  job.count = parts < 2 || block < 1 || range_m != nullptr || range_n != nullptr
                  ? -1
                  : trsm_cut_chunks(job, bounds, parts, !Left, unit,
                                    !Left || finest          ? 0
                                    : need > trsm_near_bytes ? trsm_far_chunk
                                    : need > trsm_own_bytes  ? trsm_near_chunk
                                                             : 0,
                                    block);
  if (job.count < 0 ||
      (std::int64_t(room - buffer) + need > level3_buffer_bytes &&
       (need > level3_buffer_bytes || (own = blas_memory_alloc(0)) == nullptr))) {
    delete_job_record(chunks);
    return before(mode, args, range_m, range_n, fn, pack_a, pack_b, num_threads);
  }
  if (own != nullptr) room = static_cast<char*>(own);
  level3::tri_share share;
  level3::tri_share_init<Pr>(share, t, Left, Upper, order, args->a, args->lda, room, need,
                             Family);
  driver_args record = *args;
  record.shared_job = &share;
  job.run = Left ? &run_trsm_chunk<false> : &run_trsm_chunk<true>;
  job.fn = fn;
  job.args = &record;
  const int helpers = parts - 1;
  chunk_job_start(&job, mode, helpers, chunks->queue);
  chunk_job_finish(&job, helpers, chunks->queue, pack_a, pack_b);
  delete_job_record(chunks);
  if (own != nullptr) blas_memory_free(own);
  return 0;
}

template <class Pr, int Family>
inline constexpr auto tri_name_text =
    precision_name(Pr::upper, Family == 0 ? "TRSM " : "TRMM ");
template <class Pr, int Family>
inline constexpr routine_name tri_name{tri_name_text<Pr, Family>.text,
                                       sizeof(tri_name_text<Pr, Family>.text)};

template <class Pr, int Family> struct tri_family {
  using prec = Pr;
  using R = typename Pr::real;
  // The column-major problem after decoding: B is m x n, A m x m (side L)
  // or n x n (side R); alpha travels to the drivers in the `beta` field.
  struct problem {
    int side, uplo, trans, diag;
    std::int64_t m, n;
    const R* alpha;
    const R* a;
    std::int64_t lda;
    R* b;
    std::int64_t ldb;
  };
  // xerbla_ is told the name with its length: the six characters of
  // "DTRSM " from the Fortran-style names, one more (the NUL) from the CBLAS
  // ones.
  static constexpr routine_name name = tri_name<Pr, Family>;
  static constexpr routine_name fortran_name{name.text, name.length - 1};

  static int check(int all_good, const problem& p) {
    const std::int64_t rows_a = p.side == side_l ? p.m : p.n;
    return first_bad(all_good, {{p.side < 0, 1},
                                {p.uplo < 0, 2},
                                {p.trans < 0, 3},
                                {p.diag < 0, 4},
                                {p.m < 0, 5},
                                {p.n < 0, 6},
                                {p.lda < at_least_one(rows_a), 9},
                                {p.ldb < at_least_one(p.m), 11}});
  }
  static bool empty(const problem& p) { return p.m == 0 || p.n == 0; }
  static int index(const problem& p) {
    return p.diag | (p.uplo << 1) | (p.trans << 2) | (p.side << 4);
  }
  static void fill(driver_args& args, const problem& p) {
    args.a = const_cast<R*>(p.a);
    args.b = p.b;
    args.beta = const_cast<R*>(p.alpha);
    args.m = p.m;
    args.n = p.n;
    args.lda = p.lda;
    args.ldb = p.ldb;
  }

  // Split when m n reaches 1024 elements (real) or 512 (complex), on all
  // configured threads.
  static double estimate(const problem& p) {
    return static_cast<double>(p.m * p.n);
  }
  static constexpr double threshold = Pr::is_complex ? 511.0 : 1023.0;
  static constexpr thread_rule threads = thread_rule::all;
  static constexpr const driver_fn* drivers = tri_drivers<Pr, Family>::table;
  static partitioner_fn splitter(const problem& p) {
    const bool left = p.side == side_l;
    // op(A) upper when not transposed and stored upper, or transposed and
    // stored lower.
    const bool upper = ((p.trans & 1) == 0) == (p.uplo == uplo_u);
    if (left)
      return upper ? &tri_split<Pr, Family, true, true> : &tri_split<Pr, Family, true, false>;
    return upper ? &tri_split<Pr, Family, false, true> : &tri_split<Pr, Family, false, false>;
  }
  static int split_mode(const problem& p) {
    return Pr::mode | (p.trans << mode_trans_a_shift) |
           (p.side << mode_right_shift);
  }
};

template <class Pr> inline int tri_trans_letter(char c) {
  return Pr::is_complex ? decode_trans(c) : decode_trans_real(c);
}
template <class Pr> inline int tri_trans_cblas(int v) {
  return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
}

template <class Pr, int Family>
void tri_fortran(const char* side, const char* uplo, const char* transa,
                 const char* diag, const int* m, const int* n,
                 const typename Pr::real* alpha, const typename Pr::real* a,
                 const int* lda, typename Pr::real* b, const int* ldb,
                 const char* routine) {
  level3_entry<tri_family<Pr, Family>>(
      0, routine,
      {decode_side(option_letter(side)), decode_uplo(option_letter(uplo)),
       tri_trans_letter<Pr>(option_letter(transa)),
       decode_diag(option_letter(diag)), *m, *n, alpha, a, *lda, b, *ldb});
}

// Row-major storage is the transpose stored by columns: B^T = alpha B^T
// op(A)^T (or op(A)^T B^T), so the side and the stored triangle swap and m
// and n trade places; A, B and their leading dimensions stay.
template <class Pr, int Family>
void tri_cblas(int layout, int side, int uplo, int transa, int diag, int m,
               int n, const typename Pr::real* alpha,
               const typename Pr::real* a, int lda, typename Pr::real* b,
               int ldb, const char* routine) {
  const int order = level3_layout(layout, tri_name<Pr, Family>);
  if (order < 0) return;
  const side_uplo_call x = map_side_uplo(order, decode_cblas_side(side),
                                         decode_cblas_uplo(uplo), m, n);
  level3_entry<tri_family<Pr, Family>>(
      -1, routine,
      {x.side, x.uplo, tri_trans_cblas<Pr>(transa), decode_cblas_diag(diag),
       x.m, x.n, alpha, a, lda, b, ldb});
}

}  // namespace tesmira
