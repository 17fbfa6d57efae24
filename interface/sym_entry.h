// The entry points of the symmetric and Hermitian Level-2 families, every
// precision: the products y := alpha A x + beta y in full (symv, hemv),
// band (sbmv, hbmv) and packed (spmv, hpmv) storage, and the updates of one
// triangle A := alpha x x' + A (syr, spr, her, hpr) and alpha x y' +
// alpha y x' + A (syr2, spr2, her2, hpr2), with the complex symmetric
// forms (csymv, csbmv, cspmv, csyr, cspr, csyr2, cspr2 and the z twins).
//
// A Fortran-style wrapper decodes its letter, a CBLAS wrapper its layout
// and triangle, and both meet in one run template per storage, which
// checks (positions of the Fortran-style call), returns early on an empty
// problem or a zero alpha, scales y by beta, rebases the vectors, takes one
// pool buffer and calls the serial or threaded driver of the triangle code
// (U 0, L 1; Hermitian also V 2 and M 3: the triangles of U and L with the
// product or update taken with every conjugation reversed, which is what a
// row-major Hermitian call is on the stored triangle).
#pragma once
#include <cstdint>

#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_updates.h"
#include "interface/level2_entry.h"

namespace tesmira {
namespace symentry {

using level2::kind;

enum class op { symv, sbmv, spmv, syr, spr, syr2, spr2 };

// The drivers of a family by triangle code: serial[code], threaded[code].
template <class Pr, bool Herm, op O> struct drivers;

#define TT_SYME_SERIAL2(p, name) \
  static constexpr decltype(&p##name##_U) serial[] = {&p##name##_U, &p##name##_L};
#define TT_SYME_SERIAL4(p, name)                                           \
  static constexpr decltype(&p##name##_U) serial[] = {                     \
      &p##name##_U, &p##name##_L, &p##name##_V, &p##name##_M};
#define TT_SYME_THREAD2(p, name)                              \
  static constexpr decltype(&p##name##_thread_U) threaded[] = { \
      &p##name##_thread_U, &p##name##_thread_L};
#define TT_SYME_THREAD4(p, name)                                  \
  static constexpr decltype(&p##name##_thread_U) threaded[] = {   \
      &p##name##_thread_U, &p##name##_thread_L, &p##name##_thread_V, \
      &p##name##_thread_M};
#define TT_SYME_TABLE(p, herm, O, name, serial_part, thread_part) \
  template <> struct drivers<prec_##p, herm, op::O> {             \
    serial_part(p, name) thread_part(p, name)                     \
  };
#define TT_SYME_NONE(p, name)
// Every family for s, d, c, z (symmetric) and c, z (Hermitian).
#define TT_SYME_FAMILY(O, sym, herm, S2, S4)                              \
  TT_SYME_TABLE(s, false, O, sym, S2, TT_SYME_THREAD2)                    \
  TT_SYME_TABLE(d, false, O, sym, S2, TT_SYME_THREAD2)                    \
  TT_SYME_TABLE(c, false, O, sym, S2, TT_SYME_THREAD2)                    \
  TT_SYME_TABLE(z, false, O, sym, S2, TT_SYME_THREAD2)                    \
  TT_SYME_TABLE(c, true, O, herm, S4, TT_SYME_THREAD4)                    \
  TT_SYME_TABLE(z, true, O, herm, S4, TT_SYME_THREAD4)
TT_SYME_FAMILY(symv, symv, hemv, TT_SYME_NONE, TT_SYME_NONE)
TT_SYME_FAMILY(sbmv, sbmv, hbmv, TT_SYME_SERIAL2, TT_SYME_SERIAL4)
TT_SYME_FAMILY(spmv, spmv, hpmv, TT_SYME_SERIAL2, TT_SYME_SERIAL4)
TT_SYME_FAMILY(syr, syr, her, TT_SYME_SERIAL2, TT_SYME_SERIAL4)
TT_SYME_FAMILY(spr, spr, hpr, TT_SYME_SERIAL2, TT_SYME_SERIAL4)
TT_SYME_FAMILY(syr2, syr2, her2, TT_SYME_SERIAL2, TT_SYME_SERIAL4)
TT_SYME_FAMILY(spr2, spr2, hpr2, TT_SYME_SERIAL2, TT_SYME_SERIAL4)
#undef TT_SYME_SERIAL2
#undef TT_SYME_SERIAL4
#undef TT_SYME_THREAD2
#undef TT_SYME_THREAD4
#undef TT_SYME_TABLE
#undef TT_SYME_NONE
#undef TT_SYME_FAMILY

// Routine names.
template <class Pr, bool Herm, op O> constexpr routine_name routine_of() {
  switch (O) {
    case op::symv: return Herm ? l2_name<Pr, "HEMV "> : l2_name<Pr, "SYMV ">;
    case op::sbmv: return Herm ? l2_name<Pr, "HBMV "> : l2_name<Pr, "SBMV ">;
    case op::spmv: return Herm ? l2_name<Pr, "HPMV "> : l2_name<Pr, "SPMV ">;
    case op::syr: return Herm ? l2_name<Pr, "HER  "> : l2_name<Pr, "SYR  ">;
    case op::spr: return Herm ? l2_name<Pr, "HPR  "> : l2_name<Pr, "SPR  ">;
    case op::syr2: return Herm ? l2_name<Pr, "HER2 "> : l2_name<Pr, "SYR2 ">;
    case op::spr2: return Herm ? l2_name<Pr, "HPR2 "> : l2_name<Pr, "SPR2 ">;
  }
  return l2_name<Pr, "SYMV ">;
}

// Fortran-style triangle letters: U, L, and V, M where the routine takes
// them (hemv_, hbmv_).
inline int uplo_letter(char c, bool with_reversed) {
  switch (c) {
    case 'U': return 0;
    case 'L': return 1;
    case 'V': return with_reversed ? 2 : -1;
    case 'M': return with_reversed ? 3 : -1;
    default: return -1;
  }
}
// CBLAS: a symmetric matrix stored by rows is the same matrix stored by
// columns with the other triangle; a Hermitian one is its conjugate, so
// row-major Upper is M and Lower is V.
inline int uplo_cblas(int order, int uplo, bool herm) {
  const int u = decode_cblas_uplo(uplo);
  if (u < 0 || order == 0) return u;
  return herm ? 3 - u : u ^ 1;
}

// One pool buffer for the call.
class pool_work {
 public:
  explicit pool_work(const char* routine)
      : p_(take_pool_buffer(1, routine)) {}
  ~pool_work() { blas_memory_free(p_); }
  pool_work(const pool_work&) = delete;
  pool_work& operator=(const pool_work&) = delete;
  template <class R> R* get() const { return static_cast<R*>(p_); }

 private:
  void* p_;
};

// Calls a driver with alpha in the form it takes: a real alpha by value,
// a complex one as two values (serial) or as the caller's pointer
// (threaded). `real_alpha`: the Hermitian rank-1 updates' real alpha.
template <class Pr, bool Threaded, bool RealAlpha = false, class F,
          class... Rest>
int call(F f, typename Pr::real const* alpha, l2_int n, Rest... rest) {
  if constexpr (!Pr::is_complex || RealAlpha)
    return f(n, alpha[0], rest...);
  else if constexpr (Threaded)
    return f(n, alpha, rest...);
  else
    return f(n, alpha[0], alpha[1], rest...);
}
// The same for the band drivers, whose k comes before alpha.
template <class Pr, class F, class... Rest>
int call_band(F f, const typename Pr::real* alpha, l2_int n, l2_int k,
              Rest... rest) {
  if constexpr (!Pr::is_complex)
    return f(n, k, alpha[0], rest...);
  else
    return f(n, k, alpha[0], alpha[1], rest...);
}

// The thresholds of the threaded products: threaded when n is above.
template <class Pr, bool Herm>
inline constexpr l2_int symv_thread_above =
    !Pr::is_complex ? 199 : Herm ? 361 : 0;

// ----------------------------------------------------------- products

// y := alpha A x + beta y for full (symv/hemv, slots or threaded drivers),
// band (sbmv/hbmv) or packed (spmv/hpmv) storage.
template <class Pr, bool Herm, op O>
void product_run(int all_good, const char* routine, int code, l2_int n,
                 l2_int k, const typename Pr::real* alpha,
                 const typename Pr::real* a, l2_int lda,
                 const typename Pr::real* x, l2_int incx,
                 const typename Pr::real* beta, typename Pr::real* y,
                 l2_int incy) {
  using R = typename Pr::real;
  // Positions: full (uplo n alpha a lda x incx beta y incy), band (with k
  // after n), packed (no lda).
  constexpr int shift = O == op::sbmv ? 1 : O == op::spmv ? -1 : 0;
  arg_check check{all_good};
  check.fail_if(incy == 0, 10 + shift);
  check.fail_if(incx == 0, 7 + shift);
  if constexpr (O == op::symv) check.fail_if(lda < max1(n), 5);
  if constexpr (O == op::sbmv) {
    check.fail_if(lda < k + 1, 6);
    check.fail_if(k < 0, 3);
  }
  check.fail_if(n < 0, 2);
  check.fail_if(code < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(routine_of<Pr, Herm, O>(), check.info);
    return;
  }
  if (n == 0) return;
  const target_table* t = current_table();
  if (!scalar_is_one<Pr>(beta)) scale_vector<Pr>(t, n, beta, y, incy);
  if (scalar_is_zero<Pr>(alpha)) return;
  x = rebase(x, n, incx, Pr::comp);
  y = rebase(y, n, incy, Pr::comp);
  pool_work work(routine);
  R* buffer = work.get<R>();
  using D = drivers<Pr, Herm, O>;

  if constexpr (O == op::symv) {
    const int threads = level2_thread_count(n, symv_thread_above<Pr, Herm>);
    if (threads > 1) {
      call<Pr, true>(D::threaded[code], alpha, n, a, lda, x, incx, y, incy,
                     buffer, threads);
      return;
    }
    using S = level2::slots<Pr>;
    if constexpr (Herm) {
      constexpr decltype(S::hemv_u) slot[] = {S::hemv_u, S::hemv_l, S::hemv_v,
                                              S::hemv_m};
      (t->*slot[code])(n, n, alpha[0], alpha[1], a, lda, x, incx, y, incy,
                       buffer);
    } else {
      constexpr decltype(S::symv_u) slot[] = {S::symv_u, S::symv_l};
      if constexpr (Pr::is_complex)
        (t->*slot[code])(n, n, alpha[0], alpha[1], a, lda, x, incx, y, incy,
                         buffer);
      else
        (t->*slot[code])(n, n, alpha[0], a, lda, x, incx, y, incy, buffer);
    }
  } else if constexpr (O == op::sbmv) {
    call_band<Pr>(D::serial[code], alpha, n, k, a, lda, x, incx, y, incy,
                  buffer);
  } else {
    // Only the Hermitian packed product has a threaded path, with no size
    // threshold.
    const int threads = Herm ? level2_thread_count(n, 0) : 1;
    if (threads > 1)
      call<Pr, true>(D::threaded[code], alpha, n, a, x, incx, y, incy, buffer,
                     threads);
    else
      call<Pr, false>(D::serial[code], alpha, n, a, x, incx, y, incy, buffer);
  }
}

// ------------------------------------------------------------ updates

// A := A + the rank-1 (Rank2 false) or rank-2 term on the stored triangle,
// full (syr, her, syr2, her2) or packed (spr, hpr, spr2, hpr2) storage.
// `swap_inc`: the row-major Hermitian rank-2 CBLAS calls report incx at
// position 7 and incy at 5.
template <class Pr, bool Herm, bool Packed, bool Rank2>
void update_run(int all_good, const char* routine, int code, l2_int n,
                const typename Pr::real* alpha, const typename Pr::real* x,
                l2_int incx, const typename Pr::real* y, l2_int incy,
                typename Pr::real* a, l2_int lda, bool swap_inc = false) {
  using R = typename Pr::real;
  constexpr op O = Packed ? (Rank2 ? op::spr2 : op::spr)
                          : (Rank2 ? op::syr2 : op::syr);
  // Hermitian rank-1 updates take a real alpha.
  constexpr bool real_alpha = Herm && !Rank2;
  arg_check check{all_good};
  if constexpr (!Packed) check.fail_if(lda < max1(n), Rank2 ? 9 : 7);
  if constexpr (Rank2) {
    check.fail_if((swap_inc ? incx : incy) == 0, 7);
    check.fail_if((swap_inc ? incy : incx) == 0, 5);
  } else {
    check.fail_if(incx == 0, 5);
  }
  check.fail_if(n < 0, 2);
  check.fail_if(code < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(routine_of<Pr, Herm, O>(), check.info);
    return;
  }
  const bool alpha_zero = real_alpha ? alpha[0] == R(0) : scalar_is_zero<Pr>(alpha);
  if (n == 0 || alpha_zero) return;
  current_table();

  // Small problems with unit increments go straight through the column
  // walk on the caller's vectors: real updates below 100 columns (packed
  // rank-2: 50), complex symmetric full-storage rank-1 below 50.
  constexpr l2_int direct_below =
      Herm ? 0
      : !Pr::is_complex ? (Rank2 && Packed ? 50 : 100)
      : (!Rank2 && !Packed ? 50 : 0);
  if (n < direct_below && incx == 1 && (!Rank2 || incy == 1)) {
    if (code == 0)
      level2::update_columns<Pr, Packed, true, kind::sym, Rank2>(n, 0, n, alpha,
                                                                 x, y, a, lda);
    else
      level2::update_columns<Pr, Packed, false, kind::sym, Rank2>(
          n, 0, n, alpha, x, y, a, lda);
    return;
  }
  x = rebase(x, n, incx, Pr::comp);
  if constexpr (Rank2) y = rebase(y, n, incy, Pr::comp);
  pool_work work(routine);
  R* buffer = work.get<R>();
  using D = drivers<Pr, Herm, O>;
  const int threads = level2_thread_count(n, 0);
  if (threads > 1) {
    if constexpr (Rank2 && Packed)
      call<Pr, true>(D::threaded[code], alpha, n, x, incx, y, incy, a, buffer, threads);
    else if constexpr (Rank2)
      call<Pr, true>(D::threaded[code], alpha, n, x, incx, y, incy, a, lda, buffer,
                     threads);
    else if constexpr (Packed)
      call<Pr, true, real_alpha>(D::threaded[code], alpha, n, x, incx, a, buffer,
                                 threads);
    else
      call<Pr, true, real_alpha>(D::threaded[code], alpha, n, x, incx, a, lda, buffer,
                                 threads);
    return;
  }
  if constexpr (Rank2 && Packed)
    call<Pr, false>(D::serial[code], alpha, n, x, incx, y, incy, a, buffer);
  else if constexpr (Rank2)
    call<Pr, false>(D::serial[code], alpha, n, x, incx, y, incy, a, lda, buffer);
  else if constexpr (Packed)
    call<Pr, false, real_alpha>(D::serial[code], alpha, n, x, incx, a, buffer);
  else
    call<Pr, false, real_alpha>(D::serial[code], alpha, n, x, incx, a, lda, buffer);
}

// ------------------------------------------------------------ wrappers

// Which triangle letters a Fortran-style routine takes: V and M only for
// the Hermitian full and band products.
template <bool Herm, op O>
inline constexpr bool takes_reversed = Herm && (O == op::symv || O == op::sbmv);

template <bool Herm, op O> inline int fortran_code(const char* uplo) {
  return uplo_letter(option_letter(uplo), takes_reversed<Herm, O>);
}

}  // namespace symentry
}  // namespace tesmira
