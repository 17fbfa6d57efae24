// Exported 3M GEMM entry points: cgemm3m_, zgemm3m_, cblas_cgemm3m and
// cblas_zgemm3m, for the precisions in the list below. A precision joins the
// list when the kernel sets fill every slot its 3M drivers call (the 3M
// kernel and copies, and the complex GEMM beta).
#include "include/public/cblas.h"
#include "interface/gemm3m_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GEMM3M_ENTRIES(X) X(c, float) X(z, double)

#define TT_GEMM3M_FORTRAN(p, T)                                                \
  TESMIRA_API void p##gemm3m_(const char* transa, const char* transb,          \
                              const int* m, const int* n, const int* k,        \
                              const T* alpha, const T* a, const int* lda,      \
                              const T* b, const int* ldb, const T* beta, T* c, \
                              const int* ldc) {                                \
    gemm_fortran<prec_##p, gemm3m_family<prec_##p>>(                           \
        transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc,          \
        #p "gemm3m_");                                                         \
  }
#define TT_GEMM3M_CBLAS(p, T)                                                   \
  TESMIRA_API void cblas_##p##gemm3m(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa, \
                                    CBLAS_TRANSPOSE transb, int m, int n, int k, \
                                    const void* alpha, const void* a, int lda,   \
                                    const void* b, int ldb, const void* beta,    \
                                    void* c, int ldc) {                          \
    gemm_cblas<prec_##p, gemm3m_family<prec_##p>>(                              \
        layout, transa, transb, m, n, k, static_cast<const T*>(alpha),          \
        static_cast<const T*>(a), lda, static_cast<const T*>(b), ldb,           \
        static_cast<const T*>(beta), static_cast<T*>(c), ldc,                   \
        "cblas_" #p "gemm3m");                                                  \
  }
TESMIRA_GEMM3M_ENTRIES(TT_GEMM3M_FORTRAN)
TESMIRA_GEMM3M_ENTRIES(TT_GEMM3M_CBLAS)
