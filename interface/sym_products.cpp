// Exported symmetric and Hermitian product entry points: ?symv_, ?sbmv_,
// ?spmv_ and their CBLAS twins (real), csymv_, csbmv_, cspmv_ and the z
// twins (complex symmetric, Fortran-style only), ?hemv_, ?hbmv_, ?hpmv_
// and their CBLAS twins (Hermitian). A precision joins a list when its
// kernel sets fill the Level-1 and symv/hemv slots in every table, so no
// exported name reaches an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/sym_entry.h"

using namespace tesmira;
using symentry::op;

// X(precision letter, real type)
#define TESMIRA_SYM_PRODUCT_REAL_ENTRIES(X) X(s, float) X(d, double)
// This list holds the same rows as the Hermitian one below but drives different names: its c row
// leads to csymv_, the other's to chemv_. Keeping them apart lets a precision join one family
// without the other.
#define TESMIRA_SYM_PRODUCT_COMPLEX_ENTRIES(X) X(c, float) X(z, double)
#define TESMIRA_HERM_PRODUCT_ENTRIES(X) X(c, float) X(z, double)

// Fortran-style: (uplo, n, [k,] alpha, a, [lda,] x, incx, beta, y, incy).
#define TT_SYMP_FORTRAN(p, T, name, herm)                                     \
  TESMIRA_API void p##name##v_(const char* uplo, const int* n, const T* alpha, \
                               const T* a, const int* lda, const T* x,        \
                               const int* incx, const T* beta, T* y,          \
                               const int* incy) {                             \
    symentry::product_run<prec_##p, herm, op::symv>(                          \
        fortran_all_good, #p #name "v_",                                      \
        symentry::fortran_code<herm, op::symv>(uplo), *n, 0, alpha, a, *lda,  \
        x, *incx, beta, y, *incy);                                            \
  }
// The band form is the one that passes a real k. product_run then wants lda to be at least k + 1,
// so k = 2 needs lda of 3 or more, and it reports a bad lda at position 6 and a negative k at
// position 3. All integers are read through their pointers before any check, so the pointers must
// be valid even for an empty problem.
#define TT_SBMV_FORTRAN(p, T, name, herm)                                     \
  TESMIRA_API void p##name##bmv_(const char* uplo, const int* n,              \
                                 const int* k, const T* alpha, const T* a,    \
                                 const int* lda, const T* x, const int* incx, \
                                 const T* beta, T* y, const int* incy) {      \
    symentry::product_run<prec_##p, herm, op::sbmv>(                          \
        fortran_all_good, #p #name "bmv_",                                    \
        symentry::fortran_code<herm, op::sbmv>(uplo), *n, *k, alpha, a, *lda, \
        x, *incx, beta, y, *incy);                                            \
  }
// Packed storage has neither k nor lda, so both go in as 0 and product_run leaves them unchecked
// for op::spmv. With no lda in the list, later positions move down by one: a zero incx is reported
// at 6 and a zero incy at 9. The letters V and M are refused here even when herm is true, because
// takes_reversed covers only the full and band products.
#define TT_SPMV_FORTRAN(p, T, name, herm)                                     \
  TESMIRA_API void p##name##pmv_(const char* uplo, const int* n,              \
                                 const T* alpha, const T* ap, const T* x,     \
                                 const int* incx, const T* beta, T* y,        \
                                 const int* incy) {                           \
    symentry::product_run<prec_##p, herm, op::spmv>(                          \
        fortran_all_good, #p #name "pmv_",                                    \
        symentry::fortran_code<herm, op::spmv>(uplo), *n, 0, alpha, ap, 0, x, \
        *incx, beta, y, *incy);                                               \
  }
// The name pieces differ because the macros add different endings: sym plus v gives ssymv_, while
// s plus bmv or pmv gives ssbmv_ and sspmv_. Passing false selects driver tables with two triangle
// codes, so no code above 1 may reach them.
#define TT_SYM_PRODUCTS_FORTRAN(p, T)  \
  TT_SYMP_FORTRAN(p, T, sym, false)    \
  TT_SBMV_FORTRAN(p, T, s, false)      \
  TT_SPMV_FORTRAN(p, T, s, false)
// Here hem plus v gives chemv_, and h plus bmv or pmv gives chbmv_ and chpmv_. Passing true
// selects the tables with four triangle codes.
#define TT_HERM_PRODUCTS_FORTRAN(p, T) \
  TT_SYMP_FORTRAN(p, T, hem, true)      \
  TT_SBMV_FORTRAN(p, T, h, true)       \
  TT_SPMV_FORTRAN(p, T, h, true)

// CBLAS: real scalars by value, complex ones by pointer; the row-major
// matrix is the column-major one of the mapped triangle.
#define TT_SYMP_CBLAS_SCALARS_real(T)                   \
  const T alpha_v[1] = {alpha}, beta_v[1] = {beta};
// Complex scalars are not copied; the caller's storage is viewed as T and must hold the real part
// followed by the imaginary part. Both variants define alpha_v and beta_v, so the function bodies
// below need not know which one they use.
#define TT_SYMP_CBLAS_SCALARS_complex(T)                \
  const T* alpha_v = static_cast<const T*>(alpha);      \
  const T* beta_v = static_cast<const T*>(beta);
// S is the scalar parameter type, V the element type of the arrays, and form picks the scalar
// macro by pasting its name. The layout is decoded first because uplo_cblas needs it, and a bad
// one returns before y is touched. Row-major Upper starts as code 0 and becomes 0 ^ 1 = 1 for a
// symmetric matrix and 3 - 0 = 3 for a Hermitian one. A bad uplo stays negative and is reported by
// product_run.
#define TT_SYMP_CBLAS(p, T, S, V, name, herm, form)                           \
  TESMIRA_API void cblas_##p##name##v(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,   \
                                      int n, S alpha, const V* a, int lda,    \
                                      const V* x, int incx, S beta, V* y,     \
                                      int incy) {                             \
    constexpr routine_name nm = symentry::routine_of<prec_##p, herm, op::symv>();   \
    const int order = cblas_order(layout, nm);                                \
    if (order < 0) return;                                                    \
    TT_SYMP_CBLAS_SCALARS_##form(T)                                           \
    symentry::product_run<prec_##p, herm, op::symv>(                          \
        cblas_all_good, "cblas_" #p #name "v",                                \
        symentry::uplo_cblas(order, uplo, herm), n, 0, alpha_v,               \
        static_cast<const T*>(a), lda, static_cast<const T*>(x), incx,        \
        beta_v, static_cast<T*>(y), incy);                                    \
  }
// Only the triangle code depends on the layout; k and lda pass unchanged. With k = 1 and lda = 2,
// row-major Upper keeps element (0,1) at a[1], which is where column-major Lower keeps (1,0).
#define TT_SBMV_CBLAS(p, T, S, V, name, herm, form)                           \
  TESMIRA_API void cblas_##p##name##bmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, \
                                        int n, int k, S alpha, const V* a,    \
                                        int lda, const V* x, int incx,        \
                                        S beta, V* y, int incy) {             \
    constexpr routine_name nm = symentry::routine_of<prec_##p, herm, op::sbmv>();   \
    const int order = cblas_order(layout, nm);                                \
    if (order < 0) return;                                                    \
    TT_SYMP_CBLAS_SCALARS_##form(T)                                           \
    symentry::product_run<prec_##p, herm, op::sbmv>(                          \
        cblas_all_good, "cblas_" #p #name "bmv",                              \
        symentry::uplo_cblas(order, uplo, herm), n, k, alpha_v,               \
        static_cast<const T*>(a), lda, static_cast<const T*>(x), incx,        \
        beta_v, static_cast<T*>(y), incy);                                    \
  }
// Packed rows of one triangle have the same sequence as packed columns of the other, so ap needs
// no reordering. For n = 3, row-major Upper runs (0,0), (0,1), (0,2), (1,1), and column-major
// Lower runs (0,0), (1,0), (2,0), (1,1).
#define TT_SPMV_CBLAS(p, T, S, V, name, herm, form)                           \
  TESMIRA_API void cblas_##p##name##pmv(CBLAS_LAYOUT layout, CBLAS_UPLO uplo, \
                                        int n, S alpha, const V* ap,          \
                                        const V* x, int incx, S beta, V* y,   \
                                        int incy) {                           \
    constexpr routine_name nm = symentry::routine_of<prec_##p, herm, op::spmv>();   \
    const int order = cblas_order(layout, nm);                                \
    if (order < 0) return;                                                    \
    TT_SYMP_CBLAS_SCALARS_##form(T)                                           \
    symentry::product_run<prec_##p, herm, op::spmv>(                          \
        cblas_all_good, "cblas_" #p #name "pmv",                              \
        symentry::uplo_cblas(order, uplo, herm), n, 0, alpha_v,               \
        static_cast<const T*>(ap), 0, static_cast<const T*>(x), incx, beta_v, \
        static_cast<T*>(y), incy);                                            \
  }
// For real precisions S and V are both T, so scalars come by value and the casts in the bodies
// change nothing.
#define TT_SYM_PRODUCTS_CBLAS(p, T)                         \
  TT_SYMP_CBLAS(p, T, T, T, sym, false, real)               \
  TT_SBMV_CBLAS(p, T, T, T, s, false, real)                 \
  TT_SPMV_CBLAS(p, T, T, T, s, false, real)
// S is const void*, so alpha and beta come by pointer, and V is void, which turns the array
// parameters into untyped pointers. The word complex must match S, since the real scalar macro
// would try to store a pointer in a T.
#define TT_HERM_PRODUCTS_CBLAS(p, T)                                 \
  TT_SYMP_CBLAS(p, T, const void*, void, hem, true, complex)          \
  TT_SBMV_CBLAS(p, T, const void*, void, h, true, complex)           \
  TT_SPMV_CBLAS(p, T, const void*, void, h, true, complex)

// The complex symmetric list is expanded with the Fortran-style macro alone, so csymv_ is defined
// here without a CBLAS twin. Adding a row to a list exports all three storage forms of that
// precision at once.
TESMIRA_SYM_PRODUCT_REAL_ENTRIES(TT_SYM_PRODUCTS_FORTRAN)
TESMIRA_SYM_PRODUCT_REAL_ENTRIES(TT_SYM_PRODUCTS_CBLAS)
TESMIRA_SYM_PRODUCT_COMPLEX_ENTRIES(TT_SYM_PRODUCTS_FORTRAN)
TESMIRA_HERM_PRODUCT_ENTRIES(TT_HERM_PRODUCTS_FORTRAN)
TESMIRA_HERM_PRODUCT_ENTRIES(TT_HERM_PRODUCTS_CBLAS)
