// The exported symmetric and Hermitian Level-2 drivers: band and packed
// products, rank-1 and rank-2 updates in full and packed storage, and the
// threaded full, packed and band products and threaded updates. Every name
// comes from the one variant list below: ?<op>_X for the serial drivers and
// ?<op>_thread_X for the threaded ones, X the stored triangle U or L, and
// for the Hermitian members also V and M (the triangles of U and L with
// every conjugation reversed, as row-major CBLAS calls need).
//
// Vectors come with element 0 at the pointer, also for negative increments.
// The serial drivers and the threaded ones differ in how a complex alpha
// arrives: two values for the serial drivers, a pointer to the pair for the
// threaded ones; a real alpha (also the real alpha of a Hermitian rank-1
// update) always comes by value.
#pragma once
#include <cstdint>

#include "include/tesmira_export.h"
#include "runtime/precision.h"

// X(p, op, letter, upper, kind, alpha form) for the sixteen members of one
// family: s, d symmetric; c, z complex symmetric (op `sop`); c, z
// Hermitian U, L, V, M (op `hop`). Alpha forms: real (one value), pair
// (two values), ptr (pointer to the pair).
#define TESMIRA_L2_SYM_FAMILY(X, sop, hop, ra, sa, ha)                       \
  X(s, sop, U, true, sym, ra) X(s, sop, L, false, sym, ra)                   \
  X(d, sop, U, true, sym, ra) X(d, sop, L, false, sym, ra)                   \
  X(c, sop, U, true, sym, sa) X(c, sop, L, false, sym, sa)                   \
  X(z, sop, U, true, sym, sa) X(z, sop, L, false, sym, sa)                   \
  X(c, hop, U, true, herm, ha) X(c, hop, L, false, herm, ha)                 \
  X(c, hop, V, true, herm_rev, ha) X(c, hop, M, false, herm_rev, ha)         \
  X(z, hop, U, true, herm, ha) X(z, hop, L, false, herm, ha)                 \
  X(z, hop, V, true, herm_rev, ha) X(z, hop, M, false, herm_rev, ha)

// The families, with their alpha forms: serial products and rank-2
// updates take a complex alpha as a pair, the threaded ones by pointer;
// Hermitian rank-1 updates take a real alpha.
#define TESMIRA_L2_SBMV(X) TESMIRA_L2_SYM_FAMILY(X, sbmv, hbmv, real, pair, pair)
#define TESMIRA_L2_SPMV(X) TESMIRA_L2_SYM_FAMILY(X, spmv, hpmv, real, pair, pair)
#define TESMIRA_L2_SYR(X) TESMIRA_L2_SYM_FAMILY(X, syr, her, real, pair, real)
#define TESMIRA_L2_SPR(X) TESMIRA_L2_SYM_FAMILY(X, spr, hpr, real, pair, real)
#define TESMIRA_L2_SYR2(X) TESMIRA_L2_SYM_FAMILY(X, syr2, her2, real, pair, pair)
#define TESMIRA_L2_SPR2(X) TESMIRA_L2_SYM_FAMILY(X, spr2, hpr2, real, pair, pair)
#define TESMIRA_L2_SYMV_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, symv, hemv, real, ptr, ptr)
#define TESMIRA_L2_SPMV_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, spmv, hpmv, real, ptr, ptr)
#define TESMIRA_L2_SBMV_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, sbmv, hbmv, real, ptr, ptr)
#define TESMIRA_L2_SYR_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, syr, her, real, ptr, real)
#define TESMIRA_L2_SPR_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, spr, hpr, real, ptr, real)
#define TESMIRA_L2_SYR2_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, syr2, her2, real, ptr, ptr)
#define TESMIRA_L2_SPR2_THREAD(X) TESMIRA_L2_SYM_FAMILY(X, spr2, hpr2, real, ptr, ptr)

// The alpha parameters of each form, and the pointer to its reals that the
// templates take (a by-value alpha lives in a temporary until the driver
// returns).
#define TT_SYM_T(p) ::tesmira::prec_##p::real
#define TT_SYM_AP_real(p) TT_SYM_T(p) alpha
#define TT_SYM_AP_pair(p) TT_SYM_T(p) alpha_r, TT_SYM_T(p) alpha_i
#define TT_SYM_AP_ptr(p) const TT_SYM_T(p)* alpha
#define TT_SYM_AV_real(p) \
  ::tesmira::level2::scalar_pack<TT_SYM_T(p)>{{alpha, TT_SYM_T(p)(0)}}.v
#define TT_SYM_AV_pair(p) \
  ::tesmira::level2::scalar_pack<TT_SYM_T(p)>{{alpha_r, alpha_i}}.v
#define TT_SYM_AV_ptr(p) alpha

// Parameter lists, alpha in its place.
#define TT_SYM_PARAMS_sbmv(p, af)                                             \
  (std::int64_t n, std::int64_t k, TT_SYM_AP_##af(p), const TT_SYM_T(p) * a,   \
   std::int64_t lda, const TT_SYM_T(p) * x, std::int64_t incx,                \
   TT_SYM_T(p) * y, std::int64_t incy, TT_SYM_T(p) * buffer)
#define TT_SYM_PARAMS_spmv(p, af)                                             \
  (std::int64_t n, TT_SYM_AP_##af(p), const TT_SYM_T(p) * ap,                  \
   const TT_SYM_T(p) * x, std::int64_t incx, TT_SYM_T(p) * y,                  \
   std::int64_t incy, TT_SYM_T(p) * buffer)
#define TT_SYM_PARAMS_syr(p, af)                                              \
  (std::int64_t n, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, TT_SYM_T(p) * a, std::int64_t lda, TT_SYM_T(p) * buffer)
#define TT_SYM_PARAMS_spr(p, af)                                              \
  (std::int64_t n, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, TT_SYM_T(p) * ap, TT_SYM_T(p) * buffer)
#define TT_SYM_PARAMS_syr2(p, af)                                             \
  (std::int64_t n, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, const TT_SYM_T(p) * y, std::int64_t incy,               \
   TT_SYM_T(p) * a, std::int64_t lda, TT_SYM_T(p) * buffer)
#define TT_SYM_PARAMS_spr2(p, af)                                             \
  (std::int64_t n, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, const TT_SYM_T(p) * y, std::int64_t incy,               \
   TT_SYM_T(p) * ap, TT_SYM_T(p) * buffer)
#define TT_SYM_PARAMS_symv_thread(p, af)                                      \
  (std::int64_t m, TT_SYM_AP_##af(p), const TT_SYM_T(p) * a, std::int64_t lda, \
   const TT_SYM_T(p) * x, std::int64_t incx, TT_SYM_T(p) * y,                  \
   std::int64_t incy, TT_SYM_T(p) * buffer, int num_threads)
#define TT_SYM_PARAMS_sbmv_thread(p, af)                                      \
  (std::int64_t n, std::int64_t k, TT_SYM_AP_##af(p), const TT_SYM_T(p) * a,   \
   std::int64_t lda, const TT_SYM_T(p) * x, std::int64_t incx,                \
   TT_SYM_T(p) * y, std::int64_t incy, TT_SYM_T(p) * buffer, int num_threads)
#define TT_SYM_PARAMS_spmv_thread(p, af)                                      \
  (std::int64_t m, TT_SYM_AP_##af(p), const TT_SYM_T(p) * ap,                  \
   const TT_SYM_T(p) * x, std::int64_t incx, TT_SYM_T(p) * y,                  \
   std::int64_t incy, TT_SYM_T(p) * buffer, int num_threads)
#define TT_SYM_PARAMS_syr_thread(p, af)                                       \
  (std::int64_t m, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, TT_SYM_T(p) * a, std::int64_t lda, TT_SYM_T(p) * buffer, \
   int num_threads)
#define TT_SYM_PARAMS_spr_thread(p, af)                                       \
  (std::int64_t m, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, TT_SYM_T(p) * ap, TT_SYM_T(p) * buffer, int num_threads)
#define TT_SYM_PARAMS_syr2_thread(p, af)                                      \
  (std::int64_t m, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, const TT_SYM_T(p) * y, std::int64_t incy,               \
   TT_SYM_T(p) * a, std::int64_t lda, TT_SYM_T(p) * buffer, int num_threads)
#define TT_SYM_PARAMS_spr2_thread(p, af)                                      \
  (std::int64_t m, TT_SYM_AP_##af(p), const TT_SYM_T(p) * x,                   \
   std::int64_t incx, const TT_SYM_T(p) * y, std::int64_t incy,               \
   TT_SYM_T(p) * ap, TT_SYM_T(p) * buffer, int num_threads)

// Declarations of every member.
#define TT_SYM_DECLARE(p, op, v, up, kd, af) \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af);
#define TT_SYM_DECLARE_THREAD(p, op, v, up, kd, af) \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af);

// sbmv_thread and hbmv_thread share the parameter list of sbmv_thread, and
// so on: the Hermitian op names map onto their symmetric twins.
#define TT_SYM_PARAMS_hbmv(p, af) TT_SYM_PARAMS_sbmv(p, af)
#define TT_SYM_PARAMS_hpmv(p, af) TT_SYM_PARAMS_spmv(p, af)
#define TT_SYM_PARAMS_her(p, af) TT_SYM_PARAMS_syr(p, af)
#define TT_SYM_PARAMS_hpr(p, af) TT_SYM_PARAMS_spr(p, af)
#define TT_SYM_PARAMS_her2(p, af) TT_SYM_PARAMS_syr2(p, af)
#define TT_SYM_PARAMS_hpr2(p, af) TT_SYM_PARAMS_spr2(p, af)
#define TT_SYM_PARAMS_hemv_thread(p, af) TT_SYM_PARAMS_symv_thread(p, af)
#define TT_SYM_PARAMS_hbmv_thread(p, af) TT_SYM_PARAMS_sbmv_thread(p, af)
#define TT_SYM_PARAMS_hpmv_thread(p, af) TT_SYM_PARAMS_spmv_thread(p, af)
#define TT_SYM_PARAMS_her_thread(p, af) TT_SYM_PARAMS_syr_thread(p, af)
#define TT_SYM_PARAMS_hpr_thread(p, af) TT_SYM_PARAMS_spr_thread(p, af)
#define TT_SYM_PARAMS_her2_thread(p, af) TT_SYM_PARAMS_syr2_thread(p, af)
#define TT_SYM_PARAMS_hpr2_thread(p, af) TT_SYM_PARAMS_spr2_thread(p, af)

TESMIRA_L2_SBMV(TT_SYM_DECLARE)
TESMIRA_L2_SPMV(TT_SYM_DECLARE)
TESMIRA_L2_SYR(TT_SYM_DECLARE)
TESMIRA_L2_SPR(TT_SYM_DECLARE)
TESMIRA_L2_SYR2(TT_SYM_DECLARE)
TESMIRA_L2_SPR2(TT_SYM_DECLARE)
TESMIRA_L2_SYMV_THREAD(TT_SYM_DECLARE_THREAD)
TESMIRA_L2_SBMV_THREAD(TT_SYM_DECLARE_THREAD)
TESMIRA_L2_SPMV_THREAD(TT_SYM_DECLARE_THREAD)
TESMIRA_L2_SYR_THREAD(TT_SYM_DECLARE_THREAD)
TESMIRA_L2_SPR_THREAD(TT_SYM_DECLARE_THREAD)
TESMIRA_L2_SYR2_THREAD(TT_SYM_DECLARE_THREAD)
TESMIRA_L2_SPR2_THREAD(TT_SYM_DECLARE_THREAD)
