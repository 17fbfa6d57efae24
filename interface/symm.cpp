// Exported SYMM and HEMM entry points: ?symm_, ?hemm_ and their CBLAS twins
// for the precisions whose kernels are built. A precision joins its list
// when its kernel set fills the slots the drivers call.
#include <cstddef>

#include "include/public/cblas.h"
#include "interface/symm_entry.h"

using namespace tesmira;

// X(precision letter, real type, operation, Hermitian)
#define TESMIRA_SYMM_REAL_ENTRIES(X) X(d, double, symm, false) X(s, float, symm, false)
// Name and flag must agree in each row: X(z, double, hemm, true) exports zhemm_, and the true is
// what selects the Hermitian driver table. T is the type of one component, so a complex element
// spans two T.
#define TESMIRA_SYMM_COMPLEX_ENTRIES(X)                                  \
  X(z, double, symm, false) X(z, double, hemm, true) X(c, float, symm, false) \
  X(c, float, hemm, true)

// symm_fortran dereferences m, n, lda, ldb and ldc before the argument checks run, so these must
// not be null. alpha and beta stay pointers, which lets one macro serve real and complex
// precisions.
#define TT_SYMM_FORTRAN(p, T, op, herm)                                      \
  TESMIRA_API void p##op##_(const char* side, const char* uplo, const int* m, \
                            const int* n, const T* alpha, const T* a,         \
                            const int* lda, const T* b, const int* ldb,       \
                            const T* beta, T* c, const int* ldc) {            \
    symm_fortran<prec_##p, herm>(side, uplo, m, n, alpha, a, lda, b, ldb,     \
                                 beta, c, ldc, #p #op "_");                   \
  }

// symm_cblas takes its scalars by address, so the locals must outlive the call. A row-major left,
// upper call with m = 3 and n = 5 runs as right, lower with m = 5 and n = 3, so lda must be at
// least 3, ldb and ldc at least 5.
#define TT_SYMM_CBLAS_REAL(p, T, op, herm)                                     \
  TESMIRA_API void cblas_##p##op(CBLAS_LAYOUT layout, CBLAS_SIDE side,          \
                                CBLAS_UPLO uplo, int m, int n, T alpha,        \
                                const T* a, int lda, const T* b, int ldb,      \
                                T beta, T* c, int ldc) {                       \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    symm_cblas<prec_##p, herm>(layout, side, uplo, m, n, &alpha_copy, a, lda,  \
                               b, ldb, &beta_copy, c, ldc, "cblas_" #p #op);   \
  }

// The caller's pairs are passed on uncopied. HEMM takes beta as a pair too, unlike HERK, whose
// beta is one real value.
#define TT_SYMM_CBLAS_COMPLEX(p, T, op, herm)                                  \
  TESMIRA_API void cblas_##p##op(CBLAS_LAYOUT layout, CBLAS_SIDE side,          \
                                CBLAS_UPLO uplo, int m, int n,                 \
                                const void* alpha, const void* a, int lda,     \
                                const void* b, int ldb, const void* beta,      \
                                void* c, int ldc) {                            \
    symm_cblas<prec_##p, herm>(                                                \
        layout, side, uplo, m, n, static_cast<const T*>(alpha),                \
        static_cast<const T*>(a), lda, static_cast<const T*>(b), ldb,          \
        static_cast<const T*>(beta), static_cast<T*>(c), ldc,                  \
        "cblas_" #p #op);                                                      \
  }

// The CBLAS macro must suit its list: the real one would pass a single value where a complex
// precision needs a pair.
TESMIRA_SYMM_REAL_ENTRIES(TT_SYMM_FORTRAN)
TESMIRA_SYMM_REAL_ENTRIES(TT_SYMM_CBLAS_REAL)
TESMIRA_SYMM_COMPLEX_ENTRIES(TT_SYMM_FORTRAN)
TESMIRA_SYMM_COMPLEX_ENTRIES(TT_SYMM_CBLAS_COMPLEX)
