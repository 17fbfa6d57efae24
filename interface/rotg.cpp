// Exported Givens rotation generators: srotg_, drotg_ and their CBLAS twins.
#include "include/public/cblas.h"
#include "interface/rotation_generators.h"
#include "include/tesmira_export.h"

using namespace tesmira;

// Both forms hand their four pointers straight to rotg_run<T>, because the CBLAS form also takes
// each argument by address, so no value needs a temporary.
#define TT_ROTG(p, T)                                                        \
  TESMIRA_API void p##rotg_(T* a, T* b, T* c, T* s) { rotg_run<T>(a, b, c, s); } \
  TESMIRA_API void cblas_##p##rotg(T* a, T* b, T* c, T* s) {                 \
    rotg_run<T>(a, b, c, s);                                                 \
  }

TT_ROTG(s, float)
TT_ROTG(d, double)
