// The GEADD entry points of every precision: C := alpha A + beta C for m x n
// matrices. The whole matrix goes to one call of the precision's geadd slot
// on the calling thread; no work space, no threads, and no special case of
// alpha or beta here (the slot leaves A unread when alpha is 0).
//
// The two conventions test the arguments in different orders, and the order
// decides which position is reported when several are bad:
//   Fortran-style        lda 5, ldc 8, n 2, m 1   (ldc wins over lda)
//   CBLAS column-major   ldc 8, lda 5, n 2, m 1   (the lowest position wins)
//   CBLAS row-major      ldc 8, lda 5, m 1, n 2   (n wins over m)
// A row-major call reports the caller's own positions; since the sum is
// element by element, it only swaps the sizes: the slot sees the transposes
// stored by columns, n x m with the same leading dimensions.
#pragma once
#include <algorithm>
#include <cstdint>

#include "interface/frame.h"

namespace tesmira {

template <class Pr> struct geadd_slot;
template <> struct geadd_slot<prec_s> {
  static constexpr auto kernel = &target_table::sgeadd_k;
};
template <> struct geadd_slot<prec_d> {
  static constexpr auto kernel = &target_table::dgeadd_k;
};
template <> struct geadd_slot<prec_c> {
  static constexpr auto kernel = &target_table::cgeadd_k;
};
template <> struct geadd_slot<prec_z> {
  static constexpr auto kernel = &target_table::zgeadd_k;
};

template <class Pr>
inline constexpr auto geadd_name_text = precision_name(Pr::upper, "GEADD ");
// "DGEADD ", length 8 (the terminating zero counted).
template <class Pr>
inline constexpr routine_name geadd_name{geadd_name_text<Pr>.text,
                                         sizeof(geadd_name_text<Pr>.text)};

// The slot call on the column-major rows x cols problem. A complex alpha or
// beta travels as its two parts by value.
template <class Pr>
void geadd_call(std::int64_t rows, std::int64_t cols,
                const typename Pr::real* alpha, const typename Pr::real* a,
                std::int64_t lda, const typename Pr::real* beta,
                typename Pr::real* c, std::int64_t ldc) {
  const target_table* t = current_table();
  if constexpr (Pr::is_complex)
    (t->*geadd_slot<Pr>::kernel)(rows, cols, alpha[0], alpha[1], a, lda,
                                 beta[0], beta[1], c, ldc);
  else
    (t->*geadd_slot<Pr>::kernel)(rows, cols, alpha[0], a, lda, beta[0], c,
                                 ldc);
}

template <class Pr>
void geadd_fortran(const int* m_arg, const int* n_arg,
                   const typename Pr::real* alpha, const typename Pr::real* a,
                   const int* lda_arg, const typename Pr::real* beta,
                   typename Pr::real* c, const int* ldc_arg) {
  const std::int64_t m = *m_arg, n = *n_arg, lda = *lda_arg, ldc = *ldc_arg;
  arg_check check{0};
  check.fail_if(lda < std::max<std::int64_t>(1, m), 5);
  check.fail_if(ldc < std::max<std::int64_t>(1, m), 8);
  check.fail_if(n < 0, 2);
  check.fail_if(m < 0, 1);
  if (check.failed(0)) {
    report_bad_argument(geadd_name<Pr>, check.info);
    return;
  }
  if (m == 0 || n == 0) return;
  geadd_call<Pr>(m, n, alpha, a, lda, beta, c, ldc);
}

template <class Pr>
void geadd_cblas(int layout, int m_arg, int n_arg,
                 const typename Pr::real* alpha, const typename Pr::real* a,
                 int lda_arg, const typename Pr::real* beta,
                 typename Pr::real* c, int ldc_arg) {
  const std::int64_t m = m_arg, n = n_arg, lda = lda_arg, ldc = ldc_arg;
  const int order = layout_code(layout);
  if (order < 0) {
    report_bad_argument(geadd_name<Pr>, 0);
    return;
  }
  arg_check check{-1};
  if (order == 0) {
    check.fail_if(ldc < std::max<std::int64_t>(1, m), 8);
    check.fail_if(lda < std::max<std::int64_t>(1, m), 5);
    check.fail_if(n < 0, 2);
    check.fail_if(m < 0, 1);
  } else {
    check.fail_if(ldc < std::max<std::int64_t>(1, n), 8);
    check.fail_if(lda < std::max<std::int64_t>(1, n), 5);
    check.fail_if(m < 0, 1);
    check.fail_if(n < 0, 2);
  }
  if (check.info >= 0) {
    report_bad_argument(geadd_name<Pr>, check.info);
    return;
  }
  if (m == 0 || n == 0) return;
  if (order == 0)
    geadd_call<Pr>(m, n, alpha, a, lda, beta, c, ldc);
  else
    geadd_call<Pr>(n, m, alpha, a, lda, beta, c, ldc);
}

}  // namespace tesmira
