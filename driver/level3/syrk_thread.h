// The threaded symmetric and Hermitian rank-k update: one template for every
// precision, triangle and form (the exported ?syrk_thread_XY and
// ?herk_thread_XY), standing in for the serial driver of the same letters.
//
// The launcher cuts the order n of C into T index ranges whose rows of the
// stored triangle hold about the same number of elements (square-root
// rule, bounds on multiples of u = unroll_mn) and runs one job of T
// independent parts through the thread server; a part that no worker takes
// runs on the submitting thread.
//
// Part p owns rows [b[p], b[p+1]) of C: it alone scales and updates them
// inside the stored triangle. Both factors come from A, so per depth block
// the part packs, into its own pack_b, the B side of its own columns (in
// two halves) and of the columns of the parts its rows meet (upper: the
// parts after it, lower: the parts before it), each of those in the two
// halves its owner would cut. Then it multiplies its first row block by
// its own halves and by the other parts' halves, and each further row
// block by every half. No part waits for another; each kernel call covers
// the same rows, columns and depth whichever thread runs it, so the result
// has the same bits however the parts are run.
//
// Part widths are capped at R / 2 (R = the block_n of the precision), the
// cut the parts were always made with; an order whose halves do not fit
// one pack_b, or too large for T capped parts, runs on the serial driver.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "driver/level3/gemm_thread.h"
#include "driver/level3/panel_mailbox.h"
#include "runtime/pack_layout.h"
#include "driver/level3/syrk_driver.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

namespace tesmira::level3 {

// Part bounds for order n on T threads (1 .. 16) with rounding unit u:
// writes bounds[0] = 0 < ... < bounds[parts] = n and returns the number of
// parts, or 0 when the last part would be wider than `cap` (every other
// width is capped at the largest multiple of u not above it). The widths
// are laid from the end where the rows of the triangle are shortest (lower:
// from 0 up, upper: from n down) by the square-root rule, each bound
// between two parts a multiple of u; the part at n takes n mod u.
inline int syrk_partition(i64 n, i64 T, i64 u, bool upper, i64 cap,
                          i64* bounds) {
  if (n <= 0 || T < 1) return 0;
  if (T > job_max_threads) T = job_max_threads;
  if (u < 1) u = 1;
  const i64 cap_u = cap / u * u;
  const double D = static_cast<double>(n) * static_cast<double>(n) /
                   static_cast<double>(T);
  i64 widths[job_max_threads];
  i64 i = 0, j = 0;
  while (i < n) {
    i64 width;
    if (T - j <= 1) {
      width = n - i;
      if (width > cap) return 0;
    } else {
      const double di = static_cast<double>(i);
      const double x = di * di + D;
      const double um1 = static_cast<double>(u - 1);
      const double s = x > 0 ? (std::sqrt(x) - di) + um1 : um1 - di;
      i64 w = u * (static_cast<i64>(s) / u);
      if (upper && j == 0) w = n - u * ((n - w) / u);
      width = (w > n - i || w < u - 1) ? n - i : w;
      if (width > cap) {
        if (cap_u < 1) return 0;
        // The first upper width keeps n - width a multiple of u.
        width = (upper && j == 0) ? n - u * ((n - cap_u + u - 1) / u) : cap_u;
        if (width < 1) return 0;
      }
    }
    widths[j++] = width;
    i += width;
  }
  bounds[0] = 0;
  for (i64 p = 0; p < j; ++p)
    bounds[p + 1] = bounds[p] + (upper ? widths[j - 1 - p] : widths[p]);
  return static_cast<int>(j);
}

// Everything the parts of one job share; on the heap for the length of the
// job (new_job_record), so that the launching thread's stack keeps room.
struct syrk_job {
  driver_args args;
  i64 parts;
  i64 bounds[job_max_threads + 1];
  queue_entry queue[job_max_threads];
};

// Elements of pack_b the halves of `width` columns take: Q x width, the
// width rounded up to whole units and the area to 64 elements.
template <class Pr>
inline i64 syrk_area_elements(i64 width, i64 Q, i64 U) {
  return round_up(Q * round_up(width, U) * Pr::comp, 64);
}

// Elements of pack_b the part that reads the most takes (its own columns
// and those of the parts its rows meet).
template <class Pr, bool Upper>
inline i64 syrk_pack_elements(const i64* b, i64 parts, i64 Q, i64 U) {
  i64 most = 0;
  for (i64 p = 0; p < parts; ++p) {
    const i64 from = Upper ? p : 0, to = Upper ? parts : p + 1;
    i64 sum = 0;
    for (i64 q = from; q < to; ++q) sum += syrk_area_elements<Pr>(b[q + 1] - b[q], Q, U);
    if (sum > most) most = sum;
  }
  return most;
}

template <class Pr, bool Upper, bool Trans, bool Herm>
int syrk_inner_thread(driver_args* args, index_range*, index_range*,
                      void* pack_a, void* pack_b, std::int64_t part_index) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  constexpr int kind = rank_kind<Trans, Herm>;
  syrk_job& job = *static_cast<syrk_job*>(args->shared_job);
  const target_table* t = current_table();
  const i64 T = job.parts, p = part_index;
  const i64* b = job.bounds;
  const i64 r0 = b[p], r1 = b[p + 1], w = r1 - r0;
  const i64 k = args->k, lda = args->lda, ldc = args->ldc;
  const R* a = static_cast<const R*>(args->a);
  R* c = static_cast<R*>(args->c);
  const R* alpha_in = static_cast<const R*>(args->alpha);
  const R* beta = static_cast<const R*>(args->beta);
  auto at = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };

  rank_beta<Pr, Upper, Herm>(t, beta, c, ldc, r0, r1, b[0], b[T]);
  if (k <= 0 || alpha_in == nullptr || rank_alpha_is_zero<Pr, Herm>(alpha_in))
    return 0;
  const R alpha[2] = {alpha_in[0], (Pr::is_complex && !Herm) ? alpha_in[1] : R(0)};

  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, U = t->*Pr::gemm_unroll_mn;
  auto half_width = [&](i64 q) { return round_up((b[q + 1] - b[q] + 1) / 2, U); };
  R* pa = static_cast<R*>(pack_a);
  // The parts whose halves this part reads besides its own, and where in
  // pack_b each part's two halves go (own first).
  const i64 src_from = Upper ? p + 1 : 0, src_to = Upper ? T : p;
  R* area[job_max_threads][2] = {};
  {
    R* next = static_cast<R*>(pack_b);
    auto place = [&](i64 q) {
      area[q][0] = next;
      area[q][1] = next + Q * half_width(q) * cs;
      next += syrk_area_elements<Pr>(b[q + 1] - b[q], Q, U);
    };
    place(p);
    for (i64 q = src_from; q < src_to; ++q) place(q);
  }
  const i64 h = half_width(p);

  // First row block: upper at the top; lower at the bottom, lowered so that
  // the rows above it are whole P-row blocks.
  i64 mb_first = block_extent(w, P, U);
  if (!Upper && (w - mb_first) % P != 0) mb_first -= P - (w - mb_first) % P;
  const i64 first = Upper ? r0 : r1 - mb_first;

  auto kernel = [&](i64 mm, i64 nn, i64 kb, const R* pbx, i64 i, i64 j) {
    tri_kernel<Pr, Upper, kind, false>(mm, nn, kb, alpha, pa, pbx, at(i, j),
                                       ldc, i - j, 1);
  };
  // Packs the halves of part q for the depth block at ls.
  auto pack_halves = [&](i64 q, i64 kb, i64 ls) {
    const i64 hq = half_width(q);
    for (int s = 0; s < 2; ++s) {
      const i64 xs = b[q] + s * hq;
      if (xs >= b[q + 1]) break;
      const i64 xe = xs + hq < b[q + 1] ? xs + hq : b[q + 1];
      rank_pack_outer<Pr, Trans>(t, kb, xe - xs, a, lda, xs, ls, area[q][s]);
    }
  };
  // Part q's halves against the row block of mb rows at i0.
  auto against = [&](i64 q, i64 mb, i64 kb, i64 i0) {
    const i64 hq = half_width(q);
    for (int s = 0; s < 2; ++s) {
      const i64 x = b[q] + s * hq;
      if (x >= b[q + 1]) break;
      const i64 nb = b[q + 1] - x < hq ? b[q + 1] - x : hq;
      kernel(mb, nb, kb, area[q][s], i0, x);
    }
  };

  for (i64 ls = 0; ls < k;) {
    const i64 kb = depth_block(k - ls, Q);
    if (mb_first > 0) rank_pack_inner<Pr, Trans>(t, kb, mb_first, a, lda, first, ls, pa);
    pack_halves(p, kb, ls);
    for (int s = 0; s < 2; ++s) {
      const i64 xs = r0 + s * h;
      if (xs >= r1) break;
      kernel(mb_first, (r1 - xs < h ? r1 - xs : h), kb, area[p][s], first, xs);
    }
    for (i64 q = src_from; q < src_to; ++q) {
      pack_halves(q, kb, ls);
      against(q, mb_first, kb, first);
    }
    // Further row blocks against every half, own ones first.
    const i64 rows_from = Upper ? r0 + mb_first : r0;
    const i64 rows_to = Upper ? r1 : first;
    for (i64 i0 = rows_from; i0 < rows_to;) {
      const i64 mb = further_rows(rows_to - i0, P, U);
      rank_pack_inner<Pr, Trans>(t, kb, mb, a, lda, i0, ls, pa);
      for (int s = 0; s < 2; ++s) {
        const i64 xs = r0 + s * h;
        if (xs >= r1) break;
        const i64 nb = r1 - xs < h ? r1 - xs : h;
        kernel(mb, nb, kb, area[p][s], i0, xs);
      }
      for (i64 q = src_from; q < src_to; ++q) against(q, mb, kb, i0);
      i0 += mb;
    }
    ls += kb;
  }
  return 0;
}

// Test hook: called on the launching thread after every job has ended.
using syrk_job_observer_fn = void (*)(const syrk_job& job);
inline std::atomic<syrk_job_observer_fn> syrk_job_observer{nullptr};

template <class Pr, bool Upper, bool Trans, bool Herm, driver_fn Serial>
int syrk_thread_driver(driver_args* args, index_range* range_m,
                       index_range* range_n, void* pack_a, void* pack_b,
                       std::int64_t) {
  const target_table* t = current_table();
  const i64 n = args->n;
  i64 T = args->num_threads;
  if (T > job_max_threads) T = job_max_threads;
  const i64 t_min = t->thread_min_width;
  auto serial = [&] {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  };
  // Ranges go to the serial driver, which confines the update to them.
  if (T <= 1 || n < T * t_min || range_m != nullptr || range_n != nullptr)
    return serial();

  syrk_job* const shared = new_job_record<syrk_job>();
  const i64 u = t->*Pr::gemm_unroll_mn;
  i64 parts = shared == nullptr
                  ? 0
                  : syrk_partition(n, T, u, Upper, i64(t->*Pr::gemm_r) / 2, shared->bounds);
  // The halves a part packs must fit its pack_b in one pool buffer.
  const i64 room = level3_buffer_bytes - level3_pack_layout<Pr>(*t).b_offset;
  if (parts > 1 &&
      syrk_pack_elements<Pr, Upper>(shared->bounds, parts, t->*Pr::gemm_q, u) *
              i64(sizeof(typename Pr::real)) >
          room)
    parts = 0;
  if (parts <= 1) {
    if (shared != nullptr) delete_job_record(shared);
    return serial();
  }
  syrk_job& job = *shared;
  job.args = *args;
  job.args.shared_job = &job;
  job.args.num_threads = parts;
  job.parts = parts;

  queue_entry* const queue = job.queue;
  std::memset(static_cast<void*>(queue), 0, sizeof(queue_entry) * parts);
  for (i64 i = 0; i < parts; ++i) {
    queue[i].work_fn = reinterpret_cast<void*>(&syrk_inner_thread<Pr, Upper, Trans, Herm>);
    queue[i].args = &job.args;
    queue[i].next = i + 1 < parts ? &queue[i + 1] : nullptr;
    queue[i].mode = Pr::mode;
  }
  queue[0].pack_a = pack_a;
  queue[0].pack_b = pack_b;
  exec_blas(parts, queue);
  if (syrk_job_observer_fn observe = syrk_job_observer.load(std::memory_order_acquire))
    observe(job);
  delete_job_record(shared);
  return 0;
}

}  // namespace tesmira::level3
