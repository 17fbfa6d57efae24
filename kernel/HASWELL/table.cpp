// The HASWELL table: static values and the kernels this target has built.
#define TESMIRA_TARGET HASWELL
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(HASWELL)

// Set-up routine.

// Level-1 and Level-2 kernels.
TESMIRA_KERNEL_SLOT(dcopy_k)

// GEMM packing, beta, micro-kernel, small-matrix and matrix copy/add kernels.

// TRMM, TRSM and SYMM copies and kernels.

TESMIRA_DEFINE_TABLE(64, 8, 0, 0, 16383, {8, 4, 8}, 0, {4, 8, 8}, {8, 2, 8}, {8, 4, 8}, {4, 2, 4}, {4, 4, 4}, 16, 8, 1, 0)
