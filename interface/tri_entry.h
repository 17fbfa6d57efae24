// The triangular Level-2 entry points of every precision: TRMV, TRSV (full
// storage), TPMV, TPSV (packed), TBMV, TBSV (band), x := op(A) x or the
// solve op(A) x = b in place.
//
// tri_fortran and tri_cblas read the two conventions and meet in tri_run,
// which checks (positions of the Fortran-style call), returns for n = 0,
// moves x for a negative increment, takes the work area and calls the
// serial driver of the option codes, or for the products with more than
// one thread configured the threaded one. Row-major CBLAS calls pass the
// same arguments on: the row-major triangle read by columns is the
// transpose, a triangle of the other kind, so uplo and the op flip.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "driver/level2/tri_drivers.h"
#include "interface/level2_entry.h"
#include "runtime/memory.h"

namespace tesmira {

enum class tri_storage { full, packed, band };

template <tri_storage St, bool Solve> struct tri_stem;
template <> struct tri_stem<tri_storage::full, false> { static constexpr name_stem s{"TRMV "}; };
template <> struct tri_stem<tri_storage::full, true> { static constexpr name_stem s{"TRSV "}; };
template <> struct tri_stem<tri_storage::packed, false> { static constexpr name_stem s{"TPMV "}; };
template <> struct tri_stem<tri_storage::packed, true> { static constexpr name_stem s{"TPSV "}; };
template <> struct tri_stem<tri_storage::band, false> { static constexpr name_stem s{"TBMV "}; };
template <> struct tri_stem<tri_storage::band, true> { static constexpr name_stem s{"TBSV "}; };

template <class Pr, tri_storage St, bool Solve>
inline constexpr routine_name tri_name = l2_name<Pr, tri_stem<St, Solve>::s>;

template <class Pr> inline int tri_trans_letter(char c) {
  return Pr::is_complex ? decode_trans(c) : decode_trans_real(c);
}
template <class Pr> inline int tri_trans_cblas(int v) {
  return Pr::is_complex ? decode_cblas_trans(v) : decode_cblas_trans_real(v);
}

// Threads of a product: the configured count (at most 16) whatever the
// size, except the complex full-storage product, which stays serial up to
// n^2 = T1 and uses at most two threads below n^2 = T2.
template <class Pr, tri_storage St> inline int tri_threads(l2_int n) {
  if constexpr (Pr::is_complex && St == tri_storage::full) {
    const bool single = Pr::upper == 'C';
    const l2_int s = n * n, t1 = single ? 2304 : 9216, t2 = single ? 4096 : 16384;
    const int t = level2_thread_count(s, t1);
    return t > 2 && s < t2 ? 2 : t;
  } else {
    return level2_thread_count(1, 0);
  }
}

template <class Pr, tri_storage St, bool Solve>
void tri_run(int all_good, int uplo, int trans, int diag, l2_int n, l2_int k,
             const typename Pr::real* a, l2_int lda, typename Pr::real* x,
             l2_int incx, const char* routine) {
  using R = typename Pr::real;
  arg_check check{all_good};
  if constexpr (St == tri_storage::full) {
    check.fail_if(incx == 0, 8);
    check.fail_if(lda < max1(n), 6);
  } else if constexpr (St == tri_storage::band) {
    check.fail_if(incx == 0, 9);
    check.fail_if(k >= lda, 7);
    check.fail_if(k < 0, 5);
  } else {
    check.fail_if(incx == 0, 7);
  }
  check.fail_if(n < 0, 4);
  check.fail_if(diag < 0, 3);
  check.fail_if(trans < 0, 2);
  check.fail_if(uplo < 0, 1);
  if (check.failed(all_good)) {
    report_bad_argument(tri_name<Pr, St, Solve>, check.info);
    return;
  }
  if (n == 0) return;
  x = rebase(x, n, incx, Pr::comp);
  const int index = diag + 2 * uplo + 4 * trans;
  const int threads = Solve ? 1 : tri_threads<Pr, St>(n);

  // One pool buffer holds the gathered x, the gemv scratch and, threaded,
  // the parts' slices; a vector too long for it gets an area of its own
  // and runs serially.
  const std::size_t need =
      std::size_t(n) * Pr::comp * sizeof(R) + 4096 + 65536;
  const bool own = incx != 1 && need > pool_buffer_size;
  void* area = own ? std::malloc(need) : take_pool_buffer(1, routine);
  if (area == nullptr) work_buffer_unavailable(routine);
  R* buffer = static_cast<R*>(area);
  using D = tri_drivers<Pr>;
  if constexpr (St == tri_storage::full) {
    if (Solve) D::trsv[index](n, a, lda, x, incx, buffer);
    else if (threads > 1 && !own) D::trmv_thread[index](n, a, lda, x, incx, buffer, threads);
    else D::trmv[index](n, a, lda, x, incx, buffer);
  } else if constexpr (St == tri_storage::packed) {
    if (Solve) D::tpsv[index](n, a, x, incx, buffer);
    else if (threads > 1 && !own) D::tpmv_thread[index](n, a, x, incx, buffer, threads);
    else D::tpmv[index](n, a, x, incx, buffer);
  } else {
    if (Solve) D::tbsv[index](n, k, a, lda, x, incx, buffer);
    else if (threads > 1 && !own) D::tbmv_thread[index](n, k, a, lda, x, incx, buffer, threads);
    else D::tbmv[index](n, k, a, lda, x, incx, buffer);
  }
  if (own) std::free(area);
  else blas_memory_free(area);
}

template <class Pr, tri_storage St, bool Solve>
void tri_fortran(const char* uplo, const char* trans, const char* diag, l2_int n,
                 l2_int k, const typename Pr::real* a, l2_int lda,
                 typename Pr::real* x, l2_int incx, const char* routine) {
  tri_run<Pr, St, Solve>(fortran_all_good, decode_uplo(option_letter(uplo)),
                         tri_trans_letter<Pr>(option_letter(trans)),
                         decode_diag(option_letter(diag)), n, k, a, lda, x, incx,
                         routine);
}

template <class Pr, tri_storage St, bool Solve>
void tri_cblas(int layout, int uplo, int trans, int diag, l2_int n, l2_int k,
               const typename Pr::real* a, l2_int lda, typename Pr::real* x,
               l2_int incx, const char* routine) {
  const int order = cblas_order(layout, tri_name<Pr, St, Solve>);
  if (order < 0) return;
  int u = decode_cblas_uplo(uplo), t = tri_trans_cblas<Pr>(trans);
  if (order == 1) {
    u = row_major_uplo(u);
    t = row_major_trans(t);
  }
  tri_run<Pr, St, Solve>(cblas_all_good, u, t, decode_cblas_diag(diag), n, k, a,
                         lda, x, incx, routine);
}

}  // namespace tesmira
