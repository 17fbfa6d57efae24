/*
 * Fills one table of kernel pointers, mostly AVX-512 templates instantiated on the emulation type,
 * and returns it by reference so a test can call the kernels through it. The float-in-double dot
 * product is the AVX instance instead, and the rank-one update takes its copy routine from the
 * target table.
 */
#include "unit/simd/dl12.h"

#include "kernel/shared/dl1_avx512.h"
#include "kernel/shared/dl2_avx512.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/laswp_ncopy.h"

namespace {

using namespace TESMIRA_KNS;
using i64 = std::int64_t;
using E = simd::avx512_emu<double>;

template <bool Masked>
int rot(i64 n, double* x, i64 incx, double* y, i64 incy, double c, double s) {
  // E::half has 4 double lanes, hence the n mod 4 tail: n = 11 leaves 3 pairs.
  update::rot_v<E::half, Masked, true>(n, x, incx, y, incy, c, s);
  return 0;
}

}  // namespace

const simd_test::dl12_kernels& simd_test::dl12_emulated() {
  // Initialised by position, so the order must follow the struct; neighbours of one type, such as
  // asum and sum, would swap without a compile error.
  static const dl12_kernels k = {
      &avx512_l1::asum<E>,        &avx512_l1::sum<E>,
      &avx512_l1::dot<E>,         &reduce::dsdot_d<simd::avx<double>>,
      &avx512_l1::axpy_k<E::half>, &avx512_l1::scal_k<E, 2>,
      &update::axpby_t<double, true>, &rot<true>,
      &avx512_l2::gemv_n<E>,      &avx512_l2::gemv_t<E>,
      &avx512_l2::symv_U<E>,      &avx512_l2::symv_L<E>,
      &laswp_ncopy_pairs<double>,
      &ger<double, &tesmira::target_table::dcopy_k, &avx512_l1::axpy_k<E>,
           &avx512_l1::axpy_k<E, 1024>, std::int64_t(2) << 20>,
      &rot<false>,
      &avx512_l1::copy<E>,
      &avx512_l2::columns_per_set,
  };
  return k;
}
