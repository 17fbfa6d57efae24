// Exported symmetric and Hermitian update entry points: ?syr_, ?spr_,
// ?syr2_, ?spr2_ and their CBLAS twins (real), csyr_, cspr_, csyr2_, cspr2_
// and the z twins (complex symmetric, Fortran-style only), ?her_, ?hpr_,
// ?her2_, ?hpr2_ and their CBLAS twins (Hermitian). A precision joins a
// list when its kernel sets fill the Level-1 slots in every table, so no
// exported name reaches an unbuilt kernel.
#include "include/public/cblas.h"
#include "interface/sym_entry.h"

using namespace tesmira;

// X(precision letter, real type)
#define TESMIRA_SYM_UPDATE_REAL_ENTRIES(X) X(s, float) X(d, double)
// These rows feed only the Fortran-style expansion at the end, unlike the real and Hermitian
// lists, which are expanded twice.
#define TESMIRA_SYM_UPDATE_COMPLEX_ENTRIES(X) X(c, float) X(z, double)
// Kept apart from the complex symmetric list because the same precision letter leads to other
// names and to herm = true, as with csyr_ and cher_.
#define TESMIRA_HERM_UPDATE_ENTRIES(X) X(c, float) X(z, double)

// Expands to the function name alone, so each use adds its own parenthesised argument list. For
// example, TT_UPD_RUN(c, true, false, true) names the run behind cher2_: Hermitian, full storage,
// rank 2.
#define TT_UPD_RUN(p, herm, packed, rank2) \
  symentry::update_run<prec_##p, herm, packed, rank2>

// Fortran-style: (uplo, n, alpha, x, incx, [y, incy,] a, lda | ap). The
// Hermitian rank-1 alpha is real.
#define TT_SYR_FORTRAN(p, T, name, herm, A)                                    \
  TESMIRA_API void p##name##_(const char* uplo, const int* n, const A* alpha,   \
                              const T* x, const int* incx, T* a,               \
                              const int* lda) {                                \
    TT_UPD_RUN(p, herm, false, false)(                                         \
        fortran_all_good, #p #name "_",                                        \
        symentry::fortran_code<herm, symentry::op::syr>(uplo), *n, alpha, x,   \
        *incx, nullptr, 1, a, *lda);                                           \
  }
// There is no y in a rank-1 update, so nullptr and 1 fill its places; update_run neither checks
// nor rebases them. The lda of 0 is likewise unchecked for packed storage. A is the same type for
// cspr_ and chpr_, yet the amount read differs: the symmetric form uses alpha[0] and alpha[1], the
// Hermitian one only alpha[0], as update_run decides from herm.
#define TT_SPR_FORTRAN(p, T, name, herm, A)                                    \
  TESMIRA_API void p##name##_(const char* uplo, const int* n, const A* alpha,   \
                              const T* x, const int* incx, T* ap) {            \
    TT_UPD_RUN(p, herm, true, false)(                                          \
        fortran_all_good, #p #name "_",                                        \
        symentry::fortran_code<herm, symentry::op::spr>(uplo), *n, alpha, x,   \
        *incx, nullptr, 1, ap, 0);                                             \
  }
// The last parameter of update_run keeps its default of false, so a zero incx is reported at
// position 5, a zero incy at 7 and a short lda at 9. Unlike the rank-1 case, alpha is a full
// complex pair for the Hermitian form too.
#define TT_SYR2_FORTRAN(p, T, name, herm)                                      \
  TESMIRA_API void p##name##_(const char* uplo, const int* n, const T* alpha,   \
                              const T* x, const int* incx, const T* y,         \
                              const int* incy, T* a, const int* lda) {         \
    TT_UPD_RUN(p, herm, false, true)(                                          \
        fortran_all_good, #p #name "_",                                        \
        symentry::fortran_code<herm, symentry::op::syr2>(uplo), *n, alpha, x,  \
        *incx, y, *incy, a, *lda);                                             \
  }
// The packed rank-2 form keeps the increment positions of the full one, 5 and 7, because ap comes
// after both vectors. Nothing follows ap, so the 0 passed for lda stands for no caller argument.
#define TT_SPR2_FORTRAN(p, T, name, herm)                                      \
  TESMIRA_API void p##name##_(const char* uplo, const int* n, const T* alpha,   \
                              const T* x, const int* incx, const T* y,         \
                              const int* incy, T* ap) {                        \
    TT_UPD_RUN(p, herm, true, true)(                                           \
        fortran_all_good, #p #name "_",                                        \
        symentry::fortran_code<herm, symentry::op::spr2>(uplo), *n, alpha, x,  \
        *incx, y, *incy, ap, 0);                                               \
  }
// Names are passed whole here, so syr with s gives ssyr_. The same macro serves the real and the
// complex symmetric lists; with c, T is float and alpha still points to two values.
#define TT_SYM_UPDATES_FORTRAN(p, T)                                     \
  TT_SYR_FORTRAN(p, T, syr, false, T) TT_SPR_FORTRAN(p, T, spr, false, T) \
  TT_SYR2_FORTRAN(p, T, syr2, false) TT_SPR2_FORTRAN(p, T, spr2, false)
// T stands for one real value in the rank-1 pair, where alpha is real, and for the parts of a
// complex pair in the rank-2 pair. The types alone do not show this difference.
#define TT_HERM_UPDATES_FORTRAN(p, T)                                   \
  TT_SYR_FORTRAN(p, T, her, true, T) TT_SPR_FORTRAN(p, T, hpr, true, T) \
  TT_SYR2_FORTRAN(p, T, her2, true) TT_SPR2_FORTRAN(p, T, hpr2, true)

// CBLAS. Rank-1: alpha real by value in every precision. Rank-2: real
// alpha by value, complex by pointer; row-major Hermitian calls report the
// two increments at each other's positions.
#define TT_SYR_CBLAS(p, T, V, name, herm, packed, mat_args, mat_pass)        \
  TESMIRA_API void cblas_##p##name(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,      \
                                   int n, T alpha, const V* x, int incx,      \
                                   mat_args) {                                \
    constexpr routine_name nm = symentry::routine_of<                         \
        prec_##p, herm,                                                       \
        packed ? symentry::op::spr : symentry::op::syr>();                    \
    const int order = cblas_order(layout, nm);                                \
    if (order < 0) return;                                                    \
    const T alpha_v[1] = {alpha};                                             \
    TT_UPD_RUN(p, herm, packed, false)(                                       \
        cblas_all_good, "cblas_" #p #name,                                    \
        symentry::uplo_cblas(order, uplo, herm), n, alpha_v,                  \
        static_cast<const T*>(x), incx, nullptr, 1, mat_pass);                \
  }
// The by-value alpha becomes a one-element array because update_run takes a pointer; the array
// lives until the wrapper returns.
#define TT_SCALAR_real(T) const T alpha_v[1] = {alpha};
// Points at the caller's real and imaginary parts without copying them. It defines the same name
// as the real variant, so one wrapper body fits both.
#define TT_SCALAR_complex(T) const T* alpha_v = static_cast<const T*>(alpha);
// The final argument is true only for a row-major Hermitian call. It changes the reported position
// and nothing else: with incx = 0, cblas_cher2 reports 7 for row-major and 5 for column-major. x
// and y keep their order, since the reversed conjugation is already carried by triangle codes 2
// and 3 from uplo_cblas. Symmetric calls pass false in both layouts.
#define TT_SYR2_CBLAS(p, T, S, V, name, herm, packed, form, mat_args,         \
                      mat_pass)                                               \
  TESMIRA_API void cblas_##p##name(CBLAS_LAYOUT layout, CBLAS_UPLO uplo,      \
                                   int n, S alpha, const V* x, int incx,      \
                                   const V* y, int incy, mat_args) {          \
    constexpr routine_name nm = symentry::routine_of<                         \
        prec_##p, herm,                                                       \
        packed ? symentry::op::spr2 : symentry::op::syr2>();                  \
    const int order = cblas_order(layout, nm);                                \
    if (order < 0) return;                                                    \
    TT_SCALAR_##form(T)                                                       \
    TT_UPD_RUN(p, herm, packed, true)(                                        \
        cblas_all_good, "cblas_" #p #name,                                    \
        symentry::uplo_cblas(order, uplo, herm), n, alpha_v,                  \
        static_cast<const T*>(x), incx, static_cast<const T*>(y), incy,       \
        mat_pass, herm && order == 1);                                        \
  }
// Each of these is handed to a wrapper macro as one argument and expanded after the arguments have
// been split, so the comma inside it does no harm. That holds while the wrappers paste mat_args
// and mat_pass straight into a function's parentheses; passing them on to a further macro would
// split them in two.
#define TT_FULL_ARGS(V) V *a, int lda
#define TT_PACKED_ARGS(V) V *ap
// The names a and lda must match those declared by TT_FULL_ARGS, as the call is built from both.
#define TT_FULL_PASS(T) static_cast<T*>(a), lda
// Supplies the lda argument that update_run expects, as 0, so packed and full wrappers can share
// one body.
#define TT_PACKED_PASS(T) static_cast<T*>(ap), 0
// T serves as vector, matrix and scalar type. The packed flag must agree with the ARGS and PASS
// pair beside it, since the flag picks the driver and the pair picks the signature.
#define TT_SYM_UPDATES_CBLAS(p, T)                                             \
  TT_SYR_CBLAS(p, T, T, syr, false, false, TT_FULL_ARGS(T), TT_FULL_PASS(T))   \
  TT_SYR_CBLAS(p, T, T, spr, false, true, TT_PACKED_ARGS(T), TT_PACKED_PASS(T)) \
  TT_SYR2_CBLAS(p, T, T, T, syr2, false, false, real, TT_FULL_ARGS(T),         \
                TT_FULL_PASS(T))                                               \
  TT_SYR2_CBLAS(p, T, T, T, spr2, false, true, real, TT_PACKED_ARGS(T),        \
                TT_PACKED_PASS(T))
// The ARGS macros take void to declare the public parameter, while the PASS macros take T to cast
// it back. The rank-1 rows name no scalar form because their alpha is a real T by value; the
// rank-2 rows need const void* together with complex.
#define TT_HERM_UPDATES_CBLAS(p, T)                                            \
  TT_SYR_CBLAS(p, T, void, her, true, false, TT_FULL_ARGS(void),               \
               TT_FULL_PASS(T))                                                \
  TT_SYR_CBLAS(p, T, void, hpr, true, true, TT_PACKED_ARGS(void),              \
               TT_PACKED_PASS(T))                                              \
  TT_SYR2_CBLAS(p, T, const void*, void, her2, true, false, complex,           \
                TT_FULL_ARGS(void), TT_FULL_PASS(T))                           \
  TT_SYR2_CBLAS(p, T, const void*, void, hpr2, true, true, complex,            \
                TT_PACKED_ARGS(void), TT_PACKED_PASS(T))

// Each row exports four routines per expansion: full and packed storage, each at rank 1 and rank
// 2. The complex symmetric list is expanded once, so csyr_ and its relatives are defined here
// without CBLAS twins.
TESMIRA_SYM_UPDATE_REAL_ENTRIES(TT_SYM_UPDATES_FORTRAN)
TESMIRA_SYM_UPDATE_REAL_ENTRIES(TT_SYM_UPDATES_CBLAS)
TESMIRA_SYM_UPDATE_COMPLEX_ENTRIES(TT_SYM_UPDATES_FORTRAN)
TESMIRA_HERM_UPDATE_ENTRIES(TT_HERM_UPDATES_FORTRAN)
TESMIRA_HERM_UPDATE_ENTRIES(TT_HERM_UPDATES_CBLAS)
