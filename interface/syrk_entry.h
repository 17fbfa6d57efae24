// The rank-k and rank-2k entry points of every precision on the Level-3
// skeleton: SYRK C := alpha op(A) op(A)^T + beta C, HERK the same with ^H
// and real scalars, SYR2K C := alpha op(A) op(B)^T + alpha op(B) op(A)^T +
// beta C, HER2K alpha op(A) op(B)^H + conj(alpha) op(B) op(A)^H + beta C
// with real beta; only the uplo triangle of C is referenced. The rank-k
// update runs on its serial or threaded driver; the rank-2k update on its
// serial driver, whole or on column slices cut by the triangle partitioner.
#pragma once
#include <cstdint>

#include "driver/level3/syrk.h"
#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "runtime/partition.h"

namespace tesmira {

// Driver tables, index uplo << 1 | form (form 0 N, 1 T or C): rank-k 0-3
// serial and 4-7 threaded, rank-2k 0-3.
template <class Pr, bool Herm> struct rank_k_drivers;
template <class Pr, bool Herm> struct rank_2k_drivers;
#define TT_RK_SERIAL(p, v, up, tr) p##syrk_##v,
#define TT_RK_THREAD(p, v, up, tr) p##syrk_thread_##v,
#define TT_R2K_SERIAL(p, v, up, tr) p##syr2k_##v,
#define TT_HK_SERIAL(p, v, up, tr) p##herk_##v,
#define TT_HK_THREAD(p, v, up, tr) p##herk_thread_##v,
#define TT_H2K_SERIAL(p, v, up, tr) p##her2k_##v,
#define TT_RK_TABLES(p)                                                       \
  template <> struct rank_k_drivers<prec_##p, false> {                        \
    static constexpr driver_fn table[8] = {                                   \
        TESMIRA_SYRK_VARIANTS(TT_RK_SERIAL, p)                                \
            TESMIRA_SYRK_VARIANTS(TT_RK_THREAD, p)};                          \
  };                                                                          \
  template <> struct rank_2k_drivers<prec_##p, false> {                       \
    static constexpr driver_fn table[4] = {                                   \
        TESMIRA_SYRK_VARIANTS(TT_R2K_SERIAL, p)};                             \
  };
#define TT_HK_TABLES(p)                                                       \
  template <> struct rank_k_drivers<prec_##p, true> {                         \
    static constexpr driver_fn table[8] = {                                   \
        TESMIRA_HERK_VARIANTS(TT_HK_SERIAL, p)                                \
            TESMIRA_HERK_VARIANTS(TT_HK_THREAD, p)};                          \
  };                                                                          \
  template <> struct rank_2k_drivers<prec_##p, true> {                        \
    static constexpr driver_fn table[4] = {                                   \
        TESMIRA_HERK_VARIANTS(TT_H2K_SERIAL, p)};                             \
  };
TESMIRA_SYRK_PRECISIONS(TT_RK_TABLES)
TESMIRA_HERK_PRECISIONS(TT_HK_TABLES)
#undef TT_RK_SERIAL
#undef TT_RK_THREAD
#undef TT_R2K_SERIAL
#undef TT_HK_SERIAL
#undef TT_HK_THREAD
#undef TT_H2K_SERIAL
#undef TT_RK_TABLES
#undef TT_HK_TABLES

template <bool Rank2, bool Herm>
inline constexpr char rank_stem[6] = {Herm ? 'H' : 'S', Herm ? 'E' : 'Y', 'R',
                                      Rank2 ? '2' : 'K', Rank2 ? 'K' : ' ', '\0'};
template <class Pr, bool Rank2, bool Herm>
inline constexpr auto rank_name_text = precision_name(Pr::upper, rank_stem<Rank2, Herm>);
template <class Pr, bool Rank2, bool Herm>
inline constexpr routine_name rank_name{rank_name_text<Pr, Rank2, Herm>.text,
                                        sizeof(rank_name_text<Pr, Rank2, Herm>.text)};

// The form code (0 N, 1 transposed) of a decoded transposition (trans_n ..
// trans_c), or -1: real members take N, T and C (and, from CBLAS, the
// conjugated no-transpose as N); complex symmetric N and T; Hermitian N
// and C.
template <class Pr, bool Herm>
inline int rank_form(int trans, bool cblas) {
  if constexpr (Herm) return trans == trans_n ? 0 : trans == trans_c ? 1 : -1;
  else if constexpr (Pr::is_complex)
    return trans == trans_n ? 0 : trans == trans_t ? 1 : -1;
  else
    return trans == trans_n ? 0 : (trans == trans_t || trans == trans_c) ? 1
                                  : (trans == trans_r && cblas) ? 0 : -1;
}

template <class Pr, bool Rank2, bool Herm> struct rank_family {
  using prec = Pr;
  using R = typename Pr::real;
  // The column-major problem after decoding (b unused for rank-k). alpha
  // and beta point to one real value (real members, HERK; HER2K beta) or a
  // (real, imaginary) pair.
  struct problem {
    int uplo, form;
    std::int64_t n, k;
    const R* alpha;
    const R* a;
    std::int64_t lda;
    const R* b;
    std::int64_t ldb;
    const R* beta;
    R* c;
    std::int64_t ldc;
  };
  static constexpr routine_name name = rank_name<Pr, Rank2, Herm>;

  static int check(int all_good, const problem& p) {
    const std::int64_t rows = at_least_one(p.form == 0 ? p.n : p.k);
    if constexpr (Rank2)
      return first_bad(all_good, {{p.uplo < 0, 1},
                                  {p.form < 0, 2},
                                  {p.n < 0, 3},
                                  {p.k < 0, 4},
                                  {p.lda < rows, 7},
                                  {p.ldb < rows, 9},
                                  {p.ldc < at_least_one(p.n), 12}});
    else
      return first_bad(all_good, {{p.uplo < 0, 1},
                                  {p.form < 0, 2},
                                  {p.n < 0, 3},
                                  {p.k < 0, 4},
                                  {p.lda < rows, 7},
                                  {p.ldc < at_least_one(p.n), 10}});
  }
  static bool empty(const problem& p) { return p.n == 0; }
  static int index(const problem& p) { return p.uplo << 1 | p.form; }
  static void fill(driver_args& args, const problem& p) {
    args.a = const_cast<R*>(p.a), args.lda = p.lda;
    if (Rank2) args.b = const_cast<R*>(p.b), args.ldb = p.ldb;
    args.c = p.c, args.ldc = p.ldc;
    args.alpha = const_cast<R*>(p.alpha);
    args.beta = const_cast<R*>(p.beta);
    args.n = p.n, args.k = p.k;
  }

  // Rank-k: (n + 1) n k against the threshold; rank-2k: n k against 999.
  static double estimate(const problem& p) {
    if constexpr (Rank2)
      return static_cast<double>(p.n * p.k);
    else
      return static_cast<double>(p.n + 1) * static_cast<double>(p.n) *
             static_cast<double>(p.k);
  }
  static constexpr double threshold =
      Rank2 ? 999.0 : (Pr::is_complex ? 59296.0 : 439776.0);
  static constexpr thread_rule threads = thread_rule::all;
  static constexpr const driver_fn* drivers =
      Rank2 ? rank_2k_drivers<Pr, Herm>::table : rank_k_drivers<Pr, Herm>::table;
};

// Rank-k: its threaded twins. Rank-2k: the triangle partitioner over
// column slices, told the triangle and the precision by the mode word.
template <class Pr, bool Herm>
struct rank_k_family : rank_family<Pr, false, Herm> {
  static constexpr int twin_offset = 4;
};
template <class Pr, bool Herm>
struct rank_2k_family : rank_family<Pr, true, Herm> {
  using problem = typename rank_family<Pr, true, Herm>::problem;
  static partitioner_fn splitter(const problem&) { return &syrk_thread; }
  static int split_mode(const problem& p) {
    return Pr::mode | (p.form == 0 ? mode_trans_b : 1 << mode_trans_a_shift) |
           (p.uplo == uplo_l ? mode_lower : 0);
  }
};

template <class Pr, bool Rank2, bool Herm>
using rank_entry_family =
    std::conditional_t<Rank2, rank_2k_family<Pr, Herm>, rank_k_family<Pr, Herm>>;

// Fortran-style: every argument by reference; b and ldb null for rank-k.
template <class Pr, bool Rank2, bool Herm>
void rank_fortran(const char* uplo, const char* trans, const int* n, const int* k,
                  const typename Pr::real* alpha, const typename Pr::real* a,
                  const int* lda, const typename Pr::real* b, const int* ldb,
                  const typename Pr::real* beta, typename Pr::real* c,
                  const int* ldc, const char* routine) {
  const int t = decode_trans(option_letter(trans));
  level3_entry<rank_entry_family<Pr, Rank2, Herm>>(
      0, routine,
      {decode_uplo(option_letter(uplo)), t < 0 ? -1 : rank_form<Pr, Herm>(t, false),
       *n, *k, alpha, a, *lda, b, ldb ? *ldb : 0, beta, c, *ldc});
}

// CBLAS: a row-major matrix is the column-major storage of its transpose,
// so the stored triangle and the form swap; n, k, A and B stay. The
// Hermitian rank-2k update then pairs alpha with the other product: it
// runs with conj(alpha).
template <class Pr, bool Rank2, bool Herm>
void rank_cblas(int layout, int uplo, int trans, int n, int k,
                const typename Pr::real* alpha, const typename Pr::real* a,
                int lda, const typename Pr::real* b, int ldb,
                const typename Pr::real* beta, typename Pr::real* c, int ldc,
                const char* routine) {
  using R = typename Pr::real;
  const int order = level3_layout(layout, rank_name<Pr, Rank2, Herm>);
  if (order < 0) return;
  int u = decode_cblas_uplo(uplo);
  const int t = decode_cblas_trans(trans);
  int f = t < 0 ? -1 : rank_form<Pr, Herm>(t, true);
  R alpha_conj[2];
  if (order == 1) {
    if (u >= 0) u ^= 1;
    if (f >= 0) f ^= 1;
    if constexpr (Rank2 && Herm) {
      alpha_conj[0] = alpha[0], alpha_conj[1] = -alpha[1];
      alpha = alpha_conj;
    }
  }
  level3_entry<rank_entry_family<Pr, Rank2, Herm>>(
      -1, routine, {u, f, n, k, alpha, a, lda, b, ldb, beta, c, ldc});
}

}  // namespace tesmira
