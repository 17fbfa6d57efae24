// Exported plane rotations by real c and s: ?rot_ on real vectors and
// csrot_, zdrot_ on complex ones, with their CBLAS twins, for the
// precisions whose kernels are built.
#include "include/public/cblas.h"
#include "interface/level1_rot.h"

using namespace tesmira;

// X(precision letter, real type, name prefix)
#define TESMIRA_ROT_REAL(X) X(s, float, s) X(d, double, d)
#define TESMIRA_ROT_COMPLEX(X) X(c, float, cs) X(z, double, zd)

#define TT_ROT(p, T, name, V)                                                \
  TESMIRA_API void name##rot_(const int* n, V* x, const int* incx, V* y,     \
                              const int* incy, const T* c, const T* s) {     \
    rot_run<prec_##p>(*n, reinterpret_cast<T*>(x), *incx,                    \
                      reinterpret_cast<T*>(y), *incy, *c, *s);               \
  }                                                                          \
  TESMIRA_API void cblas_##name##rot(int n, V* x, int incx, V* y, int incy,  \
                                     T c, T s) {                             \
    rot_run<prec_##p>(n, reinterpret_cast<T*>(x), incx,                      \
                      reinterpret_cast<T*>(y), incy, c, s);                  \
  }
#define TT_ROT_REAL(p, T, name) TT_ROT(p, T, name, T)
#define TT_ROT_COMPLEX(p, T, name) TT_ROT(p, T, name, void)

TESMIRA_ROT_REAL(TT_ROT_REAL)
TESMIRA_ROT_COMPLEX(TT_ROT_COMPLEX)
