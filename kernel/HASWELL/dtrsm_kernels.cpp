// Double-precision TRSM kernels LN, LT and RT on 4 x 8 tiles; they subtract
// the solved part through the dgemm_kernel slot of the current table.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/trsm_kernel.h"

namespace TESMIRA_KNS {
using trsmk_d = real_elem<double>;
}  // namespace TESMIRA_KNS

#define DTRSM_KERNEL(x)                                                     \
  TESMIRA_KERNEL(dtrsm_kernel_##x, tri_kernel, double,                      \
                 TESMIRA_KNS::tri_entry<                                    \
                     &TESMIRA_KNS::trsm_kernel_##x<TESMIRA_KNS::trsmk_d, 4, 8, false>, \
                     double>)

DTRSM_KERNEL(LN)
DTRSM_KERNEL(LT)
DTRSM_KERNEL(RT)
