// What the Level-1 entry points share beyond the common frame: the Level-1
// slots of each precision as members of target_table, the thread thresholds
// of the split families, and small helpers for complex scalars.
//
// The Level-1 entry points check no argument and never report through
// xerbla_: a size of 0 or less returns at once, other values are passed on
// to the slot or end in a quick return. They keep no state and take no work
// buffer.
#pragma once
#include <cstdint>

#include "interface/frame.h"
#include "runtime/precision.h"
#include "runtime/slot_families.h"
#include "runtime/target_table.h"

namespace tesmira {

using l1_int = std::int64_t;

// Level-1 slots of one precision. The real precisions have the value and
// index searches by value (max, min) besides those by absolute value; the
// complex ones have no slots of their own for the former (see imax below).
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

// The complex index searches by value (cblas_icmax, cblas_izmax,
// cblas_icmin, cblas_izmin) have no complex slot of their own: they run on
// the real value searches of the same precision (q: s or d), which read the
// caller's x as n real numbers at a stride of incx reals.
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

// Above these lengths the axpy and scal families split the vector among the
// configured threads (when more than one is configured).
inline constexpr l1_int axpy_thread_threshold = 10000;
inline constexpr l1_int scal_thread_threshold = 1048576;

// Whether a vector of length n takes the threaded path: more than one
// thread configured (any count other than 1) and n above the threshold.
inline bool l1_threaded(l1_int n, l1_int threshold, int cpus) {
  return cpus != 1 && n > threshold;
}

// The entry point's own copy of a scalar (both parts of a complex one),
// whose address the threaded parts read.
template <class Pr> struct scalar_copy {
  typename Pr::real v[Pr::comp];
  explicit scalar_copy(const typename Pr::real* s) {
    for (int i = 0; i < Pr::comp; ++i) v[i] = s[i];
  }
};

// The slot as the untyped work routine the thread splitter calls.
template <class Fn> inline void* work_routine(Fn* fn) {
  return reinterpret_cast<void*>(fn);
}

}  // namespace tesmira
