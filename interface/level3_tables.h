// The static driver tables of the GEMM and SYMM/HEMM entry points and the
// small-matrix kernel tables of GEMM, per precision.
//
// gemm_drivers<Pr>::table: 32 drivers, index transa | transb << 2 (codes
// n 0, t 1, r 2, c 3), plus 16 for the threaded twin; the real tables hold
// the plain driver at the r positions and the transposed one at the c
// positions. symm_drivers<Pr, Hermitian>::table: 8 drivers, index
// uplo | side << 1, plus 4 for the threaded twin.
// tri_drivers<Pr, Family>::table (Family 0 TRSM, 1 TRMM): 32 drivers, index
// diag | uplo << 1 | trans << 2 | side << 4; the real tables hold the N
// driver at the R positions and the T driver at the C positions.
#pragma once
#include "driver/level3/level3.h"
#include "driver/level3/level3_thread.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira {

// Turns the option codes of a Level-3 call into a function pointer by plain array lookup. The
// templates declared here have no body; macros paste a precision letter onto driver names to build
// one specialization per precision, so asking for a combination that is not listed fails to
// compile. An entry point computes an index from its codes, and where a table has a threaded half,
// adding half the table's length to that index gives the twin. The small-matrix tables hold
// pointers to members of target_table instead, so the kernel itself is picked from whichever table
// is current at the call.
template <class Pr> struct gemm_drivers;
template <class Pr, bool Hermitian> struct symm_drivers;
// The five index bits fill all 32 positions, so there is no threaded half here and no twin offset
// may be added. Example: unit code diag 1, uplo 0, trans 2, side 1 gives 1 | 0 | 8 | 16 = 25; in a
// real table that position repeats the driver at 17, where trans is 0.
template <class Pr, int Family> struct tri_drivers;

// Written out by hand because codes 2 and 3 must fall back to 0 and 1 for real data. Example:
// transa 3 with transb 1 gives 3 | 1 << 2 = 7, which holds the tt driver, the same one as position
// 5.
#define TT_GEMM_REAL_SERIAL(p)                                              \
  p##gemm_nn, p##gemm_tn, p##gemm_nn, p##gemm_tn, p##gemm_nt, p##gemm_tt,   \
      p##gemm_nt, p##gemm_tt, p##gemm_nn, p##gemm_tn, p##gemm_nn,           \
      p##gemm_tn, p##gemm_nt, p##gemm_tt, p##gemm_nt, p##gemm_tt
// Must keep exactly the order of the serial list: the twin is found by adding 16 to the serial
// index, so a swapped pair here would compile and compute the wrong product only in threaded
// calls.
#define TT_GEMM_REAL_THREAD(p)                                          \
  p##gemm_thread_nn, p##gemm_thread_tn, p##gemm_thread_nn,                \
      p##gemm_thread_tn, p##gemm_thread_nt, p##gemm_thread_tt,            \
      p##gemm_thread_nt, p##gemm_thread_tt, p##gemm_thread_nn,            \
      p##gemm_thread_tn, p##gemm_thread_nn, p##gemm_thread_tn,            \
      p##gemm_thread_nt, p##gemm_thread_tt, p##gemm_thread_nt,            \
      p##gemm_thread_tt
// The trailing comma belongs to the entry, which lets two expanded lists stand side by side in a
// table without a comma between them. The code arguments ta and tb are dropped, so a driver's
// position comes purely from the order of the variant list.
#define TT_GEMM_ENTRY(p, v, ta, tb) p##gemm_##v,
#define TT_GEMM_THREAD_ENTRY(p, v, ta, tb) p##gemm_thread_##v,
// The side and uplo codes s and u are dropped as well; the variant list has to run in the order
// uplo | side << 1.
#define TT_SYMM_ENTRY(p, v, s, u) p##symm_##v,
#define TT_SYMM_THREAD_ENTRY(p, v, s, u) p##symm_thread_##v,
// The Hermitian drivers reuse the SYMM variant list, so both kinds share one index rule and differ
// just in the pasted name.
#define TT_HEMM_ENTRY(p, v, s, u) p##hemm_##v,
#define TT_HEMM_THREAD_ENTRY(p, v, s, u) p##hemm_thread_##v,

// The real lists carry no trailing comma, hence the explicit one between the halves. The declared
// size catches an entry too many at compile time, but an entry too few would leave null pointers
// at the end.
#define TT_GEMM_REAL_TABLE(p, Pr)                                  \
  template <> struct gemm_drivers<Pr> {                            \
    static constexpr driver_fn table[32] = {TT_GEMM_REAL_SERIAL(p), \
                                            TT_GEMM_REAL_THREAD(p)}; \
  };
#define TT_GEMM_COMPLEX_TABLE(p, Pr)                                   \
  template <> struct gemm_drivers<Pr> {                                \
    static constexpr driver_fn table[32] = {                           \
        TESMIRA_GEMM_COMPLEX_VARIANTS(TT_GEMM_ENTRY, p)                \
            TESMIRA_GEMM_COMPLEX_VARIANTS(TT_GEMM_THREAD_ENTRY, p)};   \
  };
// Each half has four drivers, so side 1 with uplo 1 is position 3 and its threaded twin is
// position 7.
#define TT_SYMM_TABLE(p, Pr)                                                \
  template <> struct symm_drivers<Pr, false> {                              \
    static constexpr driver_fn table[8] = {                                 \
        TESMIRA_SYMM_VARIANTS(TT_SYMM_ENTRY, p)                             \
            TESMIRA_SYMM_VARIANTS(TT_SYMM_THREAD_ENTRY, p)};                \
  };
#define TT_HEMM_TABLE(p, Pr)                                                \
  template <> struct symm_drivers<Pr, true> {                               \
    static constexpr driver_fn table[8] = {                                 \
        TESMIRA_SYMM_VARIANTS(TT_HEMM_ENTRY, p)                             \
            TESMIRA_SYMM_VARIANTS(TT_HEMM_THREAD_ENTRY, p)};                \
  };

// The real and complex forms are chosen per precision here; a new precision needs its drivers
// declared under the pasted names before it can be added.
TT_GEMM_REAL_TABLE(s, prec_s)
TT_GEMM_REAL_TABLE(d, prec_d)
TT_GEMM_COMPLEX_TABLE(c, prec_c)
TT_GEMM_COMPLEX_TABLE(z, prec_z)
#define TT_TRI_ENTRY(p, op, v, s, t, u, d) p##op##_##v,
#define TT_TRI_REAL_TABLE(p, Pr, op, family)                              \
  template <> struct tri_drivers<Pr, family> {                           \
    static constexpr driver_fn table[32] = {                             \
        TESMIRA_TRI_REAL_SIDE(TT_TRI_ENTRY, p, op, L, 0)                 \
            TESMIRA_TRI_REAL_SIDE(TT_TRI_ENTRY, p, op, L, 0)             \
                TESMIRA_TRI_REAL_SIDE(TT_TRI_ENTRY, p, op, R, 1)         \
                    TESMIRA_TRI_REAL_SIDE(TT_TRI_ENTRY, p, op, R, 1)};   \
  };
#define TT_TRI_COMPLEX_TABLE(p, Pr, op, family)                           \
  template <> struct tri_drivers<Pr, family> {                           \
    static constexpr driver_fn table[32] = {                             \
        TESMIRA_TRI_COMPLEX_VARIANTS(TT_TRI_ENTRY, p, op)};              \
  };
TT_TRI_REAL_TABLE(s, prec_s, trsm, 0)
TT_TRI_REAL_TABLE(s, prec_s, trmm, 1)
TT_TRI_REAL_TABLE(d, prec_d, trsm, 0)
TT_TRI_REAL_TABLE(d, prec_d, trmm, 1)
TT_TRI_COMPLEX_TABLE(c, prec_c, trsm, 0)
TT_TRI_COMPLEX_TABLE(c, prec_c, trmm, 1)
TT_TRI_COMPLEX_TABLE(z, prec_z, trsm, 0)
TT_TRI_COMPLEX_TABLE(z, prec_z, trmm, 1)

TT_SYMM_TABLE(s, prec_s)
TT_SYMM_TABLE(d, prec_d)
TT_SYMM_TABLE(c, prec_c)
TT_SYMM_TABLE(z, prec_z)
TT_HEMM_TABLE(c, prec_c)
TT_HEMM_TABLE(z, prec_z)

// Small-matrix kernels as slots of the current table, same index rule as
// the GEMM drivers without the threaded half; real tables leave the r and
// c positions empty (the real codes never reach them).
template <class Pr> struct gemm_small_kernels;

// Eight positions suffice because real codes are 0 or 1: the largest index is 1 | 1 << 2 = 5.
// Unlike the real driver tables, this one does not absorb codes 2 and 3: transa 2 would find a
// null member pointer, and transb 2 would index position 8, past the end. The kernels for a zero
// beta have their own function type, so they need a second table with the same positions.
#define TT_SMALL_REAL(p, Pr)                                                   \
  template <> struct gemm_small_kernels<Pr> {                                  \
    using with_beta = tf_small<Pr::real>* target_table::*;                     \
    using beta_zero = tf_small_b0<Pr::real>* target_table::*;                  \
    static constexpr with_beta table[8] = {                                    \
        &target_table::p##gemm_small_kernel_nn,                                \
        &target_table::p##gemm_small_kernel_tn, nullptr, nullptr,              \
        &target_table::p##gemm_small_kernel_nt,                                \
        &target_table::p##gemm_small_kernel_tt, nullptr, nullptr};             \
    static constexpr beta_zero table_b0[8] = {                                 \
        &target_table::p##gemm_small_kernel_b0_nn,                             \
        &target_table::p##gemm_small_kernel_b0_tn, nullptr, nullptr,           \
        &target_table::p##gemm_small_kernel_b0_nt,                             \
        &target_table::p##gemm_small_kernel_b0_tt, nullptr, nullptr};          \
  };
// Ends in a comma like the driver entries, and takes its position from the same variant list, so
// small kernels and serial drivers agree on the index.
#define TT_SMALL_ENTRY(p, v, ta, tb) &target_table::p##gemm_small_kernel_##v,
#define TT_SMALL_B0_ENTRY(p, v, ta, tb) \
  &target_table::p##gemm_small_kernel_b0_##v,
// All four codes are distinct operations for complex data, so each of the 16 positions has its own
// kernel and none is null.
#define TT_SMALL_COMPLEX(p, Pr)                                               \
  template <> struct gemm_small_kernels<Pr> {                                 \
    using with_beta = tf_csmall<Pr::real>* target_table::*;                   \
    using beta_zero = tf_csmall_b0<Pr::real>* target_table::*;                \
    static constexpr with_beta table[16] = {                                  \
        TESMIRA_GEMM_COMPLEX_VARIANTS(TT_SMALL_ENTRY, p)};                    \
    static constexpr beta_zero table_b0[16] = {                               \
        TESMIRA_GEMM_COMPLEX_VARIANTS(TT_SMALL_B0_ENTRY, p)};                 \
  };

// These expansions name members of target_table, so each listed precision must have all its
// small-kernel slots declared there.
TT_SMALL_REAL(s, prec_s)
TT_SMALL_REAL(d, prec_d)
TT_SMALL_COMPLEX(c, prec_c)
TT_SMALL_COMPLEX(z, prec_z)

#undef TT_GEMM_REAL_SERIAL
#undef TT_GEMM_REAL_THREAD
#undef TT_GEMM_ENTRY
#undef TT_GEMM_THREAD_ENTRY
#undef TT_SYMM_ENTRY
#undef TT_SYMM_THREAD_ENTRY
#undef TT_HEMM_ENTRY
#undef TT_HEMM_THREAD_ENTRY
#undef TT_GEMM_REAL_TABLE
#undef TT_GEMM_COMPLEX_TABLE
#undef TT_SYMM_TABLE
#undef TT_HEMM_TABLE
#undef TT_TRI_ENTRY
#undef TT_TRI_REAL_TABLE
#undef TT_TRI_COMPLEX_TABLE
#undef TT_SMALL_REAL
#undef TT_SMALL_ENTRY
#undef TT_SMALL_B0_ENTRY
#undef TT_SMALL_COMPLEX

}  // namespace tesmira
