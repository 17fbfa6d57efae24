// Rank-1 update A := A + alpha*x*y^T of an m x n column-major real matrix,
// one column at a time through the copy and axpy slots of the selected
// table, so that the current target's Level-1 kernels do the arithmetic:
// column j += (alpha*y_j)*x. When incx is not 1, x is first copied into
// `buffer` (m elements), also when n <= 0.
#pragma once
#include <cstdint>

#include "runtime/target_table.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

// Copy and Axpy are the table members of the precision (for double:
// &target_table::dcopy_k, &target_table::daxpy_k).
template <class T, auto Copy, auto Axpy>
inline int ger(std::int64_t m, std::int64_t n, std::int64_t, T alpha,
               const T* x, std::int64_t incx, const T* y, std::int64_t incy,
               T* a, std::int64_t lda, T* buffer) {
  const ::tesmira::target_table* table = ::kolvane;
  if (incx != 1) {
    (table->*Copy)(m, x, incx, buffer, 1);
    x = buffer;
  }
  for (std::int64_t j = 0; j < n; ++j, y += incy, a += lda)
    (table->*Axpy)(m, 0, 0, alpha * y[0], const_cast<T*>(x), 1, a, 1, nullptr,
                   0, nullptr);
  return 0;
}

}  // namespace TESMIRA_KNS
