// The Level-1 driver: the one place where Level-1 routines split long
// vectors among threads. The table's slots hold serial kernels; the driver
// calls the slot once, or cuts the vector into near-equal consecutive parts
// (runtime/partition.h: split_range), runs the slot on each part as one job
// of the thread server and, for a reduction, adds the parts' results in
// part order to a sum that starts at +0.0 (so a split result depends on the
// number of parts and may differ in the last bits from the serial one).
//
// Which routines split, and from which length, is the table's own: its
// split word (runtime/level1_splits.h), from the target's descriptor. The
// sums of absolute values, the real and double-complex dot products and the
// real rotations read it; their thread count is the configured one, lowered
// to the processors the process may run on now and to 16. axpy (above
// 10000 elements, neither increment 0) and scal (above 1048576) split on
// every table among the configured threads, lowered to the usable
// processors; a count other than 1 takes their split path.
//
// Vectors come as the slots take them: a negative increment addresses the
// vector from its logical first element. A split called from a part that
// already runs on a worker is a nested job, which the thread server
// completes on the submitting thread when no worker is idle.
#pragma once
#include <atomic>
#include <cstdint>

#include "runtime/counts.h"
#include "runtime/level1_splits.h"
#include "runtime/precision.h"
#include "runtime/slot_families.h"
#include "runtime/target_table.h"

namespace tesmira {

using l1_int = std::int64_t;

// Level-1 slots of one precision. The real precisions have the value and
// index searches by value (max, min) besides those by absolute value; the
// complex ones have no slots of their own for the former: their imax and
// imin are the real value searches of the same precision (q: s or d), which
// read the caller's x as n real numbers at a stride of incx reals.
template <class Pr> struct l1_slots;

#define TESMIRA_L1_REAL(p)                                           \
  static constexpr auto amax = &target_table::p##amax_k;             \
  static constexpr auto amin = &target_table::p##amin_k;             \
  static constexpr auto max = &target_table::p##max_k;               \
  static constexpr auto min = &target_table::p##min_k;               \
  static constexpr auto iamax = &target_table::i##p##amax_k;         \
  static constexpr auto iamin = &target_table::i##p##amin_k;         \
  static constexpr auto imax = &target_table::i##p##max_k;           \
  static constexpr auto imin = &target_table::i##p##min_k;           \
  static constexpr auto nrm2 = &target_table::p##nrm2_k;             \
  static constexpr auto asum = &target_table::p##asum_k;             \
  static constexpr auto sum = &target_table::p##sum_k;               \
  static constexpr auto copy = &target_table::p##copy_k;             \
  static constexpr auto dot = &target_table::p##dot_k;               \
  static constexpr auto rot = &target_table::p##rot_k;               \
  static constexpr auto axpy = &target_table::p##axpy_k;             \
  static constexpr auto scal = &target_table::p##scal_k;             \
  static constexpr auto swap = &target_table::p##swap_k;             \
  static constexpr auto axpby = &target_table::p##axpby_k;

#define TESMIRA_L1_COMPLEX(p, r, q)                                     \
  static constexpr auto amax = &target_table::p##amax_k;             \
  static constexpr auto amin = &target_table::p##amin_k;             \
  static constexpr auto iamax = &target_table::i##p##amax_k;         \
  static constexpr auto iamin = &target_table::i##p##amin_k;         \
  static constexpr auto imax = &target_table::i##q##max_k;           \
  static constexpr auto imin = &target_table::i##q##min_k;           \
  static constexpr auto nrm2 = &target_table::p##nrm2_k;             \
  static constexpr auto asum = &target_table::p##asum_k;             \
  static constexpr auto sum = &target_table::p##sum_k;               \
  static constexpr auto copy = &target_table::p##copy_k;             \
  static constexpr auto dotu = &target_table::p##dotu_k;             \
  static constexpr auto dotc = &target_table::p##dotc_k;             \
  static constexpr auto rot = &target_table::r##rot_k;               \
  static constexpr auto axpy = &target_table::p##axpy_k;             \
  static constexpr auto axpyc = &target_table::p##axpyc_k;           \
  static constexpr auto scal = &target_table::p##scal_k;             \
  static constexpr auto swap = &target_table::p##swap_k;             \
  static constexpr auto axpby = &target_table::p##axpby_k;

template <> struct l1_slots<prec_s> { TESMIRA_L1_REAL(s) };
template <> struct l1_slots<prec_d> { TESMIRA_L1_REAL(d) };
template <> struct l1_slots<prec_c> { TESMIRA_L1_COMPLEX(c, cs, s) };
template <> struct l1_slots<prec_z> { TESMIRA_L1_COMPLEX(z, zd, d) };

#undef TESMIRA_L1_REAL
#undef TESMIRA_L1_COMPLEX

namespace level1 {

// Above these lengths axpy and scal split among the configured threads.
inline constexpr l1_int axpy_thread_threshold = 10000;
inline constexpr l1_int scal_thread_threshold = 1048576;

// The fields of the split word that each routine reads (split_never: no
// table splits it).
template <class Pr>
inline constexpr int asum_field = Pr::letter == 's'   ? split_asum_s
                                  : Pr::letter == 'd' ? split_asum_d
                                  : Pr::letter == 'c' ? split_asum_c
                                                      : split_asum_z;
template <class Pr>
inline constexpr int dot_field = Pr::letter == 'd' ? split_dot_d
                                 : Pr::letter == 'z' ? split_dot_z
                                                     : split_never;
template <class Pr>
inline constexpr int rot_field = Pr::letter == 's'   ? split_rot_s
                                 : Pr::letter == 'd' ? split_rot_d
                                                     : split_never;

// The length above which table t splits the routine of `field` (0: never).
inline l1_int split_length(const target_table* t, int field) {
  return level1_split_length(t->spare_int_3, field);
}

// Whether more than one thread is configured (the processor count is asked
// for on the split path only).
inline bool may_split() {
  return std::atomic_ref<int>(blas_cpu_number).load(std::memory_order_relaxed) > 1;
}

// The split paths, out of line: a one-thread call does not set up their
// frames.
template <class Pr>
typename Pr::real asum_split(const target_table* t, l1_int n, const typename Pr::real* x,
                             l1_int incx, l1_int per);
template <class Pr>
typename Pr::real dot_split(const target_table* t, l1_int n, const typename Pr::real* x,
                            l1_int incx, const typename Pr::real* y, l1_int incy);
template <class Pr, bool Conj>
cpair<typename Pr::real> cdot_split(const target_table* t, l1_int n,
                                    const typename Pr::real* x, l1_int incx,
                                    const typename Pr::real* y, l1_int incy);
template <class Pr>
void rot_split(const target_table* t, l1_int n, typename Pr::real* x, l1_int incx,
               typename Pr::real* y, l1_int incy, typename Pr::real c, typename Pr::real s);
template <class Pr, bool Conj>
void axpy_split(const target_table* t, l1_int n, const typename Pr::real* alpha,
                const typename Pr::real* x, l1_int incx, typename Pr::real* y, l1_int incy,
                int cpus);
template <class Pr>
void scal_split(const target_table* t, l1_int n, const typename Pr::real* alpha,
                typename Pr::real* x, l1_int incx, l1_int flag, int cpus);

// The configured thread count, lowered to the processors the process may
// run on now (axpy's and scal's count).
inline int update_threads() {
  const int t = std::atomic_ref<int>(blas_cpu_number).load(std::memory_order_relaxed);
  if (t <= 1) return t;
  const int usable = usable_processors();
  return usable < t ? usable : t;
}

// Sum of absolute values: splits when n > length and incx > 0 into
// min(threads, n / length) parts; one part runs the slot once.
template <class Pr>
typename Pr::real asum(const target_table* t, l1_int n, const typename Pr::real* x,
                       l1_int incx) {
  const l1_int per = split_length(t, asum_field<Pr>);
  if (per != 0 && may_split() && n > per && incx > 0)
    return asum_split<Pr>(t, n, x, incx, per);
  return (t->*l1_slots<Pr>::asum)(n, x, incx);
}

// Real dot product: splits when n > length and neither increment is 0,
// into as many parts as threads.
template <class Pr>
typename Pr::real dot(const target_table* t, l1_int n, const typename Pr::real* x,
                      l1_int incx, const typename Pr::real* y, l1_int incy) {
  static_assert(!Pr::is_complex, "complex data has cdot");
  if constexpr (dot_field<Pr> != split_never) {
    const l1_int len = split_length(t, dot_field<Pr>);
    if (len != 0 && may_split() && n > len && incx != 0 && incy != 0)
      return dot_split<Pr>(t, n, x, incx, y, incy);
  }
  return (t->*l1_slots<Pr>::dot)(n, x, incx, y, incy);
}

// Complex dot products (Conj: conj(x_i) y_i): as the real one; the parts'
// real and imaginary parts are added apart.
template <class Pr, bool Conj>
cpair<typename Pr::real> cdot(const target_table* t, l1_int n, const typename Pr::real* x,
                              l1_int incx, const typename Pr::real* y, l1_int incy) {
  static_assert(Pr::is_complex, "real data has dot");
  if constexpr (dot_field<Pr> != split_never) {
    const l1_int len = split_length(t, dot_field<Pr>);
    if (len != 0 && may_split() && n > len && incx != 0 && incy != 0)
      return cdot_split<Pr, Conj>(t, n, x, incx, y, incy);
  }
  return Conj ? (t->*l1_slots<Pr>::dotc)(n, x, incx, y, incy)
              : (t->*l1_slots<Pr>::dotu)(n, x, incx, y, incy);
}

// Plane rotation (real c and s; on complex data both parts of each
// element): splits when n > length and neither increment is 0, into as
// many parts as threads. It works element by element, so a split result
// equals the serial one.
template <class Pr>
void rot(const target_table* t, l1_int n, typename Pr::real* x, l1_int incx,
         typename Pr::real* y, l1_int incy, typename Pr::real c, typename Pr::real s) {
  if constexpr (rot_field<Pr> != split_never) {
    const l1_int len = split_length(t, rot_field<Pr>);
    if (len != 0 && may_split() && n > len && incx != 0 && incy != 0)
      return rot_split<Pr>(t, n, x, incx, y, incy, c, s);
  }
  (t->*l1_slots<Pr>::rot)(n, x, incx, y, incy, c, s);
}

// y := alpha x + y (Conj: alpha conj(x) + y). alpha points to the scalar
// (both parts of a complex one).
template <class Pr, bool Conj = false>
void axpy(const target_table* t, l1_int n, const typename Pr::real* alpha,
          const typename Pr::real* x, l1_int incx, typename Pr::real* y, l1_int incy) {
  using R = typename Pr::real;
  static_assert(Pr::is_complex || !Conj, "axpyc exists for complex data only");
  const int cpus = update_threads();
  if (incx != 0 && incy != 0 && cpus != 1 && n > axpy_thread_threshold)
    return axpy_split<Pr, Conj>(t, n, alpha, x, incx, y, incy, cpus);
  if constexpr (Pr::is_complex) {
    const auto slot = Conj ? t->*l1_slots<Pr>::axpyc : t->*l1_slots<Pr>::axpy;
    slot(n, 0, 0, alpha[0], alpha[1], const_cast<R*>(x), incx, y, incy, nullptr, 0, nullptr);
  } else {
    (t->*l1_slots<Pr>::axpy)(n, 0, 0, alpha[0], const_cast<R*>(x), incx, y, incy, nullptr, 0,
                              nullptr);
  }
}

// x := alpha x with the scal slot's flag (what a zero alpha does).
template <class Pr>
void scal(const target_table* t, l1_int n, const typename Pr::real* alpha,
          typename Pr::real* x, l1_int incx, l1_int flag) {
  const int cpus = update_threads();
  if (cpus != 1 && n > scal_thread_threshold)
    return scal_split<Pr>(t, n, alpha, x, incx, flag, cpus);
  if constexpr (Pr::is_complex)
    (t->*l1_slots<Pr>::scal)(n, 0, 0, alpha[0], alpha[1], x, incx, nullptr, 0, nullptr, flag,
                             nullptr);
  else
    (t->*l1_slots<Pr>::scal)(n, 0, 0, alpha[0], x, incx, nullptr, 0, nullptr, flag, nullptr);
}

}  // namespace level1
}  // namespace tesmira
