// Reductions of one strided vector, for every precision: the sums (asum:
// of |x_i|, complex |re| + |im|; sum: of the values, complex of both
// parts), the Euclidean norm, the value searches (amax, amin, and for real
// data max, min) and the index searches. Every one returns 0 for n <= 0.
//
// Increments: the sums and the index searches pass any increment to the
// slot unchanged, and the slots give 0 for an increment of 0 or less. The
// norms address a negative increment from the logical first element, as
// the other Level-1 routines do. The value searches answer an increment of
// 0 themselves (every element is x[0]) and return 0 for a negative one,
// the same answer as the sums and index searches: handing a negative
// increment to a value-search slot would make it read before the start of
// the vector.
#pragma once
#include <cstddef>

#include "interface/level1_common.h"

namespace tesmira {

// |re| + |im| of a complex element, |x| of a real one (the sign bit
// cleared).
template <class Pr> typename Pr::real abs1_of(const typename Pr::real* x) {
  if constexpr (Pr::is_complex)
    return __builtin_fabs(x[0]) + __builtin_fabs(x[1]);
  else
    return __builtin_fabs(x[0]);
}

// asum, through the Level-1 driver (which may split a long vector among
// threads).
template <class Pr>
typename Pr::real asum_run(l1_int n, const typename Pr::real* x, l1_int incx) {
  if (n <= 0) return 0;
  return level1::asum<Pr>(current_table(), n, x, incx);
}

// sum: Slot is l1_slots<Pr>::sum.
template <class Pr, auto Slot>
typename Pr::real sum_run(l1_int n, const typename Pr::real* x, l1_int incx) {
  if (n <= 0) return 0;
  return (current_table()->*Slot)(n, x, incx);
}

// The Euclidean norm. A real vector of one element is |x[0]| without a
// slot call, whatever the increment; a complex one goes to the slot.
template <class Pr>
typename Pr::real nrm2_run(l1_int n, const typename Pr::real* x, l1_int incx) {
  if (n <= 0) return 0;
  if constexpr (!Pr::is_complex)
    if (n == 1) return __builtin_fabs(x[0]);
  x = rebase(x, n, incx, Pr::comp);
  return (current_table()->*l1_slots<Pr>::nrm2)(n, x, incx);
}

// Value searches. Abs: the search is by |x| (complex |re| + |im|), else by
// the value itself (real data only).
template <class Pr, auto Slot, bool Abs>
typename Pr::real value_search_run(l1_int n, const typename Pr::real* x,
                                   l1_int incx) {
  static_assert(Abs || !Pr::is_complex, "complex data is searched by |re|+|im|");
  if (n <= 0 || incx < 0) return 0;
  if (incx == 0) return Abs ? abs1_of<Pr>(x) : x[0];
  return (current_table()->*Slot)(n, x, incx);
}

// Fortran-style index searches: the slot's 1-based position, lowered to n
// if it lies beyond; 0 when nothing was searched.
template <class Pr, auto Slot>
int index_search_fortran(l1_int n, const typename Pr::real* x, l1_int incx) {
  if (n <= 0) return 0;
  l1_int r = (current_table()->*Slot)(n, x, incx);
  if (r > n) r = n;
  return static_cast<int>(r);
}

// CBLAS index searches: the 0-based position; 0 also when nothing was
// searched (the slot gave 0).
template <class Pr, auto Slot>
std::size_t index_search_cblas(l1_int n, const typename Pr::real* x,
                               l1_int incx) {
  if (n <= 0) return 0;
  const std::uint64_t r =
      static_cast<std::uint64_t>((current_table()->*Slot)(n, x, incx));
  const std::uint64_t len = static_cast<std::uint64_t>(n);
  const std::uint64_t m = r < len ? r : len;
  return m > 0 ? m - 1 : 0;
}

}  // namespace tesmira
