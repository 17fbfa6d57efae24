// C := alpha*A + beta*C on m x n column-major matrices, one column at a
// time through the scal and axpby slots of the selected table, so that the
// current target's Level-1 kernels do the arithmetic. alpha == 0 (NaN does
// not count) scales C by beta alone with scal_flag 0, so A is not read and
// beta == 0 clears C even where it held NaN.
#pragma once
#include <cstdint>

#include "runtime/target_table.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

// Scal and Axpby are the table members of the precision (for double:
// &target_table::dscal_k, &target_table::daxpby_k).
template <class T, auto Scal, auto Axpby>
inline int geadd(std::int64_t m, std::int64_t n, T alpha, const T* a,
                 std::int64_t lda, T beta, T* c, std::int64_t ldc) {
  using i64 = std::int64_t;
  if (n <= 0 || m <= 0) return 0;
  const ::tesmira::target_table* table = ::kolvane;
  if (alpha == T(0)) {
    for (i64 j = 0; j < n; ++j)
      (table->*Scal)(m, 0, 0, beta, c + j * ldc, 1, nullptr, 0, nullptr, 0,
                     nullptr);
    return 0;
  }
  for (i64 j = 0; j < n; ++j)
    (table->*Axpby)(m, alpha, a + j * lda, 1, beta, c + j * ldc, 1);
  return 0;
}


// The complex form (interleaved pairs, sizes in complex elements): alpha
// zero when both parts compare equal to 0; the current table is read anew
// for every column.
template <class T, auto Scal, auto Axpby>
inline int cgeadd(std::int64_t m, std::int64_t n, T alpha_r, T alpha_i, const T* a,
                  std::int64_t lda, T beta_r, T beta_i, T* c, std::int64_t ldc) {
  using i64 = std::int64_t;
  if (n <= 0 || m <= 0) return 0;
  if (alpha_r == T(0) && alpha_i == T(0)) {
    for (i64 j = 0; j < n; ++j)
      (::kolvane->*Scal)(m, 0, 0, beta_r, beta_i, c + 2 * j * ldc, 1, nullptr, 0,
                         nullptr, 0, nullptr);
    return 0;
  }
  for (i64 j = 0; j < n; ++j)
    (::kolvane->*Axpby)(m, alpha_r, alpha_i, a + 2 * j * lda, 1, beta_r, beta_i,
                        c + 2 * j * ldc, 1);
  return 0;
}

}  // namespace TESMIRA_KNS
