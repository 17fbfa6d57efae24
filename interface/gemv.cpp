// Exported GEMV entry points: ?gemv_ and cblas_?gemv for the precisions
// whose kernels are built. A precision joins its list when its kernel set
// fills the gemv and scal slots in every table, so no exported name can
// reach an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/gemv_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GEMV_REAL_ENTRIES(X) X(s, float) X(d, double)
// The second argument is the type of one component, so a complex element is two adjacent T values
// and alpha[1] is the imaginary part.
#define TESMIRA_GEMV_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

// One body serves real and complex, since the Fortran convention passes the scalars by address in
// both. The pasted string, "sgemv_" for p = s, goes only to the work buffer; argument errors are
// reported under gemv_name.
#define TT_GEMV_FORTRAN(p, T)                                                 \
  TESMIRA_API void p##gemv_(const char* trans, const int* m, const int* n,    \
                            const T* alpha, const T* a, const int* lda,       \
                            const T* x, const int* incx, const T* beta, T* y, \
                            const int* incy) {                                \
    gemv_fortran<prec_##p>(trans, m, n, alpha, a, lda, x, incx, beta, y,      \
                           incy, #p "gemv_");                                 \
  }

// Real scalars arrive by value but gemv_cblas takes pointers, so it gets the addresses of local
// copies, which live until the call returns.
#define TT_GEMV_CBLAS_REAL(p, T)                                               \
  TESMIRA_API void cblas_##p##gemv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, \
                                  int m, int n, T alpha, const T* a, int lda,  \
                                  const T* x, int incx, T beta, T* y,          \
                                  int incy) {                                  \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    gemv_cblas<prec_##p>(layout, trans, m, n, &alpha_copy, a, lda, x, incx,    \
                         &beta_copy, y, incy, "cblas_" #p "gemv");             \
  }

// Complex scalars come as untyped pointers to a (real, imaginary) pair and are read in place, so
// no copies are made. The casts only restore the component type; lda, incx and incy still count
// complex elements.
#define TT_GEMV_CBLAS_COMPLEX(p, T)                                            \
  TESMIRA_API void cblas_##p##gemv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, \
                                  int m, int n, const void* alpha,             \
                                  const void* a, int lda, const void* x,       \
                                  int incx, const void* beta, void* y,         \
                                  int incy) {                                  \
    gemv_cblas<prec_##p>(layout, trans, m, n, static_cast<const T*>(alpha),    \
                         static_cast<const T*>(a), lda,                        \
                         static_cast<const T*>(x), incx,                       \
                         static_cast<const T*>(beta), static_cast<T*>(y),      \
                         incy, "cblas_" #p "gemv");                            \
  }

// Each list must meet the CBLAS macro of its own kind, because the two differ in how alpha and
// beta are passed. The four lines define eight functions, from sgemv_ to cblas_zgemv.
TESMIRA_GEMV_REAL_ENTRIES(TT_GEMV_FORTRAN)
TESMIRA_GEMV_REAL_ENTRIES(TT_GEMV_CBLAS_REAL)
TESMIRA_GEMV_COMPLEX_ENTRIES(TT_GEMV_FORTRAN)
TESMIRA_GEMV_COMPLEX_ENTRIES(TT_GEMV_CBLAS_COMPLEX)
