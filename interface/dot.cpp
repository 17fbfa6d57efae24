// Exported dot products: ?dot_ (real), ?dotu_ and ?dotc_ (complex) and their
// CBLAS twins with the _sub forms, for the precisions whose kernels are
// built. The complex functions return the (re, im) pair by value, in
// registers, as a C function returning a structure of two floats or two
// doubles does; that is also how the Fortran complex functions return.
#include "include/public/cblas.h"
#include "interface/level1_dot.h"

using namespace tesmira;

namespace {
template <class T> struct cblas_complex;
template <> struct cblas_complex<float> {
  using type = tesmira_complex_float;
};
template <> struct cblas_complex<double> {
  using type = tesmira_complex_double;
};
template <class T> typename cblas_complex<T>::type as_cblas(cpair<T> v) {
  return {v.re, v.im};
}
template <class T> void store_pair(void* result, cpair<T> v) {
  T* r = static_cast<T*>(result);
  r[0] = v.re;
  r[1] = v.im;
}
}  // namespace

// X(precision letter, real type)
#define TESMIRA_DOT_REAL(X) X(s, float) X(d, double)
#define TESMIRA_DOT_COMPLEX(X) X(c, float) X(z, double)

#define TT_DOT_REAL(p, T)                                                    \
  TESMIRA_API T p##dot_(const int* n, const T* x, const int* incx,           \
                        const T* y, const int* incy) {                       \
    return dot_run<prec_##p>(*n, x, *incx, y, *incy);                        \
  }                                                                          \
  TESMIRA_API T cblas_##p##dot(int n, const T* x, int incx, const T* y,      \
                               int incy) {                                   \
    return dot_run<prec_##p>(n, x, incx, y, incy);                           \
  }

#define TT_CDOT_ONE(p, T, v, conj)                                           \
  TESMIRA_API cpair<T> p##dot##v##_(const int* n, const T* x,                \
                                    const int* incx, const T* y,             \
                                    const int* incy) {                       \
    return cdot_run<prec_##p, conj>(*n, x, *incx, y, *incy);                 \
  }                                                                          \
  TESMIRA_API cblas_complex<T>::type cblas_##p##dot##v(                      \
      int n, const void* x, int incx, const void* y, int incy) {             \
    return as_cblas(cdot_run<prec_##p, conj>(n, static_cast<const T*>(x),    \
                                             incx, static_cast<const T*>(y), \
                                             incy));                         \
  }                                                                          \
  TESMIRA_API void cblas_##p##dot##v##_sub(int n, const void* x, int incx,   \
                                           const void* y, int incy,          \
                                           void* result) {                   \
    store_pair(result, cdot_run<prec_##p, conj>(n, static_cast<const T*>(x), \
                                                incx,                        \
                                                static_cast<const T*>(y),    \
                                                incy));                      \
  }

#define TT_DOT_COMPLEX(p, T) TT_CDOT_ONE(p, T, u, false) TT_CDOT_ONE(p, T, c, true)

TESMIRA_DOT_REAL(TT_DOT_REAL)
TESMIRA_DOT_COMPLEX(TT_DOT_COMPLEX)
