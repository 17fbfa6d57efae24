// Exported modified plane rotations: srotm_, drotm_ and their CBLAS twins.
// They are computed in the entry point and need no kernel.
#include "include/public/cblas.h"
#include "interface/level1_rot.h"

using namespace tesmira;

#define TT_ROTM(p, T)                                                        \
  TESMIRA_API void p##rotm_(const int* n, T* x, const int* incx, T* y,       \
                            const int* incy, const T* param) {               \
    rotm_run<T>(*n, x, *incx, y, *incy, param);                              \
  }                                                                          \
  TESMIRA_API void cblas_##p##rotm(int n, T* x, int incx, T* y, int incy,    \
                                   const T* param) {                         \
    rotm_run<T>(n, x, incx, y, incy, param);                                 \
  }

TT_ROTM(s, float)
TT_ROTM(d, double)
