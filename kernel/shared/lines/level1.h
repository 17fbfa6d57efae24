// Line families of Level-1 kernels: K(slot, family, scalar type, kernel)
// lines over a slot prefix p and scalar type T, composed by the kernel sets
// (kernel/<SET>/kernels.h) and expanded where a set's unit binds them.
#pragma once

// The value and index searches (largest or smallest, of the values or their
// magnitudes) in the order of namespace ns (search:: in
// kernel/shared/l1_search.h, or a set's own).
#define LINES_SEARCH(K, p, T, ns)                                        \
  K(p##amax_k, reduce, T, ns::value_search<true, true>)                 \
  K(p##amin_k, reduce, T, ns::value_search<false, true>)                \
  K(p##max_k, reduce, T, ns::value_search<true, false>)                 \
  K(p##min_k, reduce, T, ns::value_search<false, false>)                \
  K(i##p##amax_k, ireduce, T, ns::index_search<true, true>)             \
  K(i##p##amin_k, ireduce, T, ns::index_search<false, true>)            \
  K(i##p##max_k, ireduce, T, ns::index_search<true, false>)             \
  K(i##p##min_k, ireduce, T, ns::index_search<false, false>)
