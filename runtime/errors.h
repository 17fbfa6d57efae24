// Message outlets and the small Fortran-callable helpers LAPACK expects.
#pragma once
#include <cstddef>

#include "include/tesmira_export.h"

// Writes `message` as it is to standard error when the TESMIRA_VERBOSE level
// read at load is at least `level` (level 0 always prints).
TESMIRA_API void tesmira_warning(int level, const char* message);

// Reports a bad argument of a Fortran-style routine on standard output:
// " ** On entry to %6s parameter number %2d had an illegal value\n".
// `name` is the first `len` characters (fewer when a NUL comes first, and at
// most xerbla_name_limit). xerbla_ is weak: an application's own xerbla_
// replaces it, also for the library's own reports, so library code calls
// xerbla_ (never __xerbla). Returns 0.
TESMIRA_API int xerbla_(const char* name, const int* info, std::size_t len);
TESMIRA_API int __xerbla(const char* name, const int* info, std::size_t len);

// The C-interface reporter: when p is not 0 writes "Parameter %d to routine
// %s was incorrect\n", then the caller's formatted text, to standard error,
// and ends the process with exit(-1).
TESMIRA_API __attribute__((noreturn)) void cblas_xerbla(int p, const char* routine,
                                           const char* format, ...);

// 1 if the first bytes of a and b are equal once bytes from 'a' up are
// reduced by 32 (case-insensitive for letters). Fortran callers pass two
// hidden lengths after the pointers; nothing reads them, so none is declared.
TESMIRA_API int lsame_(const char* a, const char* b);

// |re| + |im| of a complex value stored as (re, im).
TESMIRA_API float scabs1_(const float* z);
TESMIRA_API double dcabs1_(const double* z);

// Magnitude of a complex value, scaled so no intermediate overflows.
TESMIRA_API float c_abs(const float* z);
TESMIRA_API double z_abs(const double* z);

namespace tesmira {
// The most characters of a routine name xerbla_ prints, whatever length its
// caller passes.
inline constexpr std::size_t xerbla_name_limit = 64;
}  // namespace tesmira
