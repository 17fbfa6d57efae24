// The SKYLAKEX double Level-1 and Level-2 kernels of their own orders, built
// from the same templates on the exact AVX-512 emulation, in the argument
// forms of their table slots (the reductions and the rotation without their
// threaded split), for comparison with scalar models on any machine.
#pragma once
#include "runtime/target_table.h"

namespace simd_test {

struct dl12_kernels {
  tesmira::tf_reduce<double>* dasum_k;
  tesmira::tf_reduce<double>* dsum_k;
  tesmira::tf_dot<double>* ddot_k;
  tesmira::tf_dsdot<float>* dsdot_k;
  tesmira::tf_l1<double>* daxpy_k;
  tesmira::tf_l1<double>* dscal_k;
  tesmira::tf_axpby<double>* daxpby_k;
  tesmira::tf_rot<double>* drot_k;
  tesmira::tf_gemv<double>* dgemv_n;
  tesmira::tf_gemv<double>* dgemv_t;
  tesmira::tf_symv<double>* dsymv_U;
  tesmira::tf_symv<double>* dsymv_L;
  tesmira::tf_laswp<double>* dlaswp_ncopy;
  tesmira::tf_ger<double>* dger_k;
  // The rotation with the last n mod 4 unit-stride pairs done one by one
  // instead of under a lane mask.
  tesmira::tf_rot<double>* drot_scalar_tail;
  tesmira::tf_copy<double>* dcopy_k;
  // How many of C columns lda doubles apart share a first-level cache set
  // (the count the Level-2 kernels choose their passes by).
  int (*columns_per_set)(std::int64_t lda, int C);
};

const dl12_kernels& dl12_emulated();

}  // namespace simd_test
