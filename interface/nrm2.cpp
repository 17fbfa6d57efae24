// Exported Euclidean norms: ?nrm2_, scnrm2_, dznrm2_ and their CBLAS twins,
// for the precisions whose kernels are built.
#include "include/public/cblas.h"
#include "interface/level1_reduce.h"

using namespace tesmira;

// X(precision letter, real type, name prefix)
#define TESMIRA_NRM2_REAL(X) X(s, float, s) X(d, double, d)
#define TESMIRA_NRM2_COMPLEX(X) X(c, float, sc) X(z, double, dz)

#define TT_NRM2(p, T, name, V)                                               \
  TESMIRA_API T name##nrm2_(const int* n, const V* x, const int* incx) {     \
    return nrm2_run<prec_##p>(*n, reinterpret_cast<const T*>(x), *incx);     \
  }                                                                          \
  TESMIRA_API T cblas_##name##nrm2(int n, const V* x, int incx) {            \
    return nrm2_run<prec_##p>(n, reinterpret_cast<const T*>(x), incx);       \
  }
#define TT_NRM2_REAL(p, T, name) TT_NRM2(p, T, name, T)
#define TT_NRM2_COMPLEX(p, T, name) TT_NRM2(p, T, name, void)

TESMIRA_NRM2_REAL(TT_NRM2_REAL)
TESMIRA_NRM2_COMPLEX(TT_NRM2_COMPLEX)
