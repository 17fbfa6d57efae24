// Exported index searches, for the precisions whose kernels are built:
//   i?amax_, i?amin_ and their CBLAS twins: the element of largest or
//   smallest |x| (complex |re| + |im|);
//   i?max_, i?min_ and their CBLAS twins: the largest or smallest value of
//   real data;
//   cblas_icmax, cblas_izmax, cblas_icmin, cblas_izmin (CBLAS only): the
//   real value searches of the same precision on the caller's n, x and
//   incx, read as reals (see l1_slots in driver/level1/level1.h).
// The Fortran-style searches return a 1-based 32-bit position, the CBLAS
// ones a 0-based unsigned 64-bit index; both give 0 when nothing is
// searched.
#include "include/public/cblas.h"
#include "interface/level1_reduce.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_IMAX_REAL(X) X(s, float) X(d, double)
#define TESMIRA_IMAX_COMPLEX(X) X(c, float) X(z, double)

#define TT_ISEARCH_FORTRAN(p, T, V, op)                                      \
  TESMIRA_API int i##p##op##_(const int* n, const V* x, const int* incx) {   \
    return index_search_fortran<prec_##p, l1_slots<prec_##p>::i##op>(        \
        *n, reinterpret_cast<const T*>(x), *incx);                           \
  }
#define TT_ISEARCH_CBLAS(p, T, V, op, slot)                                  \
  TESMIRA_API CBLAS_INDEX cblas_i##p##op(int n, const V* x, int incx) {      \
    return index_search_cblas<prec_##p, l1_slots<prec_##p>::slot>(           \
        n, reinterpret_cast<const T*>(x), incx);                             \
  }

#define TT_IMAX_REAL(p, T)                                                   \
  TT_ISEARCH_FORTRAN(p, T, T, amax) TT_ISEARCH_FORTRAN(p, T, T, amin)        \
  TT_ISEARCH_FORTRAN(p, T, T, max) TT_ISEARCH_FORTRAN(p, T, T, min)          \
  TT_ISEARCH_CBLAS(p, T, T, amax, iamax) TT_ISEARCH_CBLAS(p, T, T, amin, iamin) \
  TT_ISEARCH_CBLAS(p, T, T, max, imax) TT_ISEARCH_CBLAS(p, T, T, min, imin)

#define TT_IMAX_COMPLEX(p, T)                                                \
  TT_ISEARCH_FORTRAN(p, T, void, amax) TT_ISEARCH_FORTRAN(p, T, void, amin)  \
  TT_ISEARCH_CBLAS(p, T, void, amax, iamax)                                  \
  TT_ISEARCH_CBLAS(p, T, void, amin, iamin)                                  \
  TT_ISEARCH_CBLAS(p, T, void, max, imax)                                    \
  TT_ISEARCH_CBLAS(p, T, void, min, imin)

TESMIRA_IMAX_REAL(TT_IMAX_REAL)
TESMIRA_IMAX_COMPLEX(TT_IMAX_COMPLEX)
