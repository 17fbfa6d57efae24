// Exported axpy and axpyc entry points: ?axpy_, caxpyc_, zaxpyc_ and their
// CBLAS twins, for the precisions whose kernels are built. A precision joins
// its list when its kernel set fills the slots used here, so no exported
// name can reach an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/level1_update.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_AXPY_REAL(X) X(s, float) X(d, double)
// The letter is pasted into the exported names and into the prec_ tag, so an entry needs an
// existing prec_ type, and the type beside it must be that precision's real type.
#define TESMIRA_AXPY_COMPLEX(X) X(c, float) X(z, double)

// The Fortran form copies alpha before the call. The caller's alpha may lie inside y, and with the
// local copy a store to y cannot change the scalar that axpy_run reads through its pointer. The
// CBLAS form gets the same effect from its by-value parameter.
#define TT_AXPY_REAL(p, T)                                                   \
  TESMIRA_API void p##axpy_(const int* n, const T* alpha, const T* x,        \
                            const int* incx, T* y, const int* incy) {        \
    const T a = *alpha;                                                      \
    axpy_run<prec_##p>(*n, &a, x, *incx, y, *incy);                          \
  }                                                                          \
  TESMIRA_API void cblas_##p##axpy(int n, T alpha, const T* x, int incx,     \
                                   T* y, int incy) {                         \
    axpy_run<prec_##p>(n, &alpha, x, incx, y, incy);                         \
  }

// Four functions per precision. The axpyc pair, which uses the conjugate of x, differs from the
// axpy pair only in the extra template argument true, so the choice is fixed at compile time and
// costs no run-time test. The Fortran and CBLAS forms of one operation must keep the same
// argument, or the two interfaces would compute different results.
#define TT_AXPY_COMPLEX(p, T)                                                \
  TESMIRA_API void p##axpy_(const int* n, const T* alpha, const T* x,        \
                            const int* incx, T* y, const int* incy) {        \
    axpy_run<prec_##p>(*n, alpha, x, *incx, y, *incy);                       \
  }                                                                          \
  TESMIRA_API void p##axpyc_(const int* n, const T* alpha, const T* x,       \
                             const int* incx, T* y, const int* incy) {       \
    axpy_run<prec_##p, true>(*n, alpha, x, *incx, y, *incy);                 \
  }                                                                          \
  TESMIRA_API void cblas_##p##axpy(int n, const void* alpha, const void* x,  \
                                   int incx, void* y, int incy) {            \
    axpy_run<prec_##p>(n, static_cast<const T*>(alpha),                      \
                       static_cast<const T*>(x), incx, static_cast<T*>(y),   \
                       incy);                                                \
  }                                                                          \
  TESMIRA_API void cblas_##p##axpyc(int n, const void* alpha, const void* x, \
                                    int incx, void* y, int incy) {           \
    axpy_run<prec_##p, true>(n, static_cast<const T*>(alpha),                \
                             static_cast<const T*>(x), incx,                 \
                             static_cast<T*>(y), incy);                      \
  }

// The real list yields two functions for each precision and the complex list four, so these two
// lines define twelve exported names.
TESMIRA_AXPY_REAL(TT_AXPY_REAL)
TESMIRA_AXPY_COMPLEX(TT_AXPY_COMPLEX)
