// Exported GEADD entry points: ?geadd_ and cblas_?geadd for the precisions
// whose geadd slot (and the scal and axpby slots it runs on) are built. A
// precision joins its list with its kernels.
#include "include/public/cblas.h"
#include "interface/geadd_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_GEADD_REAL_ENTRIES(X) X(s, float) X(d, double)
// T is the type of one part, not of a whole complex number, and must equal the real type of prec_c
// or prec_z, or the pointers passed on do not convert.
#define TESMIRA_GEADD_COMPLEX_ENTRIES(X) X(c, float) X(z, double)

// One macro serves real and complex because every scalar comes by reference. The four integers are
// read before any check, so their pointers must be valid even for an empty matrix.
#define TT_GEADD_FORTRAN(p, T)                                                \
  TESMIRA_API void p##geadd_(const int* m, const int* n, const T* alpha,      \
                             const T* a, const int* lda, const T* beta, T* c, \
                             const int* ldc) {                                \
    geadd_fortran<prec_##p>(m, n, alpha, a, lda, beta, c, ldc);               \
  }

// geadd_cblas takes scalars by address, so the by-value ones get local copies, which outlive the
// slot call.
#define TT_GEADD_CBLAS_REAL(p, T)                                          \
  TESMIRA_API void cblas_##p##geadd(CBLAS_LAYOUT layout, int m, int n,      \
                                    T alpha, const T* a, int lda, T beta,   \
                                    T* c, int ldc) {                        \
    const T alpha_copy = alpha, beta_copy = beta;                           \
    geadd_cblas<prec_##p>(layout, m, n, &alpha_copy, a, lda, &beta_copy, c, \
                          ldc);                                             \
  }

// alpha and beta each point to two adjacent T values, real part first; geadd_call reads them as
// [0] and [1].
#define TT_GEADD_CBLAS_COMPLEX(p, T)                                          \
  TESMIRA_API void cblas_##p##geadd(CBLAS_LAYOUT layout, int m, int n,         \
                                    const void* alpha, const void* a, int lda, \
                                    const void* beta, void* c, int ldc) {      \
    geadd_cblas<prec_##p>(layout, m, n, static_cast<const T*>(alpha),          \
                          static_cast<const T*>(a), lda,                       \
                          static_cast<const T*>(beta), static_cast<T*>(c),     \
                          ldc);                                                \
  }

// Each row expands to a whole function, hence no semicolons. A precision in both lists would
// define its Fortran-style name twice.
TESMIRA_GEADD_REAL_ENTRIES(TT_GEADD_FORTRAN)
TESMIRA_GEADD_REAL_ENTRIES(TT_GEADD_CBLAS_REAL)
TESMIRA_GEADD_COMPLEX_ENTRIES(TT_GEADD_FORTRAN)
TESMIRA_GEADD_COMPLEX_ENTRIES(TT_GEADD_CBLAS_COMPLEX)
