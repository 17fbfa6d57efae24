// A test-only target table whose Level-1 and symv/hemv slots of one
// precision hold plain reference kernels (copy, dot, dotu, dotc, axpy,
// axpyc, scal and the symmetric and Hermitian product slots with their
// `offset` contract). Installed through `kolvane` with ref3::scoped_table,
// it lets the Level-2 drivers run in precisions whose own kernels are not
// built. Every kernel honours any increment, negative ones counted from
// element 0 at the pointer, as the drivers pass them.
#pragma once
#include <cstdint>

#include "runtime/precision.h"
#include "runtime/slot_families.h"
#include "runtime/target_table.h"
#include "ref_level3_table.h"

namespace tesmira::ref2 {

using i64 = std::int64_t;

template <class Pr> struct ref_l2 {
  using R = typename Pr::real;
  static constexpr i64 cs = Pr::comp;

  static const R* at(const R* p, i64 i, i64 inc) { return p + i * inc * cs; }
  static R* at(R* p, i64 i, i64 inc) { return p + i * inc * cs; }

  // acc += (conj_a ? conj(a) : a) * b
  static void mul_add(R* acc, const R* a, const R* b, bool conj_a) {
    if constexpr (Pr::is_complex) {
      const R ai = conj_a ? -a[1] : a[1];
      acc[0] += a[0] * b[0] - ai * b[1];
      acc[1] += a[0] * b[1] + ai * b[0];
    } else {
      acc[0] += a[0] * b[0];
    }
  }

  static int copy(i64 n, const R* x, i64 incx, R* y, i64 incy) {
    for (i64 i = 0; i < n; ++i)
      for (i64 e = 0; e < cs; ++e) at(y, i, incy)[e] = at(x, i, incx)[e];
    return 0;
  }
  static R dot_real(i64 n, const R* x, i64 incx, const R* y, i64 incy) {
    R s[1] = {R(0)};
    for (i64 i = 0; i < n; ++i) mul_add(s, at(x, i, incx), at(y, i, incy), false);
    return s[0];
  }
  template <bool Conj>
  static cpair<R> dot_cplx(i64 n, const R* x, i64 incx, const R* y, i64 incy) {
    R s[2] = {R(0), R(0)};
    for (i64 i = 0; i < n; ++i) mul_add(s, at(x, i, incx), at(y, i, incy), Conj);
    return {s[0], s[1]};
  }
  // y += alpha * x (Conj: alpha * conj(x)).
  template <bool Conj>
  static void axpy_block(i64 n, const R* alpha, const R* x, i64 incx, R* y,
                         i64 incy) {
    for (i64 i = 0; i < n; ++i) {
      const R* xi = at(x, i, incx);
      R t[2] = {R(0), R(0)};
      if constexpr (Pr::is_complex) {
        const R xc[2] = {xi[0], Conj ? -xi[1] : xi[1]};
        mul_add(t, alpha, xc, false);
      } else {
        mul_add(t, alpha, xi, false);
      }
      R* yi = at(y, i, incy);
      for (i64 e = 0; e < cs; ++e) yi[e] += t[e];
    }
  }
  static void scal_block(i64 n, const R* alpha, R* x, i64 incx, i64 flag) {
    const bool zero = alpha[0] == R(0) && (cs == 1 || alpha[cs - 1] == R(0));
    for (i64 i = 0; i < n; ++i) {
      R* xi = at(x, i, incx);
      if (zero && flag != 1) {
        for (i64 e = 0; e < cs; ++e) xi[e] = R(0);
      } else {
        R t[2] = {R(0), R(0)};
        mul_add(t, alpha, xi, false);
        for (i64 e = 0; e < cs; ++e) xi[e] = t[e];
      }
    }
  }
  static int axpy_real(i64 n, i64, i64, R alpha, R* x, i64 incx, R* y,
                       i64 incy, R*, i64, R*) {
    axpy_block<false>(n, &alpha, x, incx, y, incy);
    return 0;
  }
  template <bool Conj>
  static int axpy_cplx(i64 n, i64, i64, R ar, R ai, R* x, i64 incx, R* y,
                       i64 incy, R*, i64, R*) {
    const R alpha[2] = {ar, ai};
    axpy_block<Conj>(n, alpha, x, incx, y, incy);
    return 0;
  }
  static int scal_real(i64 n, i64, i64, R alpha, R* x, i64 incx, R*, i64, R*,
                       i64 flag, R*) {
    scal_block(n, &alpha, x, incx, flag);
    return 0;
  }
  static int scal_cplx(i64 n, i64, i64, R ar, R ai, R* x, i64 incx, R*, i64,
                       R*, i64 flag, R*) {
    const R alpha[2] = {ar, ai};
    scal_block(n, alpha, x, incx, flag);
    return 0;
  }

  // y += alpha * (the share of `offset` columns of the m x m matrix with
  // one triangle stored): upper the last `offset` columns, lower the
  // first. Hermitian: mirrored elements conjugated and the diagonal's real
  // part; Reverse: every conjugation the other way round.
  template <bool Upper, bool Herm, bool Reverse>
  static void symv_block(i64 m, i64 offset, const R* alpha, const R* a,
                         i64 lda, const R* x, i64 incx, R* y, i64 incy) {
    const i64 from = Upper ? m - offset : 0, to = Upper ? m : offset;
    for (i64 j = from; j < to; ++j) {
      R xa[2] = {R(0), R(0)};  // alpha * x_j
      mul_add(xa, alpha, at(x, j, incx), false);
      R acc[2] = {R(0), R(0)};  // the row sum into y_j
      for (i64 i = 0; i < m; ++i) {
        if (Upper ? i > j : i < j) continue;
        const R* aij = a + (i + j * lda) * cs;
        if (i == j) {
          if (Herm) {
            const R d[2] = {aij[0], R(0)};
            mul_add(acc, d, at(x, j, incx), false);
          } else {
            mul_add(acc, aij, at(x, j, incx), false);
          }
          continue;
        }
        // y_i += A(i, j) x_j (reversed: conj), y_j += mirror * x_i.
        R t[2] = {R(0), R(0)};
        mul_add(t, aij, xa, Herm && Reverse);
        for (i64 e = 0; e < cs; ++e) at(y, i, incy)[e] += t[e];
        mul_add(acc, aij, at(x, i, incx), Herm && !Reverse);
      }
      R t[2] = {R(0), R(0)};
      mul_add(t, alpha, acc, false);
      for (i64 e = 0; e < cs; ++e) at(y, j, incy)[e] += t[e];
    }
  }
  template <bool Upper, bool Herm, bool Reverse>
  static int symv_real(i64 m, i64 offset, R alpha, const R* a, i64 lda,
                       const R* x, i64 incx, R* y, i64 incy, R*) {
    symv_block<Upper, false, false>(m, offset, &alpha, a, lda, x, incx, y, incy);
    return 0;
  }
  template <bool Upper, bool Herm, bool Reverse>
  static int symv_cplx(i64 m, i64 offset, R ar, R ai, const R* a, i64 lda,
                       const R* x, i64 incx, R* y, i64 incy, R*) {
    const R alpha[2] = {ar, ai};
    symv_block<Upper, Herm, Reverse>(m, offset, alpha, a, lda, x, incx, y, incy);
    return 0;
  }
};

// Fills the Level-1 and symv/hemv slots of precision Pr in t.
template <class Pr> void use_reference_l2(target_table& t);

template <> inline void use_reference_l2<prec_s>(target_table& t) {
  using K = ref_l2<prec_s>;
  t.scopy_k = &K::copy;
  t.sdot_k = &K::dot_real;
  t.saxpy_k = &K::axpy_real;
  t.sscal_k = &K::scal_real;
  t.ssymv_U = &K::symv_real<true, false, false>;
  t.ssymv_L = &K::symv_real<false, false, false>;
}
template <> inline void use_reference_l2<prec_d>(target_table& t) {
  using K = ref_l2<prec_d>;
  t.dcopy_k = &K::copy;
  t.ddot_k = &K::dot_real;
  t.daxpy_k = &K::axpy_real;
  t.dscal_k = &K::scal_real;
  t.dsymv_U = &K::symv_real<true, false, false>;
  t.dsymv_L = &K::symv_real<false, false, false>;
}
#define TT_REF2_COMPLEX(p, Pr)                                       \
  template <> inline void use_reference_l2<Pr>(target_table& t) {   \
    using K = ref_l2<Pr>;                                            \
    t.p##copy_k = &K::copy;                                          \
    t.p##dotu_k = &K::dot_cplx<false>;                               \
    t.p##dotc_k = &K::dot_cplx<true>;                                \
    t.p##axpy_k = &K::axpy_cplx<false>;                              \
    t.p##axpyc_k = &K::axpy_cplx<true>;                              \
    t.p##scal_k = &K::scal_cplx;                                     \
    t.p##symv_U = &K::symv_cplx<true, false, false>;                 \
    t.p##symv_L = &K::symv_cplx<false, false, false>;                \
    t.p##hemv_U = &K::symv_cplx<true, true, false>;                  \
    t.p##hemv_L = &K::symv_cplx<false, true, false>;                 \
    t.p##hemv_V = &K::symv_cplx<true, true, true>;                   \
    t.p##hemv_M = &K::symv_cplx<false, true, true>;                  \
  }
TT_REF2_COMPLEX(c, prec_c)
TT_REF2_COMPLEX(z, prec_z)
#undef TT_REF2_COMPLEX

}  // namespace tesmira::ref2
