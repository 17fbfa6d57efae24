// Argument lists of the kernel slot families. Every slot of the per-target
// table has the type of exactly one family; one family serves every target.
// For each family `f` there are three macros over the scalar type T (the
// real type of the precision; complex data is T* to interleaved pairs):
//   TF_f_RET(T)      the result type
//   TF_f_PARAMS(T)   the parenthesised parameter list
//   TF_f_ARGS        the parenthesised argument names, to forward a call
// and `tf_f<T>` is the function type. Places that a family does not use are
// kept (callers pass 0 or null) so related families share one list.
#pragma once
#include <cstdint>

namespace tesmira {

using blasint64 = std::int64_t;

// A complex scalar result: real part first. Two floats travel in one SSE
// register, two doubles in two, as the C complex types do.
template <class T> struct cpair {
  // The real part has to stay first and the pair must stay two plain members: a third member or a
  // non-trivial copy would change the registers the result comes back in, and callers and kernels
  // would no longer agree.
  T re;
  T im;
};

}  // namespace tesmira

// The leading `::` lets the lists expand inside any namespace, since macros ignore the namespace
// they are defined in. It stays defined after this header because the PARAMS macros need it
// wherever they are expanded.
#define TESMIRA_I64 ::std::int64_t

// Level 1 ------------------------------------------------------------------
#define TF_reduce_RET(T) T
// Expands with its own parentheses, so a result type or a function name can stand directly before
// it: `float f TF_reduce_PARAMS(float)` declares a complete function.
#define TF_reduce_PARAMS(T) (TESMIRA_I64 n, const T* x, TESMIRA_I64 incx)
// These names must match the PARAMS names in spelling and order, because a forwarding function
// finds its arguments by name: `return fn TF_reduce_ARGS;` becomes `return fn (n, x, incx);`.
#define TF_reduce_ARGS (n, x, incx)

// The result is a 64-bit integer whatever T is, so a kernel that yields a position cannot be
// stored where a reduce kernel is expected, although both take the same arguments.
#define TF_ireduce_RET(T) TESMIRA_I64
#define TF_ireduce_PARAMS(T) (TESMIRA_I64 n, const T* x, TESMIRA_I64 incx)
#define TF_ireduce_ARGS (n, x, incx)

#define TF_copy_RET(T) int
// Only x is const; y is the output. There is no scalar and no work buffer, so a kernel of this
// family has to manage without scratch space from its caller.
#define TF_copy_PARAMS(T) \
  (TESMIRA_I64 n, const T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy)
#define TF_copy_ARGS (n, x, incx, y, incy)

#define TF_dot_RET(T) T
#define TF_dot_PARAMS(T) \
  (TESMIRA_I64 n, const T* x, TESMIRA_I64 incx, const T* y, TESMIRA_I64 incy)
#define TF_dot_ARGS (n, x, incx, y, incy)

// The result is double even when T is float, so a sum over float vectors can be returned without
// being rounded back to float. T still sets the element type of x and y.
#define TF_dsdot_RET(T) double
#define TF_dsdot_PARAMS(T) TF_dot_PARAMS(T)
#define TF_dsdot_ARGS TF_dot_ARGS

// The pair comes back by value instead of through an output pointer. Its type is fully qualified
// because the macro may be expanded outside the tesmira namespace.
#define TF_cdot_RET(T) ::tesmira::cpair<T>
#define TF_cdot_PARAMS(T) TF_dot_PARAMS(T)
#define TF_cdot_ARGS TF_dot_ARGS

#define TF_rot_RET(T) int
// Both vectors are written, so neither is const. c and s are single T values even when the data is
// complex, which leaves no place for a complex sine.
#define TF_rot_PARAMS(T)                                                   \
  (TESMIRA_I64 n, T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, T c, T s)
#define TF_rot_ARGS (n, x, incx, y, incy, c, s)

// axpy, scal, swap: the legacy form of the thread server
// (m, n, k, alpha, a, lda, b, ldb, c, ldc, buffer).
#define TF_l1_RET(T) int
// The places line up with the legacy form one by one: x and incx stand for a and lda, y and incy
// for b and ldb, dummy3 for c and flag for ldc. Removing a dummy would shift the arguments after
// it when the thread server makes the call. x is not const because swap writes both vectors.
#define TF_l1_PARAMS(T)                                                      \
  (TESMIRA_I64 n, TESMIRA_I64 dummy1, TESMIRA_I64 dummy2, T alpha, T* x,     \
   TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, T* dummy3, TESMIRA_I64 flag,    \
   T* buffer)
#define TF_l1_ARGS \
  (n, dummy1, dummy2, alpha, x, incx, y, incy, dummy3, flag, buffer)

#define TF_cl1_RET(T) int
// Splitting alpha into two values makes twelve arguments instead of eleven, so a complex routine
// must not be called through the real list: everything from x on would be one place off.
#define TF_cl1_PARAMS(T)                                                      \
  (TESMIRA_I64 n, TESMIRA_I64 dummy1, TESMIRA_I64 dummy2, T alpha_r,          \
   T alpha_i, T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, T* dummy3,      \
   TESMIRA_I64 flag, T* buffer)
#define TF_cl1_ARGS \
  (n, dummy1, dummy2, alpha_r, alpha_i, x, incx, y, incy, dummy3, flag, buffer)

#define TF_axpby_RET(T) int
// Unlike the l1 list, this one has no dummies and no buffer, and each scalar stands just before
// the vector it belongs to. It therefore does not fit the legacy call form.
#define TF_axpby_PARAMS(T)                                              \
  (TESMIRA_I64 n, T alpha, const T* x, TESMIRA_I64 incx, T beta, T* y, \
   TESMIRA_I64 incy)
#define TF_axpby_ARGS (n, alpha, x, incx, beta, y, incy)

#define TF_caxpby_RET(T) int
// Four scalars of the same type follow one another in the call apart from x and incx, so the real
// part must come first in both pairs; the compiler cannot notice a swap.
#define TF_caxpby_PARAMS(T)                                       \
  (TESMIRA_I64 n, T alpha_r, T alpha_i, const T* x, TESMIRA_I64 incx, \
   T beta_r, T beta_i, T* y, TESMIRA_I64 incy)
#define TF_caxpby_ARGS (n, alpha_r, alpha_i, x, incx, beta_r, beta_i, y, incy)

// Level 2 ------------------------------------------------------------------
#define TF_gemv_RET(T) int
// This also has the shape of the legacy form: dummy fills the place of k, a and lda keep theirs, x
// takes b, and y with incy takes c and ldc.
#define TF_gemv_PARAMS(T)                                                \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 dummy, T alpha, const T* a, \
   TESMIRA_I64 lda, const T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, \
   T* buffer)
#define TF_gemv_ARGS (m, n, dummy, alpha, a, lda, x, incx, y, incy, buffer)

#define TF_cgemv_RET(T) int
// The same order as gemv with alpha as two values; the increments and lda stay single 64-bit
// integers.
#define TF_cgemv_PARAMS(T)                                                   \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 dummy, T alpha_r, T alpha_i,    \
   const T* a, TESMIRA_I64 lda, const T* x, TESMIRA_I64 incx, T* y,          \
   TESMIRA_I64 incy, T* buffer)
#define TF_cgemv_ARGS \
  (m, n, dummy, alpha_r, alpha_i, a, lda, x, incx, y, incy, buffer)

#define TF_ger_RET(T) int
// The matrix is the output here, so it moves to the c and ldc places and the two vectors come
// first. The resulting function type is identical to that of gemv, so the compiler accepts a gemv
// kernel in a ger slot; only the order of the names tells them apart.
#define TF_ger_PARAMS(T)                                                 \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 dummy, T alpha, const T* x, \
   TESMIRA_I64 incx, const T* y, TESMIRA_I64 incy, T* a, TESMIRA_I64 lda, \
   T* buffer)
#define TF_ger_ARGS (m, n, dummy, alpha, x, incx, y, incy, a, lda, buffer)

#define TF_cger_RET(T) int
// Has the same function type as cgemv, for the same reason that ger matches gemv, so a mix-up
// between the two compiles without a warning.
#define TF_cger_PARAMS(T)                                                 \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 dummy, T alpha_r, T alpha_i, \
   const T* x, TESMIRA_I64 incx, const T* y, TESMIRA_I64 incy, T* a,      \
   TESMIRA_I64 lda, T* buffer)
#define TF_cger_ARGS \
  (m, n, dummy, alpha_r, alpha_i, x, incx, y, incy, a, lda, buffer)

#define TF_symv_RET(T) int
// Two integers, not three, stand before alpha, so this list does not match the legacy form. Both
// extents are 64-bit, and exchanging m and offset would go unnoticed by the compiler.
#define TF_symv_PARAMS(T)                                                   \
  (TESMIRA_I64 m, TESMIRA_I64 offset, T alpha, const T* a, TESMIRA_I64 lda, \
   const T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy, T* buffer)
#define TF_symv_ARGS (m, offset, alpha, a, lda, x, incx, y, incy, buffer)

#define TF_csymv_RET(T) int
#define TF_csymv_PARAMS(T)                                                   \
  (TESMIRA_I64 m, TESMIRA_I64 offset, T alpha_r, T alpha_i, const T* a,      \
   TESMIRA_I64 lda, const T* x, TESMIRA_I64 incx, T* y, TESMIRA_I64 incy,    \
   T* buffer)
#define TF_csymv_ARGS \
  (m, offset, alpha_r, alpha_i, a, lda, x, incx, y, incy, buffer)

// GEMM ---------------------------------------------------------------------
#define TF_gemm_kernel_RET(T) int
// There is no beta in this list; scaling C is the work of the beta family, which has to be called
// separately. The packed blocks are const, so one packed block can be used for many kernel calls.
#define TF_gemm_kernel_PARAMS(T)                                        \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, T alpha, const T* pa,   \
   const T* pb, T* c, TESMIRA_I64 ldc)
#define TF_gemm_kernel_ARGS (m, n, k, alpha, pa, pb, c, ldc)

#define TF_cgemm_kernel_RET(T) int
// The list has no conjugation flag. Whether A or B is conjugated is decided by which kernel is
// called, which is why a complex precision has the n, l, r and b slots.
#define TF_cgemm_kernel_PARAMS(T)                                            \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, T alpha_r, T alpha_i,        \
   const T* pa, const T* pb, T* c, TESMIRA_I64 ldc)
#define TF_cgemm_kernel_ARGS (m, n, k, alpha_r, alpha_i, pa, pb, c, ldc)

#define TF_beta_RET(T) int
// These are the first ten places of the legacy form without its buffer. Only m, n, beta, c and ldc
// carry meaning; the five dummies keep c and ldc in places nine and ten.
#define TF_beta_PARAMS(T)                                                 \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 dummy1, T beta, T* dummy2,   \
   TESMIRA_I64 dummy3, T* dummy4, TESMIRA_I64 dummy5, T* c, TESMIRA_I64 ldc)
#define TF_beta_ARGS \
  (m, n, dummy1, beta, dummy2, dummy3, dummy4, dummy5, c, ldc)

#define TF_cbeta_RET(T) int
// With beta split in two, c and ldc move to places ten and eleven, so the real and complex beta
// slots need different call code.
#define TF_cbeta_PARAMS(T)                                                  \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 dummy1, T beta_r, T beta_i,    \
   T* dummy2, TESMIRA_I64 dummy3, T* dummy4, TESMIRA_I64 dummy5, T* c,      \
   TESMIRA_I64 ldc)
#define TF_cbeta_ARGS \
  (m, n, dummy1, beta_r, beta_i, dummy2, dummy3, dummy4, dummy5, c, ldc)

// GEMM packing copies, 3M inner copies and neg_tcopy.
#define TF_gcopy_RET(T) int
// No buffer size is passed, so the caller must provide room for the whole packed block. A 4 by 3
// block of complex elements, packed with both parts, takes 24 values of T, not 12.
#define TF_gcopy_PARAMS(T) \
  (TESMIRA_I64 k_extent, TESMIRA_I64 width, const T* a, TESMIRA_I64 lda, T* buffer)
#define TF_gcopy_ARGS (k_extent, width, a, lda, buffer)

#define TF_gcopy3m_RET(T) int
// Adds alpha before the buffer, so a copy of this family can apply the factor while it packs. The
// buffer stays last, as in gcopy.
#define TF_gcopy3m_PARAMS(T)                                              \
  (TESMIRA_I64 k_extent, TESMIRA_I64 width, const T* a, TESMIRA_I64 lda,  \
   T alpha_r, T alpha_i, T* buffer)
#define TF_gcopy3m_ARGS (k_extent, width, a, lda, alpha_r, alpha_i, buffer)

#define TF_permit_RET(T) int
// The list has no data pointers, so the answer can depend only on the transpose codes, the sizes
// and the scalars. The transpose codes are plain int, unlike the 64-bit extents.
#define TF_permit_PARAMS(T)                                                 \
  (int transa, int transb, TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k,     \
   T alpha, T beta)
#define TF_permit_ARGS (transa, transb, m, n, k, alpha, beta)

#define TF_cpermit_RET(T) int
#define TF_cpermit_PARAMS(T)                                                \
  (int transa, int transb, TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k,     \
   T alpha_r, T alpha_i, T beta_r, T beta_i)
#define TF_cpermit_ARGS \
  (transa, transb, m, n, k, alpha_r, alpha_i, beta_r, beta_i)

#define TF_small_RET(T) int
// The operands are passed with their leading dimensions and without a packing buffer. alpha
// follows a and lda, and beta follows b and ldb, which differs from the order in gemm_kernel.
#define TF_small_PARAMS(T)                                                  \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, const T* a, TESMIRA_I64 lda, \
   T alpha, const T* b, TESMIRA_I64 ldb, T beta, T* c, TESMIRA_I64 ldc)
#define TF_small_ARGS (m, n, k, a, lda, alpha, b, ldb, beta, c, ldc)

#define TF_csmall_RET(T) int
#define TF_csmall_PARAMS(T)                                                 \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, const T* a, TESMIRA_I64 lda, \
   T alpha_r, T alpha_i, const T* b, TESMIRA_I64 ldb, T beta_r, T beta_i,    \
   T* c, TESMIRA_I64 ldc)
#define TF_csmall_ARGS \
  (m, n, k, a, lda, alpha_r, alpha_i, b, ldb, beta_r, beta_i, c, ldc)

#define TF_small_b0_RET(T) int
// Without a beta argument, a caller cannot ask this family to scale the old contents of C; a call
// that needs a general beta has to use the small family.
#define TF_small_b0_PARAMS(T)                                               \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, const T* a, TESMIRA_I64 lda, \
   T alpha, const T* b, TESMIRA_I64 ldb, T* c, TESMIRA_I64 ldc)
#define TF_small_b0_ARGS (m, n, k, a, lda, alpha, b, ldb, c, ldc)

#define TF_csmall_b0_RET(T) int
// Only beta_r and beta_i are gone compared with csmall, so c and ldc stand two places earlier and
// the two types cannot be exchanged.
#define TF_csmall_b0_PARAMS(T)                                              \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, const T* a, TESMIRA_I64 lda, \
   T alpha_r, T alpha_i, const T* b, TESMIRA_I64 ldb, T* c, TESMIRA_I64 ldc)
#define TF_csmall_b0_ARGS \
  (m, n, k, a, lda, alpha_r, alpha_i, b, ldb, c, ldc)

// Triangular ---------------------------------------------------------------
// TRSM and TRMM kernels (TRSM kernels write back into the packed panel).
#define TF_tri_kernel_RET(T) int
// Neither packed block is const, in contrast to gemm_kernel: a TRSM kernel changes a packed panel,
// so a caller must not assume that the panel still holds what the copy put there. diag_offset
// comes last, after the arguments shared with gemm_kernel.
#define TF_tri_kernel_PARAMS(T)                                           \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, T alpha, T* pa, T* pb,    \
   T* c, TESMIRA_I64 ldc, TESMIRA_I64 diag_offset)
#define TF_tri_kernel_ARGS (m, n, k, alpha, pa, pb, c, ldc, diag_offset)

#define TF_ctri_kernel_RET(T) int
#define TF_ctri_kernel_PARAMS(T)                                               \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, T alpha_r, T alpha_i, T* pa,   \
   T* pb, T* c, TESMIRA_I64 ldc, TESMIRA_I64 diag_offset)
#define TF_ctri_kernel_ARGS \
  (m, n, k, alpha_r, alpha_i, pa, pb, c, ldc, diag_offset)

#define TF_trsm_copy_RET(T) int
// One signed offset is enough to place the diagonal relative to the block, where the positioned
// copies below take two coordinates.
#define TF_trsm_copy_PARAMS(T)                                            \
  (TESMIRA_I64 k_extent, TESMIRA_I64 width, const T* a, TESMIRA_I64 lda,  \
   TESMIRA_I64 diag_offset, T* buffer)
#define TF_trsm_copy_ARGS (k_extent, width, a, lda, diag_offset, buffer)

// Positioned copies: TRMM copies (pos_k, pos_w), SYMM/HEMM and 3M symmetric
// inner copies (pos_w, pos_k). The two positions keep their callers' order.
#define TF_pcopy_RET(T) int
// Both positions have the same type, so the wrong order still compiles. If a TRMM caller's (pos_k,
// pos_w) = (8, 0) went to a SYMM copy, it would be read as pos_w = 8 and pos_k = 0, which is
// another part of the matrix.
#define TF_pcopy_PARAMS(T)                                                \
  (TESMIRA_I64 k_extent, TESMIRA_I64 width, const T* a, TESMIRA_I64 lda,  \
   TESMIRA_I64 pos_1, TESMIRA_I64 pos_2, T* buffer)
#define TF_pcopy_ARGS (k_extent, width, a, lda, pos_1, pos_2, buffer)

#define TF_pcopy3m_RET(T) int
// The order is fixed here, pos_w before pos_k, so the names can say so. alpha follows the
// positions, as it follows lda in gcopy3m.
#define TF_pcopy3m_PARAMS(T)                                              \
  (TESMIRA_I64 k_extent, TESMIRA_I64 width, const T* a, TESMIRA_I64 lda,  \
   TESMIRA_I64 pos_w, TESMIRA_I64 pos_k, T alpha_r, T alpha_i, T* buffer)
#define TF_pcopy3m_ARGS \
  (k_extent, width, a, lda, pos_w, pos_k, alpha_r, alpha_i, buffer)

#define TF_laswp_RET(T) int
// The pivots are 32-bit int although the extents are 64-bit. Pivots kept as 64-bit integers have
// to be converted first, not cast, or the kernel would read each one as two entries.
#define TF_laswp_PARAMS(T)                                                 \
  (TESMIRA_I64 n, TESMIRA_I64 k1, TESMIRA_I64 k2, T* a, TESMIRA_I64 lda,   \
   const int* ipiv, T* buffer)
#define TF_laswp_ARGS (n, k1, k2, a, lda, ipiv, buffer)

// Extensions ---------------------------------------------------------------
#define TF_omatcopy_RET(T) int
// Source and destination have separate leading dimensions, so the result may be laid out
// differently from the input.
#define TF_omatcopy_PARAMS(T)                                              \
  (TESMIRA_I64 rows, TESMIRA_I64 cols, T alpha, const T* a,                \
   TESMIRA_I64 lda, T* b, TESMIRA_I64 ldb)
#define TF_omatcopy_ARGS (rows, cols, alpha, a, lda, b, ldb)

#define TF_comatcopy_RET(T) int
#define TF_comatcopy_PARAMS(T)                                             \
  (TESMIRA_I64 rows, TESMIRA_I64 cols, T alpha_r, T alpha_i, const T* a,   \
   TESMIRA_I64 lda, T* b, TESMIRA_I64 ldb)
#define TF_comatcopy_ARGS (rows, cols, alpha_r, alpha_i, a, lda, b, ldb)

#define TF_imatcopy_RET(T) int
// The matrix is both input and output and there is only one lda, so the result has to fit the same
// leading dimension as the source.
#define TF_imatcopy_PARAMS(T) \
  (TESMIRA_I64 rows, TESMIRA_I64 cols, T alpha, T* a, TESMIRA_I64 lda)
#define TF_imatcopy_ARGS (rows, cols, alpha, a, lda)

#define TF_cimatcopy_RET(T) int
#define TF_cimatcopy_PARAMS(T)                                              \
  (TESMIRA_I64 rows, TESMIRA_I64 cols, T alpha_r, T alpha_i, T* a,          \
   TESMIRA_I64 lda)
#define TF_cimatcopy_ARGS (rows, cols, alpha_r, alpha_i, a, lda)

#define TF_geadd_RET(T) int
// Each scalar stands before its own matrix. Only c is written, so a can be shared with other
// readers.
#define TF_geadd_PARAMS(T)                                                  \
  (TESMIRA_I64 m, TESMIRA_I64 n, T alpha, const T* a, TESMIRA_I64 lda,      \
   T beta, T* c, TESMIRA_I64 ldc)
#define TF_geadd_ARGS (m, n, alpha, a, lda, beta, c, ldc)

#define TF_cgeadd_RET(T) int
#define TF_cgeadd_PARAMS(T)                                                 \
  (TESMIRA_I64 m, TESMIRA_I64 n, T alpha_r, T alpha_i, const T* a,          \
   TESMIRA_I64 lda, T beta_r, T beta_i, T* c, TESMIRA_I64 ldc)
#define TF_cgeadd_ARGS (m, n, alpha_r, alpha_i, a, lda, beta_r, beta_i, c, ldc)

#define TF_init_RET(T) void
// T is not used, so `tf_init<float>` and `tf_init<double>` are the same type, `void()`. The
// generated init_parameter routines have this form.
#define TF_init_PARAMS(T) ()
#define TF_init_ARGS ()

#define TF_direct_RET(T) void
// There is neither alpha nor beta, so this family can be used only for a product that needs no
// scaling; the caller has to check that before the call.
#define TF_direct_PARAMS(T)                                                \
  (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k, const T* a,                \
   TESMIRA_I64 lda, const T* b, TESMIRA_I64 ldb, T* c, TESMIRA_I64 ldc)
#define TF_direct_ARGS (m, n, k, a, lda, b, ldb, c, ldc)

#define TF_direct_perf_RET(T) int
// Decides from the three extents alone, and T has no effect on the type. The caller has to test
// the scalars itself, because they are not passed.
#define TF_direct_perf_PARAMS(T) (TESMIRA_I64 m, TESMIRA_I64 n, TESMIRA_I64 k)
#define TF_direct_perf_ARGS (m, n, k)

// Every family tag, for generating the function types.
#define TESMIRA_FAMILIES(X)                                                   \
  X(reduce) X(ireduce) X(copy) X(dot) X(dsdot) X(cdot) X(rot) X(l1) X(cl1)    \
  X(axpby) X(caxpby) X(gemv) X(cgemv) X(ger) X(cger) X(symv) X(csymv)         \
  X(gemm_kernel) X(cgemm_kernel) X(beta) X(cbeta) X(gcopy) X(gcopy3m)         \
  X(permit) X(cpermit) X(small) X(csmall) X(small_b0) X(csmall_b0)            \
  X(tri_kernel) X(ctri_kernel) X(trsm_copy) X(pcopy) X(pcopy3m) X(laswp)      \
  X(omatcopy) X(comatcopy) X(imatcopy) X(cimatcopy) X(geadd) X(cgeadd)        \
  X(init) X(direct) X(direct_perf)

namespace tesmira {
// Pastes the tag into the macro names and puts the result type before the parameter list, so tag
// `dsdot` gives `tf_dsdot<float>` as `double(int64_t, const float*, int64_t, const float*,
// int64_t)`. This is a function type, not a pointer, so a table slot has to add the `*`.
#define TESMIRA_FAMILY_TYPE(f) \
  template <class T> using tf_##f = TF_##f##_RET(T) TF_##f##_PARAMS(T);
// A new family needs its RET and PARAMS macros and an entry in the tag list to get a type here.
// ARGS is not expanded at this point, so a mistake in it shows up only where a call is forwarded.
TESMIRA_FAMILIES(TESMIRA_FAMILY_TYPE)
#undef TESMIRA_FAMILY_TYPE
}  // namespace tesmira
