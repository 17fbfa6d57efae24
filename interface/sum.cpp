// Exported plain sums (complex: of all real and imaginary parts): ?sum_,
// scsum_, dzsum_ and their CBLAS twins, for the precisions whose kernels are
// built.
#include "include/public/cblas.h"
#include "interface/level1_reduce.h"

using namespace tesmira;

// X(precision letter, real type, name prefix)
#define TESMIRA_SUM_REAL(X) X(s, float, s) X(d, double, d)
#define TESMIRA_SUM_COMPLEX(X) X(c, float, sc) X(z, double, dz)

#define TT_SUM(p, T, name, V)                                                \
  TESMIRA_API T name##sum_(const int* n, const V* x, const int* incx) {      \
    return sum_run<prec_##p, l1_slots<prec_##p>::sum>(                       \
        *n, reinterpret_cast<const T*>(x), *incx);                           \
  }                                                                          \
  TESMIRA_API T cblas_##name##sum(int n, const V* x, int incx) {             \
    return sum_run<prec_##p, l1_slots<prec_##p>::sum>(                       \
        n, reinterpret_cast<const T*>(x), incx);                             \
  }
#define TT_SUM_REAL(p, T, name) TT_SUM(p, T, name, T)
#define TT_SUM_COMPLEX(p, T, name) TT_SUM(p, T, name, void)

TESMIRA_SUM_REAL(TT_SUM_REAL)
TESMIRA_SUM_COMPLEX(TT_SUM_COMPLEX)
