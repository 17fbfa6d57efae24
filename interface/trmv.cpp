// Exported triangular Level-2 entry points: ?trmv_, ?trsv_, ?tpmv_, ?tpsv_,
// ?tbmv_, ?tbsv_ and their CBLAS twins, for the precisions whose kernels
// (copy, axpy, dot, scal and gemv slots) are built in every table. A
// precision joins the list with one line.
#include <cstdint>

#include "include/public/cblas.h"
#include "interface/tri_entry.h"

using namespace tesmira;

// X(precision letter, element type of the C interface)
#define TESMIRA_TRI_REAL_ENTRIES(X) X(s, float) X(d, double)
#define TESMIRA_TRI_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

// F(name, storage, solve, Fortran extra parameters, extra arguments, CBLAS
// extra parameters): the families.
#define TT_TRI_ENTRY_FAMILIES(F, p, T, E)                                          \
  F(p, T, E, trmv, full, false, TT_FULL_FP(T), TT_FULL_FA, TT_FULL_CP(E), TT_FULL_CA) \
  F(p, T, E, trsv, full, true, TT_FULL_FP(T), TT_FULL_FA, TT_FULL_CP(E), TT_FULL_CA)  \
  F(p, T, E, tpmv, packed, false, TT_PK_FP(T), TT_PK_FA, TT_PK_CP(E), TT_PK_CA)       \
  F(p, T, E, tpsv, packed, true, TT_PK_FP(T), TT_PK_FA, TT_PK_CP(E), TT_PK_CA)        \
  F(p, T, E, tbmv, band, false, TT_BD_FP(T), TT_BD_FA, TT_BD_CP(E), TT_BD_CA)         \
  F(p, T, E, tbsv, band, true, TT_BD_FP(T), TT_BD_FA, TT_BD_CP(E), TT_BD_CA)

// Parameters after (uplo, trans, diag) and the arguments tri_run takes
// (n, k, a, lda, x, incx); Fortran-style ones by reference.
#define TT_FULL_FP(T) const int *n, const T *a, const int *lda, T *x, const int *incx
#define TT_FULL_FA *n, 0, a, *lda, x, *incx
#define TT_PK_FP(T) const int *n, const T *ap, T *x, const int *incx
#define TT_PK_FA *n, 0, ap, 0, x, *incx
#define TT_BD_FP(T) \
  const int *n, const int *k, const T *a, const int *lda, T *x, const int *incx
#define TT_BD_FA *n, *k, a, *lda, x, *incx
#define TT_FULL_CP(E) int n, const E *a, int lda, E *x, int incx
#define TT_FULL_CA n, 0, a, lda, x, incx
#define TT_PK_CP(E) int n, const E *ap, E *x, int incx
#define TT_PK_CA n, 0, ap, 0, x, incx
#define TT_BD_CP(E) int n, int k, const E *a, int lda, E *x, int incx
#define TT_BD_CA n, k, a, lda, x, incx

// The CBLAS complex interface passes void pointers; tri_cblas takes reals.
template <class T> static const T* reals(const void* p) { return static_cast<const T*>(p); }
template <class T> static T* reals(void* p) { return static_cast<T*>(p); }
template <class T> static const T* reals(const T* p) { return p; }
template <class T> static T* reals(T* p) { return p; }

#define TT_TRI_ENTRY(p, T, E, name, st, solve, FP, FA, CP, CA)                  \
  TESMIRA_API void p##name##_(const char* uplo, const char* trans,              \
                              const char* diag, FP) {                           \
    tri_fortran<prec_##p, tri_storage::st, solve>(uplo, trans, diag, FA,        \
                                                  #p #name "_");                \
  }                                                                             \
  TESMIRA_API void cblas_##p##name(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,        \
                                   CBLAS_TRANSPOSE trans, CBLAS_DIAG diag,      \
                                   CP) {                                        \
    tt_tri_cblas_call<prec_##p, tri_storage::st, solve>(layout, uplo, trans,    \
                                                        diag, CA,               \
                                                        "cblas_" #p #name);     \
  }

template <class Pr, tri_storage St, bool Solve, class A, class X>
static void tt_tri_cblas_call(int layout, int uplo, int trans, int diag,
                              l2_int n, l2_int k, const A* a, l2_int lda, X* x,
                              l2_int incx, const char* routine) {
  using R = typename Pr::real;
  tri_cblas<Pr, St, Solve>(layout, uplo, trans, diag, n, k,
                           reals<R>(static_cast<const void*>(a)), lda,
                           reals<R>(static_cast<void*>(x)), incx, routine);
}

#define TT_TRI_REAL(p, T) TT_TRI_ENTRY_FAMILIES(TT_TRI_ENTRY, p, T, T)
#define TT_TRI_COMPLEX(p, T) TT_TRI_ENTRY_FAMILIES(TT_TRI_ENTRY, p, T, void)
TESMIRA_TRI_REAL_ENTRIES(TT_TRI_REAL)
TESMIRA_TRI_COMPLEX_ENTRIES(TT_TRI_COMPLEX)
