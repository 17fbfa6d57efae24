// Exported complex Givens rotation generators: crotg_, zrotg_ and their
// CBLAS twins. a, b and s point to (re, im) pairs, c to a real.
#include "include/public/cblas.h"
#include "interface/rotation_generators.h"
#include "include/tesmira_export.h"

using namespace tesmira;

#define TT_CROTG(p, T)                                                       \
  TESMIRA_API void p##rotg_(void* a, const void* b, T* c, void* s) {         \
    crotg_run<T>(static_cast<T*>(a), static_cast<const T*>(b), c,            \
                 static_cast<T*>(s));                                        \
  }                                                                          \
  TESMIRA_API void cblas_##p##rotg(void* a, void* b, T* c, void* s) {        \
    crotg_run<T>(static_cast<T*>(a), static_cast<const T*>(b), c,            \
                 static_cast<T*>(s));                                        \
  }

TT_CROTG(c, float)
TT_CROTG(z, double)
