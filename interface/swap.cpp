// Exported swap entry points (x and y exchanged): ?swap_ and cblas_?swap for
// the precisions whose kernels are built.
#include "include/public/cblas.h"
#include "interface/level1_update.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_SWAP_REAL(X) X(s, float) X(d, double)
// T is the type of one part, not of a whole complex element.
#define TESMIRA_SWAP_COMPLEX(X) X(c, float) X(z, double)

// Real and complex precisions share this form, because both take T* vectors here; only the CBLAS
// signatures differ.
#define TT_SWAP_FORTRAN(p, T)                                                \
  TESMIRA_API void p##swap_(const int* n, T* x, const int* incx, T* y,       \
                            const int* incy) {                               \
    swap_run<prec_##p>(*n, x, *incx, y, *incy);                              \
  }

// Takes typed vectors by value of n and the increments, so nothing is cast.
#define TT_SWAP_REAL(p, T)                                                   \
  TT_SWAP_FORTRAN(p, T)                                                      \
  TESMIRA_API void cblas_##p##swap(int n, T* x, int incx, T* y, int incy) {  \
    swap_run<prec_##p>(n, x, incx, y, incy);                                 \
  }

// The CBLAS form receives void* vectors and casts them to T* for swap_run. The increments pass
// unscaled, in the same units as in the Fortran-style form.
#define TT_SWAP_COMPLEX(p, T)                                                \
  TT_SWAP_FORTRAN(p, T)                                                      \
  TESMIRA_API void cblas_##p##swap(int n, void* x, int incx, void* y,        \
                                   int incy) {                               \
    swap_run<prec_##p>(n, static_cast<T*>(x), incx, static_cast<T*>(y),      \
                       incy);                                                \
  }

// Each row expands to one Fortran-style and one CBLAS function, as with cswap_ and cblas_cswap.
TESMIRA_SWAP_REAL(TT_SWAP_REAL)
TESMIRA_SWAP_COMPLEX(TT_SWAP_COMPLEX)
