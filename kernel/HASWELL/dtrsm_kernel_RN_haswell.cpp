// dtrsm_kernel_RN of the HASWELL table with its fused 4 x 8 tile (the code
// is kernel/shared/dtrsm_kernel_rn_4x8.h).
#include "kernel/shared/dtrsm_kernel_rn_4x8.h"
#include "kernel/shared/kernel_export.h"

TESMIRA_KERNEL(dtrsm_kernel_RN, tri_kernel, double,
               TESMIRA_KNS::tri_entry<
                   &TESMIRA_KNS::trsm_kernel_RN<TESMIRA_KNS::trsmk_rn_d, 4, 8, false,
                                                TESMIRA_KNS::rn_fused_tile>,
                   double>)
