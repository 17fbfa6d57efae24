// The serial blocked loop of the GEMM, SYMM and HEMM drivers.
//
// C := alpha * op(A) * op(B) + beta * C over the rectangle of C given by the
// row and column ranges. C is first scaled by beta (untouched when beta is
// one); then, for every column block of R columns and every depth block of
// at most Q steps, the first row block of op(A) is packed and each B
// sub-panel is packed and multiplied at once; the remaining row blocks reuse
// the packed B block. Every kernel and block size comes from the current
// table. The packing and kernel calls belong to an operation class `Op`:
//
//   static std::int64_t depth(const driver_args*);
//   static void pack_a(const target_table*, const driver_args*, lw, iw, i, l, dst);
//   static void pack_b(const target_table*, const driver_args*, lw, jw, j, l, dst);
//   static void kernel(const target_table*, m, n, k, alpha, pa, pb, c, ldc);
#pragma once
#include <cstdint>

#include "driver/level3/block_rules.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::level3 {

template <class Pr>
inline void call_beta(const target_table* t, i64 m, i64 n,
                      const typename Pr::real* beta, typename Pr::real* c,
                      i64 ldc) {
  if constexpr (Pr::is_complex)
    (t->*Pr::gemm_beta)(m, n, 0, beta[0], beta[1], nullptr, 0, nullptr, 0, c,
                        ldc);
  else
    (t->*Pr::gemm_beta)(m, n, 0, beta[0], nullptr, 0, nullptr, 0, c, ldc);
}

// The rows and columns of C a call owns (all of C without ranges), scaled by
// beta before any product is added.
struct c_part {
  i64 m_from, m_to, n_from, n_to;
};

template <class Pr>
inline c_part own_part_scaled(const target_table* t, const driver_args* args,
                              const index_range* range_m,
                              const index_range* range_n) {
  c_part p{0, args->m, 0, args->n};
  if (range_m) p.m_from = range_m->begin, p.m_to = range_m->end;
  if (range_n) p.n_from = range_n->begin, p.n_to = range_n->end;
  using R = typename Pr::real;
  const R* beta = static_cast<const R*>(args->beta);
  if (beta != nullptr && !scalar_is_one<Pr>(beta))
    call_beta<Pr>(t, p.m_to - p.m_from, p.n_to - p.n_from, beta,
                  static_cast<R*>(args->c) +
                      (p.m_from + p.n_from * args->ldc) * Pr::comp,
                  args->ldc);
  return p;
}

// Complex kernel letters: bit 0 conjugates A, bit 1 conjugates B.
enum kernel_letter : int { kernel_n = 0, kernel_l = 1, kernel_r = 2, kernel_b = 3 };

template <class Pr, int Letter>
inline void call_kernel(const target_table* t, i64 m, i64 n, i64 k,
                        const typename Pr::real* alpha,
                        const typename Pr::real* pa,
                        const typename Pr::real* pb, typename Pr::real* c,
                        i64 ldc) {
  if constexpr (!Pr::is_complex) {
    (t->*Pr::gemm_kernel)(m, n, k, alpha[0], pa, pb, c, ldc);
  } else {
    constexpr auto slot = Letter == kernel_n   ? Pr::gemm_kernel_n
                          : Letter == kernel_l ? Pr::gemm_kernel_l
                          : Letter == kernel_r ? Pr::gemm_kernel_r
                                               : Pr::gemm_kernel_b;
    (t->*slot)(m, n, k, alpha[0], alpha[1], pa, pb, c, ldc);
  }
}

template <class Pr, class Op>
int gemm_loop(driver_args* args, index_range* range_m, index_range* range_n,
              void* pack_a, void* pack_b) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  const target_table* t = current_table();
  const auto [m_from, m_to, n_from, n_to] = own_part_scaled<Pr>(t, args, range_m, range_n);

  R* c = static_cast<R*>(args->c);
  const i64 ldc = args->ldc;
  const R* alpha = static_cast<const R*>(args->alpha);

  const i64 k = Op::depth(args);
  if (k == 0 || alpha == nullptr || scalar_is_zero<Pr>(alpha)) return 0;
  if (n_from >= n_to || m_from >= m_to) return 0;

  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);

  for (i64 js = n_from; js < n_to;) {
    const i64 block_n = t->*Pr::gemm_r;
    const i64 min_j = block_n < n_to - js ? block_n : n_to - js;

    for (i64 ls = 0; ls < k;) {
      const i64 p = t->*Pr::gemm_p, q = t->*Pr::gemm_q;
      const i64 um = t->*Pr::gemm_unroll_m, un = t->*Pr::gemm_unroll_n;
      const i64 min_l = block_extent(k - ls, q, um);

      // First row block; when it covers the whole row range, every B
      // sub-panel is packed at the start of pack_b over the previous one.
      const i64 span = m_to - m_from;
      const i64 min_i = block_extent(span, p, um);
      const bool whole_rows = min_i == span;
      Op::pack_a(t, args, min_l, min_i, m_from, ls, pa);

      for (i64 jjs = js; jjs < js + min_j;) {
        const i64 min_jj = subpanel_width(js + min_j - jjs, un);
        R* dst = whole_rows ? pb : pb + (jjs - js) * min_l * cs;
        Op::pack_b(t, args, min_l, min_jj, jjs, ls, dst);
        Op::kernel(t, min_i, min_jj, min_l, alpha, pa, dst,
                   c + (m_from + jjs * ldc) * cs, ldc);
        jjs += min_jj;
      }

      // Remaining row blocks, each against the whole packed B block; in
      // real double precision taller ones for a short depth block. (The
      // first block keeps P: the kernel multiplies it a B sub-panel at a
      // time, where a row tail of 4, 2 or 1 rows may sum in another order
      // than against the whole block, so the rows the first block takes
      // stay those it took.)
      constexpr bool wide_rows = !Pr::is_complex && sizeof(R) == 8;
      const i64 rows_p = wide_rows ? short_depth_rows(p, q, min_l, um) : p;
      for (i64 is = m_from + min_i; is < m_to;) {
        const i64 min_i2 = block_extent(m_to - is, rows_p, um);
        Op::pack_a(t, args, min_l, min_i2, is, ls, pa);
        Op::kernel(t, min_i2, min_j, min_l, alpha, pa, pb,
                   c + (is + js * ldc) * cs, ldc);
        is += min_i2;
      }
      ls += min_l;
    }
    js += block_n;
  }
  return 0;
}

// GEMM: op(A) and op(B) by their transposition codes (0 n, 1 t, 2 r, 3 c).
// Plain or conjugated operands are packed with itcopy / oncopy, transposed
// ones with incopy / otcopy; conjugation is left to the kernel.
template <class Pr, int TransA, int TransB> struct gemm_op {
  using R = typename Pr::real;
  static constexpr i64 cs = Pr::comp;
  static constexpr int letter =
      (TransA >= 2 ? kernel_l : kernel_n) | (TransB >= 2 ? kernel_r : kernel_n);

  static i64 depth(const driver_args* args) { return args->k; }

  static void pack_a(const target_table* t, const driver_args* args, i64 lw,
                     i64 iw, i64 i, i64 l, R* dst) {
    const R* a = static_cast<const R*>(args->a);
    const i64 lda = args->lda;
    if constexpr ((TransA & 1) == 0)
      (t->*Pr::gemm_itcopy)(lw, iw, a + (i + l * lda) * cs, lda, dst);
    else
      (t->*Pr::gemm_incopy)(lw, iw, a + (l + i * lda) * cs, lda, dst);
  }

  static void pack_b(const target_table* t, const driver_args* args, i64 lw,
                     i64 jw, i64 j, i64 l, R* dst) {
    const R* b = static_cast<const R*>(args->b);
    const i64 ldb = args->ldb;
    if constexpr ((TransB & 1) == 0)
      (t->*Pr::gemm_oncopy)(lw, jw, b + (l + j * ldb) * cs, ldb, dst);
    else
      (t->*Pr::gemm_otcopy)(lw, jw, b + (j + l * ldb) * cs, ldb, dst);
  }

  static void kernel(const target_table* t, i64 m, i64 n, i64 k,
                     const R* alpha, const R* pa, const R* pb, R* c, i64 ldc) {
    call_kernel<Pr, letter>(t, m, n, k, alpha, pa, pb, c, ldc);
  }
};

// SYMM and HEMM: the symmetric (Hermitian) operand is built from its stored
// triangle by the positioned copies. Side L: `a` is the m x m symmetric
// matrix, packed as the left operand at (row i, depth l); side R: `b` is the
// n x n symmetric matrix, packed as the right operand at (column j, depth l),
// and `a` the general matrix. The right-side HEMM copies deliver the
// conjugated block, which the kernel that conjugates B turns back.
template <class Pr, int Side, int Uplo, bool Hermitian> struct symm_op {
  using R = typename Pr::real;
  static constexpr i64 cs = Pr::comp;

  static i64 depth(const driver_args* args) {
    return Side == side_l ? args->m : args->n;
  }

  static constexpr auto inner_copy() {
    if constexpr (Hermitian)
      return Uplo == uplo_u ? Pr::hemm_iutcopy : Pr::hemm_iltcopy;
    else
      return Uplo == uplo_u ? Pr::symm_iutcopy : Pr::symm_iltcopy;
  }
  static constexpr auto outer_copy() {
    if constexpr (Hermitian)
      return Uplo == uplo_u ? Pr::hemm_outcopy : Pr::hemm_oltcopy;
    else
      return Uplo == uplo_u ? Pr::symm_outcopy : Pr::symm_oltcopy;
  }

  static void pack_a(const target_table* t, const driver_args* args, i64 lw,
                     i64 iw, i64 i, i64 l, R* dst) {
    const R* a = static_cast<const R*>(args->a);
    const i64 lda = args->lda;
    if constexpr (Side == side_l)
      (t->*inner_copy())(lw, iw, a, lda, i, l, dst);
    else
      (t->*Pr::gemm_itcopy)(lw, iw, a + (i + l * lda) * cs, lda, dst);
  }

  static void pack_b(const target_table* t, const driver_args* args, i64 lw,
                     i64 jw, i64 j, i64 l, R* dst) {
    const R* b = static_cast<const R*>(args->b);
    const i64 ldb = args->ldb;
    if constexpr (Side == side_l)
      (t->*Pr::gemm_oncopy)(lw, jw, b + (l + j * ldb) * cs, ldb, dst);
    else
      (t->*outer_copy())(lw, jw, b, ldb, j, l, dst);
  }

  static void kernel(const target_table* t, i64 m, i64 n, i64 k,
                     const R* alpha, const R* pa, const R* pb, R* c, i64 ldc) {
    constexpr int letter = (Hermitian && Side == side_r) ? kernel_r : kernel_n;
    call_kernel<Pr, letter>(t, m, n, k, alpha, pa, pb, c, ldc);
  }
};

template <class Pr, int TransA, int TransB>
int gemm_driver(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b, std::int64_t) {
  return gemm_loop<Pr, gemm_op<Pr, TransA, TransB>>(args, range_m, range_n,
                                                    pack_a, pack_b);
}

template <class Pr, int Side, int Uplo, bool Hermitian>
int symm_driver(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b, std::int64_t) {
  return gemm_loop<Pr, symm_op<Pr, Side, Uplo, Hermitian>>(
      args, range_m, range_n, pack_a, pack_b);
}

}  // namespace tesmira::level3
