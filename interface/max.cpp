// Exported value searches: the largest and smallest absolute value (?amax_,
// ?amin_; complex scamax_, dzamax_, scamin_, dzamin_, of |re| + |im|) with
// their CBLAS twins, and for real data the largest and smallest value
// (?max_, ?min_, Fortran-style only), for the precisions whose kernels are
// built.
#include "include/public/cblas.h"
#include "interface/level1_reduce.h"

using namespace tesmira;

// X(precision letter, real type, name prefix)
#define TESMIRA_MAX_REAL(X) X(s, float, s) X(d, double, d)
#define TESMIRA_MAX_COMPLEX(X) X(c, float, sc) X(z, double, dz)

#define TT_VSEARCH_FORTRAN(p, T, name, V, op, abs)                           \
  TESMIRA_API T name##op##_(const int* n, const V* x, const int* incx) {     \
    return value_search_run<prec_##p, l1_slots<prec_##p>::op, abs>(          \
        *n, reinterpret_cast<const T*>(x), *incx);                           \
  }
#define TT_VSEARCH_CBLAS(p, T, name, V, op)                                  \
  TESMIRA_API T cblas_##name##op(int n, const V* x, int incx) {              \
    return value_search_run<prec_##p, l1_slots<prec_##p>::op, true>(         \
        n, reinterpret_cast<const T*>(x), incx);                             \
  }
#define TT_VSEARCH_ABS(p, T, name, V)                                        \
  TT_VSEARCH_FORTRAN(p, T, name, V, amax, true)                              \
  TT_VSEARCH_FORTRAN(p, T, name, V, amin, true)                              \
  TT_VSEARCH_CBLAS(p, T, name, V, amax)                                      \
  TT_VSEARCH_CBLAS(p, T, name, V, amin)

#define TT_MAX_REAL(p, T, name)                                              \
  TT_VSEARCH_ABS(p, T, name, T)                                              \
  TT_VSEARCH_FORTRAN(p, T, name, T, max, false)                              \
  TT_VSEARCH_FORTRAN(p, T, name, T, min, false)
#define TT_MAX_COMPLEX(p, T, name) TT_VSEARCH_ABS(p, T, name, void)

TESMIRA_MAX_REAL(TT_MAX_REAL)
TESMIRA_MAX_COMPLEX(TT_MAX_COMPLEX)
