// The BARCELONA kernel set, double complex (kernel/BARCELONA/kernels.h
// includes it): the PRESCOTT set's double-complex code compiled again with
// BARCELONA's flags in its namespace (panels 2 wide on both sides, the 3M
// product's 4 and 4, 128-bit vectors, every product rounded before it is
// summed).
#pragma once
#include "kernel/PRESCOTT/kernels.h"

#define BARCELONA_Z_LEVEL1(K) PRESCOTT_Z_LEVEL1(K)
#define BARCELONA_Z_LEVEL2(K) PRESCOTT_Z_LEVEL2(K)
#define BARCELONA_Z_GEMM(K) PRESCOTT_Z_GEMM(K)
#define BARCELONA_Z_TRI(K) PRESCOTT_Z_TRI(K)
#define BARCELONA_Z_MATCOPY(K) PRESCOTT_Z_MATCOPY(K)
#define BARCELONA_Z_3M(K) PRESCOTT_Z_3M(K)

#define BARCELONA_LINES_z(K)                                                   \
  BARCELONA_Z_LEVEL1(K) BARCELONA_Z_LEVEL2(K) BARCELONA_Z_GEMM(K) BARCELONA_Z_TRI(K) \
  BARCELONA_Z_MATCOPY(K) BARCELONA_Z_3M(K)
#define BARCELONA_UNROLLS_z(X) PRESCOTT_UNROLLS_z(X)
