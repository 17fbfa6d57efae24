// Line families of Level-2 kernels: K(slot, family, scalar type, kernel)
// lines over a slot prefix p, scalar type T and a vector backend V
// (kernel/shared/simd/), composed by the kernel sets (kernel/<SET>/kernels.h).
#pragma once

// The real rank-1 update through the copy and axpy slots of the current
// table (kernel/shared/ger.h).
#define LINES_GER(K, p, T)                                               \
  K(p##ger_k, ger, T,                                                    \
    ger<T, &::tesmira::target_table::p##copy_k,                          \
        &::tesmira::target_table::p##axpy_k>)

// Complex gemv in its eight forms (kernel/shared/cgemv_4.h): row blocks of
// NB, four-column helpers; F: the scalar steps fused (LINES_CPLX_GEMV: not).
#define LINES_CPLX_GEMV_F(K, p, T, V, NB, F)                             \
  K(p##gemv_n, cgemv, T, cgemv::gemv_n<V, NB, false, false, F>)          \
  K(p##gemv_t, cgemv, T, cgemv::gemv_t<V, NB, false, false, F>)          \
  K(p##gemv_r, cgemv, T, cgemv::gemv_n<V, NB, true, false, F>)           \
  K(p##gemv_c, cgemv, T, cgemv::gemv_t<V, NB, true, false, F>)           \
  K(p##gemv_o, cgemv, T, cgemv::gemv_n<V, NB, true, true, F>)            \
  K(p##gemv_u, cgemv, T, cgemv::gemv_t<V, NB, true, true, F>)            \
  K(p##gemv_s, cgemv, T, cgemv::gemv_n<V, NB, false, true, F>)           \
  K(p##gemv_d, cgemv, T, cgemv::gemv_t<V, NB, false, true, F>)
#define LINES_CPLX_GEMV(K, p, T, V, NB) LINES_CPLX_GEMV_F(K, p, T, V, NB, false)

// A blocked complex symmetric or Hermitian product (kernel/shared/csymv.h)
// through the copy and gemv slots of the current table in blocks of 8 (_W:
// of W): matrix kind, off-diagonal slots beside and mirrored as named.
#define LINES_CPLX_SYMV_BLOCKED(K, p, T, slot, upper, mat, beside, mirror) \
  LINES_CPLX_SYMV_BLOCKED_W(K, p, T, slot, upper, mat, beside, mirror, 8)
#define LINES_CPLX_SYMV_BLOCKED_W(K, p, T, slot, upper, mat, beside, mirror, W) \
  K(p##slot, csymv, T,                                                   \
    csymv::blocked<T, upper, csymv::kind::mat, &::tesmira::target_table::p##copy_k, \
                   &::tesmira::target_table::p##beside,                  \
                   &::tesmira::target_table::p##mirror,                  \
                   &::tesmira::target_table::p##gemv_n, W>)

// The four complex rank-1 updates through the copy and axpy slots; F: the
// column scalar's products fused (LINES_CPLX_GERS: not).
#define LINES_CPLX_GER(K, p, T, form, axpy, conj_y, F)                   \
  K(p##ger##form##_k, cger, T,                                           \
    cger<T, &::tesmira::target_table::p##copy_k,                         \
         &::tesmira::target_table::p##axpy, conj_y, F>)
#define LINES_CPLX_GERS_F(K, p, T, F)                                    \
  LINES_CPLX_GER(K, p, T, u, axpy_k, false, F)                           \
  LINES_CPLX_GER(K, p, T, c, axpy_k, true, F)                            \
  LINES_CPLX_GER(K, p, T, v, axpyc_k, false, F)                          \
  LINES_CPLX_GER(K, p, T, d, axpyc_k, true, F)
#define LINES_CPLX_GERS(K, p, T) LINES_CPLX_GERS_F(K, p, T, false)

// Complex Level 2 of both precisions over the gemv templates at backend V
// with row blocks of NB. Single: all six symmetric and Hermitian kernels
// blocked. Double: the symmetric and Hermitian U/L kernels scale x by alpha
// once and take columns in pairs, V and M (the conjugated Hermitian) are
// blocked. The rank-1 updates through the copy and axpy slots.
#define LINES_CPLX_LEVEL2_C(K, V, NB) LINES_CPLX_LEVEL2_C_F(K, V, NB, false)
// F: the scalar steps of gemv and the rank-1 updates' column scalars fused.
#define LINES_CPLX_LEVEL2_C_F(K, V, NB, F)                                          \
  LINES_CPLX_GEMV_F(K, c, float, V, NB, F) LINES_CPLX_SYMV_GER_C(K, F)
#define LINES_CPLX_LEVEL2_Z(K, V, NB)                                               \
  LINES_CPLX_GEMV(K, z, double, V, NB) LINES_CPLX_SYMV_GER_Z(K)
// The symmetric, Hermitian and rank-1 kernels alone, beside a set's own
// gemv kernels.
#define LINES_CPLX_SYMV_GER_C(K, F) LINES_CPLX_SYMV_GER_C_W(K, F, 8)
// ... in blocks of W columns.
#define LINES_CPLX_SYMV_GER_C_W(K, F, W)                                            \
  LINES_CPLX_SYMV_BLOCKED_W(K, c, float, symv_U, true, sym, gemv_t, gemv_n, W)      \
  LINES_CPLX_SYMV_BLOCKED_W(K, c, float, symv_L, false, sym, gemv_t, gemv_n, W)     \
  LINES_CPLX_SYMV_BLOCKED_W(K, c, float, hemv_U, true, herm, gemv_c, gemv_n, W)     \
  LINES_CPLX_SYMV_BLOCKED_W(K, c, float, hemv_L, false, herm, gemv_c, gemv_n, W)    \
  LINES_CPLX_SYMV_BLOCKED_W(K, c, float, hemv_V, true, herm_rev, gemv_t, gemv_r, W) \
  LINES_CPLX_SYMV_BLOCKED_W(K, c, float, hemv_M, false, herm_rev, gemv_t, gemv_r, W) \
  LINES_CPLX_GERS_F(K, c, float, F)
#define LINES_CPLX_SYMV_GER_Z(K) LINES_CPLX_SYMV_GER_Z_W(K, 8)
// ... the conjugated-storage Hermitian products in blocks of W columns.
#define LINES_CPLX_SYMV_GER_Z_W(K, W) LINES_CPLX_SYMV_SCALED_Z(K) LINES_CPLX_HEMV_REV_GER_Z(K, W)
// The symmetric and Hermitian products over the scaled copy of x, on
// 128-bit vectors.
#define LINES_CPLX_SYMV_SCALED_Z(K)                                                 \
  K(zsymv_U, csymv, double, csymv::scaled<true, false>)                            \
  K(zsymv_L, csymv, double, csymv::scaled<false, false>)                           \
  K(zhemv_U, csymv, double, csymv::scaled<true, true>)                             \
  K(zhemv_L, csymv, double, csymv::scaled<false, true>)
// The conjugated-storage Hermitian products and the rank-1 kernels of
// double complex, the former in blocks of W columns.
#define LINES_CPLX_HEMV_REV_GER_Z(K, W)                                               \
  LINES_CPLX_SYMV_BLOCKED_W(K, z, double, hemv_V, true, herm_rev, gemv_t, gemv_r, W)  \
  LINES_CPLX_SYMV_BLOCKED_W(K, z, double, hemv_M, false, herm_rev, gemv_t, gemv_r, W) \
  LINES_CPLX_GERS(K, z, double)
