// Exported GER entry points: ?ger_ (real), ?geru_ and ?gerc_ (complex) and
// their CBLAS twins, for the precisions whose kernels are built. A precision
// joins its list when its kernel set fills the ger, copy and axpy slots
// (complex: geru, gerc, gerv, axpyc) in every table, so no exported name can
// reach an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/ger_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GER_REAL_ENTRIES(X) X(s, float) X(d, double)
#define TESMIRA_GER_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

#define TT_GER_FORTRAN(p, T, suffix, form)                                  \
  TESMIRA_API void p##ger##suffix##_(const int* m, const int* n,            \
                                     const T* alpha, const T* x,            \
                                     const int* incx, const T* y,           \
                                     const int* incy, T* a, const int* lda) { \
    ger_fortran<prec_##p, form>(m, n, alpha, x, incx, y, incy, a, lda,      \
                                #p "ger" #suffix "_");                      \
  }

#define TT_GER_REAL(p, T)                                                      \
  TT_GER_FORTRAN(p, T, , 0)                                                    \
  TESMIRA_API void cblas_##p##ger(CBLAS_LAYOUT layout, int m, int n, T alpha,  \
                                  const T* x, int incx, const T* y, int incy,  \
                                  T* a, int lda) {                             \
    const T alpha_copy = alpha;                                                \
    ger_cblas<prec_##p, 0>(layout, m, n, &alpha_copy, x, incx, y, incy, a,     \
                           lda, "cblas_" #p "ger");                            \
  }

#define TT_GER_CBLAS_COMPLEX(p, T, suffix, form)                              \
  TESMIRA_API void cblas_##p##ger##suffix(CBLAS_LAYOUT layout, int m, int n,  \
                                          const void* alpha, const void* x,   \
                                          int incx, const void* y, int incy,  \
                                          void* a, int lda) {                 \
    ger_cblas<prec_##p, form>(layout, m, n, static_cast<const T*>(alpha),     \
                              static_cast<const T*>(x), incx,                 \
                              static_cast<const T*>(y), incy,                 \
                              static_cast<T*>(a), lda,                        \
                              "cblas_" #p "ger" #suffix);                     \
  }
#define TT_GER_COMPLEX(p, T)                   \
  TT_GER_FORTRAN(p, T, u, ger_u)               \
  TT_GER_FORTRAN(p, T, c, ger_c)               \
  TT_GER_CBLAS_COMPLEX(p, T, u, ger_u)         \
  TT_GER_CBLAS_COMPLEX(p, T, c, ger_c)

TESMIRA_GER_REAL_ENTRIES(TT_GER_REAL)
TESMIRA_GER_COMPLEX_ENTRIES(TT_GER_COMPLEX)
