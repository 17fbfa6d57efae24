// The serial drivers of the symmetric and Hermitian rank-k and rank-2k
// updates: one template each for every precision, triangle and form.
//
//   rank-k:  C := alpha op(A) op(A)^T + beta C   (Hermitian: ^H, real
//            alpha and beta)
//   rank-2k: C := alpha op(A) op(B)^T + alpha op(B) op(A)^T + beta C
//            (Hermitian: alpha op(A) op(B)^H + conj(alpha) op(B) op(A)^H,
//            real beta)
//
// op(X) is X (form N, X is n x k) or X^T (forms T and C, X is k x n); the
// conjugations of the Hermitian forms are made by the triangle kernels.
// Only the stored triangle of C, within the row and column ranges, is read
// or written. The drivers scale that part by beta, then walk it in column
// blocks of R, depth blocks of Q (the halving rule) and row blocks of P,
// packing through the table's copies and handing each block to the triangle
// kernel of syrk_kernel.h.
//
// Packing areas: pack_a holds one row block (at most P x Q elements),
// pack_b the B side of the current column block (at most R x Q elements).
// No walk writes beyond either: every outer copy is confined to the columns
// of the column block.
#pragma once
#include <cassert>
#include <cstdint>
#include <numeric>

#include "driver/level3/gemm_loop.h"
#include "driver/level3/gemm_thread.h"
#include "driver/level3/syrk_kernel.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::level3 {

// The scal slots: the precision's own, and for the Hermitian beta step the
// real one of the same width, applied to both parts of every element.
template <class Pr> struct rank_slots;
template <> struct rank_slots<prec_s> {
  static constexpr auto scal = &target_table::sscal_k;
  static constexpr auto real_scal = &target_table::sscal_k;
};
template <> struct rank_slots<prec_d> {
  static constexpr auto scal = &target_table::dscal_k;
  static constexpr auto real_scal = &target_table::dscal_k;
};
template <> struct rank_slots<prec_c> {
  static constexpr auto scal = &target_table::cscal_k;
  static constexpr auto real_scal = &target_table::sscal_k;
};
template <> struct rank_slots<prec_z> {
  static constexpr auto scal = &target_table::zscal_k;
  static constexpr auto real_scal = &target_table::dscal_k;
};

// Packs w rows of op(A) from row i at depth l: Inner into an inner panel
// (A side), else an outer panel (B side). Trans: forms T and C (incopy /
// oncopy on a + l + i lda), else form N (itcopy / otcopy on a + i + l lda).
template <class Pr, bool Trans, bool Inner>
inline void rank_pack(const target_table* t, i64 kb, i64 w,
                      const typename Pr::real* a, i64 lda, i64 i, i64 l,
                      typename Pr::real* dst) {
  constexpr i64 cs = Pr::comp;
  constexpr auto slot = Trans ? (Inner ? Pr::gemm_incopy : Pr::gemm_oncopy)
                              : (Inner ? Pr::gemm_itcopy : Pr::gemm_otcopy);
  const i64 at = Trans ? l + i * lda : i + l * lda;
  (t->*slot)(kb, w, a + at * cs, lda, dst);
}
template <class Pr, bool Trans>
inline void rank_pack_inner(const target_table* t, i64 kb, i64 w,
                            const typename Pr::real* a, i64 lda, i64 i, i64 l,
                            typename Pr::real* dst) {
  rank_pack<Pr, Trans, true>(t, kb, w, a, lda, i, l, dst);
}
template <class Pr, bool Trans>
inline void rank_pack_outer(const target_table* t, i64 kb, i64 w,
                            const typename Pr::real* a, i64 lda, i64 i, i64 l,
                            typename Pr::real* dst) {
  rank_pack<Pr, Trans, false>(t, kb, w, a, lda, i, l, dst);
}

// Beta test: the Hermitian forms look at the real part only.
template <class Pr, bool Herm>
inline bool rank_beta_is_one(const typename Pr::real* beta) {
  if constexpr (Herm) return beta[0] == 1;
  else return scalar_is_one<Pr>(beta);
}
template <class Pr, bool Herm>
inline bool rank_alpha_is_zero(const typename Pr::real* alpha) {
  if constexpr (Herm) return alpha[0] == 0;
  else return scalar_is_zero<Pr>(alpha);
}

// Scales the run of `count` elements at x by beta (zeros when beta is 0,
// whatever x holds).
template <class Pr, bool Herm>
inline void rank_scal(const target_table* t, i64 count,
                      const typename Pr::real* beta, typename Pr::real* x) {
  if (count <= 0) return;
  if constexpr (Herm)
    (t->*rank_slots<Pr>::real_scal)(2 * count, 0, 0, beta[0], x, 1, nullptr, 0,
                                    nullptr, 0, nullptr);
  else if constexpr (Pr::is_complex)
    (t->*rank_slots<Pr>::scal)(count, 0, 0, beta[0], beta[1], x, 1, nullptr, 0,
                               nullptr, 0, nullptr);
  else
    (t->*rank_slots<Pr>::scal)(count, 0, 0, beta[0], x, 1, nullptr, 0, nullptr,
                               0, nullptr);
}

// The beta step over the stored triangle within rows [m_from, m_to) and
// columns [n_from, n_to), one call per column. Hermitian: the imaginary part
// of every diagonal element in the scaled runs becomes 0.
template <class Pr, bool Upper, bool Herm>
void rank_beta(const target_table* t, const typename Pr::real* beta,
               typename Pr::real* c, i64 ldc, i64 m_from, i64 m_to,
               i64 n_from, i64 n_to) {
  constexpr i64 cs = Pr::comp;
  if (beta == nullptr || rank_beta_is_one<Pr, Herm>(beta)) return;
  auto at = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };
  if constexpr (Upper) {
    const i64 e = m_to < n_to ? m_to : n_to;
    for (i64 j = n_from > m_from ? n_from : m_from; j < n_to; ++j) {
      const i64 end = j + 1 < e ? j + 1 : e;
      rank_scal<Pr, Herm>(t, end - m_from, beta, at(m_from, j));
      if constexpr (Herm)
        if (j < m_to) at(j, j)[1] = 0;
    }
  } else {
    const i64 e = m_to < n_to ? m_to : n_to;
    for (i64 j = n_from; j < e; ++j) {
      const i64 from = m_from > j ? m_from : j;
      rank_scal<Pr, Herm>(t, m_to - from, beta, at(from, j));
      if constexpr (Herm)
        if (j >= m_from) at(j, j)[1] = 0;
    }
  }
}

// Columns of the B side packed and multiplied at once by the first row
// block: three kernel widths, rounded up to whole bands of u, and further to
// a whole number of three-width groups where that at most triples it (u 4,
// unroll_n 2: 12 columns, two groups of six, where 8 left the GEMM kernel a
// last group of one panel; u 8, unroll_n 2: 24, where 8 left a quarter of
// the block's product to that narrower group). Bands start at multiples of
// u either way.
inline i64 rank_piece_width(i64 unroll_n, i64 u) {
  const i64 g = 3 * unroll_n, w = (g + u - 1) / u * u;
  const i64 both = std::lcm(g, u);
  return both <= 3 * w ? both : w;
}

template <class Pr, bool Herm>
inline bool rank_shared_panel(const target_table* t) {
  return t->*Pr::gemm_unroll_m == t->*Pr::gemm_unroll_n &&
         t->syrk_separate_panels == 0;
}

// ------------------------------------------------------------------ rank-k

template <class Pr, bool Upper, bool Trans, bool Herm>
int syrk_driver(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b, std::int64_t) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  constexpr int kind = rank_kind<Trans, Herm>;
  const target_table* t = current_table();
  const i64 n = args->n, k = args->k, lda = args->lda, ldc = args->ldc;
  i64 m_from = 0, m_to = n, n_from = 0, n_to = n;
  if (range_m) m_from = range_m->begin, m_to = range_m->end;
  if (range_n) n_from = range_n->begin, n_to = range_n->end;
  const R* a = static_cast<const R*>(args->a);
  R* c = static_cast<R*>(args->c);
  const R* alpha_in = static_cast<const R*>(args->alpha);
  const R* beta = static_cast<const R*>(args->beta);

  rank_beta<Pr, Upper, Herm>(t, beta, c, ldc, m_from, m_to, n_from, n_to);
  if (k <= 0 || alpha_in == nullptr || rank_alpha_is_zero<Pr, Herm>(alpha_in))
    return 0;
  if (n_from >= n_to) return 0;
  // The walk starts every column block's first row block on its diagonal.
  assert(m_from <= n_from && m_to >= n_to);

  const R alpha[2] = {alpha_in[0], (Pr::is_complex && !Herm) ? alpha_in[1] : R(0)};
  const bool shared = rank_shared_panel<Pr, Herm>(t);
  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);
  auto at = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };
  auto inner = [&](i64 kb, i64 w, i64 i, i64 l, R* dst) {
    rank_pack_inner<Pr, Trans>(t, kb, w, a, lda, i, l, dst);
  };
  auto outer = [&](i64 kb, i64 w, i64 i, i64 l, R* dst) {
    rank_pack_outer<Pr, Trans>(t, kb, w, a, lda, i, l, dst);
  };
  auto kernel = [&](i64 mm, i64 nn, i64 kb, const R* x, const R* y, i64 i,
                    i64 j) {
    tri_kernel<Pr, Upper, kind, false>(mm, nn, kb, alpha, x, y, at(i, j), ldc,
                                       i - j, 1);
  };

  for (i64 j0 = n_from; j0 < n_to;) {
    const i64 R_ = t->*Pr::gemm_r;
    const i64 nb = R_ < n_to - j0 ? R_ : n_to - j0, j1 = j0 + nb;
    for (i64 l0 = 0; l0 < k;) {
      const i64 P = t->*Pr::gemm_p, u = t->*Pr::gemm_unroll_mn;
      const i64 kb = depth_block(k - l0, t->*Pr::gemm_q);
      auto pb_at = [&](i64 row) { return pb + (row - j0) * kb * cs; };
      if constexpr (Upper) {
        // Diagonal row block, its B side packed in pieces of whole bands,
        // each multiplied at once.
        const i64 mb0 = block_extent(j1 - m_from, P, u);
        const R* x = shared ? pb : pa;
        const i64 pw = rank_piece_width(t->*Pr::gemm_unroll_n, u);
        for (i64 p = j0; p < j1; p += pw) {
          const i64 w = j1 - p < pw ? j1 - p : pw;
          if (!shared && p - j0 < mb0)
            inner(kb, mb0 - (p - j0) < w ? mb0 - (p - j0) : w, p, l0,
                  pa + (p - j0) * kb * cs);
          outer(kb, w, p, l0, pb_at(p));
          kernel(mb0, w, kb, x, pb_at(p), j0, p);
        }
        // Further row blocks inside the column block.
        for (i64 i0 = j0 + mb0; i0 < j1;) {
          const i64 mb = block_extent(j1 - i0, P, u);
          const R* op = pb_at(i0);
          if (!shared) inner(kb, mb, i0, l0, pa), op = pa;
          kernel(mb, nb, kb, op, pb, i0, j0);
          i0 += mb;
        }
        // Row blocks above the column block.
        for (i64 i0 = m_from; i0 < j0;) {
          const i64 mb = block_extent(j0 - i0, P, u);
          inner(kb, mb, i0, l0, pa);
          kernel(mb, nb, kb, pa, pb, i0, j0);
          i0 += mb;
        }
      } else {
        // Row blocks that cross the column block pack its B side. A row
        // block serves as its own A side from pack_b only when it ends
        // inside the column block; one reaching below it packs just its
        // columns of the block there, so pack_b never holds more than the
        // block's nb columns.
        for (i64 i0 = j0; i0 < m_to;) {
          const i64 mb = i0 == j0 ? block_extent(m_to - j0, P, u)
                                  : block_extent(m_to - i0, P, u);
          if (i0 < j1) {
            const i64 wi = mb < j1 - i0 ? mb : j1 - i0;
            const R* op = pb_at(i0);
            if (shared && mb <= j1 - i0) {
              outer(kb, mb, i0, l0, pb_at(i0));
            } else {
              inner(kb, mb, i0, l0, pa);
              outer(kb, wi, i0, l0, pb_at(i0));
              op = pa;
            }
            kernel(mb, wi, kb, op, pb_at(i0), i0, i0);
            kernel(mb, i0 - j0, kb, op, pb, i0, j0);
          } else {
            inner(kb, mb, i0, l0, pa);
            kernel(mb, nb, kb, pa, pb, i0, j0);
          }
          i0 += mb;
        }
      }
      l0 += kb;
    }
    j0 += nb;
  }
  return 0;
}

// ----------------------------------------------------------------- rank-2k

template <class Pr, bool Upper, bool Trans, bool Herm>
int syr2k_driver(driver_args* args, index_range* range_m, index_range* range_n,
                 void* pack_a, void* pack_b, std::int64_t) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  constexpr int kind = rank_kind<Trans, Herm>;
  const target_table* t = current_table();
  const i64 n = args->n, k = args->k, ldc = args->ldc;
  i64 m_lo = 0, m_hi = n, n_lo = 0, n_hi = n;
  if (range_m) m_lo = range_m->begin, m_hi = range_m->end;
  if (range_n) n_lo = range_n->begin, n_hi = range_n->end;
  R* c = static_cast<R*>(args->c);
  const R* alpha_in = static_cast<const R*>(args->alpha);
  const R* beta = static_cast<const R*>(args->beta);

  rank_beta<Pr, Upper, Herm>(t, beta, c, ldc, m_lo, m_hi, n_lo, n_hi);
  if (k <= 0 || alpha_in == nullptr || scalar_is_zero<Pr>(alpha_in)) return 0;
  if (n_lo >= n_hi) return 0;

  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);
  auto at = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };

  for (i64 j0 = n_lo; j0 < n_hi;) {
    const i64 R_ = t->*Pr::gemm_r;
    const i64 nb = R_ < n_hi - j0 ? R_ : n_hi - j0, j1 = j0 + nb;
    j0 += nb;
    const i64 jb = j1 - nb;  // this block's first column
    // A row range that leaves the block without rows of the triangle.
    if (Upper ? m_lo >= j1 : m_hi <= jb) continue;
    for (i64 l0 = 0; l0 < k;) {
      const i64 kb = depth_block(k - l0, t->*Pr::gemm_q);
      for (int pass = 0; pass < 2; ++pass) {
        const R* x = static_cast<const R*>(pass == 0 ? args->a : args->b);
        const R* y = static_cast<const R*>(pass == 0 ? args->b : args->a);
        const i64 ldx = pass == 0 ? args->lda : args->ldb;
        const i64 ldy = pass == 0 ? args->ldb : args->lda;
        const int flag = pass == 0 ? 1 : 0;
        R alpha[2] = {alpha_in[0], Pr::is_complex ? alpha_in[1] : R(0)};
        if (Herm && pass == 1) alpha[1] = -alpha[1];
        const i64 P = t->*Pr::gemm_p, u = t->*Pr::gemm_unroll_mn;
        auto inner = [&](i64 w, i64 i) {
          rank_pack_inner<Pr, Trans>(t, kb, w, x, ldx, i, l0, pa);
        };
        auto pb_at = [&](i64 row) { return pb + (row - jb) * kb * cs; };
        auto outer = [&](i64 w, i64 i) {
          rank_pack_outer<Pr, Trans>(t, kb, w, y, ldy, i, l0, pb_at(i));
        };
        auto kernel = [&](i64 mm, i64 nn, const R* yb, i64 i, i64 j) {
          tri_kernel<Pr, Upper, kind, true>(mm, nn, kb, alpha, pa, yb, at(i, j),
                                            ldc, i - j, flag);
        };
        if constexpr (Upper) {
          const i64 e1 = m_hi < j1 ? m_hi : j1;
          i64 mb = block_extent(e1 - m_lo, P, u);
          inner(mb, m_lo);
          i64 q = jb;
          if (m_lo >= jb) {
            outer(mb, m_lo);
            kernel(mb, mb, pb_at(m_lo), m_lo, m_lo);
            q = m_lo + mb;
          }
          const i64 pw = rank_piece_width(t->*Pr::gemm_unroll_n, u);
          for (; q < j1; q += pw) {
            const i64 w = j1 - q < pw ? j1 - q : pw;
            outer(w, q);
            kernel(mb, w, pb_at(q), m_lo, q);
          }
          for (i64 i0 = m_lo + mb; i0 < e1; i0 += mb) {
            mb = block_extent(e1 - i0, P, u);
            inner(mb, i0);
            kernel(mb, nb, pb, i0, jb);
          }
        } else {
          // Outer copies of a row block that reaches below the column block
          // are confined to the block's columns.
          const i64 s0 = m_lo > jb ? m_lo : jb;
          i64 mb = block_extent(m_hi - s0, P, u);
          const i64 w0 = mb < j1 - s0 ? mb : j1 - s0;
          inner(mb, s0);
          outer(w0, s0);
          kernel(mb, w0, pb_at(s0), s0, s0);
          for (i64 q = jb; q < s0; q += u) {
            const i64 w = s0 - q < u ? s0 - q : u;
            outer(w, q);
            kernel(mb, w, pb_at(q), s0, q);
          }
          for (i64 i0 = s0 + mb; i0 < m_hi; i0 += mb) {
            mb = block_extent(m_hi - i0, P, u);
            inner(mb, i0);
            if (i0 < j1) {
              const i64 wi = mb < j1 - i0 ? mb : j1 - i0;
              outer(wi, i0);
              kernel(mb, wi, pb_at(i0), i0, i0);
              kernel(mb, i0 - jb, pb, i0, jb);
            } else {
              kernel(mb, nb, pb, i0, jb);
            }
          }
        }
      }
      l0 += kb;
    }
  }
  return 0;
}

}  // namespace tesmira::level3
