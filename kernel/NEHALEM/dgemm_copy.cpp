// The GEMM packing copies at widths 2 and 8 and the beta of the NEHALEM
// double set.
#include "kernel/shared/gemm_beta_fill.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
NEHALEM_D_GEMM_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
