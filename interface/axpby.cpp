// Exported axpby entry points (y := alpha x + beta y): ?axpby_ and
// cblas_?axpby for the precisions whose kernels are built.
#include "include/public/cblas.h"
#include "interface/level1_update.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_AXPBY_REAL(X) X(s, float) X(d, double)
// T stays the real component type for the complex precisions as well: a complex scalar or vector
// element is a pair of T, real part first.
#define TESMIRA_AXPBY_COMPLEX(X) X(c, float) X(z, double)

// The Fortran form reads n and the increments through pointers but hands alpha and beta on as they
// came. The CBLAS form receives both scalars by value, so it passes the addresses of its own
// parameters, which stay valid until axpby_run returns. With p = s the pair is saxpby_ and
// cblas_saxpby, both on prec_s.
#define TT_AXPBY_REAL(p, T)                                                  \
  TESMIRA_API void p##axpby_(const int* n, const T* alpha, const T* x,       \
                             const int* incx, const T* beta, T* y,           \
                             const int* incy) {                              \
    axpby_run<prec_##p>(*n, alpha, x, *incx, beta, y, *incy);                \
  }                                                                          \
  TESMIRA_API void cblas_##p##axpby(int n, T alpha, const T* x, int incx,    \
                                    T beta, T* y, int incy) {                \
    axpby_run<prec_##p>(n, &alpha, x, incx, &beta, y, incy);                 \
  }

// CBLAS passes complex scalars by address as void pointers, so both forms forward pointers; the
// casts are needed because C++ does not convert void* to T* implicitly.
#define TT_AXPBY_COMPLEX(p, T)                                               \
  TESMIRA_API void p##axpby_(const int* n, const T* alpha, const T* x,       \
                             const int* incx, const T* beta, T* y,           \
                             const int* incy) {                              \
    axpby_run<prec_##p>(*n, alpha, x, *incx, beta, y, *incy);                \
  }                                                                          \
  TESMIRA_API void cblas_##p##axpby(int n, const void* alpha, const void* x, \
                                    int incx, const void* beta, void* y,     \
                                    int incy) {                              \
    axpby_run<prec_##p>(n, static_cast<const T*>(alpha),                     \
                        static_cast<const T*>(x), incx,                      \
                        static_cast<const T*>(beta), static_cast<T*>(y),     \
                        incy);                                               \
  }

// The expansions carry no semicolon because each macro body ends with a complete function
// definition.
TESMIRA_AXPBY_REAL(TT_AXPBY_REAL)
TESMIRA_AXPBY_COMPLEX(TT_AXPBY_COMPLEX)
