// The Fortran-style entry points of the Cholesky factorization (?potrf_,
// ?potf2_), the product of a triangle with its transpose (?lauum_, ?lauu2_),
// the triangular inverse (?trtri_, ?trti2_) and the triangular solve
// (?trtrs_), for the precisions of TESMIRA_TRIANGULAR_PRECISIONS. Each
// checks its arguments as LAPACK does (the lowest bad position goes to
// xerbla_ and INFO = -position), returns on an empty problem before taking a
// buffer, and runs its driver on one pool buffer with two packing areas.
// trtri and trtrs report an exactly zero diagonal element of a non-unit
// triangle (the first one, found by a direct scan of the diagonal) before
// any work. The names take exactly the documented arguments.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "lapack/triangular.h"

using namespace tesmira;
using namespace tesmira::lapack;

// X(p) for the precisions whose entry points are built.
#define TESMIRA_TRIANGULAR_PRECISIONS(X) X(s) X(d) X(c) X(z)

namespace {

// Reports the lowest bad argument (INFO = -position) or sets INFO to 0;
// true when the call goes on.
bool arguments_ok(const char* name, int bad, int* INFO) {
  if (bad != 0) {
    report_bad_argument(routine_name{name, 6}, bad);
    *INFO = -bad;
    return false;
  }
  *INFO = 0;
  return true;
}

enum class uplo_routine { potrf, potf2, lauum, lauu2 };

// Per routine: the one-thread drivers, the threaded ones (null: always one
// thread) and the name; index uplo.
template <class Pr, uplo_routine Which> struct uplo_table;
template <class Pr> struct uplo_table<Pr, uplo_routine::potrf> {
  static constexpr driver_fn f[2] = {&potrf_single<Pr, true>, &potrf_single<Pr, false>};
  static constexpr driver_fn threaded[2] = {&potrf_parallel<Pr, true>,
                                            &potrf_parallel<Pr, false>};
  static constexpr auto name = precision_name(Pr::upper, "POTRF");
};
template <class Pr> struct uplo_table<Pr, uplo_routine::potf2> {
  static constexpr driver_fn f[2] = {&potf2<Pr, true>, &potf2<Pr, false>};
  static constexpr driver_fn threaded[2] = {nullptr, nullptr};
  static constexpr auto name = precision_name(Pr::upper, "POTF2");
};
template <class Pr> struct uplo_table<Pr, uplo_routine::lauum> {
  static constexpr driver_fn f[2] = {&lauum_single<Pr, true>, &lauum_single<Pr, false>};
  static constexpr driver_fn threaded[2] = {&lauum_parallel<Pr, true>,
                                            &lauum_parallel<Pr, false>};
  static constexpr auto name = precision_name(Pr::upper, "LAUUM");
};
template <class Pr> struct uplo_table<Pr, uplo_routine::lauu2> {
  static constexpr driver_fn f[2] = {&lauu2<Pr, true>, &lauu2<Pr, false>};
  static constexpr driver_fn threaded[2] = {nullptr, nullptr};
  static constexpr auto name = precision_name(Pr::upper, "LAUU2");
};

// (UPLO, N, A, LDA, INFO): potrf, potf2, lauum, lauu2.
template <class Pr, uplo_routine Which>
void uplo_entry(const char* UPLO, const int* N, void* A, const int* LDA,
                int* INFO) {
  using T = uplo_table<Pr, Which>;
  const int uplo = decode_uplo(option_letter(UPLO));
  const i64 n = *N, lda = *LDA;
  const int bad = first_bad(0, {{uplo < 0, 1}, {n < 0, 2}, {lda < at_least_one(n), 4}});
  if (!arguments_ok(T::name.text, bad, INFO)) return;
  if (n == 0) return;

  level3_workspace<Pr> work(current_table(), T::name.text);
  driver_args args = block_record(A, n, lda, 1);
  // potrf: threads by the work (factor_thread_count); lauum: all
  // configured threads, the threaded driver falling back by itself.
  if (Which == uplo_routine::potrf)
    args.num_threads = factor_thread_count<Pr>(n, n);
  else if (Which == uplo_routine::lauum)
    args.num_threads = configured_threads() > 1 ? configured_threads() : 1;
  const driver_fn f = args.num_threads > 1 ? T::threaded[uplo] : T::f[uplo];
  *INFO = f(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

// (UPLO, DIAG, N, A, LDA, INFO): trtri (Blocked) and trti2.
template <class Pr> struct inverse_table {
  template <bool U, bool D> static constexpr driver_fn single = &trtri_single<Pr, U, D>;
  template <bool U, bool D> static constexpr driver_fn parallel = &trtri_parallel<Pr, U, D>;
  template <bool U, bool D> static constexpr driver_fn unblocked = &trti2<Pr, U, D>;
  // index uplo * 2 + diag (diag 1: non-unit, so Unit = false)
  static constexpr driver_fn single_f[4] = {single<true, true>, single<true, false>,
                                            single<false, true>, single<false, false>};
  static constexpr driver_fn parallel_f[4] = {
      parallel<true, true>, parallel<true, false>, parallel<false, true>,
      parallel<false, false>};
  static constexpr driver_fn unblocked_f[4] = {
      unblocked<true, true>, unblocked<true, false>, unblocked<false, true>,
      unblocked<false, false>};
};

template <class Pr, bool Blocked>
void inverse_entry(const char* UPLO, const char* DIAG, const int* N, void* A,
                   const int* LDA, int* INFO) {
  using R = typename Pr::real;
  static constexpr auto trtri_name = precision_name(Pr::upper, "TRTRI");
  static constexpr auto trti2_name = precision_name(Pr::upper, "TRTI2");
  const char* name = Blocked ? trtri_name.text : trti2_name.text;
  const int uplo = decode_uplo(option_letter(UPLO));
  const int diag = decode_diag(option_letter(DIAG));
  const i64 n = *N, lda = *LDA;
  const int bad = first_bad(0, {{uplo < 0, 1}, {diag < 0, 2}, {n < 0, 3},
                                {lda < at_least_one(n), 5}});
  if (!arguments_ok(name, bad, INFO)) return;
  if (n == 0) return;
  if (Blocked && diag == diag_nonunit) {
    const int zero = first_zero_diagonal<Pr>(static_cast<const R*>(A), n, lda);
    if (zero != 0) {
      *INFO = zero;
      return;
    }
  }

  level3_workspace<Pr> work(current_table(), name);
  driver_args args = block_record(A, n, lda, 1);
  const int v = uplo * 2 + diag;
  driver_fn f = inverse_table<Pr>::unblocked_f[v];
  if (Blocked) {
    const int t = configured_threads();
    args.num_threads = t > 1 ? t : 1;
    f = t > 1 ? inverse_table<Pr>::parallel_f[v] : inverse_table<Pr>::single_f[v];
  }
  *INFO = f(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

// (UPLO, TRANS, DIAG, N, NRHS, A, LDA, B, LDB, INFO): trtrs. The tables
// are indexed diag + 2 uplo + 4 trans, as the drivers' own tables.
template <class Pr, bool Parallel, std::size_t... V>
constexpr std::array<driver_fn, sizeof...(V)> solve_drivers(std::index_sequence<V...>) {
  return {&trtrs<Pr, int(V), Parallel>...};
}
template <class Pr> struct solve_table {
  static constexpr std::size_t count = Pr::is_complex ? 16 : 8;
  static constexpr auto single = solve_drivers<Pr, false>(std::make_index_sequence<count>());
  static constexpr auto parallel = solve_drivers<Pr, true>(std::make_index_sequence<count>());
};

template <class Pr>
void solve_entry(const char* UPLO, const char* TRANS, const char* DIAG,
                 const int* N, const int* NRHS, const void* A, const int* LDA,
                 void* B, const int* LDB, int* INFO) {
  using R = typename Pr::real;
  static constexpr auto name = precision_name(Pr::upper, "TRTRS");
  const int uplo = decode_uplo(option_letter(UPLO));
  const char trans_letter = option_letter(TRANS);
  const int trans = Pr::is_complex ? decode_trans(trans_letter) : decode_trans_real(trans_letter);
  const int diag = decode_diag(option_letter(DIAG));
  const i64 n = *N, nrhs = *NRHS, lda = *LDA, ldb = *LDB;
  const int bad = first_bad(0, {{uplo < 0, 1}, {trans < 0, 2}, {diag < 0, 3},
                                {n < 0, 4}, {nrhs < 0, 5},
                                {lda < at_least_one(n), 7},
                                {ldb < at_least_one(n), 9}});
  if (!arguments_ok(name.text, bad, INFO)) return;
  if (n == 0) return;
  if (diag == diag_nonunit) {
    const int zero = first_zero_diagonal<Pr>(static_cast<const R*>(A), n, lda);
    if (zero != 0) {
      *INFO = zero;
      return;
    }
  }
  if (nrhs == 0) return;

  level3_workspace<Pr> work(current_table(), name.text);
  driver_args args = block_record(const_cast<void*>(A), nrhs, lda, 1);
  args.m = n;
  args.b = B;
  args.ldb = ldb;
  const int t = configured_threads();
  args.num_threads = t > 1 ? t : 1;
  const int v = diag + 2 * uplo + 4 * trans;
  const driver_fn f = t > 1 ? solve_table<Pr>::parallel[v] : solve_table<Pr>::single[v];
  f(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

}  // namespace

#define TT_TRIANGULAR_ENTRIES(p)                                                \
  TESMIRA_API int p##potrf_(const char* UPLO, const int* N, void* A,            \
                            const int* LDA, int* INFO) {                        \
    uplo_entry<prec_##p, uplo_routine::potrf>(UPLO, N, A, LDA, INFO);           \
    return 0;                                                                   \
  }                                                                             \
  TESMIRA_API int p##potf2_(const char* UPLO, const int* N, void* A,            \
                            const int* LDA, int* INFO) {                        \
    uplo_entry<prec_##p, uplo_routine::potf2>(UPLO, N, A, LDA, INFO);           \
    return 0;                                                                   \
  }                                                                             \
  TESMIRA_API int p##lauum_(const char* UPLO, const int* N, void* A,            \
                            const int* LDA, int* INFO) {                        \
    uplo_entry<prec_##p, uplo_routine::lauum>(UPLO, N, A, LDA, INFO);           \
    return 0;                                                                   \
  }                                                                             \
  TESMIRA_API int p##lauu2_(const char* UPLO, const int* N, void* A,            \
                            const int* LDA, int* INFO) {                        \
    uplo_entry<prec_##p, uplo_routine::lauu2>(UPLO, N, A, LDA, INFO);           \
    return 0;                                                                   \
  }                                                                             \
  TESMIRA_API int p##trtri_(const char* UPLO, const char* DIAG, const int* N,   \
                            void* A, const int* LDA, int* INFO) {               \
    inverse_entry<prec_##p, true>(UPLO, DIAG, N, A, LDA, INFO);                 \
    return 0;                                                                   \
  }                                                                             \
  TESMIRA_API int p##trti2_(const char* UPLO, const char* DIAG, const int* N,   \
                            void* A, const int* LDA, int* INFO) {               \
    inverse_entry<prec_##p, false>(UPLO, DIAG, N, A, LDA, INFO);                \
    return 0;                                                                   \
  }                                                                             \
  TESMIRA_API int p##trtrs_(const char* UPLO, const char* TRANS,                \
                            const char* DIAG, const int* N, const int* NRHS,    \
                            const void* A, const int* LDA, void* B,             \
                            const int* LDB, int* INFO) {                        \
    solve_entry<prec_##p>(UPLO, TRANS, DIAG, N, NRHS, A, LDA, B, LDB, INFO);    \
    return 0;                                                                   \
  }
TESMIRA_TRIANGULAR_PRECISIONS(TT_TRIANGULAR_ENTRIES)
#undef TT_TRIANGULAR_ENTRIES
