// The serial LU family of one precision: row interchanges, the unblocked
// (left-looking) factorization, the recursive blocked factorization and the
// solve with the factors.
//
// Pivot array: 32-bit, 1-based, whole-matrix row numbers. Entry j belongs
// to step j and names the row interchanged with row j + 1; a driver given
// the column range [offset, end) works on the sub-matrix that starts at
// element (offset, offset) and still writes and reads whole-matrix numbers.
// A driver's result is 0 or the 1-based column, counted from the first
// column of its range, of the first exactly-zero pivot.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "include/tesmira_records.h"
#include "lapack/kernels.h"
#include "lapack/lapack.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::lapack {

using i64 = std::int64_t;

// Exchanges the elements of two rows (at x and y) in w columns lda_r reals
// apart.
template <class R, int C>
inline void swap_rows(i64 w, R* x, R* y, i64 lda_r) {
  for (i64 c = 0; c < w; ++c)
    for (int e = 0; e < C; ++e) {
      const R v = x[c * lda_r + e];
      x[c * lda_r + e] = y[c * lda_r + e];
      y[c * lda_r + e] = v;
    }
}

// Interchanges of rows k1 .. k2 (1-based) over n columns of a, the pivot of
// row k at (k1 - 1) + (k - k1) * |incx|; Plus applies them in ascending row
// order, minus in descending order. Columns go in groups of four so that a
// pivot read serves four columns; within a group the interchanges run one
// after the other, which gives the sequential result whatever the pivots.
template <class R, int C, bool Plus>
int laswp_rows(i64 n, i64 k1, i64 k2, R* a, i64 lda, const int* ipiv,
               i64 incx) {
  if (n <= 0 || k2 < k1) return 0;
  const i64 step = incx < 0 ? -incx : incx;
  const i64 count = k2 - k1 + 1;
  const i64 lda_r = lda * C;
  for (i64 j0 = 0; j0 < n; j0 += 4) {
    const i64 w = n - j0 < 4 ? n - j0 : 4;
    R* col = a + j0 * lda_r;
    for (i64 t = 0; t < count; ++t) {
      const i64 idx = Plus ? t : count - 1 - t;
      const i64 k = k1 + idx;
      const i64 p = ipiv[(k1 - 1) + idx * step];
      if (p == k) continue;
      swap_rows<R, C>(w, col + (k - 1) * C, col + (p - 1) * C, lda_r);
    }
  }
  return 0;
}

// The ascending interchanges of rows k1 .. k2 (1-based, unit pivot
// increment) over n columns of a, for the LU drivers' own blocks: each
// interchange moves the rows of W columns at once (fewer in a last block),
// and the rows of the interchange `ahead` places later are asked for
// before, so that the misses on the scattered pivot rows overlap. The
// result is that of the interchanges one after the other. The LU drivers
// move lu_swap_block columns at once, and the chunks of the threaded
// driver's final pass of interchanges are whole multiples of it.
inline constexpr i64 lu_swap_block = 24;
template <class R, int C, int W>
void interchange_block(i64 n, i64 k1, i64 k2, R* a, i64 lda, const int* ipiv) {
  constexpr i64 ahead = 16;
  if (n <= 0 || k2 < k1) return;
  const i64 lda_r = lda * C;
  auto block = [&](R* col, auto width) {
    const i64 w = width;
    for (i64 k = k1; k <= k2; ++k) {
      if (k + ahead <= k2) {
        const R* f = col + (ipiv[k + ahead - 1] - 1) * C;
        for (i64 c = 0; c < w; ++c) __builtin_prefetch(f + c * lda_r, 1, 3);
      }
      const i64 p = ipiv[k - 1];
      if (p == k) continue;
      swap_rows<R, C>(w, col + (k - 1) * C, col + (p - 1) * C, lda_r);
    }
  };
  i64 j0 = 0;
  for (; j0 + W <= n; j0 += W) block(a + j0 * lda_r, std::integral_constant<i64, W>{});
  if (j0 < n) block(a + j0 * lda_r, n - j0);
}

// The rows that the ascending interchanges of rows k1 .. k2 (1-based, unit
// pivot increment, every pivot at or below its own row) move: the
// interchanges run on the row numbers of rows [k1 - 1, last) in perm, last
// the lowest pivot row, and row to[t] (0-based, ascending) ends with the
// elements that row from[t] holds before them. Returns how many rows move.
inline i64 interchange_moves(i64 k1, i64 k2, i64 last, const int* ipiv, int* perm,
                             int* to, int* from) {
  const i64 r0 = k1 - 1, rows = last - r0;
  for (i64 i = 0; i < rows; ++i) perm[i] = static_cast<int>(r0 + i);
  for (i64 k = k1; k <= k2; ++k) {
    const i64 p = ipiv[k - 1] - 1 - r0, q = k - 1 - r0;
    const int v = perm[q];
    perm[q] = perm[p];
    perm[p] = v;
  }
  i64 count = 0;
  for (i64 i = 0; i < rows; ++i)
    if (perm[i] != r0 + i) {
      to[count] = static_cast<int>(r0 + i);
      from[count++] = perm[i];
    }
  return count;
}

// Interchanges of rows k1 .. k2 (as interchange_block) over n columns that
// are many for the rows they reach, as in the later panels' interchanges
// on the earlier panels' columns: each interchange there visits a line of
// every column, out of line order, and the column leaves the cache before
// its last interchange. Here the interchanges are run once on row numbers
// (interchange_moves), and each column gathers the rows that move into a
// buffer and stores them in their new places, reading each line of the
// column once while the next column's lines are asked for. The elements
// end where the interchanges one after the other put them. scratch holds
// `room` bytes; where the rows [k1 - 1, last) do not fit there (three ints
// and an element each), or the interchanges are fewer than half of those
// rows, or the columns few, the interchanges go through interchange_block.
inline constexpr i64 moves_min_columns = 16;
template <class R, int C>
void interchange_columns(i64 n, i64 k1, i64 k2, R* a, i64 lda, const int* ipiv,
                         void* scratch, i64 room) {
  if (n <= 0 || k2 < k1) return;
  i64 last = k2;
  for (i64 k = k1; k <= k2; ++k)
    if (ipiv[k - 1] > last) last = ipiv[k - 1];
  const i64 rows = last - (k1 - 1);
  const i64 elem = static_cast<i64>(sizeof(R)) * C;
  const i64 ints = (3 * rows * static_cast<i64>(sizeof(int)) + elem - 1) / elem * elem;
  if (scratch == nullptr || n < moves_min_columns || 2 * (k2 - k1 + 1) < rows ||
      ints + rows * elem > room) {
    interchange_block<R, C, lu_swap_block>(n, k1, k2, a, lda, ipiv);
    return;
  }
  int* perm = static_cast<int*>(scratch);
  int* to = perm + rows;
  int* from = to + rows;
  R* moved = reinterpret_cast<R*>(static_cast<char*>(scratch) + ints);
  const i64 count = interchange_moves(k1, k2, last, ipiv, perm, to, from);
  if (count == 0) return;
  const i64 lda_r = lda * C;
  constexpr i64 line = 64 / (sizeof(R) * C) > 0 ? 64 / (sizeof(R) * C) : 1;
  const i64 lo = to[0], hi = to[count - 1] + 1;
  for (i64 j = 0; j < n; ++j) {
    R* col = a + j * lda_r;
    const bool ask = j + 1 < n;
    // Real columns ask for all of the next column's lines at once, complex
    // ones (twice the lines) one line per line of stores.
    if (C == 1 && ask)
      for (i64 r = lo; r < hi; r += line) __builtin_prefetch(col + lda_r + r * C, 1, 3);
    for (i64 t = 0; t < count; ++t)
      for (int e = 0; e < C; ++e) moved[t * C + e] = col[i64(from[t]) * C + e];
    for (i64 t = 0; t < count; ++t) {
      if (C != 1 && ask && t % line == 0)
        __builtin_prefetch(col + lda_r + i64(to[t]) * C, 1, 3);
      for (int e = 0; e < C; ++e) col[i64(to[t]) * C + e] = moved[t * C + e];
    }
  }
}

// The bytes of pack_b of a Level-3 call of precision Pr.
template <class Pr> inline i64 pack_b_room() {
  return level3_pack_layout<Pr>(*current_table()).b_bytes;
}

// Sub-problem of a column range: its first element (offset, offset), its
// rows and columns.
struct lu_range {
  i64 offset, m, n;
};
inline lu_range sub_problem(const driver_args* args, const index_range* r) {
  if (r == nullptr) return {0, args->m, args->n};
  return {r->begin, args->m - r->begin, r->end - r->begin};
}

// Unblocked left-looking LU with partial pivoting. Real forms solve with
// the unit lower triangle row by row through the dot slot, complex forms
// through the triangular solve driver; a pivot of exactly zero (both parts)
// is recorded and skipped, a NaN pivot is used like any other.
template <class Pr>
int getf2(driver_args* args, index_range* range_n, void* pack_b) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  constexpr i64 C = Pr::comp;
  const lu_range s = sub_problem(args, range_n);
  if (s.n <= 0 || s.m <= 0) return 0;
  const i64 lda = args->lda, off = s.offset, m = s.m;
  R* a = static_cast<R*>(args->a) + (off + off * lda) * C;
  int* ipiv = static_cast<int*>(args->c);
  R* scratch = static_cast<R*>(pack_b);
  const R smallest = std::numeric_limits<R>::min();
  int info = 0;

  for (i64 j = 0; j < s.n; ++j) {
    R* b = a + j * lda * C;
    const i64 k = j < m ? j : m;
    for (i64 i = 0; i < k; ++i) {
      const i64 r = ipiv[off + i] - off - 1;
      if (r != i)
        for (i64 e = 0; e < C; ++e) {
          const R v = b[i * C + e];
          b[i * C + e] = b[r * C + e];
          b[r * C + e] = v;
        }
    }
    if constexpr (Pr::is_complex)
      lapack_slots<Pr>::trsv[2](k, a, lda, b, 1, scratch);  // NLU
    else
      for (i64 i = 1; i < k; ++i) b[i] -= K::dot_re(i, a + i, lda, b, 1);
    if (j >= m) continue;

    K::gemv(lapack_slots<Pr>::gemv_n, m - j, j, R(-1), a + j * C, lda, b, 1,
            b + j * C, 1, scratch);
    i64 p = j + K::iamax(m - j, b + j * C, 1);
    if (p > m) p = m;
    if (p < j + 1) p = j + 1;
    ipiv[off + j] = static_cast<int>(off + p);
    const R vr = b[(p - 1) * C], vi = C == 2 ? b[(p - 1) * C + C - 1] : R(0);
    if (vr == R(0) && vi == R(0)) {
      if (info == 0) info = static_cast<int>(j + 1);
      continue;
    }
    if (p - 1 != j) K::swap(j + 1, a + j * C, lda, a + (p - 1) * C, lda);
    const i64 below = m - j - 1;
    if (below <= 0) continue;
    R* x = b + (j + 1) * C;
    if (std::fabs(vr) >= smallest || std::fabs(vi) >= smallest) {
      R rr = R(1) / vr, ri = 0;
      if constexpr (Pr::is_complex) ratio_reciprocal(vr, vi, &rr, &ri);
      if (rr != R(0) || ri != R(0))
        K::scal(below, rr, ri, x, 1);
      else
        // An infinite pivot: multiply, so that a NaN or an infinity below
        // it stays visible (a zero-storing scale would erase it).
        K::multiply(below, rr, ri, x, 1);
    } else if constexpr (Pr::is_complex) {
      divide_complex(below, vr, vi, x);
    } else {
      for (i64 i = 0; i < below; ++i) x[i] /= vr;
    }
  }
  return info;
}

// The rows of U of columns [c0, c1) right of the panel at (is, is), bk
// wide: the panel's interchanges on those columns, their packed copy at ub
// (solve_step columns at a time), solved there and in place with the
// packed unit lower triangle at sb.
//
// The interchanges reach rows all over the columns below the panel, a line
// per element. In a threaded factorization (`threaded`), where every core
// fetches such lines at once, they go lu_top_swap_block columns at once:
// with interchange_block's requests ahead that keeps about 128 lines asked
// for at a time per core. Wider blocks ask for more lines than a core gets
// in flight then, and the requests wait in its queues (in single on 15
// threads at n = 4000, a solve group's 12-24 columns at once made the
// whole factorization about 2 % slower). On one thread the wider blocks
// are a little faster.
//
// Columns that have taken the panel's interchanges already (the threaded
// driver's chunks take them early, see getrf_flow) are listed in `done`
// (`dones` ascending, disjoint column ranges) and skipped.
inline constexpr i64 lu_top_swap_block = 8;

// Calls run(b, e) for each run [b, e) of the columns [c0, c1) outside the
// ascending, disjoint ranges `skip`.
template <class F>
void lu_columns_outside(i64 c0, i64 c1, const index_range* skip, i64 skips, F run) {
  for (i64 i = 0; i < skips && c0 < c1; ++i) {
    if (skip[i].end <= c0) continue;
    if (skip[i].begin >= c1) break;
    if (skip[i].begin > c0) run(c0, skip[i].begin);
    c0 = skip[i].end;
  }
  if (c0 < c1) run(c0, c1);
}

template <class Pr>
void update_top(typename Pr::real* A, typename Pr::real* a, i64 lda, i64 off,
                i64 is, i64 bk, i64 c0, i64 c1, const int* ipiv,
                const typename Pr::real* sb, typename Pr::real* ub, bool threaded = false,
                const index_range* done = nullptr, i64 dones = 0) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const i64 u = solve_step(t->*Pr::gemm_unroll_n), P = t->*Pr::gemm_p;
  for (i64 jjs = c0; jjs < c1; jjs += u) {
    const i64 min_jj = c1 - jjs < u ? c1 - jjs : u;
    lu_columns_outside(jjs, jjs + min_jj, done, dones, [&](i64 b, i64 e) {
      R* ab = A + (off + b) * lda * C;
      if (threaded)
        interchange_block<R, C, lu_top_swap_block>(e - b, off + is + 1, off + is + bk, ab, lda, ipiv);
      else
        interchange_block<R, C, lu_swap_block>(e - b, off + is + 1, off + is + bk, ab, lda, ipiv);
    });
    R* ubj = ub + (jjs - c0) * bk * C;
    R* top = a + (is + jjs * lda) * C;
    (t->*Pr::gemm_oncopy)(bk, min_jj, top, lda, ubj);
    for (i64 ls = 0; ls < bk; ls += P) {
      const i64 rows = bk - ls < P ? bk - ls : P;
      K::tri_kernel(lapack_slots<Pr>::trsm_LT, rows, min_jj, bk, R(-1),
                    const_cast<R*>(sb) + ls * bk * C, ubj, top + ls * C, lda, ls);
    }
  }
}

// The trailing rows [r0, r1) (below the panel's rows) of columns
// [c0, c1) with the packed rows of U at ub: C -= L U, row block by row
// block of P from the panel's first row below its triangle. With `shared`,
// the packed row blocks of L are kept for the other threads of a step that
// update other columns with the same panel: the first thread to reach a
// row block packs it there, and a thread that finds it being packed packs
// its own copy into pack_a rather than wait (the same values either way, so
// the results do not depend on who packs).
//
// A step with a look-ahead band packs them otherwise: the band's chunks are
// pieces of `piece` rows of a row block (whole unroll_m heights, so a
// piece's packed rows lie at the piece's row offset times bk in the block's
// packed copy: the copy's panels are unroll_m rows each), each packs its
// piece into the block's place and counts it; a block is ready once all its
// pieces are in, and the other chunks never pack into the area (a chunk
// that finds its block not ready packs its own copy).
template <class R> struct lu_shared_l {
  R* data;                   // row block b at b * stride reals
  i64 stride;
  // Per row block: 0 not packed, 1 packing, 2 ready; with `piece` set, the
  // number of its pieces packed.
  std::atomic<int>* state;
  i64 piece = 0;
};

// The pieces of `piece` rows that make up a row block of `rows` rows.
inline i64 lu_pieces(i64 rows, i64 piece) { return (rows + piece - 1) / piece; }

template <class Pr>
void update_rows(typename Pr::real* a, i64 lda, i64 is, i64 bk, i64 r0,
                 i64 r1, i64 c0, i64 c1, const typename Pr::real* ub,
                 void* pack_a, const lu_shared_l<typename Pr::real>* shared) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const i64 P = t->*Pr::gemm_p;
  R* sa = static_cast<R*>(pack_a);
  auto at = [&](i64 i, i64 j) { return a + (i + j * lda) * C; };
  for (i64 ii = r0; ii < r1; ii += P) {
    const i64 min_i = r1 - ii < P ? r1 - ii : P;
    R* la = sa;
    if (shared != nullptr && shared->piece > 0) {
      const i64 b = (ii - is - bk) / P;
      if (shared->state[b].load(std::memory_order_acquire) == lu_pieces(min_i, shared->piece))
        la = shared->data + b * shared->stride;
    } else if (shared != nullptr) {
      const i64 b = (ii - is - bk) / P;
      std::atomic<int>& st = shared->state[b];
      int v = st.load(std::memory_order_acquire);
      R* place = shared->data + b * shared->stride;
      if (v == 0 && st.compare_exchange_strong(v, 1, std::memory_order_acq_rel)) {
        (t->*Pr::gemm_itcopy)(bk, min_i, at(ii, is), lda, place);
        st.store(2, std::memory_order_release);
        v = 2;
      }
      if (v == 2) la = place;
    }
    if (la == sa) (t->*Pr::gemm_itcopy)(bk, min_i, at(ii, is), lda, sa);
    K::gemm(min_i, c1 - c0, bk, R(-1), la, ub, at(ii, c0), lda);
  }
}

// Piece i of `rows` rows cut into row blocks of P and each block into
// pieces of `piece` rows (the last of a block, and of the rows, may be
// shorter): its rows, counted from the first, and its row block.
struct lu_piece_at {
  i64 r0, r1, block;
};
inline lu_piece_at lu_piece_rows(i64 i, i64 rows, i64 P, i64 piece) {
  const i64 per_block = lu_pieces(P, piece), b = i / per_block;
  const i64 r0 = b * P + (i % per_block) * piece;
  i64 r1 = r0 + piece;
  if (r1 > (b + 1) * P) r1 = (b + 1) * P;
  if (r1 > rows) r1 = rows;
  return {r0, r1, b};
}

// How many such pieces make up `rows` rows.
inline i64 lu_piece_count(i64 rows, i64 P, i64 piece) {
  const i64 full = rows / P, rest = rows - full * P;
  return full * lu_pieces(P, piece) + lu_pieces(rest, piece);
}

// Piece i of the rows below the panel (m rows in all) for columns
// [c0, c1): a step's band, see lu_shared_l. Its rows of L are packed into
// their place in the row block's copy in `shared` (into pack_a without it)
// and multiplied.
template <class Pr>
void update_piece(typename Pr::real* a, i64 lda, i64 is, i64 bk, i64 m, i64 i,
                  i64 c0, i64 c1, const typename Pr::real* ub, void* pack_a,
                  const lu_shared_l<typename Pr::real>* shared, i64 piece) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  constexpr i64 C = Pr::comp;
  const target_table* t = current_table();
  const i64 top = is + bk;
  const lu_piece_at p = lu_piece_rows(i, m - top, t->*Pr::gemm_p, piece);
  if (p.r1 <= p.r0) return;
  R* place = shared != nullptr
                 ? shared->data + p.block * shared->stride + (p.r0 - p.block * (t->*Pr::gemm_p)) * bk * C
                 : static_cast<R*>(pack_a);
  const i64 r0 = top + p.r0, h = p.r1 - p.r0;
  (t->*Pr::gemm_itcopy)(bk, h, a + (r0 + is * lda) * C, lda, place);
  K::gemm(h, c1 - c0, bk, R(-1), place, ub, a + (r0 + c0 * lda) * C, lda);
  if (shared != nullptr) shared->state[p.block].fetch_add(1, std::memory_order_release);
}

// Where the packed rows of U go behind the packed triangle in pack_b, and
// how many columns of them fit: R - max(P, Q), never more than what the
// Q x R elements of pack_b hold behind the triangle, whole unroll widths.
template <class Pr> struct lu_u_area {
  typename Pr::real* ub;
  i64 jstep;
  lu_u_area(void* pack_b, i64 bk) {
    using R = typename Pr::real;
    constexpr i64 C = Pr::comp;
    const target_table* t = current_table();
    const i64 u = t->*Pr::gemm_unroll_n;
    const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, Rb = t->*Pr::gemm_r;
    R* sb = static_cast<R*>(pack_b);
    const i64 mask = t->pack_align_mask;
    const i64 tri_bytes = bk * bk * elem_bytes<Pr>;
    ub = reinterpret_cast<R*>(
        ((reinterpret_cast<std::uintptr_t>(sb) + tri_bytes + mask) & ~mask) +
        t->pack_b_offset);
    const i64 room = (Q * Rb - (ub - sb) / C) / bk;
    jstep = Rb - (P > Q ? P : Q);
    if (jstep > room || jstep <= 0) jstep = room;
    jstep = (jstep / u) * u;
    if (jstep < u) jstep = u;
  }
};

// The update of columns [c0, c1) of the sub-problem (at `a`, m rows) to the
// right of the factorized panel at (is, is), bk wide: the panel's
// interchanges (whole-matrix rows off + is + 1 .. off + is + bk, applied
// from A, the first row of the whole matrix), the rows of U by the
// triangular kernel, and the trailing rows by the GEMM kernel. pack_b takes
// the packed unit lower triangle and behind it the packed rows of U of one
// column block (lu_u_area), so any width of [c0, c1) fits; pack_a takes one
// block of rows of L (see update_rows for `shared`). A threaded step that
// has packed the triangle once for all its chunks passes it as `triangle`
// (the same packed values), and pack_b then takes only the rows of U; its
// chunks are `threaded` (see update_top).
template <class Pr>
void update_right(typename Pr::real* A, typename Pr::real* a, i64 lda, i64 off,
                  i64 m, i64 is, i64 bk, i64 c0, i64 c1, const int* ipiv,
                  void* pack_a, void* pack_b,
                  const lu_shared_l<typename Pr::real>* shared = nullptr,
                  const typename Pr::real* triangle = nullptr, bool threaded = false,
                  const index_range* done = nullptr, i64 dones = 0) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  if (c1 <= c0 || bk <= 0) return;
  const target_table* t = current_table();
  R* sb = static_cast<R*>(pack_b);
  const lu_u_area<Pr> area(pack_b, bk);
  if (triangle == nullptr) {
    (t->*lapack_slots<Pr>::trsm_iltucopy)(bk, bk, a + (is + is * lda) * C, lda, 0, sb);
    triangle = sb;
  }
  for (i64 js = c0; js < c1; js += area.jstep) {
    const i64 jmin = c1 - js < area.jstep ? c1 - js : area.jstep;
    update_top<Pr>(A, a, lda, off, is, bk, js, js + jmin, ipiv, triangle, area.ub, threaded,
                   done, dones);
    update_rows<Pr>(a, lda, is, bk, is + bk, m, js, js + jmin, area.ub, pack_a,
                    shared);
  }
}

// Panel width of a blocked factorization of mn = min(m, n): half of mn,
// raised to a multiple of the unroll width, at most Q.
inline i64 panel_width(i64 mn, i64 u, i64 q) {
  const i64 b = ((mn / 2 + u - 1) / u) * u;
  return b > q ? q : b;
}

// Recursive blocked LU: panels of about half the columns (a multiple of the
// unroll width, at most Q), each factorized by recursion, the columns on
// the right updated by update_right; finally the later panels'
// interchanges are applied to the earlier panels.
template <class Pr>
int getrf_single(driver_args* args, index_range* range_n, void* pack_a,
                 void* pack_b) {
  using R = typename Pr::real;
  constexpr i64 C = Pr::comp;
  const lu_range s = sub_problem(args, range_n);
  if (s.m <= 0 || s.n <= 0) return 0;
  const target_table* t0 = current_table();
  const i64 u = t0->*Pr::gemm_unroll_n;
  const i64 mn = s.m < s.n ? s.m : s.n;
  const i64 blocking = panel_width(mn, u, t0->*Pr::gemm_q);
  if (blocking <= 2 * u) return getf2<Pr>(args, range_n, pack_b);

  const i64 lda = args->lda, off = s.offset;
  R* A = static_cast<R*>(args->a);
  R* a = A + (off + off * lda) * C;
  const int* ipiv = static_cast<const int*>(args->c);
  int info = 0;
  for (i64 is = 0; is < mn; is += blocking) {
    const i64 bk = mn - is < blocking ? mn - is : blocking;
    index_range panel{off + is, off + is + bk};
    const int iinfo = getrf_single<Pr>(args, &panel, pack_a, pack_b);
    if (iinfo != 0 && info == 0) info = iinfo + static_cast<int>(is);
    update_right<Pr>(A, a, lda, off, s.m, is, bk, is + bk, s.n, ipiv, pack_a,
                     pack_b);
  }
  for (i64 is = 0; is < mn; is += blocking) {
    const i64 w = mn - is < blocking ? mn - is : blocking;
    interchange_columns<R, C>(w, off + is + w + 1, off + mn, A + (off + is) * lda * C, lda,
                              ipiv, pack_b, pack_b_room<Pr>());
  }
  return info;
}

// Solve with the factors of P A = L U for op = Op (0 N, 1 T, 2 R, 3 C): N
// and R interchange ascending, then solve with L and U (R: their
// conjugates); T and C solve with U^T and L^T (C: U^H, L^H), then
// interchange descending. B is args->b (m x n, ldb), A args->a. One
// right-hand side goes through the triangular Level-2 solves when Vector
// is set (real forms always; complex forms on the threaded path), which
// pack nothing (pack_b is their scratch).
template <class Pr, int Op, bool Vector>
int getrs_solve(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  using K = lk<Pr>;
  using S = lapack_slots<Pr>;
  constexpr i64 C = Pr::comp;
  const i64 n = args->m, ldb = args->ldb;
  const int* ipiv = static_cast<const int*>(args->c);
  R* b = static_cast<R*>(args->b);
  i64 from = 0, to = args->n;
  if (range_n != nullptr) {
    from = range_n->begin;
    to = range_n->end;
  }
  const i64 cols = to - from;
  if (cols <= 0 || n <= 0) return 0;
  R* bc = b + from * ldb * C;
  const R* a = static_cast<const R*>(args->a);
  const i64 lda = args->lda;
  R* scratch = static_cast<R*>(pack_b);
  // Driver-table index diag + 2 uplo + 4 op of the two triangles.
  constexpr int lower_unit = 4 * Op + 2, upper_nonunit = 4 * Op + 1;
  constexpr bool forward = Op == 0 || Op == 2;
  constexpr int first = forward ? lower_unit : upper_nonunit;
  constexpr int second = forward ? upper_nonunit : lower_unit;
  if (forward) K::laswp_plus(cols, 1, n, bc, ldb, ipiv);
  if (Vector && cols == 1) {
    S::trsv[first](n, a, lda, bc, 1, scratch);
    S::trsv[second](n, a, lda, bc, 1, scratch);
  } else {
    S::trsm_left[first](args, range_m, range_n, pack_a, pack_b, 0);
    S::trsm_left[second](args, range_m, range_n, pack_a, pack_b, 0);
  }
  if (!forward) K::laswp_minus(cols, 1, n, bc, ldb, ipiv);
  return 0;
}

template <class Pr, int Op>
int getrs_single(driver_args* args, index_range* range_m, index_range* range_n,
                 void* pack_a, void* pack_b) {
  return getrs_solve<Pr, Op, !Pr::is_complex>(args, range_m, range_n, pack_a,
                                              pack_b);
}

}  // namespace tesmira::lapack
