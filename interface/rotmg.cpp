// Exported modified rotation generators: srotmg_, drotmg_ and their CBLAS
// twins (which take y1 by value).
#include "include/public/cblas.h"
#include "interface/rotation_generators.h"
#include "include/tesmira_export.h"

using namespace tesmira;

#define TT_ROTMG(p, T)                                                       \
  TESMIRA_API void p##rotmg_(T* d1, T* d2, T* x1, const T* y1, T* param) {   \
    rotmg_run<T>(d1, d2, x1, *y1, param);                                    \
  }                                                                          \
  TESMIRA_API void cblas_##p##rotmg(T* d1, T* d2, T* x1, T y1, T* param) {   \
    rotmg_run<T>(d1, d2, x1, y1, param);                                     \
  }

TT_ROTMG(s, float)
TT_ROTMG(d, double)
