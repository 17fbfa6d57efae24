// The serial blocked TRSM and TRMM drivers of every precision and variant.
//
// TRSM solves op(A) X = alpha B (side L) or X op(A) = alpha B (side R), X
// overwriting B; TRMM forms B := alpha op(A) B or alpha B op(A) in place. A
// is triangular (stored upper or lower, unit or non-unit diagonal) and op(A)
// is A, A^T, conj(A) or A^H. Each driver scales its slice of B by alpha
// first (tri_prologue) and then runs one of eight loop nests, chosen by the
// family, the side and the triangle of op(A); every kernel call of a nest
// passes the constant -1 (TRSM) or 1 (TRMM).
//
// Every slot a variant calls follows from its letters (tri_variant):
//   - op(A) is upper when (not transposed) == (A stored upper);
//   - triangular copy: inner layout on the left, outer on the right; the
//     stored triangle and the diagonal letter of A; the source read along
//     A's rows ("t") on the left when not transposed and on the right when
//     transposed, down A's columns ("n") otherwise;
//   - rectangular copy of op(A): itcopy / incopy on the left, oncopy /
//     otcopy on the right (plain / transposed); B is packed with oncopy on
//     the left and itcopy on the right;
//   - kernel letters: side, then N (op(A) upper) or T (lower), R and C for
//     the conjugated forms; the complex GEMM kernel conjugates A on the left
//     (kernel_l) and the packed op(A) on the right (kernel_r).
// No copy conjugates: conjugation lies in the kernels alone.
#pragma once
#include <atomic>
#include <cstdint>
#include <new>
#include <x86intrin.h>

#include "driver/level3/block_rules.h"
#include "driver/level3/gemm_loop.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::level3 {

enum tri_family : int { family_trsm = 0, family_trmm = 1 };

// The triangular copy and kernel slots of one precision, indexed as
// tri_variant computes: copies by the letter groups of the table
// (i/o, u/l, n/t, u/n), kernels by side << 2 | conjugated << 1 | lower.
// Real precisions have no conjugating kernels; their conjugated positions
// repeat the plain ones and no real variant reaches them.
template <class Pr> struct tri_slots;

#define TT_TRI_COPY_LIST(p, op)                                                \
  &target_table::p##op##_iunucopy, &target_table::p##op##_iunncopy,            \
      &target_table::p##op##_iutucopy, &target_table::p##op##_iutncopy,        \
      &target_table::p##op##_ilnucopy, &target_table::p##op##_ilnncopy,        \
      &target_table::p##op##_iltucopy, &target_table::p##op##_iltncopy,        \
      &target_table::p##op##_ounucopy, &target_table::p##op##_ounncopy,        \
      &target_table::p##op##_outucopy, &target_table::p##op##_outncopy,        \
      &target_table::p##op##_olnucopy, &target_table::p##op##_olnncopy,        \
      &target_table::p##op##_oltucopy, &target_table::p##op##_oltncopy
#define TT_TRI_KERNELS_REAL(p, op)                                  \
  &target_table::p##op##_kernel_LN, &target_table::p##op##_kernel_LT, \
      &target_table::p##op##_kernel_LN, &target_table::p##op##_kernel_LT, \
      &target_table::p##op##_kernel_RN, &target_table::p##op##_kernel_RT, \
      &target_table::p##op##_kernel_RN, &target_table::p##op##_kernel_RT
#define TT_TRI_KERNELS_COMPLEX(p, op)                               \
  &target_table::p##op##_kernel_LN, &target_table::p##op##_kernel_LT, \
      &target_table::p##op##_kernel_LR, &target_table::p##op##_kernel_LC, \
      &target_table::p##op##_kernel_RN, &target_table::p##op##_kernel_RT, \
      &target_table::p##op##_kernel_RR, &target_table::p##op##_kernel_RC
#define TT_TRI_SLOTS(p, Pr, KERNELS)                                          \
  template <> struct tri_slots<Pr> {                                          \
    static constexpr decltype(&target_table::p##trsm_iunucopy) trsm_copy[16] = \
        {TT_TRI_COPY_LIST(p, trsm)};                                          \
    static constexpr decltype(&target_table::p##trmm_iunucopy) trmm_copy[16] = \
        {TT_TRI_COPY_LIST(p, trmm)};                                          \
    static constexpr decltype(&target_table::p##trsm_kernel_LN)               \
        trsm_kernel[8] = {KERNELS(p, trsm)};                                  \
    static constexpr decltype(&target_table::p##trmm_kernel_LN)               \
        trmm_kernel[8] = {KERNELS(p, trmm)};                                  \
  };
TT_TRI_SLOTS(s, prec_s, TT_TRI_KERNELS_REAL)
TT_TRI_SLOTS(d, prec_d, TT_TRI_KERNELS_REAL)
TT_TRI_SLOTS(c, prec_c, TT_TRI_KERNELS_COMPLEX)
TT_TRI_SLOTS(z, prec_z, TT_TRI_KERNELS_COMPLEX)
#undef TT_TRI_COPY_LIST
#undef TT_TRI_KERNELS_REAL
#undef TT_TRI_KERNELS_COMPLEX
#undef TT_TRI_SLOTS

template <class Pr, int Family, int Side, int Trans, int Uplo, int Diag>
struct tri_variant {
  using prec = Pr;
  using R = typename Pr::real;
  static constexpr i64 cs = Pr::comp;
  static constexpr int family = Family;
  static constexpr bool left = Side == side_l;
  static constexpr bool conj = Trans >= trans_r;
  static constexpr bool transposed = (Trans & 1) != 0;
  static constexpr bool upper = (!transposed) == (Uplo == uplo_u);
  static_assert(Pr::is_complex || !conj, "real precisions have no conjugation");

  static constexpr bool t_form = left ? !transposed : transposed;
  static constexpr int copy_index = (left ? 0 : 8) | (Uplo == uplo_l ? 4 : 0) |
                                    (t_form ? 2 : 0) |
                                    (Diag == diag_nonunit ? 1 : 0);
  static constexpr int kernel_index =
      (left ? 0 : 4) | (conj ? 2 : 0) | (upper ? 0 : 1);
  // The share's key of the variant: its copy and kernel and its element.
  static constexpr int share_key =
      copy_index | kernel_index << 4 | int(sizeof(R) * cs) << 8 | Family << 12;
  static constexpr int gemm_letter =
      conj ? (left ? kernel_l : kernel_r) : kernel_n;

  // The family's constant alpha: -1 for TRSM, 1 for TRMM.
  static constexpr R unit_alpha[2] = {Family == family_trsm ? R(-1) : R(1),
                                      R(0)};

  // Where op(A)(r, c) is stored.
  static const R* op_a(const R* a, i64 lda, i64 r, i64 c) {
    return a + (transposed ? c + r * lda : r + c * lda) * cs;
  }

  // TRSM triangular copy: (k_extent, width, source, lda, diag_offset, dst).
  static void trsm_copy(const target_table* t, i64 k, i64 w, const R* src,
                        i64 lda, i64 offset, R* dst) {
    (t->*tri_slots<Pr>::trsm_copy[copy_index])(k, w, src, lda, offset, dst);
  }
  // TRMM triangular copy: origin of A and the piece's positions.
  static void trmm_copy(const target_table* t, i64 k, i64 w, const R* a,
                        i64 lda, i64 pos_k, i64 pos_w, R* dst) {
    (t->*tri_slots<Pr>::trmm_copy[copy_index])(k, w, a, lda, pos_k, pos_w,
                                               dst);
  }
  static void rect_copy(const target_table* t, i64 k, i64 w, const R* src,
                        i64 lda, R* dst) {
    if constexpr (left)
      (t->*(transposed ? Pr::gemm_incopy : Pr::gemm_itcopy))(k, w, src, lda,
                                                             dst);
    else
      (t->*(transposed ? Pr::gemm_otcopy : Pr::gemm_oncopy))(k, w, src, lda,
                                                             dst);
  }
  static void b_copy(const target_table* t, i64 k, i64 w, const R* src,
                     i64 ldb, R* dst) {
    (t->*(left ? Pr::gemm_oncopy : Pr::gemm_itcopy))(k, w, src, ldb, dst);
  }
  static void tri_kernel(const target_table* t, i64 m, i64 n, i64 k, R* pa,
                         R* pb, R* c, i64 ldc, i64 offset) {
    constexpr auto slot = Family == family_trsm
                              ? tri_slots<Pr>::trsm_kernel[kernel_index]
                              : tri_slots<Pr>::trmm_kernel[kernel_index];
    if constexpr (Pr::is_complex)
      (t->*slot)(m, n, k, unit_alpha[0], unit_alpha[1], pa, pb, c, ldc, offset);
    else
      (t->*slot)(m, n, k, unit_alpha[0], pa, pb, c, ldc, offset);
  }
  static void gemm(const target_table* t, i64 m, i64 n, i64 k, const R* pa,
                   const R* pb, R* c, i64 ldc) {
    call_kernel<Pr, gemm_letter>(t, m, n, k, unit_alpha, pa, pb, c, ldc);
  }
};

inline i64 min_of(i64 x, i64 y) { return x < y ? x : y; }

// Height of the next row piece of a left-side TRMM with `rest` rows left:
// at most P rows, cut down to whole unroll_m panels when above one panel,
// so every piece inside a diagonal block starts at a panel corner.
template <class Pr> inline i64 trmm_piece(const target_table* t, i64 rest) {
  i64 mi = min_of(rest, t->*Pr::gemm_p);
  const i64 um = t->*Pr::gemm_unroll_m;
  if (mi > um) mi -= mi % um;
  return mi;
}

// The first depth block of a right-side backward sweep over [jb, je): the
// highest start jb + t Q below je (the narrow block at the right end).
template <class Pr>
inline i64 last_depth_start(const target_table* t, i64 jb, i64 je) {
  i64 kb = jb;
  while (kb + t->*Pr::gemm_q < je) kb += t->*Pr::gemm_q;
  return kb;
}


// ------------------------------------------------------ shared triangle

// The packed pieces of one TRSM or TRMM call's triangle, packed once and
// read by every chunk of the call. The loops of either family visit the same
// pieces in the same order whatever part of B they work on (the left side
// for each column block of its slice, the right side once over its
// columns), so a piece is known by its place in that order, and its place
// in the area follows from the sizes of the pieces before it. A piece is
// packed in groups of its columns (right side) or rows (left side), with a
// state byte each: 0 not packed, 1 being packed by the thread that claimed
// it, 2 ready. Groups, not whole pieces, so that the threads starting
// together pack even the first piece between them: a whole piece of a
// depth block's rows and all the columns beside it kept every thread
// waiting for the one that packed it.
//
// A driver call on a share first walks the pieces packing every group
// still unclaimed (the threads that start together so pack the triangle
// between them, each a share of it), then works on its slice: a piece whose
// groups are ready it reads; for a group being packed it waits a while
// (about what packing it takes), then packs its own copy of the piece into
// its packing area, as every call did before, so a thread that lost its
// core while packing holds up the others only that long. Every kernel call
// sees the same packed data either way, so the results are those of the
// loops packing every piece themselves.
//
// How to use it: take tri_share_bytes<Pr>(t, left, upper, order, family)
// bytes of memory (64-byte aligned), call tri_share_init<Pr>(share, t, left,
// upper, order, a, lda, memory, bytes, family) and, when it returns true,
// point the shared_job field of the driver's record at the share. Then run
// the driver of that family (?trsm_SXUD or ?trmm_SXUD, the variant with that
// side and op(A) upper or lower) on any number of row or column slices of
// that record, on any threads; the share and its memory must outlive those
// calls. A record whose a, lda or order differs from the share's ignores it
// (and packs as before).
struct tri_share {
  std::uint64_t tag;
  const void* a;
  i64 lda, order;
  int family, left, upper;
  // The variant the first driver on the share bound it to (-1: none yet);
  // drivers of another variant ignore it.
  std::atomic<int> variant;
  std::atomic<std::uint8_t>* state;  // one byte per piece
  i64 pieces;
  char* area;
  i64 area_bytes;
};
inline constexpr std::uint64_t tri_share_tag = 0x5452495348415245ull;

// The state bytes a piece has: one for each group of its units (see
// tri_pieces::take), of at least tri_group_least units where the piece is
// that wide.
inline constexpr i64 tri_share_groups = 16;
inline constexpr i64 tri_group_least = 16;

inline i64 tri_piece_bytes(i64 elems, i64 elem_bytes) {
  return (elems * elem_bytes + 63) / 64 * 64;
}

// Calls f(elements) for each piece the TRMM loops of the variant visit, in
// their order (the left side for one column block).
template <class Pr, class F>
void trmm_share_walk(const target_table* t, bool left, bool upper, i64 order,
                     F&& f) {
  const i64 Q = t->*Pr::gemm_q, R = t->*Pr::gemm_r;
  const i64 cs = Pr::comp;
  if (left) {
    // Rows [from, to) of the depth block of kd in the row pieces trmm_piece
    // gives: first the triangle's rows, then (op(A) lower) the rectangle's
    // below it, or (upper) the rectangle's above it before the triangle.
    auto rows = [&](i64 kd, i64 from, i64 to) {
      for (i64 ib = from, mi; ib < to; ib += mi) {
        mi = trmm_piece<Pr>(t, to - ib);
        f(kd * mi * cs);
      }
    };
    if (upper) {
      const i64 kd0 = min_of(order, Q);
      rows(kd0, 0, kd0);
      for (i64 kb = kd0; kb < order; kb += Q) {
        const i64 kd = min_of(order - kb, Q);
        rows(kd, 0, kb);
        rows(kd, kb, kb + kd);
      }
    } else {
      for (i64 ke = order; ke > 0;) {
        const i64 kd = min_of(ke, Q), kb = ke - kd;
        rows(kd, kb, kb + kd);
        rows(kd, kb + kd, order);
        ke = kb;
      }
    }
    return;
  }
  // Right side: per column block, its depth blocks (the triangle and the
  // panels beside it inside the column block), then the updates by the
  // columns outside it (kd x nb each).
  if (upper) {
    for (i64 je = order; je > 0; je -= R) {
      const i64 nb = min_of(je, R), jb = je - nb;
      for (i64 kb = last_depth_start<Pr>(t, jb, je); kb >= jb; kb -= Q)
        f(min_of(je - kb, Q) * (je - kb) * cs);
      for (i64 kb = 0; kb < jb; kb += Q) f(min_of(jb - kb, Q) * nb * cs);
    }
  } else {
    for (i64 jb = 0; jb < order; jb += R) {
      const i64 nb = min_of(order - jb, R);
      for (i64 kb = jb; kb < jb + nb; kb += Q) {
        const i64 kd = min_of(jb + nb - kb, Q);
        f(kd * (kb + kd - jb) * cs);
      }
      for (i64 kb = jb + nb; kb < order; kb += Q) f(min_of(order - kb, Q) * nb * cs);
    }
  }
}

// Calls f(elements) for each piece the loops of the variant visit, in their
// order (the left side for one column block).
template <class Pr, class F>
void tri_share_walk(const target_table* t, int family, bool left, bool upper,
                    i64 order, F&& f) {
  if (family == family_trmm) return trmm_share_walk<Pr>(t, left, upper, order, f);
  const i64 P = t->*Pr::gemm_p, Q = t->*Pr::gemm_q, R = t->*Pr::gemm_r;
  const i64 cs = Pr::comp;
  if (left) {
    // One depth block: its rows in pieces of P inside the block, then the
    // rectangle's rows in pieces of P.
    auto block = [&](i64 kd, i64 inside, i64 outside) {
      for (i64 r = 0; r < inside; r += P) f(kd * min_of(P, inside - r) * cs);
      for (i64 r = 0; r < outside; r += P) f(kd * min_of(P, outside - r) * cs);
    };
    if (upper)
      for (i64 ke = order; ke > 0; ke -= Q) {
        const i64 kd = min_of(ke, Q);
        block(kd, kd, ke - kd);
      }
    else
      for (i64 kb = 0; kb < order; kb += Q) {
        const i64 kd = min_of(order - kb, Q);
        block(kd, kd, order - kb - kd);
      }
    return;
  }
  // Right side: per column block, the updates by the columns solved before
  // it (kd x nb each), then its depth blocks (the triangle and the panels
  // beside it inside the column block).
  if (upper) {
    for (i64 jb = 0; jb < order; jb += R) {
      const i64 nb = min_of(order - jb, R);
      for (i64 kb = 0; kb < jb; kb += Q) f(min_of(jb - kb, Q) * nb * cs);
      for (i64 kb = jb; kb < jb + nb; kb += Q) {
        const i64 kd = min_of(jb + nb - kb, Q);
        f(kd * (jb + nb - kb) * cs);
      }
    }
  } else {
    for (i64 je = order; je > 0; je -= R) {
      const i64 nb = min_of(je, R), jb = je - nb;
      for (i64 kb = je; kb < order; kb += Q) f(min_of(order - kb, Q) * nb * cs);
      i64 k0 = jb;
      while (k0 + Q < je) k0 += Q;
      for (i64 kb = k0; kb >= jb; kb -= Q) {
        const i64 kd = min_of(je - kb, Q);
        f(kd * (kb - jb + kd) * cs);
      }
    }
  }
}

// Bytes of memory a share of the variant's triangle of order `order` (m for
// the left side, n for the right) takes: the state bytes, then the pieces.
template <class Pr>
i64 tri_share_bytes(const target_table* t, bool left, bool upper, i64 order,
                    int family = family_trsm) {
  const i64 e = sizeof(typename Pr::real);
  i64 pieces = 0, bytes = 0;
  tri_share_walk<Pr>(t, family, left, upper, order, [&](i64 elems) {
    ++pieces;
    bytes += tri_piece_bytes(elems, e);
  });
  return tri_piece_bytes(pieces * tri_share_groups, 1) + bytes;
}

// Lays the share out in `memory` (`bytes` long, 64-byte aligned) for the
// call on the triangle at a (lda) of order `order`, every piece unpacked;
// false, the share unset, when the memory is too small or absent.
template <class Pr>
bool tri_share_init(tri_share& s, const target_table* t, bool left, bool upper,
                    i64 order, const void* a, i64 lda, void* memory,
                    i64 bytes, int family = family_trsm) {
  s.tag = 0;
  if (memory == nullptr ||
      bytes < tri_share_bytes<Pr>(t, left, upper, order, family))
    return false;
  i64 pieces = 0;
  tri_share_walk<Pr>(t, family, left, upper, order, [&](i64) { ++pieces; });
  auto* state = static_cast<std::atomic<std::uint8_t>*>(memory);
  for (i64 i = 0; i < pieces * tri_share_groups; ++i)
    new (state + i) std::atomic<std::uint8_t>(0);
  const i64 head = tri_piece_bytes(pieces * tri_share_groups, 1);
  s.a = a;
  s.lda = lda;
  s.order = order;
  s.family = family;
  s.left = left ? 1 : 0;
  s.upper = upper ? 1 : 0;
  s.variant.store(-1, std::memory_order_relaxed);
  s.state = state;
  s.pieces = pieces;
  s.area = static_cast<char*>(memory) + head;
  s.area_bytes = bytes - head;
  s.tag = tri_share_tag;
  return true;
}

// Where one TRSM loop takes its packed pieces: from the share of its call,
// when it has one, or its own packing area.
template <class R> struct tri_pieces {
  tri_share* share = nullptr;
  // False for the walk that only packs the pieces nobody has claimed: the
  // loops then skip every step on B.
  bool solving = true;
  i64 next = 0, offset = 0;

  // The place of the next piece (elems elements, `units` columns or rows):
  // `at` holds it, or it is to be packed there by the caller (`pack`).
  struct place {
    R* at;
    bool pack;
  };
  // On a share the piece is cut into up to tri_share_groups groups of
  // units, each group a multiple of `align` units but the last; pack(from,
  // to, at) packs the units [from, to) of the piece at `at` (the piece's
  // start). The threads pack the groups nobody has claimed, then (when
  // solving) wait for the others' groups: for each about twice its packing
  // time (a tick a byte read and written), after which the caller packs the
  // whole piece itself into `local`, so a thread that lost its core while
  // packing holds up the others only that long. Without a share the caller
  // packs the piece into `local` as it goes.
  template <class Pack>
  place take(i64 elems, R* local, i64 units, i64 align, Pack&& pack) {
    if (share == nullptr) return {local, true};
    const i64 i = next++, at = offset;
    offset += tri_piece_bytes(elems, sizeof(R));
    if (i >= share->pieces || offset > share->area_bytes) return {local, solving};
    R* p = reinterpret_cast<R*>(share->area + at);
    std::atomic<std::uint8_t>* st = share->state + i * tri_share_groups;
    const i64 least = align > tri_group_least ? align : tri_group_least;
    i64 groups = units / least;
    groups = groups < 1 ? 1 : groups > tri_share_groups ? tri_share_groups : groups;
    i64 step = (units + groups - 1) / groups;
    step = (step + align - 1) / align * align;
    groups = step > 0 ? (units + step - 1) / step : 1;
    for (i64 g = 0; g < groups; ++g) {
      std::uint8_t s = st[g].load(std::memory_order_acquire);
      if (s == 0 && st[g].compare_exchange_strong(s, 1, std::memory_order_acquire)) {
        pack(g * step, min_of(units, (g + 1) * step), p);
        st[g].store(2, std::memory_order_release);
      }
    }
    if (!solving) return {p, false};
    const std::uint64_t patience =
        2 * std::uint64_t(elems * i64(sizeof(R)) / groups) + 20000;
    for (i64 g = 0; g < groups; ++g) {
      if (st[g].load(std::memory_order_acquire) == 2) continue;
      const std::uint64_t start = __rdtsc();
      while (st[g].load(std::memory_order_acquire) != 2) {
        if (__rdtsc() - start > patience) return {local, true};
        _mm_pause();
      }
    }
    return {p, false};
  }
  // The next piece's place, packed as take() says, here when the caller is
  // to pack it (all of it at once).
  template <class Pack>
  R* get(i64 elems, R* local, i64 units, i64 align, Pack&& pack) {
    const place pl = take(elems, local, units, align, pack);
    if (pl.pack) pack(0, units, pl.at);
    return pl.at;
  }
  // The left side starts the order again at each column block.
  void restart() { next = offset = 0; }
};

// The slice of B a driver works on and the alpha step: B := alpha B unless
// alpha is one (or absent); false when nothing more is to be done (alpha
// zero, or no columns). Left-side drivers take range_n, right-side drivers
// range_m; the other range is ignored.
template <class Pr, bool Left> struct tri_slice {
  using R = typename Pr::real;
  R* b;
  i64 m, n, ldb;

  bool start(const target_table* t, const driver_args* args,
             const index_range* range_m, const index_range* range_n) {
    b = static_cast<R*>(args->b);
    m = args->m;
    n = args->n;
    ldb = args->ldb;
    if (Left && range_n) {
      b += range_n->begin * ldb * Pr::comp;
      n = range_n->end - range_n->begin;
    }
    if (!Left && range_m) {
      b += range_m->begin * Pr::comp;
      m = range_m->end - range_m->begin;
    }
    const R* alpha = static_cast<const R*>(args->beta);
    if (alpha != nullptr && !scalar_is_one<Pr>(alpha)) {
      call_beta<Pr>(t, m, n, alpha, b, ldb);
      if (scalar_is_zero<Pr>(alpha)) return false;
    }
    return n > 0;
  }
  R* at(i64 r, i64 c) const { return b + (r + c * ldb) * Pr::comp; }
};

// ------------------------------------------------------------------ TRSM

// The head of a left-side diagonal block: rows [kb, kb + kd) of the column
// block [jb, jb + nb) of B are packed into pack_b sub-panel by sub-panel,
// and the triangular kernel runs on each right after it is packed, for the
// mi rows from `row` whose packed triangle is in pack_a (diagonal at depth
// `offset`).
template <class V, class S>
void left_head_subpanels(const target_table* t, const S& s, i64 kb, i64 kd,
                         i64 jb, i64 nb, i64 row, i64 mi, i64 offset,
                         typename V::R* pa, typename V::R* pb) {
  using Pr = typename V::prec;
  for (i64 jj = jb, nj; jj < jb + nb; jj += nj) {
    nj = subpanel_width(jb + nb - jj, t->*Pr::gemm_unroll_n);
    typename V::R* panel = pb + (jj - jb) * kd * V::cs;
    V::b_copy(t, kd, nj, s.at(kb, jj), s.ldb, panel);
    V::tri_kernel(t, mi, nj, kd, pa, panel, s.at(row, jj), s.ldb, offset);
  }
}

// The packed left-side row piece from row ib of the depth block [kb, kb +
// kd) of op(A), mi rows, through tp: inside the block (Triangle) by the
// TRSM triangular copy, else by the rectangular one. Its rows are packed in
// groups of whole row panels, each at its place in the piece.
template <class V, bool Triangle>
typename V::R* left_rows(const target_table* t, const typename V::R* a, i64 lda,
                         i64 kb, i64 kd, i64 ib, i64 mi, typename V::R* pa,
                         tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  return tp.get(kd * mi * V::cs, pa, mi, t->*Pr::gemm_unroll_m,
                [&](i64 r0, i64 r1, typename V::R* at) {
                  typename V::R* dst = at + kd * r0 * V::cs;
                  const auto* src = V::op_a(a, lda, ib + r0, kb);
                  if constexpr (Triangle)
                    V::trsm_copy(t, kd, r1 - r0, src, lda, ib + r0 - kb, dst);
                  else
                    V::rect_copy(t, kd, r1 - r0, src, lda, dst);
                });
}

// One row piece [ib, ib + mi) of a left-side depth block [kb, kb + kd) on
// the column block [jb, jb + nb) of B packed in pb: inside the block
// (Triangle) solved by the triangular kernel, below or above it updated by
// the GEMM kernel.
template <class V, bool Triangle, class S>
void left_piece(const target_table* t, const S& s, const typename V::R* a,
                i64 lda, i64 kb, i64 kd, i64 ib, i64 mi, i64 jb, i64 nb,
                typename V::R* pa, typename V::R* pb,
                tri_pieces<typename V::R>& tp) {
  typename V::R* at = left_rows<V, Triangle>(t, a, lda, kb, kd, ib, mi, pa, tp);
  if (!tp.solving) return;
  if constexpr (Triangle)
    V::tri_kernel(t, mi, nb, kd, at, pb, s.at(ib, jb), s.ldb, ib - kb);
  else
    V::gemm(t, mi, nb, kd, at, pb, s.at(ib, jb), s.ldb);
}

// Left side, op(A) upper: depth blocks from the bottom; each solves its
// bottom piece sub-panel by sub-panel while packing B, the pieces above it
// on the whole column block, then updates every row above it.
template <class V, class S>
void trsm_left_upper(const target_table* t, const S& s, const typename V::R* a,
                     i64 lda, typename V::R* pa, typename V::R* pb,
                     tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  for (i64 jb = 0; jb < s.n; jb += t->*Pr::gemm_r) {
    const i64 nb = min_of(s.n - jb, t->*Pr::gemm_r);
    if (s.m <= 0) continue;
    tp.restart();
    for (i64 ke = s.m; ke > 0; ke -= t->*Pr::gemm_q) {
      const i64 kd = min_of(ke, t->*Pr::gemm_q), kb = ke - kd;
      const i64 P = t->*Pr::gemm_p;
      const i64 ib0 = kb + P * ((kd - 1) / P);
      i64 mi = min_of(ke - ib0, P);
      typename V::R* at = left_rows<V, true>(t, a, lda, kb, kd, ib0, mi, pa, tp);
      if (tp.solving)
        left_head_subpanels<V>(t, s, kb, kd, jb, nb, ib0, mi, ib0 - kb, at, pb);
      for (i64 ib = ib0 - P; ib >= kb; ib -= t->*Pr::gemm_p) {
        mi = min_of(ke - ib, t->*Pr::gemm_p);
        left_piece<V, true>(t, s, a, lda, kb, kd, ib, mi, jb, nb, pa, pb, tp);
      }
      for (i64 ib = 0; ib < kb; ib += t->*Pr::gemm_p) {
        mi = min_of(kb - ib, t->*Pr::gemm_p);
        left_piece<V, false>(t, s, a, lda, kb, kd, ib, mi, jb, nb, pa, pb, tp);
      }
    }
  }
}

// Left side, op(A) lower: depth blocks from the top; each solves its head
// piece sub-panel by sub-panel while packing B, the pieces below it inside
// the block on the whole column block, then updates every row below it.
template <class V, class S>
void trsm_left_lower(const target_table* t, const S& s, const typename V::R* a,
                     i64 lda, typename V::R* pa, typename V::R* pb,
                     tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  for (i64 jb = 0; jb < s.n; jb += t->*Pr::gemm_r) {
    const i64 nb = min_of(s.n - jb, t->*Pr::gemm_r);
    if (s.m <= 0) continue;
    tp.restart();
    for (i64 kb = 0; kb < s.m; kb += t->*Pr::gemm_q) {
      const i64 kd = min_of(s.m - kb, t->*Pr::gemm_q);
      i64 mi = min_of(kd, t->*Pr::gemm_p);
      typename V::R* at = left_rows<V, true>(t, a, lda, kb, kd, kb, mi, pa, tp);
      if (tp.solving) left_head_subpanels<V>(t, s, kb, kd, jb, nb, kb, mi, 0, at, pb);
      for (i64 ib = kb + mi; ib < kb + kd; ib += t->*Pr::gemm_p) {
        mi = min_of(kb + kd - ib, t->*Pr::gemm_p);
        left_piece<V, true>(t, s, a, lda, kb, kd, ib, mi, jb, nb, pa, pb, tp);
      }
      for (i64 ib = kb + kd; ib < s.m; ib += t->*Pr::gemm_p) {
        mi = min_of(s.m - ib, t->*Pr::gemm_p);
        left_piece<V, false>(t, s, a, lda, kb, kd, ib, mi, jb, nb, pa, pb, tp);
      }
    }
  }
}

// Calls copy(c, nj) for each sub-panel [c, c + nj) of the columns [from,
// to) of a right-side piece that starts in [c0, c1): the right side packs
// op(A) in these sub-panels, and a group of a shared piece holds those that
// start inside it.
template <class Pr, class Copy>
void right_subpanels(const target_table* t, i64 from, i64 to, i64 c0, i64 c1,
                     Copy&& copy) {
  for (i64 c = from, nj; c < to && c < c1; c += nj) {
    nj = subpanel_width(to - c, t->*Pr::gemm_unroll_n);
    if (c >= c0) copy(c, nj);
  }
}

// The right-side update step shared by TRSM and TRMM: the columns
// [j_from, j_to) of B gain (TRMM) or lose (TRSM) B(:, kb .. kb + kd - 1)
// op(A)(kb .., j_from .. j_to - 1); the first row piece packs op(A) sub-panel
// by sub-panel, the later ones use the whole packed panel.
template <class V, class S>
void right_update(const target_table* t, const S& s, const typename V::R* a,
                  i64 lda, i64 kb, i64 kd, i64 j_from, i64 j_to,
                  typename V::R* pa, typename V::R* pb,
                  tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  using R = typename V::R;
  const bool solving = tp.solving;
  const i64 w = j_to - j_from;
  i64 mi = min_of(s.m, t->*Pr::gemm_p);
  if (solving) V::b_copy(t, kd, mi, s.at(0, kb), s.ldb, pa);
  auto pack = [&](i64 c0, i64 c1, R* at) {
    right_subpanels<Pr>(t, 0, w, c0, c1, [&](i64 c, i64 nj) {
      V::rect_copy(t, kd, nj, V::op_a(a, lda, kb, j_from + c), lda, at + kd * c * V::cs);
    });
  };
  const auto pl = tp.take(kd * w * V::cs, pb, w, 1, pack);
  for (i64 jj = 0, nj; jj < w; jj += nj) {
    nj = subpanel_width(w - jj, t->*Pr::gemm_unroll_n);
    if (pl.pack) pack(jj, jj + 1, pl.at);
    if (solving)
      V::gemm(t, mi, nj, kd, pa, pl.at + kd * jj * V::cs, s.at(0, j_from + jj), s.ldb);
  }
  if (!solving) return;
  for (i64 ib = mi; ib < s.m; ib += t->*Pr::gemm_p) {
    mi = min_of(s.m - ib, t->*Pr::gemm_p);
    V::b_copy(t, kd, mi, s.at(ib, kb), s.ldb, pa);
    V::gemm(t, mi, j_to - j_from, kd, pa, pl.at, s.at(ib, j_from), s.ldb);
  }
}

// Right side, op(A) upper: column blocks from the left; each is first
// updated with the columns solved before it, then solved in depth blocks
// from its left end, each solved block subtracted at once from the columns
// to its right inside the column block.
template <class V, class S>
void trsm_right_upper(const target_table* t, const S& s, const typename V::R* a,
                      i64 lda, typename V::R* pa, typename V::R* pb,
                      tri_pieces<typename V::R>& tp) {
  constexpr i64 cs = V::cs;
  using Pr = typename V::prec;
  for (i64 jb = 0; jb < s.n; jb += t->*Pr::gemm_r) {
    const i64 nb = min_of(s.n - jb, t->*Pr::gemm_r);
    for (i64 kb = 0; kb < jb; kb += t->*Pr::gemm_q)
      right_update<V>(t, s, a, lda, kb, min_of(jb - kb, t->*Pr::gemm_q), jb,
                      jb + nb, pa, pb, tp);
    for (i64 kb = jb; kb < jb + nb; kb += t->*Pr::gemm_q) {
      const i64 kd = min_of(jb + nb - kb, t->*Pr::gemm_q);
      const i64 nr = jb + nb - kb - kd, w = jb + nb - kb;
      i64 mi = min_of(s.m, t->*Pr::gemm_p);
      if (tp.solving) V::b_copy(t, kd, mi, s.at(0, kb), s.ldb, pa);
      // The triangle's sub-panels (column c meets the diagonal at depth c),
      // then those of the columns beside it.
      auto pack = [&](i64 c0, i64 c1, typename V::R* at) {
        right_subpanels<Pr>(t, 0, kd, c0, c1, [&](i64 c, i64 nj) {
          V::trsm_copy(t, kd, nj, V::op_a(a, lda, kb, kb + c), lda, c, at + kd * c * cs);
        });
        right_subpanels<Pr>(t, kd, w, c0, c1, [&](i64 c, i64 nj) {
          V::rect_copy(t, kd, nj, V::op_a(a, lda, kb, kb + c), lda, at + kd * c * cs);
        });
      };
      const auto pl = tp.take(kd * w * cs, pb, w, 1, pack);
      if (pl.pack) pack(0, kd, pl.at);
      if (tp.solving) V::tri_kernel(t, mi, kd, kd, pa, pl.at, s.at(0, kb), s.ldb, 0);
      for (i64 jj = kd, nj; jj < w; jj += nj) {
        nj = subpanel_width(w - jj, t->*Pr::gemm_unroll_n);
        if (pl.pack) pack(jj, jj + 1, pl.at);
        if (tp.solving)
          V::gemm(t, mi, nj, kd, pa, pl.at + kd * jj * cs, s.at(0, kb + jj), s.ldb);
      }
      if (!tp.solving) continue;
      for (i64 ib = mi; ib < s.m; ib += t->*Pr::gemm_p) {
        mi = min_of(s.m - ib, t->*Pr::gemm_p);
        V::b_copy(t, kd, mi, s.at(ib, kb), s.ldb, pa);
        V::tri_kernel(t, mi, kd, kd, pa, pl.at, s.at(ib, kb), s.ldb, 0);
        V::gemm(t, mi, nr, kd, pa, pl.at + kd * kd * cs, s.at(ib, kb + kd),
                s.ldb);
      }
    }
  }
}

// Right side, op(A) lower: column blocks from the right end; each is first
// updated with the columns solved to its right, then solved in depth blocks
// from its right end (the narrow one first), each solved block subtracted
// at once from the columns to its left inside the column block.
template <class V, class S>
void trsm_right_lower(const target_table* t, const S& s, const typename V::R* a,
                      i64 lda, typename V::R* pa, typename V::R* pb,
                      tri_pieces<typename V::R>& tp) {
  constexpr i64 cs = V::cs;
  using Pr = typename V::prec;
  for (i64 je = s.n; je > 0; je -= t->*Pr::gemm_r) {
    const i64 nb = min_of(je, t->*Pr::gemm_r), jb = je - nb;
    for (i64 kb = je; kb < s.n; kb += t->*Pr::gemm_q)
      right_update<V>(t, s, a, lda, kb, min_of(s.n - kb, t->*Pr::gemm_q), jb,
                      je, pa, pb, tp);
    for (i64 kb = last_depth_start<Pr>(t, jb, je); kb >= jb;
         kb -= t->*Pr::gemm_q) {
      const i64 kd = min_of(je - kb, t->*Pr::gemm_q), nl = kb - jb;
      // The sub-panels left of the triangle, then the triangle's (its column
      // c - nl meets the diagonal at depth c - nl).
      auto pack = [&](i64 c0, i64 c1, typename V::R* at) {
        right_subpanels<Pr>(t, 0, nl, c0, c1, [&](i64 c, i64 nj) {
          V::rect_copy(t, kd, nj, V::op_a(a, lda, kb, jb + c), lda, at + kd * c * cs);
        });
        right_subpanels<Pr>(t, nl, nl + kd, c0, c1, [&](i64 c, i64 nj) {
          V::trsm_copy(t, kd, nj, V::op_a(a, lda, kb, jb + c), lda, c - nl, at + kd * c * cs);
        });
      };
      const auto pl = tp.take(kd * (nl + kd) * cs, pb, nl + kd, 1, pack);
      typename V::R* tri = pl.at + kd * nl * cs;
      i64 mi = min_of(s.m, t->*Pr::gemm_p);
      if (tp.solving) V::b_copy(t, kd, mi, s.at(0, kb), s.ldb, pa);
      if (pl.pack) pack(nl, nl + kd, pl.at);
      if (tp.solving) V::tri_kernel(t, mi, kd, kd, pa, tri, s.at(0, kb), s.ldb, 0);
      for (i64 jj = 0, nj; jj < nl; jj += nj) {
        nj = subpanel_width(nl - jj, t->*Pr::gemm_unroll_n);
        if (pl.pack) pack(jj, jj + 1, pl.at);
        if (tp.solving)
          V::gemm(t, mi, nj, kd, pa, pl.at + kd * jj * cs, s.at(0, jb + jj), s.ldb);
      }
      if (!tp.solving) continue;
      for (i64 ib = mi; ib < s.m; ib += t->*Pr::gemm_p) {
        mi = min_of(s.m - ib, t->*Pr::gemm_p);
        V::b_copy(t, kd, mi, s.at(ib, kb), s.ldb, pa);
        V::tri_kernel(t, mi, kd, kd, pa, tri, s.at(ib, kb), s.ldb, 0);
        V::gemm(t, mi, kb - jb, kd, pa, pl.at, s.at(ib, jb), s.ldb);
      }
    }
  }
}

// ------------------------------------------------------------------ TRMM

// The diagonal block [kb, kb + kd) of a left-side TRMM: its head piece
// packs B sub-panel by sub-panel (when `pack_b_here`) and multiplies each at
// once; the other pieces use the whole packed block. The pieces of A come
// through tp (see trsm_left_upper).
template <class V, class S>
void trmm_left_diagonal(const target_table* t, const S& s,
                        const typename V::R* a, i64 lda, i64 kb, i64 kd,
                        i64 jb, i64 nb, bool pack_b_here, typename V::R* pa,
                        typename V::R* pb, tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  i64 ib = kb;
  // The rows [ib, ib + mi) of the triangle, in groups of whole row panels.
  auto rows = [&](i64 ib, i64 mi) {
    return tp.get(kd * mi * V::cs, pa, mi, t->*Pr::gemm_unroll_m,
                  [&](i64 r0, i64 r1, typename V::R* at) {
                    V::trmm_copy(t, kd, r1 - r0, a, lda, kb, ib + r0, at + kd * r0 * V::cs);
                  });
  };
  if (pack_b_here) {
    const i64 mi = trmm_piece<Pr>(t, kd);
    typename V::R* at = rows(kb, mi);
    if (tp.solving) left_head_subpanels<V>(t, s, kb, kd, jb, nb, kb, mi, 0, at, pb);
    ib += mi;
  }
  for (i64 mi; ib < kb + kd; ib += mi) {
    mi = trmm_piece<Pr>(t, kb + kd - ib);
    typename V::R* at = rows(ib, mi);
    if (tp.solving) V::tri_kernel(t, mi, nb, kd, at, pb, s.at(ib, jb), s.ldb, ib - kb);
  }
}

// Rows [i_from, i_to) of a left-side TRMM gain op(A)(rows, kb .. kb + kd - 1)
// times the packed depth block; when `pack_b_here` the head piece packs B.
template <class V, class S>
void trmm_left_rect(const target_table* t, const S& s, const typename V::R* a,
                    i64 lda, i64 kb, i64 kd, i64 i_from, i64 i_to, i64 jb,
                    i64 nb, bool pack_b_here, typename V::R* pa,
                    typename V::R* pb, tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  for (i64 ib = i_from, mi; ib < i_to; ib += mi) {
    mi = trmm_piece<Pr>(t, i_to - ib);
    typename V::R* at = left_rows<V, false>(t, a, lda, kb, kd, ib, mi, pa, tp);
    if (!tp.solving) continue;
    if (pack_b_here && ib == i_from) {
      for (i64 jj = jb, nj; jj < jb + nb; jj += nj) {
        nj = subpanel_width(jb + nb - jj, t->*Pr::gemm_unroll_n);
        typename V::R* panel = pb + (jj - jb) * kd * V::cs;
        V::b_copy(t, kd, nj, s.at(kb, jj), s.ldb, panel);
        V::gemm(t, mi, nj, kd, at, panel, s.at(ib, jj), s.ldb);
      }
    } else {
      V::gemm(t, mi, nb, kd, at, pb, s.at(ib, jb), s.ldb);
    }
  }
}

// Left side, op(A) upper: depth blocks from the top; the rows above a
// block gain its product first (their head piece packing B), then the
// block's own rows are overwritten by the triangle's product.
template <class V, class S>
void trmm_left_upper(const target_table* t, const S& s, const typename V::R* a,
                     i64 lda, typename V::R* pa, typename V::R* pb,
                     tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  for (i64 jb = 0; jb < s.n; jb += t->*Pr::gemm_r) {
    const i64 nb = min_of(s.n - jb, t->*Pr::gemm_r);
    if (s.m <= 0) continue;
    tp.restart();
    const i64 kd0 = min_of(s.m, t->*Pr::gemm_q);
    trmm_left_diagonal<V>(t, s, a, lda, 0, kd0, jb, nb, true, pa, pb, tp);
    for (i64 kb = kd0; kb < s.m; kb += t->*Pr::gemm_q) {
      const i64 kd = min_of(s.m - kb, t->*Pr::gemm_q);
      trmm_left_rect<V>(t, s, a, lda, kb, kd, 0, kb, jb, nb, true, pa, pb, tp);
      trmm_left_diagonal<V>(t, s, a, lda, kb, kd, jb, nb, false, pa, pb, tp);
    }
  }
}

// Left side, op(A) lower: depth blocks from the bottom (aligned to m); the
// block's own rows are overwritten by the triangle's product (its head
// piece packing B), then the rows below gain the block's product.
template <class V, class S>
void trmm_left_lower(const target_table* t, const S& s, const typename V::R* a,
                     i64 lda, typename V::R* pa, typename V::R* pb,
                     tri_pieces<typename V::R>& tp) {
  using Pr = typename V::prec;
  for (i64 jb = 0; jb < s.n; jb += t->*Pr::gemm_r) {
    const i64 nb = min_of(s.n - jb, t->*Pr::gemm_r);
    if (s.m <= 0) continue;
    tp.restart();
    for (i64 ke = s.m; ke > 0;) {
      const i64 kd = min_of(ke, t->*Pr::gemm_q), kb = ke - kd;
      trmm_left_diagonal<V>(t, s, a, lda, kb, kd, jb, nb, true, pa, pb, tp);
      trmm_left_rect<V>(t, s, a, lda, kb, kd, kb + kd, s.m, jb, nb, false, pa,
                        pb, tp);
      ke = kb;
    }
  }
}

// Right side, op(A) upper: column blocks from the right end; inside one,
// depth blocks from its right end (the narrow one first) overwrite their
// columns by the triangle's product and add to the columns to their right;
// then the columns left of the block add their product.
template <class V, class S>
void trmm_right_upper(const target_table* t, const S& s, const typename V::R* a,
                      i64 lda, typename V::R* pa, typename V::R* pb,
                      tri_pieces<typename V::R>& tp) {
  constexpr i64 cs = V::cs;
  using Pr = typename V::prec;
  for (i64 je = s.n; je > 0; je -= t->*Pr::gemm_r) {
    const i64 nb = min_of(je, t->*Pr::gemm_r), jb = je - nb;
    for (i64 kb = last_depth_start<Pr>(t, jb, je); kb >= jb;
         kb -= t->*Pr::gemm_q) {
      const i64 kd = min_of(je - kb, t->*Pr::gemm_q), nr = je - kb - kd;
      i64 mi = min_of(s.m, t->*Pr::gemm_p);
      if (tp.solving) V::b_copy(t, kd, mi, s.at(0, kb), s.ldb, pa);
      // The triangle's sub-panels, then those of the columns right of it.
      auto pack = [&](i64 c0, i64 c1, typename V::R* at) {
        right_subpanels<Pr>(t, 0, kd, c0, c1, [&](i64 c, i64 nj) {
          V::trmm_copy(t, kd, nj, a, lda, kb, kb + c, at + kd * c * cs);
        });
        right_subpanels<Pr>(t, kd, kd + nr, c0, c1, [&](i64 c, i64 nj) {
          V::rect_copy(t, kd, nj, V::op_a(a, lda, kb, kb + c), lda, at + kd * c * cs);
        });
      };
      const auto pl = tp.take(kd * (kd + nr) * cs, pb, kd + nr, 1, pack);
      for (i64 jj = 0, nj; jj < kd; jj += nj) {
        nj = subpanel_width(kd - jj, t->*Pr::gemm_unroll_n);
        if (pl.pack) pack(jj, jj + 1, pl.at);
        if (tp.solving)
          V::tri_kernel(t, mi, nj, kd, pa, pl.at + kd * jj * cs, s.at(0, kb + jj), s.ldb, -jj);
      }
      for (i64 jj = kd, nj; jj < kd + nr; jj += nj) {
        nj = subpanel_width(kd + nr - jj, t->*Pr::gemm_unroll_n);
        if (pl.pack) pack(jj, jj + 1, pl.at);
        if (tp.solving)
          V::gemm(t, mi, nj, kd, pa, pl.at + kd * jj * cs, s.at(0, kb + jj), s.ldb);
      }
      if (!tp.solving) continue;
      for (i64 ib = mi; ib < s.m; ib += t->*Pr::gemm_p) {
        mi = min_of(s.m - ib, t->*Pr::gemm_p);
        V::b_copy(t, kd, mi, s.at(ib, kb), s.ldb, pa);
        V::tri_kernel(t, mi, kd, kd, pa, pl.at, s.at(ib, kb), s.ldb, 0);
        if (nr > 0)
          V::gemm(t, mi, nr, kd, pa, pl.at + kd * kd * cs, s.at(ib, kb + kd),
                  s.ldb);
      }
    }
    for (i64 kb = 0; kb < jb; kb += t->*Pr::gemm_q)
      right_update<V>(t, s, a, lda, kb, min_of(jb - kb, t->*Pr::gemm_q), jb,
                      je, pa, pb, tp);
  }
}

// Right side, op(A) lower: column blocks from the left; inside one, depth
// blocks from its left end add to the columns on their left and overwrite
// their own columns by the triangle's product; then the columns right of
// the block add their product.
template <class V, class S>
void trmm_right_lower(const target_table* t, const S& s, const typename V::R* a,
                      i64 lda, typename V::R* pa, typename V::R* pb,
                      tri_pieces<typename V::R>& tp) {
  constexpr i64 cs = V::cs;
  using Pr = typename V::prec;
  for (i64 jb = 0; jb < s.n; jb += t->*Pr::gemm_r) {
    const i64 nb = min_of(s.n - jb, t->*Pr::gemm_r);
    for (i64 kb = jb; kb < jb + nb; kb += t->*Pr::gemm_q) {
      const i64 kd = min_of(jb + nb - kb, t->*Pr::gemm_q), nl = kb - jb;
      // The sub-panels left of the triangle, then the triangle's.
      auto pack = [&](i64 c0, i64 c1, typename V::R* at) {
        right_subpanels<Pr>(t, 0, nl, c0, c1, [&](i64 c, i64 nj) {
          V::rect_copy(t, kd, nj, V::op_a(a, lda, kb, jb + c), lda, at + kd * c * cs);
        });
        right_subpanels<Pr>(t, nl, nl + kd, c0, c1, [&](i64 c, i64 nj) {
          V::trmm_copy(t, kd, nj, a, lda, kb, jb + c, at + kd * c * cs);
        });
      };
      const auto pl = tp.take(kd * (nl + kd) * cs, pb, nl + kd, 1, pack);
      typename V::R* tri = pl.at + kd * nl * cs;
      i64 mi = min_of(s.m, t->*Pr::gemm_p);
      if (tp.solving) V::b_copy(t, kd, mi, s.at(0, kb), s.ldb, pa);
      for (i64 jj = 0, nj; jj < nl; jj += nj) {
        nj = subpanel_width(nl - jj, t->*Pr::gemm_unroll_n);
        if (pl.pack) pack(jj, jj + 1, pl.at);
        if (tp.solving)
          V::gemm(t, mi, nj, kd, pa, pl.at + kd * jj * cs, s.at(0, jb + jj), s.ldb);
      }
      for (i64 jj = nl, nj; jj < nl + kd; jj += nj) {
        nj = subpanel_width(nl + kd - jj, t->*Pr::gemm_unroll_n);
        if (pl.pack) pack(jj, jj + 1, pl.at);
        if (tp.solving)
          V::tri_kernel(t, mi, nj, kd, pa, pl.at + kd * jj * cs, s.at(0, jb + jj), s.ldb,
                        nl - jj);
      }
      if (!tp.solving) continue;
      for (i64 ib = mi; ib < s.m; ib += t->*Pr::gemm_p) {
        mi = min_of(s.m - ib, t->*Pr::gemm_p);
        V::b_copy(t, kd, mi, s.at(ib, kb), s.ldb, pa);
        V::gemm(t, mi, kb - jb, kd, pa, pl.at, s.at(ib, jb), s.ldb);
        V::tri_kernel(t, mi, kd, kd, pa, tri, s.at(ib, kb), s.ldb, 0);
      }
    }
    for (i64 kb = jb + nb; kb < s.n; kb += t->*Pr::gemm_q)
      right_update<V>(t, s, a, lda, kb, min_of(s.n - kb, t->*Pr::gemm_q), jb,
                      jb + nb, pa, pb, tp);
  }
}

// ---------------------------------------------------------------- driver

// The loop nest of the variant (its family, side and op(A) triangle) on the
// slice s, taking its pieces through tp.
template <class V, class S>
void tri_nest(const target_table* t, const S& s, const typename V::R* a, i64 lda,
              typename V::R* pa, typename V::R* pb, tri_pieces<typename V::R>& tp) {
  if constexpr (V::family == family_trsm) {
    if constexpr (V::left && V::upper) trsm_left_upper<V>(t, s, a, lda, pa, pb, tp);
    if constexpr (V::left && !V::upper) trsm_left_lower<V>(t, s, a, lda, pa, pb, tp);
    if constexpr (!V::left && V::upper) trsm_right_upper<V>(t, s, a, lda, pa, pb, tp);
    if constexpr (!V::left && !V::upper) trsm_right_lower<V>(t, s, a, lda, pa, pb, tp);
  } else {
    if constexpr (V::left && V::upper) trmm_left_upper<V>(t, s, a, lda, pa, pb, tp);
    if constexpr (V::left && !V::upper) trmm_left_lower<V>(t, s, a, lda, pa, pb, tp);
    if constexpr (!V::left && V::upper) trmm_right_upper<V>(t, s, a, lda, pa, pb, tp);
    if constexpr (!V::left && !V::upper) trmm_right_lower<V>(t, s, a, lda, pa, pb, tp);
  }
}

// The share of the record's call, when its shared_job field holds one made
// for this triangle, side and op(A) triangle and bound to this variant (the
// first driver to use it binds it).
template <class V> tri_share* tri_share_for(const driver_args* args) {
  auto* sh = static_cast<tri_share*>(args->shared_job);
  if (sh == nullptr || sh->tag != tri_share_tag || sh->a != args->a ||
      sh->lda != args->lda || sh->order != (V::left ? args->m : args->n) ||
      sh->family != V::family || sh->left != int(V::left) || sh->upper != int(V::upper))
    return nullptr;
  int key = sh->variant.load(std::memory_order_acquire);
  if (key < 0 && sh->variant.compare_exchange_strong(key, V::share_key,
                                                     std::memory_order_acq_rel))
    key = V::share_key;
  return key == V::share_key ? sh : nullptr;
}

// Packs every piece of the share of the record's call that nobody has
// claimed yet, B untouched (one column block of the left side: its pieces
// are every column block's); returns the share, or null when the record
// has none for variant V. A caller that holds the triangle in its cache may
// so pack it all before handing the slices out.
template <class V>
tri_share* tri_share_pack(const target_table* t, const driver_args* args, typename V::R* pa,
                          typename V::R* pb) {
  using R = typename V::R;
  tri_share* share = args->m > 0 && args->n > 0 ? tri_share_for<V>(args) : nullptr;
  if (share == nullptr) return nullptr;
  tri_pieces<R> tp;
  tp.share = share;
  tp.solving = false;
  tri_slice<typename V::prec, V::left> all{static_cast<R*>(args->b), args->m,
                                           V::left ? 1 : args->n, args->ldb};
  tri_nest<V>(t, all, static_cast<const R*>(args->a), args->lda, pa, pb, tp);
  return share;
}

template <class Pr, int Family, int Side, int Trans, int Uplo, int Diag>
int tri_driver(driver_args* args, index_range* range_m, index_range* range_n,
               void* pack_a, void* pack_b, std::int64_t) {
  using V = tri_variant<Pr, Family, Side, Trans, Uplo, Diag>;
  using R = typename Pr::real;
  const target_table* t = current_table();
  const R* a = static_cast<const R*>(args->a);
  const i64 lda = args->lda;
  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);
  tri_pieces<R> tp;
  tp.share = tri_share_pack<V>(t, args, pa, pb);
  tri_slice<Pr, V::left> s;
  if (!s.start(t, args, range_m, range_n)) return 0;
  tri_nest<V>(t, s, a, lda, pa, pb, tp);
  return 0;
}

}  // namespace tesmira::level3

// Defines the drivers of one family and side in all four precisions,
// ?op_SXUD, from the variant lists of level3.h (one source unit per family
// and side).
#define TT_L3_DEF_TRI(family, p, op, v, side, trans, uplo, diag)              \
  TESMIRA_API int p##op##_##v TESMIRA_DRIVER_PARAMS {                         \
    return tesmira::level3::tri_driver<tesmira::prec_##p, family, side,       \
                                       trans, uplo, diag>(                    \
        args, range_m, range_n, pack_a, pack_b, part_index);                  \
  }
#define TT_L3_DEF_TRSM(p, op, v, side, trans, uplo, diag) \
  TT_L3_DEF_TRI(tesmira::level3::family_trsm, p, op, v, side, trans, uplo, diag)
#define TT_L3_DEF_TRMM(p, op, v, side, trans, uplo, diag) \
  TT_L3_DEF_TRI(tesmira::level3::family_trmm, p, op, v, side, trans, uplo, diag)
#define TESMIRA_TRI_DEFINE_SIDE(DEF, op, S, side)   \
  TESMIRA_TRI_REAL_SIDE(DEF, s, op, S, side)        \
  TESMIRA_TRI_REAL_SIDE(DEF, d, op, S, side)        \
  TESMIRA_TRI_COMPLEX_SIDE(DEF, c, op, S, side)     \
  TESMIRA_TRI_COMPLEX_SIDE(DEF, z, op, S, side)
