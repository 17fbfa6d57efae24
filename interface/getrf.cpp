// The LU entry points ?getrf_, ?getf2_, ?getrs_, ?gesv_ (for the precisions
// of TESMIRA_LU_PRECISIONS) and ?laswp_ (every precision). The factorization
// and solve entry points check their arguments as LAPACK does (the lowest bad
// position goes to xerbla_ and INFO = -position), return on an empty problem
// before taking a buffer, and run the driver on one pool buffer with two
// packing areas. The Fortran-style names take exactly the documented
// arguments.
#include <cstdint>

#include "interface/frame.h"
#include "interface/level3_entry.h"
#include "lapack/lapack.h"
#include "runtime/l1_thread.h"

using namespace tesmira;

namespace {

using i64 = std::int64_t;

// The drivers of one precision.
template <class Pr> struct lu_drivers;
#define TT_LU_FACTOR_DRIVERS(p)                                         \
  static constexpr driver_fn getf2 = &p##getf2_k;                       \
  static constexpr driver_fn getrf_single = &p##getrf_single;           \
  static constexpr driver_fn getrf_parallel = &p##getrf_parallel;
// The solve tables are indexed by the trans code.
#define TT_LU_DRIVERS(p, T)                                             \
  template <> struct lu_drivers<prec_##p> {                             \
    TT_LU_FACTOR_DRIVERS(p)                                             \
    static constexpr driver_fn getrs_single[2] = {&p##getrs_N_single,   \
                                                  &p##getrs_T_single};  \
    static constexpr driver_fn getrs_parallel[2] = {                    \
        &p##getrs_N_parallel, &p##getrs_T_parallel};                    \
  };
#define TT_LU_DRIVERS_C(p, T)                                           \
  template <> struct lu_drivers<prec_##p> {                             \
    TT_LU_FACTOR_DRIVERS(p)                                             \
    static constexpr driver_fn getrs_single[4] = {                      \
        &p##getrs_N_single, &p##getrs_T_single, &p##getrs_R_single,     \
        &p##getrs_C_single};                                            \
    static constexpr driver_fn getrs_parallel[4] = {                    \
        &p##getrs_N_parallel, &p##getrs_T_parallel,                     \
        &p##getrs_R_parallel, &p##getrs_C_parallel};                    \
  };
TESMIRA_LU_REAL_PRECISIONS(TT_LU_DRIVERS)
TESMIRA_LU_COMPLEX_PRECISIONS(TT_LU_DRIVERS_C)
#undef TT_LU_DRIVERS
#undef TT_LU_DRIVERS_C
#undef TT_LU_FACTOR_DRIVERS

// Thread counts: the factorization by its work (factor_thread_count); a
// solve threads from `factor_min` elements of the right-hand side, below
// which the start of the parts costs more than they save.
template <class Pr> constexpr i64 factor_min = Pr::letter == 's' ? 40000 : 10000;

// Reports the lowest bad argument (INFO = -position) or sets INFO to 0;
// true when the call goes on.
bool arguments_ok(routine_name name, int bad, int* INFO) {
  if (bad != 0) {
    report_bad_argument(name, bad);
    *INFO = -bad;
    return false;
  }
  *INFO = 0;
  return true;
}

// The record of a factorization or solve: A (lda), B (ldb), the pivots, m
// the order (rows), n the columns (factorization) or right-hand sides.
driver_args lu_args(void* a, void* b, int* ipiv, i64 m, i64 n, i64 lda,
                    i64 ldb) {
  driver_args args{};
  args.a = a;
  args.b = b;
  args.c = ipiv;
  args.m = m;
  args.n = n;
  args.lda = lda;
  args.ldb = ldb;
  args.alpha = args.beta = nullptr;
  args.shared_job = nullptr;
  return args;
}

template <class Pr>
void getrf_entry(const int* M, const int* N, void* A, const int* LDA,
                 int* IPIV, int* INFO, bool unblocked) {
  const i64 m = *M, n = *N, lda = *LDA;
  static constexpr auto getrf_name = precision_name(Pr::upper, "GETRF");
  static constexpr auto getf2_name = precision_name(Pr::upper, "GETF2");
  const routine_name name{unblocked ? getf2_name.text : getrf_name.text, 6};
  const int bad = first_bad(0, {{m < 0, 1}, {n < 0, 2}, {lda < at_least_one(m), 4}});
  if (!arguments_ok(name, bad, INFO)) return;
  if (m == 0 || n == 0) return;

  level3_workspace<Pr> work(current_table(), name.text);
  driver_args args = lu_args(A, nullptr, IPIV, m, n, lda, 0);
  if (unblocked) {
    *INFO = lu_drivers<Pr>::getf2(&args, nullptr, nullptr, work.pack_a(),
                                  work.pack_b(), 0);
    return;
  }
  args.num_threads = factor_thread_count<Pr>(m, n);
  const driver_fn f = args.num_threads > 1 ? lu_drivers<Pr>::getrf_parallel
                                           : lu_drivers<Pr>::getrf_single;
  *INFO = f(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

template <class Pr>
void getrs_entry(const char* TRANS, const int* N, const int* NRHS,
                 const void* A, const int* LDA, const int* IPIV, void* B,
                 const int* LDB, int* INFO) {
  const i64 n = *N, nrhs = *NRHS, lda = *LDA, ldb = *LDB;
  const char letter = option_letter(TRANS);
  const int trans = Pr::is_complex ? decode_trans(letter) : decode_trans_real(letter);
  static constexpr auto name_text = precision_name(Pr::upper, "GETRS");
  const routine_name name{name_text.text, 6};
  const int bad = first_bad(0, {{trans < 0, 1},
                                {n < 0, 2},
                                {nrhs < 0, 3},
                                {lda < at_least_one(n), 5},
                                {ldb < at_least_one(n), 8}});
  if (!arguments_ok(name, bad, INFO)) return;
  if (n == 0 || nrhs == 0) return;

  level3_workspace<Pr> work(current_table(), name.text);
  driver_args args = lu_args(const_cast<void*>(A), B, const_cast<int*>(IPIV),
                             n, nrhs, lda, ldb);
  const int t = configured_threads();
  args.num_threads = t > 1 && n * nrhs >= factor_min<Pr> ? t : 1;
  const driver_fn f = args.num_threads > 1
                          ? lu_drivers<Pr>::getrs_parallel[trans]
                          : lu_drivers<Pr>::getrs_single[trans];
  f(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

template <class Pr>
void gesv_entry(const int* N, const int* NRHS, void* A, const int* LDA,
                int* IPIV, void* B, const int* LDB, int* INFO) {
  const i64 n = *N, nrhs = *NRHS, lda = *LDA, ldb = *LDB;
  static constexpr auto name_text = precision_name(Pr::upper, "GESV");
  const routine_name name{name_text.text, 5};
  const int bad = first_bad(0, {{n < 0, 1},
                                {nrhs < 0, 2},
                                {lda < at_least_one(n), 4},
                                {ldb < at_least_one(n), 7}});
  if (!arguments_ok(name, bad, INFO)) return;
  // A is factored also without right-hand sides, as LAPACK does (INFO then
  // still reports a singular A).
  if (n == 0) return;

  level3_workspace<Pr> work(current_table(), name.text);
  driver_args args = lu_args(A, B, IPIV, n, n, lda, ldb);
  // The factorization by its work, the solve by the right-hand side.
  args.num_threads = factor_thread_count<Pr>(n, n);
  const driver_fn factor = args.num_threads > 1 ? lu_drivers<Pr>::getrf_parallel
                                                : lu_drivers<Pr>::getrf_single;
  const int info = factor(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
  if (info != 0) {
    *INFO = info;
    return;
  }
  if (nrhs == 0) return;
  args.n = nrhs;
  const int t = configured_threads();
  args.num_threads = t > 1 && n * nrhs >= factor_min<Pr> ? t : 1;
  const driver_fn solve = args.num_threads > 1 ? lu_drivers<Pr>::getrs_parallel[0]
                                               : lu_drivers<Pr>::getrs_single[0];
  solve(&args, nullptr, nullptr, work.pack_a(), work.pack_b(), 0);
}

inline constexpr i64 laswp_thread_min = 65536;

// ?laswp_: no checks, no buffer, no INFO. One thread runs the kernel once;
// more split the columns among them.
template <class T, int C>
void laswp_entry(const int* N, T* A, const int* LDA, const int* K1,
                 const int* K2, const int* IPIV, const int* INCX, void* plus,
                 void* minus, int mode) {
  const i64 n = *N, k1 = *K1, lda = *LDA, k2 = *K2, incx = *INCX;
  if (incx == 0 || n <= 0) return;
  void* kernel = incx < 0 ? minus : plus;
  // Threads only for many moves: below laswp_thread_min element moves the
  // kernel's one pass is quicker than the start of the parts.
  const i64 moves = n * (k2 >= k1 ? k2 - k1 + 1 : 0);
  const int t = moves >= laswp_thread_min ? configured_threads() : 1;
  T zero[2] = {T(0), T(0)};
  if (t <= 1) {
    if constexpr (C == 1)
      reinterpret_cast<int (*) TT_LASWP_REAL_PARAMS(T)>(kernel)(
          n, k1, k2, T(0), A, lda, nullptr, 0, IPIV, incx, nullptr);
    else
      reinterpret_cast<int (*) TT_LASWP_CPLX_PARAMS(T)>(kernel)(
          n, k1, k2, T(0), T(0), A, lda, nullptr, 0, IPIV, incx, nullptr);
    return;
  }
  blas_level1_thread(mode, n, k1, k2, zero, A, lda, nullptr, 0,
                     const_cast<int*>(IPIV), incx, kernel, t);
}

}  // namespace

#define TT_LU_ENTRIES(p, T)                                                   \
  TESMIRA_API int p##getrf_(const int* m, const int* n, T* a, const int* lda, \
                            int* ipiv, int* info) {                           \
    getrf_entry<prec_##p>(m, n, a, lda, ipiv, info, false);                   \
    return 0;                                                                 \
  }                                                                           \
  TESMIRA_API int p##getf2_(const int* m, const int* n, T* a, const int* lda, \
                            int* ipiv, int* info) {                           \
    getrf_entry<prec_##p>(m, n, a, lda, ipiv, info, true);                    \
    return 0;                                                                 \
  }                                                                           \
  TESMIRA_API int p##getrs_(const char* trans, const int* n, const int* nrhs, \
                            const T* a, const int* lda, const int* ipiv,      \
                            T* b, const int* ldb, int* info) {                \
    getrs_entry<prec_##p>(trans, n, nrhs, a, lda, ipiv, b, ldb, info);        \
    return 0;                                                                 \
  }                                                                           \
  TESMIRA_API int p##gesv_(const int* n, const int* nrhs, T* a,               \
                           const int* lda, int* ipiv, T* b, const int* ldb,   \
                           int* info) {                                       \
    gesv_entry<prec_##p>(n, nrhs, a, lda, ipiv, b, ldb, info);                \
    return 0;                                                                 \
  }
TESMIRA_LU_PRECISIONS(TT_LU_ENTRIES)

#define TT_LASWP_ENTRY(p, T, c)                                                \
  TESMIRA_API int p##laswp_(const int* n, T* a, const int* lda, const int* k1, \
                            const int* k2, const int* ipiv, const int* incx) { \
    laswp_entry<T, c>(n, a, lda, k1, k2, ipiv, incx,                           \
                      reinterpret_cast<void*>(&p##laswp_plus),                 \
                      reinterpret_cast<void*>(&p##laswp_minus),                \
                      prec_##p::mode);                                         \
    return 0;                                                                  \
  }
TESMIRA_LASWP_PRECISIONS(TT_LASWP_ENTRY)
