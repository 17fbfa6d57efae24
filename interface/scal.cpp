// Exported scal entry points: ?scal_, csscal_, zdscal_ and their CBLAS
// twins for the precisions whose kernels are built.
#include "include/public/cblas.h"
#include "interface/level1_update.h"

using namespace tesmira;

// X(precision letter, real type); complex lists also take the name of the
// real-factor form (cs, zd).
#define TESMIRA_SCAL_REAL(X) X(s, float) X(d, double)
// The third name builds only the real-factor entry points. The row X(z, double, zd) yields zscal_
// and zdscal_, and both run on prec_z.
#define TESMIRA_SCAL_COMPLEX(X) X(c, float, cs) X(z, double, zd)

// scal_run takes alpha by pointer. The Fortran-style form passes the caller's pointer on, while
// the CBLAS form passes the address of its own parameter, which stays valid until the call
// returns.
#define TT_SCAL_REAL(p, T)                                                   \
  TESMIRA_API void p##scal_(const int* n, const T* alpha, T* x,              \
                            const int* incx) {                               \
    scal_run<prec_##p>(*n, alpha, x, *incx);                                 \
  }                                                                          \
  TESMIRA_API void cblas_##p##scal(int n, T alpha, T* x, int incx) {         \
    scal_run<prec_##p>(n, &alpha, x, incx);                                  \
  }

// In the p forms alpha points to a real and an imaginary part and is passed on unread. In the r
// forms it is one real number, read here and sent to scal_real_alpha_run, so a real factor needs
// no made-up zero imaginary part. The CBLAS forms take x as void* and view it as T.
#define TT_SCAL_COMPLEX(p, T, r)                                             \
  TESMIRA_API void p##scal_(const int* n, const T* alpha, T* x,              \
                            const int* incx) {                               \
    scal_run<prec_##p>(*n, alpha, x, *incx);                                 \
  }                                                                          \
  TESMIRA_API void r##scal_(const int* n, const T* alpha, T* x,              \
                            const int* incx) {                               \
    scal_real_alpha_run<prec_##p>(*n, *alpha, x, *incx);                     \
  }                                                                          \
  TESMIRA_API void cblas_##p##scal(int n, const void* alpha, void* x,        \
                                   int incx) {                               \
    scal_run<prec_##p>(n, static_cast<const T*>(alpha), static_cast<T*>(x),  \
                       incx);                                                \
  }                                                                          \
  TESMIRA_API void cblas_##r##scal(int n, T alpha, void* x, int incx) {      \
    scal_real_alpha_run<prec_##p>(n, alpha, static_cast<T*>(x), incx);       \
  }

// A real row gives two functions, such as sscal_ and cblas_sscal; a complex row gives four, such
// as cscal_, csscal_, cblas_cscal and cblas_csscal.
TESMIRA_SCAL_REAL(TT_SCAL_REAL)
TESMIRA_SCAL_COMPLEX(TT_SCAL_COMPLEX)
