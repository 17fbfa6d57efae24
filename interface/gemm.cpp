// Exported GEMM entry points: ?gemm_ and cblas_?gemm for the precisions
// whose kernels are built. A precision joins its list when its kernel set
// fills the table slots the GEMM drivers call, so no exported name can reach
// an unbuilt kernel.
#include <cstddef>

#include "include/public/cblas.h"
#include "interface/gemm_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GEMM_REAL_ENTRIES(X) X(d, double) X(s, float)
// The letter is pasted into the exported name and into prec_, so z gives zgemm_ on prec_z with T =
// double, the type of one part.
#define TESMIRA_GEMM_COMPLEX_ENTRIES(X) X(z, double) X(c, float)

// For p = d, #p "gemm_" joins to "dgemm_", a lower-case routine string separate from the padded
// "DGEMM " that gemm_family carries. m, n, k and the leading dimensions are dereferenced before
// the argument checks run, so none may be null.
#define TT_GEMM_FORTRAN(p, T)                                                \
  TESMIRA_API void p##gemm_(const char* transa, const char* transb,          \
                            const int* m, const int* n, const int* k,        \
                            const T* alpha, const T* a, const int* lda,      \
                            const T* b, const int* ldb, const T* beta, T* c, \
                            const int* ldc) {                                \
    gemm_fortran<prec_##p>(transa, transb, m, n, k, alpha, a, lda, b, ldb,   \
                           beta, c, ldc, #p "gemm_");                        \
  }

// The problem record and driver_args keep the addresses of alpha and beta, not their values. The
// copies therefore have to stay alive until gemm_cblas returns, which locals of this function do.
#define TT_GEMM_CBLAS_REAL(p, T)                                              \
  TESMIRA_API void cblas_##p##gemm(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa, \
                                  CBLAS_TRANSPOSE transb, int m, int n, int k, \
                                  T alpha, const T* a, int lda, const T* b,    \
                                  int ldb, T beta, T* c, int ldc) {            \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    gemm_cblas<prec_##p>(layout, transa, transb, m, n, k, &alpha_copy, a, lda, \
                         b, ldb, &beta_copy, c, ldc, "cblas_" #p "gemm");      \
  }

// The arguments go on in the caller's order even for row-major storage: gemm_cblas does the
// exchange of A with B and m with n, and a swap here would undo it. The scalars are already
// addresses of two T values, so no copies are needed.
#define TT_GEMM_CBLAS_COMPLEX(p, T)                                           \
  TESMIRA_API void cblas_##p##gemm(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE transa, \
                                  CBLAS_TRANSPOSE transb, int m, int n, int k, \
                                  const void* alpha, const void* a, int lda,   \
                                  const void* b, int ldb, const void* beta,    \
                                  void* c, int ldc) {                          \
    gemm_cblas<prec_##p>(layout, transa, transb, m, n, k,                      \
                         static_cast<const T*>(alpha),                         \
                         static_cast<const T*>(a), lda,                        \
                         static_cast<const T*>(b), ldb,                        \
                         static_cast<const T*>(beta), static_cast<T*>(c), ldc, \
                         "cblas_" #p "gemm");                                  \
  }

// Real and complex share the Fortran-style macro but need different CBLAS ones, since real scalars
// come by value and complex ones through void pointers.
TESMIRA_GEMM_REAL_ENTRIES(TT_GEMM_FORTRAN)
TESMIRA_GEMM_REAL_ENTRIES(TT_GEMM_CBLAS_REAL)
TESMIRA_GEMM_COMPLEX_ENTRIES(TT_GEMM_FORTRAN)
TESMIRA_GEMM_COMPLEX_ENTRIES(TT_GEMM_CBLAS_COMPLEX)
