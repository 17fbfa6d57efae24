// Exported TRSM and TRMM entry points: ?trsm_, ?trmm_ and their CBLAS twins
// for the precisions whose kernels are built. A precision joins its list
// when its kernel sets (HASWELL and ZEN) fill the triangular copy and kernel
// slots the drivers call, so no exported name can reach an unbuilt kernel.
// The Fortran-style names take exactly the documented arguments.
#include "include/public/cblas.h"
#include "interface/trsm_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_TRI_REAL_ENTRIES(X) X(d, double) X(s, float)
#define TESMIRA_TRI_COMPLEX_ENTRIES(X) X(z, double) X(c, float)

// Y(operation, family code)
#define TT_TRI_OPERATIONS(Y, p, T) Y(p, T, trsm, 0) Y(p, T, trmm, 1)

#define TT_TRI_FORTRAN_OP(p, T, op, family)                                 \
  TESMIRA_API void p##op##_(const char* side, const char* uplo,             \
                            const char* transa, const char* diag,           \
                            const int* m, const int* n, const T* alpha,     \
                            const T* a, const int* lda, T* b,               \
                            const int* ldb) {                               \
    tri_fortran<prec_##p, family>(side, uplo, transa, diag, m, n, alpha, a, \
                                  lda, b, ldb, #p #op "_");                 \
  }
#define TT_TRI_CBLAS_REAL_OP(p, T, op, family)                               \
  TESMIRA_API void cblas_##p##op(CBLAS_LAYOUT layout, CBLAS_SIDE side,        \
                                CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,     \
                                CBLAS_DIAG diag, int m, int n, T alpha,      \
                                const T* a, int lda, T* b, int ldb) {        \
    const T alpha_copy = alpha;                                              \
    tri_cblas<prec_##p, family>(layout, side, uplo, transa, diag, m, n,      \
                                &alpha_copy, a, lda, b, ldb,                 \
                                "cblas_" #p #op);                            \
  }
#define TT_TRI_CBLAS_COMPLEX_OP(p, T, op, family)                            \
  TESMIRA_API void cblas_##p##op(CBLAS_LAYOUT layout, CBLAS_SIDE side,        \
                                CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,     \
                                CBLAS_DIAG diag, int m, int n,               \
                                const void* alpha, const void* a, int lda,   \
                                void* b, int ldb) {                          \
    tri_cblas<prec_##p, family>(layout, side, uplo, transa, diag, m, n,      \
                                static_cast<const T*>(alpha),                \
                                static_cast<const T*>(a), lda,               \
                                static_cast<T*>(b), ldb, "cblas_" #p #op);   \
  }

#define TT_TRI_FORTRAN(p, T) TT_TRI_OPERATIONS(TT_TRI_FORTRAN_OP, p, T)
#define TT_TRI_CBLAS_REAL(p, T) TT_TRI_OPERATIONS(TT_TRI_CBLAS_REAL_OP, p, T)
#define TT_TRI_CBLAS_COMPLEX(p, T) \
  TT_TRI_OPERATIONS(TT_TRI_CBLAS_COMPLEX_OP, p, T)

TESMIRA_TRI_REAL_ENTRIES(TT_TRI_FORTRAN)
TESMIRA_TRI_REAL_ENTRIES(TT_TRI_CBLAS_REAL)
TESMIRA_TRI_COMPLEX_ENTRIES(TT_TRI_FORTRAN)
TESMIRA_TRI_COMPLEX_ENTRIES(TT_TRI_CBLAS_COMPLEX)
