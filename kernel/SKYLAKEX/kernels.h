// The SKYLAKEX kernel set (AVX-512): which shared template fills which slot,
// at which widths, one line per slot as in kernel/HASWELL/kernels.h. The
// double-precision set is not complete yet: the slots without a line hold
// traps, and the descriptor claims no built precision.
#pragma once
#include "kernel/HASWELL/kernels.h"

// Panel widths of the double-precision set: inner panels (rows of A) 16
// wide, outer panels (columns of B) 2 wide.
#define SKYLAKEX_DM 16
#define SKYLAKEX_DN 2
#define SKYLAKEX_UNROLLS(X) X(d, SKYLAKEX_DM, SKYLAKEX_DN)

// GEMM: the 16 x 2 micro-kernel (12-column blocks of B read in place),
// packing copies and beta.
#define SKYLAKEX_D_GEMM_KERNEL(K) \
  K(dgemm_kernel, gemm_kernel, double, gemm_engine::gemm_16x2<simd::avx512<double>>)

#define SKYLAKEX_D_GEMM_COPY(K)                                          \
  K(dgemm_incopy, gcopy, double, gemm_ncopy<SKYLAKEX_DM, double>)       \
  K(dgemm_itcopy, gcopy, double, gemm_tcopy<SKYLAKEX_DM, double>)       \
  K(dgemm_oncopy, gcopy, double, gemm_ncopy<SKYLAKEX_DN, double>)       \
  K(dgemm_otcopy, gcopy, double, gemm_tcopy<SKYLAKEX_DN, double>)       \
  K(dgemm_beta, beta, double, gemm_beta_slot<double>)

// Level 1: the value and index searches, the Euclidean norm, copy and swap
// are the HASWELL set's code, built again here.
#define SKYLAKEX_D_AS_HASWELL(K)                                         \
  HASWELL_D_SEARCH(K) HASWELL_D_COPY(K)                                 \
  K(dnrm2_k, reduce, double, reduce::nrm2_compute)                      \
  K(dswap_k, l1, double, update::swap_k)

// Every slot the set fills.
#define SKYLAKEX_KERNELS(K) \
  SKYLAKEX_D_GEMM_KERNEL(K) SKYLAKEX_D_GEMM_COPY(K) SKYLAKEX_D_AS_HASWELL(K)
