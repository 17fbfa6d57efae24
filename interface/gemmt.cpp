// Exported GEMMT entry points: ?gemmt_ and cblas_?gemmt for the precisions
// whose kernels are built. A precision joins its list when its kernel set
// fills the gemv, scal and axpy slots and the slots of the GEMM drivers in
// every table, so no exported name can reach an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/gemmt_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GEMMT_REAL_ENTRIES(X) X(s, float) X(d, double)
#define TESMIRA_GEMMT_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

#define TT_GEMMT_FORTRAN(p, T)                                                \
  TESMIRA_API void p##gemmt_(const char* uplo, const char* transa,           \
                             const char* transb, const int* n, const int* k, \
                             const T* alpha, const T* a, const int* lda,     \
                             const T* b, const int* ldb, const T* beta, T* c, \
                             const int* ldc) {                                \
    gemmt_fortran<prec_##p>(uplo, transa, transb, n, k, alpha, a, lda, b,     \
                            ldb, beta, c, ldc, #p "gemmt_");                  \
  }

#define TT_GEMMT_CBLAS_REAL(p, T)                                             \
  TESMIRA_API void cblas_##p##gemmt(                                          \
      CBLAS_LAYOUT layout, CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,           \
      CBLAS_TRANSPOSE transb, int n, int k, T alpha, const T* a, int lda,     \
      const T* b, int ldb, T beta, T* c, int ldc) {                           \
    const T alpha_copy = alpha, beta_copy = beta;                             \
    gemmt_cblas<prec_##p>(layout, uplo, transa, transb, n, k, &alpha_copy, a, \
                          lda, b, ldb, &beta_copy, c, ldc,                    \
                          "cblas_" #p "gemmt");                               \
  }

#define TT_GEMMT_CBLAS_COMPLEX(p, T)                                          \
  TESMIRA_API void cblas_##p##gemmt(                                          \
      CBLAS_LAYOUT layout, CBLAS_UPLO uplo, CBLAS_TRANSPOSE transa,           \
      CBLAS_TRANSPOSE transb, int n, int k, const void* alpha, const void* a, \
      int lda, const void* b, int ldb, const void* beta, void* c, int ldc) {  \
    gemmt_cblas<prec_##p>(layout, uplo, transa, transb, n, k,                 \
                          static_cast<const T*>(alpha),                       \
                          static_cast<const T*>(a), lda,                      \
                          static_cast<const T*>(b), ldb,                      \
                          static_cast<const T*>(beta), static_cast<T*>(c),    \
                          ldc, "cblas_" #p "gemmt");                          \
  }

TESMIRA_GEMMT_REAL_ENTRIES(TT_GEMMT_FORTRAN)
TESMIRA_GEMMT_REAL_ENTRIES(TT_GEMMT_CBLAS_REAL)
TESMIRA_GEMMT_COMPLEX_ENTRIES(TT_GEMMT_FORTRAN)
TESMIRA_GEMMT_COMPLEX_ENTRIES(TT_GEMMT_CBLAS_COMPLEX)
