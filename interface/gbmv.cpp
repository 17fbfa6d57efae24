// Exported GBMV entry points: ?gbmv_ and cblas_?gbmv for the precisions
// whose kernels are built. A precision joins its list when its kernel set
// fills the scal, copy, axpy and dot slots (complex: axpyc, dotu, dotc) in
// every table, so no exported name can reach an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/gbmv_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GBMV_REAL_ENTRIES(X) X(s, float) X(d, double)
#define TESMIRA_GBMV_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

// The pointers go on unread; gbmv_fortran dereferences the sizes and increments and decodes trans.
// Adjacent literals join, so #p "gbmv_" becomes "sgbmv_" for s. That string names the routine for
// the work buffer, while a bad argument is reported under gbmv_name.
#define TT_GBMV_FORTRAN(p, T)                                                \
  TESMIRA_API void p##gbmv_(const char* trans, const int* m, const int* n,   \
                            const int* kl, const int* ku, const T* alpha,    \
                            const T* a, const int* lda, const T* x,          \
                            const int* incx, const T* beta, T* y,            \
                            const int* incy) {                               \
    gbmv_fortran<prec_##p>(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, \
                           y, incy, #p "gbmv_");                             \
  }

// The shared template takes the scalars by address, hence the local copies, which outlive the
// call. A row-major call swaps m with n and kl with ku: a 3 x 5 matrix with kl = 1, ku = 2 runs as
// 5 x 3 with kl = 2, ku = 1. A negative n is therefore reported as position 2 in row-major and 3
// in column-major.
#define TT_GBMV_CBLAS_REAL(p, T)                                               \
  TESMIRA_API void cblas_##p##gbmv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, \
                                  int m, int n, int kl, int ku, T alpha,       \
                                  const T* a, int lda, const T* x, int incx,   \
                                  T beta, T* y, int incy) {                    \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    gbmv_cblas<prec_##p>(layout, trans, m, n, kl, ku, &alpha_copy, a, lda, x,  \
                         incx, &beta_copy, y, incy, "cblas_" #p "gbmv");       \
  }

// Here alpha and beta already arrive as addresses of (re, im) pairs, so no copies are made. The
// pairs must stay readable during the call, as gbmv_run reads alpha after it has scaled y by beta.
#define TT_GBMV_CBLAS_COMPLEX(p, T)                                            \
  TESMIRA_API void cblas_##p##gbmv(CBLAS_LAYOUT layout, CBLAS_TRANSPOSE trans, \
                                  int m, int n, int kl, int ku,                \
                                  const void* alpha, const void* a, int lda,   \
                                  const void* x, int incx, const void* beta,   \
                                  void* y, int incy) {                         \
    gbmv_cblas<prec_##p>(layout, trans, m, n, kl, ku,                          \
                         static_cast<const T*>(alpha),                         \
                         static_cast<const T*>(a), lda,                        \
                         static_cast<const T*>(x), incx,                       \
                         static_cast<const T*>(beta), static_cast<T*>(y),      \
                         incy, "cblas_" #p "gbmv");                            \
  }

// Each list is expanded twice, once for the Fortran names and once for the CBLAS names, so a
// precision added to a list gains both together.
TESMIRA_GBMV_REAL_ENTRIES(TT_GBMV_FORTRAN)
TESMIRA_GBMV_REAL_ENTRIES(TT_GBMV_CBLAS_REAL)
TESMIRA_GBMV_COMPLEX_ENTRIES(TT_GBMV_FORTRAN)
TESMIRA_GBMV_COMPLEX_ENTRIES(TT_GBMV_CBLAS_COMPLEX)
