// Exported float dot products accumulated in double: dsdot_ and
// cblas_dsdot return the double sum; sdsdot_ and cblas_sdsdot add a float
// scalar to it in double and round once. Their slot belongs to the double
// block of the table.
#include "include/public/cblas.h"
#include "interface/level1_dot.h"

using namespace tesmira;

TESMIRA_API double dsdot_(const int* n, const float* x, const int* incx,
                          const float* y, const int* incy) {
  return dsdot_run(*n, x, *incx, y, *incy);
}

TESMIRA_API double cblas_dsdot(int n, const float* x, int incx, const float* y,
                               int incy) {
  return dsdot_run(n, x, incx, y, incy);
}

TESMIRA_API float sdsdot_(const int* n, const float* sb, const float* x,
                          const int* incx, const float* y, const int* incy) {
  return sdsdot_run(*n, *sb, x, *incx, y, *incy);
}

TESMIRA_API float cblas_sdsdot(int n, float alpha, const float* x, int incx,
                               const float* y, int incy) {
  return sdsdot_run(n, alpha, x, incx, y, incy);
}
