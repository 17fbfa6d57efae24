// Exported copy entry points (y := x): ?copy_ and cblas_?copy for the
// precisions whose kernels are built.
#include "include/public/cblas.h"
#include "interface/level1_update.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_COPY_REAL(X) X(s, float) X(d, double)
#define TESMIRA_COPY_COMPLEX(X) X(c, float) X(z, double)

// The Fortran prototype is the same for real and complex data, since both are passed as T
// pointers, so one macro serves both families. Only the CBLAS prototypes differ.
#define TT_COPY_FORTRAN(p, T)                                                \
  TESMIRA_API void p##copy_(const int* n, const T* x, const int* incx, T* y, \
                            const int* incy) {                               \
    copy_run<prec_##p>(*n, x, *incx, y, *incy);                              \
  }

// Defines the Fortran entry as well, so a precision listed once gets both names: d gives dcopy_
// and cblas_dcopy.
#define TT_COPY_REAL(p, T)                                                   \
  TT_COPY_FORTRAN(p, T)                                                      \
  TESMIRA_API void cblas_##p##copy(int n, const T* x, int incx, T* y,        \
                                   int incy) {                               \
    copy_run<prec_##p>(n, x, incx, y, incy);                                 \
  }

// The void pointers are cast back to the component type, which leaves the addresses unchanged; the
// increments go on as given.
#define TT_COPY_COMPLEX(p, T)                                                \
  TT_COPY_FORTRAN(p, T)                                                      \
  TESMIRA_API void cblas_##p##copy(int n, const void* x, int incx, void* y,  \
                                   int incy) {                               \
    copy_run<prec_##p>(n, static_cast<const T*>(x), incx, static_cast<T*>(y), \
                       incy);                                                \
  }

// Each precision must go through just one of the two lists, because a second expansion would
// define the same functions again.
TESMIRA_COPY_REAL(TT_COPY_REAL)
TESMIRA_COPY_COMPLEX(TT_COPY_COMPLEX)
