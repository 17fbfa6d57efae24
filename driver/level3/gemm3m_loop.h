// The 3M complex products: every complex block product is made of three
// real products of real panels (the "split" panels: real plus imaginary
// part, real part, imaginary part of each element), in three passes b, r
// and i named after the kind of A-side panel each packs. The B-side copies
// multiply by alpha while they pack; the 3M kernel adds weight_r * T to the
// real parts and weight_i * T to the imaginary parts of a block of C, T
// being the real product of the two panels.
//
// This header holds what the serial and the threaded 3M drivers share: the
// letter record of a variant (what conjugation and transposition change),
// the operation classes of GEMM3M and of SYMM3M/HEMM3M over the 3M fields
// and slots of a complex precision (p3m, runtime/precision.h), and the
// serial loop nest.
//
// An operation class `Op` provides
//   static constexpr variant3m v;                  kinds, alpha sign, weights
//   static i64 depth(const driver_args*);
//   static void pack_a(t, args, kind, depth_len, rows, i, l, dst);
//   static void pack_b(t, args, kind, depth_len, cols, j, l, ar, ai, dst);
#pragma once
#include <cstdint>

#include "driver/level3/block_rules.h"
#include "driver/level3/gemm_loop.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::level3 {

// Panel kinds, in pass order.
enum split_kind : int { kind_b = 0, kind_r = 1, kind_i = 2 };

// What the letters of a variant decide. With u an element of A and
// G = alpha' * v for an element v of B, the panels of kinds x (A side) and
// y (B side) give the real sums T_xy; each class of conjugation pairs the
// kinds and weighs the three sums so that they add alpha * op(A) * op(B):
//   neither conjugated  T_bb (0, 1)  T_rr (1, -1)  T_ii (-1, -1)
//   only A              T_bb (1, 0)  T_ri (-1, 1)  T_ir (-1, -1)
//   only B (conj alpha) T_bb (1, 0)  T_ri (-1, -1) T_ir (-1, 1)
//   both (conj alpha)   T_bb (0, -1) T_rr (1, 1)   T_ii (-1, 1)
struct variant3m {
  int b_kind[3];        // B-side kind of pass b, r, i
  bool conj_alpha;      // the B-side copies receive (alpha_r, -alpha_i)
  int weight[3][2];     // (w_r, w_i) of pass b, r, i
};

constexpr variant3m make_variant3m(int trans_a, int trans_b) {
  const bool ca = trans_a >= 2, cb = trans_b >= 2;
  variant3m v{};
  v.b_kind[0] = kind_b;
  v.b_kind[1] = ca != cb ? kind_i : kind_r;
  v.b_kind[2] = ca != cb ? kind_r : kind_i;
  v.conj_alpha = cb;
  const int w[4][3][2] = {{{0, 1}, {1, -1}, {-1, -1}},   // neither
                          {{1, 0}, {-1, 1}, {-1, -1}},   // only A
                          {{1, 0}, {-1, -1}, {-1, 1}},   // only B
                          {{0, -1}, {1, 1}, {-1, 1}}};   // both
  const int cls = (ca ? 1 : 0) | (cb ? 2 : 0);
  for (int p = 0; p < 3; ++p)
    for (int e = 0; e < 2; ++e) v.weight[p][e] = w[cls][p][e];
  return v;
}

template <class P3, class Op>
inline void call_kernel3m(const target_table* t, int pass, i64 m, i64 n, i64 k,
                          const typename P3::real* pa,
                          const typename P3::real* pb, typename P3::real* c,
                          i64 ldc) {
  using R = typename P3::real;
  (t->*P3::kernel)(m, n, k, R(Op::v.weight[pass][0]), R(Op::v.weight[pass][1]),
                   pa, pb, c, ldc);
}

// GEMM3M: A packed by the it copies (n, r) or in copies (t, c), B by the on
// copies (n, r) or ot copies (t, c), as the letters' transposition says.
template <class P3, int TransA, int TransB> struct gemm3m_op {
  using R = typename P3::real;
  static constexpr variant3m v = make_variant3m(TransA, TransB);

  static i64 depth(const driver_args* args) { return args->k; }

  static void pack_a(const target_table* t, const driver_args* args, int kind,
                     i64 lw, i64 iw, i64 i, i64 l, R* dst) {
    const R* a = static_cast<const R*>(args->a);
    const i64 lda = args->lda;
    if constexpr ((TransA & 1) == 0)
      (t->*P3::itcopy[kind])(lw, iw, a + (i + l * lda) * 2, lda, dst);
    else
      (t->*P3::incopy[kind])(lw, iw, a + (l + i * lda) * 2, lda, dst);
  }

  static void pack_b(const target_table* t, const driver_args* args, int kind,
                     i64 lw, i64 jw, i64 j, i64 l, R ar, R ai, R* dst) {
    const R* b = static_cast<const R*>(args->b);
    const i64 ldb = args->ldb;
    if constexpr ((TransB & 1) == 0)
      (t->*P3::oncopy[kind])(lw, jw, b + (l + j * ldb) * 2, ldb, ar, ai, dst);
    else
      (t->*P3::otcopy[kind])(lw, jw, b + (j + l * ldb) * 2, ldb, ar, ai, dst);
  }
};

// SYMM3M and HEMM3M: the symmetric (Hermitian) matrix is packed by the
// positioned 3M copies from its stored triangle, which deliver the full
// matrix (the Hermitian ones conjugate the mirrored triangle and take the
// diagonal as real). Side L: `a` is the m x m matrix, the inner operand at
// (row i, depth l), `b` the general m x n matrix; side R: `b` is the n x n
// matrix, the outer operand at (depth l, column j), `a` the general matrix.
// Both sides have the weights and alpha of the plain product.
template <class P3, int Side, int Uplo, bool Hermitian> struct symm3m_op {
  using R = typename P3::real;
  static constexpr variant3m v = make_variant3m(0, 0);

  static i64 depth(const driver_args* args) {
    return Side == side_l ? args->m : args->n;
  }

  static constexpr const auto& inner() {
    if constexpr (Hermitian)
      return Uplo == uplo_u ? P3::hemm_iu : P3::hemm_il;
    else
      return Uplo == uplo_u ? P3::symm_iu : P3::symm_il;
  }
  static constexpr const auto& outer() {
    if constexpr (Hermitian)
      return Uplo == uplo_u ? P3::hemm_ou : P3::hemm_ol;
    else
      return Uplo == uplo_u ? P3::symm_ou : P3::symm_ol;
  }

  static void pack_a(const target_table* t, const driver_args* args, int kind,
                     i64 lw, i64 iw, i64 i, i64 l, R* dst) {
    const R* a = static_cast<const R*>(args->a);
    const i64 lda = args->lda;
    if constexpr (Side == side_l)
      (t->*inner()[kind])(lw, iw, a, lda, i, l, dst);
    else
      (t->*P3::itcopy[kind])(lw, iw, a + (i + l * lda) * 2, lda, dst);
  }

  static void pack_b(const target_table* t, const driver_args* args, int kind,
                     i64 lw, i64 jw, i64 j, i64 l, R ar, R ai, R* dst) {
    const R* b = static_cast<const R*>(args->b);
    const i64 ldb = args->ldb;
    if constexpr (Side == side_l)
      (t->*P3::oncopy[kind])(lw, jw, b + (l + j * ldb) * 2, ldb, ar, ai, dst);
    else
      (t->*outer()[kind])(lw, jw, b, ldb, j, l, ar, ai, dst);
  }
};

// The alpha pair the B-side copies of a variant receive: the imaginary part
// negated (its sign bit flipped, so 0 becomes -0) when op(B) is conjugated.
template <class Op, class R> inline void alpha3m(const R* alpha, R& ar, R& ai) {
  ar = alpha[0];
  ai = Op::v.conj_alpha ? -alpha[1] : alpha[1];
}

// The serial loop nest. Beta first on the ranged block (not for exactly
// (1, 0)); nothing more for depth 0, a null or zero alpha or no columns.
// Then column blocks of the 3M block_n, depth blocks by the halving rule on
// the 3M block_k, and in each three passes: the first row block packed,
// B packed in sub-panels of 3 x unroll_n columns each multiplied at once,
// then the other row blocks against the whole packed B block.
template <class P3, class Op>
int gemm3m_loop(driver_args* args, index_range* range_m, index_range* range_n,
                void* pack_a, void* pack_b) {
  using R = typename P3::real;
  const target_table* t = current_table();
  const auto [m_from, m_to, n_from, n_to] = own_part_scaled<P3>(t, args, range_m, range_n);

  R* c = static_cast<R*>(args->c);
  const i64 ldc = args->ldc;
  const R* alpha = static_cast<const R*>(args->alpha);

  const i64 k = Op::depth(args);
  if (k == 0 || alpha == nullptr || scalar_is_zero<P3>(alpha)) return 0;
  if (n_from >= n_to || m_from >= m_to) return 0;
  R ar, ai;
  alpha3m<Op>(alpha, ar, ai);

  R* pa = static_cast<R*>(pack_a);
  R* pb = static_cast<R*>(pack_b);
  for (i64 js = n_from; js < n_to;) {
    const i64 block_n = t->*P3::block_n;
    const i64 min_j = block_n < n_to - js ? block_n : n_to - js;
    for (i64 ls = 0; ls < k;) {
      const i64 min_l = depth_block(k - ls, t->*P3::block_k);
      for (int pass = 0; pass < 3; ++pass) {
        const i64 um = t->*P3::unroll_m, un3 = 3 * (t->*P3::unroll_n);
        const i64 min_i = block_extent(m_to - m_from, t->*P3::block_m, um);
        Op::pack_a(t, args, pass, min_l, min_i, m_from, ls, pa);
        for (i64 jjs = js; jjs < js + min_j;) {
          const i64 min_jj = js + min_j - jjs < un3 ? js + min_j - jjs : un3;
          R* dst = pb + (jjs - js) * min_l;
          Op::pack_b(t, args, Op::v.b_kind[pass], min_l, min_jj, jjs, ls, ar, ai, dst);
          call_kernel3m<P3, Op>(t, pass, min_i, min_jj, min_l, pa, dst,
                                c + (m_from + jjs * ldc) * 2, ldc);
          jjs += min_jj;
        }
        for (i64 is = m_from + min_i; is < m_to;) {
          const i64 min_i2 = block_extent(m_to - is, t->*P3::block_m, um);
          Op::pack_a(t, args, pass, min_l, min_i2, is, ls, pa);
          call_kernel3m<P3, Op>(t, pass, min_i2, min_j, min_l, pa, pb,
                                c + (is + js * ldc) * 2, ldc);
          is += min_i2;
        }
      }
      ls += min_l;
    }
    js += min_j;
  }
  return 0;
}

}  // namespace tesmira::level3
