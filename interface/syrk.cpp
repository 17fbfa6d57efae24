// Exported rank-k and rank-2k entry points: ?syrk_, ?syr2k_, ?herk_,
// ?her2k_ and their CBLAS twins for the precisions whose kernels are
// built. A precision joins its list when its kernel set fills the slots the
// drivers call (in every target it can select), so no exported name can
// reach an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/syrk_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_RANK_REAL_ENTRIES(X) X(s, float) X(d, double)
// This list feeds the symmetric routines, where a complex precision accepts only N and T.
// rank_form maps C to -1 here, so a call such as zsyrk_ with trans C is reported as bad argument 2
// instead of being run as T. T, the macro parameter, is the type of one component, so lda and ldc
// count complex elements while the pointers step over reals, two to an element.
#define TESMIRA_RANK_COMPLEX_ENTRIES(X) X(z, double) X(c, float)
// Kept apart from the symmetric list although the entries match, because these rows instantiate
// the templates with the Hermitian flag set. Each precision named here needs the true
// specialisations of rank_k_drivers and rank_2k_drivers, which come from TESMIRA_HERK_PRECISIONS
// in syrk_entry.h. The primary templates are only declared, so a row without them fails to compile
// rather than falling back to the symmetric drivers.
#define TESMIRA_RANK_HERMITIAN_ENTRIES(X) X(z, double) X(c, float)

// Fortran-style, every precision: scalars by reference.
#define TT_RANK_FORTRAN(p, T, rk, r2k, herm)                                  \
  TESMIRA_API void p##rk##_(const char* uplo, const char* trans, const int* n, \
                            const int* k, const T* alpha, const T* a,          \
                            const int* lda, const T* beta, T* c,               \
                            const int* ldc) {                                  \
    rank_fortran<prec_##p, false, herm>(uplo, trans, n, k, alpha, a, lda,      \
                                        nullptr, nullptr, beta, c, ldc,        \
                                        #p #rk "_");                           \
  }                                                                            \
  TESMIRA_API void p##r2k##_(const char* uplo, const char* trans,              \
                             const int* n, const int* k, const T* alpha,       \
                             const T* a, const int* lda, const T* b,           \
                             const int* ldb, const T* beta, T* c,              \
                             const int* ldc) {                                 \
    rank_fortran<prec_##p, true, herm>(uplo, trans, n, k, alpha, a, lda, b,    \
                                       ldb, beta, c, ldc, #p #r2k "_");        \
  }
// Fixes the names and the flag so that the five-parameter macro fits the X(p, T) shape of the
// lists: X(s, float) yields ssyrk_ and ssyr2k_. The rank-k half passes null for b and ldb;
// rank_fortran turns the null ldb into 0, and the rank-k check never tests it. The least lda
// depends on the form: with n = 4 and k = 7 it is 4 for N but 7 for T, while ldc must be at least
// 4 in both cases.
#define TT_RANK_FORTRAN_SYM(p, T) TT_RANK_FORTRAN(p, T, syrk, syr2k, false)
// With the flag true, rank_form accepts N and C and rejects T. The generated signatures declare
// every scalar as const T*, which hides a difference the caller must respect: herk reads one real
// value through alpha, her2k reads a (real, imaginary) pair, and beta is one real value in both.
// Changing the flag without the names would therefore change how many values are read through
// these pointers.
#define TT_RANK_FORTRAN_HERM(p, T) TT_RANK_FORTRAN(p, T, herk, her2k, true)

// CBLAS, real: scalars by value, kept in locals.
#define TT_RANK_CBLAS_REAL(p, T)                                               \
  TESMIRA_API void cblas_##p##syrk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,        \
                                  CBLAS_TRANSPOSE trans, int n, int k,         \
                                  T alpha, const T* a, int lda, T beta, T* c,  \
                                  int ldc) {                                   \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    rank_cblas<prec_##p, false, false>(layout, uplo, trans, n, k, &alpha_copy, \
                                       a, lda, nullptr, 0, &beta_copy, c, ldc, \
                                       "cblas_" #p "syrk");                    \
  }                                                                            \
  TESMIRA_API void cblas_##p##syr2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,       \
                                   CBLAS_TRANSPOSE trans, int n, int k,        \
                                   T alpha, const T* a, int lda, const T* b,   \
                                   int ldb, T beta, T* c, int ldc) {           \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    rank_cblas<prec_##p, true, false>(layout, uplo, trans, n, k, &alpha_copy,  \
                                      a, lda, b, ldb, &beta_copy, c, ldc,      \
                                      "cblas_" #p "syr2k");                    \
  }

// CBLAS, complex symmetric: scalars as pointers to pairs.
#define TT_RANK_CBLAS_COMPLEX(p, T)                                            \
  TESMIRA_API void cblas_##p##syrk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,        \
                                  CBLAS_TRANSPOSE trans, int n, int k,         \
                                  const void* alpha, const void* a, int lda,   \
                                  const void* beta, void* c, int ldc) {        \
    rank_cblas<prec_##p, false, false>(                                        \
        layout, uplo, trans, n, k, static_cast<const T*>(alpha),               \
        static_cast<const T*>(a), lda, nullptr, 0,                             \
        static_cast<const T*>(beta), static_cast<T*>(c), ldc,                  \
        "cblas_" #p "syrk");                                                   \
  }                                                                            \
  TESMIRA_API void cblas_##p##syr2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,       \
                                   CBLAS_TRANSPOSE trans, int n, int k,        \
                                   const void* alpha, const void* a, int lda,  \
                                   const void* b, int ldb, const void* beta,   \
                                   void* c, int ldc) {                         \
    rank_cblas<prec_##p, true, false>(                                         \
        layout, uplo, trans, n, k, static_cast<const T*>(alpha),               \
        static_cast<const T*>(a), lda, static_cast<const T*>(b), ldb,          \
        static_cast<const T*>(beta), static_cast<T*>(c), ldc,                  \
        "cblas_" #p "syr2k");                                                  \
  }

// CBLAS, Hermitian: real scalars by value (rank-k alpha and beta, rank-2k
// beta), the rank-2k alpha as a pointer to its pair.
#define TT_RANK_CBLAS_HERM(p, T)                                               \
  TESMIRA_API void cblas_##p##herk(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,        \
                                  CBLAS_TRANSPOSE trans, int n, int k,         \
                                  T alpha, const void* a, int lda, T beta,     \
                                  void* c, int ldc) {                          \
    const T alpha_copy = alpha, beta_copy = beta;                              \
    rank_cblas<prec_##p, false, true>(                                         \
        layout, uplo, trans, n, k, &alpha_copy, static_cast<const T*>(a), lda, \
        nullptr, 0, &beta_copy, static_cast<T*>(c), ldc, "cblas_" #p "herk");  \
  }                                                                            \
  TESMIRA_API void cblas_##p##her2k(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,       \
                                   CBLAS_TRANSPOSE trans, int n, int k,        \
                                   const void* alpha, const void* a, int lda,  \
                                   const void* b, int ldb, T beta, void* c,    \
                                   int ldc) {                                  \
    const T beta_copy = beta;                                                  \
    rank_cblas<prec_##p, true, true>(                                          \
        layout, uplo, trans, n, k, static_cast<const T*>(alpha),               \
        static_cast<const T*>(a), lda, static_cast<const T*>(b), ldb,          \
        &beta_copy, static_cast<T*>(c), ldc, "cblas_" #p "her2k");             \
  }

// Each list goes through the Fortran macro and then the CBLAS macro that matches its scalar
// passing, giving four names per precision and list, such as zherk_, zher2k_, cblas_zherk and
// cblas_zher2k. A row-major call flips triangle and form: cblas_dsyrk with upper, no-transpose, n
// = 4 and k = 7 runs as lower, transposed, so lda must be at least 7. Only her2k also changes a
// scalar there: alpha = 2 + 3i runs as 2 - 3i, in a local copy that leaves the caller's pair
// untouched. In all of these routines n = 0 counts as empty but k = 0 does not, so a call with k =
// 0 is not dropped by that test.
TESMIRA_RANK_REAL_ENTRIES(TT_RANK_FORTRAN_SYM)
TESMIRA_RANK_REAL_ENTRIES(TT_RANK_CBLAS_REAL)
TESMIRA_RANK_COMPLEX_ENTRIES(TT_RANK_FORTRAN_SYM)
TESMIRA_RANK_COMPLEX_ENTRIES(TT_RANK_CBLAS_COMPLEX)
TESMIRA_RANK_HERMITIAN_ENTRIES(TT_RANK_FORTRAN_HERM)
TESMIRA_RANK_HERMITIAN_ENTRIES(TT_RANK_CBLAS_HERM)
