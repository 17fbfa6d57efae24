// Exported sums of absolute values (complex: of |re| + |im|): ?asum_,
// scasum_, dzasum_ and their CBLAS twins, for the precisions whose kernels
// are built.
#include "include/public/cblas.h"
#include "interface/level1_reduce.h"

using namespace tesmira;

// X(precision letter, real type, name prefix)
#define TESMIRA_ASUM_REAL(X) X(s, float, s) X(d, double, d)
#define TESMIRA_ASUM_COMPLEX(X) X(c, float, sc) X(z, double, dz)

#define TT_ASUM(p, T, name, V)                                               \
  TESMIRA_API T name##asum_(const int* n, const V* x, const int* incx) {     \
    return asum_run<prec_##p>(                                               \
        *n, reinterpret_cast<const T*>(x), *incx);                           \
  }                                                                          \
  TESMIRA_API T cblas_##name##asum(int n, const V* x, int incx) {            \
    return asum_run<prec_##p>(                                               \
        n, reinterpret_cast<const T*>(x), incx);                             \
  }
#define TT_ASUM_REAL(p, T, name) TT_ASUM(p, T, name, T)
#define TT_ASUM_COMPLEX(p, T, name) TT_ASUM(p, T, name, void)

TESMIRA_ASUM_REAL(TT_ASUM_REAL)
TESMIRA_ASUM_COMPLEX(TT_ASUM_COMPLEX)
